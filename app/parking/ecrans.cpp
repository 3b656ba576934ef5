// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "parking/dashboard_parking.h"
#include "parking/parking_abonnes.h"
#include "parking/parking_live.h"
#include "parking/parking_places.h"
#include "parking/parking_rapport_caisse.h"
#include "parking/parking_tarifs.h"

namespace zolt {
namespace {

// Pairs each screen type with the text name used to open it. That text is a plain string which
// renaming a class leaves unchanged, so both have to be edited together for the name to keep
// matching.
const EcransDuDomaine ecransParking{
    ecran<DashboardParkingScreen>("DashboardParkingScreen"),
    ecran<ParkingLiveScreen>("ParkingLiveScreen"),
    ecran<ParkingTarifsScreen>("ParkingTarifsScreen"),
    ecran<ParkingPlacesScreen>("ParkingPlacesScreen"),
    ecran<ParkingAbonnesScreen>("ParkingAbonnesScreen"),
    ecran<ParkingRapportCaisseScreen>("ParkingRapportCaisseScreen"),
};
}
}
