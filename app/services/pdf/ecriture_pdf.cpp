#include "services/pdf/ecriture_pdf.h"
#include "services/pdf/polices_pdf.h"
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

namespace zolt {
namespace {
// The writer's resolution. Drawing happens in points through a scale, so fonts keep fine
// metrics (at 72 dpi glyph advances would round to whole points).
constexpr int resolution = 1200;
constexpr double echelle = resolution / 72.0;

QPageSize tailleExacte(const FormatPdf& f)
{
    // Without ExactMatch a size close to a standard one (80 mm roll, A4 within a hair) snaps to it.
    return QPageSize(QSizeF(f.largeur / FormatPdf::ptParMm, f.hauteur / FormatPdf::ptParMm), QPageSize::Millimeter,
                     QString(), QPageSize::ExactMatch);
}
}

EcriturePdf::EcriturePdf(const QString& titre) : EcriturePdf(nullptr, titre) {}

EcriturePdf::EcriturePdf(QIODevice* sortie, const QString& titre) : _sortie(sortie)
{
    if (!_sortie) {
        _tampon.open(QIODevice::WriteOnly);
        _sortie = &_tampon;
    }
    _writer = std::make_unique<QPdfWriter>(_sortie);
    _writer->setResolution(resolution);
    _writer->setCreator(QStringLiteral("ZOLT"));
    if (!titre.isEmpty()) _writer->setTitle(titre);
}

EcriturePdf::~EcriturePdf()
{
    if (_peintre && _peintre->isActive()) _peintre->end();
}

void EcriturePdf::preparerPeintre()
{
    _peintre->resetTransform();
    _peintre->scale(echelle, echelle);
    _peintre->setRenderHint(QPainter::Antialiasing, true);
    _peintre->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The default pen is a hairline; every line of a page has a width in points.
    _peintre->setPen(QPen(Qt::black, 0.5));
}

QPainter& EcriturePdf::nouvellePage(const FormatPdf& format)
{
    if (_fini) throw std::logic_error("document PDF déjà terminé");
    if (format.largeur <= 0 || format.hauteur <= 0) throw std::invalid_argument("format de page PDF vide");
    _writer->setPageLayout(QPageLayout(tailleExacte(format), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (!_peintre) {
        _peintre = std::make_unique<QPainter>();
        if (!_peintre->begin(_writer.get())) throw std::runtime_error("écriture PDF impossible");
    } else {
        _writer->newPage();
    }
    ++_pages;
    preparerPeintre();
    return *_peintre;
}

QPainter& EcriturePdf::peintre()
{
    if (!_peintre) throw std::logic_error("aucune page PDF ouverte");
    return *_peintre;
}

QFont EcriturePdf::police(double taillePt, bool gras) const
{
    QFont f(PolicesPdf::famille());
    // A point size at the writer's resolution, divided by the painter's scale.
    f.setPointSizeF(std::max(0.1, taillePt) / echelle);
    f.setBold(gras);
    f.setHintingPreference(QFont::PreferNoHinting);
    // No ligatures: "fi" would be extracted as the single character U+FB01, and a search for
    // "confier" in the PDF's text would miss it. Latin text needs no shaping.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

QFontMetricsF EcriturePdf::mesures(const QFont& p) const { return QFontMetricsF(p, _writer.get()); }

QPaintDevice* EcriturePdf::appareil() const { return _writer.get(); }

double EcriturePdf::unitesParPoint() { return echelle; }

QByteArray EcriturePdf::finir()
{
    if (!_fini) {
        if (!_peintre) nouvellePage(FormatPdf::a4());
        _peintre->end();
        _peintre.reset();
        _writer.reset();
        if (_sortie == &_tampon) _tampon.close();
        _fini = true;
    }
    return _sortie == &_tampon ? _tampon.data() : QByteArray();
}
}
