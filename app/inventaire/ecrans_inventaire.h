#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Inventory screens, reduced to their titled page.
class StockRuptureScreen : public EcranModule {
public:
    explicit StockRuptureScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("StockRuptureScreen"), QStringLiteral("Rupture de stock"), parent) {}
};

class ExpiredProductsScreen : public EcranModule {
public:
    explicit ExpiredProductsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ExpiredProductsScreen"), QStringLiteral("Produits périmés"), parent) {}
};

class JaugeageScreen : public EcranModule {
public:
    explicit JaugeageScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("JaugeageScreen"), QStringLiteral("Jaugeage"), parent) {}
};

}
