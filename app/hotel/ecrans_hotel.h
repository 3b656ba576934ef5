/*
 * Declares hotel screens that add nothing of their own to EcranModule: each constructor hands the
 * base an identifier equal to its class name, a French page title and the optional Qt parent.
 * Whatever such a page shows or does comes from the base, and the bodies are inline in the
 * classes.
 */
#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Hotel screens reduced to their titled page until they are built.
class HotelTableauBordScreen : public EcranModule {
public:
    explicit HotelTableauBordScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("HotelTableauBordScreen"), QStringLiteral("Tableau de bord"), parent) {}
};

class HotelPlanningScreen : public EcranModule {
public:
    explicit HotelPlanningScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("HotelPlanningScreen"), QStringLiteral("Planning"), parent) {}
};




class HotelClientsScreen : public EcranModule {
public:
    explicit HotelClientsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("HotelClientsScreen"), QStringLiteral("Historique clients"), parent) {}
};

class HotelFacturesScreen : public EcranModule {
public:
    explicit HotelFacturesScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("HotelFacturesScreen"), QStringLiteral("Factures"), parent) {}
};


}
