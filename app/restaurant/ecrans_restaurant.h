#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Restaurant screens, reduced to their titled page.
class RestaurantManagementScreen : public EcranModule {
public:
    explicit RestaurantManagementScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("RestaurantManagementScreen"), QStringLiteral("Restaurant"), parent) {}
};

class ReservationsScreen : public EcranModule {
public:
    explicit ReservationsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ReservationsScreen"), QStringLiteral("Réservations"), parent) {}
};

class ServeursScreen : public EcranModule {
public:
    explicit ServeursScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ServeursScreen"), QStringLiteral("Serveurs"), parent) {}
};

class TablesScreen : public EcranModule {
public:
    explicit TablesScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("TablesScreen"), QStringLiteral("Tables"), parent) {}
};

}
