// The roll receipt printed after a payment.
#include "factures/documents_facture.h"
#include "impression/largeur_ticket.h"
#include "services/nombres.h"
#include "services/sector_terms.h"
#include "services/texte_valeur.h"

namespace zolt {

namespace {
// Builds the ticket in one pass: each section appends to the shared t, so the order of calls is
// the order on paper. construire() runs the header, then the client's older debts if there are
// some, then either the school or the sale body, and closes the document. The object keeps only a
// reference to the DonneesFacture, which must outlive it; genererRecuRouleau() meets this by
// building and finishing within one expression.
class RecuRouleau {
public:
    // Sizes and alignment are settled once here, so later sections share them. Only the exact text
    // "oui" turns etale off; it is passed to each rangee() and also selects the table layout in
    // partieVente().
    explicit RecuRouleau(const DonneesFacture& d)
        : d(d), t(LargeurTicket::largeurPdfOu(largeurRouleauParDefaut), 2),
          H(d.taille("taille_entete", 13)), N(d.taille("taille_normal", 11)),
          etale(d.p("aligner_entete_pied_gauche", QStringLiteral("non")) != QLatin1String("oui")),
          marque(d.deviseAffichage())
    {
        t.setHauteurPage(hauteurPageRouleau);
        const QString devise = d.p("devise");
        // Debt amounts carry their own suffix: "FC" once amounts are converted, otherwise the
        // invoice's currency text, and the display mark only when that text is empty. With no
        // conversion and "USD" as devise, dette() ends in "USD" whatever marque holds.
        marqueSolde = d.convertir ? QStringLiteral("FC") : (devise.isEmpty() ? marque : devise);
    }

    QByteArray construire()
    {
        entete();
        // The same list is tested in entete(), which prints its part-payment block only when
        // impayes is empty. The two ways of showing a debt therefore never appear on one ticket.
        if (!d.impayes.isEmpty()) situationCredit();
        if (isEcoleSector(d.secteur())) partieEcole();
        else partieVente();
        return t.construire(QStringLiteral("Reçu ") + d.p("facture"));
    }

private:
    // A size of zero or less means the configured N, so corps(true) is bold at the normal size
    // while corps(false, 13) ignores the setting.
    StyleTexte corps(bool gras = false, double taille = 0) const { return {taille > 0 ? taille : N, gras}; }
    StyleTexte centre(double taille, bool gras) const { return {taille, gras, Qt::AlignHCenter}; }
    void rangee(const QString& l, const QString& v) { t.ligne(l, v, corps(), corps(), etale); }
    void rangee(const QString& l, const QString& v, const StyleTexte& sl, const StyleTexte& sv) { t.ligne(l, v, sl, sv, etale); }
    // Pass false when the caller adds another currency sign or when the label already names the
    // currency; otherwise the amount would carry marque as well.
    QString nombre(double v, bool avecMarque = true) const
    {
        return nombres::montantSouple(v) + (avecMarque ? marque : QString());
    }
    QString dette(double v) const { return nombres::montantSouple(v) + marqueSolde; }

