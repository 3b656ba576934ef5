#pragma once
#include <QString>

namespace zolt {

// A text as a button, a menu entry or a tab must be given it to show it whole: Qt takes a single
// "&" as a shortcut mark and hides it, so each one is doubled.
inline QString texteSansRaccourci(QString texte) { return texte.replace(QLatin1Char('&'), QStringLiteral("&&")); }
}
