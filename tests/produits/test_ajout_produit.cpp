// The add-product form in both data modes, against the demo server.
#include "../stock/outils_stock_tests.h"
#include "plateforme/horloge.h"
#include "produits/ajoutproduit.h"
#include "scripts_stock.h"
#include "services/stock_service.h"
#include "services/sqlite_db.h"
#include "stock/entree_stock.h"
#include <QDialog>
#include <QLabel>

namespace zolt::test {
namespace {

class AjoutProduit : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;

    // The fixed instant determines the generated barcode, the product key and the movement number,
    // so the tests can compare them with exact values.
    void SetUp() override
    {
        AvecStock::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(15, 42, 37)));
    }
    // The window goes first, while the clock and the database it may use are still in place; the
    // base class is torn down last.
    void TearDown() override
    {
        f.reset();
        Horloge::liberer();
        AvecStock::TearDown();
    }

    // Waits until the screen has started, because the category list is filled by then and the
    // tests choose from it.
    AjouterProduitScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new AjouterProduitScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->demarre(); }));
        return e;
    }
    // The online id may be a null QVariant, which stands for a category that the server does not
    // know yet.
    void categorie(const QString& nom, const QVariant& enLigne)
    {
        bdd().insert("categories", {{"categorie", nom}, {"id_enligne", enLigne}, {"idm", idm}, {"status", "0"}, {"iu", nom}});
    }
    // Fills the required fields and saves; waits for the end of the save.
    void remplirEtEnregistrer(AjouterProduitScreen* e, const QString& nom, const QString& pa, const QString& pv, const QString& qte,
                              const QString& barcode = {}, bool attendreFin = true)
    {
        saisir(e, "nom", nom);
        saisir(e, "coutRevient", pa);
        saisir(e, "prixVente", pv);
        // The nature is chosen before the quantity because "Service" sets the quantity to 0 and
        // disables its field.
        choisir(e, "nature", "Produit");
        saisir(e, "quantite", qte);
        // With no barcode given the field is left alone, and the save then generates a code.
        if (!barcode.isEmpty()) saisir(e, "barcode", barcode);
        choisir(e, "categorie", "Boissons");
        // When the save stops on a confirmation dialog, waiting for its end here would only time
        // out; such a test passes false and answers the dialog itself.
        if (attendreFin)
            enregistrer(e);
        else
            cliquer(e, "enregistrer");
    }
    void enregistrer(AjouterProduitScreen* e)
    {
        cliquer(e, "enregistrer");
        EXPECT_TRUE(attendreQue([e] { return !e->enregistrement(); }));
    }
};

TEST_F(AjoutProduit, Ean13IsMadeFromTheInstantWithItsCheckDigit)
{
    // The value reads as 5, then 261215 for the date, 1542 for the time and 3, the tens of the
    // seconds. The check digit weighs the twelve digits 1 and 3 in turn: 25 + 3 × 12 = 61, so 9
    // completes it to 70.
    EXPECT_EQ(AjouterProduitScreen::_generateValidEAN13(QDateTime(QDate(2026, 12, 15), QTime(15, 42, 37))), "5261215154239");
    // A second sum with other digits: 20 + 3 × 23 = 89, and 1 brings it to 90.
    EXPECT_EQ(AjouterProduitScreen::_calculateEAN13Checksum("400638133393"), 1);
    const QString cle = AjouterProduitScreen::_nouvelIu();
    // The key holds the full second, then four letters that change from call to call, hence a
    // pattern instead of a fixed value.
    EXPECT_TRUE(QRegularExpression("^20261215154237[A-Z]{4}L$").match(cle).hasMatch()) << cle.toStdString();
}

