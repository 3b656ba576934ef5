#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Currency exchange screens, reduced to their titled page.
class BureauChangeScreen : public EcranModule {
public:
    explicit BureauChangeScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("BureauChangeScreen"), QStringLiteral("Bureau de Change"), parent) {}
};

}
