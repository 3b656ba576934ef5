// The dashboard's sales panel: years and currencies offered, the monthly trend with the journal's
// payments, the categories of a month, on the device and through the server.
#include "historique/dashboard_ventes_analytics.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include <QChartView>
#include <QApplication>
#include <QPushButton>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QStackedWidget>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {

// Fills sales, journal payments and categories, opens the sales panel on them and checks its
// years, currencies, monthly trend, category pie and chart styles. The clock is fixed in May 2026,
// so the fallback year is known. Most tests call donnees() and then panneau(), in that order,
// because the panel loads as it opens and panneau() waits until both cards are done.
// passerEnLigne() moves the same rows to the demo server, so local and online answers can be
// compared.
class AnalyseVentes : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 5, 10), QTime(12, 0)));
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("role", "Admin");
        // The navigator comes last, once the clock, the database and the preferences are ready;
        // panneau() parents each panel to its current page.
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        // The interface is taken down before the clock is released and the base fixture closes, so
        // no screen outlives what it reads.
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    void vente(const QString& date, double tot, double remise, double qte, const QString& devise, const QVariantMap& autres = {})
    {
        QVariantMap v{{"produit", "P"}, {"qte", qte}, {"tot_pv", tot}, {"remise", remise}, {"devise", devise}, {"idm", "M1"},
                      {"id_suc", "S1"}, {"status", "0"}, {"date_operation", date}, {"barcode", "B1"}, {"id_categorie", ""}};
        // Entries of autres replace the defaults, which describe a live sale of product B1 in
        // branch S1 without category. {"id_suc", "S2"}, for example, moves the sale to another
        // branch.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        bdd().insert("ventes", v);
    }
    void donnees()
    {
        // Sales refer to a category by its id_enligne, so id_categorie "10" below means
        // "Boissons", while "77" matches no row.
        bdd().insert("categories", {{"categorie", "Boissons"}, {"id_enligne", "10"}, {"idm", "M1"}});
        // The amount counted is net of the discount: 1000 - 100 = 900.
        vente("2024-03-02", 1000, 100, 2, "FC", {{"id_categorie", "10"}});
        vente("2024-03-05", 50, 0, 1, "USD", {{"id_categorie", "10"}, {"barcode", "B2"}});
        vente("2024-12-31 20:00:00", 300, 0, 3, "FC", {{"id_categorie", "77"}});   // the year's last evening
        vente("2024-03-09", 40, 0, 1, "FC");                                       // no category: "Autre"
        // A sale of another branch: it stays out of the trend, which starts on the user's own
        // branch, but enters the pie, which starts on all branches.
        vente("2024-03-09", 999, 0, 1, "FC", {{"id_suc", "S2"}});
        vente("2023-06-01", 10, 0, 1, "FC");
        vente("2024-03-10", 5000, 0, 1, "FC", {{"status", "1"}});   // deleted
        // April has this payment and no sale, which shows that the trend can hold a month made of
        // payments alone. The next one falls in March and adds to that month's sales.
        bdd().insert("journaliers", {{"montant", 250}, {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"date_operation", "2024-04-15"}});
        bdd().insert("journaliers", {{"montant", 60}, {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"date_operation", "2024-03-20"}});
    }
    void passerEnLigne()
    {
        for (const char* t : {"ventes", "journaliers"}) {
            QJsonArray a;
            for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM %1").arg(QLatin1String(t)))) a.append(QJsonObject::fromVariantMap(l));
            demo::lignes_recues::stocker(serveur(), QLatin1String(t), "M1", a);
            // Emptying the local tables leaves the server as the only source of sales and payments
            // for the panel opened next.
            bdd().execute(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        }
        // The server looks a category up by its own id, so the row inserted below takes id 10 to
        // match the code the sales carry.
        serveur().stockage().exec("CREATE TABLE IF NOT EXISTS srv_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, categorie TEXT, idm TEXT,"
                                  " id_enligne TEXT, iu TEXT UNIQUE, status TEXT DEFAULT '0')");
        serveur().stockage().execute("INSERT INTO srv_categories (id, categorie, idm) VALUES (10, 'Boissons', 'M1')");
        prefs().setString("internet_only", "oui");
    }
    DashboardVentesAnalytics* panneau(int largeur = 1300)
    {
        auto* p = new DashboardVentesAnalytics(nav->currentWidget());
        p->resize(largeur, 700);
        p->show();
        // The panel loads asynchronously, and the trend and the pie finish separately. Reading
        // before all three conditions hold could show half-filled cards.
        EXPECT_TRUE(attendreQue([&] { return p->pret() && !p->chargementTendance() && !p->chargementCamembert(); }));
        return p;
    }
    static QMap<QString, double> tendance(const DashboardVentesAnalytics* p)
    {
        QMap<QString, double> r;
        // The key joins month and currency, as in "3|FC". Reading a key that is not there from a
        // const map gives 0, so an absent month fails a comparison with a positive amount.
        for (const auto& l : p->lignesTendance()) r[QString::number(l.m) + "|" + l.devise] = l.ca;
        return r;
    }
    std::unique_ptr<Navigateur> nav;
};

