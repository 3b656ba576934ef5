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
    // Each currency has its own bars and ring: 10 USD never add to 5,000 FC.
    EXPECT_EQ(e->devisesBarres(), QStringList({"FC", "USD"}));
    EXPECT_EQ(e->barres("FC"), QList<double>({600, 0, 0, 0, 0, 0, 5000}));
    EXPECT_EQ(e->barres("USD"), QList<double>({0, 0, 0, 0, 0, 0, 10}));
    // Each currency on its own axis, 1.2 times its own largest day.
    EXPECT_DOUBLE_EQ(e->hautAxe("FC"), 5000 * 1.2);
    EXPECT_DOUBLE_EQ(e->hautAxe("USD"), 10 * 1.2);
    EXPECT_EQ(e->partsAnneau(), QStringList({"FC Abonnements=100%", "USD Tickets=100%"}));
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
    // No receipt in the last seven days: no currency to draw, and the bars' card says so.
    EXPECT_TRUE(e->devisesBarres().isEmpty());
    EXPECT_TRUE(trouver<QWidget>(e, "graphiqueSeptJours")->findChild<QWidget*>("aucuneDonnee")->isVisibleTo(e));
    EXPECT_TRUE(trouver<QWidget>(e, "graphiqueRepartition")->findChild<QWidget*>("aucuneDonnee")->isVisibleTo(e));
    photo(e, "accueil_600");
}

// Two currencies on the same days, locally and from the server: one set of bars and one ring per
// currency, each ring's shares taken within its own currency.
TEST_F(AccueilParking, ChartsShowEachCurrencyApart)
{
    struct Recu {
        const char* jour;
        const char* devise;
        double montant;
        const char* type;
    };
    const Recu recus[] = {{"2026-12-18", "FC", 3000, "ticket"}, {"2026-12-18", "USD", 20, "abonnement"}, {"2026-12-18", "FC", 1000, "penalite"},
                          {"2026-12-17", "USD", 5, "ticket"},   {"2026-12-17", "FC", 2500, "ticket"},    {"2026-12-18", "", 500, "ticket"}};
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "en ligne" : "local");
        enLigne(online);
        for (const Recu& r : recus) {
            if (online)
                ligneServeur("parking_encaissements", {{"date_operation", r.jour}, {"devise", r.devise}, {"montant", r.montant}, {"type_operation", r.type}});
            else
                encaissement(r.jour, r.devise, r.montant, r.type);
        }
        // The local receipts count as sent: a synchronisation pass that runs before the online
        // turn (the screen's first load can outlast its delay on a busy machine) would otherwise
        // add them to the server's.
        if (!online) DatabaseService::instance().db().execute("UPDATE parking_encaissements SET etat = 'ok'");
        auto* e = ouvrir(online ? 600 : 1366);
        // The receipt without a currency counts in the user's own (FC), in every figure.
        EXPECT_EQ(e->recetteJour(), QStringLiteral("4\u202F500,00 FC   •   20,00 USD"));
        // The user's currency first; within a ring, the kinds as the grouped rows come.
        const QStringList parts = online ? QStringList({"FC Tickets=78%", QStringLiteral("FC Pénalités=22%"), "USD Abonnements=100%"})
                                         : QStringList({QStringLiteral("FC Pénalités=22%"), "FC Tickets=78%", "USD Abonnements=100%"});
        EXPECT_EQ(e->partsAnneau(), parts);
        // A chart per currency in each card, titled with its code.
        for (const char* carte : {"graphiqueSeptJours", "graphiqueRepartition"}) {
            QStringList titres;
            for (auto* l : trouver<QWidget>(e, carte)->findChildren<QLabel*>("deviseGraphique")) titres << l->text();
            EXPECT_EQ(titres, QStringList({"FC", "USD"})) << carte;
        }
        if (!online) {
            // The server chooses its own seven days; locally they are the clock's.
            EXPECT_EQ(e->barres("FC"), QList<double>({0, 0, 0, 0, 0, 2500, 4500}));
            EXPECT_EQ(e->barres("USD"), QList<double>({0, 0, 0, 0, 0, 5, 20}));
            EXPECT_DOUBLE_EQ(e->hautAxe("FC"), 4500 * 1.2);
            EXPECT_DOUBLE_EQ(e->hautAxe("USD"), 20 * 1.2);
        }
        EXPECT_EQ(e->devisesBarres(), QStringList({"FC", "USD"}));
        photo(e, online ? "accueil_devises_600" : "accueil_devises_1366");
        // The whole page, charts included, below what the window shows.
        photo(trouver<QWidget>(e, "pageParking"), online ? "accueil_devises_page_600" : "accueil_devises_page_1366");
    }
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
