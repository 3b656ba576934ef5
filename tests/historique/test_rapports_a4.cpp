// The category report and the per-client report: their sheets, sources and house-style PDFs.
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "historique/rapport_ventes_client.h"
#include "historique/report_service.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {

// Turns the narrow and the ordinary no-break space into plain ones, then folds line breaks and
// runs of spaces into one space. An expected text can thus be typed with ordinary spaces and still
// match across a line break.
QString texteDe(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ').simplified(); }

class RapportsA4 : public ZoltTest {
protected:
    // The sales surround the period 1 to 18 March for merchant M1 and branch S1. Four lines count
    // (Eau, Jus, Riz at 5000, Sel); the others each differ by one thing: branch, status or date.
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 3, 18), QTime(14, 0)));   // a Wednesday
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nomsuccursale", "Centre");
        p.setString("nom", "Agent Un");
        p.setString("role", "Admin");
        p.setString("entreprise", "Boutique Alpha");
        p.setString("adresse", "Av. du Port 4");
        p.setString("devise", "FC");
        // Sales point to a category through id_enligne: a line with id_categorie "10" belongs to
        // Boissons.
        bdd().insert("categories", {{"categorie", "Boissons"}, {"id_enligne", "10"}, {"idm", "M1"}});
        bdd().insert("categories", {{"categorie", "Epicerie"}, {"id_enligne", "11"}, {"idm", "M1"}});
        vente("Eau", 1200.5, "FC", "10", "2026-03-01 07:00:00");
        // One minute before the end of the last day: a bound that stopped at the bare date
        // "2026-03-18" would lose this line, and with it the USD column.
        vente("Jus", 3, "USD", "10", "2026-03-18 23:59:00");
        // No currency and no hour: the line must still count, under FC.
        vente("Riz", 5000, "", "11", "2026-03-10");
        vente("Sel", 100, "FC", "99", "2026-03-10");                      // unknown category number
        // Same product, category and day as the line at 5000, but in branch S2. It shows up when
        // no branch is chosen: 5000 + 9000 = 14000.
        vente("Riz", 9000, "FC", "11", "2026-03-10", {{"id_suc", "S2"}});
        vente("Riz", 4000, "FC", "11", "2026-03-10", {{"status", "5"}});   // credit not yet paid
        vente("Riz", 7000, "FC", "11", "2026-02-28");
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Quantity is 1, so the unit price and the line total are the same number.
    void vente(const QString& produit, double total, const QString& devise, const QString& cat, const QString& date, const QVariantMap& autres = {})
    {
        QVariantMap v{{"produit", produit}, {"qte", 1},          {"pv", total},   {"tot_pv", total}, {"devise", devise}, {"id_categorie", cat},
                      {"idm", "M1"},        {"id_suc", "S1"},    {"status", "0"}, {"client", "Kabila"}, {"remise", 0},   {"date_operation", date}};
        // Applied after the defaults, so a key given in autres replaces the usual value, as
        // "id_suc" does for branch S2.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        bdd().insert("ventes", v);
    }
    // Hands the sales to the demo server and empties the device's table. A figure seen afterwards
    // can then come only from the server. The rows must be read before the DELETE.
    void passerEnLigne()
    {
        QJsonArray a;
        for (const auto& l : bdd().rawQuery("SELECT * FROM ventes")) a.append(QJsonObject::fromVariantMap(l));
        demo::lignes_recues::stocker(serveur(), "ventes", "M1", a);
        bdd().execute("DELETE FROM ventes");
        prefs().setString("internet_only", "oui");
    }
    // Opens the category sheet and waits until it exists and has finished loading. On a timeout it
    // may return null or a sheet still loading, so callers assert on the pointer.
    FeuilleRapportCategorie* ouvrirCategories()
    {
        ReportService::showReportModal(nav->currentWidget());
        FeuilleRapportCategorie* f = nullptr;
        // EXPECT rather than ASSERT, because a GoogleTest ASSERT returns without a value and does
        // not compile in a function that returns one.
        EXPECT_TRUE(attendreQue([&] {
            f = nav->window()->findChild<FeuilleRapportCategorie*>();
            return f && !f->chargement();
        }));
        return f;
    }
    std::unique_ptr<Navigateur> nav;
};

