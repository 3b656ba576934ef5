// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "hotel/ecrans_hotel.h"
#include "hotel/hotel_dashboard.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransHotel{
    ecran<HotelDashboard>("HotelDashboard"),
    ecranProvisoire<HotelTableauBordScreen>("HotelTableauBordScreen"),
    ecranProvisoire<HotelPlanningScreen>("HotelPlanningScreen"),
    ecranProvisoire<HotelChambresScreen>("HotelChambresScreen"),
    ecranProvisoire<HotelConfigScreen>("HotelConfigScreen"),
    ecranProvisoire<HotelReservationsScreen>("HotelReservationsScreen"),
    ecranProvisoire<HotelSejoursScreen>("HotelSejoursScreen"),
    ecranProvisoire<HotelClientsScreen>("HotelClientsScreen"),
    ecranProvisoire<HotelFacturesScreen>("HotelFacturesScreen"),
    ecranProvisoire<HotelLocatairesScreen>("HotelLocatairesScreen"),
};
}
}
