// The tables screen and a table's order screen, driven as a waiter does, locally and online.
#include "outils_impression.h"
#include "outils_restaurant.h"
#include "restaurant/tables_screen.h"
#include "restaurant/ventes_resto_screen.h"
#include "scripts_factures.h"
#include "scripts_sync.h"
#include "services/push_service.h"
#include "components/feuille_bas.h"
#include <QDialog>
#include <QJsonArray>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>

using namespace zolt;
using namespace zolt::test;

namespace {

// Plays a waiter's path from the grid of tables to an order and on to the checkout or the printed
// tickets. The fixture writes its tables, waiters and product both in the local database and on
// the test server, so the derived online fixture changes the mode and keeps the same data. Screens
// work asynchronously: a test acts, waits until the screen is idle and shows the expected state,
// then reads the tiles, the messages or the rows. Preferences carry the role, the mode and the
// table handed to the checkout.
class EcranTables : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        prefs().setString("secteur", "RESTAURANT");
        prefs().setString("role", "Admin");
        // T1 and T2 are the live tables of branch S1 and the two tiles expected at the start. T3
        // is in another branch and T4 has status 1, so either one appearing means a filter was
        // lost.
        table("T1", "Terrasse", "Jean");
        table("T2", "Salon", "no");
        table("T3", "Autre branche", "no", "S2");
        table("T4", "Fermée", "no", "S1", "1");
        serveurLocal("Jean");
        serveurLocal("Marie-Claire Ngandu");
        const QVariantMap p{{"id", 1},        {"produit", "Brochette"}, {"barcode", "1001"}, {"nature", "Plat"},  {"pa", 400},
                            {"pv", 1000},     {"tva", 0},               {"devise", "FC"},    {"id_categorie", "CUISINE"},
                            {"idm", "M1"},    {"id_suc", "S1"},         {"status", "0"},     {"qte", 10}, {"iu", "P1"}};
        bdd().insert("produits", p);
        demo::lignes_recues::stocker(serveur(), "produits", "M1", QJsonArray{QJsonObject::fromVariantMap(p)});
    }
    // Tables screens may still be loading when a test ends, including those lying under an order
    // screen. They are left to finish before the base fixture takes down what they use. The null
    // test covers a test that opens no screen, such as the one on columns.
    void TearDown() override
    {
        if (f)
            for (auto* e : f->fenetre->findChildren<TablesScreen*>()) attendreQue([e] { return !e->occupe(); });
        AvecRestaurant::TearDown();
    }
    // The waiter "no" stands for a table without one: its tile has no third line, and tapping it
    // asks for a waiter.
    void table(const QString& iu, const QString& nom, const QString& serveurNom, const QString& suc = "S1", const QString& statut = "0")
    {
        const QVariantMap t{{"nom_tbl", nom}, {"iu", iu}, {"serveur", serveurNom}, {"idm", "M1"}, {"id_suc", suc}, {"status", statut}, {"etat", "ok"}};
        bdd().insert("tbl", t);
        demo::lignes_recues::stocker(serveur(), "tbl", "M1", QJsonArray{QJsonObject::fromVariantMap(t)});
    }
    void serveurLocal(const QString& nom)
    {
        const QVariantMap s{{"nom", nom}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "W" + nom}};
        bdd().insert("serveurs", s);
        demo::lignes_recues::stocker(serveur(), "serveurs", "M1", QJsonArray{QJsonObject::fromVariantMap(s)});
    }
    // Each call replaces the window, and with it the screens opened before, so pointers kept from
    // an earlier call must not be used again. At least one table must be visible in the chosen
    // mode, or the wait fails.
    TablesScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new TablesScreen;
        f->nav->push(e);
        // EXPECT and not ASSERT, because ASSERT can be used just in functions that return void.
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->tablesAffichees().isEmpty(); }));
        return e;
    }
    QStringList tuiles(TablesScreen* e)
    {
        QStringList r;
        auto* m = e->grille()->model();
        for (int i = 0; i < m->rowCount(); ++i) r << m->index(i, 0).data().toString();
        return r;
    }
    // Tiles are found by the start of their text, since the amount and the waiter follow the name.
    // "Jardin" therefore also finds "Jardin d'hiver". With several matches the last one is chosen,
    // and with none the choice does not change.
    void choisirLigne(TablesScreen* e, const QString& nom)
    {
        auto* m = e->grille()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i, 0).data().toString().startsWith(nom)) e->grille()->setCurrentIndex(m->index(i, 0));
    }
    // Activates each tile whose text starts with the name, so the name must fit a single table.
    // The result is null when no order screen is current at the end of the wait, and callers check
    // it before use.
    VentesRestoScreen* ouvrirTable(TablesScreen* e, const QString& nom)
    {
        auto* m = e->grille()->model();
        for (int i = 0; i < m->rowCount(); ++i)
            if (m->index(i, 0).data().toString().startsWith(nom)) emit e->grille()->activated(m->index(i, 0));
        VentesRestoScreen* v = nullptr;
        attendreQue([&] { return (v = qobject_cast<VentesRestoScreen*>(f->courant())) && v->demarre() && !v->occupe(); });
        return v;
    }
};