// Turns the ordered list of categories into a map, for lookup by name and comparison whatever the
// order. If a name came twice, the later entry would replace the earlier one.
QMap<QString, QMap<QString, double>> aplati(const DonneesCategories& d)
{
    QMap<QString, QMap<QString, double>> r;
    for (const auto& [c, m] : d.categories) r[c] = m;
    return r;
}

TEST_F(RapportsA4, CategoriesSumPaidLinesOfThePeriodOnTheDeviceAndTheServer)
{
    const QDate debut(2026, 3, 1), fin(2026, 3, 18);
    const DonneesCategories local = attendre(ReportService::fetchData("M1", "S1", false, debut, fin));
    EXPECT_EQ(local.devises, (QStringList{"FC", "USD"}));
    // Kept for the end of the test, where the server's answer must equal it category by category.
    const auto l = aplati(local);
    EXPECT_DOUBLE_EQ(l["Boissons"]["FC"], 1200.5);
    EXPECT_DOUBLE_EQ(l["Boissons"]["USD"], 3);
    EXPECT_DOUBLE_EQ(l["Epicerie"]["FC"], 5000);   // empty currency counts in FC
    // Number 99 matches no category, yet its amount is grouped under a label instead of vanishing
    // from the total.
    EXPECT_DOUBLE_EQ(l["Catégorie inconnue"]["FC"], 100);
    // 1200.5 (Eau) + 5000 (Riz) + 100 (Sel). The unpaid credit, the other branch and the February
    // line add nothing.
    EXPECT_DOUBLE_EQ(local.totaux()["FC"], 6300.5);
    // An empty branch id means every branch.
    const DonneesCategories toutes = attendre(ReportService::fetchData("M1", "", false, debut, fin));
    EXPECT_DOUBLE_EQ(aplati(toutes)["Epicerie"]["FC"], 14000);
    passerEnLigne();
    serveur().stockage().exec("CREATE TABLE IF NOT EXISTS srv_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, categorie TEXT, idm TEXT,"
                              " id_enligne TEXT, iu TEXT UNIQUE, status TEXT DEFAULT '0')");
    // The server's own ids 10 and 11 equal the id_enligne values on the device, so the same
    // id_categorie leads to the same name on both sides.
    serveur().stockage().execute("INSERT INTO srv_categories (id, categorie, idm) VALUES (10, 'Boissons', 'M1'), (11, 'Epicerie', 'M1')");
    const DonneesCategories distant = attendre(ReportService::fetchData("M1", "S1", true, debut, fin));
    EXPECT_EQ(aplati(distant), l);
    EXPECT_EQ(distant.devises, local.devises);
}

TEST_F(RapportsA4, OnlineTotalsAsTextAndRowsWithoutCurrency)
{
    // The fixed answer holds three awkward rows: a total sent as text, an empty currency, and a
    // row with no category name whose total is not a number.
    serveur().route("/zolt/mob/api_rapport_categorie.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"},
                                    {"data", QJsonArray{QJsonObject{{"categorie_nom", "A"}, {"devise", "FC"}, {"total", "1200.5"}},
                                                        QJsonObject{{"categorie_nom", "A"}, {"devise", ""}, {"total", 50}},
                                                        QJsonObject{{"devise", "USD"}, {"total", "abc"}}}}});
    });
    const DonneesCategories d = attendre(ReportService::fetchData("M1", "S1", true, QDate(2026, 3, 1), QDate(2026, 3, 2)));
    const auto a = aplati(d);
    EXPECT_DOUBLE_EQ(a["A"]["FC"], 1200.5);
    // Here the empty currency keeps its own key, unlike the device's query, which counts such
    // lines in FC.
    EXPECT_DOUBLE_EQ(a["A"][""], 50);
    // A missing name falls under the unknown label, and the unreadable "abc" counts as 0 while its
    // currency is still listed.
    EXPECT_DOUBLE_EQ(a["Catégorie inconnue"]["USD"], 0);
    // The empty currency gets no entry in the list, even though its amount stays in the category's
    // map.
    EXPECT_EQ(d.devises, (QStringList{"FC", "USD"}));
    // The 50 without currency is not added to FC, which would give 1250.5.
    EXPECT_DOUBLE_EQ(d.totaux()["FC"], 1200.5);
}

