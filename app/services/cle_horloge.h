#pragma once
#include <QDateTime>
#include <QString>

namespace zolt {

// Keys made from the clock's second: a prefix, the local time as yyyyMMddHHmmss (14 digits) and
// four random characters. Rows written together share one stamp: a companion row (a fee, an
// interest) takes the first row's stamp with its second plus one and the first row's suffix, so
// its key tells which row it follows and never meets another recording's key.
class CleHorloge {
public:
    // The clock's time now and a fresh suffix.
    static CleHorloge maintenant();
    CleHorloge(const QDateTime& instant, const QString& suffixe) : _instant(instant), _suffixe(suffixe) {}

    // The stamp of an instant moved on by whole seconds (a real time: second 59 plus one is the
    // next minute's second 00), for numbers that must name a second no other row holds.
    QString cle(const QString& prefixe, int secondesEnPlus = 0) const;
    // The 14 digits alone, for the numbers that carry no suffix.
    QString horodatage(int secondesEnPlus = 0) const;

    // The key of a row that follows this one (a fee, an interest): the same date, hour and minute,
    // and the second plus one written with two digits, with no carry: second 59 gives "60". Peers
    // read a companion's key as its first row's stamp with the second counted on, so it is no
    // time to parse back.
    QString cleCompagnon(const QString& prefixe) const;
    QString horodatageCompagnon() const;

    QDateTime instant() const { return _instant; }
    QString suffixe() const { return _suffixe; }

private:
    QDateTime _instant;
    QString _suffixe;
};
}
