// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "location/biens_location_screen.h"
#include "location/impression_location.h"
#include "location/location_item_page.h"
#include "location/location_operation_page.h"

namespace zolt {
namespace {

// The receipt has its own factory because its constructor takes the payment record: the argument
// map passed on opening becomes that record. The names are the keys callers use, so they must
// match exactly.
const EcransDuDomaine ecransLocation{
    ecran<BiensLocationScreen>("BiensLocationScreen"),
    ecran<LocationItemPage>("LocationItemPage"),
    ecran<LocationOperationPage>("LocationOperationPage"),
    {QStringLiteral("ImpressionLocation"), [](const QVariantMap& a) -> QWidget* { return new ImpressionLocation(a); }},
};
}
}
