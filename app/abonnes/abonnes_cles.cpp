#include "abonnes/abonnes_cles.h"
#include "plateforme/horloge.h"
#include <QMutex>
#include <chrono>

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
    // The program's clock gives milliseconds (tests fix it); the steady part adds the
    // microseconds within that millisecond.
    const qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return cleDepuis(Horloge::msDepuisEpoque() * 1000 + us % 1000);
}
}
