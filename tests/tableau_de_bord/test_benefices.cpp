// The profits screen (bounds, statuses, currencies, server fields and refusals, date picks), its
// A4 report, the administrator's branch view and the treatment sheet.
#include "outils_tableau.h"
#include "outils_impression.h"
#include "components/feuille_bas.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "impression/lire_pdf.h"
#include "plateforme/dossiers.h"
#include "scripts_tableau_de_bord.h"
#include "services/database_service.h"
#include "tableau_de_bord/feuille_soins.h"
#include "tableau_de_bord/profit_chart.h"
#include "tableau_de_bord/rapport_benefices.h"
#include <QCalendarWidget>
#include <QDir>
#include <QListView>

namespace zolt::test {
namespace {

// Writes a sale row straight into the local table, so a test can store values as odd as a text
// status or a currency with a trailing space. The profit expected of a row is `totPv - totPa -
// remise`.
void vendre(const QString& date, const QVariant& devise, double totPv, double totPa, const QVariant& status = 0, const QString& suc = "S1",
            double remise = 0)
{
    bdd().insert("ventes", {{"date_operation", date}, {"devise", devise}, {"tot_pv", totPv}, {"tot_pa", totPa}, {"remise", remise},
                            {"status", status}, {"idm", "M1"}, {"id_suc", suc}, {"produit", "x"}});
}

// The inherited fixture stops the clock at 18 March 2026, 10:30, and signs in on branch S1; the
// default periods and file names expected below follow from these.
class Benefices : public TableauTest {
protected:
    // Returns once the first load is counted as finished, so the figures can be read at once. The
    // window belongs to the fixture, and the returned pointer dies with it.
    ProfitChart* ouvrirProfits()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        f->nav->push(new ProfitChart);
        auto* p = qobject_cast<ProfitChart*>(f->courant());
        EXPECT_TRUE(attendreQue([p] { return p->chargementsTermines() >= 1; }));
        return p;
    }
    // A failed wait only leaves this helper: the calling test goes on with the figures it had.
    void recharger(ProfitChart* p)
    {
        // The count is read before the load starts; read after, a load already finished would be
        // missed and the wait would run out.
        const int n = p->chargementsTermines();
        p->_loadSalesData();
        ASSERT_TRUE(attendreQue([p, n] { return p->chargementsTermines() > n; }));
    }
};

TEST_F(Benefices, LesBornesLesStatutsEtLesDevisesDuCalcul)
{
    prefs().setString("devise", "USD");
    // The first instant of the period is inside it: 100 - 60 gives the 40 FC expected below.
    vendre("2026-03-01 00:00:00", "FC", 100, 60);
    // The last second of the end day counts although the clock stands at 10:30, and the discount
    // is taken off: 10 - 4 - 1 = 5.
    vendre("2026-03-18 23:59:59", "USD", 10, 4, 0, "S1", 1);
    // One second past the end, then one second before the start: either row let in would add 1000
    // to the USD profit.
    vendre("2026-03-19 00:00:00", "USD", 1000, 0);
    vendre("2026-02-28 23:59:59", "USD", 1000, 0);
    // Statuses are stored here as text, where the default is the number 0. Each of these four
    // keeps its sale out, or USD would grow by 500.
    for (const char* st : {"1", "3", "5", "6"}) vendre("2026-03-10", "USD", 500, 0, st);
    // A sale without a currency goes to the merchant's own, set to USD above: 20 - 5 = 15.
    vendre("2026-03-10", "", 20, 5);
    // The trailing space is kept: this sale makes a currency of its own, with 3 - 1 = 2, and is
    // not added to USD.
    vendre("2026-03-10", "USD ", 3, 1);
    // Left out while the screen shows S1; it brings 7 - 2 = 5 once all branches are asked for,
    // taking USD from 20 to 25.
    vendre("2026-03-10", "USD", 7, 2, 0, "S2");
    bdd().insert("depenses", {{"date_operation", "2026-03-05"}, {"devise", "FC"}, {"montant", 15}, {"type_depense", "Charge"}, {"status", 0},
                              {"idm", "M1"}, {"id_suc", "S1"}});
    // EUR has a charge and no sale, which is how a currency reaches the summary through its
    // charges alone.
    bdd().insert("depenses", {{"date_operation", "2026-03-05"}, {"devise", "EUR"}, {"montant", 8}, {"type_depense", "Charge"}, {"status", 0},
                              {"idm", "M1"}, {"id_suc", "S1"}});
    // Only expenses of type "Charge" count: with this purchase FC charges would be 114 instead of
    // 15.
    bdd().insert("depenses", {{"date_operation", "2026-03-05"}, {"devise", "FC"}, {"montant", 99}, {"type_depense", "Achat"}, {"status", 0},
                              {"idm", "M1"}, {"id_suc", "S1"}});
    ProfitChart* p = ouvrirProfits();
    EXPECT_EQ(p->debut(), QDate(2026, 3, 1));
    EXPECT_EQ(p->fin(), QDate(2026, 3, 18));
    const DonneesProfit& d = p->donnees();
    // The days with a counted sale are 18, 10 and 1 March, newest first. The expenses of 5 March
    // add no day.
    ASSERT_EQ(d.jours.size(), 3);
    EXPECT_EQ(d.jours[0].date, "2026-03-18");
    EXPECT_EQ(d.jours[2].date, "2026-03-01");
    EXPECT_DOUBLE_EQ(d.jours[0].totaux.value("USD"), 5);
    EXPECT_DOUBLE_EQ(d.profit.value("USD"), 20);   // 5 + 15 (blank currency)
    EXPECT_DOUBLE_EQ(d.profit.value("USD "), 2);
    EXPECT_DOUBLE_EQ(d.profit.value("FC"), 40);
    EXPECT_DOUBLE_EQ(d.charges.value("FC"), 15);
    EXPECT_DOUBLE_EQ(d.charges.value("EUR"), 8);
    // The summary shows a block for the currency with charges only: a negative net.
    EXPECT_EQ(trouver<QLabel>(trouver<QWidget>(p, "ligne_Bénéfice net_EUR"), "valeur")->text(), "-8.00 EUR");
    // 40 of profit less 15 of charges.
    EXPECT_EQ(trouver<QLabel>(trouver<QWidget>(p, "ligne_Bénéfice net_FC"), "valeur")->text(), "25.00 FC");

    // All branches: the other branch counts too.
    p->definirSuccursale("", "Toutes les succursales");
    recharger(p);
    EXPECT_DOUBLE_EQ(p->donnees().profit.value("USD"), 25);
    // An empty period: no summary, the empty text.
    p->definirPeriode(QDate(2025, 1, 1), QDate(2025, 1, 31));
    recharger(p);
    EXPECT_TRUE(trouver<QWidget>(p, "aucunBenefice")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(p, "resumeBenefices")->isVisible());
    // With nothing to export, the button answers with a message and the report dialog must not
    // open.
    cliquer(p, "rapportPdf");
    EXPECT_TRUE(f->aAffiche("Aucune donnée à exporter sur cette période."));
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
}

TEST_F(Benefices, LesDatesChoisiesSeSuiventEtLeRetourReconstruitLAccueil)
{
    ProfitChart* p = ouvrirProfits();
    // Picks a date the way a user does, then waits for the reload that the validation itself
    // starts; hence the count is taken just before that click.
    auto choisir = [&](const char* champ, QDate date) {
        cliquer(p, champ);
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("choixDate")) != nullptr; }));
        trouver<QCalendarWidget>(d, "calendrier")->setSelectedDate(date);
        const int n = p->chargementsTermines();
        cliquer(d, "validerDate");
        ASSERT_TRUE(attendreQue([&] { return p->chargementsTermines() > n; }));
    };
    // The 25th is later than the end of the period, the 18th, so the end moves with the start and
    // the period never runs backwards.
    choisir("champDu", QDate(2026, 3, 25));
    EXPECT_EQ(p->debut(), QDate(2026, 3, 25));
    EXPECT_EQ(p->fin(), QDate(2026, 3, 25));
    // The other way round: an end before the start pulls the start back to the 2nd.
    choisir("champAu", QDate(2026, 3, 2));
    EXPECT_EQ(p->debut(), QDate(2026, 3, 2));
    EXPECT_EQ(p->fin(), QDate(2026, 3, 2));
    EXPECT_EQ(trouver<QPushButton>(p, "champAu")->text(), "Au\n02/03/2026");
    cliquer(p, "moisEnCours");
    EXPECT_EQ(p->debut(), QDate(2026, 3, 1));
    // `ouvrirProfits` pushed no dashboard, so going back has to open one rather than uncover it.
    cliquer(p, "retour");
    EXPECT_EQ(f->route(), "Dashboard");
}

