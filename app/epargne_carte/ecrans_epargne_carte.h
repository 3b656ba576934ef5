#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Card savings home, reduced to its title.
class DashboardEpargneCarteScreen : public AccueilSecteur {
public:
    explicit DashboardEpargneCarteScreen(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardEpargneCarteScreen"), QStringLiteral("Épargne à la carte"), parent) {}
};

}
