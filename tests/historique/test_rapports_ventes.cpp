// The sales and receipts report: named queries on the device and on the server, assembly per
// currency, the landscape document and its failures.
#include "components/barre_message.h"
#include "historique/requetes_rapports.h"
#include "historique/sales_report_service.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QBuffer>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {

QString lu(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ').simplified(); }

class RapportVentes : public ZoltTest {
protected:
    // The expected figures rest on these rows. In branch S1 the period from 1 to 31 March holds
    // two FC sales, one USD sale, one deleted line and a receipt of 700 FC. The remaining rows
    // each test a way of being wrongly included.
    void SetUp() override
    {
        ZoltTest::SetUp();
        // Single-digit hour, minute and second show two formats: the document prints "9:5:7" while
        // the saved file's name uses "090507".
        Horloge::fixer(QDateTime(QDate(2026, 4, 2), QTime(9, 5, 7)));
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nomsuccursale", "Centre");
        p.setString("nom", "Agent Un");
        p.setString("role", "Admin");
        p.setString("entreprise", "Boutique Alpha");
        p.setString("adresse", "Av. du Port 4");
        p.setString("telephone", "0990000000");
        p.setString("devise", "FC");
        p.setString("taux", "2800");
        // Sold for 2 * 1500 - 100 = 2900, bought for 2 * 1000 = 2000, so the profit is 900.
        vente("Riz", {{"qte", 2}, {"pa", 1000}, {"pv", 1500}, {"remise", 100}, {"date_operation", "2026-03-10 09:00:00"}, {"client", "Kabila"},
                      {"facture", "F1"}, {"id_user", "a@x.cd"}});
        // The last day of the period at an evening hour, sold by the wholesale unit.
        vente("Riz", {{"qte", 1}, {"qte_vente", 3}, {"unite_vente", "gros"}, {"pa", 1000}, {"pv", 1500}, {"tva", 50},
                      {"date_operation", "2026-03-31 18:30:00"}, {"client", "Mobutu"}, {"facture", "F2"}, {"id_user", "b@x.cd"}});
        vente("Huile", {{"qte", 4}, {"pa", 2}, {"pv", 3}, {"devise", "USD"}, {"date_operation", "2026-03-15"}, {"facture", "F3"}, {"id_user", "a@x.cd"}});
        // Status 1 sends the line to the deleted group, with the person and time of the deletion.
        // It carries no id_user, which matters when a cashier is chosen.
        vente("Sucre", {{"qte", 1}, {"pa", 300}, {"pv", 500}, {"status", "1"}, {"delete_user", "Agent Un"}, {"delete_time", "2026-03-12 à 10:00"},
                        {"date_operation", "2026-03-12"}, {"facture", "F4"}});
        // Seen only when all branches are asked for, where it is the third Riz line.
        vente("Riz", {{"qte", 10}, {"pa", 1000}, {"pv", 1500}, {"id_suc", "S2"}, {"date_operation", "2026-03-11"}, {"facture", "F5"}});
        // A branch id that a LIKE would take for S1; a line without branch; a line after the period.
        vente("Fantome", {{"qte", 1}, {"pv", 999}, {"id_suc", "s1"}, {"date_operation", "2026-03-11"}, {"facture", "F6"}});
        vente("SansBranche", {{"qte", 1}, {"pv", 777}, {"id_suc", QVariant()}, {"date_operation", "2026-03-11"}, {"facture", "F7"}});
        // One second after midnight on the day that follows the period.
        vente("Tard", {{"qte", 1}, {"pv", 111}, {"date_operation", "2026-04-01 00:00:01"}, {"facture", "F8"}});
        // Receipts are separate from sales. One per branch and per currency shows which branch
        // filter was applied.
        paiement(700, "FC", "S1", "Kabila", "F1");
        paiement(5, "USD", "S2", "Tshala", "F9");
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Inserts a sale with usual values that autres may replace. The total is worked out last, from
    // the final quantity and price.
    void vente(const QString& produit, const QVariantMap& autres)
    {
        QVariantMap v{{"produit", produit}, {"devise", "FC"}, {"client", "Client"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                      {"remise", 0}, {"tva", 0}, {"id_categorie", ""}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        // Based on qte, not qte_vente. The wholesale line thus stores 1 * 1500, while the report
        // must find 3 * 1500 + 50, so its figure cannot be a plain copy of this column.
        v["tot_pv"] = v.value("qte").toDouble() * v.value("pv").toDouble();
        bdd().insert("ventes", v);
    }
    void paiement(double montant, const QString& devise, const QString& suc, const QString& client, const QString& facture)
    {
        bdd().insert("journaliers", {{"montant", montant}, {"devise", devise}, {"id_suc", suc}, {"client", client}, {"facture", facture},
                                     {"idm", "M1"}, {"status", "0"}, {"date_operation", "2026-03-20"}});
    }
    // The device's rows become the server's, and the device forgets them.
    void passerEnLigne()
    {
        // The names go straight into the SQL text, as a table name cannot be a bound parameter;
        // they come from this fixed list. Each table is copied before it is emptied.
        for (const char* t : {"ventes", "journaliers"}) {
            QJsonArray a;
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)))) a.append(QJsonObject::fromVariantMap(l));
            demo::lignes_recues::stocker(serveur(), QLatin1String(t), "M1", a);
            bdd().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        prefs().setString("internet_only", "oui");
    }
    // The values fill the structure by position: start, end, summary choice, cashier, branch id,
    // branch name. An empty branch id stands for all branches and leaves the name empty too.
    static SelectionRapportVentes selection(const QString& suc = "S1", const QString& caissier = "tous", const QString& synthese = "")
    {
        return {"2026-03-01", "2026-03-31", synthese, caissier, suc, suc.isEmpty() ? QString() : QStringLiteral("Centre")};
    }
    SalesReportData donnees(const SelectionRapportVentes& s) { return attendre(SalesReportService::assembler(s)); }
};

// Gives "currency:product" for each line, or the fee's name in layouts without products. Sorting
// removes the order of the source, while a list, unlike a set, keeps repeated lines countable.
QStringList produits(const SalesReportData& d, const GroupesDevise& g)
{
    Q_UNUSED(d);
    QStringList p;
    for (const auto& [devise, lignes] : g)
        for (const auto& l : lignes) p << devise + ":" + (l.contains("produit") ? l.value("produit").toString() : l.value("frais").toString());
    p.sort();
    return p;
}

TEST_F(RapportVentes, UnknownNamesAndWrongCountsHaveNoStatement)
{
    // The whole name must match a known one, so extra SQL after a valid name finds nothing.
    EXPECT_FALSE(requetes_rapports::sql("ventes_detail; DROP TABLE ventes", 4));
    // The number of parameters is checked with the name: avances_periode exists with 4 and
    // ventes_client with 5, as the loop below confirms.
    EXPECT_FALSE(requetes_rapports::sql("avances_periode", 5));
    EXPECT_FALSE(requetes_rapports::sql("ventes_client", 4));
    for (const QString& n : requetes_rapports::noms()) EXPECT_TRUE(requetes_rapports::sql(n, n == "ventes_client" ? 5 : 4)) << n.toStdString();
    // The server refuses a name outside its table rather than running anything of the request.
    passerEnLigne();
    SourceRapportsServeur s("Erreur API rapport");
    try {
        attendre(s.requete("SELECT * FROM comptes", {"M1", "%", "2026-03-01", "2026-03-31"}));
        // Reached only if no exception came, so a server that answered would fail the test.
        FAIL() << "un nom inconnu doit être refusé";
    } catch (const std::runtime_error& e) {
        // The server's own reason reaches the caller through the exception, word for word.
        EXPECT_STREQ(e.what(), "Rapport inconnu");
    }
}

// Each layout and summary choice gives the same figures on the device and through the server.
TEST_F(RapportVentes, DeviceAndServerGiveTheSameFigures)
{
    struct Cas {
        const char* secteur;
        const char* synthese;
    };
    // Products and fees are both covered, with and without summary. The order matters: the checks
    // after the loop refer to these cases by index.
    const Cas cas[] = {{"COMMERCE", "non"}, {"COMMERCE", "oui"}, {"ECOLE", "non"}, {"HOPITAL", "oui"}};
    QList<SalesReportData> locales;
    for (const Cas& c : cas) {
        // The layout follows this preference, so it must be set before every assembly, on the
        // device and again online.
        prefs().setString("secteur", c.secteur);
        locales << donnees(selection("S1", "tous", c.synthese));
    }
    // All device results must be ready by now, since this empties the tables they come from.
    passerEnLigne();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cas[i].secteur + std::string(" ") + cas[i].synthese);
        prefs().setString("secteur", cas[i].secteur);
        const SalesReportData en = donnees(selection("S1", "tous", cas[i].synthese));
        const SalesReportData& lo = locales[i];
        // Makes sure the second series really takes the server's path and is not the device
        // compared with itself.
        EXPECT_TRUE(SalesReportService::enLigne());
        EXPECT_EQ(produits(en, en.vendues), produits(lo, lo.vendues));
        EXPECT_EQ(produits(en, en.supprimees), produits(lo, lo.supprimees));
        // Stops here if the currencies differ, since the loop looks up each device currency in
        // both maps.
        ASSERT_EQ(en.totauxVendus.keys(), lo.totauxVendus.keys());
        for (const QString& d : lo.totauxVendus.keys()) {
            EXPECT_DOUBLE_EQ(en.totauxVendus[d].totalVente, lo.totauxVendus[d].totalVente) << d.toStdString();
            EXPECT_DOUBLE_EQ(en.totauxVendus[d].montant, lo.totauxVendus[d].montant) << d.toStdString();
            EXPECT_DOUBLE_EQ(en.totauxVendus[d].profit, lo.totauxVendus[d].profit) << d.toStdString();
        }
        EXPECT_EQ(en.totauxPaiements, lo.totauxPaiements);
    }
    // The product detail figures themselves: quantities in the sale unit, discounts and VAT.
    const SalesReportTotals fc = locales[0].totauxVendus.value("FC");
    // 2 from the first sale and 3 from the wholesale one, whose qte_vente replaces its qte of 1.
    EXPECT_DOUBLE_EQ(fc.quantite, 5);
    // 2900 + 4550 = 7450: the discount is taken off and the VAT is added.
    EXPECT_DOUBLE_EQ(fc.totalVente, 2 * 1500 - 100 + 3 * 1500 + 50);
    EXPECT_DOUBLE_EQ(fc.totalAchat, 5000);
    // The second line earns 3 * (1500 - 1000) = 1500. Its VAT of 50 is in the sales total but not
    // in the profit.
    EXPECT_DOUBLE_EQ(fc.profit, 900 + 1500);
    EXPECT_DOUBLE_EQ(locales[0].totauxVendus.value("USD").totalVente, 12);
    EXPECT_DOUBLE_EQ(locales[0].totauxPaiements.value("FC"), 700);
    EXPECT_EQ(locales[0].vendues.first().first, "FC");
    // The sector also changes the word used for the person on the line.
    EXPECT_EQ(locales[2].personne, "Apprenant");
    EXPECT_EQ(locales[3].personne, "Patient");
    // Fee layouts carry their total in montant, with the same amounts as the product layout: 7450.
    EXPECT_DOUBLE_EQ(locales[2].totauxVendus.value("FC").montant, 2900 + 4550);
    // Summary: one line per product whatever its invoices.
    EXPECT_EQ(produits(locales[1], locales[1].vendues), (QStringList{"FC:Riz", "USD:Huile"}));
}

