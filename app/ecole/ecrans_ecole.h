#pragma once
#include "components/ecran_module.h"
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// School screens, reduced to their titled page until the school subsystems are built.
class PresenceCartesScreen : public AccueilSecteur {
public:
    explicit PresenceCartesScreen(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("PresenceCartesScreen"), QStringLiteral("Présence par cartes"), parent) {}
};

class ApprenantsScreen : public EcranModule {
public:
    explicit ApprenantsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ApprenantsScreen"), QStringLiteral("Apprenants"), parent) {}
};

class ChercherApprenantScreen : public EcranModule {
public:
    explicit ChercherApprenantScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ChercherApprenantScreen"), QStringLiteral("Chercher un Apprenant"), parent) {}
};

class ClassesScreen : public EcranModule {
public:
    explicit ClassesScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("ClassesScreen"), QStringLiteral("Classes"), parent) {}
};

class SectionsScreen : public EcranModule {
public:
    explicit SectionsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("SectionsScreen"), QStringLiteral("Sections"), parent) {}
};

class OptionsScreen : public EcranModule {
public:
    explicit OptionsScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("OptionsScreen"), QStringLiteral("Options"), parent) {}
};

class AnneesScreen : public EcranModule {
public:
    explicit AnneesScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("AnneesScreen"), QStringLiteral("Années scolaires"), parent) {}
};

class FraisScreen : public EcranModule {
public:
    explicit FraisScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("FraisScreen"), QStringLiteral("Frais"), parent) {}
};

class PresenceEcoleScreen : public EcranModule {
public:
    explicit PresenceEcoleScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("PresenceEcoleScreen"), QStringLiteral("Présence"), parent) {}
};

class CommuniquesEcoleScreen : public EcranModule {
public:
    explicit CommuniquesEcoleScreen(QWidget* parent = nullptr) : EcranModule(QStringLiteral("CommuniquesEcoleScreen"), QStringLiteral("Communiqués aux parents"), parent) {}
};

}
