#pragma once
#include "components/ecran_module.h"
#include "ecole/apprenants_screen.h"
#include "ecole/chercher_apprenant_screen.h"
#include "ecole/ecran_reference.h"
#include "ecole/frais_screen.h"
#include "ecole/presence_cartes_screen.h"
#include "ecole/presence_ecole_screen.h"

namespace zolt {

// School screens, reduced to their titled page until the school subsystems are built.
class CommuniquesEcoleScreen : public EcranModule {
public:
    explicit CommuniquesEcoleScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("CommuniquesEcoleScreen"), QStringLiteral("Communiqués aux parents"), parent) {}
};

}
