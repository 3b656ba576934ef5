// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "transport/ecrans_transport.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransTransport{
    ecranProvisoire<TransportLogistiqueDashboard>("TransportLogistiqueDashboard"),
    ecranProvisoire<DashboardBusScreen>("DashboardBusScreen"),
};
}
}
