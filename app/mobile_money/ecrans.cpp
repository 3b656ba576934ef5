// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "mobile_money/ecrans_mobile_money.h"
#include "mobile_money/messagerie_financiere_screen.h"
#include "mobile_money/resaux.h"
#include "mobile_money/transaction_mobile_money.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransMobileMoney{
    ecran<DashboardMobileMoney>("DashboardMobileMoney"),
    ecran<ReseauxPage>("ReseauxPage"),
    ecran<MessagerieFinanciereScreen>("MessagerieFinanciereScreen"),
    ecran<TransactionMobileMoneyScreen>("TransactionMobileMoneyScreen"),
};
}
}
