#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Cooperative bank home, reduced to its title.
class DashboardCoopecScreen : public AccueilSecteur {
public:
    explicit DashboardCoopecScreen(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardCoopecScreen"), QStringLiteral("Banque coopérative"), parent) {}
};

}
