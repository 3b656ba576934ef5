#pragma once
#include "components/ecran_module.h"

namespace zolt {

// A sector's own home screen at its least: the sector's title and "Déconnexion". It replaced
// the main dashboard, so it has no back arrow.
class AccueilSecteur : public EcranModule {
    Q_OBJECT
public:
    AccueilSecteur(const QString& nomClasse, const QString& titre, QWidget* parent = nullptr);
};
}