    // Prints the identity block, then picks the payer lines by sector: student, patient or plain
    // client. The later blocks test the sector again on their own, so one ticket can collect
    // several of them.
    void entete()
    {
        const QString secteur = d.secteur();
        if (!d.logo.isNull() && d.p("afficher_logo", QStringLiteral("non")) == QLatin1String("non")) {
            t.image(d.logo, 60, 60);
            t.espace(8);
        }
        t.texte(d.p("entreprise"), centre(H, true));
        // The branch line is left out when its name equals the company's, which would otherwise be
        // printed twice in a row.
        if (d.p("nomsuccursale") != d.p("entreprise")) t.texte(QStringLiteral("Succursale : ") + d.p("nomsuccursale"), centre(H, true));
        const QString perso = d.p("mention_facture_personalise");
        // The custom heading wins over the sector's. Trimming serves only the test: a heading made
        // of spaces falls through to the next choice, while a real one is printed with its spaces
        // intact.
        t.texte(!perso.trimmed().isEmpty() ? perso
                : isEcoleSector(secteur)   ? QStringLiteral("BORDEREAU DE PAIEMENT")
                                           : QStringLiteral("FACTURE"),
                centre(H, true));
        t.texte(d.p("info"), centre(N, true));
        t.texte(d.p("adresse"), centre(N, true));
        t.separateur();
        rangee(QStringLiteral("Tél:"), d.p("telephone"));
        rangee(QStringLiteral("Agent:"), d.p("nom"));
        t.espace(10);
        const FactureContext& c = d.contexte;
        if (isEcoleSector(secteur)) {
            rangee(d.motEtudiant() + QStringLiteral("(e):"), d.p("client"));
            rangee(QStringLiteral("Annee:"), d.p("ann"));
            rangee(QStringLiteral("Section:"), c.sectionApprenant);
            if (c.optionApprenant != c.sectionApprenant) rangee(QStringLiteral("Option:"), c.optionApprenant);
            rangee(d.motClasse() + QStringLiteral(":"), c.classeApprenant);
        } else if (secteurParmi(secteur, {"HOPITAL", "CLINIQUE", "CENTRE DE SANTE", "CABINET MEDICAL"})) {
            rangee(QStringLiteral("Patient(e):"), c.nomPatient);
            rangee(QStringLiteral("Date de naissance:"), c.datenaisance);
            rangee(QStringLiteral("Adresse:"), c.adressePatient);
            t.texte(c.detailsuPatient, corps());
            // The context's amounts go through converti() before nombre() adds the mark, so the
            // figure and its currency change together.
            rangee(QStringLiteral("Montant a payer:"), nombre(d.converti(c.montantpatient)));
            rangee(QStringLiteral("Montant paye:"), nombre(d.converti(c.montanpayepatient)));
            rangee(QStringLiteral("Reste a payer:"), nombre(d.converti(c.restepayerpatient)));
        } else {
            rangee(QStringLiteral("Client(e):"), d.p("client"));
            if (!d.p("tel_client").trimmed().isEmpty()) rangee(QStringLiteral("Tél Client:"), d.p("tel_client"));
        }
        rangee(QStringLiteral("Date:"), d.maintenant);
        rangee(QStringLiteral("Numero:"), d.p("facture"));
        rangee(QStringLiteral("Paye par:"), d.p("modepai"));
        // With 100 due, 60 paid and 40 left, this prints the three amounts and the closing date,
        // then a heading for the lines that follow. With older unpaid invoices present,
        // situationCredit() prints its own heading instead.
        if (c.montantRestant > 0 && d.impayes.isEmpty()) {
            rangee(QStringLiteral("Montant total:"), dette(d.converti(c.montant)));
            rangee(QStringLiteral("Montant paye:"), dette(d.converti(c.montantPaye)));
            rangee(QStringLiteral("Montant restant:"), dette(d.converti(c.montantRestant)));
            rangee(QStringLiteral("Date de cloture:"), c.dateretrait);
            t.espace(4);
            t.texte(QStringLiteral("Detail de la facturation (a solder)"), corps(false, 13));
            t.espace(4);
        }
        // Reached by settled invoices: a remainder above zero was handled just before, and a
        // negative one gets neither block. The same dateretrait is printed as a pickup date or a
        // closing date according to the sector.
        if (c.montantRestant == 0) {
            if (secteurParmi(secteur, {"IMPRIMERIE", "PRESSING", "AGENCE DE FRET"})) {
                rangee(QStringLiteral("Date de retrait:"), c.dateretrait);
                t.espace(4);
            } else if (secteurParmi(secteur, {"SALON DE BEAUTE", "AGENCE DE VOYAGE"})) {
                rangee(QStringLiteral("Date de cloture:"), c.dateretrait);
                t.espace(4);
            }
        }
        if (secteur == QLatin1String("RESTAURANT") || secteur == QLatin1String("SALON DE COIFFURE MIXTE")) {
            rangee(QStringLiteral("Table:"), d.p("tab"));
            rangee(secteur == QLatin1String("RESTAURANT") ? QStringLiteral("Serveur:") : QStringLiteral("Coiffeur(euse):"), d.p("serveur"));
            t.espace(4);
        }
        if (secteurParmi(secteur, {"LOCATION DES BIENS", "APPARTEMENTS", "HOTEL", "SALLE DE JEUX", "CYBERCAFE ET BUREAUTIQUE"})) {
            // The rental frequency decides where the period comes from. "Heure" and "Jour" use
            // start and end dates with their times from the parameters; "Mois" and "Annee" use the
            // context's start date, month and year. Another value, including the fallback "non",
            // prints no period.
            const QString f = d.p("frequence", QStringLiteral("non"));
            if (f == QLatin1String("Heure") || f == QLatin1String("Jour")) {
                rangee(QStringLiteral("Debut:"), d.p("datedebut") + QLatin1Char(' ') + d.p("heuredebut"), corps(true), corps(true));
                rangee(QStringLiteral("Fin:"), d.p("expirationdate") + QLatin1Char(' ') + d.p("expirationheure"), corps(true), corps(true));
                t.espace(4);
            } else if (f == QLatin1String("Mois") || f == QLatin1String("Annee")) {
                if (!c.datedebut1.isEmpty()) {
                    rangee(QStringLiteral("Date debut:"), c.datedebut1, corps(true, 12), corps(true, 12));
                    t.espace(4);
                }
                // One of the two is enough for the line, so a month without a year still shows.
                if (!c.mois.isEmpty() || !c.annee.isEmpty()) {
                    rangee(QStringLiteral("Periode:"), c.mois + QLatin1Char(' ') + c.annee, corps(true), corps(true));
                    t.espace(4);
                }
            }
        }
    }

