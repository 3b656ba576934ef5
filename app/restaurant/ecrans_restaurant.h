#pragma once
#include "components/ecran_module.h"
#include "restaurant/caisserestodesktop.h"

namespace zolt {

// Restaurant screens still reduced to their titled page.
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
