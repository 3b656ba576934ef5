/*
 * Defines four screens that add nothing to EcranModule: each constructor hands over its class
 * name, a French title and the parent. The classes do not declare Q_OBJECT, so Qt's own class name
 * for them is that of a base; the first string is what carries their name.
 */
#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Hair salon screens, reduced to their titled page.
class ServicesSalonScreen : public EcranModule {
public:
    explicit ServicesSalonScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ServicesSalonScreen"), QStringLiteral("Services du salon"), parent) {}
};

class VenteServiceSalonScreen : public EcranModule {
public:
    explicit VenteServiceSalonScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("VenteServiceSalonScreen"), QStringLiteral("Vente de services"), parent) {}
};

class CoiffeursScreen : public EcranModule {
public:
    explicit CoiffeursScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("CoiffeursScreen"), QStringLiteral("Coiffeurs"), parent) {}
};

class RevenuSalonScreen : public EcranModule {
public:
    explicit RevenuSalonScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("RevenuSalonScreen"), QStringLiteral("Revenus"), parent) {}
};

}
