#pragma once
#include <QString>

namespace zolt::abonnes {

// The key of a subscriber, a prestation or a payment: the last 12 digits of the time in
// microseconds since the epoch. Two keys asked within one microsecond (or after the clock went
// back) take the next free microsecond, so one run never hands out the same key twice.
QString nouvelleCle();

// The same rule from a given time in microseconds, for tests: returns the key and remembers it.
QString cleDepuis(qint64 microsecondes);
}
