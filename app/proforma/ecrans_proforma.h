#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Pro-forma screens, reduced to their titled page.
class ProformaScreen : public EcranModule {
public:
    explicit ProformaScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ProformaScreen"), QStringLiteral("Facture Pro Forma"), parent) {}
};

}
