#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Tax collection home, reduced to its title.
class DashboardTaxesScreen : public AccueilSecteur {
public:
    explicit DashboardTaxesScreen(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardTaxesScreen"), QStringLiteral("Collecte des taxes"), parent) {}
};

}
