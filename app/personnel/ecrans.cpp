// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "personnel/ecrans_personnel.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransPersonnel{
    ecranProvisoire<PresenceQrScreen>("PresenceQrScreen"),
    ecranProvisoire<GestionPersonnel>("GestionPersonnel"),
};
}
}
