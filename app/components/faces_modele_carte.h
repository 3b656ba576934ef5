#pragma once
#include "components/elements_carte.h"
#include "services/modele_carte.h"
#include <QPair>
#include <array>

namespace zolt::cartes {

// The six colour sets of the card models: primary, accent, light ground, text on primary.
struct Palette {
    const char* nom;
    QRgb primaire, accent, clair, surPrimaire;
};
const std::array<Palette, 6>& palettes();

// What a card says of its holder, already worded by the designer that prints it: the face
// builders below know no kind of holder.
struct DonneesCarte {
    QString entreprise, mention;
    // Printed in place of an empty company name (as it is, not in capitals).
    QString entrepriseVide = QStringLiteral("ENTREPRISE");
    QString titre = QStringLiteral("CARTE DE SERVICE");
    QString nom, numero, initiales;
    // Recto information lines (label, value); empty values and "no" are left out.
    QList<QPair<QString, QString>> lignes;
    // "MATRICULE " at the foot of the recto, "Matricule : " on the verso.
    QString prefixeBas, libelleNumeroVerso;
    QString texteScan = QStringLiteral("Scannez ce QR code dans l'application ZOLT pour identifier l'agent.");
    bool afficherPhoto = true;
    // Shrinks the recto's name and information lines (and every recto text of a template) when a
    // holder has many lines; 1 leaves them at their size.
    double reduction = 1;
    QImage photo, logo;
};

// The screen preview and the PDF page differ in a few sizes and colours and in where the verso
// block sits.
enum class CibleFace { Ecran, Pdf };

inline constexpr double largeurId1 = 242.64566929133858;
inline constexpr double hauteurId1 = 153.01417322834646;

// The recto of a template. On screen it is laid out at the preview's width, in screen units;
// in the PDF on the ID-1 page, in points.
FaceElements rectoModele(const ModeleCarte& m, const DonneesCarte& d, const QImage& fond, CibleFace cible, double largeurEcran = 380);
// The verso, always laid out on the ID-1 surface (the preview stretches it).
FaceElements versoModele(const ModeleCarte& m, const DonneesCarte& d, const QImage& fond, CibleFace cible);

// The side of the recto photo frame.
double cotePhoto(const ModeleCarte& m, CibleFace cible);

// The family a template's `font` is drawn in: the named one, from the faces the program carries
// or from Debian's font packages (Lato, Roboto); the documents' embedded face when neither has it.
QString familleModele(const QString& font);
// The families a template may name, in the order the editor offers them.
const QStringList& famillesModele();
}
