#pragma once
#include <QDateTime>

namespace zolt {
// The one clock that rules about hours and days read. Tests fix it or move it forward.
class Horloge {
public:
    static QDateTime maintenant();
    static qint64 msDepuisEpoque();
    // Microseconds since the epoch: a fixed clock gives its instant's, with no part of a
    // millisecond, so that keys drawn under it come out the same on every run.
    static qint64 usDepuisEpoque();
    static QDateTime maintenantUtc() { return maintenant().toUTC(); }
    static void fixer(const QDateTime& instant);
    static void avancer(qint64 millisecondes);
    static void liberer();
    static bool estFixee();
};
}