TEST_F(AnalyseVentes, AMerchantWithoutSalesSeesTheCurrentYearAndEmptyCards)
{
    auto* p = panneau();
    // Without any sale the year comes from the fixed clock.
    EXPECT_EQ(p->annees(), QStringList{"2026"});
    EXPECT_TRUE(p->devises().isEmpty());
    EXPECT_EQ(p->findChild<QStackedWidget*>()->currentIndex(), 1);
    EXPECT_TRUE(p->findChild<QLabel*>("videTendance")->isVisible());
    EXPECT_TRUE(p->findChild<QLabel*>("videCamembert")->isVisible());
    const auto chips = p->findChildren<QLabel*>("chip");
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->accessibleName(), "Quantité 0");
    EXPECT_EQ(p->findChild<QComboBox*>("deviseTendance")->count(), 1);   // "Toutes" alone
    // The two cards start on different branches: the trend on the user's own, the pie on all of
    // them. The amounts expected in the next test depend on this.
    EXPECT_EQ(p->succursaleTendance(), "Ma succursale");
    EXPECT_EQ(p->succursaleCamembert(), "Toutes les succursales");
}

TEST_F(AnalyseVentes, TheTrendAddsTheJournalsPaymentsAndThePieSumsCurrencies)
{
    donnees();
    auto* p = panneau();
    EXPECT_EQ(p->annees(), (QStringList{"2024", "2023"}));
    EXPECT_EQ(p->anneeTendance(), "2024");
    EXPECT_EQ(p->devises(), (QStringList{"FC", "USD"}));
    const auto t = tendance(p);
    // Net sales of 900 and 40, plus the March payment of 60. The 999 of branch S2 and the deleted
    // 5000 must not appear.
    EXPECT_DOUBLE_EQ(t["3|FC"], 900 + 40 + 60);
    EXPECT_DOUBLE_EQ(t["3|USD"], 50);
    EXPECT_DOUBLE_EQ(t["4|FC"], 250);      // a month of payments only
    // A date with a time must still fall within its year; comparing it with a bare "2024-12-31" as
    // upper bound would lose this sale.
    EXPECT_DOUBLE_EQ(t["12|FC"], 300);     // 31 December in the evening
    EXPECT_EQ(p->_seriesDevises(), (QStringList{"FC", "USD"}));
    EXPECT_DOUBLE_EQ(p->_valMois(4, "FC"), 250);
    // The pie of March 2024, every branch: categories whatever their currency.
    attendre(p->choisirMois(3));
    const auto agg = p->_pieAgg();
    ASSERT_EQ(agg.size(), 2);
    EXPECT_EQ(agg[0].first, "Autre");   // 40 of S1 and 999 of S2 without category, largest first
    EXPECT_DOUBLE_EQ(agg[0].second, 1039);
    EXPECT_EQ(agg[1].first, "Boissons");
    // 900 FC and 50 USD are added as plain numbers, without conversion. The journal's payments
    // have no part in the pie.
    EXPECT_DOUBLE_EQ(agg[1].second, 900 + 50);
    attendre(p->choisirMois(12));
    ASSERT_EQ(p->_pieAgg().size(), 1);
    EXPECT_EQ(p->_pieAgg()[0].first, "77");   // an unknown category counts under its code
}

TEST_F(AnalyseVentes, AProductPlotsItsQuantitiesWithoutThePayments)
{
    donnees();
    auto* p = panneau();
    // Choosing a product turns the trend from amounts to quantities. The USD sale has barcode B2,
    // so its line goes as well.
    attendre(p->choisirProduit("B1", "Produit un"));
    const auto t = tendance(p);
    EXPECT_FALSE(t.contains("4|FC"));
    EXPECT_FALSE(t.contains("3|USD"));
    // The sale of 2 March counts 2 and that of 9 March 1; the B1 sale of the same day in S2 stays
    // out, as in the amounts.
    EXPECT_DOUBLE_EQ(p->_valMois(3, "FC"), 3);   // 2 + 1 sold
    // An empty code returns to all products, and the April payment comes back with the amounts.
    attendre(p->choisirProduit("", ""));
    EXPECT_TRUE(tendance(p).contains("4|FC"));
}

