#include "hotel/hotel_cles.h"
#include "plateforme/horloge.h"
#include "services/iu_util.h"

namespace zolt::hotel {

namespace {
qint64 microsecondes() { return Horloge::usDepuisEpoque(); }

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
