#include "services/cle_horloge.h"
#include "plateforme/horloge.h"
#include "services/iu_util.h"

namespace zolt {

CleHorloge CleHorloge::maintenant() { return CleHorloge(Horloge::maintenant(), rand4()); }

QString CleHorloge::horodatage(int secondesEnPlus) const
{
    return _instant.addSecs(secondesEnPlus).toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString CleHorloge::cle(const QString& prefixe, int secondesEnPlus) const { return prefixe + horodatage(secondesEnPlus) + _suffixe; }
}