TEST_F(EcranTables, ColumnsAndWaiterNamesFollowTheirRules)
{
    // Both limits are tested on each side: 1200 gives 9 columns and 1199 gives 7, 800 still gives
    // 7 and 799 gives 3.
    for (const auto& [largeur, colonnes] : QList<QPair<int, int>>{{1200, 9}, {1199, 7}, {800, 7}, {799, 3}}) EXPECT_EQ(TablesScreen::colonnes(largeur), colonnes) << largeur;
    // Seventeen characters pass unchanged; from eighteen on, the first seventeen are kept and
    // followed by two dots.
    EXPECT_EQ(TablesScreen::nomServeurCourt("Abcdefghijklmnopq"), "Abcdefghijklmnopq");
    EXPECT_EQ(TablesScreen::nomServeurCourt("Abcdefghijklmnopqr"), "Abcdefghijklmnopq..");
    // A decimal comma and surrounding blanks are read, while text that is no number and an empty
    // value both give 0 instead of failing.
    EXPECT_DOUBLE_EQ(TablesScreen::_toDouble("12,5"), 12.5);
    EXPECT_DOUBLE_EQ(TablesScreen::_toDouble(" 7 "), 7);
    EXPECT_DOUBLE_EQ(TablesScreen::_toDouble("x"), 0);
    EXPECT_DOUBLE_EQ(TablesScreen::_toDouble(QVariant()), 0);
}

