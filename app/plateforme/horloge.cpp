#include "plateforme/horloge.h"
#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace zolt {
namespace {
QMutex verrou;
std::optional<QDateTime> fixe;
}

QDateTime Horloge::maintenant()
{
    QMutexLocker l(&verrou);
    return fixe ? *fixe : QDateTime::currentDateTime();
}

qint64 Horloge::msDepuisEpoque()
{
    QMutexLocker l(&verrou);
    return fixe ? fixe->toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void Horloge::fixer(const QDateTime& instant)
{
    QMutexLocker l(&verrou);
    fixe = instant;
}

void Horloge::avancer(qint64 millisecondes)
{
    QMutexLocker l(&verrou);
    fixe = (fixe ? *fixe : QDateTime::currentDateTime()).addMSecs(millisecondes);
}

void Horloge::liberer()
{
    QMutexLocker l(&verrou);
    fixe.reset();
}

bool Horloge::estFixee()
{
    QMutexLocker l(&verrou);
    return fixe.has_value();
}
}
