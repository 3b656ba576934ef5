// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "depenses/budget_depenses_screen.h"
#include "depenses/categories_depenses_screen.h"
#include "depenses/depenses.h"
#include "depenses/gerer_commandes.h"
#include "depenses/immobilisation.h"
#include "depenses/retrait_bureau.h"

namespace zolt {
namespace {

// Ties screen names held as text to the code that builds each screen. Five entries share one
// template; the last supplies its own lambda because its constructor takes three values, read from
// the argument map.
const EcransDuDomaine ecransDepenses{
    ecran<DepensesScreen>("DepensesScreen"),
    ecran<RetraitScreen>("RetraitScreen"),
    ecran<CategoriesDepensesScreen>("CategoriesDepensesScreen"),
    ecran<BudgetDepensesScreen>("BudgetDepensesScreen"),
    ecran<ImmobilisationPage>("ImmobilisationPage"),
    {QStringLiteral("GererCommandesPage"),
     [](const QVariantMap& a) -> QWidget* {
         // A key absent from the map reads as an empty string.
         return new GererCommandesPage(a.value(QStringLiteral("email")).toString(), a.value(QStringLiteral("idm")).toString(),
                                       a.value(QStringLiteral("idsuc")).toString());
     }},
};
}
}