TEST_F(EcranTables, TheBranchsLiveTablesShowTheirTotalsAndWaitersAndFilter)
{
    // The bill is 2000 + 320 - 100 = 2220. The reservations screen, by contrast, shows the line's
    // total alone.
    bdd().insert("ventes", {{"produit", "Brochette"}, {"id_produit", 1}, {"qte", 2}, {"pv", 1000}, {"tot_pv", 2000}, {"tva", 320}, {"remise", 100}, {"status", "3"},
                            {"tableid", "T1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"devise", "FC"}, {"iu", "L1"}});
    auto* e = ouvrir();
    // A table's tile shows its bill, tax in and discount off.
    EXPECT_EQ(tuiles(e), (QStringList{"Terrasse\n2220.00\nJean", "Salon\n0.00"}));
    EXPECT_EQ(trouver<QLabel>(e, "nombrePlaces")->text(), "2 place·s");
    auto* m = qobject_cast<QStandardItemModel*>(e->grille()->model());
    // The table with a bill and a waiter is orange, the one with neither is white.
    EXPECT_EQ(m->item(0)->background().color(), QColor(0xEF, 0x6C, 0x00));
    EXPECT_EQ(m->item(1)->background().color(), QColor(Qt::white));
    // No table name contains these letters: the tile is kept for its waiter Jean, which shows that
    // the search covers waiters and ignores letter case.
    saisir(e, "rechercheTable", "JEA");
    EXPECT_EQ(tuiles(e), (QStringList{"Terrasse\n2220.00\nJean"}));
    saisir(e, "rechercheTable", "");
    EXPECT_EQ(tuiles(e).size(), 2);
    capturer("tables");
}

TEST_F(EcranTables, AddRenameAndDeleteFollowTheRightsAndTheOpenOrders)
{
    auto* e = ouvrir();
    cliquer(e, "ajouterTable");
    auto* d = dialogue<QDialog>("dialogueAjoutTable");
    ASSERT_NE(d, nullptr);
    saisir(d, "nomTable", "Terrasse");
    cliquer(d, "confirmerAjout");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Table \"Terrasse\" existe déjà."); }));
    attendreQue([e] { return !e->occupe(); });
    // The name typed stays for the next dialog.
    cliquer(e, "ajouterTable");
    d = dialogue<QDialog>("dialogueAjoutTable");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(d, "nomTable")->text(), "Terrasse");
    saisir(d, "nomTable", "Jardin");
    cliquer(d, "confirmerAjout");
    EXPECT_TRUE(attendreQue([&] { return !e->occupe() && tuiles(e).size() == 3; }));
    const auto nouvelle = bdd().rawQuery("SELECT iu, etat FROM tbl WHERE nom_tbl = 'Jardin'");
    ASSERT_EQ(nouvelle.size(), 1);
    // The key is 18 characters long: the fourteen digits of the second it was made in, then four
    // more that tell apart tables added within that second.
    EXPECT_EQ(nouvelle[0].value("iu").toString().size(), 18);

    // A table with an open line, even of total 0, keeps its row.
    bdd().insert("ventes", {{"produit", "Eau"}, {"id_produit", 1}, {"qte", 1}, {"pv", 0}, {"tot_pv", 0}, {"status", "3"}, {"tableid", "T2"}, {"idm", "M1"},
                            {"id_suc", "S1"}, {"iu", "L2"}});
    choisirLigne(e, "Salon");
    cliquer(e, "supprimerTable");
    cliquer(dialogue<QDialog>("dialogueSupprimerTable"), "confirmerSuppression");
    EXPECT_TRUE(attendreQue([&] { return f->superpose("feuilleInformation") != nullptr; }));
    // value(0) on an empty result gives an empty row, so a missing table fails the comparison
    // instead of crashing the test.
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM tbl WHERE iu = 'T2'").value(0).value("status").toString(), "0");
    // The information sheet is closed and the screen left to settle before the next action, so
    // that the following clicks are not made on a busy screen.
    cliquer(f->superpose("feuilleInformation"), "okInformation");
    attendreQue([e] { return !e->occupe(); });

    choisirLigne(e, "Jardin");
    cliquer(e, "modifierTable");
    auto* r = dialogue<QDialog>("dialogueRenommerTable");
    ASSERT_NE(r, nullptr);
    // The apostrophe is part of the test: the name must go through the renaming unharmed. In the
    // query further down it is doubled, as SQL requires inside quotes.
    saisir(r, "nomTable", "Jardin d'hiver");
    cliquer(r, "confirmerRenommer");
    EXPECT_TRUE(attendreQue([&] { return !e->occupe() && tuiles(e).contains("Jardin d'hiver\n0.00"); }));
    choisirLigne(e, "Jardin");
    cliquer(e, "supprimerTable");
    cliquer(dialogue<QDialog>("dialogueSupprimerTable"), "confirmerSuppression");
    EXPECT_TRUE(attendreQue([&] { return !e->occupe() && tuiles(e).size() == 2; }));
    // The deleted table leaves the grid but keeps its row, now with status 1.
    EXPECT_EQ(bdd().rawQuery("SELECT status, etat FROM tbl WHERE nom_tbl = 'Jardin d''hiver'").value(0).value("status").toString(), "1");

    // A user who is not an administrator renames and deletes nothing.
    prefs().setString("role", "User");
    // The first window goes with this call, so e is taken anew. The screen opened here is built
    // under the new role.
    e = ouvrir();
    choisirLigne(e, "Salon");
    cliquer(e, "modifierTable");
    EXPECT_TRUE(f->aAffiche("Vous ne pouvez pas modifier cette table."));
    cliquer(e, "supprimerTable");
    EXPECT_TRUE(f->aAffiche("Vous ne pouvez pas supprimer cette table."));
    // The message alone would not be enough: the rename dialog must not have opened either.
    EXPECT_EQ(dialogue<QDialog>("dialogueRenommerTable"), nullptr);
}

TEST_F(EcranTables, TheMenuOffersItsEntriesByRoleAndReportRight)
{
    struct Cas {
        const char* role;
        const char* rapport;
        int entrees;
    };
    // The report right adds three entries (4 to 7) and the administrator role one more (7 to 8).
    for (const Cas& c : {Cas{"User", "non", 4}, Cas{"User", "oui", 7}, Cas{"Admin", "oui", 8}}) {
        prefs().setString("role", c.role);
        prefs().setString("voir_rapport_vente", c.rapport);
        auto* e = ouvrir();
        auto* b = trouver<QToolButton>(e, "menuTables");
        ASSERT_NE(b, nullptr);
        // The entries are counted once the menu has been told it is about to show, the moment at
        // which it can fill itself for the current role. Emitting the signal avoids opening a real
        // popup.
        emit b->menu()->aboutToShow();
        EXPECT_EQ(b->menu()->actions().size(), c.entrees) << c.role << c.rapport;
    }
}