    // Recalls what the client already owes before the current invoice: totals first, then each
    // unpaid invoice. Amounts stay in the currency they were recorded in, since converti() is not
    // applied here.
    void situationCredit()
    {
        t.separateur();
        t.texte(QStringLiteral("SITUATION CREDIT DU CLIENT"), centre(N, true));
        t.espace(2);
        // Each entry holds three sums for one currency code: index 0 is the total, 1 the part
        // paid, 2 what is left. Keeping a group per code avoids adding different currencies
        // together.
        for (const auto& [code, s] : d.sommesImpayes) {
            t.ligne(QStringLiteral("Total du (") + code + QLatin1Char(')'), nombres::montantSouple(s[0]), corps());
            t.ligne(QStringLiteral("Total paye (") + code + QLatin1Char(')'), nombres::montantSouple(s[1]), corps());
            t.ligne(QStringLiteral("Reste a payer (") + code + QLatin1Char(')'), nombres::montantSouple(s[2]), corps(true));
        }
        t.espace(2);
        t.texte(QStringLiteral("Factures non soldees :"), corps(true));
        for (const auto& f : d.impayes) {
            // The leading space belongs to the suffix, so the amounts below read as figure, space,
            // code.
            const QString devise = QLatin1Char(' ') + texteOuVide(f.value(QStringLiteral("devise")));
            t.texte(QStringLiteral("Facture N° ") + texteOuVide(f.value(QStringLiteral("facture"))), {8, true});
            t.ligne(QStringLiteral("A payer :"), nombres::montantSouple(nombres::lireMontant(f.value("total"))) + devise, {8});
            t.ligne(QStringLiteral("Paye :"), nombres::montantSouple(nombres::lireMontant(f.value("paye"))) + devise, {8});
            t.ligne(QStringLiteral("Reste :"), nombres::montantSouple(nombres::lireMontant(f.value("reste"))) + devise, {8, true});
            t.separateur(0.3, 2);
        }
        t.separateur();
        // Marks where the old debts end and the current invoice begins, as the article table
        // follows directly.
        t.texte(QStringLiteral("FACTURE (A SOLDER)"), centre(N, true));
        t.espace(2);
    }

    // Prints nothing, not even the separator, unless the "zolt" option is on.
    void piedMarque(bool gauche)
    {
        if (!d.oui("zolt")) return;
        t.separateur();
        const Qt::Alignment a = gauche ? Qt::AlignLeft : Qt::AlignHCenter;
        t.texte(QStringLiteral("Application: ZOLT"), {10, false, a});
        t.texte(QStringLiteral("par Norvanta"), {10, false, a});
    }

    // The literal text "null" counts as no mention, so callers need only test for an empty result.
    QString mention() const
    {
        const QString m = d.p("mention_facture");
        return m == QLatin1String("null") ? QString() : m;
    }