TEST_F(AjoutProduit, ALocalProductComesWithItsOpeningEntryAndShowsOnTheStockScreen)
{
    categorie("Boissons", "A20261201000000L");
    AjouterProduitScreen* e = ouvrir();
    remplirEtEnregistrer(e, "  Eau minérale 50 cl ", "550,5", "750", "24");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("✅ Produit ajouté avec succès !"); }));
    const auto p = bdd().rawQuery("SELECT * FROM produits").value(0);
    // The spaces typed around the name are not stored.
    EXPECT_EQ(p.value("produit").toString(), "Eau minérale 50 cl");
    EXPECT_EQ(p.value("barcode").toString(), "5261215154239");
    EXPECT_DOUBLE_EQ(p.value("pa").toDouble(), 550.5) << "une virgule décimale se lit comme un point";
    // The total is the selling price times the quantity, 750 × 24.
    EXPECT_DOUBLE_EQ(p.value("tot_pv").toDouble(), 18000);
    // The product refers to the category by its online id, not by its local row number.
    EXPECT_EQ(p.value("id_categorie").toString(), "A20261201000000L");
    EXPECT_EQ(p.value("devise").toString(), "USD");
    EXPECT_EQ(p.value("unite_base").toString(), "");
    EXPECT_DOUBLE_EQ(p.value("qte_par_gros").toDouble(), 1);
    const auto m = bdd().rawQuery("SELECT * FROM entre_sorties").value(0);
    EXPECT_EQ(m.value("operation").toString(), "Entree");
    EXPECT_DOUBLE_EQ(m.value("qte").toDouble(), 24);
    // The movement number ends with the clock in milliseconds, which is exact here because the
    // clock is fixed.
    EXPECT_EQ(m.value("num").toString(), "EL7" + QString::number(Horloge::maintenant().toMSecsSinceEpoch()));
    EXPECT_EQ(m.value("provenance").toString(), "stock");
    EXPECT_EQ(m.value("id_produit").toString(), p.value("id").toString());
    // The form is reset for the next article, but keeps its barcode field as typed (empty here).
    EXPECT_TRUE(trouver<QLineEdit>(e, "nom")->text().isEmpty());
    // The balance recomputed from the movements equals the quantity typed, so the opening entry
    // alone accounts for the stock.
    EXPECT_EQ(StockService::recomputeProduit(ouvrirBase(), "5261215154239", idsuc, idm), 24.0);

    // The same instant's generated code is taken now.
    remplirEtEnregistrer(e, "Eau gazeuse", "1", "2", "0");
    // The clock has not moved, so the second product gets the first one's code and is refused.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Exception: Code-barres déjà utilisé"); }));
    // An explicit barcode gets past the code check, so the name check is reached. Only ASCII
    // letters change case here and the é is kept, which matches the range that SQLite folds by
    // default.
    remplirEtEnregistrer(e, "EAU MINéRALE 50 CL", "1", "2", "0", "X1");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Exception: Produit déjà existant"); }))
        << f->messages().join(" | ").toStdString();

    // On the stock screen with its opening entry.
    auto* s = new EntreesScreen;
    f->nav->push(s);
    ASSERT_TRUE(attendreQue([s] { return s->demarre(); }));
    ASSERT_EQ(s->modele()->rowCount(), 1);
    // The opening entry counts both in the stock and in the entries of the day, since the clock is
    // still on the day of the save.
    EXPECT_EQ(s->modele()->index(0, ModeleStock::EnStock).data().toString(), "24.00");
    EXPECT_EQ(s->modele()->index(0, ModeleStock::EntreCeJour).data().toString(), "24.00");
}

TEST_F(AjoutProduit, RequiredFieldsNatureAndCategoryStopTheSave)
{
    AjouterProduitScreen* e = ouvrir();
    // No category was seeded, so the list holds only this placeholder, which does not count as a
    // choice when saving.
    EXPECT_EQ(e->categories(), QStringList({"Aucune catégorie"}));
    enregistrer(e);
    for (const char* c : {"nom_requis", "coutRevient_requis", "prixVente_requis", "quantite_requis", "nature_requis"})
        EXPECT_TRUE(trouver<QLabel>(e, c)->isVisible()) << c;
    saisir(e, "nom", "Coupe");
    // A cost of 0 is accepted as filled in; only an empty field triggers the required label.
    saisir(e, "coutRevient", "0");
    saisir(e, "prixVente", "5");
    choisir(e, "nature", "Service");
    // A service has no stock: its quantity is forced to 0 and locked, which also satisfies the
    // required field.
    EXPECT_EQ(trouver<QLineEdit>(e, "quantite")->text(), "0");
    EXPECT_FALSE(trouver<QLineEdit>(e, "quantite")->isEnabled());
    enregistrer(e);
    // The category is checked after the required fields, so this message can appear only once
    // those are filled.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Veuillez sélectionner une catégorie"); }));
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM produits").isEmpty());
}

