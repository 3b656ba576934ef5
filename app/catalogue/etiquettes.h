#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace zolt {

class PreferencesStore;

// Sticky barcode labels: a Code 128 barcode over up to four text lines, one page per label.
namespace etiquettes {

// One text line of a label; its content comes from the product each time and is never stored.
struct TexteEtiquette {
    QString cle;
    QString libelle;
    QString contenu;
    int lignes = 1;
    bool visible = true;
    double taille = 10;
    quint32 couleur = 0xFF000000;
    bool gras = false;
};

struct Format {
    QString libelle;
    double largeur, hauteur;
};
const QList<Format>& formats();
const QList<quint32>& couleurs();
const QList<double>& marges();   // the chips of both margins: 0, 0.5, 1, 1.5, 2, 3 mm

// The four lines ("code", "nom", "prix", "entreprise") with the stored settings applied; the
// price line is on by default only when there is a price.
QList<TexteEtiquette> tous(const PreferencesStore& p, const QString& barcode, const QString& entreprise, const QString& nom,
                           const QString& prix);
// Stores each line's visibility, size, colour and weight, the margin and the barcode fraction.
void enregistrer(PreferencesStore& p, const QList<TexteEtiquette>& lignes, double fraction, double marge);
// The price line: above 0, grouped by three with blanks, a point before at most two decimals,
// then the currency ("1 500 FC", "2.5 USD"); otherwise empty.
QString textePrix(const QVariant& pv, const QString& devise);
// A length typed in a field, in millimetres (a comma or a point, at most 1000); nothing when it
// does not read.
std::optional<double> lireMm(const QString& texte);
// The printable width: a number above 0 bounded to [8, width]; otherwise the width.
double largeurUtile(const QString& champ, double largeur);
// A number of labels: unreadable or below 1 gives 1, above 200 gives 200.
int nombreEtiquettes(const QString& champ);
// The printer's label size matched to a preset: its index, or -1 (then the custom fields).
int formatPour(double largeur, double hauteur);

struct Parametres {
    bool centrer = false;
    QList<TexteEtiquette> lignes;
    QString barcode;
    int nombre = 1;
    double fraction = 0.55;
    double hauteur = 50, largeurUtile = 70, marge = 0.5, margeHaut = 0.5, largeur = 70;   // millimetres
};
QByteArray construirePdf(const Parametres& p);
}
}
