#pragma once
#include "components/faces_modele_carte.h"
#include <QColor>
#include <array>
#include <QDate>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QPainter;

namespace zolt::cartes {

// The two holders a card designer prints: service subscribers and workers.
enum class Genre { Abonne, Travailleur };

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
};

// Everything one face is drawn from.
struct FaceCarte {
    Genre genre = Genre::Travailleur;
    QVariantMap titulaire;
    QString entreprise, mention;
    bool afficherPhoto = true, afficherNaissance = true, afficherEntree = true;
    int modele = 0, palette = 0;
    ReglagePreset reglage;
    QImage photo, logo;
    QDate delivrance;
};

// The ID-1 card in points (85.6 × 53.98 mm), one face per page.
inline constexpr double largeurCarte = 242.64566929133858;
inline constexpr double hauteurCarte = 153.01417322834646;

// Holder values: absent, empty and "no" read as empty text.
QString valeur(const QVariant& v);
bool renseigne(const QString& t);
QString nomComplet(const QVariantMap& titulaire);
QString initialesCarte(const QVariantMap& titulaire);

// A face drawn in points from (0, 0): the painter's device counts 72 units to the inch (a PDF
// writer at 72 dpi, or an image at 72 dpi under a scale).
void dessinerRecto(QPainter& p, const FaceCarte& f);
void dessinerVerso(QPainter& p, const FaceCarte& f);
// What a custom template prints of the holder, worded for its kind (subscriber or worker).
DonneesCarte donneesCarte(const FaceCarte& f);
// A face as an image of the given width, for the on-screen preview.
QImage imageFace(const FaceCarte& f, bool recto, int largeurPixels);
}
