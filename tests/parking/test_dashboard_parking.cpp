// The parking home: counts, the day's takings, the seven-day bars, today's ring, the quick
// actions and the menu by role, locally and when a load fails.
#include "components/registre_ecrans.h"
#include "outils_parking.h"
#include "parking/dashboard_parking.h"
#include <QDir>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

class AccueilParking : public ParkingTest {
protected:
    DashboardParkingScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new DashboardParkingScreen;
        f->nav->replace(e);
        EXPECT_TRUE(attendreQue([&] { return !e->chargement(); }));
        return e;
    }
    static void encaissement(const QString& jour, const QVariant& devise, double montant, const QVariant& type)
    {
        ligneLocale("parking_encaissements", {{"date_operation", jour}, {"devise", devise}, {"montant", montant}, {"type_operation", type}});
    }
};

TEST_F(AccueilParking, FiguresOfTheDayAndTheLastSevenDays)
{
    ligneLocale("parking_tickets", {{"etat", "en_cours"}, {"date_operation", "2026-12-01"}});
    ligneLocale("parking_tickets", {{"etat", "en_cours"}, {"date_operation", "2026-12-18"}});
    ligneLocale("parking_tickets", {{"etat", "paye"}, {"date_operation", "2026-12-18"}});
    ligneLocale("parking_abonnes", {{"statut", "actif"}, {"date_fin", "2020-01-01"}});
    encaissement("2026-12-18", "USD", 10, "ticket");
    encaissement("2026-12-18", "FC", 5000, "abonnement");
    encaissement("2026-12-18", "", 0, QVariant());
    encaissement("2026-12-18", "FC", 0, "penalite");
    encaissement("2026-12-12", "FC", 600, "ticket");
    encaissement("2026-12-11", "FC", 999, "ticket");
    auto* e = ouvrir();
    EXPECT_EQ(e->compteurs(), QStringList({QStringLiteral("Présents=2"), "Tickets/jour=2", QStringLiteral("Abonnés=1")}));
    EXPECT_EQ(e->salutation(), "Bonjour, Mbala");
    EXPECT_EQ(e->sousTitre(), "Ma succursale");
    // The currency of the empty row is the user's own: it adds to FC.
    EXPECT_EQ(e->recetteJour(), QStringLiteral("5\u202F000,00 FC   •   10,00 USD"));
    EXPECT_EQ(e->barres(), QList<double>({600, 0, 0, 0, 0, 0, 5010}));
    EXPECT_DOUBLE_EQ(e->hautAxe(), 5010 * 1.2);
    // Kinds in the order the grouped rows come, each share rounded to a whole percent.
    EXPECT_EQ(e->partsAnneau(), QStringList({"Abonnements=100%", "Tickets=0%"}));
    photo(e, "accueil_1366");
}

TEST_F(AccueilParking, NoTakingsTodayHidesTheBandAndTheRingSaysSo)
{
    encaissement("2026-11-01", "FC", 700, "ticket");
    prefs().setString("idsuc", "");
    auto* e = ouvrir(600);
    EXPECT_EQ(e->recetteJour(), "");
    EXPECT_TRUE(e->partsAnneau().isEmpty());
    EXPECT_EQ(e->sousTitre(), "Parking");
    EXPECT_EQ(e->barres(), QList<double>({0, 0, 0, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(e->hautAxe(), 1.2);
    photo(e, "accueil_600");
}

TEST_F(AccueilParking, AFailedLoadKeepsThePreviousFigures)
{
    enLigne();
    ligneServeur("parking_tickets", {{"etat", "en_cours"}, {"date_operation", "2026-12-18"}});
    auto* e = ouvrir();
    EXPECT_EQ(e->compteurs().first(), QStringLiteral("Présents=1"));
    serveur().forcer(ParkingService::script(), demo::Reponse::erreur("panne", 500));
    attendre(e->_loadAll());
    EXPECT_EQ(e->compteurs().first(), QStringLiteral("Présents=1"));
    // A first load that fails shows zero counts, no band and no data in the charts.
    auto* e2 = ouvrir();
    EXPECT_EQ(e2->compteurs().first(), QStringLiteral("Présents=0"));
    EXPECT_EQ(e2->recetteJour(), "");
    EXPECT_TRUE(e2->partsAnneau().isEmpty());
}

TEST_F(AccueilParking, MenuByRoleAndQuickActionsOpenTheParkingScreens)
{
    auto* e = ouvrir();
    const QStringList agent = e->entreesMenu();
    EXPECT_FALSE(agent.contains("Transactions Mobile Money"));
    EXPECT_FALSE(agent.contains("Succursales"));
    EXPECT_TRUE(agent.contains(QStringLiteral("Déconnexion")));
    EXPECT_EQ(agent.first(), "Parking en direct");
    for (const char* role : {"Admin", "admin"}) {
        prefs().setString("role", role);
        auto* a = ouvrir();
        const QStringList m = a->entreesMenu();
        EXPECT_TRUE(m.contains("Transactions Mobile Money")) << role;
        EXPECT_TRUE(m.contains("Succursales")) << role;
    }
    auto* h = ouvrir();
    EXPECT_EQ(h->actionsRapides(), QStringList({QStringLiteral("Entrée / Sortie"), "Tarifs", QStringLiteral("Abonnés"), "Emplacements", "Rapport caisse",
                                                 QStringLiteral("Dépenses")}));
    cliquer(h, "action_Tarifs");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ParkingTarifsScreen"; }));
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardParkingScreen" && !h->chargement(); }));
    cliquer(h, "flottantEntreeSortie");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ParkingLiveScreen"; }));
    EXPECT_FALSE(RegistreEcrans::instance().estProvisoire("DashboardParkingScreen"));
}
}
