// The subscription home: its subscriber count (local, online, failing), its cash cards, its
// menu by role and data mode, and its card grid by width.
#include "abonnes/dashboard_service_abonnement.h"
#include "components/registre_ecrans.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/service_locator.h"
#include <QDir>
#include <QMenu>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks the subscription home against a known set of rows: SetUp stores the session preferences
// and three subscribers, and the screen counts them when ouvrir builds it, so a test changes mode
// or role before that call. Figures are read from cartes(), the menu through entrees(), which
// prepares it without popping it up. The online case replaces the server's reply to make its
// figure differ from the local one. The column rule is tested alone, without a window.
class AccueilAbonnement : public AvecFenetre {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        ouvrirBase();
        for (const auto& [k, v] : {std::pair{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"nomsuccursale", "Limete"}, {"role", "ADMIN"},
                                   {"secteur", "SERVICE ABONNEMENT"}, {"internet_only", "non"}})
            prefs().setString(k, v);
        // A3 has status "1" and must stay out of the count, so the card shows 2 and not 3.
        for (const auto& [iu, status] : {std::pair{"A1", "0"}, {"A2", "0"}, {"A3", "1"}})
            db.insert("abonnes_service", {{"nom", iu}, {"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", status}});
    }
    DashboardServiceAbonnement* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = qobject_cast<DashboardServiceAbonnement*>(creerEcran("DashboardServiceAbonnement"));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }, 15000));
        return e;
    }
    static QStringList entrees(DashboardServiceAbonnement* e)
    {
        // Emitted by hand so that the menu's preparation runs as it would on opening, without a
        // popup on screen.
        emit e->menu()->aboutToShow();
        QStringList l;
        for (QAction* a : e->menu()->actions())
            if (!a->isSeparator()) l << a->text();
        return l;
    }
};

TEST_F(AccueilAbonnement, CountsLiveSubscribersAndShowsTheMenuOfAnAdministrator)
{
    auto* e = ouvrir();
    EXPECT_EQ(e->cartes().at(0)->valeur(), "2");
    EXPECT_EQ(e->cartes().at(0)->titre(), "ABONNÉS");
    // What it shows, title and figure, is its text and its name alike.
    EXPECT_EQ(e->cartes().at(0)->text(), "Abonnés 2");
    EXPECT_EQ(e->cartes().at(0)->accessibleName(), "Abonnés 2");
    EXPECT_EQ(trouver<QLabel>(e, "texteBienvenue")->text(), "Bienvenue,\nLubo");
    EXPECT_EQ(entrees(e), (QStringList{"SERVICE ABONNEMENT", "Profil", "Travailleurs", "Transactions Mobile Money", "Succursales", "Comptes de Trésorerie",
                                       "Exporter les abonnés en ligne", "Importer les abonnés en local", "Annonces", "Fichiers Sauvegardés",
                                       "Nous contacter", "Déconnexion"}));
    for (auto* c : e->cartes()) {
        EXPECT_TRUE(c->isVisible()) << c->text().toStdString();
        EXPECT_GE(c->width(), 120);
        EXPECT_EQ(c->height(), 90);
        // QRect's bottom() is top plus height minus 1: a card of height 90 at y 0 ends at 89.
        EXPECT_GE(c->parentWidget()->height(), c->geometry().bottom());   // not clipped by the grid
    }
    // Four across at this width, on one row.
    EXPECT_EQ(e->cartes().at(0)->y(), e->cartes().at(3)->y());
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("dashboard_service_abonnement.png"));
    // A card opens its screen above the home, which counts again once it closes.
    db.insert("abonnes_service", {{"nom", "A4"}, {"iu", "A4"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // A4 brings the live rows to three. The card is polled after pop() because the recount may end
    // later than the call.
    QTest::mouseClick(e->cartes().at(0), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "AbonnesServiceScreen"; }));
    f->nav->pop();
    EXPECT_TRUE(attendreQue([&] { return e->cartes().at(0)->valeur() == "3"; }));
}

TEST_F(AccueilAbonnement, OnlineCountsOnTheServerAndHidesTheExchangeEntries)
{
    prefs().setString("internet_only", "oui");
    prefs().setString("role", "Caissier");
    // Three empty objects: the figure is the number of entries in data, whatever they hold, and 3
    // cannot come from the local database, which has two live rows.
    serveur().forcer("/zolt/mob/api_abonnes.php", demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{QJsonObject{}, QJsonObject{}, QJsonObject{}}}}));
    auto* e = ouvrir();
    EXPECT_EQ(e->cartes().at(0)->valeur(), "3");
    const QStringList l = entrees(e);
    // Mode and role were both changed, so an entry missing here does not tell which of the two
    // hides it.
    for (const char* absente : {"Exporter les abonnés en ligne", "Importer les abonnés en local", "Succursales", "Transactions Mobile Money"})
        EXPECT_FALSE(l.contains(QString::fromUtf8(absente))) << absente;
    // A failing count shows 0, never an error.
    serveur().forcer("/zolt/mob/api_abonnes.php", demo::Reponse::erreur("panne", 500));
    EXPECT_EQ(attendre(DashboardServiceAbonnement::_loadAbonnesCount()), 0);
}

TEST_F(AccueilAbonnement, SignOutLeavesForTheSignInPage)
{
    auto* e = ouvrir();
    emit e->menu()->aboutToShow();
    // Looked up by object name, which has no accent, and not by label. The signal above comes
    // first so that the menu is prepared before the search.
    QAction* sortie = e->menu()->findChild<QAction*>("Deconnexion");
    ASSERT_NE(sortie, nullptr);
    EXPECT_EQ(sortie->text(), "Déconnexion");
    sortie->trigger();
    EXPECT_TRUE(attendreQue([&] { return f->route().startsWith("LoginPage"); }, 15000)) << f->route().toStdString();
    EXPECT_FALSE(prefs().contient("idm"));
}

TEST(GrilleAbonnement, ColumnsFollowTheWidth)
{
    // The pairs sit on both sides of each change: 599 gives 2 and 600 gives 3, 899 gives 3 and 900
    // gives 4.
    for (const auto& [largeur, colonnes] : {std::pair{400, 2}, {599, 2}, {600, 3}, {899, 3}, {900, 4}, {1366, 4}})
        EXPECT_EQ(DashboardServiceAbonnement::colonnesPour(largeur), colonnes) << largeur;
}
}
