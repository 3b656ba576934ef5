// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/dashboard_service_abonnement.h"
#include "abonnes/imprimer_prestation_abonne.h"
#include "abonnes/zones_abonnes_screen.h"

namespace zolt {
namespace {

// Ties the class names that other screens ask for to the code that builds each widget;
// ImprimerPrestationAbonne has a lambda of its own, because its constructor takes the value that
// depuisArguments draws from the argument map.
const EcransDuDomaine ecransAbonnes{
    ecran<DashboardServiceAbonnement>("DashboardServiceAbonnement"),
    ecran<ZonesAbonnesScreen>("ZonesAbonnesScreen"),
    ecran<AbonnesServiceScreen>("AbonnesServiceScreen"),
    DeclarationEcran{QStringLiteral("ImprimerPrestationAbonne"),
                     [](const QVariantMap& a) -> QWidget* { return new ImprimerPrestationAbonne(ImprimerPrestationAbonne::depuisArguments(a)); }},
};
}
}
