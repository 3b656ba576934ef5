#include "medias/fichiers_temporaires.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zolt {

QString cheminTemporaireHorodate(const QString& prefixe, const QString& extension)
{
    const QString temporaire = Dossiers::temporaire();
    // The system names no temporary folder when the one it is given does not exist.
    if (temporaire.isEmpty() || !QDir(Dossiers::assurer(temporaire)).exists()) return {};
    const QDir dossier(temporaire);
    qint64 ms = Horloge::msDepuisEpoque();
    QString chemin;
    do chemin = dossier.filePath(prefixe + QString::number(ms++) + QLatin1Char('.') + extension);
    while (QFile::exists(chemin));
    return chemin;
}

bool ecrireFichierTemporaire(const QString& chemin, const QByteArray& octets)
{
    if (chemin.isEmpty()) return false;
    QSaveFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size() && f.commit();
}
}
