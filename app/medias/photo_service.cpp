#include "medias/photo_service.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QImage>
#include <QImageReader>

namespace zolt {

QString PhotoService::compressFile(const QString& fichier, int maxSize, int quality)
{
    QImageReader lecteur(fichier);
    lecteur.setAutoTransform(true);
    QImage image = lecteur.read();
    if (image.isNull()) return fichier;
    if (std::max(image.width(), image.height()) > maxSize) image = image.scaled(maxSize, maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString sortie = Dossiers::assurer(Dossiers::temporaire()) + QStringLiteral("/apr_") + QString::number(Horloge::msDepuisEpoque()) + QStringLiteral(".jpg");
    if (!image.convertToFormat(QImage::Format_RGB32).save(sortie, "JPEG", quality)) return fichier;
    return sortie;
}
}
