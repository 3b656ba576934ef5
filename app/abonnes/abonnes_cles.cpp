/*
 * Derives keys from microsecond time under one mutex, so keys stay distinct across threads: after
 * 500, another 500 gives 501.
 */
#include "abonnes/abonnes_cles.h"
#include "plateforme/horloge.h"
#include <QMutex>

namespace zolt::abonnes {
namespace {
QMutex verrouCles;
qint64 derniere = 0;
}

QString cleDepuis(qint64 microsecondes)
{
    QMutexLocker l(&verrouCles);
    const qint64 t = microsecondes > derniere ? microsecondes : derniere + 1;
    derniere = t;
    return QString::number(t).right(12);
}

QString nouvelleCle()
{
    return cleDepuis(Horloge::usDepuisEpoque());
}
}
