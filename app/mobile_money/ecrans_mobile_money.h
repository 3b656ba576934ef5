#pragma once
#include "components/ecran_module.h"
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Mobile money screens, reduced to their titled page.
class DashboardMobileMoney : public AccueilSecteur {
public:
    explicit DashboardMobileMoney(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardMobileMoney"), QStringLiteral("Change et Mobile Money"), parent) {}
};

class TransactionMobileMoneyScreen : public EcranModule {
public:
    explicit TransactionMobileMoneyScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("TransactionMobileMoneyScreen"), QStringLiteral("Transactions Mobile Money"), parent) {}
};

}
