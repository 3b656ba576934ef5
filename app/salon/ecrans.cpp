// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "salon/ecrans_salon.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransSalon{
    ecranProvisoire<ServicesSalonScreen>("ServicesSalonScreen"),
    ecranProvisoire<VenteServiceSalonScreen>("VenteServiceSalonScreen"),
    ecranProvisoire<CoiffeursScreen>("CoiffeursScreen"),
    ecranProvisoire<RevenuSalonScreen>("RevenuSalonScreen"),
};
}
}
