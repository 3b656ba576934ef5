#include "hotel/hotel_cles.h"
#include "plateforme/horloge.h"
#include "services/iu_util.h"
#include <chrono>

namespace zolt::hotel {

namespace {
qint64 microsecondes()
{
    // The clock gives milliseconds; the microseconds within the current millisecond come from
    // the system clock, so that keys drawn in a row still differ by their digits.
    const qint64 sousMilli = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count() % 1000;
    return Horloge::msDepuisEpoque() * 1000 + (Horloge::estFixee() ? 0 : sousMilli);
}

QString derniersChiffres(int n)
{
    const QString s = QString::number(microsecondes());
    return s.size() >= n ? s.right(n) : s.rightJustified(n, QLatin1Char('0'));
}
}

QString douzeChiffresMicro() { return derniersChiffres(12); }

QString cleHotel(const QString& prefixe) { return prefixe + douzeChiffresMicro() + rand4(); }

QString numeroFactureHotel(const std::function<bool(const QString&)>& pris)
{
    QString n;
    do {
        n = QStringLiteral("FH") + derniersChiffres(8) + rand4();
    } while (pris && pris(n));
    return n;
}
}