TEST_F(RapportsA4, TheSheetShowsTheMonthAndItsChipsMoveThePeriod)
{
    auto* f = ouvrirCategories();
    ASSERT_TRUE(f);
    // The sheet opens on the first day of the month of the fixed clock.
    EXPECT_EQ(f->debut(), QDate(2026, 3, 1));
    auto* table = f->findChild<QTableWidget*>("tableCategories");
    // One column for the category, then one each for FC and USD.
    EXPECT_EQ(table->columnCount(), 3);
    EXPECT_EQ(table->item(table->rowCount() - 1, 0)->text(), "TOTAL");
    EXPECT_EQ(table->item(table->rowCount() - 1, 1)->text(), "6,300.50");   // default number symbols
    EXPECT_TRUE(f->findChild<QPushButton*>("exporterCategories")->isEnabled());
    QTest::mouseClick(f->findChild<QPushButton*>("puce_week"), Qt::LeftButton);
    // The week starts on Monday: from Wednesday 18 March it goes back to the 16th. Waiting on the
    // date as well as the flag avoids accepting the state before the click took effect.
    ASSERT_TRUE(attendreQue([&] { return !f->chargement() && f->debut() == QDate(2026, 3, 16); }));
    EXPECT_EQ(f->rapide(), "week");
    EXPECT_DOUBLE_EQ(f->donnees().totaux()["USD"], 3);   // the last day counts at 23:59
    // Within 16 to 18 March the single paid line is Jus, in USD.
    EXPECT_DOUBLE_EQ(f->donnees().totaux()["FC"], 0);
    // The first argument tells which bound moves: false is the end. The 10th lies before the start
    // on the 16th, so the start is pulled back with it.
    attendre(f->changerDate(false, QDate(2026, 3, 10)));
    EXPECT_EQ(f->debut(), QDate(2026, 3, 10));   // the start follows an earlier end
    EXPECT_EQ(f->rapide(), "week");
}

// A failed fetch leaves no figures of another period to export as this one.
TEST_F(RapportsA4, AFailedFetchEmptiesTheTableAndSaysSo)
{
    auto* f = ouvrirCategories();
    // The first sheet must have figures, otherwise the empty table checked later would prove
    // nothing.
    ASSERT_TRUE(f && !f->donnees().categories.isEmpty());
    prefs().setString("internet_only", "oui");
    // The sheet sits two widgets below the one that is deleted, so f is dangling from here on.
    // Were the old sheet left alive, findChild could return it instead of the new one.
    delete f->parentWidget()->parentWidget();   // close this sheet; the next one reads the setting
    serveur().route("/zolt/mob/api_rapport_categorie.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::erreur("Service en maintenance");
    });
    auto* g = ouvrirCategories();
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->donnees().categories.isEmpty());
    EXPECT_FALSE(g->findChild<QPushButton*>("exporterCategories")->isEnabled());
    // The message may appear after the loading flag falls, hence the wait.
    EXPECT_TRUE(attendreQue([&] {
        return BarreMessage::textesVisibles(nav->currentWidget()).contains("Erreur de chargement: Service en maintenance");
    }));
}

TEST_F(RapportsA4, TheCategoryDocumentFollowsTheHouseStyle)
{
    prefs().setString("telephone", "");
    const DonneesCategories d = attendre(ReportService::fetchData("M1", "S1", false, QDate(2026, 3, 1), QDate(2026, 3, 18)));
    // The last argument is only the branch name to print. Empty, it gives "Toutes les
    // succursales", although these figures were fetched for S1.
    const QByteArray pdf = ReportService::document(d, QDate(2026, 3, 1), QDate(2026, 3, 18), QString());
    const QSizeF t = taillePagePdf(pdf);
    // A4 portrait in points: 210 mm / 25.4 * 72 = 595.28 and 297 mm gives 841.89, with one point
    // of tolerance.
    EXPECT_NEAR(t.width(), 595.28, 1);
    EXPECT_NEAR(t.height(), 841.89, 1);
    const QString texte = texteDe(pdf);
    // The three categories are Boissons, Epicerie and the unknown one. With spaces folded, a whole
    // table row such as "TOTAL 6,300.50 3.00" reads as one text, which also checks the order of
    // the columns.
    for (const char* a : {"Boutique Alpha", "Centre", "RAPPORT PAR CATÉGORIE ET DEVISE", "Adresse: Av. du Port 4", "Agent: Agent Un",
                          "Date: 2026-03-18 14:00", "Période: 01/03/2026 - 18/03/2026", "Succursale: Toutes les succursales", "Catégories: 3",
                          "Catégorie FC USD", "TOTAL 6,300.50 3.00", "6,300.50 FC", "ZOLT par Norvanta • Page 1/1"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(a))) << a << "\n" << texte.toStdString();
    EXPECT_FALSE(texte.contains("Tél"));   // an empty value leaves its item out
    // An empty company prints the product's name; a branch named as the company is not repeated.
    prefs().setString("entreprise", "");
    EXPECT_TRUE(texteDe(ReportService::document(d, QDate(2026, 3, 1), QDate(2026, 3, 18), "Centre")).startsWith("ZOLT Centre"));
}

