#include "plateforme/horloge.h"
#include <QMutex>
#include <QMutexLocker>
#include <chrono>
#include <optional>

namespace zolt {
namespace {
QMutex verrou;
std::optional<QDateTime> fixe;
// The fixed instant in milliseconds, kept beside it: each identifier made under a fixed clock
// asks for it, and a local time's conversion costs a time-zone look-up each time.
qint64 fixeMs = 0;
}

QDateTime Horloge::maintenant()
{
    QMutexLocker l(&verrou);
    return fixe ? *fixe : QDateTime::currentDateTime();
}

qint64 Horloge::msDepuisEpoque()
{
    QMutexLocker l(&verrou);
    return fixe ? fixeMs : QDateTime::currentMSecsSinceEpoch();
}

qint64 Horloge::usDepuisEpoque()
{
    {
        QMutexLocker l(&verrou);
        if (fixe) return fixeMs * 1000;
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Horloge::fixer(const QDateTime& instant)
{
    QMutexLocker l(&verrou);
    fixe = instant;
    fixeMs = instant.toMSecsSinceEpoch();
}

void Horloge::avancer(qint64 millisecondes)
{
    QMutexLocker l(&verrou);
    fixe = (fixe ? *fixe : QDateTime::currentDateTime()).addMSecs(millisecondes);
    fixeMs = fixe->toMSecsSinceEpoch();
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
