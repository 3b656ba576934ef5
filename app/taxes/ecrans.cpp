// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "taxes/chercher_recu_taxes.h"
#include "taxes/contribuables_taxes_screen.h"
#include "taxes/dashboard_taxes.h"
#include "taxes/libelles_taxes_screen.h"
#include "taxes/services_taxes_screen.h"

namespace zolt {
namespace {

// Ties five screen types to their names in one namespace-scope constant, built during static
// initialisation. Each name is a separate string literal, so renaming a class does not change the
// name it is opened by.
const EcransDuDomaine ecransTaxes{
    ecran<DashboardTaxesScreen>("DashboardTaxesScreen"),
    ecran<LibellesTaxesScreen>("LibellesTaxesScreen"),
    ecran<ServicesTaxesScreen>("ServicesTaxesScreen"),
    ecran<ContribuablesTaxesScreen>("ContribuablesTaxesScreen"),
    ecran<ChercherRecuTaxesScreen>("ChercherRecuTaxesScreen"),
};
}
}