TEST_F(AjoutProduit, ABarcodeOfADeletedProductRestoresItOnlyWhenAsked)
{
    categorie("Boissons", QVariant());
    // Status "1" marks the product as deleted, but its row and its barcode remain, with a balance
    // of 5.
    const qint64 ancien = bdd().insert("produits", {{"produit", "Vieux jus"}, {"barcode", "J1"}, {"qte", 5.0}, {"pa", 1.0}, {"pv", 2.0},
                                                    {"idm", idm}, {"id_suc", idsuc}, {"status", "1"}, {"nature", "Produit"}});
    AjouterProduitScreen* e = ouvrir();
    // The save is not awaited, as it stays pending until the restoration dialog is answered.
    remplirEtEnregistrer(e, "Jus orange", "3", "4", "10", "J1", false);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("restauration")) != nullptr; }));
    EXPECT_TRUE(trouver<QLabel>(d, "texteConfirmation")->text().contains("une nouvelle entrée de 10.0."));
    cliquer(d, "non");
    // Declining does not create a second product with the same barcode: the save ends with an
    // error and the old row stays deleted.
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Exception: Code-barres réservé par un produit supprimé"); }));

    // The form kept its values after the refusal, so one click is enough to bring the question
    // back.
    cliquer(e, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("restauration")) != nullptr; }));
    cliquer(d, "oui");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Produit restauré"); }));
    const auto p = bdd().rawQuery("SELECT * FROM produits WHERE id = ?", {ancien}).value(0);
    EXPECT_EQ(p.value("status").toString(), "0");
    EXPECT_EQ(p.value("produit").toString(), "Jus orange");
    // The old balance of 5 is kept and the 10 typed are added to it.
    EXPECT_DOUBLE_EQ(p.value("qte").toDouble(), 15) << "le solde passé est ancré avant la nouvelle entrée";
    EXPECT_EQ(bdd().rawQuery("SELECT motif FROM entre_sorties WHERE operation = 'Entree'").value(0).value("motif").toString(),
              "Restauration du produit");
    // The old row is reused under its own id, so the table still holds a single product.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits").value(0).value("n").toInt(), 1);
}

TEST_F(AjoutProduit, OnlineTheServerCreatesTheProductAndItsOpeningEntry)
{
    // The mode is set before the screen opens, because the categories are loaded at that moment
    // from the server or from the local database.
    prefs().setString("internet_only", "oui");
    demo::stock::base(serveur()).exec("CREATE TABLE IF NOT EXISTS srv_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, categorie TEXT, "
                                      "idm TEXT, id_enligne TEXT, iu TEXT UNIQUE, status TEXT DEFAULT '0')");
    demo::stock::base(serveur()).execute("INSERT INTO srv_categories (categorie, idm, iu) VALUES ('Boissons', ?, 'C1')", {idm});
    AjouterProduitScreen* e = ouvrir();
    // The local category table was not filled, so this name can only come from the server.
    EXPECT_EQ(e->categories(), QStringList({"Boissons"}));

    remplirEtEnregistrer(e, "Eau", "1", "2", "6", "0012");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("✅ Produit ajouté avec succès !"); }));
    // The barcode is handled as text: "0012" keeps its leading zeros and is found under that exact
    // value.
    EXPECT_EQ(demo::stock::produit(serveur(), idm, idsuc, "0012").value("qte").toDouble(), 6);
    // The local table stays empty, so an online save leaves no second copy on the device.
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM produits").isEmpty());

    remplirEtEnregistrer(e, "Sel", "1", "2", "3", "S1");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("✅ Produit ajouté avec succès !"); }));
    // The product and its opening entry both went through, so no movement is left waiting to be
    // sent again.
    EXPECT_FALSE(e->mouvementEnAttente());
    EXPECT_EQ(demo::stock::produit(serveur(), idm, idsuc, "S1").value("qte").toDouble(), 3);
}
}
}