// The same checks run on the device and then on the server, which must apply the same branch rule.
TEST_F(RapportVentes, ABranchIsMatchedExactlyAndAllBranchesKeepLinesThatHaveOne)
{
    for (bool enLigne : {false, true}) {
        SCOPED_TRACE(enLigne ? "serveur" : "appareil");
        if (enLigne) passerEnLigne();
        const SalesReportData une = donnees(selection("S1"));
        // This line's branch is "s1". SQLite's LIKE ignores the case of ASCII letters, so a chosen
        // branch needs an exact comparison.
        EXPECT_FALSE(produits(une, une.vendues).contains("FC:Fantome"));
        const SalesReportData toutes = donnees(selection(""));
        // All branches are expressed as the pattern "%", which does match "s1".
        EXPECT_EQ(toutes.motifSuccursale, "%");
        EXPECT_EQ(toutes.libelleSuccursale, "Toutes les succursales");
        const QStringList p = produits(toutes, toutes.vendues);
        EXPECT_TRUE(p.contains("FC:Fantome"));
        // Invoices F1, F2 and F5, the last from branch S2.
        EXPECT_EQ(p.count("FC:Riz"), 3);
        // Its branch is NULL, and in SQL NULL LIKE '%' is not true, so the line drops out even
        // with all branches.
        EXPECT_FALSE(p.contains("FC:SansBranche"));
        EXPECT_FALSE(p.contains("FC:Tard"));
        EXPECT_DOUBLE_EQ(toutes.totauxPaiements.value("USD"), 5);
    }
}

