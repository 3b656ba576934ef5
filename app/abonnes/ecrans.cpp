// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "abonnes/ecrans_abonnes.h"
#include "abonnes/imprimer_prestation_abonne.h"
#include "abonnes/zones_abonnes_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransAbonnes{
    ecranProvisoire<DashboardServiceAbonnement>("DashboardServiceAbonnement"),
    ecran<ZonesAbonnesScreen>("ZonesAbonnesScreen"),
    DeclarationEcran{QStringLiteral("ImprimerPrestationAbonne"),
                     [](const QVariantMap& a) -> QWidget* { return new ImprimerPrestationAbonne(ImprimerPrestationAbonne::depuisArguments(a)); }},
};
}
}
