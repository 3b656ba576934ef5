// The categories screen: add (sent at once), rename, deactivation by an administrator only.
#include "../stock/outils_stock_tests.h"
#include "produits/categories.h"
#include "scripts_stock.h"
#include "services/sqlite_db.h"
#include <QDialog>
#include <QListView>
#include <QTableView>

namespace zolt::test {
namespace {

// Drives the categories screen through its widgets and compares three places: the count the screen
// reports, the local categories table and the demo server's table. A test opens the screen with
// ouvrir, which builds the window and waits for demarre, so rows meant to be there at the start
// are inserted before it. ajouter then goes through the dialog. The fixture owns the window, and
// TearDown destroys it before the base fixture cleans up.
class Categories : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        AvecStock::TearDown();
    }
    CategoriesScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* c = new CategoriesScreen;
        f->nav->push(c);
        EXPECT_TRUE(attendreQue([c] { return c->demarre(); }));
        return c;
    }
    void ajouter(CategoriesScreen* c, const QString& nom)
    {
        cliquer(c, "ajouter");
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("ajoutCategorie")) != nullptr; }));
        saisir(d, "nomCategorie", nom);
        cliquer(d, "valider");
        // Both conditions are needed: the dialog can be gone while the screen is still busy, and a
        // check made then would read the state too early.
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("ajoutCategorie") == nullptr && !c->occupe(); }));
    }
};

TEST_F(Categories, AddRenameAndDeactivate)
{
    CategoriesScreen* c = ouvrir();
    EXPECT_EQ(trouver<QLabel>(c, "compte")->text(), "0 enregistré·s");
    ajouter(c, "Boissons");
    ASSERT_TRUE(attendreQue([c] { return c->compte() == 1; }));
    const auto l = bdd().rawQuery("SELECT * FROM categories").value(0);
    const QString ref = l.value("id_enligne").toString();
    EXPECT_TRUE(QRegularExpression("^A\\d{14}[A-Z]{4}L$").match(ref).hasMatch()) << ref.toStdString();
    EXPECT_EQ(l.value("iu").toString(), ref);
    EXPECT_EQ(l.value("etat").toString(), "no") << "l'envoi immédiat ne marque pas la ligne";
    // Sent at once to the server.
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_categories.php").isEmpty(); }));
    // The row is looked up by the reference generated locally, so this also proves that the key
    // travelled with the name.
    EXPECT_EQ(demo::stock::base(serveur()).scalaire("SELECT categorie FROM srv_categories WHERE iu = ?", {ref}).toString(), "Boissons");

    // A live name differing only by letter case is refused; accented capitals fold not.
    ajouter(c, "boissons");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("La catégorie existe déjà !"); }));
    EXPECT_EQ(c->compte(), 1);

    c->_modifierCategorie(l.value("id").toLongLong(), "Boissons fraîches");
    EXPECT_EQ(bdd().rawQuery("SELECT categorie FROM categories").value(0).value("categorie").toString(), "Boissons fraîches");

    // The role is compared with its letter case: "admin" is refused and the count stays at 1,
    // "Admin" passes. The count is read without waiting, so the call must have finished its local
    // work when it returns.
    prefs().setString("role", "admin");
    c->_supprimerCategorie(l.value("id").toLongLong());
    EXPECT_EQ(c->compte(), 1);
    EXPECT_TRUE(f->messages().join("|").contains("Seul un utilisateur avec le rôle Admin"));
    prefs().setString("role", "Admin");
    c->_supprimerCategorie(l.value("id").toLongLong());
    EXPECT_EQ(c->compte(), 0);
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM categories").value(0).value("status").toString(), "1");
}

TEST_F(Categories, AnOldUniqueIndexOnTheNameIsDroppedKeepingEveryRow)
{
    ouvrirBase();
    // The index can only be created on an existing table, hence ouvrirBase first; the screen is
    // opened afterwards and must drop the index itself.
    bdd().execute("CREATE UNIQUE INDEX idx_cat_unique ON categories (categorie)");
    bdd().insert("categories", {{"categorie", "Boissons"}, {"idm", idm}, {"status", "0"}, {"iu", "K1"}, {"id_enligne", "R1"}});
    CategoriesScreen* c = ouvrir();
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM sqlite_master WHERE name = 'idx_cat_unique'").isEmpty());
    EXPECT_EQ(bdd().rawQuery("SELECT iu, id_enligne FROM categories").value(0).value("iu").toString(), "K1");
    EXPECT_EQ(c->compte(), 1);
}

TEST_F(Categories, TableFromEightHundredTwentyPixelsCardsBelow)
{
    bdd().insert("categories", {{"categorie", "Boissons"}, {"idm", idm}, {"status", "0"}, {"iu", "K1"}, {"id_enligne", "R1"}});
    CategoriesScreen* c = ouvrir(1366);
    EXPECT_TRUE(trouver<QTableView>(c, "tableCategories")->isVisible());
    photo(f->fenetre.get(), "categories_1366");
    // 819 is the widest window meant to show cards. ouvrir replaces the window held in f, so c is
    // taken again from its result.
    c = ouvrir(819);
    EXPECT_TRUE(trouver<QListView>(c, "cartesCategories")->isVisible());
    photo(f->fenetre.get(), "categories_819");
}
}
}