TEST_F(EcranTables, ATableWithoutWaiterAsksOneThenItsOrderScreenTakesTapsAndHandsOverToTheCheckout)
{
    auto* e = ouvrir();
    auto* m = e->grille()->model();
    // Row 1 is Salon, whose waiter is "no", so the waiters sheet must come before the order
    // screen.
    emit e->grille()->activated(m->index(1, 0));
    FeuilleBas* feuille = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (feuille = f->superpose<FeuilleBas>("feuilleServeurs")) != nullptr; }));
    saisir(feuille, "rechercheServeur", "marie");
    auto* liste = trouver<QListWidget>(feuille, "listeServeurs");
    ASSERT_EQ(liste->count(), 1);
    toucherLigne(liste, "Marie-Claire");
    VentesRestoScreen* v = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (v = qobject_cast<VentesRestoScreen*>(f->courant())) && v->demarre() && !v->occupe(); }));
    EXPECT_EQ(v->table().serveur, "Marie-Claire Ngandu");
    EXPECT_EQ(v->table().tableid, "T2");
    // The waiter chosen is also written on the table's row. The write is waited for, as it may end
    // after the order screen has opened.
    EXPECT_TRUE(attendreQue([] { return bdd().rawQuery("SELECT serveur FROM tbl WHERE iu = 'T2'").value(0).value("serveur") == "Marie-Claire Ngandu"; }));
    ASSERT_EQ(v->produitsAffiches().size(), 1);
    v->liste()->setCurrentIndex(v->liste()->model()->index(0, 0));
    cliquer(v, "ajouterProduit");
    ASSERT_TRUE(attendreQue([v] { return !v->occupe() && v->nombreLignes() == 1; }));
    // A second tap on the same product raises the count of its line instead of adding another:
    // still one line, a count of 2 and 2 x 1000 = 2000 FC.
    cliquer(v, "ajouterProduit");
    ASSERT_TRUE(attendreQue([v] { return !v->occupe() && v->chiffres(1).totalCount == 2; }));
    EXPECT_DOUBLE_EQ(v->totauxDevise().value("FC"), 2000);
    // Just the first digit of the amount is compared, which leaves the way thousands are grouped
    // out of this check.
    EXPECT_TRUE(trouver<QPushButton>(v, "validerTotal")->text().startsWith("Valider le total\n2"));
    capturer("commande");
    cliquer(v, "validerTotal");
    // The checkout gets its table through the preferences: key, name and waiter are already there
    // when the click returns, while the change of route is waited for.
    EXPECT_EQ(prefs().texte("iu"), "T2");
    EXPECT_EQ(prefs().texte("tab"), "Salon");
    EXPECT_EQ(prefs().texte("serveur"), "Marie-Claire Ngandu");
    EXPECT_TRUE(attendreQue([&] { return f->route() == "AppercuVentes"; }));
}

TEST_F(EcranTables, AStockedProductWithoutStockIsRefusedOnTap)
{
    // Both fields change, since the fixture's product is a "Plat" with 10 in stock. Here it
    // becomes a "Produit" with none left.
    bdd().update("produits", {{"nature", "Produit"}, {"qte", 0}}, "id = 1", {});
    auto* e = ouvrir();
    auto* v = ouvrirTable(e, "Terrasse");
    ASSERT_NE(v, nullptr);
    v->liste()->setCurrentIndex(v->liste()->model()->index(0, 0));
    cliquer(v, "ajouterProduit");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Quantité insuffisante dans le stock pour ce produit"); }));
    EXPECT_EQ(v->nombreLignes(), 0);
    // The order screen stays open while the preference changes, so the second tap shows that the
    // right is looked up at each tap and not kept from the opening.
    prefs().setString("vendre_sans_stock", "oui");
    cliquer(v, "ajouterProduit");
    EXPECT_TRUE(attendreQue([v] { return !v->occupe() && v->nombreLignes() == 1; }));
}

