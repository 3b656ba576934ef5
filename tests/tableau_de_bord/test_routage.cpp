// The routing of the home screen: the pure decision, and the dashboard handing over to a sector
// home after its first frame while its housekeeping still runs.
#include "outils_tableau.h"
#include <QAction>
#include <QMenu>
#include "ecole/terms.h"
#include "services/database_service.h"
#include "components/registre_ecrans.h"
#include "tableau_de_bord/routage_accueil.h"

namespace zolt::test {
namespace {

TEST(Routage, LeRolePuisLeSecteurExactDecidentDeLAccueil)
{
    struct Cas {
        const char* role;
        const char* secteur;
        const char* ancienneConfig;
        const char* attendu;
    };
    const Cas cas[] = {
        {"PRESENCE", "PARKING", "", "PresenceQrScreen"},
        {"presence", "PARKING", "", "DashboardParkingScreen"},
        {"PRESENCE_CARTE", "universite", "", "PresenceCartesScreen"},
        {"PRESENCE_CARTE", "ECOLE", "", "PresenceCartesScreen"},
        {"PRESENCE_CARTE", "HOTEL", "", "HotelDashboard"},
        {"Admin", "EPARGNE ET CREDIT", "", "DashboardPage"},
        {"Admin", "ONG", "", "DashboardPage"},
        {"Admin", "TRANSPORT ET LOGISTIQUE", "", "TransportLogistiqueDashboard"},
        {"Admin", "CHANGE ET MOBILE MONEY", "", "DashboardMobileMoney"},
        {"Admin", "LUMBank", "", "DashboardCoopecScreen"},
        {"Admin", "SERVICE ABONNEMENT", "", "DashboardServiceAbonnement"},
        {"Admin", "LOCATION BUS AUX ENTREPRISES", "", "DashboardBusScreen"},
        {"Admin", "SALLE DE SPORT", "", "DashboardSalleSportScreen"},
        {"Admin", "EPARGNE A LA CARTE", "", "DashboardEpargneCarteScreen"},
        {"Admin", "COLLECTE DES TAXES / PAIEMENTS", "", "DashboardTaxesScreen"},
        {"User", "PARKING", "", "DashboardParkingScreen"},
        {"Admin", "parking", "", ""},
        {"Admin", " PARKING", "", ""},
        {"Admin", "LUMBANK", "", ""},
        {"Admin", "  hôtel ", "", "HotelDashboard"},
        {"Admin", "APPARTEMENT", "non", "HotelDashboard"},
        {"Admin", "HOTEL", "OUI", "HotelDashboard"},
        {"Admin", "HOTEL", "oui", ""},
        {"Admin", "LOCATION DES BIENS", "oui", ""},
        {"Admin", "VENTE EN GROS ET DETAIL", "", ""},
        {"Admin", "ECOLE", "", ""},
        {"Admin", "", "", ""},
    };
    for (const auto& c : cas) {
        const QString cible = cibleAccueil(QString::fromUtf8(c.role), QString::fromUtf8(c.secteur), QString::fromUtf8(c.ancienneConfig));
        EXPECT_EQ(cible, QString::fromUtf8(c.attendu)) << c.role << " / " << c.secteur << " / " << c.ancienneConfig;
        if (cible.isEmpty()) continue;
        // Every target is a screen found by its class's name and heard by a title of words,
        // with its way out.
        std::unique_ptr<QWidget> ecran(creerEcran(cible));
        ASSERT_NE(ecran, nullptr) << c.attendu;
        EXPECT_EQ(ecran->objectName(), cible);
        EXPECT_FALSE(ecran->accessibleName().trimmed().isEmpty()) << c.attendu;
        EXPECT_NE(ecran->accessibleName(), cible);
        // Its way out: a sign-out button, or the sign-out entry of its menu once the menu opens.
        if (!trouver<QAbstractButton>(ecran.get(), "deconnexion"))
            for (QMenu* m : ecran->findChildren<QMenu*>()) emit m->aboutToShow();
        EXPECT_TRUE(trouver<QAbstractButton>(ecran.get(), "deconnexion") != nullptr ||
                    ecran->findChild<QAction*>("Deconnexion") != nullptr)
            << c.attendu;
    }
}

TEST(Termes, LesMotsSuiventLeSecteurDeLEcole)
{
    EXPECT_EQ(Terms::setSecteur("universite"), "UNIVERSITE");
    EXPECT_TRUE(Terms::isUniversite());
    EXPECT_EQ(Terms::classes(), "Promotions");
    EXPECT_EQ(Terms::etudiants(), "Étudiants");
    EXPECT_EQ(Terms::eleveMin(), "étudiant");
    Terms::setSecteur("ECOLE");
    EXPECT_EQ(Terms::secteur(), "ECOLE");
    EXPECT_FALSE(Terms::isUniversite());
    EXPECT_EQ(Terms::classes(), "Classes");
    EXPECT_EQ(Terms::etudiants(), "Apprenants");
    EXPECT_EQ(Terms::eleveMin(), "élève");
}

class RoutageTableau : public TableauTest {};

TEST_F(RoutageTableau, UnSecteurAAccueilRemplaceLeTableauEtLEntretienVaJusquAuBout)
{
    prefs().setString("secteur", "PARKING");
    f = std::make_unique<Fenetre>();
    auto* d = new Dashboard;
    QPointer<Dashboard> garde(d);
    f->nav->push(d);
    // Its first frame is the dashboard's own.
    EXPECT_EQ(f->route(), "Dashboard");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardParkingScreen"; }));
    EXPECT_EQ(f->nav->profondeur(), 1);
    // The payment modes were seeded although the user went to another home.
    ASSERT_TRUE(attendreQue([] {
        return bdd().rawQuery("SELECT COUNT(*) AS n FROM compte_tresorerie WHERE idm='M1'").first().value("n").toInt() == 6;
    }));
    // Back on a sector home never shows the dashboard again; its sign-out leads to sign-in.
    // The sign-out is a button or an entry of the home's menu.
    if (trouver<QAbstractButton>(f->courant(), "deconnexion")) {
        cliquer(f->courant(), "deconnexion");
    } else {
        for (QMenu* m : f->courant()->findChildren<QMenu*>()) emit m->aboutToShow();
        auto* sortie = f->courant()->findChild<QAction*>("Deconnexion");
        ASSERT_NE(sortie, nullptr);
        sortie->trigger();
    }
    ASSERT_TRUE(attendreQue([&] { return f->route().startsWith("LoginPage"); })) << f->route().toStdString();
    EXPECT_TRUE(prefs().texte("idm").isEmpty());
}

TEST_F(RoutageTableau, LAccueilHotelAjouteLesModesParDefautUneSeuleFois)
{
    prefs().setString("secteur", "HOTEL");
    for (int i = 0; i < 3; ++i) {
        f = std::make_unique<Fenetre>();
        f->nav->push(new Dashboard);
        ASSERT_TRUE(attendreQue([&] { return f->route() == "HotelDashboard"; }));
        patienter(20);
    }
    const auto lignes = bdd().rawQuery("SELECT compte, COUNT(*) AS n FROM compte_tresorerie WHERE idm='M1' GROUP BY compte");
    ASSERT_EQ(lignes.size(), 6);
    for (const auto& l : lignes) EXPECT_EQ(l.value("n").toInt(), 1) << l.value("compte").toString().toStdString();
}
}
}
