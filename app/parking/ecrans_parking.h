/*
 * Gives the shared sector home the class name and title parking uses, adding no behaviour of its
 * own.
 */
#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Parking home, reduced to its title.
class DashboardParkingScreen : public AccueilSecteur {
public:
    explicit DashboardParkingScreen(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardParkingScreen"), QStringLiteral("Parking"), parent) {}
};

}
