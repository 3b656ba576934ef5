// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "restaurant/ecrans_restaurant.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransRestaurant{
    ecran<RestaurantManagementScreen>("RestaurantManagementScreen"),
    ecranProvisoire<ReservationsScreen>("ReservationsScreen"),
    ecranProvisoire<ServeursScreen>("ServeursScreen"),
    ecranProvisoire<TablesScreen>("TablesScreen"),
};
}
}
