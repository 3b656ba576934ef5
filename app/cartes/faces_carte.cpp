/*
 * Turns a holder's row and the designer's choices into the wording of a card, then hands it to the
 * shared preset drawing functions. Recto, verso and preview image all go through donneesCarte and
 * preset, so screen and paper carry the same text. Row fields are read through valeur, which makes
 * absent fields plain empty text.
 */
#include "cartes/faces_carte.h"
#include <QPainter>

namespace zolt::cartes {

QString valeur(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    const QString t = v.toString();
    // The match is exact: "No" or " no" would be kept as real text.
    return t == QLatin1String("no") ? QString() : t;
}

bool renseigne(const QString& t) { return !t.isEmpty() && t != QLatin1String("no"); }

QString nomComplet(const QVariantMap& t)
{
    QStringList l;
    for (const char* k : {"civilite", "nom"}) {
        const QString v = valeur(t.value(QString::fromLatin1(k)));
        if (!v.isEmpty()) l << v;
    }
    return l.join(QLatin1Char(' '));
}

QString initialesCarte(const QVariantMap& t)
{
    const QString nom = nomComplet(t);
    if (nom.isEmpty()) return QStringLiteral("?");
    // Without a civilite, "awa diop" gives "AD" and a single word gives one letter; an empty name
    // has already returned "?".
    const QStringList morceaux = nom.trimmed().split(QLatin1Char(' '));
    QString r;
    for (int i = 0; i < qMin(2, int(morceaux.size())); ++i) r += morceaux.at(i).left(1);
    return r.toUpper();
}

namespace {
struct LigneInfo {
    QString libelle, valeur;
};

QString numero(const FaceCarte& f) { return valeur(f.titulaire.value(QStringLiteral("iu"))); }

// The list keeps its six entries in order: a date that is switched off stays as a label with an
// empty value. The two date switches have no effect for a subscriber.
QList<LigneInfo> lignesInfo(const FaceCarte& f)
{
    const auto v = [&](const char* k) { return valeur(f.titulaire.value(QString::fromLatin1(k))); };
    const bool abonne = f.genre == Genre::Abonne;
    return {{abonne ? QStringLiteral("N° Abonné") : QStringLiteral("Matricule"), v("iu")},
            {abonne ? QStringLiteral("Catégorie") : QStringLiteral("Fonction"), abonne ? v("categorie") : v("fonction")},
            {QStringLiteral("Téléphone"), v("telephone")},
            {QStringLiteral("Né(e) le"), abonne || f.afficherNaissance ? v("date_naissance") : QString()},
            {QStringLiteral("Depuis"), abonne || f.afficherEntree ? v("date_entree") : QString()},
            {QStringLiteral("Délivré le"), f.delivrance.toString(QStringLiteral("dd/MM/yyyy"))}};
}

PresetCarte preset(const FaceCarte& f) { return PresetCarte{f.modele, f.palette, f.reglage}; }
}

void dessinerRecto(QPainter& p, const FaceCarte& f) { dessinerRectoPreset(p, donneesCarte(f), preset(f)); }

void dessinerVerso(QPainter& p, const FaceCarte& f) { dessinerVersoPreset(p, donneesCarte(f), preset(f)); }

DonneesCarte donneesCarte(const FaceCarte& f)
{
    // Ready-made wording wins over the holder kind, but its pictures are replaced by the face's
    // own, even when those are null.
    if (f.donnees) {
        DonneesCarte d = *f.donnees;
        d.photo = f.photo;
        d.logo = f.logo;
        return d;
    }
    const bool abonne = f.genre == Genre::Abonne;
    DonneesCarte d;
    d.entreprise = f.entreprise;
    d.mention = f.mention;
    d.nom = nomComplet(f.titulaire);
    d.numero = numero(f);
    d.initiales = initialesCarte(f.titulaire);
    for (const LigneInfo& l : lignesInfo(f)) d.lignes.append({l.libelle, l.valeur});
    d.prefixeBas = abonne ? QStringLiteral("N° ABONNÉ ") : QStringLiteral("MATRICULE ");
    d.libelleNumeroVerso = abonne ? QStringLiteral("N° Abonné : ") : QStringLiteral("Matricule : ");
    // The photo switch counts only for kinds other than Abonne; a subscriber's card keeps this
    // flag true.
    d.afficherPhoto = !abonne || f.afficherPhoto;
    d.photo = f.photo;
    d.logo = f.logo;
    return d;
}

QImage imageFace(const FaceCarte& f, bool recto, int largeurPixels) { return imagePreset(donneesCarte(f), preset(f), recto, largeurPixels); }
}
