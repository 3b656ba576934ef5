// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "epargne_carte/ecrans_epargne_carte.h"
#include "epargne_carte/imprimer_carte_epargne.h"
#include "epargne_carte/membres_epargne_carte_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransEpargneCarte{
    ecran<DashboardEpargneCarteScreen>("DashboardEpargneCarteScreen"),
    ecran<MembresEpargneCarteScreen>("MembresEpargneCarteScreen"),
    {QStringLiteral("ImprimerCarteEpargne"), [](const QVariantMap& recu) -> QWidget* { return new ImprimerCarteEpargne(recu); }},
};
}
}