TEST_F(Benefices, EnLigneLesChampsEnvoyesEtLeRefusDuServeur)
{
    // Set before the screen opens, because opening it already runs the first load.
    prefs().setString("internet_only", "oui");
    auto& db = demo::tableau::base(serveur());
    // The rows go to the demo server's base and none to the local tables, so the figures can only
    // come from its answers. The sale of the 18th at 23:59:59 gives 10 - 4 = 6; that of the 19th
    // is past the end.
    db.execute("INSERT INTO ventes (produit, date_operation, devise, tot_pv, tot_pa, remise, status, idm, id_suc)"
               " VALUES ('x', '2026-03-18 23:59:59', 'USD', 10, 4, 0, '0', 'M1', 'S1'), ('x', '2026-03-19', 'USD', 9, 0, 0, '0', 'M1', 'S1')");
    db.execute("INSERT INTO depenses (date_operation, devise, montant, type_depense, status, idm, id_suc)"
               " VALUES ('2026-03-18', 'USD', 2, 'Charge', '0', 'M1', 'S1')");
    ProfitChart* p = ouvrirProfits();
    EXPECT_DOUBLE_EQ(p->donnees().profit.value("USD"), 6);
    EXPECT_DOUBLE_EQ(p->donnees().charges.value("USD"), 2);
    // One load makes two requests, the profit first and the charges next. The bounds travel as
    // plain days, without a time.
    const auto reqs = serveur().requetesVers("/zolt/mob/api_chartprofit.php");
    ASSERT_EQ(reqs.size(), 2);
    EXPECT_EQ(reqs[0].champ("action"), "get_profit");
    EXPECT_EQ(reqs[0].champ("date_debut"), "2026-03-01");
    EXPECT_EQ(reqs[0].champ("date_fin"), "2026-03-18");
    EXPECT_EQ(reqs[0].champ("id_suc"), "S1");
    EXPECT_EQ(reqs[1].champ("action"), "get_charges");
    EXPECT_EQ(reqs[1].champ("date_fin"), "2026-03-18");

    // A refused load still counts as finished, which lets `recharger` return. It must show the
    // server's own words, keep the figures already on screen and end the loading state.
    serveur().forcer("/zolt/mob/api_chartprofit.php", demo::Reponse::erreur("Accès refusé pour ce marchand"));
    recharger(p);
    EXPECT_TRUE(f->aAffiche("Erreur chargement bénéfices: Accès refusé pour ce marchand")) << f->messages().join("|").toStdString();
    EXPECT_DOUBLE_EQ(p->donnees().profit.value("USD"), 6);
    EXPECT_FALSE(p->chargement());
}