TEST_F(RapportsA4, ALongTableRepeatsItsHeaderOnEveryPage)
{
    DonneesCategories d;
    d.devises = {"FC"};
    // Names run from "Cat 000" to "Cat 089", padded to three digits. The data is built by hand,
    // without a query, so the row count alone decides the number of pages.
    for (int i = 0; i < 90; ++i) d.categories.append({QStringLiteral("Cat %1").arg(i, 3, 10, QLatin1Char('0')), {{"FC", 10.0 * i}}});
    const QByteArray pdf = ReportService::document(d, QDate(2026, 3, 1), QDate(2026, 3, 18), "Centre");
    const int pages = pagesPdf(pdf);
    // Three pages at least give a middle page, neither first nor last, on which the header must
    // come back too.
    ASSERT_GE(pages, 3);
    const QString t = texteDe(pdf);
    EXPECT_EQ(t.count("Catégorie FC"), pages);
    // Both %1 marks take the same number: for 3 pages the text sought is "Page 3/3", the footer of
    // the last page.
    EXPECT_TRUE(t.contains(QStringLiteral("Page %1/%1").arg(pages)));
}

// Reuses the sales and the server switch of the category tests, so both reports are checked
// against the same lines.
class RapportClient : public RapportsA4 {
protected:
    RapportVentesClient* ouvrir()
    {
        RapportVentesClient::show(nav->currentWidget());
        RapportVentesClient* r = nullptr;
        // The assignment inside the condition keeps r null until the window is found, and the last
        // search leaves its result in r.
        EXPECT_TRUE(attendreQue([&] { return (r = nav->window()->findChild<RapportVentesClient*>()) != nullptr; }));
        return r;
    }
};

TEST_F(RapportClient, ListsTheClientsPaidLinesOfTheBranchUpToTheLastDay)
{
    // The first two records differ only by outer spaces and must give a single entry; the third
    // has status 1 and must not be offered.
    bdd().insert("clients", {{"client", " Kabila "}, {"idm", "M1"}, {"status", "0"}});
    bdd().insert("clients", {{"client", "Kabila"}, {"idm", "M1"}, {"status", "0"}});
    bdd().insert("clients", {{"client", "Ancien"}, {"idm", "M1"}, {"status", "1"}});
    auto* r = ouvrir();
    // The list of clients fills in after the window opens, so its content has to be awaited.
    ASSERT_TRUE(attendreQue([&] { return !r->clients().isEmpty(); }));
    EXPECT_EQ(r->clients(), QStringList{"Kabila"});
    // With the client field still empty, the button must give a message instead of a report.
    QTest::mouseClick(r->findChild<QPushButton*>("genererRapportClient"), Qt::LeftButton);
    EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(nav->currentWidget()).contains("Veuillez choisir un client."); }));
    // Outer spaces in the field must not stop the name from matching the stored one.
    r->findChild<QLineEdit*>("champClient")->setText("  Kabila ");
    QTest::mouseClick(r->findChild<QPushButton*>("genererRapportClient"), Qt::LeftButton);
    // Both flags are needed: before the run starts, nothing is loading either.
    ASSERT_TRUE(attendreQue([&] { return r->genere() && !r->chargement(); }));
    // 1 to 18 March, branch S1, status 0: Eau, Jus (23:59 on the last day), Riz (empty currency), Sel.
    EXPECT_EQ(r->records().size(), 4);
    EXPECT_EQ(r->records().first().value("produit").toString(), "Jus");   // newest first
    EXPECT_DOUBLE_EQ(r->totaux().value("FC"), 1200.5 + 5000 + 100);
    EXPECT_DOUBLE_EQ(r->totaux().value("USD"), 3);
    EXPECT_EQ(r->findChild<QLabel*>("nombreVentes")->text(), "4 vente(s)");
    EXPECT_TRUE(r->findChild<QWidget*>("piedRapportClient")->isVisible());
}

