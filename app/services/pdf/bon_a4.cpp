/*
 * Lays a cash voucher out as one column, from top to bottom, and turns it into PDF bytes. Heading,
 * framed block and signature row are appended in reading order, so the order of calls is the order
 * on paper. The finished column then goes between two empty ones in an A4 document, which is built
 * last.
 */
#include "services/pdf/bon_a4.h"
#include "services/pdf/mise_en_page_pdf.h"

namespace zolt {

namespace {
StyleTexte centre(double taille, bool gras = false, bool italique = false, int lignesMax = 0)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.italique = italique;
    s.alignement = Qt::AlignHCenter;
    s.lignesMax = lignesMax;
    return s;
}

StyleTexte simple(double taille, bool gras = false, int lignesMax = 0)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.lignesMax = lignesMax;
    return s;
}

// A caption centred over a gap and a black line 80 pt long, 1 pt thick.
ColonnePdf signature(const QString& role)
{
    ColonnePdf c;
    c.texte(QStringLiteral("Signature ") + role, centre(10));
    c.espace(16);
    // The rule gets a column of its own so that a frame can hold it to 80 pt and centre it under
    // the caption.
    ColonnePdf trait;
    trait.separateur(1, 0);
    StyleCadre sans;
    sans.trait = QColor();
    sans.marge = 0;
    sans.largeur = 80;
    sans.alignement = Qt::AlignHCenter;
    c.cadre(trait, sans);
    return c;
}
}

QByteArray construireBonA4(const BonA4& bon)
{
    ColonnePdf c;
    c.espace(10);
    c.texte(bon.succursale, centre(14, true));
    if (!bon.info.isEmpty()) {
        c.espace(2);
        c.texte(bon.info, centre(10, false, true));
    }
    c.espace(4);
    c.texte(bon.adresse, centre(10, false, false, 2));
    c.espace(2);
    c.texte(bon.telephone, centre(10));
    c.separateur(0.5, 0);
    c.espace(6);
    c.texte(bon.titre, centre(14, true));
    c.espace(8);

    ColonnePdf bloc;
    bloc.ligne(QStringLiteral("N°: ") + bon.numero, QStringLiteral("Date: ") + bon.date, simple(10), simple(10));
    bloc.separateur(0.3, 0);
    bloc.espace(4);
    // Pairs print in list order, and a repeated label prints again because nothing is keyed by it.
    for (const auto& [libelle, valeur] : bon.details) {
        bloc.ligne(libelle, valeur, simple(10, true), simple(10, false, 2), false);
        bloc.espace(6);
    }
    bloc.ligne(QStringLiteral("Montant:"), bon.montant, simple(11, true), simple(11, true));
    StyleCadre cadre;
    cadre.epaisseur = 0.5;
    cadre.rayon = 4;
    cadre.marge = 12;
    c.cadre(bloc, cadre);

    c.espace(8);
    QList<PartieColonnes> parties;
    for (const QString& role : bon.signatures) parties.append(PartieColonnes{signature(role)});
    // Without roles the row is skipped, but the gaps of 8 and 10 pt around it stay.
    if (!parties.isEmpty()) c.colonnes(parties);
    c.espace(10);

    // The column is inset by 15 pt on either side within the page's 2 cm margins.
    DocumentPdf doc(FormatPdf::a4());
    // A4 is about 595 pt wide: less two margins of 56.7 and two insets of 15, some 452 pt remain.
    QList<PartieColonnes> encart{PartieColonnes{ColonnePdf{}, 0, 15}, PartieColonnes{c}, PartieColonnes{ColonnePdf{}, 0, 15}};
    doc.colonnes(encart);
    return doc.construire(bon.titre);
}
}
