#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Customer screens, reduced to their titled page.
class GestionClients : public EcranModule {
public:
    explicit GestionClients(QWidget* parent = nullptr) : EcranModule(QStringLiteral("GestionClients"), QStringLiteral("Clients"), parent) {}
};

class FormuleScreen : public EcranModule {
public:
    explicit FormuleScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("FormuleScreen"), QStringLiteral("Formules pour les Abonnés"), parent) {}
};

}
