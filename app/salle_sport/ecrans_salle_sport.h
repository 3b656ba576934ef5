#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Gym home, reduced to its title.
class DashboardSalleSportScreen : public AccueilSecteur {
public:
    explicit DashboardSalleSportScreen(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardSalleSportScreen"), QStringLiteral("Salle de sport"), parent) {}
};

}