// Sales of other devices reach an open order screen by the journal pull: at the periodic tick,
// and at once on a stock signal; the sheet's new name and price come along, a product withdrawn
// here leaves the list, and a product the order screen does not list changes nothing.
TEST_F(EcranTables, AnOpenOrderPatchesItsProductsFromTheJournal)
{
    bdd().insert("produits", {{"id", 2}, {"produit", "Jus"}, {"barcode", "2002"}, {"nature", "Produit"}, {"pa", 200}, {"pv", 500}, {"tva", 0},
                              {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"qte", 6}});
    auto* v = ouvrirTable(ouvrir(), "Terrasse");
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->produitsAffiches().size(), 2);
    auto* minuterie = v->findChild<QTimer*>("minuterieProduits");
    ASSERT_NE(minuterie, nullptr);
    EXPECT_TRUE(minuterie->isActive());
    EXPECT_EQ(minuterie->interval(), VentesRestoScreen::periodeDeltaProduitsMs);
    // Looks a product up by barcode among those displayed. One that is not listed gives an empty
    // map, so a check on it fails without crashing.
    const auto fiche = [v](const QString& code) {
        for (const auto& p : v->produitsAffiches())
            if (p.value("barcode").toString() == code) return p;
        return QVariantMap{};
    };
    // A sale as another device would have sent it. Each call needs its own iu, the key that tells
    // one sale from another.
    const auto venteAilleurs = [](const QString& iu, const QString& code, double qte) {
        return QJsonObject{{"iu", iu}, {"barcode", code}, {"qte", qte}, {"pv", 1000}, {"produit", "x"}, {"nature", "Produit"}, {"status", "0"},
                           {"id_suc", "S1"}, {"date_operation", "2026-03-18"}};
    };
    const auto stock = [](const QString& code) {
        return bdd().rawQuery("SELECT qte FROM produits WHERE barcode = ?", {code}).value(0).value("qte").toDouble();
    };

    // The tick: another device sold brochettes, and the sheet was renamed here.
    demo::stockerLignes(serveur(), "ventes", "M1", {venteAilleurs("VA1", "1001", 3)});
    // Written straight to the database, so nothing tells the open screen about it: the new name
    // and price can reach it just through the refresh.
    bdd().db().execute("UPDATE produits SET produit = 'Brochette royale', pv = 1200 WHERE barcode = '1001'");
    // Setting the interval of a running timer restarts it, so the tick comes after 20 ms instead
    // of the full period checked above.
    minuterie->setInterval(20);
    ASSERT_TRUE(attendreQue([&] { return fiche("1001").value("produit") == "Brochette royale" && !v->occupe(); }));
    // Stopped so that the second part cannot be explained by a tick: from here the stock signal
    // alone brings the change.
    minuterie->stop();
    // The fixture's 10 less the 3 sold elsewhere leaves 7. The juice, not part of that sale, stays
    // at 6.
    EXPECT_DOUBLE_EQ(stock("1001"), 7) << "the other device's sale counts in the stock";
    EXPECT_DOUBLE_EQ(fiche("1001").value("qte").toDouble(), stock("1001"));
    EXPECT_DOUBLE_EQ(fiche("1001").value("pv").toDouble(), 1200);
    EXPECT_DOUBLE_EQ(fiche("2002").value("qte").toDouble(), 6);
    // The tile on screen reads the new name and price.
    const QString tuile = v->liste()->model()->index(0, 0).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(tuile.startsWith("Brochette royale") && tuile.contains("1200.00")) << tuile.toStdString();

    // The signal, at once (the pulls' own guard is passed): the juice was withdrawn meanwhile.
    demo::stockerLignes(serveur(), "ventes", "M1", {venteAilleurs("VA2", "2002", 1)});
    bdd().db().execute("UPDATE produits SET status = '1' WHERE barcode = '2002'");
    PushService::stockSignal().incrementer();
    ASSERT_TRUE(attendreQue([&] { return v->produitsAffiches().size() == 1 && !v->occupe(); }));
    // The withdrawn juice must leave the full list too, not just the displayed one, or clearing a
    // search could bring it back.
    EXPECT_EQ(v->tousLesProduits().size(), 1);
    EXPECT_EQ(v->liste()->model()->rowCount(), 1);
}

// The same tables, waiters and product, now read from the test server. Its requests are kept so
// that tests can tell how often a screen asked for something.
class EcranTablesEnLigne : public EcranTables {
protected:
    void SetUp() override
    {
        EcranTables::SetUp();
        prefs().setString("internet_only", "oui");
        serveur().garderRequetes(200);
    }
    // The different actions go to one address, so they are told apart by their "action" field. The
    // count runs from the start of the test, which is why callers compare it with an earlier
    // count.
    int requetes(const QString& action)
    {
        int n = 0;
        for (const auto& r : serveur().requetesVers("/zolt/mob/api_ventes_resto_mobile.php")) n += r.champ("action") == action;
        return n;
    }
};

