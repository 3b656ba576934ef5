#include "medias/decodeur_codes.h"
#include "services/traitement_image.h"
#include "services/travail_en_fond.h"
#include <QFutureWatcher>
#include <QPoint>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <vector>
// Texts as UTF-8, like every other string handed to Qt here.
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace zolt {

DecodeurCodes::DecodeurCodes(QObject* parent) : QObject(parent) {}

DecodeurCodes::~DecodeurCodes()
{
    // The reading holds only its own copy of the picture; it is waited for so that no thread
    // outlives the object that reports it.
    _travail.waitForFinished();
}

QStringList DecodeurCodes::lire(const QImage& image)
{
    if (image.isNull()) return {};
    const QImage gris = TraitementImage::surBlanc(image).convertToFormat(QImage::Format_Grayscale8);
    const ZXing::ImageView vue(gris.constBits(), gris.width(), gris.height(), ZXing::ImageFormat::Lum, int(gris.bytesPerLine()));
    struct CodeLu {
        QString texte;
        QPoint coin;
    };
    std::vector<CodeLu> lus;
    auto garder = [&lus](const ZXing::Result& r) {
        if (!r.isValid()) return;
        const auto p = r.position().topLeft();
        lus.push_back({QString::fromStdString(r.text()), QPoint(p.x, p.y)});
    };
    ZXing::DecodeHints options;
    options.setTryHarder(true);
    // Every matrix code of the picture (they are found at any angle); bar codes one at a time
    // (ZXing 1.4 cannot gather several bar codes of one picture: its merging of their scan lines
    // fails an assertion), held level or upright.
    options.setTryRotate(false);
    options.setFormats(ZXing::BarcodeFormat::MatrixCodes);
    for (const ZXing::Result& r : ZXing::ReadBarcodes(vue, options)) garder(r);
    options.setTryRotate(true);
    options.setFormats(ZXing::BarcodeFormat::LinearCodes);
    garder(ZXing::ReadBarcode(vue, options));
    // In reading order: top to bottom, then left to right.
    std::stable_sort(lus.begin(), lus.end(), [](const CodeLu& a, const CodeLu& b) {
        return a.coin.y() != b.coin.y() ? a.coin.y() < b.coin.y() : a.coin.x() < b.coin.x();
    });
    QStringList textes;
    for (const CodeLu& c : lus) textes << c.texte;
    return textes;
}

void DecodeurCodes::soumettre(const QImage& image)
{
    if (image.isNull()) return;
    if (_occupe) {
        _enAttente = image;
        return;
    }
    lancer(image);
}

void DecodeurCodes::lancer(const QImage& image)
{
    _occupe = true;
    // One watcher per reading: it reports on this thread, then goes.
    auto* veilleur = new QFutureWatcher<QStringList>(this);
    connect(veilleur, &QFutureWatcher<QStringList>::finished, this, [this, veilleur] {
        veilleur->deleteLater();
        fini(veilleur->result());
    });
    _travail = QtConcurrent::run(poolTravauxCourts(), [image] { return lire(image); });
    veilleur->setFuture(_travail);
}

void DecodeurCodes::fini(const QStringList& textes)
{
    _occupe = false;
    if (!_enAttente.isNull()) {
        const QImage suivante = _enAttente;
        _enAttente = QImage();
        lancer(suivante);
    }
    if (textes.isEmpty() || textes == _derniere) return;
    _derniere = textes;
    emit detection(textes);
}
}
