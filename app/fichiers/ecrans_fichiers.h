#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Saved files screen, reduced to its titled page.
class MesFichiers : public EcranModule {
public:
    explicit MesFichiers(QWidget* parent = nullptr) : EcranModule(QStringLiteral("MesFichiers"), QStringLiteral("Fichiers Sauvegardés"), parent) {}
};

}
