// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "banque_cooperative/ecrans_banque_cooperative.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransBanqueCooperative{
    ecranProvisoire<DashboardCoopecScreen>("DashboardCoopecScreen"),
};
}
}
