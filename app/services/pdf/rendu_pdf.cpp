#include "services/pdf/rendu_pdf.h"
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryFile>

namespace zolt {

RenduPdf::RenduPdf() = default;
RenduPdf::~RenduPdf() { fermer(); }

void RenduPdf::fermer()
{
    if (_doc) _doc->close();
    _doc.reset();
    _copie.reset();
}

bool RenduPdf::estOuvert() const { return _doc && _doc->status() == QPdfDocument::Status::Ready; }

bool RenduPdf::ouvrir(const QString& chemin, QString* erreur)
{
    fermer();
    auto dire = [&](const QString& m) {
        if (erreur) *erreur = m;
        fermer();
        return false;
    };
    if (!QFile::exists(chemin)) return dire(QStringLiteral("Fichier introuvable"));
    _doc = std::make_unique<QPdfDocument>();
    const QPdfDocument::Error e = _doc->load(chemin);
    switch (e) {
    case QPdfDocument::Error::None: break;
    case QPdfDocument::Error::FileNotFound: return dire(QStringLiteral("Fichier introuvable"));
    case QPdfDocument::Error::InvalidFileFormat: return dire(QStringLiteral("Ce fichier n'est pas un PDF lisible"));
    case QPdfDocument::Error::IncorrectPassword: return dire(QStringLiteral("Ce PDF est protégé par un mot de passe"));
    case QPdfDocument::Error::UnsupportedSecurityScheme: return dire(QStringLiteral("Protection du PDF non prise en charge"));
    default: return dire(QStringLiteral("PDF illisible"));
    }
    if (_doc->pageCount() < 1) return dire(QStringLiteral("Ce PDF ne contient aucune page"));
    if (erreur) erreur->clear();
    return true;
}

bool RenduPdf::ouvrirOctets(const QByteArray& pdf, QString* erreur)
{
    // Qt Pdf reads a file synchronously; bytes go through a private temporary copy.
    auto copie = std::make_unique<QTemporaryFile>();
    if (!copie->open() || copie->write(pdf) != pdf.size() || !copie->flush()) {
        if (erreur) *erreur = QStringLiteral("Copie temporaire du PDF impossible");
        return false;
    }
    copie->close();
    const bool ok = ouvrir(copie->fileName(), erreur);
    if (ok) _copie = std::move(copie);
    return ok;
}

int RenduPdf::pages() const { return estOuvert() ? _doc->pageCount() : 0; }

QSizeF RenduPdf::taillePage(int page) const { return estOuvert() ? _doc->pagePointSize(page) : QSizeF(); }

QImage RenduPdf::rendre(int page, double pixelsParPoint) const
{
    if (!estOuvert() || page < 0 || page >= _doc->pageCount()) return {};
    const QSize taille = (taillePage(page) * pixelsParPoint).toSize().expandedTo(QSize(1, 1));
    const QImage brute = _doc->render(page, taille);
    QImage blanche(taille, QImage::Format_RGB32);
    blanche.fill(Qt::white);
    QPainter p(&blanche);
    p.drawImage(0, 0, brute);
    p.end();
    return blanche;
}
}