TEST_F(RapportVentes, ACashierFiltersSoldAndDeletedLinesButNotPayments)
{
    const SalesReportData d = donnees(selection("S1", "b@x.cd"));
    // This cashier sold invoice F2 only.
    EXPECT_EQ(produits(d, d.vendues), QStringList{"FC:Riz"});
    // The deleted line names no seller, so it goes once a cashier is chosen.
    EXPECT_TRUE(d.supprimees.isEmpty());
    // The receipt stays whole: the cashier choice does not reach the payments.
    EXPECT_DOUBLE_EQ(d.totauxPaiements.value("FC"), 700);
}

TEST_F(RapportVentes, UsdEquivalentsOnlyWhenEverySoldLineIsInFrancs)
{
    prefs().setString("convertir_total_usd", "oui");
    EXPECT_FALSE(donnees(selection("S1")).equivalentsUsd);   // FC and USD
    // The odd spacing and case check that the test for francs ignores both.
    bdd().execute("UPDATE ventes SET devise = ' fc ' WHERE devise = 'USD'");
    const SalesReportData d = donnees(selection("S1"));
    EXPECT_TRUE(d.equivalentsUsd);
    // "FC" and " fc " both count as francs, yet they remain two separate groups.
    EXPECT_EQ(d.vendues.size(), 2);   // groups keep the stored value
    prefs().setString("taux", "pas un nombre");
    // Without a readable rate there is nothing to convert with, so the equivalents are dropped,
    // not computed with a wrong rate.
    EXPECT_FALSE(donnees(selection("S1")).equivalentsUsd);
}