    // Prints the article table, then totals whose form depends on how many currencies the invoice
    // mixes, then the optional monthly total, loyalty points, mention and QR code.
    void partieVente()
    {
        const bool gauche = d.p("ne_pas_afficher_reste_payer", QStringLiteral("non")) == QLatin1String("oui");
        TableauPdf tab;
        tab.entete = corps(true);
        tab.corps = corps();
        if (etale) {
            tab.colonnes = {{QStringLiteral("Article"), 2.5}, {QStringLiteral("Qt"), 0.8}, {QStringLiteral("P.U"), 1.5}, {QStringLiteral("Total"), 1.5}};
            tab.traits = TableauPdf::Traits::Cadre;
        } else {
            tab.colonnes = {{QStringLiteral("Article"), 3}, {QStringLiteral("Qt"), 1}, {QStringLiteral("P.U"), 2}, {QStringLiteral("Total"), 2}};
            tab.traits = TableauPdf::Traits::Grille;
            tab.fondEntete = QColor();
        }
        for (const auto& l : d.contexte.produits) {
            const QString code = texteOuVide(l.value(QStringLiteral("devise"))).toUpper();
            const double pv = d.converti(nombres::lireMontant(l.value("pv")));
            const double total = d.converti(nombres::lireMontant(l.value("total")));
            // After conversion the line's own code no longer describes the figure, so no sign is
            // added. Otherwise an article in "usd" with a total of 12 gets "$" after its total,
            // and other currencies get their upper-case code. The unit price column never carries
            // a sign.
            const QString signe = d.convertir ? QString() : (code == QLatin1String("USD") ? QStringLiteral("$") : code);
            tab.lignes << QStringList{texteOuVide(l.value(QStringLiteral("produit"))), nombres::quantite(nombres::lireMontant(l.value("qte"))),
                                      nombres::montantTableau(pv), nombres::montantTableau(total) + signe};
        }
        t.tableau(tab);
        t.espace(10);
        // With several currencies, each gets its own block of unconverted totals, since one grand
        // total would mix units.
        if (d.devises.plusieurs()) {
            for (const QString& code : d.devises.devises) {
                // The list of codes sets the order of the blocks; the sums are looked up by code,
                // so their own order has no effect.
                const auto it = std::find_if(d.devises.sommes.cbegin(), d.devises.sommes.cend(), [&](const auto& x) { return x.first == code; });
                const SommesDevise& s = it->second;
                const QString m = code == QLatin1String("USD") ? QStringLiteral("$") : QStringLiteral("FC");
                t.texte(QStringLiteral("Devise: ") + code, {10, true});
                const QList<QPair<QString, double>> rangs{{QStringLiteral("Total hors taxes:"), s.ht},
                                                           {QStringLiteral("Remise:"), s.remise},
                                                           {QStringLiteral("Total apres remise:"), s.apresRemise()},
                                                           {QStringLiteral("TVA:"), s.tva}};
                for (const auto& [l, v] : rangs) {
                    // The default mark is suppressed because each block adds the sign of its own
                    // currency.
                    rangee(l, nombre(v, false) + m);
                    t.espace(4);
                }
                rangee(QStringLiteral("Total TTC:"), nombre(s.ttc(), false) + m, corps(), corps(true, 12));
                t.espace(10);
            }
        } else if (!d.devises.sommes.isEmpty()) {
            const SommesDevise& s = d.devises.sommes.first().second;
            rangee(QStringLiteral("Total Hors Taxe:"), nombre(d.converti(s.ht)));
            t.espace(4);
            rangee(QStringLiteral("Remise:"), nombre(d.converti(s.remise)));
            t.espace(4);
            rangee(QStringLiteral("Total Apres Remise:"), nombre(d.converti(s.apresRemise())));
            t.espace(4);
            rangee(QStringLiteral("TVA:"), nombre(d.converti(s.tva)));
            t.espace(4);
            rangee(QStringLiteral("Total TTC:"), nombre(d.converti(s.ttc())), corps(), corps(true, 12));
            if (d.devises.devises.size() == 1) {
                t.espace(4);
                if (!d.oui("ne_pas_afficher_total_converti_sur_facture")) {
                    const QString code = d.devises.devises.first();
                    // Shows the total in the other currency, taux being the number of FC for one
                    // USD. With a rate of 2000, a total of 10 USD gives 20000 and a total of 20000
                    // FC gives 10. When the totals above are already converted, the raw ttc() is
                    // the USD figure. The labels name the currency, hence no mark.
                    if (d.convertir) rangee(QStringLiteral("Soit USD : "), nombre(s.ttc(), false), corps(true), corps(true));
                    else if (code == QLatin1String("USD"))
                        rangee(QStringLiteral("Equiv. en FC :"), nombre(s.ttc() * d.taux, false), corps(true), corps(true));
                    else if (code == QLatin1String("FC"))
                        rangee(QStringLiteral("Equiv. en USD :"), nombre(s.ttc() / d.taux, false), corps(true), corps(true));
                }
            }
        }
        // Needs both the option and a client name, as the figure is that client's turnover.
        if (d.oui("tot_ca") && !d.p("client").isEmpty()) {
            t.espace(8);
            rangee(QStringLiteral("Total Mensuel:"), nombre(d.convertir ? d.contexte.totalCaClient * d.taux : d.contexte.totalCaClient),
                   corps(), corps(true, 12));
        }
        t.espace(4);
        if (d.oui("fidelite_client")) {
            t.separateur();
            rangee(QStringLiteral("Pts gagnes :"), nombres::points(nombres::lireMontant(d.p("pointFacture"))));
            rangee(QStringLiteral("Solde points :"), nombres::points(nombres::lireMontant(d.p("soldePointsRestant", QStringLiteral("0")))));
            // The comparison is on text: exactly "0" hides the expiry line.
            if (d.p("pointFacture") != QLatin1String("0")) rangee(QStringLiteral("Expiration Pts :"), d.p("validitePoints"));
            t.espace(6);
        }
        if (!mention().isEmpty()) {
            t.texte(mention(), {N, false, gauche ? Qt::AlignLeft : Qt::AlignHCenter});
            t.espace(10);
        }
        t.texte(d.contexte.detailsup, centre(12, false));
        if (d.oui("afficher_qrcode")) {
            t.espace(10);
            // The QR code holds the invoice number alone, without amounts or client.
            t.bloc(PdfQrGenerator::generateQr(d.p("facture"), 80));
        }
        t.espace(4);
        piedMarque(gauche);
    }

