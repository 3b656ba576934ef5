#include "medias/fichiers_temporaires.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include <QDir>
#include <QFile>

namespace zolt {

QString cheminTemporaireHorodate(const QString& prefixe, const QString& extension)
{
    const QDir dossier(Dossiers::assurer(Dossiers::temporaire()));
    qint64 ms = Horloge::msDepuisEpoque();
    QString chemin;
    do chemin = dossier.filePath(prefixe + QString::number(ms++) + QLatin1Char('.') + extension);
    while (QFile::exists(chemin));
    return chemin;
}
}
