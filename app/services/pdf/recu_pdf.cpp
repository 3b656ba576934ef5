/*
 * Turns the fields of a receipt into the bytes of a PDF, in two layouts: an A4 page document and a
 * paper roll. Each method adds blocks from top to bottom, so the order of the calls is the order
 * on paper, and builds the document last. Parts whose field is empty, such as the logo, the brand
 * or the amount box, are skipped together with their spacing. The font size rule is applied text
 * by text on A4, but handed to the ticket on the roll.
 */
#include "services/pdf/recu_pdf.h"

namespace zolt {

namespace {
const QColor grisClair(0xE0, 0xE0, 0xE0);
const QColor grisFond(0xF5, 0xF5, 0xF5);
const QString soulignement = QStringLiteral("___________________________");
}

QByteArray RecuA4::construire(const QString& titreDocument) const
{
    FormatPdf format = FormatPdf::a4();
    format.margeGauche = format.margeDroite = format.margeHaut = format.margeBas = 56.69;
    DocumentPdf d(format);
    // DocumentPdf has no size rule of its own, so each text added below must pass its size through
    // t. The boxes of images and codes stay in fixed points, whatever the rule returns.
    const auto t = taille;

    PartieColonnes gauche, droite;
    if (!logo.isNull()) {
        gauche.contenu.image(logo, 40, 40, Qt::AlignLeft);
        gauche.contenu.espace(4);
    }
    gauche.contenu.texte(entreprise, {t(24), true});
    gauche.contenu.texte(adresse, {t(11)});
    gauche.contenu.texte(libelleTelephone + telephone, {t(11)});
    if (!infos.isEmpty()) {
        StyleTexte italique{t(10)};
        italique.italique = true;
        gauche.contenu.texte(infos, italique);
    }
    if (!marque.isEmpty()) {
        droite.contenu.texte(marque, {t(16), true, Qt::AlignRight, QColor(0xF4, 0x43, 0x36)});
        droite.contenu.espace(4);
    }
    droite.contenu.texte(titre, {t(20), true, Qt::AlignRight});
    droite.contenu.espace(6);
    droite.contenu.code(TypeCode::Qr, texteQr, 80, 80, {}, 8, Qt::AlignRight);
    droite.contenu.espace(4);
    droite.contenu.texte(QStringLiteral("N°: ") + reference, {t(10), true, Qt::AlignRight});
    d.colonnes({gauche, droite});
    d.separateur(2, 6);

    PartieColonnes g2, d2;
    for (const QString& l : infosGauche) g2.contenu.texte(l, {t(11)});
    for (const QString& l : infosDroite) d2.contenu.texte(l, {t(11), false, Qt::AlignRight});
    d.colonnes({g2, d2});
    d.espace(10);

    if (!titreDetails.isEmpty()) {
        d.texte(titreDetails, {t(14), true});
        d.espace(6);
    }
    if (!tableau.isEmpty()) {
        TableauPdf tab;
        // The first pair holds the column headers, which is why the rows start at index 1. Weights
        // 1 and 2 give the labels a third of the width and the values two thirds, as long as no
        // long word forces a column to grow.
        tab.colonnes = {{tableau.first().first, 1}, {tableau.first().second, 2}};
        tab.entete = {t(11), true};
        tab.corps = {t(11)};
        tab.fondEntete = QColor();
        tab.traits = TableauPdf::Traits::Grille;
        tab.couleurTraits = grisClair;
        tab.marge = 6;
        for (int i = 1; i < tableau.size(); ++i) tab.lignes << QStringList{tableau[i].first, tableau[i].second};
        d.tableau(tab);
        d.espace(10);
    }

    // A receipt whose table already carries its amounts has no amount box.
    if (!montant.isEmpty()) {
        ColonnePdf boite;
        boite.texte(libelleMontant, {t(16), true, Qt::AlignHCenter});
        boite.espace(8);
        PartieColonnes chiffre, unite;
        chiffre.contenu.texte(montant, {t(36), true, Qt::AlignRight});
        // Columns align at the top, so the smaller currency would sit level with the top of the
        // digits. This pushes it down by the difference in size: 12 points when t leaves sizes
        // unchanged, 24 when it doubles them (72 - 48).
        unite.contenu.espace(t(36) - t(24));
        unite.contenu.texte(QStringLiteral(" ") + devise, {t(24), true, Qt::AlignLeft});
        boite.colonnes({chiffre, unite}, 6);
        StyleCadre cadre;
        cadre.epaisseur = 2;
        cadre.rayon = 6;
        cadre.marge = 16;
        d.cadre(boite, cadre);
        d.espace(10);
    }

    if (!caracteristiques.isEmpty()) {
        ColonnePdf details;
        details.texte(titreCaracteristiques, {t(14), true});
        details.espace(6);
        for (const auto& [libelle, valeur] : caracteristiques) {
            PartieColonnes retrait, texte;
            // This part has no content: its fixed width only indents the entry, and the text part
            // takes the rest of the line.
            retrait.largeur = 12;
            texte.contenu.ligne(QStringLiteral("• ") + libelle, valeur, {t(11), true}, {t(11)}, false);
            details.colonnes({retrait, texte});
        }
        StyleCadre ombre;
        ombre.trait = QColor();
        ombre.fond = grisFond;
        ombre.rayon = 6;
        ombre.marge = 12;
        d.cadre(details, ombre);
        d.espace(10);
    }

    // One label is enough to bring in both sides, so each column gets its gap and its rule even
    // when the other label is empty.
    if (!signatureGauche.isEmpty() || !signatureDroite.isEmpty()) {
        PartieColonnes g3, d3;
        g3.contenu.texte(signatureGauche, {t(11)});
        g3.contenu.espace(40);
        g3.contenu.texte(soulignement, {t(11)});
        g3.contenu.texte(nomGauche, {t(11), true});
        d3.contenu.texte(signatureDroite, {t(11), false, Qt::AlignRight});
        d3.contenu.espace(40);
        d3.contenu.texte(soulignement, {t(11), false, Qt::AlignRight});
        d3.contenu.texte(nomDroite, {t(11), true, Qt::AlignRight});
        d.colonnes({g3, d3});
    }
    d.espace(6);
    d.separateur(1, 4);
    StyleTexte italique{t(9), false, Qt::AlignHCenter};
    italique.italique = true;
    // The literal text "null" counts as no mention, so that word is not printed on the receipt.
    if (!mention.isEmpty() && mention != QLatin1String("null")) {
        // A copy, because the caption under the code still uses the italic style in black.
        StyleTexte gris = italique;
        gris.couleur = QColor(0x75, 0x75, 0x75);
        d.texte(mention, gris);
        d.espace(4);
    }
    d.code(TypeCode::Qr, texteQr, 60, 60);
    d.espace(4);
    d.texte(legendeQr, italique);
    d.texte(QStringLiteral("Réf: ") + reference, {t(8), false, Qt::AlignHCenter});
    if (mentionApplication) {
        d.texte(QStringLiteral("Application : ZOLT"), {t(8), false, Qt::AlignHCenter, QColor(0x75, 0x75, 0x75)});
        d.texte(QStringLiteral("par Norvanta"), {t(8), false, Qt::AlignHCenter, QColor(0x75, 0x75, 0x75)});
    }
    return d.construire(titreDocument);
}

QByteArray RecuRouleau::construire(const QString& titreDocument) const
{
    TicketPdf r(largeur, 2);
    r.setHauteurPage(hauteurPage);
    // The ticket applies this rule itself, so the sizes given to r below are unscaled; passing
    // them through taille as well would apply it twice.
    r.setEchellePolices(taille);
    if (calque) r.setCalque(calque);
    if (!logo.isNull()) r.image(logo, 40, 40);
    r.texte(entreprise, {13, true, Qt::AlignHCenter});
    r.texte(adresse, {8, false, Qt::AlignHCenter});
    r.texte(QStringLiteral("Tel: ") + telephone, {8, false, Qt::AlignHCenter});
    r.separateur(1, 2);
    if (!marque.isEmpty()) r.texte(marque, {10, true, Qt::AlignHCenter, QColor(0xF4, 0x43, 0x36)});
    for (const QString& titre : titres) r.texte(titre, {10, true, Qt::AlignHCenter});
    r.separateur(0.5, 2);
    const StyleTexte etiquette{8}, valeur{8, true};
    // The choice depends on the number of characters, not on the measured width: a value of 16
    // shares the line with its label, one of 17 goes below it, whatever the roll width or the font
    // rule.
    for (const auto& [libelle, v] : lignes) {
        // A long value (a key, a long number) takes the line under its label, at the right edge,
        // rather than running over the label on a narrow roll.
        if (v.size() > 16) {
            r.texte(libelle, etiquette);
            r.texte(v, {8, true, Qt::AlignRight});
        } else {
            r.ligne(libelle, v, etiquette, valeur);
        }
        r.espace(1);
    }
    r.separateur(0.5, 2);
    if (!montant.isEmpty()) {
        ColonnePdf boite;
        boite.texte(libelleMontant, {9, true, Qt::AlignHCenter});
        boite.espace(3);
        // Amount and currency form a single text in one size here, so no side by side columns are
        // needed to line them up.
        boite.texte(montant + QStringLiteral(" ") + devise, {14, true, Qt::AlignHCenter});
        StyleCadre cadre;
        cadre.epaisseur = 1;
        cadre.marge = 4;
        r.cadre(boite, cadre);
    }
    r.espace(6);
    r.code(TypeCode::Qr, texteQr, 50, 50);
    if (!mention.isEmpty() && mention != QLatin1String("null")) {
        StyleTexte italique{11, false, Qt::AlignHCenter};
        italique.italique = true;
        r.espace(3);
        r.texte(mention, italique);
    }
    r.separateur(0.5, 3);
    if (mentionApplication) {
        r.texte(QStringLiteral("Application: ZOLT"), {10, false, Qt::AlignHCenter});
        r.texte(QStringLiteral("par Norvanta"), {10, false, Qt::AlignHCenter});
    }
    return r.construire(titreDocument);
}
}