TEST_F(Benefices, LeRapportSurPlusieursPagesEtSaSauvegarde)
{
    prefs().setString("adresse", "");
    prefs().setString("telephone", "0812345678");
    // Same name as the company set by the fixture, to check that the heading prints it once.
    prefs().setString("nomsuccursale", "Boutique Kasa");
    // Eighty days from 1 January end on 21 March, enough rows to spread the table over several
    // pages.
    for (int i = 0; i < 80; ++i) {
        const QString jour = QDate(2026, 1, 1).addDays(i).toString("yyyy-MM-dd");
        vendre(jour, "USD", 10 + i, 5);
        // FC is sold every other day only, 2000 - 500 = 1500 each time, so the days between have
        // an empty FC cell.
        if (i % 2 == 0) vendre(jour, "FC", 2000, 500);
    }
    bdd().insert("depenses", {{"date_operation", "2026-01-05"}, {"devise", "EUR"}, {"montant", 8}, {"type_depense", "Charge"}, {"status", 0},
                              {"idm", "M1"}, {"id_suc", "S1"}});
    ProfitChart* p = ouvrirProfits();
    // The default period would stop at the 18th and start in March; the explicit one takes in all
    // 80 days.
    p->definirPeriode(QDate(2026, 1, 1), QDate(2026, 3, 21));
    p->definirSuccursale("", "Toutes les succursales");
    recharger(p);
    ASSERT_EQ(p->donnees().jours.size(), 80);
    const QByteArray pdf = p->_generateProfitPdf();
    EXPECT_GE(pagesPdf(pdf), 3);
    const QSizeF a4 = taillePagePdf(pdf);
    // A4 in PDF points, 1/72 inch: 210 mm is about 595 and 297 mm about 842.
    EXPECT_NEAR(a4.width(), 595, 1);
    EXPECT_NEAR(a4.height(), 842, 1);
    const QString texte = pdftotext(pdf);
    EXPECT_TRUE(texte.contains("Boutique Kasa"));
    EXPECT_EQ(texte.count("Boutique Kasa"), 1) << "le nom de la succursale égal à l'entreprise n'est pas répété";
    // Runs of spaces and line breaks become one space, so a label and its value match however the
    // extraction laid them out.
    const QString plat = texte.simplified();
    // All white space is removed before the title is searched, so gaps extracted between its
    // letters do not matter.
    EXPECT_TRUE(QString(texte).remove(QRegularExpression("\\s")).contains("RAPPORTDESBÉNÉFICES"));
    EXPECT_FALSE(texte.contains("Adresse"));
    EXPECT_TRUE(plat.contains("Tél: 0812345678")) << plat.left(400).toStdString();
    EXPECT_TRUE(plat.contains("Succursale: Toutes"));
    EXPECT_TRUE(plat.contains("Jours: 80"));
    EXPECT_TRUE(plat.contains("Période: 01/01/2026 → 21/03/2026"));
    EXPECT_TRUE(texte.contains("ZOLT par Norvanta • Page 1/" + QString::number(pagesPdf(pdf))) || texte.contains("Page 1/"));
    // A day without FC shows "-"; amounts are French; the header repeats on every page.
    EXPECT_GE(texte.count(QRegularExpression("Date\\s+FC\\s+USD")), pagesPdf(pdf));
    EXPECT_TRUE(texte.contains("1 500,00"));
    EXPECT_TRUE(texte.contains("Bénéfice net"));
    EXPECT_TRUE(texte.contains("(EUR)"));
    // The EUR charge without a sale again gives a negative net; the report writes it with a space
    // after the sign and a comma, unlike the screen's "-8.00 EUR".
    EXPECT_TRUE(texte.contains("- 8,00"));

    // "Sauvegarder" writes the copy in Norvanta and shows it.
    cliquer(p, "rapportPdf");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    cliquer(d, "sauvegarder");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LirePDF" || qobject_cast<LirePDF*>(f->courant()); }));
    const QStringList copies = QDir(Dossiers::norvanta()).entryList({"rapportBenefices_*.pdf"});
    ASSERT_EQ(copies.size(), 1);
    // The name carries the fixed clock, 18 March 2026 at 10:30:00, as yyMMdd_HHmmss.
    EXPECT_EQ(copies.first(), "rapportBenefices_260318_103000.pdf");
}

