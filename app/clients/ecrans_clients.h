#pragma once
#include "clients/gestion_clients.h"
#include "components/ecran_module.h"

namespace zolt {

// Customer screens not built yet, reduced to their titled page.
class FormuleScreen : public EcranModule {
public:
    explicit FormuleScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("FormuleScreen"), QStringLiteral("Formules pour les Abonnés"), parent) {}
};

}
