// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "hotel/ecrans_hotel.h"
#include "hotel/hotel_chambres_screen.h"
#include "hotel/hotel_config_screen.h"
#include "hotel/hotel_dashboard.h"
#include "hotel/hotel_locataires_screen.h"
#include "hotel/hotel_reservations_screen.h"
#include "hotel/hotel_sejours_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransHotel{
    ecran<HotelDashboard>("HotelDashboard"),
    ecranProvisoire<HotelTableauBordScreen>("HotelTableauBordScreen"),
    ecranProvisoire<HotelPlanningScreen>("HotelPlanningScreen"),
    ecran<HotelChambresScreen>("HotelChambresScreen"),
    ecran<HotelConfigScreen>("HotelConfigScreen"),
    ecran<HotelReservationsScreen>("HotelReservationsScreen"),
    // Opened on a guest's arrival with the reservation being honoured.
    DeclarationEcran{QStringLiteral("HotelSejoursScreen"),
                     [](const QVariantMap& a) -> QWidget* { return new HotelSejoursScreen(a.value(QStringLiteral("reservation")).toMap()); }},
    ecranProvisoire<HotelClientsScreen>("HotelClientsScreen"),
    ecranProvisoire<HotelFacturesScreen>("HotelFacturesScreen"),
    ecran<HotelLocatairesScreen>("HotelLocatairesScreen"),
};
}
}
