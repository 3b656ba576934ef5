#pragma once
#include "components/ecran_module.h"
#include "hopital/chambres_lits_screen.h"
#include "hopital/medecins_screen.h"
#include "hopital/patients_screen.h"

namespace zolt {

// Hospital screens, reduced to their titled page.

class HistoriqueConsulationsScreen : public EcranModule {
public:
    explicit HistoriqueConsulationsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("HistoriqueConsulationsScreen"), QStringLiteral("Historique des Consultations"), parent) {}
};




class LitigeHopitalScreen : public EcranModule {
public:
    explicit LitigeHopitalScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("LitigeHopitalScreen"), QStringLiteral("Litiges"), parent) {}
};

}
