#include "ecole/cles_ecole.h"
#include "plateforme/horloge.h"
#include "services/iu_util.h"

namespace zolt {

QString chiffresSeconde(const QDateTime& instant) { return instant.toString(QStringLiteral("yyyyMMddHHmmss")); }

QString cleSecondeEcole() { return chiffresSeconde(Horloge::maintenant()) + rand4(); }

QDateTime secondeLibre(const std::function<bool(const QString&)>& prise)
{
    QDateTime instant = Horloge::maintenant();
    // A day of taken seconds cannot happen in one branch; the bound only keeps a broken store
    // from looping for ever.
    for (int i = 0; i < 86400 && prise(chiffresSeconde(instant)); ++i) instant = instant.addSecs(1);
    return instant;
}
}
