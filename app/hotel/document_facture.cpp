/*
 * Renders one ContenuFacture as PDF bytes, either as an A4 page layout or as a roll ticket, with
 * documentFacture choosing between the two. Both layouts take their line amounts and their closing
 * figures from the same helpers, so currencies and amounts agree between formats and only the
 * arrangement, the sizes and some labels differ. The invoice data comes entirely from the struct
 * passed in, including the printed moment. The font scaling and the roll width come from the
 * printing settings helpers.
 */
#include "hotel/document_facture.h"
#include "hotel/hotel_factures.h"
#include "hotel/hotel_tarification.h"
#include "hotel/locataires_mois.h"
#include "hotel/outils_ecrans_hotel.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "services/pdf/mise_en_page_pdf.h"

namespace zolt::hotel {

namespace {
const QColor rougeAnnulee(0xC6, 0x28, 0x28);

// The size passes through PoliceRecu::auto_ here, so callers give the unscaled size and must not
// scale it beforehand.
StyleTexte styleFacture(double taille, bool gras = false, Qt::Alignment al = Qt::AlignLeft, QColor couleur = Qt::black)
{
    StyleTexte s;
    s.taille = PoliceRecu::auto_(taille);
    s.gras = gras;
    s.alignement = al;
    s.couleur = couleur;
    return s;
}



QString deviseFacture(const ContenuFacture& c) { return texteOu(c.facture.value(QStringLiteral("devise")), QStringLiteral("FC")); }

// A line's own currency wins and the invoice's currency is only the fallback. Inside this body
// `deviseFacture` is the string parameter, which hides the function of the same name.
QString montantLigneFacture(const QVariantMap& l, const QString& deviseFacture)
{
    return montantEnDevise(reel(l.value(QStringLiteral("montant"))), texteOu(l.value(QStringLiteral("devise")), deviseFacture));
}

// "Label CODE" against "amount CODE" for each figure; paid amounts only above 0.
struct FigureFacture {
    QString gauche, droite;
    // The layouts test only for 0, which they print larger and bold. Paid and balance figures
    // share the smaller plain style.
    int genre;   // 0 total, 1 paid, 2 balance
};
// Gives all totals first, then the paid amounts, then the balances, one figure per currency and
// never a sum across currencies. With totals of 100 USD and 5000 FC and payments of 40 USD and 0
// FC, there are two total figures but a single "Payé USD". A balance of 0 is still listed, because
// only payments are filtered.
QList<FigureFacture> figuresFacture(const ContenuFacture& c, const QString& total)
{
    QList<FigureFacture> f;
    for (const auto& [d, v] : c.totaux.entrees()) f << FigureFacture{total + d, montantEnDevise(v, d), 0};
    for (const auto& [d, v] : c.payes.entrees())
        if (v > 0) f << FigureFacture{QStringLiteral("Payé ") + d, montantEnDevise(v, d), 1};
    for (const auto& [d, v] : c.soldes.entrees()) f << FigureFacture{QStringLiteral("Solde ") + d, montantEnDevise(v, d), 2};
    return f;
}

QByteArray factureA4(const ContenuFacture& c)
{
    DocumentPdf doc(FormatPdf::points(595.28, 841.89, 24));
    const QString moment = c.maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    ColonnePdf gauche, droite;
    gauche.texte(c.entreprise, styleFacture(16, true));
    gauche.texte(c.succursale, styleFacture(10));
    droite.texte(QStringLiteral("FACTURE"), styleFacture(18, true, Qt::AlignRight));
    droite.texte(valeurTexte(c.facture, "numero"), styleFacture(11, false, Qt::AlignRight));
    droite.texte(moment, styleFacture(10, false, Qt::AlignRight));
    doc.colonnes({{gauche, 1}, {droite, 1}}, 12);
    if (factureAnnulee(c.facture)) doc.texte(QStringLiteral("ANNULÉE"), styleFacture(18, true, Qt::AlignHCenter, rougeAnnulee));
    doc.espace(10);
    doc.texte(QStringLiteral("Client : ") + valeurTexte(c.facture, "client_nom"), styleFacture(12));
    // Only a "consolidee" invoice shows a period. Each bound is cut at the "T", so
    // "2024-03-01T00:00:00" prints as "2024-03-01", and a date without a "T" prints whole.
    if (valeurTexte(c.facture, "type") == QLatin1String("consolidee"))
        doc.texte(QStringLiteral("Période : ") + valeurTexte(c.facture, "periode_debut").section(QLatin1Char('T'), 0, 0) + QStringLiteral(" - ")
                      + valeurTexte(c.facture, "periode_fin").section(QLatin1Char('T'), 0, 0),
                  styleFacture(10));
    doc.espace(12);
    TableauPdf t;
    t.colonnes = {ColonneTableau{QStringLiteral("Désignation"), 3}, ColonneTableau{QStringLiteral("Montant"), 1, Qt::AlignRight}};
    for (const QVariantMap& l : c.lignes) t.lignes << QStringList{valeurTexte(l, "libelle"), montantLigneFacture(l, deviseFacture(c))};
    t.entete = styleFacture(10, true);
    t.corps = styleFacture(10);
    t.traits = TableauPdf::Traits::Grille;
    t.repeterEntete = true;
    doc.tableau(t);
    doc.espace(10);
    for (const FigureFacture& f : figuresFacture(c, QStringLiteral("Total "))) {
        doc.texte(f.gauche + QStringLiteral(" : ") + f.droite, styleFacture(f.genre == 0 ? 13 : 11, f.genre == 0, Qt::AlignRight));
    }
    return doc.construire(QStringLiteral("Facture ") + valeurTexte(c.facture, "numero"));
}

QByteArray factureRouleau(const ContenuFacture& c)
{
    // The fallback width is 58 mm in points: 58 / 25.4 × 72 gives about 164.41.
    TicketPdf t(LargeurTicket::largeurPdfOu(164.40944881889766), 6);
    t.texte(c.entreprise, styleFacture(11, true, Qt::AlignHCenter));
    t.texte(c.succursale, styleFacture(8, false, Qt::AlignHCenter));
    t.espace(4);
    if (factureAnnulee(c.facture)) t.texte(QStringLiteral("*** ANNULÉE ***"), styleFacture(10, true, Qt::AlignHCenter, rougeAnnulee));
    t.texte(QStringLiteral("Facture ") + valeurTexte(c.facture, "numero"), styleFacture(8));
    t.texte(QStringLiteral("Client: ") + valeurTexte(c.facture, "client_nom"), styleFacture(8));
    t.texte(c.maintenant.toString(QStringLiteral("dd/MM/yyyy HH:mm")), styleFacture(8));
    t.separateur();
    for (const QVariantMap& l : c.lignes) t.ligne(valeurTexte(l, "libelle"), montantLigneFacture(l, deviseFacture(c)), styleFacture(8), styleFacture(8));
    t.separateur();
    for (const FigureFacture& f : figuresFacture(c, QStringLiteral("TOTAL "))) {
        const StyleTexte s = styleFacture(f.genre == 0 ? 9 : 8, f.genre == 0);
        t.ligne(f.gauche, f.droite, s, s);
    }
    t.espace(6);
    t.texte(QStringLiteral("Merci de votre visite"), styleFacture(8, false, Qt::AlignHCenter));
    return t.construire(QStringLiteral("Facture ") + valeurTexte(c.facture, "numero"));
}
}

QByteArray documentFacture(const ContenuFacture& c, bool rouleauChoisi) { return rouleauChoisi ? factureRouleau(c) : factureA4(c); }
}