TEST_F(Benefices, LaVueDesSuccursalesDeLAdministrateur)
{
    bdd().insert("succursal", {{"idm", "M1"}, {"id_suc", "S1"}, {"nom_succursal", "Principale"}, {"secteur", "VENTE EN GROS ET DETAIL"}});
    bdd().insert("succursal", {{"idm", "M1"}, {"id_suc", "P9"}, {"nom_succursal", "Parking Nord"}, {"secteur", "PARKING"}});
    // The only sale is in the branch not signed in to, so its 10 USD can appear only when all
    // branches are added up.
    vendre(jour(), "USD", 10, 0, 0, "P9");
    Dashboard* d = ouvrir();
    // Opens the branch sheet from the dashboard's title and touches the line bearing these words;
    // the sheet is waited for, as it may not be there right after the click.
    auto toucher = [&](const QString& mots) {
        cliquer(qobject_cast<Dashboard*>(f->courant()), "titreSuccursale");
        FeuilleBas* feuille = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (feuille = f->superpose<FeuilleBas>("FeuilleChoisirSuccursale")) != nullptr; }));
        toucherLigne(trouver<QListWidget>(feuille, "listeSuccursales"), mots);
    };
    toucher("Toutes les succursales");
    // Waits for the name and the end of the loading together: the name alone could be right while
    // the old figures are still shown.
    ASSERT_TRUE(attendreQue([&] { return d->nomAffiche() == "Toutes les succursales" && !d->chargementFigures(); }));
    EXPECT_EQ(d->nomAffiche(), "Toutes les succursales");
    // Viewing all branches is only a view: the stored branch stays S1, whereas picking a real
    // branch below rewrites the preferences.
    EXPECT_EQ(prefs().texte("idsuc"), "S1");
    EXPECT_TRUE(d->figures().total_benefices.contains("10.00USD")) << d->figures().total_benefices.toStdString();
    // The tick stays on "Toutes" when the sheet opens again.
    cliquer(d, "titreSuccursale");
    FeuilleBas* feuille = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (feuille = f->superpose<FeuilleBas>("FeuilleChoisirSuccursale")) != nullptr; }));
    auto* liste = trouver<QListWidget>(feuille, "listeSuccursales");
    // The branch in view carries the tick.
    EXPECT_EQ(liste->item(0)->data(Qt::AccessibleDescriptionRole).toString(), "sélectionnée");
    EXPECT_TRUE(liste->item(2)->data(Qt::AccessibleDescriptionRole).toString().isEmpty());
    // Closed first, because `toucher` opens a sheet of its own from the title.
    feuille->fermer();
    // A parking branch: stored, and its home opens.
    toucher("Parking Nord");
    // The branch's sector decides which home opens: PARKING leads to the parking one instead of
    // this dashboard.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardParkingScreen"; })) << f->route().toStdString();
    EXPECT_EQ(prefs().texte("idsuc"), "P9");
    EXPECT_EQ(prefs().texte("nomsuccursale"), "Parking Nord");
    EXPECT_EQ(prefs().texte("secteur"), "PARKING");
}

