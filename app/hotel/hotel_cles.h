#pragma once
#include <QString>
#include <functional>

namespace zolt::hotel {

// The last 12 digits of the clock counted in microseconds since the epoch.
QString douzeChiffresMicro();
// A hotel row key: the table's prefix ("HSE", "HRE", ...), the 12 microsecond digits and four
// characters of the secure random source, so that rows made within one microsecond, or on two
// devices at once, never share a key.
QString cleHotel(const QString& prefixe);
// An invoice number people read: "FH", the last eight digits of the microsecond clock and four
// random characters, drawn again while `pris` says the branch already holds it.
QString numeroFactureHotel(const std::function<bool(const QString&)>& pris);
}
