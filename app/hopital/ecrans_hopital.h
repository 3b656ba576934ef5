#pragma once
#include "components/ecran_module.h"
#include "hopital/chambres_lits_screen.h"
#include "hopital/historique_consultations.h"
#include "hopital/medecins_screen.h"
#include "hopital/patients_screen.h"

namespace zolt {

// Hospital screens, reduced to their titled page.





class LitigeHopitalScreen : public EcranModule {
public:
    explicit LitigeHopitalScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("LitigeHopitalScreen"), QStringLiteral("Litiges"), parent) {}
};

}
