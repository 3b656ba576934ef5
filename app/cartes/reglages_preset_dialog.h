#pragma once
#include "components/dialogue_carte.h"
#include "cartes/faces_carte.h"
#include <functional>

namespace zolt {

// The seven size factors of one preset model, moved on sliders over a live recto and verso.
// It works on a copy; the caller takes `reglage()` only when it ends with "Appliquer".
class ReglagesPresetDialog : public cartes::DialogueCarte {
    Q_OBJECT
public:
    ReglagesPresetDialog(const cartes::FaceCarte& face, QWidget* parent);
    const cartes::ReglagePreset& reglage() const { return _face.reglage; }

private:
    void rafraichir();
    cartes::FaceCarte _face;
    QList<std::function<void()>> _misesAJour;
    class QPushButton* _toutReinitialiser = nullptr;
};

// The stored form of the tweaks: {"<model>": {fs, qs, ps, rns, ris, vns, vms}}, neutral ones left out.
QString ecrireReglages(const QMap<int, cartes::ReglagePreset>& reglages);
}
