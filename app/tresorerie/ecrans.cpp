// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "tresorerie/ecrans_tresorerie.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransTresorerie{
    ecranProvisoire<ApprovisionCaissePage>("ApprovisionCaissePage"),
    ecranProvisoire<RapportCaisseScreen>("RapportCaisseScreen"),
    ecranProvisoire<GestionCompteScreen>("GestionCompteScreen"),
};
}
}
