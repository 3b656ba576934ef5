#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Treasury screens, reduced to their titled page.
class ApprovisionCaissePage : public EcranModule {
public:
    explicit ApprovisionCaissePage(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ApprovisionCaissePage"), QStringLiteral("Entrées Trésorerie"), parent) {}
};

class RapportCaisseScreen : public EcranModule {
public:
    explicit RapportCaisseScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("RapportCaisseScreen"), QStringLiteral("Rapport de Trésorerie"), parent) {}
};

class GestionCompteScreen : public EcranModule {
public:
    explicit GestionCompteScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("GestionCompteScreen"), QStringLiteral("Comptes de Trésorerie"), parent) {}
};

}
