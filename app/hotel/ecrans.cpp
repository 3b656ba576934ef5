// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "hotel/hotel_dashboard.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransHotel{
    ecranProvisoire<HotelDashboard>("HotelDashboard"),
};
}
}
