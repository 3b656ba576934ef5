#pragma once
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Transport homes, reduced to their title.
class TransportLogistiqueDashboard : public AccueilSecteur {
public:
    explicit TransportLogistiqueDashboard(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("TransportLogistiqueDashboard"), QStringLiteral("Transport et logistique"), parent) {}
};

class DashboardBusScreen : public AccueilSecteur {
public:
    explicit DashboardBusScreen(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("DashboardBusScreen"), QStringLiteral("Location de bus"), parent) {}
};

}
