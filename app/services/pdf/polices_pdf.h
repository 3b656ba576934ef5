#pragma once
#include <QString>

namespace zolt {

// The typeface of every PDF: a TrueType family that the PDF writer embeds (as a subset with
// its Unicode map), so that accents print everywhere and the text can be extracted again.
class PolicesPdf {
public:
    // Registers the family on first use and returns its name. Falls back to the system's
    // default family when the files are missing; the text is then still embedded.
    static QString famille();
};
}
