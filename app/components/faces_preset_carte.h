#pragma once
#include "components/faces_modele_carte.h"
#include <QImage>
#include <QJsonObject>
#include <array>

class QPainter;

namespace zolt::cartes {

// One preset model: its chip name, header alignment (0 left, 1 centred), photo shape and recto
// arrangement.
struct StyleCarte {
    const char* nom;
    int alignementEntete;
    bool photoRonde;
    int disposition;
};
const std::array<StyleCarte, 10>& styles();

// The seven size factors of a preset model (1 each when neutral).
struct ReglagePreset {
    double fs = 1, qs = 1, ps = 1, rns = 1, ris = 1, vns = 1, vms = 1;
    bool neutre() const { return fs == 1 && qs == 1 && ps == 1 && rns == 1 && ris == 1 && vns == 1 && vms == 1; }
    // A member that is not a JSON number reads 1.
    static ReglagePreset fromJson(const QJsonObject& o);
    // The seven members as compact JSON text, in the order fs, qs, ps, rns, ris, vns, vms.
    QByteArray enTexte() const;
    bool operator==(const ReglagePreset&) const = default;
};

// A preset model as drawn: model and palette (clamped when drawn) and the model's size factors.
struct PresetCarte {
    int modele = 0, palette = 0;
    ReglagePreset reglage;
};

// The faces of a preset model, in points from (0, 0) on the ID-1 surface: the painter's device
// counts 72 units to the inch (a PDF writer at 72 dpi, or an image under a scale). They know no
// kind of holder: everything printed comes worded in `d`.
void dessinerRectoPreset(QPainter& p, const DonneesCarte& d, const PresetCarte& preset);
void dessinerVersoPreset(QPainter& p, const DonneesCarte& d, const PresetCarte& preset);
// A face as an image of the given width, for the on-screen preview.
QImage imagePreset(const DonneesCarte& d, const PresetCarte& preset, bool recto, int largeurPixels);
}
