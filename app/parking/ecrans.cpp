// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "parking/ecrans_parking.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransParking{
    ecranProvisoire<DashboardParkingScreen>("DashboardParkingScreen"),
};
}
}
