// The units of measure screen: default units, additions and removals, and the exchange with the
// server in which a removed unit stays removed.
#include "../stock/outils_stock_tests.h"
#include "catalogue/produits_screen.h"
#include "produits/unite_mesure.h"
#include "scripts_produits.h"
#include "services/sqlite_db.h"
#include <QDialog>
#include <QLabel>
#include <QListView>

namespace zolt::test {
namespace {

// Drives the units screen in a test window and checks the outcome in three places: the list on
// screen, the local table unite_mesure and the server table srv_unites. Each test calls ouvrir,
// which keeps the window in f, then acts through menus, buttons and dialogs and waits with
// attendreQue for the asynchronous result before reading anything. Rows and preferences the screen
// must find are written before ouvrir. A removed unit is a row kept with status 1, and the checks
// on duplicates and on export both rest on that mark.
class Unites : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window goes first, so that no screen is alive while the base fixture is torn down.
        f.reset();
        AvecStock::TearDown();
    }
    GestionUniteMesureScreen* ouvrir(int largeur = 1366)
    {
        // A second call builds the new window before the old one is released. Screens returned by
        // an earlier call must not be used after this.
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* p = new ProduitsScreen;
        f->nav->push(p);
        entreeMenu(p, "menuProduits", "Unite");
        auto* u = qobject_cast<GestionUniteMesureScreen*>(f->courant());
        EXPECT_NE(u, nullptr);
        // EXPECT_NE does not stop the function, so the pointer is tested again here. An ASSERT
        // could not be used, as it needs a function returning void.
        if (u) EXPECT_TRUE(attendreQue([u] { return u->demarre(); }));
        return u;
    }
    // Types a unit in the add dialog and saves; the dialog closes whatever the outcome.
    void ajouter(GestionUniteMesureScreen* u, const QString& nom, const QString& contenant)
    {
        cliquer(u, "ajouter");
        QDialog* d = nullptr;
        // The predicate assigns d at each poll, so d holds the dialog once the wait succeeds. A
        // failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("nouvelleUnite")) != nullptr; }));
        saisir(d, "nomUnite", nom);
        saisir(d, "contenantUnite", contenant);
        cliquer(d, "enregistrer");
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("nouvelleUnite") == nullptr && !u->occupe(); }));
    }
    QStringList noms(GestionUniteMesureScreen* u)
    {
        QStringList l;
        for (const auto& x : u->unites()) l << x.value("unite").toString();
        return l;
    }
    Lignes serveurUnites() { return demo::produits::base(serveur()).query("SELECT unite, contenant, status FROM srv_unites ORDER BY id"); }
};

TEST_F(Unites, DefaultUnitsAdditionsAndRemovals)
{
    GestionUniteMesureScreen* u = ouvrir();
    EXPECT_EQ(noms(u), QStringList({"KG", "PIECES"}));
    EXPECT_EQ(trouver<QLabel>(u, "compte")->text(), "2 unités");

    cliquer(u, "ajouter");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("nouvelleUnite")) != nullptr; }));
    // Three spaces count as no name. The dialog stays open on this error, so it is driven by hand
    // here: ajouter waits for it to close.
    saisir(d, "nomUnite", "   ");
    cliquer(d, "enregistrer");
    EXPECT_EQ(trouver<QLabel>(d, "erreurUnite")->text(), "Veuillez saisir un nom d'unité");
    EXPECT_TRUE(d->isVisible());
    cliquer(d, "annuler");

    // Both fields lose their outer spaces: " Litre " is listed as "Litre" and " Bidon " is kept as
    // "Bidon".
    ajouter(u, " Litre ", " Bidon ");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Unité ajoutée avec succès"); }));
    EXPECT_EQ(noms(u), QStringList({"KG", "Litre", "PIECES"}));
    EXPECT_EQ(u->unites()[1].value("contenant").toString(), "Bidon");
    EXPECT_EQ(trouver<QLabel>(u, "compte")->text(), "3 unités");
    ajouter(u, "KG", "Sacs");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Exception: Cette unité existe déjà"); }));
    photo(f->fenetre.get(), "unites_1366");

    // A system unit offers its information, another unit its removal.
    auto* liste = trouver<QListView>(u, "listeUnites");
    liste->setCurrentIndex(liste->model()->index(0, 0));
    EXPECT_EQ(trouver<QPushButton>(u, "actionUnite")->text(), "Unité système");
    liste->setCurrentIndex(liste->model()->index(1, 0));
    EXPECT_EQ(trouver<QPushButton>(u, "actionUnite")->text(), "Supprimer");
    cliquer(u, "actionUnite");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerSuppressionUnite")) != nullptr; }));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Unité supprimée"); }));
    EXPECT_EQ(noms(u), QStringList({"KG", "PIECES"}));
    // Removal keeps the row and sets its status to 1, which is why the name is still taken below.
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM unite_mesure WHERE unite = 'Litre'").value(0).value("status").toInt(), 1);
    // A removed name cannot come back by a new addition.
    ajouter(u, "Litre", "");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Exception: Cette unité existe déjà"); }));
    ouvrir(420);
    photo(f->fenetre.get(), "unites_420");
}

TEST_F(Unites, ExportSendsOnlyLiveUnitsAndImportUpdatesByName)
{
    bdd().insert("unite_mesure", {{"unite", "Litre"}, {"contenant", "Bidon"}, {"idm", idm}, {"status", 1}});
    GestionUniteMesureScreen* u = ouvrir();
    entreeMenu(u, "menuUnites", "Exporter");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Export réussi"); }));
    QStringList envoyes;
    // The server rows come sorted by id, so PIECES precedes KG here although the screen lists KG
    // first.
    for (const auto& l : serveurUnites()) envoyes << l.value("unite").toString();
    EXPECT_EQ(envoyes, QStringList({"PIECES", "KG"})) << "une unité supprimée reste supprimée";

    auto& srv = demo::produits::base(serveur());
    srv.execute("INSERT INTO srv_unites (unite, contenant, idm, status) VALUES ('Sac', 'Palette', ?, 0)", {idm});
    srv.execute("UPDATE srv_unites SET contenant = 'Caisses' WHERE unite = 'KG'");
    // The export message alone does not prove that the screen is idle, so the import waits for
    // occupe to be false.
    ASSERT_TRUE(attendreQue([u] { return !u->occupe(); }));
    entreeMenu(u, "menuUnites", "Importer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Synchronisation terminée"); }));
    EXPECT_EQ(noms(u), QStringList({"KG", "PIECES", "Sac"}));
    // One row left for KG shows that the import changed the existing unit instead of adding a
    // second one.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM unite_mesure WHERE unite = 'KG'").value(0).value("n").toInt(), 1);
    EXPECT_EQ(u->unites()[0].value("contenant").toString(), "Caisses");
}

TEST_F(Unites, ExportWithNothingLiveSaysSo)
{
    bdd().insert("unite_mesure", {{"unite", "Litre"}, {"contenant", "Bidon"}, {"idm", idm}, {"status", 1}});
    // Set before the screen opens: with it the list stays empty and no default units are created,
    // so the removed Litre is the only local row and the export finds nothing to send.
    prefs().setString("internet_only", "oui");
    GestionUniteMesureScreen* u = ouvrir();
    EXPECT_TRUE(u->unites().isEmpty()) << "en ligne, ni table ni unités par défaut locales";
    EXPECT_TRUE(trouver<QLabel>(u, "aucuneUnite")->isVisible());
    entreeMenu(u, "menuUnites", "Exporter");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Exception: Aucune donnée"); }));
    EXPECT_TRUE(serveurUnites().isEmpty());
}
}
}
