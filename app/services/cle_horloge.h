#pragma once
#include <QDateTime>
#include <QString>

namespace zolt {

// Keys made from the clock's second: a prefix, the local time as yyyyMMddHHmmss (14 digits) and
// four random characters. Rows written together share one stamp: a companion row (a fee, an
// interest) takes a later second and the first row's suffix, so its key tells which row it
// follows and never meets another recording's key.
class CleHorloge {
public:
    // The clock's time now and a fresh suffix.
    static CleHorloge maintenant();
    CleHorloge(const QDateTime& instant, const QString& suffixe) : _instant(instant), _suffixe(suffixe) {}

    QString cle(const QString& prefixe, int secondesEnPlus = 0) const;
    // The 14 digits alone, for the numbers that carry no suffix.
    QString horodatage(int secondesEnPlus = 0) const;
    QDateTime instant() const { return _instant; }
    QString suffixe() const { return _suffixe; }

private:
    QDateTime _instant;
    QString _suffixe;
};
}
