/*
 * Gives two staff screens only a class name and a French title, leaving the whole page to their
 * base classes AccueilSecteur and EcranModule.
 */
#pragma once
#include "components/ecran_module.h"
#include "tableau_de_bord/accueil_secteur.h"

namespace zolt {

// Staff screens, reduced to their titled page.
class PresenceQrScreen : public AccueilSecteur {
public:
    explicit PresenceQrScreen(QWidget* parent = nullptr) : AccueilSecteur(QStringLiteral("PresenceQrScreen"), QStringLiteral("Présence du personnel"), parent) {}
};

class GestionPersonnel : public EcranModule {
public:
    explicit GestionPersonnel(QWidget* parent = nullptr) : EcranModule(QStringLiteral("GestionPersonnel"), QStringLiteral("Travailleurs"), parent) {}
};

}
