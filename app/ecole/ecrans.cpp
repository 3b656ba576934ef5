// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "ecole/ecrans_ecole.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransEcole{
    ecranProvisoire<PresenceCartesScreen>("PresenceCartesScreen"),
    ecran<ApprenantsScreen>("ApprenantsScreen"),
    ecran<ChercherApprenantScreen>("ChercherApprenantScreen"),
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
