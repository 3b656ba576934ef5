// The customers screen reaches the loyalty screens and the customer reports from its menu and a card's menu.
#include "clients/fidelite_client_screen.h"
#include "clients/fidelite_historique.h"
#include "clients/gestion_clients.h"
#include "outils_gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "marchand_de_test.h"
#include "services/database_service.h"
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QToolButton>

namespace zolt::test {
namespace test_rapports_menu {

// Opens the customers screen and checks what its menus offer and where they lead. The two helpers
// find the menuClients button and read its menu, one giving the object names in display order, the
// other a single action or null when the menu lacks it. Preferences and customer rows must be in
// place before ouvrir, because the screen is built and loaded from them.
class MenuRapports : public AvecGestionClients<AvecMarchand> {
protected:
    static QStringList entrees(GestionClients* e)
    {
        QStringList r;
        for (QAction* a : e->findChild<QToolButton*>("menuClients")->menu()->actions()) r << a->objectName();
        return r;
    }
    static QAction* entree(GestionClients* e, const QString& nom) { return e->findChild<QToolButton*>("menuClients")->menu()->findChild<QAction*>(nom); }
};

TEST_F(MenuRapports, TheMenuFollowsLoyaltySectorAndRole)
{
    struct Cas {
        const char *fidelite, *secteur, *role;
        QStringList attendues;
    };
    // Between them the cases show that the loyalty report, the journal of deliveries called Liste
    // and the turnover entry depend on these settings, while Fidelite stays in both.
    const QList<Cas> cas{
        {"oui", "PRESSING", "Admin", {"Importer", "Exporter", "Clients Liste", "Fidelite", "RapportFidelite", "Journal", "Liste", "Liste1", "CA", "SMS"}},
        {"non", "VENTE EN GROS ET DETAIL", "Caissier", {"Importer", "Exporter", "Clients Liste", "Fidelite", "Journal", "Liste1", "SMS"}},
    };
    for (const auto& c : cas) {
        prefs().setString("fidelite_client", c.fidelite);
        prefs().setString("secteur", c.secteur);
        prefs().setString("role", c.role);
        Fenetre f;
        auto* e = ouvrir(f);
        QStringList vues;
        // Names outside attendues are skipped, so the comparison checks presence and order. The
        // absence of CA is checked separately below.
        for (const QString& n : entrees(e))
            if (c.attendues.contains(n)) vues << n;
        EXPECT_EQ(vues, c.attendues) << c.role;
        EXPECT_EQ(entree(e, "CA") != nullptr, QString(c.role) == "Admin");
    }
}

TEST_F(MenuRapports, EntriesOpenTheLoyaltyScreenAndACustomersHistory)
{
    prefs().setString("fidelite_client", "oui");
    bdd().insert("clients", {{"client", "Awa"}, {"tel", "0810"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"iu", "CAWA"}});
    Fenetre f;
    auto* e = ouvrir(f);
    entree(e, "Fidelite")->trigger();
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<FideliteClientScreen*>(f.courant()) != nullptr; }));
    // Returns to the customers screen, whose loaded list supplies the card for the second half.
    f.nav->pop();
    // Checked first because first() needs a non-empty list.
    ASSERT_FALSE(e->etat().clientsAffiches.isEmpty());
    QMenu* m = e->menuCarte(e->etat().clientsAffiches.first());
    QAction* h = m->findChild<QAction*>("HistoriqueFidelite");
    ASSERT_NE(h, nullptr);
    h->trigger();
    HistoriqueFideliteSheet* feuille = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (feuille = f.fenetre->findChild<HistoriqueFideliteSheet*>()) != nullptr; }));
    EXPECT_TRUE(feuille->findChild<QLabel*>("nomClient")->text() == "Awa");
}
}
}