TEST_F(AnalyseVentes, TheChartStyleRedrawsWithoutLoading)
{
    donnees();
    auto* p = panneau(700);
    auto* vue = p->findChild<QChartView*>("graphiqueTendance");
    p->choisirStyle(3);
    // No wait comes before this check: a change of style must redraw the loaded data and start no
    // new request.
    EXPECT_FALSE(p->chargementTendance());
    EXPECT_EQ(vue->chart()->series().size(), 1);   // one bar series of two sets
    p->choisirStyle(1);
    ASSERT_EQ(vue->chart()->series().size(), 2);
    // The line has a point for each of the twelve months, including those without sales. The cast
    // relies on style 1 drawing line series.
    EXPECT_EQ(static_cast<QLineSeries*>(vue->chart()->series()[0])->count(), 12);
    // A number outside the known styles falls back to style 2.
    p->choisirStyle(9);
    EXPECT_EQ(p->styleGraphique(), 2);
    // A branch name longer than its field is cut with an ellipsis, whole in the tooltip.
    QApplication::processEvents();
    auto* suc = p->findChild<QPushButton*>("succursaleCamembert");
    EXPECT_TRUE(suc->text().endsWith(QChar(0x2026))) << suc->text().toStdString();
    // The shortened text, the icon and 22 pixels of spacing must fit the button together, so the
    // ellipsis itself is not cut off.
    EXPECT_LE(suc->fontMetrics().horizontalAdvance(suc->text()) + suc->iconSize().width() + 22, suc->width());
    EXPECT_EQ(suc->toolTip(), "Toutes les succursales");
    // These pictures are for the eye and contain no checks, so the slower drawing loop runs only
    // when a folder for them is given.
    if (!qEnvironmentVariableIsEmpty("ZOLT_CAPTURES"))
        for (int style : {0, 1, 2, 3, 4}) {
            // At its natural height once drawn, as the home's scrolling column shows it.
            p->choisirStyle(style);
            QApplication::processEvents();
            p->resize(700, p->sizeHint().height());
            QTest::qWait(300);   // the ring grows in over 150 ms
            p->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + QStringLiteral("/tendance_700_%1.png").arg(style));
        }
}

TEST_F(AnalyseVentes, TheWidePanelShowsWholeMonthNamesUnderTheTrend)
{
    donnees();
    auto* p = panneau(1366);
    p->resize(1366, 800);
    auto* vue = p->findChild<QChartView*>("graphiqueTendance");
    for (int style : {0, 3}) {
        p->choisirStyle(style);
        QApplication::processEvents();
        // Grabbing the panel forces it to be drawn, which lays out the axis labels before they are
        // read from the scene.
        const QImage image = p->grab().toImage();
        if (!qEnvironmentVariableIsEmpty("ZOLT_CAPTURES")) image.save(qEnvironmentVariable("ZOLT_CAPTURES") + QStringLiteral("/tendance_%1.png").arg(style));
        QStringList etiquettes;
        // The month labels are text items of the chart's scene and not widgets, so findChildren
        // would not reach them.
        for (QGraphicsItem* item : vue->scene()->items())
            if (auto* texte = dynamic_cast<QGraphicsTextItem*>(item); texte && texte->isVisible()) etiquettes << texte->toPlainText();
        for (const QString& mois : DashboardVentesAnalytics::mois()) EXPECT_TRUE(etiquettes.contains(mois)) << style << mois.toStdString();
        for (const QString& e : etiquettes) EXPECT_FALSE(e.contains(QChar(0x2026))) << style << e.toStdString();
    }
}

TEST_F(AnalyseVentes, TheServerAnswersTheSameQuestions)
{
    donnees();
    auto* local = panneau();
    attendre(local->choisirMois(3));
    const auto t = tendance(local);
    const auto agg = local->_pieAgg();
    const QStringList annees = local->annees();
    // The local answers are copied and the first panel deleted before the rows move, so the
    // comparison uses results from before the switch and a panel opened after it.
    delete local;
    passerEnLigne();
    auto* p = panneau();
    attendre(p->choisirMois(3));
    EXPECT_EQ(p->annees(), annees);
    EXPECT_EQ(tendance(p), t);
    EXPECT_EQ(p->_pieAgg(), agg);
    // donnees() adds no product records, so the product search through the server must come back
    // as an empty page.
    const auto page = attendre(p->_queryProducts("", 0));
    EXPECT_TRUE(page.isEmpty());
}

TEST_F(AnalyseVentes, AServerFailureLeavesTheCardsEmpty)
{
    prefs().setString("internet_only", "oui");
    // The answer is wrong twice, by its status 500 and by a body that is not JSON. The panel must
    // still finish loading, or the wait in panneau() would report a failure.
    serveur().route("/zolt/mob/api_dashboard_analytics.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::brut("<html>panne</html>", "text/html", 500);
    });
    auto* p = panneau();
    // With no years received, the panel offers the clock's year, just as it does for a merchant
    // without sales.
    EXPECT_EQ(p->annees(), QStringList{"2026"});
    EXPECT_TRUE(p->lignesTendance().isEmpty());
    EXPECT_TRUE(p->findChild<QLabel*>("videTendance")->isVisible());
}
}
