#pragma once
#include <QDateTime>

namespace zolt {
// The one clock that rules about hours and days read. Tests fix it or move it forward.
class Horloge {
public:
    static QDateTime maintenant();
    static qint64 msDepuisEpoque();
    static void fixer(const QDateTime& instant);
    static void avancer(qint64 millisecondes);
    static void liberer();
    static bool estFixee();
};
}