TEST_F(EcranTablesEnLigne, TheServersTablesShowAndAVersionChangeReloadsThemOnce)
{
    auto* e = ouvrir();
    EXPECT_EQ(tuiles(e), (QStringList{"Terrasse\n0.00\nJean", "Salon\n0.00"}));
    EXPECT_EQ(trouver<QLabel>(e, "nombrePlaces")->text(), "2 place·s");
    EXPECT_TRUE(e->sondageActif());
    // The polls are driven here: the screen's own timer, due within 3 s, would add a reload of
    // its own on a slow machine.
    e->_stopTablesPolling();
    // A load already under way is left to finish first; its request would otherwise fall into the
    // counts compared below.
    attendreQue([e] { return !e->occupe(); });
    attendre(e->_pollTablesVersion());
    const QString premiere = e->derniereVersion();
    EXPECT_FALSE(premiere.isEmpty());
    // Taken after the first poll has recorded a version. The next poll finds the same version and
    // must not ask for the tables again.
    const int chargements = requetes("get_tables");
    attendre(e->_pollTablesVersion());
    EXPECT_EQ(requetes("get_tables"), chargements);
    // Another device adds a line: the next poll reloads the tables once, without the indicator.
    attendre(restaurant::commande::ajouter({"T1", "Terrasse", "Jean", true}, bdd().rawQuery("SELECT * FROM produits").first()));
    attendre(e->_pollTablesVersion());
    EXPECT_EQ(requetes("get_tables"), chargements + 1);
    EXPECT_NE(e->derniereVersion(), premiere);
    // One product at 1000 without tax or discount, hence 1000.00 where the tile read 0.00.
    EXPECT_EQ(tuiles(e).first(), "Terrasse\n1000.00\nJean");
    // The poll stops while the application is hidden and starts again when it comes back.
    emit qApp->applicationStateChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(e->sondageActif());
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(e->sondageActif());
    // In local mode no poll ever starts.
    prefs().setString("internet_only", "non");
    auto* local = ouvrir();
    // The return to the foreground is what started the poll again just above, so the same signal
    // is sent here to show that it has no such effect in local mode.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(local->sondageActif());
}

TEST_F(EcranTablesEnLigne, AnOnlineTableIsAddedGivenAWaiterAndOrderedFrom)
{
    auto* e = ouvrir();
    cliquer(e, "ajouterTable");
    auto* d = dialogue<QDialog>("dialogueAjoutTable");
    saisir(d, "nomTable", "Bar");
    cliquer(d, "confirmerAjout");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && tuiles(e).size() == 3; }));
    EXPECT_TRUE(f->aAffiche("Table ajoutée avec succès"));
    // Deleting a table whose order is open is refused by the server.
    attendre(restaurant::commande::ajouter({"T2", "Salon", "Jean", true}, bdd().rawQuery("SELECT * FROM produits").first()));
    auto* v = ouvrirTable(e, "Terrasse");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->table().enLigne);
    v->liste()->setCurrentIndex(v->liste()->model()->index(0, 0));
    cliquer(v, "ajouterProduit");
    ASSERT_TRUE(attendreQue([v] { return !v->occupe() && v->nombreLignes() == 1; }));
    // The line added to Salon is not counted: the order screen totals the lines of its own table.
    EXPECT_DOUBLE_EQ(v->totauxDevise().value("FC"), 1000);
    // Must exist before the first print, as it collects the print openings that the checks below
    // read.
    FauxDialogue imprimante;
    // The product's category is CUISINE, so the kitchen ticket has a line to print and the drinks
    // ticket has none.
    attendre(v->_printCommande(restaurant::Ticket::Cuisine));
    ASSERT_EQ(imprimante.ouvertures().size(), 1);
    EXPECT_TRUE(pdftotext(imprimante.ouvertures().first().pdf).contains("Brochette"));
    attendre(v->_printCommande(restaurant::Ticket::Boisson));
    EXPECT_TRUE(f->aAffiche("Aucune commande BOISSON"));
    attendre(v->_openPrintDialogAddition());
    // Two openings in all, the kitchen ticket and the bill: the empty drinks ticket gave its
    // message without opening a print.
    ASSERT_EQ(imprimante.ouvertures().size(), 2);
    EXPECT_TRUE(pdftotext(imprimante.ouvertures().last().pdf).contains("ADDITION"));
}
}