TEST_F(RapportClient, TheServerGivesTheSameLinesWithItsNumbersReadBack)
{
    auto* r = ouvrir();
    r->findChild<QLineEdit*>("champClient")->setText("Kabila");
    attendre(r->_generate());
    // A copy, because the window that holds these records is deleted before the comparison.
    const Lignes locales = r->records();
    const auto totauxLocaux = r->totaux();
    passerEnLigne();
    // Without this, ouvrir could find the old window again, with its device figures.
    delete r->parentWidget()->parentWidget();
    auto* s = ouvrir();
    s->findChild<QLineEdit*>("champClient")->setText("Kabila");
    attendre(s->_generate());
    // Lines of the same day come in no fixed order.
    const auto resume = [](const Lignes& l) {
        QStringList r;
        // Totals go through _d, so a number and the same number sent as text give the same
        // summary, for instance "Sel=100".
        for (const auto& x : l) r << x.value("produit").toString() + "=" + QString::number(RapportVentesClient::_d(x.value("total_pv")));
        r.sort();
        return r;
    };
    EXPECT_EQ(resume(s->records()), resume(locales));
    // Jus is the sole line of 18 March, so its first place is certain even though the order within
    // 10 March is not.
    EXPECT_EQ(s->records().first().value("produit").toString(), "Jus");
    // Guards the next comparison, which two empty maps would also pass.
    EXPECT_FALSE(totauxLocaux.isEmpty());
    EXPECT_EQ(s->totaux(), totauxLocaux);
}

// The document tells the client and period its lines answer, not what the fields show now.
TEST_F(RapportClient, TheDocumentNamesTheClientAndPeriodOfItsLines)
{
    auto* r = ouvrir();
    r->findChild<QLineEdit*>("champClient")->setText("Kabila");
    attendre(r->_generate());
    // Both fields are changed after the run and nothing is generated again, so the document must
    // rely on what the run kept.
    r->findChild<QLineEdit*>("champClient")->setText("Quelqu'un d'autre");
    r->_pickDate(true, QDate(2026, 1, 5));
    const QString t = texteDe(r->_buildPdf());
    EXPECT_TRUE(t.contains("Client: Kabila")) << t.toStdString();
    EXPECT_TRUE(t.contains("Période: 01/03/2026 → 18/03/2026"));
    EXPECT_TRUE(t.contains("RAPPORT DES VENTES PAR CLIENT"));
    EXPECT_TRUE(t.contains("Ventes: 4"));
    // This document writes amounts with a space and a comma, unlike the category report's
    // "6,300.50". The space matches because texteDe replaces the no-break ones.
    EXPECT_TRUE(t.contains("1 200,50"));
    EXPECT_FALSE(t.contains("Quelqu'un"));
}

TEST_F(RapportClient, AQueryFailureKeepsThePreviousResults)
{
    auto* r = ouvrir();
    r->findChild<QLineEdit*>("champClient")->setText("Kabila");
    attendre(r->_generate());
    ASSERT_EQ(r->records().size(), 4);
    // With its table gone the next query is bound to fail, which exercises the error path with
    // four records already on screen.
    bdd().execute("DROP TABLE ventes");
    attendre(r->_generate());
    EXPECT_EQ(r->records().size(), 4);
    // The loading flag must fall on the failure path too, or the window would stay busy.
    EXPECT_FALSE(r->chargement());
    EXPECT_TRUE(attendreQue([&] {
        return BarreMessage::textesVisibles(nav->currentWidget())
            .contains("Les ventes n'ont pas pu être chargées. Une erreur de la base de données l'en a empêché : réessayez ; si elle revient, "
                      "redémarrez le programme.");
    })) << BarreMessage::textesVisibles(nav->currentWidget()).join("|").toStdString();
}

TEST_F(RapportClient, PickedDatesKeepTheirOrder)
{
    auto* r = ouvrir();
    // The period opens as 1 to 18 March. A start of 2 April passes the end, so the end moves to 2
    // April as well.
    r->_pickDate(true, QDate(2026, 4, 2));
    EXPECT_EQ(r->fin(), QDate(2026, 4, 2));
    // The reverse case: an end of 1 February lies before the start and pulls the start back.
    r->_pickDate(false, QDate(2026, 2, 1));
    EXPECT_EQ(r->debut(), QDate(2026, 2, 1));
    // The button of the start must show the new day although the user picked only the end.
    EXPECT_EQ(r->findChild<QPushButton*>("dateDu")->text(), "01/02/2026");
}
}
