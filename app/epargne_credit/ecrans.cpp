// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "epargne_credit/ecrans_epargne_credit.h"

namespace zolt {
namespace {

// A constant that ties each class name to a way of building its screen. Six entries go through the
// ecran template; the two lambdas serve screens built from the caller's argument map, by a factory
// function or by the constructor.
const EcransDuDomaine ecransEpargneCredit{
    ecran<DashboardPage>("DashboardPage"),
    ecran<MembresEpargneScreen>("MembresEpargneScreen"),
    ecran<ProduitEpargneScreen>("ProduitEpargneScreen"),
    ecran<ProduitCreditScreen>("ProduitCreditScreen"),
    ecran<RecouvrementMembresScreen>("RecouvrementMembresScreen"),
    ecran<RapportCaisseScreenFinances>("RapportCaisseScreenFinances"),
    {QStringLiteral("OperationsScreen"), [](const QVariantMap& a) -> QWidget* { return OperationsScreen::depuisArguments(a); }},
    {QStringLiteral("ImpressionTransaction"), [](const QVariantMap& a) -> QWidget* { return new ImpressionTransaction(a); }},
};
}
}
