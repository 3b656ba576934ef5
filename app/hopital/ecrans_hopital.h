#pragma once
#include "components/ecran_module.h"

namespace zolt {

// Hospital screens, reduced to their titled page.
class PatientsScreen : public EcranModule {
public:
    explicit PatientsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("PatientsScreen"), QStringLiteral("Patients"), parent) {}
};

class MedecinsScreen : public EcranModule {
public:
    explicit MedecinsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("MedecinsScreen"), QStringLiteral("Médecins"), parent) {}
};

class HistoriqueConsulationsScreen : public EcranModule {
public:
    explicit HistoriqueConsulationsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("HistoriqueConsulationsScreen"), QStringLiteral("Historique des Consultations"), parent) {}
};

class PersonnelMedecinsScreen : public EcranModule {
public:
    explicit PersonnelMedecinsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("PersonnelMedecinsScreen"), QStringLiteral("Personnels"), parent) {}
};

class ChambreHopitalScreen : public EcranModule {
public:
    explicit ChambreHopitalScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ChambreHopitalScreen"), QStringLiteral("Chambres"), parent) {}
};

class LitScreen : public EcranModule {
public:
    explicit LitScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("LitScreen"), QStringLiteral("Lits des Patients"), parent) {}
};

class LitigeHopitalScreen : public EcranModule {
public:
    explicit LitigeHopitalScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("LitigeHopitalScreen"), QStringLiteral("Litiges"), parent) {}
};

}