TEST_F(RapportVentes, TheDocumentIsLandscapeWithItsTablesAndDeletedLinesOnTheirOwnPage)
{
    prefs().setString("convertir_total_usd", "oui");
    // Needed for the wording "Vendu. en gros" expected below.
    prefs().setString("vente_gros_detail", "oui");
    // The USD sale becomes an FC one with its amount of 12 unchanged. With a single currency in
    // francs, the equivalents at the rate of 2800 can appear.
    bdd().execute("UPDATE ventes SET devise = 'FC'");
    const QByteArray pdf = SalesReportService::document(donnees(selection("S1")));
    const QSizeF taille = taillePagePdf(pdf);
    // A4 in points with the sides swapped, hence landscape.
    EXPECT_NEAR(taille.width(), 841.89, 1);
    EXPECT_NEAR(taille.height(), 595.28, 1);
    EXPECT_EQ(pagesPdf(pdf), 2);
    const QString t = lu(pdf);
    for (const char* attendu : {"Boutique Alpha", "Succursale: Centre", "Rapport des Ventes - Recettes", "Caisse: tous", "Agent: Agent Un",
                                "Date: 2026-04-02 9:5:7", "Période: 2026-03-01 - 2026-03-31", "TOTAL FC", "SYNTHÈSE TOTAUX PAR DEVISE",
                                "Total Général", "≈ USD (taux 2800.0)", "Rapport des Ventes / Recettes Supprimées", "VENTES / RECETTES SUPPRIMÉES",
                                "Supprimé par", "2026-03-12 à 10:00", "Vendu. en gros"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // Grand total in francs: sales 7 450 + 12 (now FC) + advances 700.
    EXPECT_TRUE(t.contains("8 162,00")) << t.toStdString();
    // The deleted lines start the second page.
    QTemporaryDir dir;
    QFile f(dir.path() + "/r.pdf");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    // Closing flushes the data to disk; pdftotext, a separate process, could otherwise read an
    // incomplete file.
    f.close();
    QProcess p;
    // -f 2 -l 2 limits the text to the second page.
    p.start("pdftotext", {"-raw", "-f", "2", "-l", "2", f.fileName(), "-"});
    ASSERT_TRUE(p.waitForFinished());
    const QString deux = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(deux.contains("Sucre"));
    // Huile was sold, so its absence shows that the sold table does not run on to this page.
    EXPECT_FALSE(deux.contains("Huile"));
}

// The sold lines read a row at a time from the tables, as the document walks them, give the
// document of the lines loaded whole, in every layout: the same groups in the same order (a line
// without currency in the default one's), the same lines, sub-totals and summary.
TEST_F(RapportVentes, TheLinesReadRowByRowGiveTheDocumentOfTheLinesLoadedWhole)
{
    // A NULL currency must join the FC group when lines are read one by one, just as it does when
    // they are loaded whole.
    vente("Sel", {{"qte", 3}, {"pv", 40}, {"devise", QVariant()}, {"date_operation", "2026-03-18"}, {"facture", "F10"}, {"id_user", "b@x.cd"}});
    // A third currency, dated early in the month, makes the order of the groups worth checking.
    vente("Savon", {{"qte", 2}, {"pv", 7}, {"devise", "EUR"}, {"date_operation", "2026-03-02"}, {"facture", "F11"}, {"id_user", "a@x.cd"}});
    SourceRapportsLocale source(DatabaseService::instance());
    struct Cas {
        const char* nom;
        SelectionRapportVentes selection;
        QString secteur;
    };
    const Cas cas[] = {{"détail", selection("S1"), "COMMERCE"},
                       {"synthèse", selection("S1", "tous", "oui"), "COMMERCE"},
                       {"un caissier, toutes les succursales", selection("", "a@x.cd"), "COMMERCE"},
                       {"frais", selection("S1"), "ECOLE"},
                       {"frais en synthèse", selection("S1", "tous", "oui"), "HOPITAL"}};
    for (const Cas& c : cas) {
        prefs().setString("secteur", c.secteur);
        // The reference version holds every line in memory; the next one keeps only what is needed
        // to read them later.
        const SalesReportData tenu = attendre(SalesReportService::assembler(c.selection, source));
        const SalesReportData lu_ = attendre(SalesReportService::assemblerEnFlux(c.selection, source, DatabaseService::instance()));
        // The reader for the sold lines must be set, since the groups themselves arrive empty.
        ASSERT_TRUE(lu_.lectureVendues) << c.nom;
        QStringList devises;
        for (const auto& [devise, lignes] : tenu.vendues) devises << devise;
        QStringList devisesLues;
        for (const auto& [devise, lignes] : lu_.vendues) {
            devisesLues << devise;
            // The group announces its currency, but its lines stay in the tables until the
            // document is written.
            EXPECT_TRUE(lignes.isEmpty()) << c.nom;
        }
        EXPECT_EQ(devisesLues, devises) << c.nom;
        // With a single group, the comparison of their order would prove nothing.
        EXPECT_GE(devises.size(), 2) << c.nom;
        QBuffer flux;
        flux.open(QIODevice::WriteOnly);
        // Writes to an open device, and the lines are read while it runs, so the sales tables must
        // not change between the assembly and this call.
        SalesReportService::ecrireDocument(flux, lu_);
        // -layout keeps columns and spacing, so a shifted cell shows up as well as a wrong figure.
        // The fixed clock gives both documents the same time.
        EXPECT_EQ(pdftotext(flux.data(), {"-layout"}), pdftotext(SalesReportService::document(tenu), {"-layout"})) << c.nom;
    }
}

TEST_F(RapportVentes, ColumnsFollowTheRole)
{
    // This role must not see purchase prices or profit, while the sales total stays.
    prefs().setString("role", "Caissier");
    const QString t = lu(SalesReportService::document(donnees(selection("S1"))));
    EXPECT_FALSE(t.contains("Total PA"));
    EXPECT_FALSE(t.contains("Profit"));
    EXPECT_TRUE(t.contains("Total PV"));
}

// A failed server query ends the run with its reason, instead of a report missing a part.
TEST_F(RapportVentes, AFailedQueryEndsTheRunWithAMessage)
{
    auto nav = navigateurAffiche();
    passerEnLigne();
    // Replaces the report's route alone, after the switch to online, so the run starts normally
    // and fails at its queries.
    serveur().route("/zolt/mob/api_rapport_ventes.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::erreur("Base indisponible");
    });
    QWidget* ecran = nav->currentWidget();
    // The failure is returned as false and shown on the screen; no exception leaves the call.
    const bool ok = attendre(SalesReportService::_openSalesReport(ecran, selection("S1")));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(BarreMessage::textesVisibles(ecran).contains("Rapport impossible : Base indisponible"));
    // No window offering to save or print may open after a failed run.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->objectName(), "actionsRapportVentes");
}

TEST_F(RapportVentes, TheDialogAsksForEveryFieldThenOffersTheFile)
{
    auto nav = navigateurAffiche();
    auto* d = new DialogueRapportVentes(nav->currentWidget());
    d->show();
    // Nothing is chosen yet, so the click must lead to the message and not to a run.
    QTest::mouseClick(d->findChild<QPushButton*>("genererRapportVentes"), Qt::LeftButton);
    EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(d).contains("Veuillez remplir tous les champs!"); }));
    EXPECT_NE(d->findChild<QWidget*>("champSuccursale"), nullptr);
    d->choisirDebut(QDate(2026, 3, 1));
    d->choisirFin(QDate(2026, 3, 31));
    d->choisirCaissier("tous");
    QTest::mouseClick(d->findChild<QPushButton*>("genererRapportVentes"), Qt::LeftButton);
    QWidget* actions = nullptr;
    // The actions come in a window of their own, not inside the dialog, so they are sought by name
    // among the top-level widgets.
    ASSERT_TRUE(attendreQue([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "actionsRapportVentes" && w->isVisible()) actions = w;
        return actions != nullptr;
    }));
    // The run counts as under way while the actions window is open, and the disabled button
    // prevents a second one.
    EXPECT_TRUE(d->generation());
    EXPECT_FALSE(d->findChild<QPushButton*>("genererRapportVentes")->isEnabled());
    QTest::mouseClick(actions->findChild<QPushButton*>("sauvegarderRapport"), Qt::LeftButton);
    // The name holds the fixed clock as year, month, day, then hour, minute, second: 2 April 2026
    // at 09:05:07 gives 260402_090507.
    const QString copie = Dossiers::documents() + "/Norvanta/rapport_ventes_260402_090507.pdf";
    EXPECT_TRUE(QFile::exists(copie));
    QTest::mouseClick(actions->findChild<QPushButton*>("annulerRapport"), Qt::LeftButton);
    // Closing the actions window is what ends the run and frees the dialog.
    EXPECT_TRUE(attendreQue([&] { return !d->generation(); }));
    EXPECT_TRUE(d->isVisible());   // ready for another run
    delete d;
}

