#pragma once
#include <QString>

namespace zolt {

// "<prefixe><ms since the epoch>.<extension>" in the temporary folder (made when missing). A name
// already taken moves to the next free millisecond, so two pictures of one instant never
// overwrite each other.
QString cheminTemporaireHorodate(const QString& prefixe, const QString& extension);
}
