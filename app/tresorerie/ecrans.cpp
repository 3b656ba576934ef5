// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "tresorerie/ecrans_tresorerie.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransTresorerie{
    ecran<ApprovisionCaissePage>("ApprovisionCaissePage"),
    ecran<RapportCaisseScreen>("RapportCaisseScreen"),
    ecran<GestionCompteScreen>("GestionCompteScreen"),
    ecran<SoldeCaisseScreen>("SoldeCaisseScreen"),
};
}
}
