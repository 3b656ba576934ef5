// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "epargne_carte/ecrans_epargne_carte.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransEpargneCarte{
    ecranProvisoire<DashboardEpargneCarteScreen>("DashboardEpargneCarteScreen"),
};
}
}
