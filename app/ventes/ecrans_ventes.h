#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Sales screens, reduced to their titled page.
class VentesScreen : public EcranModule {
public:
    explicit VentesScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("VentesScreen"), QStringLiteral("Ventes"), parent) {}
};
}