// Device and server hold different users, so the name returned tells which source was read.
TEST_F(RapportVentes, TheUsersComeFromTheLoginTableOrTheServer)
{
    bdd().insert("login", {{"nom", "Ana"}, {"email", "ana@x.cd"}, {"idm", "M1"}});
    // Belongs to merchant M2 and must be left out.
    bdd().insert("login", {{"nom", "Autre"}, {"email", "o@x.cd"}, {"idm", "M2"}});
    const auto locaux = attendre(DialogueRapportVentes::chargerCaissiers("M1", false));
    // ASSERT, because the next line reads element 0.
    ASSERT_EQ(locaux.size(), 1);
    EXPECT_EQ(locaux[0].value("email").toString(), "ana@x.cd");
    // Created here if absent, so that the insert below has its table.
    serveur().stockage().exec("CREATE TABLE IF NOT EXISTS comptes (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT, nom TEXT, idm TEXT)");
    serveur().stockage().execute("INSERT INTO comptes (email, nom, idm) VALUES ('b@x.cd', 'Béa', 'M1')");
    const auto distants = attendre(DialogueRapportVentes::chargerCaissiers("M1", true));
    ASSERT_EQ(distants.size(), 1);
    EXPECT_EQ(distants[0].value("nom").toString(), "Béa");
}
}
