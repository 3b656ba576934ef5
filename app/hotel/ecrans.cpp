// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "hotel/hotel_chambres_screen.h"
#include "hotel/hotel_clients_screen.h"
#include "hotel/hotel_config_screen.h"
#include "hotel/hotel_consommations_screen.h"
#include "hotel/hotel_dashboard.h"
#include "hotel/hotel_factures_screen.h"
#include "hotel/hotel_locataires_screen.h"
#include "hotel/hotel_reservations_screen.h"
#include "hotel/hotel_sejours_screen.h"
#include "hotel/hotel_tableau_bord_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransHotel{
    ecran<HotelDashboard>("HotelDashboard"),
    ecran<HotelTableauBordScreen>("HotelTableauBordScreen"),
    ecran<HotelPlanningScreen>("HotelPlanningScreen"),
    ecran<HotelChambresScreen>("HotelChambresScreen"),
    ecran<HotelConfigScreen>("HotelConfigScreen"),
    ecran<HotelReservationsScreen>("HotelReservationsScreen"),
    // Opened on a guest's arrival with the reservation being honoured.
    DeclarationEcran{QStringLiteral("HotelSejoursScreen"),
                     [](const QVariantMap& a) -> QWidget* { return new HotelSejoursScreen(a.value(QStringLiteral("reservation")).toMap()); }},
    // Opened from a stay with its row.
    DeclarationEcran{QStringLiteral("HotelConsommationsScreen"),
                     [](const QVariantMap& a) -> QWidget* { return new HotelConsommationsScreen(a.value(QStringLiteral("sejour")).toMap()); }},
    ecran<HotelClientsScreen>("HotelClientsScreen"),
    // The client file of one stay.
    DeclarationEcran{QStringLiteral("HotelFicheClientScreen"),
                     [](const QVariantMap& a) -> QWidget* { return new HotelFicheClientScreen(a.value(QStringLiteral("sejour")).toMap()); }},
    // Opened alone from the home, or with a stay to invoice at once.
    DeclarationEcran{QStringLiteral("HotelFacturesScreen"),
                     [](const QVariantMap& a) -> QWidget* { return new HotelFacturesScreen(a.value(QStringLiteral("sejour")).toMap()); }},
    ecran<HotelLocatairesScreen>("HotelLocatairesScreen"),
};
}
}
