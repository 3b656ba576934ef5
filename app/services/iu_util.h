#pragma once
#include <QString>

namespace zolt {
// A new row key: "VEK", the caller's prefix, the time in milliseconds and four characters
// drawn by a secure generator from A–Z and 0–9.
QString newIu(const QString& prefixe = {});
QString rand4();
}
