/*
 * Finds pictures a free file name in the temporary folder and writes them there whole. A caller
 * first asks for a path, then hands it with the picture to the background writer, which encodes
 * the picture and passes the bytes to the same writer that others call directly. An empty path
 * goes through this chain as a failed write, so it can be passed on untested.
 */
#include "medias/fichiers_temporaires.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/traitement_image.h"
#include "services/travail_en_fond.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

namespace zolt {

QString cheminTemporaireHorodate(const QString& prefixe, const QString& extension)
{
    const QString temporaire = Dossiers::temporaire();
    // The system names no temporary folder when the one it is given does not exist.
    if (temporaire.isEmpty() || !QDir(Dossiers::assurer(temporaire)).exists()) return {};
    const QDir dossier(temporaire);
    qint64 ms = Horloge::msDepuisEpoque();
    QString chemin;
    // With crop_1000.png already there, the next try is crop_1001.png.
    do chemin = dossier.filePath(prefixe + QString::number(ms++) + QLatin1Char('.') + extension);
    while (QFile::exists(chemin));
    return chemin;
}

bool ecrireFichierTemporaire(const QString& chemin, const QByteArray& octets)
{
    if (chemin.isEmpty()) return false;
    QSaveFile f(chemin);
    // The commit gives the file its name only once all the bytes were accepted; a short write
    // skips it and the partial data is dropped.
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size() && f.commit();
}

QFuture<QString> ecrireImageEnFond(const QImage& image, const QString& chemin, FormatImage format, int qualite)
{
    return QtConcurrent::run(poolTravauxCourts(), [image, chemin, format, qualite]() -> QString {
        const bool jpeg = format == FormatImage::Jpeg;
        const QByteArray octets = jpeg ? TraitementImage::jpeg(image, qualite) : TraitementImage::png(image);
        if (octets.isEmpty()) return jpeg ? QStringLiteral("encodage JPEG impossible") : QStringLiteral("encodage PNG impossible");
        if (!ecrireFichierTemporaire(chemin, octets)) return QStringLiteral("écriture impossible dans le dossier temporaire");
        return {};
    });
}
}
