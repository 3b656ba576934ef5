#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Service subscribers home, reduced to its title.
class DashboardServiceAbonnement : public AccueilSecteur {
public:
    explicit DashboardServiceAbonnement(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardServiceAbonnement"), QStringLiteral("Service abonnement"), parent) {}
};

}
