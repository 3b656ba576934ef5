#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Savings and credit home, reduced to its title.
class DashboardPage : public AccueilSecteur {
public:
    explicit DashboardPage(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardPage"), QStringLiteral("Épargne et crédit"), parent) {}
};

}
