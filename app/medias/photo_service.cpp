/*
 * Turns a picture into a small JPEG in the temporary folder, either from a given file or from one
 * chosen in a dialog. compressFile reads, decodes, orients, scales when needed, encodes and
 * writes; a step that fails makes it return the original path, so its caller gets a file name in
 * either case.
 */
#include "medias/photo_service.h"
#include "plateforme/canaux.h"
#include "medias/fichiers_temporaires.h"
#include "services/traitement_image.h"
#include <QCborMap>
#include <QFile>

namespace zolt {

QString PhotoService::compressFile(const QString& fichier, int maxSize, int quality)
{
    QFile f(fichier);
    if (maxSize <= 0 || !f.open(QIODevice::ReadOnly)) return fichier;
    const TraitementImage::Decodee d = TraitementImage::decoder(f.readAll());
    if (!d.valide()) return fichier;
    const QSize brute = d.image.size();
    // The JPEG written carries no EXIF: the orientation is applied whether or not it is scaled.
    QImage image = TraitementImage::orienter(d.image, d.orientation);
    if (brute.width() > maxSize || brute.height() > maxSize) {
        // With the default limit, a photo stored as 4000 by 3000 goes to a width of 600, even if
        // its orientation has turned it to 3000 by 4000.
        const QSize cible = brute.width() < brute.height() ? TraitementImage::tailleParHauteur(image.size(), maxSize)
                                                           : TraitementImage::tailleParLargeur(image.size(), maxSize);
        image = TraitementImage::plusProcheVoisin(image, cible);
    }
    // A picture already within the limit is encoded again too.
    const QByteArray jpeg = TraitementImage::jpeg(image, quality);
    if (jpeg.isEmpty()) return fichier;
    const QString sortie = cheminTemporaireHorodate(QStringLiteral("apr_"), QStringLiteral("jpg"));
    return ecrireFichierTemporaire(sortie, jpeg) ? sortie : fichier;
}

std::optional<QString> PhotoService::pickAndCompress()
{
    // The picker is the desktop's open dialog; the size and quality it is given are only hints.
    const ReponseCanal choix = Canaux::instance().appeler(
        QString::fromLatin1(canal::fichiers), QStringLiteral("ouvrir"),
        QCborMap{{QStringLiteral("titre"), QStringLiteral("Fichier image")},
                 {QStringLiteral("filtre"), QStringLiteral("Images (*.jpg *.jpeg *.png *.webp *.bmp *.tif *.tiff)")},
                 {QStringLiteral("largeurMax"), 1200},
                 {QStringLiteral("qualite"), 90}});
    // A failed call, like an empty path, counts as no choice.
    if (!choix.ok) return std::nullopt;
    const QString chemin = choix.valeur.toString();
    if (chemin.isEmpty()) return std::nullopt;
    return compressFile(chemin);
}
}
