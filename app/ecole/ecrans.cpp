// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "ecole/apprenants_reseau_screen.h"
#include "ecole/baremes_frais_annee.h"
#include "ecole/carte_eleve_screen.h"
#include "ecole/config_presence_ecole.h"
#include "ecole/ecrans_ecole.h"
#include "ecole/import_apprenants_screen.h"
#include "ecole/paiement_mobile_ecole.h"
#include "ecole/passage_classe_ecole.h"
#include "ecole/rapport_presence_ecole.h"
#include "ecole/rapport_reinscriptions_ecole.h"

namespace zolt {
namespace {

// Built during static initialisation, since nothing in this file refers to it by name. Each string
// has to match the class name that callers open the screen by, and the compiler does not compare
// it with the template argument, so a misspelt or swapped name still builds. The last two entries
// are written out because they hand the opener's QVariantMap on: PaiementMobileEcoleScreen takes
// it in its constructor, while CarteEleveScreen goes through its static depuisArguments. The
// classes, sections, options and years entries are subclasses of the one EcranReference.
const EcransDuDomaine ecransEcole{
    ecran<PresenceCartesScreen>("PresenceCartesScreen"),
    ecran<ApprenantsScreen>("ApprenantsScreen"),
    ecran<ApprenantsServeurScreen>("ApprenantsServeurScreen"),
    ecran<ApprenantsClientScreen>("ApprenantsClientScreen"),
    ecran<ChercherApprenantScreen>("ChercherApprenantScreen"),
    ecran<ImportApprenantsScreen>("ImportApprenantsScreen"),
    ecran<ClassesScreen>("ClassesScreen"),
    ecran<SectionsScreen>("SectionsScreen"),
    ecran<OptionsScreen>("OptionsScreen"),
    ecran<AnneesScreen>("AnneesScreen"),
    ecran<FraisScreen>("FraisScreen"),
    ecran<BaremesFraisAnneeScreen>("BaremesFraisAnneeScreen"),
    ecran<RapportReinscriptionsScreen>("RapportReinscriptionsScreen"),
    ecran<PassageClasseScreen>("PassageClasseScreen"),
    ecran<PresenceEcoleScreen>("PresenceEcoleScreen"),
    ecran<ConfigPresenceEcoleScreen>("ConfigPresenceEcoleScreen"),
    ecran<RapportPresenceEcoleScreen>("RapportPresenceEcoleScreen"),
    DeclarationEcran{QStringLiteral("PaiementMobileEcoleScreen"), [](const QVariantMap& a) -> QWidget* { return new PaiementMobileEcoleScreen(a); }},
    DeclarationEcran{QStringLiteral("CarteEleveScreen"), [](const QVariantMap& a) -> QWidget* { return CarteEleveScreen::depuisArguments(a); }},
};
}
}
