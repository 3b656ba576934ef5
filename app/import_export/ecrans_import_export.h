#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Import, export and reset screens, reduced to their titled page.
class DeleteScreen : public EcranModule {
public:
    explicit DeleteScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("DeleteScreen"), QStringLiteral("Données supprimées"), parent) {}
};

}
