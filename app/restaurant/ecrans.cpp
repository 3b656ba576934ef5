// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "restaurant/ecrans_restaurant.h"

namespace zolt {
namespace {

// A namespace-scope constant, so its entries are built during static initialisation and nothing
// here has to call it. The three sales screens spell out their own factory because their
// constructors take three texts, read from the argument map.
const EcransDuDomaine ecransRestaurant{
    ecran<RestaurantManagementScreen>("RestaurantManagementScreen"),
    ecran<ReservationsScreen>("ReservationsScreen"),
    ecran<ServeursScreen>("ServeursScreen"),
    ecran<TablesScreen>("TablesScreen"),
    DeclarationEcran{QStringLiteral("VentesRestoScreen"),
                     [](const QVariantMap& a) -> QWidget* {
                         // A key missing from the map gives an invalid QVariant, whose toString()
                         // is empty: the screen then gets an empty text and no error is raised.
                         // The key spelling must therefore match the opener's exactly. No parent
                         // is passed, so the receiver of the pointer settles who owns the widget.
                         return new VentesRestoScreen(a.value(QStringLiteral("iuTable")).toString(), a.value(QStringLiteral("nomTable")).toString(),
                                                      a.value(QStringLiteral("nomServeur")).toString());
                     }},
    DeclarationEcran{QStringLiteral("VentesRestoServeurScreen"),
                     [](const QVariantMap& a) -> QWidget* {
                         return new VentesRestoServeurScreen(a.value(QStringLiteral("iuTable")).toString(), a.value(QStringLiteral("nomTable")).toString(),
                                                             a.value(QStringLiteral("nomServeur")).toString());
                     }},
    DeclarationEcran{QStringLiteral("VentesRestoClientScreen"),
                     [](const QVariantMap& a) -> QWidget* {
                         return new VentesRestoClientScreen(a.value(QStringLiteral("iuTable")).toString(), a.value(QStringLiteral("nomTable")).toString(),
                                                            a.value(QStringLiteral("nomServeur")).toString());
                     }},
};
}
}