TEST_F(Benefices, LaListeDesSuccursalesEnLigneEtSansSuccursale)
{
    Dashboard* d = ouvrir();
    // Offline the list comes from the local table, which has no branch in this test: the result is
    // empty, not an error.
    EXPECT_TRUE(attendre(d->_loadSuccursalesList()).isEmpty());
    prefs().setString("internet_only", "oui");
    // Destroys the first window and its dashboard, so `d` must not be used until it is assigned
    // again.
    f.reset();
    d = ouvrir();
    serveur().forcer("/zolt/mob/api_succursal.php",
                     demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{QJsonObject{{"id", 41}, {"nom_succursal", "Annexe"}}}}}));
    // The server's row has neither `id_suc` nor `secteur`: its numeric `id` stands in for the
    // first, as text, and the second reads as empty.
    const auto l = attendre(d->_loadSuccursalesList());
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("id_suc").toString(), "41");
    EXPECT_EQ(l[0].value("secteur").toString(), "");
}

TEST_F(Benefices, LaFeuilleDeSoinsPartALImprimanteDesDocuments)
{
    prefs().setString("secteur", "HOPITAL");
    prefs().setString("adresse", "12 av. du Commerce");
    // Adds a care row where only the fields that decide its place in the list vary; "no" is the
    // text stored for an unset value.
    auto soin = [](const char* patient, const char* chambre, const char* fin, QVariant status, const char* etat, const char* suc = "S1") {
        bdd().insert("soins", {{"patient", patient}, {"codechambre", chambre}, {"codelit", "L1"}, {"date_fin", fin}, {"heures", "8h, 20h"},
                               {"description", "Paracétamol"}, {"dosage", "500 mg"}, {"forme_pharmac", "comprimé"}, {"medecin", "Inf. Lusamba"},
                               {"frequence", "2 fois/jour"}, {"status", status}, {"etat", etat}, {"idm", "M1"}, {"id_suc", suc}});
    };
    // The end date is inclusive: care ending today is still to be given, care that ended yesterday
    // is not, and an end of "no" means it goes on.
    soin("Patient Aujourdhui", "B2", "2026-03-18", "no", "no");
    soin("Patient Hier", "A1", "2026-03-17", "no", "no");
    soin("Patient Sans Fin", "A2", "no", "no", "no");
    // These three end in April, so the date cannot exclude them: the status, the archived state
    // and the other branch each have to do it alone.
    soin("Patient Supprime", "A3", "2026-04-01", "1", "no");
    soin("Patient Sorti", "A4", "2026-04-01", "no", "archive");
    soin("Patient Autre", "A5", "2026-04-01", "no", "no", "S2");
    const Lignes l = soinsAAdministrer(bdd(), "M1", "S1", jour());
    QStringList patients;
    for (const auto& r : l) patients << r.value("patient").toString();
    // Room A2 comes before room B2 although its row was inserted later, so the list does not
    // follow insertion order.
    EXPECT_EQ(patients, QStringList({"Patient Sans Fin", "Patient Aujourdhui"}));

    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    // The network and the chosen printer must be in place before the menu entry is touched, since
    // that entry prints directly.
    ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, ipp.port(), portLibre()));
    ImprimantesChoisies::choisirDocument("ipp://127.0.0.1:631/ipp/print");
    ouvrir();
    entreeMenu(f->courant(), "menuDashboard", "Administration des soins");
    // The job arrives some time after the click, once the sheet is built and sent, hence the
    // longer limit of 30 seconds.
    ASSERT_TRUE(attendreQue([&] { return !ipp.travaux().isEmpty(); }, 30000));
    // Reads the document the printer received, so the menu entry, the filtering and the sending
    // are checked together, not just the query called above.
    QFile travail(ipp.travaux().first());
    ASSERT_TRUE(travail.open(QIODevice::ReadOnly));
    const QString texte = pdftotext(travail.readAll());
    EXPECT_TRUE(texte.contains("Liste des soins à administrer"));
    EXPECT_TRUE(texte.contains("Adresse: 12 av. du Commerce"));
    EXPECT_TRUE(texte.contains("Patient Aujourdhui"));
    EXPECT_TRUE(texte.contains("Posologie"));
    EXPECT_FALSE(texte.contains("Patient Supprime"));
    EXPECT_FALSE(texte.contains("Patient Sorti"));
}
}
}