    // Prints the fees as label and amount, then the student's balance. Unlike the sale table, it
    // keeps the grid whatever etale says, and it leaves out quantity and unit price.
    void partieEcole()
    {
        t.espace(4);
        TableauPdf tab;
        tab.entete = corps(true);
        tab.corps = corps();
        tab.traits = TableauPdf::Traits::Grille;
        tab.colonnes = {{QStringLiteral("Libelle"), 1}, {QStringLiteral("Montant"), 1}};
        for (const auto& l : d.contexte.produits)
            tab.lignes << QStringList{texteOuVide(l.value(QStringLiteral("produit"))),
                                      nombres::montantTableau(d.converti(nombres::lireMontant(l.value("total"))))};
        t.tableau(tab);
        const FactureContext& c = d.contexte;
        // The fee figures are converted only when the monthly total is asked for as well.
        const bool conv = d.convertir && d.oui("tot_ca");
        const auto fc = [&](double v) { return conv ? v * d.taux : v; };
        // A negative soldeFrais suppresses the balance, while zero still prints it, showing the
        // fees as fully paid. The option must also be absent or exactly "non".
        if (c.soldeFrais >= 0 && d.p("ne_pas_afficher_reste_payer", QStringLiteral("non")) == QLatin1String("non")) {
            t.espace(15);
            rangee(QStringLiteral("Total a payer:"), nombre(fc(c.totalAPayer)), corps(), corps(true, 13));
            t.espace(4);
            rangee(QStringLiteral("Total paye:"), nombre(fc(c.totalPaye)), corps(), corps(true, 13));
            t.espace(4);
            rangee(QStringLiteral("Reste a payer:"), nombre(fc(c.soldeFrais)), corps(), corps(true, 13));
        }
        t.espace(8);
        t.texte(c.detailsup, centre(12, false));
        if (d.oui("afficher_qrcode")) {
            t.espace(15);
            t.bloc(PdfQrGenerator::generateQr(d.p("facture"), 80));
        }
        t.espace(15);
        if (!mention().isEmpty()) t.texte(mention(), centre(N, false));
        t.espace(4);
        piedMarque(false);
    }

    const DonneesFacture& d;
    TicketPdf t;
    double H, N;
    bool etale;
    // marque follows ordinary amounts through nombre(), marqueSolde follows debts through dette();
    // the two can differ when nothing is converted.
    QString marque, marqueSolde;
};
}

QByteArray genererRecuRouleau(const DonneesFacture& d) { return RecuRouleau(d).construire(); }
}
