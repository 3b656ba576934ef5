#pragma once
#include "components/ecran_module.h"

namespace zolt {

// The quick exchange desk, reduced to its titled page.
class BureauChangeScreen : public EcranModule {
public:
    explicit BureauChangeScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("BureauChangeScreen"), QStringLiteral("Bureau de Change"), parent) {}
};

}
