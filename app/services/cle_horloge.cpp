/*
 * Stamps and keys are all cut from one captured instant and suffix, so repeated calls on an object
 * agree.
 */
#include "services/cle_horloge.h"
#include "plateforme/horloge.h"
#include "services/iu_util.h"

namespace zolt {

CleHorloge CleHorloge::maintenant() { return CleHorloge(Horloge::maintenant(), rand4()); }

QString CleHorloge::horodatage(int secondesEnPlus) const
{
    // The carry runs through the whole date: 23:59:59 plus 1 gives the next day's stamp, ending in
    // 000000.
    return _instant.addSecs(secondesEnPlus).toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString CleHorloge::cle(const QString& prefixe, int secondesEnPlus) const { return prefixe + horodatage(secondesEnPlus) + _suffixe; }

QString CleHorloge::horodatageCompagnon() const
{
    // The minute is the first row's; only the seconds' two digits count on (00 to 60).
    return _instant.toString(QStringLiteral("yyyyMMddHHmm")) + QStringLiteral("%1").arg(_instant.time().second() + 1, 2, 10, QLatin1Char('0'));
}

QString CleHorloge::cleCompagnon(const QString& prefixe) const { return prefixe + horodatageCompagnon() + _suffixe; }
}
