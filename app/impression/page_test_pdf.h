#pragma once
#include "impression/usage_impression.h"
#include <QByteArray>
#include <QString>

namespace zolt {

// The page that tells whether an office printer prints true: a frame 1 cm from every edge and a
// ruler of known length (scaling, shifting), a grey ramp and accented text (a wrong driver), a
// barcode that must scan (sharpness).
class PageTestPdf {
public:
    static QString nomTravail(const FormatPage& taille);   // "TarvixPrinter - page de test A4"
    static QByteArray construire(const FormatPage& taille, const QString& libelleImprimante);
    static constexpr const char* codeBarres = "2026090100033";
};

// Text the page's footer can draw whatever a printer calls itself: dashes, quotes, spaces and
// arrows become their Latin-1 look-alikes, other characters beyond Latin-1 are dropped.
QString latin1Pdf(const QString& texte);
}
