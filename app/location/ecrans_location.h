#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Rental screens, reduced to their titled page.
class BiensLocationScreen : public EcranModule {
public:
    explicit BiensLocationScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("BiensLocationScreen"), QStringLiteral("Biens en location"), parent) {}
};

}
