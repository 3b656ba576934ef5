#pragma once
#include "components/faces_preset_carte.h"
#include <optional>
#include <QColor>
#include <array>
#include <QDate>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QPainter;

namespace zolt::cartes {

// The two holders a card designer prints, service subscribers and workers, and a holder whose
// designer words the card itself (`FaceCarte::donnees`).
enum class Genre { Abonne, Travailleur, Autre };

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
    // What the card prints, already worded by a designer of another holder kind; the fields above
    // then give only the model, palette, tweak and pictures.
    std::optional<DonneesCarte> donnees;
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
