// The main dashboard declares itself as the home that every area goes back to.
#include "components/registre_ecrans.h"
#include "tableau_de_bord/dashboard.h"
#include "tableau_de_bord/profit_chart.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransTableauDeBord{
    ecran<Dashboard>("Dashboard"),
    ecran<ProfitChart>("ProfitChart"),
};
[[maybe_unused]] const bool accueilDeclare = (RegistreEcrans::instance().definirAccueil(QStringLiteral("Dashboard")), true);
}
}
