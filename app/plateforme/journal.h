#pragma once
#include <QString>

namespace zolt {
// One console line per event, written at once so that lines of a crashed run are not lost.
void journal(const QString& ligne);
}
