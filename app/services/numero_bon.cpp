/*
 * Builds voucher numbers; the overload without a time passes the clock's to the other.
 */
#include "services/numero_bon.h"
#include "plateforme/horloge.h"
#include "services/iu_util.h"

namespace zolt {

QString numeroBon(const QDateTime& instant) { return instant.toString(QStringLiteral("yyyyMMddHHmmss")) + rand4(); }

QString numeroBon() { return numeroBon(Horloge::maintenant()); }
}
