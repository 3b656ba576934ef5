// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "ecole/ecrans_ecole.h"
#include "ecole/import_apprenants_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransEcole{
    ecranProvisoire<PresenceCartesScreen>("PresenceCartesScreen"),
    ecran<ApprenantsScreen>("ApprenantsScreen"),
    ecran<ChercherApprenantScreen>("ChercherApprenantScreen"),
    ecran<ImportApprenantsScreen>("ImportApprenantsScreen"),
    ecran<ClassesScreen>("ClassesScreen"),
    ecran<SectionsScreen>("SectionsScreen"),
    ecran<OptionsScreen>("OptionsScreen"),
    ecran<AnneesScreen>("AnneesScreen"),
    ecranProvisoire<FraisScreen>("FraisScreen"),
    ecranProvisoire<PresenceEcoleScreen>("PresenceEcoleScreen"),
    ecranProvisoire<CommuniquesEcoleScreen>("CommuniquesEcoleScreen"),
};
}
}
