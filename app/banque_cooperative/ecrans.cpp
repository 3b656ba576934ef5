// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "banque_cooperative/ecrans_banque_cooperative.h"

namespace zolt {
namespace {

// The last two entries are written out because their constructors take values read from the
// argument map. A missing "membre" key gives an empty map there, not an error.
const EcransDuDomaine ecransBanqueCooperative{
    ecran<DashboardCoopecScreen>("DashboardCoopecScreen"),
    ecran<MembresCoopecScreen>("MembresCoopecScreen"),
    ecran<ProduitEpargneCoopecScreen>("ProduitEpargneCoopecScreen"),
    ecran<ProduitCreditCoopecScreen>("ProduitCreditCoopecScreen"),
    {QStringLiteral("DetailCoopecScreen"), [](const QVariantMap& a) -> QWidget* { return new DetailCoopecScreen(a.value(QStringLiteral("membre")).toMap()); }},
    {QStringLiteral("ImpressionCoopecScreen"),
     [](const QVariantMap& a) -> QWidget* {
         // Without a "duplicata" argument this reads false, so the receipt opens unmarked.
         return new ImpressionCoopecScreen(a.value(QStringLiteral("donnees")).toMap(), a.value(QStringLiteral("duplicata")).toBool());
     }},
};
}
}
