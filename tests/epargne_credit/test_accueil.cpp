// The savings-and-credit home: today's figures of the branch from the device or the server, the
// 30-second spacing of server requests, the tick skipped while a load runs, and the card grid.
#include "epargne_credit/dashboard_page.h"
#include "outils_epargne.h"
#include <QDir>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {

class Accueil : public EpargneTest {
protected:
    void operation(const QString& op, double montant, const QString& devise, const QString& user = "caisse@coop.cd", const QString& jour = "2026-12-18")
    {
        bdd().insert("operations", {{"iu_membre", "MB1"}, {"operation", op}, {"montant", montant}, {"devise", devise}, {"id_user", user},
                                    {"date_operation", jour}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", QStringLiteral("C%1").arg(++_n)}});
    }
    DashboardController& charge()
    {
        auto& c = DashboardController::enregistre();
        EXPECT_TRUE(attendreQue([&] { return !c.isLoading && !c.chargementEnCours(); }));
        return c;
    }
    static double montant(const MontantsDevises& m, const QString& d)
    {
        for (const auto& [k, v] : m)
            if (k == d) return v;
        return -1;
    }
    int _n = 0;
};

TEST_F(Accueil, TheDaysFiguresCountTheUsersMovementsAndTheBranchsExpenses)
{
    operation("depot", 1000, "FC");
    operation("rembours", 300, "FC");
    operation("retrait", 100, "FC");
    operation("frais", 2, "FC");                       // a fee is neither in nor out
    operation("octroi", 500, "USD");
    operation("Taux interet", 25, "USD");
    operation("depot", 999, "FC", "autre@coop.cd");    // another user's
    operation("depot", 999, "FC", "caisse@coop.cd", "2026-12-17");
    bdd().insert("depenses", {{"montant", 40}, {"devise", "EURO"}, {"date_operation", "2026-12-18"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    ajouter("membres_epargne", {{"nom", "Deux"}, {"iu", "MB2"}});
    ajouter("membres_epargne", {{"nom", "Parti"}, {"iu", "MB3"}, {"status", "1"}});
    auto& c = charge();
    EXPECT_EQ(c.totalMembres, 2);
    EXPECT_EQ(c.totauxEntrees, (MontantsDevises{{"FC", 1300}}));
    EXPECT_EQ(montant(c.totauxSorties, "FC"), 100);
    EXPECT_EQ(montant(c.totauxSorties, "USD"), 500);
    EXPECT_EQ(montant(c.totauxSorties, "EURO"), 40);
    EXPECT_EQ(c.soldes.first(), (QPair<QString, double>("FC", 1200)));
    EXPECT_EQ(montant(c.soldes, "USD"), -500);
    EXPECT_EQ(montant(c.soldes, "EURO"), -40);
}

TEST_F(Accueil, OnlineTheServerIsAskedAtMostEvery30SecondsAndItsTextNumbersAreRead)
{
    enLigne(true);
    serveur().garderRequetes(50);
    serveur().route("/zolt/mob/api_epargne_credit_mobile.php", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::json({{"status", "success"},
                                    {"total_membres", "12"},
                                    {"entrees", QJsonArray{QJsonObject{{"devise", "FC"}, {"total", "1500.5"}}}},
                                    {"sorties", QJsonArray{QJsonObject{{"devise", "FC"}, {"total", 500}}}},
                                    {"depenses", QJsonArray{QJsonObject{{"total", 10}}}}});
    });
    auto& c = charge();
    EXPECT_EQ(c.totalMembres, 12);
    EXPECT_EQ(montant(c.totauxEntrees, "FC"), 1500.5);
    EXPECT_EQ(montant(c.soldes, "FC"), 1000.5);
    EXPECT_EQ(montant(c.soldes, ""), -10);
    const auto req = serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php");
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].champ("action"), "get_stats_jour");
    EXPECT_EQ(req[0].champ("date"), "2026-12-18");
    EXPECT_EQ(req[0].champ("id_user"), "caisse@coop.cd");
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0, 3)));
    attendre(c.tic());
    EXPECT_EQ(c.requetesEnLigne(), 1);
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0, 30)));
    attendre(c.tic());
    EXPECT_EQ(c.requetesEnLigne(), 2);
}

TEST_F(Accueil, ATickWhileALoadRunsIsSkipped)
{
    enLigne(true);
    serveur().garderRequetes(50);
    serveur().route("/zolt/mob/api_epargne_credit_mobile.php", [](const demo::Requete&, demo::ServeurDemo&) {
        demo::Reponse r = demo::Reponse::json({{"status", "success"}, {"total_membres", "x"}});
        r.delaiMs = 600;
        return r;
    });
    auto& c = DashboardController::enregistre();
    ASSERT_TRUE(attendreQue([&] { return c.chargementEnCours(); }));
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 1)));
    attendre(c.tic());
    EXPECT_EQ(c.requetesEnLigne(), 1);
    ASSERT_TRUE(attendreQue([&] { return !c.chargementEnCours(); }));
    EXPECT_EQ(c.totalMembres, 0);
}

TEST_F(Accueil, TheGridHasTwoThreeOrFourColumnsByWidthAndShowsTheFigures)
{
    for (auto [l, n] : QList<QPair<int, int>>{{599, 2}, {600, 3}, {999, 3}, {1000, 4}}) EXPECT_EQ(DashboardPage::colonnesPour(l), n) << l;
    operation("depot", 1234.5, "FC");
    charge();
    Fenetre f(1366, 800);
    auto* p = new DashboardPage;
    f.nav->push(p);
    patienter(50);
    auto* entrees = p->findChild<QLabel*>("montant_FC");
    ASSERT_NE(entrees, nullptr);
    EXPECT_EQ(entrees->text(), QStringLiteral("1\u202F234,50 FC"));
    EXPECT_EQ(p->findChild<QWidget*>("carte_Membres")->findChild<QLabel*>("valeur")->text(), "1");
    auto* grille = p->findChild<QWidget*>("grilleAccueil")->findChild<QGridLayout*>();
    ASSERT_NE(grille, nullptr);
    EXPECT_EQ(grille->columnCount(), 4);
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_epargne_1366.png"));
    f.fenetre->resize(760, 800);
    f.nav->setGeometry(0, 0, 760, 800);
    patienter(50);
    p->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_epargne_760.png"));
    // A second home page shows the same controller's figures at once.
    DashboardPage autre;
    EXPECT_EQ(&autre.controller, &p->controller);
    EXPECT_NE(autre.findChild<QLabel*>("montant_FC"), nullptr);
}
}
