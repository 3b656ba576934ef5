// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "salon/coiffeurs.h"
#include "salon/revenu_salon.h"
#include "salon/services_salon.h"
#include "salon/situation_coiffeurs.h"
#include "salon/vente_service_salon.h"

namespace zolt {
namespace {

// Each string must match the name callers pass: RevenuSalonScreen opens "SituationCoiffeursScreen"
// through creerEcran, so a rename has to reach both places.
const EcransDuDomaine ecransSalon{
    ecran<ServicesSalonScreen>("ServicesSalonScreen"),
    ecran<VenteServiceSalonScreen>("VenteServiceSalonScreen"),
    ecran<CoiffeursScreen>("CoiffeursScreen"),
    ecran<RevenuSalonScreen>("RevenuSalonScreen"),
    ecran<SituationCoiffeursScreen>("SituationCoiffeursScreen"),
};
}
}
