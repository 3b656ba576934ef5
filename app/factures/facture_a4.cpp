// The A4 invoice printed, saved or shared after a payment.
#include "factures/documents_facture.h"
#include "services/nombres.h"
#include "services/sector_terms.h"
#include "services/texte_valeur.h"

namespace zolt {

namespace {
// Also fills the header row of the lines table, so the table and the total bands read as one
// design.
const QColor teinteTotaux{0xe3, 0xf2, 0xfd};
const QColor couleurTotal{0x0d, 0x47, 0xa1};
// Kept for what the customer already owes: the credit title, the frames around the unpaid invoices
// and the heading that follows them.
const QColor rougeCredit{0xc6, 0x28, 0x28};
const QColor teinteCredit{0xff, 0xeb, 0xee};
// Used just for the equivalent in the other currency, so that it is not mistaken for the amount
// charged.
const QColor grisEquivalent{0x61, 0x61, 0x61};

// Label, a 4 pt gap, then the value in the rest of the width; 8 pt; 2 pt below.
void infoRowCompact(ColonnePdf& c, const QString& label, const QString& valeur, bool gras = false)
{
    // The bold flag covers label and value together, so a caller cannot stress the value alone.
    c.ligne(label, valeur, {8, gras}, {8, gras}, false);
    c.espace(2);
}

// The amount (× rate when converting) in "#,##0.00" followed by "$" for USD unconverted, else "FC".
void totalRowCompact(ColonnePdf& c, const QString& label, const QString& devise, bool convertir, double montant, double taux,
                     bool total = false)
{
    // The sign is chosen with the amount so that the two agree. With a USD amount of 12.5 and a
    // rate of 2800, converting gives 12.5 × 2800 and prints 35,000.00FC; without conversion it
    // prints 12.50$.
    const double v = convertir ? montant * taux : montant;
    const QString signe = devise == QLatin1String("USD") && !convertir ? QStringLiteral("$") : QStringLiteral("FC");
    StyleTexte s{9, total};
    if (total) s.couleur = couleurTotal;
    c.ligne(label, nombres::montantDeuxDecimales(v) + signe, s, s, true);
    c.espace(3);
}

// Prints an amount the caller has already converted, unlike totalRowCompact, which applies the
// rate itself. The currency passed here must therefore be that of the result, since it decides
// nothing but the sign.
void totalRowCompactConversion(ColonnePdf& c, const QString& label, const QString& devise, double montant)
{
    StyleTexte s{9, true};
    s.couleur = grisEquivalent;
    c.ligne(label, nombres::montantDeuxDecimales(montant) + (devise == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("FC")), s, s,
            true);
}

// The default fill serves the total lines. The rows go into a column of their own first, then that
// column is framed with this style, so the band surrounds those rows and not the whole block of
// totals.
StyleCadre bande(const QColor& fond = teinteTotaux)
{
    StyleCadre s;
    s.trait = couleurTotal;
    s.fond = fond;
    s.rayon = 3;
    s.marge = 4;
    return s;
}
}

// Builds the page from top to bottom: each part is filled as a separate column, then added to the
// document, so the order of the calls on doc is the order on paper. It queries nothing itself.
// Amounts and names come from the parameters, the sums and the context already held in d, and a
// section whose data is empty is mostly left out instead of printing blank labels.
QByteArray genererFactureA4(const DonneesFacture& d)
{
    // Two sizes drive the parts drawn with them: titles use H, body text N, and small print N - 1,
    // so 8 pt with the default of 9. The compact rows keep their own 8 and 9 pt whatever is set
    // here.
    const double H = d.taille("taille_entete", 12), N = d.taille("taille_normal", 9);
    const QString secteur = d.secteur();
    const bool ecole = isEcoleSector(secteur);
    const FactureContext& c = d.contexte;
    const QString client = d.p("client");
    // The A4 sheet in points: 210 mm / 25.4 × 72 = 595.28 wide and 297 mm / 25.4 × 72 = 841.89
    // high.
    DocumentPdf doc(FormatPdf::points(595.28, 841.89, 15));

    // Header: the company at the left, the invoice's box at the right.
    ColonnePdf gauche;
    if (!d.logo.isNull() && d.p("afficher_logo", QStringLiteral("non")) == QLatin1String("non")) {
        gauche.image(d.logo, 40, 40, Qt::AlignLeft);
        gauche.espace(5);
    }
    gauche.texte(d.p("entreprise").toUpper(), {H, true});
    // A company whose branch bears the same name would otherwise show that name twice.
    if (d.p("nomsuccursale") != d.p("entreprise")) gauche.texte(QStringLiteral("Succursale: ") + d.p("nomsuccursale"), {N});
    gauche.texte(d.p("adresse"), {N - 1});
    gauche.texte(QStringLiteral("Tél: ") + d.p("telephone"), {N - 1});
    if (!d.p("info").isEmpty()) {
        StyleTexte s{N - 1};
        s.italique = true;
        gauche.texte(d.p("info"), s);
    }
    ColonnePdf boite;
    const QString perso = d.p("mention_facture_personalise");
    // A title set by the user wins over both built-in ones. Trimming serves the test alone: a
    // title made of spaces falls back to the built-in one, while a real title is printed as it was
    // typed.
    boite.texte(!perso.trimmed().isEmpty() ? perso : ecole ? QStringLiteral("BORDEREAU DE PAIEMENT") : QStringLiteral("FACTURE"),
                {H, true, Qt::AlignHCenter});
    boite.espace(4);
    infoRowCompact(boite, QStringLiteral("N°:"), d.p("facture"), true);
    infoRowCompact(boite, QStringLiteral("Date:"), d.maintenant);
    infoRowCompact(boite, QStringLiteral("Agent:"), d.p("nom"));
    infoRowCompact(boite, QStringLiteral("Paye par :"), d.p("modepai"));
    if (d.oui("fidelite_client")) {
        infoRowCompact(boite, QStringLiteral("Points gagnes :"), nombres::points(nombres::lireMontant(d.p("pointFacture"))));
        infoRowCompact(boite, QStringLiteral("Solde points :"), nombres::points(nombres::lireMontant(d.p("soldePointsRestant", QStringLiteral("0")))));
        // The comparison is on text, not on a number: the exact string 0 is what hides the expiry
        // line.
        if (d.p("pointFacture") != QLatin1String("0")) infoRowCompact(boite, QStringLiteral("Expiration Pts :"), d.p("validitePoints"));
    }
    // The restaurant and the salon share the serveur parameter; the label alone changes, and the
    // salon has no table.
    if (secteur == QLatin1String("RESTAURANT")) {
        infoRowCompact(boite, QStringLiteral("Table:"), d.p("tab"));
        infoRowCompact(boite, QStringLiteral("Serveur:"), d.p("serveur"));
    } else if (secteur == QLatin1String("SALON DE COIFFURE MIXTE")) {
        infoRowCompact(boite, QStringLiteral("Coiffeur:"), d.p("serveur"));
    }
    StyleCadre cadreBoite;
    cadreBoite.rayon = 4;
    ColonnePdf droite;
    droite.cadre(boite, cadreBoite);
    doc.colonnes({{gauche, 1}, {droite, 0, 150}}, 8);
    doc.espace(8);

    // The party.
    ColonnePdf partie;
    partie.texte(ecole                   ? QStringLiteral("INFORMATIONS APPRENANT")
                 : secteurSante(secteur) ? QStringLiteral("INFORMATIONS PATIENT")
                                         : QStringLiteral("INFORMATIONS CLIENT"),
                 {N, true});
    partie.espace(4);
    infoRowCompact(partie, QStringLiteral("Nom:"), client, true);
    if (!d.p("tel_client").trimmed().isEmpty()) infoRowCompact(partie, QStringLiteral("Tél Client:"), d.p("tel_client"));
    if (ecole) {
        infoRowCompact(partie, QStringLiteral("Annee:"), d.p("ann"));
        infoRowCompact(partie, QStringLiteral("Section:"), c.sectionApprenant);
        // When option and section have the same name, the section line already says it.
        if (c.optionApprenant != c.sectionApprenant) infoRowCompact(partie, QStringLiteral("Option:"), c.optionApprenant);
        infoRowCompact(partie, d.motClasse() + QStringLiteral(":"), c.classeApprenant);
    }
    // The name decides for the whole block: when no patient was found it is empty, and the birth
    // date and address are left out with it.
    if (secteurSante(secteur) && !c.nomPatient.isEmpty()) {
        infoRowCompact(partie, QStringLiteral("Patient:"), c.nomPatient);
        infoRowCompact(partie, QStringLiteral("Naissance:"), c.datenaisance);
        infoRowCompact(partie, QStringLiteral("Adresse:"), c.adressePatient);
    }
    // Short rentals (Heure, Jour) take their start and end from the payment's parameters, with
    // times. Long ones (Mois, Annee) take them from the context, which chargerContexteLocal reads
    // from clients and paiementloyer. Another frequency, such as the default non, prints nothing.
    if (secteurLocation(secteur)) {
        const QString f = d.p("frequence", QStringLiteral("non"));
        if (f == QLatin1String("Heure") || f == QLatin1String("Jour")) {
            infoRowCompact(partie, QStringLiteral("Debut:"), d.p("datedebut") + QLatin1Char(' ') + d.p("heuredebut"));
            infoRowCompact(partie, QStringLiteral("Fin:"), d.p("expirationdate") + QLatin1Char(' ') + d.p("expirationheure"));
        } else if (f == QLatin1String("Mois") || f == QLatin1String("Annee")) {
            if (!c.datedebut1.isEmpty()) infoRowCompact(partie, QStringLiteral("Debut:"), c.datedebut1);
            if (!c.mois.isEmpty() || !c.annee.isEmpty()) infoRowCompact(partie, QStringLiteral("Periode:"), c.mois + QLatin1Char(' ') + c.annee);
        }
    }
    // This is the balance of the current order. When the customer has a list of unpaid invoices,
    // the credit section further down takes its place, so the two never appear together.
    if (c.montantRestant > 0 && d.impayes.isEmpty()) {
        // Converted amounts are in FC whatever the invoice's currency. Otherwise the currency
        // parameter is used, and the display currency if that parameter is empty.
        const QString marque = d.convertir ? QStringLiteral("FC") : (d.p("devise").isEmpty() ? d.deviseAffichage() : d.p("devise"));
        const auto dette = [&](double v) { return nombres::montantSouple(d.converti(v)) + marque; };
        partie.espace(6);
        partie.texte(QStringLiteral("FACTURATION A SOLDER"), {N, true});
        infoRowCompact(partie, QStringLiteral("Total:"), dette(c.montant));
        infoRowCompact(partie, QStringLiteral("Paye:"), dette(c.montantPaye));
        infoRowCompact(partie, QStringLiteral("Reste:"), dette(c.montantRestant));
        infoRowCompact(partie, QStringLiteral("Cloture:"), c.dateretrait);
    }
    StyleCadre cadrePartie;
    cadrePartie.rayon = 4;
    doc.cadre(partie, cadrePartie);
    doc.espace(15);

    // The customer's credit situation, set apart as a warning. Each unpaid invoice is its own
    // block, so that a long list goes on over pages.
    if (!d.impayes.isEmpty()) {
        ColonnePdf resume;
        resume.texte(QStringLiteral("SITUATION CREDIT DU CLIENT"), {N, true, Qt::AlignLeft, rougeCredit});
        resume.espace(4);
        // One group of lines per currency, because sums in different currencies cannot be added.
        // The three values are due, paid and remaining, in that order, and they stay in their own
        // currency even when the rest of the invoice is converted.
        for (const auto& [code, s] : d.sommesImpayes) {
            resume.ligne(QStringLiteral("Total du (") + code + QStringLiteral(") :"), nombres::montantSouple(s[0]), {N});
            resume.ligne(QStringLiteral("Total paye (") + code + QStringLiteral(") :"), nombres::montantSouple(s[1]), {N});
            resume.ligne(QStringLiteral("Reste a payer (") + code + QStringLiteral(") :"), nombres::montantSouple(s[2]), {N, true});
            resume.espace(2);
        }
        resume.texte(QStringLiteral("Factures non soldees :"), {N, true});
        StyleCadre alerte;
        alerte.trait = rougeCredit;
        alerte.fond = teinteCredit;
        alerte.rayon = 4;
        doc.cadre(resume, alerte);
        for (const auto& f : d.impayes) {
            // Old invoices keep the currency they were made in; d.convertir has no effect on these
            // amounts.
            const QString devise = QLatin1Char(' ') + texteOuVide(f.value(QStringLiteral("devise")));
            ColonnePdf une;
            une.texte(QStringLiteral("Facture N° ") + texteOuVide(f.value(QStringLiteral("facture"))), {N - 1, true});
            une.ligne(QStringLiteral("A payer :"), nombres::montantSouple(nombres::lireMontant(f.value("total"))) + devise, {N - 1});
            une.ligne(QStringLiteral("Paye :"), nombres::montantSouple(nombres::lireMontant(f.value("paye"))) + devise, {N - 1});
            une.ligne(QStringLiteral("Reste :"), nombres::montantSouple(nombres::lireMontant(f.value("reste"))) + devise, {N - 1, true});
            StyleCadre petit;
            petit.trait = rougeCredit;
            petit.marge = 4;
            doc.espace(2);
            doc.cadre(une, petit);
        }
        doc.espace(2);
        // Marks where the old debts end and the invoice being printed begins.
        doc.texte(QStringLiteral("FACTURE (A SOLDER)"), {N, true, Qt::AlignHCenter, rougeCredit});
        doc.espace(10);
    }

    // The lines.
    TableauPdf tab;
    tab.entete = {N, true};
    tab.corps = {N};
    tab.corps.lignesMax = 2;
    tab.traits = TableauPdf::Traits::Lignes;
    tab.couleurTraits = QColor(0xbd, 0xbd, 0xbd);
    tab.fondEntete = teinteTotaux;
    tab.marge = 3;
    // The cells added for each product below must match these columns in number and order: two for
    // a school, four otherwise.
    if (ecole) tab.colonnes = {{QStringLiteral("LIBELLE"), 3}, {QStringLiteral("MONTANT"), 1, Qt::AlignRight}};
    else
        tab.colonnes = {{QStringLiteral("DESIGNATION"), 5}, {QStringLiteral("QTE"), 1, Qt::AlignHCenter},
                        {QStringLiteral("P.U"), 2, Qt::AlignHCenter}, {QStringLiteral("TOTAL"), 2, Qt::AlignRight}};
    for (const auto& l : c.produits) {
        // The currency is read per line, since one invoice may mix several. Upper case comes first
        // so that usd and USD are handled alike by marqueLigne.
        const QString signe = d.marqueLigne(texteOuVide(l.value(QStringLiteral("devise"))).toUpper());
        // The total is taken from the row and not recomputed here. In a context loaded locally,
        // the query has already worked it out as quantity × pv.
        const QString total = nombres::montantTableau(d.converti(nombres::lireMontant(l.value("total")))) + signe;
        const QString produit = texteOuVide(l.value(QStringLiteral("produit")));
        if (ecole) tab.lignes << QStringList{produit, total};
        else
            tab.lignes << QStringList{produit, nombres::quantite(nombres::lireMontant(l.value("qte"))),
                                      nombres::montantTableau(d.converti(nombres::lireMontant(l.value("pv")))) + signe, total};
    }
    doc.tableau(tab);
    doc.espace(15);

    // Totals.
    ColonnePdf totaux;
    // A school receipt has no tax or discount lines; its fee situation is added further down. The
    // equivalent in the other currency still applies to it.
    if (!ecole) {
        // With several currencies each one gets its own block, and false is passed for the
        // conversion, so every sum stays in its currency and the rate has no effect.
        if (d.devises.plusieurs()) {
            for (const QString& code : d.devises.devises) {
                // The order comes from the list of codes and the amounts from the list of pairs.
                // The code relies on each code having its pair, since the result of the search is
                // used directly.
                const auto it = std::find_if(d.devises.sommes.cbegin(), d.devises.sommes.cend(), [&](const auto& x) { return x.first == code; });
                const SommesDevise& s = it->second;
                totaux.texte(QStringLiteral("Devise: ") + code, {N, true});
                totaux.espace(6);
                totalRowCompact(totaux, QStringLiteral("Total HT:"), code, false, s.ht, d.taux);
                totalRowCompact(totaux, QStringLiteral("Remise:"), code, false, s.remise, d.taux);
                totalRowCompact(totaux, QStringLiteral("Apres remise:"), code, false, s.apresRemise(), d.taux);
                totalRowCompact(totaux, QStringLiteral("TVA:"), code, false, s.tva, d.taux);
                ColonnePdf ttc;
                totalRowCompact(ttc, QStringLiteral("TOTAL TTC:"), code, false, s.ttc(), d.taux, true);
                totaux.cadre(ttc, bande());
                totaux.espace(12);
            }
        } else {
            // Also covers an invoice without any currency: the block is still printed, from an
            // empty SommesDevise and with FC as its code.
            const SommesDevise s = d.devises.sommes.isEmpty() ? SommesDevise{} : d.devises.sommes.first().second;
            const QString code = d.devises.devises.isEmpty() ? QStringLiteral("FC") : d.devises.devises.first();
            totalRowCompact(totaux, QStringLiteral("Total HT:"), code, d.convertir, s.ht, d.taux);
            totalRowCompact(totaux, QStringLiteral("Remise:"), code, d.convertir, s.remise, d.taux);
            totalRowCompact(totaux, QStringLiteral("Apres remise:"), code, d.convertir, s.apresRemise(), d.taux);
            totalRowCompact(totaux, QStringLiteral("TVA:"), code, d.convertir, s.tva, d.taux);
            ColonnePdf ttc;
            totalRowCompact(ttc, QStringLiteral("TOTAL TTC:"), code, d.convertir, s.ttc(), d.taux, true);
            totaux.cadre(ttc, bande());
        }
    }
    // An equivalent makes sense for a single currency only. With a rate of 2800, a total of 10 USD
    // adds 28,000.00FC; if the invoice is converted, the line gives back the 10.00$ instead. A
    // total of 5600 FC adds 5600 / 2800 = 2.00$.
    if (d.devises.devises.size() == 1) {
        const QString code = d.devises.devises.first();
        const double ttc = d.devises.sommes.first().second.ttc();
        if (d.convertir) {
            totaux.espace(8);
            totalRowCompactConversion(totaux, QStringLiteral("Soit USD:"), QStringLiteral("USD"), ttc);
        } else if (code == QLatin1String("USD")) {
            totaux.espace(8);
            totalRowCompactConversion(totaux, QStringLiteral("Equiv. FC:"), QStringLiteral("FC"), ttc * d.taux);
        } else if (code == QLatin1String("FC")) {
            totaux.espace(8);
            totalRowCompactConversion(totaux, QStringLiteral("Equiv. USD:"), QStringLiteral("USD"), ttc / d.taux);
        }
    }
    // chargerContexteLocal computes this figure under the same two conditions, the option and a
    // named customer. Requiring a positive amount also hides the line when nothing was found for
    // the month.
    if (d.oui("tot_ca") && !client.isEmpty() && c.totalCaClient > 0) {
        totaux.espace(10);
        ColonnePdf mensuel;
        totalRowCompact(mensuel, QStringLiteral("Total Mensuel:"), QString(), d.convertir, c.totalCaClient, d.taux, true);
        totaux.cadre(mensuel, bande());
    }
    // A balance of zero is shown, as proof that the fee is settled. A negative one hides the
    // block: with 100 due and 120 paid the balance is -20.
    if (ecole && c.soldeFrais >= 0 && d.p("ne_pas_afficher_reste_payer", QStringLiteral("non")) == QLatin1String("non")) {
        totaux.espace(12);
        ColonnePdf frais;
        totalRowCompact(frais, QStringLiteral("Total a payer:"), QStringLiteral("USD"), d.convertir, c.totalAPayer, d.taux);
        totalRowCompact(frais, QStringLiteral("Total paye:"), QStringLiteral("USD"), d.convertir, c.totalPaye, d.taux);
        totalRowCompact(frais, QStringLiteral("Reste a payer:"), QStringLiteral("USD"), d.convertir, c.soldeFrais, d.taux, true);
        totaux.cadre(frais, bande());
    }
    // A school receipt may have added nothing above; without this test an empty tinted box would
    // be drawn.
    if (!totaux.blocs().empty()) {
        StyleCadre teinte;
        teinte.trait = QColor();
        teinte.fond = QColor(0xf5, 0xf9, 0xff);
        teinte.rayon = 6;
        teinte.marge = 8;
        doc.cadre(totaux, teinte);
    }

    // Footer.
    doc.espace(15);
    ColonnePdf pied;
    pied.separateur(0.5, 0);
    const QString mention = d.p("mention_facture");
    // The word null can arrive as text in place of a missing value, and must not be printed at the
    // foot of the invoice.
    if (!mention.isEmpty() && mention != QLatin1String("null")) {
        StyleTexte s{N - 1, false, Qt::AlignHCenter};
        s.italique = true;
        pied.espace(8);
        pied.texte(mention, s);
    }
    if (!c.detailsup.isEmpty()) {
        pied.espace(8);
        pied.texte(c.detailsup, {N - 1, false, Qt::AlignHCenter});
    }
    if (d.oui("afficher_qrcode")) {
        pied.espace(8);
        // The code holds the invoice number and the customer as plain text: invoice 125 for Marie
        // gives 125 -- Marie.
        pied.bloc(PdfQrGenerator::generateQr(d.p("facture") + QStringLiteral(" -- ") + client, 60));
    }
    StyleCadre entier;
    entier.trait = QColor();
    entier.marge = 0;
    doc.cadre(pied, entier);
    return doc.construire(QStringLiteral("Facture ") + d.p("facture"));
}
}
