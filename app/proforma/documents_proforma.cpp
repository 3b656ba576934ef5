/*
 * Lays out three printable documents, the pro-forma invoice, its duplicate and the purchase order,
 * and returns each as the bytes of a PDF. The PDF functions work only from the structure and page
 * format they receive; the letterhead and the title come from preferences and installation
 * settings through separate functions. Each one adds its blocks from top to bottom, so the order
 * of the calls is the order on the page, and construire comes last. The duplicate and the order
 * share one grid style, while the invoice sets its own.
 */
#include "proforma/documents_proforma.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"
#include "services/texte_valeur.h"

namespace zolt {

namespace pf = proforma;

namespace {
// An infinite or undefined value prints as 0.00 instead of "inf" or "nan". 1234.5 gives "1234.50",
// with no thousands separator.
QString deux(double v) { return QString::number(std::isfinite(v) ? v : 0, 'f', 2); }

StyleTexte style(double taille, bool gras = false, Qt::Alignment a = Qt::AlignLeft)
{
    StyleTexte s;
    s.taille = taille;
    s.gras = gras;
    s.alignement = a;
    return s;
}

// The plain black grid of the duplicate and the purchase order.
TableauPdf grilleNoire(const QList<ColonneTableau>& colonnes)
{
    TableauPdf t;
    t.colonnes = colonnes;
    t.entete = style(12, true);
    t.corps = style(12);
    t.fondEntete = QColor();
    t.traits = TableauPdf::Traits::Grille;
    t.epaisseur = 1;
    t.couleurTraits = Qt::black;
    t.marge = 4;
    t.repeterEntete = true;
    return t;
}
}

// The texts are matched to the members by position. Since they are all read the same way, swapping
// two would go unnoticed and print one under the other's label.
EnTeteProforma EnTeteProforma::lire()
{
    auto& p = PreferencesService::instance().init();
    return {p.texte(QStringLiteral("nomsuccursale")), p.texte(QStringLiteral("entreprise")), p.texte(QStringLiteral("info")),
            p.texte(QStringLiteral("adresse")),       p.texte(QStringLiteral("telephone")),  p.texte(QStringLiteral("nom"))};
}

QString titreProforma(const QString& idm)
{
    // Only the setting is trimmed, not idm: a setting of " 42 " matches "42". The empty test
    // matters, since without it an empty idm would match an unset setting and get the plain
    // invoice title.
    const QString reglage = ReglagesInstallation::idmFacture().trimmed();
    return !reglage.isEmpty() && idm == reglage ? QStringLiteral("FACTURE") : QStringLiteral("FACTURE PROFORMA");
}

QString mentionProforma(const QString& brute)
{
    const QString m = brute.trimmed();
    // Blank text and these three exact words mean that there is no note. The comparison is
    // case-sensitive, so "Non" is kept as a real note.
    if (m.isEmpty() || m == QLatin1String("null") || m == QLatin1String("no") || m == QLatin1String("non")) return {};
    // The untrimmed text is returned; trimming serves only the test.
    return brute;
}

// The currency follows the amount directly, so any space between them must come with the devise
// text.
QString montantDevise(double v, const QString& devise) { return nombres::montantDeuxDecimales(v) + devise; }

// Empty or zero optional parts (phone, email, discount, tax, note) are left out together with
// their spacing, so a simple invoice has no bare labels.
QByteArray pdfProforma(const DocumentProforma& d, const FormatPdf& format)
{
    DocumentPdf doc(format.avecMarges(20));
    ColonnePdf gauche;
    gauche.texte(d.entete.nomSuccursale.toUpper(), style(16, true)).espace(5).texte(d.entete.info, style(10)).espace(5);
    gauche.texte(d.entete.adresse, style(10)).espace(5).texte(QStringLiteral("Tél: ") + d.entete.telephone, style(10));
    ColonnePdf droite;
    droite.texte(d.titre, style(14, true, Qt::AlignRight)).espace(10);
    droite.texte(QStringLiteral("N°: ") + d.numero, style(10, false, Qt::AlignRight));
    droite.texte(QStringLiteral("Date: ") + d.date, style(10, false, Qt::AlignRight));
    droite.texte(QStringLiteral("Agent: ") + d.entete.agent, style(10, false, Qt::AlignRight));
    doc.colonnes({{gauche, 2}, {droite, 1}}, 8);
    doc.separateur(1, 0).espace(15);

    ColonnePdf etiquette;
    etiquette.texte(QStringLiteral("CLIENT"), style(12, true));
    ColonnePdf client;
    client.texte(d.client, style(11));
    if (!d.telClient.isEmpty()) client.texte(QStringLiteral("Tél: ") + d.telClient, style(11));
    if (!d.emailClient.isEmpty()) client.texte(QStringLiteral("Email: ") + d.emailClient, style(11));
    doc.colonnes({{etiquette, 1}, {client, 3}});
    doc.espace(20);

    TableauPdf t;
    t.entete = style(10, true);
    t.corps = style(10);
    t.fondEntete = QColor(0xee, 0xee, 0xee);
    t.traits = TableauPdf::Traits::Grille;
    t.epaisseur = 0.5;
    t.couleurTraits = QColor(0xe0, 0xe0, 0xe0);
    t.marge = 8;
    t.repeterEntete = true;
    // quantites chooses both the columns and the cells. Each row must hold its cells in the same
    // number and order as the columns set just above it.
    if (d.quantites) {
        t.colonnes = {{QStringLiteral("Désignation"), 4}, {QStringLiteral("Qté"), 1.2}, {QStringLiteral("P.U"), 1.8, Qt::AlignRight},
                      {QStringLiteral("Total"), 2, Qt::AlignRight}};
        // The line total is the row's own "total" and is not recomputed from price and quantity.
        for (const auto& l : d.facture.lignes)
            t.lignes.append({texteOuVide(l.value(QStringLiteral("produit"))), pf::reelCourt(pf::nombre(l.value(QStringLiteral("qte")))),
                             deux(pf::nombre(l.value(QStringLiteral("pv")))), deux(pf::nombre(l.value(QStringLiteral("total"))))});
    } else {
        // Without quantities the unit price disappears too, and the row's "nature" fills the
        // observation column.
        t.colonnes = {{QStringLiteral("Désignation"), 4}, {QStringLiteral("Total"), 2, Qt::AlignRight}, {QStringLiteral("Observation"), 3}};
        for (const auto& l : d.facture.lignes)
            t.lignes.append({texteOuVide(l.value(QStringLiteral("produit"))), deux(pf::nombre(l.value(QStringLiteral("total")))),
                             texteOuVide(l.value(QStringLiteral("nature")))});
    }
    doc.tableau(t);
    doc.espace(20);

    const double ht = d.facture.totalHt();
    ColonnePdf totaux;
    const StyleTexte libelle = style(11, true), valeur = style(11);
    totaux.ligne(QStringLiteral("Total HT: "), montantDevise(ht, d.devise), libelle, valeur);
    // Without a discount both lines go, as the total after discount would only repeat the total
    // before tax. With 100 and a discount of 10 they show 10 and 90.
    if (d.facture.remise > 0) {
        totaux.espace(5).ligne(QStringLiteral("Remise: "), montantDevise(d.facture.remise, d.devise), libelle, valeur);
        totaux.espace(5).ligne(QStringLiteral("Total après remise: "), montantDevise(ht - d.facture.remise, d.devise), libelle, valeur);
    }
    if (d.facture.tva > 0) totaux.espace(5).ligne(QStringLiteral("TVA: "), montantDevise(d.facture.tva, d.devise), libelle, valeur);
    totaux.espace(10);
    ColonnePdf ttc;
    // Taken from the invoice data, not added up from the lines printed above.
    ttc.ligne(QStringLiteral("Total TTC: "), montantDevise(d.facture.totalTtc(), d.devise), style(12, true), style(12, true));
    StyleCadre boite;
    boite.trait = QColor(0xbd, 0xbd, 0xbd);
    boite.epaisseur = 1;
    boite.marge = 8;
    totaux.cadre(ttc, boite);
    // This outer frame only sets the width and pushes the block to the right; the visible border
    // is the one of boite, around the final total.
    StyleCadre droiteCadre;
    droiteCadre.trait = QColor();
    droiteCadre.marge = 0;
    droiteCadre.largeur = 250;
    droiteCadre.alignement = Qt::AlignRight;
    doc.cadre(totaux, droiteCadre);
    if (!d.mention.isEmpty()) {
        StyleTexte m = style(10, false, Qt::AlignHCenter);
        // Set apart because style() has no italic argument.
        m.italique = true;
        doc.espace(30).texte(d.mention, m);
    }
    return doc.construire(d.titre + QLatin1Char(' ') + d.numero);
}

// Unlike the invoice, it can convert its amounts, and it computes its totals itself from the
// converted lines.
QByteArray pdfDuplicataProforma(const DuplicataProforma& d, const FormatPdf& format)
{
    DocumentPdf doc(format.avecMarges(10));
    doc.texte(d.entete.nomSuccursale, style(18, true, Qt::AlignHCenter));
    doc.texte(QStringLiteral("Facture"), style(14, true, Qt::AlignHCenter));
    doc.separateur(0.5, 3);
    // Each label is printed even when its value is empty, so these lines keep the same place on
    // every duplicate.
    for (const QString& l : {d.entete.info, QStringLiteral("Adresse : ") + d.entete.adresse, QStringLiteral("Téléphone : ") + d.entete.telephone,
                             QStringLiteral("Agent : ") + d.entete.agent, QStringLiteral("Client : ") + d.client, QStringLiteral("Date : ") + d.date,
                             QStringLiteral("Numéro : ") + d.numero})
        doc.texte(l, style(15));
    StyleTexte gris = style(12);
    gris.couleur = QColor(0x9e, 0x9e, 0x9e);
    doc.texte(QStringLiteral("Duplicata"), gris).espace(10);
    // Converted amounts: every unit price, line total, discount and tax, before the sums.
    const double k = d.convertir ? d.taux : 1;
    // The factor k is 1 without conversion, so the same code serves both cases. The columns chosen
    // here must match the cells appended in the loop.
    TableauPdf t = grilleNoire(d.quantites ? QList<ColonneTableau>{{QStringLiteral("Article"), 4}, {QStringLiteral("Qté"), 1.2}, {QStringLiteral("P.U"), 2}, {QStringLiteral("Total"), 2}}
                                           : QList<ColonneTableau>{{QStringLiteral("Désignation"), 4}, {QStringLiteral("Total"), 2}, {QStringLiteral("Observation"), 3}});
    double ht = 0;
    for (const auto& l : d.facture.lignes) {
        // Quantities are not converted. At a rate of 2.5, a price of 4 and a total of 12 print as
        // 10.00 and 30.00.
        const double pu = pf::nombre(l.value(QStringLiteral("pv"))) * k, tot = pf::nombre(l.value(QStringLiteral("total"))) * k;
        // Adds the converted value before rounding, so the sum can differ by a cent from the
        // printed lines.
        ht += tot;
        if (d.quantites)
            t.lignes.append({texteOuVide(l.value(QStringLiteral("produit"))), pf::reelCourt(pf::nombre(l.value(QStringLiteral("qte")))), deux(pu), deux(tot)});
        else
            t.lignes.append({texteOuVide(l.value(QStringLiteral("produit"))), deux(tot), texteOuVide(l.value(QStringLiteral("nature")))});
    }
    doc.tableau(t).espace(10);
    // Discount and tax take the same factor as the lines, or the sums below would mix two
    // currencies. With 30 from the lines, a discount of 2 and a tax of 1.6 at 2.5 become 5 and 4,
    // giving 25 after discount and 29 in the end.
    const double remise = d.facture.remise * k, tva = d.facture.tva * k;
    doc.texte(QStringLiteral("Total Hors Taxe: ") + deux(ht), style(15));
    // Printed even at zero, unlike on the invoice.
    doc.texte(QStringLiteral("Remise: ") + deux(remise), style(15));
    doc.texte(QStringLiteral("Total Après Remise: ") + deux(ht - remise), style(15));
    doc.texte(QStringLiteral("TVA: ") + deux(tva), style(15));
    doc.texte(QStringLiteral("Total TTC: ") + deux(ht - remise + tva), style(16, true)).espace(30);
    return doc.construire(QStringLiteral("Duplicata ") + d.numero);
}

// Missing values are replaced cell by cell, so an incomplete line still appears on the order.
QByteArray pdfBon(const DocumentBon& d, const FormatPdf& format)
{
    DocumentPdf doc(format.avecMarges(10));
    doc.texte(d.entete.entreprise, style(18, true, Qt::AlignHCenter));
    // The branch is named only when it differs from the company, which avoids printing the same
    // name twice.
    if (d.entete.nomSuccursale != d.entete.entreprise)
        doc.texte(QStringLiteral("Succursale : ") + d.entete.nomSuccursale, style(16, true, Qt::AlignHCenter));
    doc.texte(QStringLiteral("Bon des Commandes"), style(14, true, Qt::AlignHCenter));
    doc.separateur(0.5, 3);
    for (const QString& l : {d.entete.info, QStringLiteral("Adresse : ") + d.entete.adresse, QStringLiteral("Téléphone : ") + d.entete.telephone,
                             QStringLiteral("Agent : ") + d.entete.agent, QStringLiteral("Fournisseur : ") + d.fournisseur, QStringLiteral("Date : ") + d.date,
                             QStringLiteral("Numéro : ") + d.numero})
        doc.texte(l, style(15));
    doc.espace(10);
    TableauPdf t = grilleNoire({{QStringLiteral("Article"), 4}, {QStringLiteral("Qté"), 1.2}, {QStringLiteral("P.U"), 2}, {QStringLiteral("Total"), 2}});
    double total = 0;
    for (const auto& l : d.lignes) {
        const QString nom = texteOuVide(l.value(QStringLiteral("produit")));
        const QVariant q = l.value(QStringLiteral("qte"));
        const QVariant pa = l.value(QStringLiteral("pa")), tot = l.value(QStringLiteral("total"));
        // Only a value held as a number counts. A null or a text, even "12.5", prints as 0.00.
        const bool paReel = !pa.isNull() && pa.canConvert<double>() && pa.typeId() != QMetaType::QString;
        const bool totReel = !tot.isNull() && tot.canConvert<double>() && tot.typeId() != QMetaType::QString;
        // The same test guards the sum, so a line whose total prints as 0.00 for lack of a number
        // adds nothing. The unit price plays no part in the total.
        if (totReel) total += tot.toDouble();
        // A line without a name prints as "Inconnu", and a missing quantity as "0".
        t.lignes.append({nom.isEmpty() ? QStringLiteral("Inconnu") : nom, q.isNull() || !q.isValid() ? QStringLiteral("0") : pf::quantiteCourte(pf::nombre(q)),
                         paReel ? deux(pa.toDouble()) : QStringLiteral("0.00"), totReel ? deux(tot.toDouble()) : QStringLiteral("0.00")});
    }
    doc.tableau(t).espace(10);
    doc.texte(QStringLiteral("Total: ") + deux(total), style(16, true)).espace(30);
    doc.texte(QStringLiteral("Application: ZOLT"), style(12, false, Qt::AlignHCenter));
    doc.texte(QStringLiteral("par Norvanta"), style(12, false, Qt::AlignHCenter));
    return doc.construire(QStringLiteral("Bon ") + d.numero);
}
}
