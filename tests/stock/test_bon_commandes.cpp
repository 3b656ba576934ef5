// The supplier purchase order screen: the branch's products, the lines of the order in progress,
// their figures and the hand-over to the preview.
#include "outils_stock_tests.h"
#include "components/feuille_bas.h"
#include "stock/bon_commandes.h"
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStackedWidget>

namespace zolt::test {
namespace {

// Each test drives the purchase order screen through widgets found by object name, then checks the
// labels it shows and the rows of bons_commandes. Order lines get there in two ways: ajouter goes
// through the quantity sheet as a user would, while ligneBon inserts a row directly to set up a
// state before the screen opens.
class EcranBons : public AvecStock {
protected:
    std::unique_ptr<Fenetre> f;

    // The window and its screens go before the base fixture is torn down. Left to its destructor,
    // f would outlive AvecStock::TearDown, since the test object is destroyed only afterwards.
    void TearDown() override
    {
        f.reset();
        AvecStock::TearDown();
    }
    // Returns once the screen has received its products, so rows must be inserted before the call
    // to count in the first figures. The new window is built before the assignment drops the old
    // one, which is why tests that reopen the screen reset f first.
    BonEntreesScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new BonEntreesScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->produitsRecus(); }));
        return e;
    }
    QString sousTitre(QWidget* e) { return trouver<QLabel>(e, "sousTitre")->text(); }
    QString valider(QWidget* e) { return trouver<QPushButton>(e, "valider")->text(); }
    FeuilleBas* feuille() { return f->superpose<FeuilleBas>("feuilleQuantite"); }

    // Taps the product's card; the quantity sheet it opens.
    FeuilleBas* toucher(BonEntreesScreen* e, const QString& nom)
    {
        auto* liste = trouver<QListView>(e, "listeProduits");
        const auto* m = liste->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toString() == nom) {
                // visualRect is in viewport coordinates, so the click goes to the viewport and not
                // to the list itself.
                const QRect zone = liste->visualRect(m->index(r, 0));
                EXPECT_FALSE(zone.isEmpty());
                QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, zone.center());
                EXPECT_TRUE(attendreQue([&] { return feuille() != nullptr; }));
                return feuille();
            }
        ADD_FAILURE() << "produit absent : " << nom.toStdString();
        return nullptr;
    }
    // Fills the product's sheet and presses "Ajouter".
    void ajouter(BonEntreesScreen* e, const QString& nom, const QString& pa, const QString& pv, const QString& qte)
    {
        FeuilleBas* s = toucher(e, nom);
        ASSERT_NE(s, nullptr);
        saisir(s, "prixAchat", pa);
        saisir(s, "prixVente", pv);
        saisir(s, "quantite", qte);
        cliquer(s, "ajouter");
        QCoreApplication::processEvents();
    }
    // Ordered by id, so value(0) is the first line added and value(1) the second.
    Lignes lignesBon() { return bdd().rawQuery("SELECT * FROM bons_commandes ORDER BY id"); }
    void ligneBon(const QVariantMap& l)
    {
        // The defaults describe a line of the order in progress of user 7 in the current branch:
        // num holds the user's id until the order is numbered, and status is "0". The counter
        // gives each row its own iu, B1, B2 and so on.
        QVariantMap v = {{"produit", "X"}, {"operation", "Entree"}, {"qte", 1}, {"pa", 1}, {"pv", 1}, {"status", "0"},
                         {"idm", idm}, {"id_suc", idsuc}, {"num", "7"}, {"iu", QString("B%1").arg(++_lignes)}};
        // insert replaces the value of a key already present, so a test names only the columns
        // that matter to it.
        for (auto it = l.cbegin(); it != l.cend(); ++it) v.insert(it.key(), it.value());
        bdd().insert("bons_commandes", v);
    }
    int _lignes = 0;
};

TEST_F(EcranBons, AnAddedLineIsTheOrdersOwnAndTheFiguresFollow)
{
    produit("Savon", "S1", 4, "Produit", {}, {{"pa", 12.5}, {"pv", 15}});
    BonEntreesScreen* e = ouvrir();
    EXPECT_EQ(sousTitre(e), "0USD (0)");
    EXPECT_EQ(valider(e), "Valider Total : 0.00");
    photo(e, "bons_1366");

    ajouter(e, "Savon", "12.5", "15", "3");
    ASSERT_TRUE(attendreQue([&] { return e->nombreLignes() == 1; }));
    // 3 × 12.5 = 37.5: the total uses the purchase price, as the sale price would give 45. The
    // subtitle drops trailing zeros, the button keeps two decimals.
    EXPECT_EQ(sousTitre(e), "37.5USD (1)");
    EXPECT_EQ(valider(e), "Valider Total : 37.50");
    EXPECT_TRUE(attendreQue([&] { return feuille() == nullptr; })) << "the sheet closes";

    const auto l = lignesBon().value(0);
    const std::map<QString, QString> attendus = {{"produit", "Savon"}, {"operation", "Entree"}, {"user", "Kasa Mbuyi"},
                                                 {"date_operation", "2026-12-15"}, {"destination", idsuc}, {"barcode", "S1"},
                                                 {"status", "0"}, {"id_user", "kasa@boutique.cd"}, {"idm", idm},
                                                 {"id_suc", idsuc}, {"num", "7"}, {"etat", "no"}};
    for (const auto& [col, val] : attendus) EXPECT_EQ(l.value(col).toString(), val) << col.toStdString();
    // The key is the moment to the second, 14 digits, then four capital letters that tell apart
    // two lines added within that second.
    EXPECT_TRUE(QRegularExpression("^20261215100000[A-Z]{4}$").match(l.value("iu").toString()).hasMatch()) << l.value("iu").toString().toStdString();
    EXPECT_DOUBLE_EQ(l.value("pa").toDouble(), 12.5);
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM entre_sorties").isEmpty()) << "an order leaves the stock alone";
    EXPECT_DOUBLE_EQ(qte(bdd().rawQuery("SELECT id FROM produits").value(0).value("id").toLongLong()), 4);

    // A second tap gives a second line, with a key of its own in the same second, and a
    // fractional quantity stays fractional.
    ajouter(e, "Savon", "10", "15", "1,5");
    ASSERT_TRUE(attendreQue([&] { return e->nombreLignes() == 2; }));
    EXPECT_DOUBLE_EQ(lignesBon().value(1).value("qte").toDouble(), 1.5);
    EXPECT_NE(lignesBon().value(0).value("iu"), lignesBon().value(1).value("iu"));
    // 37.5 + 1.5 × 10 = 52.5: the second line counts at the price typed in the sheet, not at the
    // product's 12.5.
    EXPECT_EQ(sousTitre(e), "52.5USD (2)");
}

TEST_F(EcranBons, TheSheetRefusesAnIncompleteOrNonPositiveLine)
{
    // The null purchase price lets the end of the test check that the sheet leaves that field
    // empty.
    produit("Savon", "S1", 4, "Produit", {}, {{"pa", QVariant()}, {"pv", 15}});
    BonEntreesScreen* e = ouvrir();
    struct Cas {
        const char* nom;
        const char* pa;
        const char* pv;
        const char* qte;
    };
    const std::vector<Cas> cas = {{"quantité nulle", "2", "3", "0"},
                                  {"quantité négative", "2", "3", "-1"},
                                  {"prix d'achat vide", "", "3", "2"},
                                  {"prix illisible", "2", "abc", "2"},
                                  {"quantité vide", "2", "3", ""}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ajouter(e, "Savon", c.pa, c.pv, c.qte);
        EXPECT_TRUE(f->aAffiche("Veuillez remplir les champs correctement."));
        ASSERT_NE(feuille(), nullptr) << "the sheet stays open";
        feuille()->fermer();
        // toucher waits only for a sheet to exist, so one still open from the previous case would
        // be taken for the new one.
        ASSERT_TRUE(attendreQue([&] { return feuille() == nullptr; }));
    }
    EXPECT_TRUE(lignesBon().isEmpty());

    // The sheet shows the product's name and prices; a missing price stays empty.
    FeuilleBas* s = toucher(e, "Savon");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "nomProduit")->text(), "Savon");
    EXPECT_EQ(trouver<QLineEdit>(s, "prixAchat")->text(), "");
    EXPECT_EQ(trouver<QLineEdit>(s, "prixVente")->text(), "15");
    EXPECT_EQ(trouver<QLineEdit>(s, "quantite")->text(), "");
    photo(f->fenetre.get(), "bons_feuille");
    s->fermer();
}

TEST_F(EcranBons, EachUserSeesOnlyTheirOwnOrderInProgress)
{
    produit("Savon", "S1", 4);
    ligneBon({{"num", "7"}, {"qte", 2}, {"pa", 5}});
    ligneBon({{"num", "8"}, {"qte", 100}, {"pa", 5}});
    ligneBon({{"num", "BC-0001"}, {"qte", 100}, {"pa", 5}});   // an order already numbered
    ligneBon({{"num", "7"}, {"id_suc", "ailleurs"}, {"qte", 100}, {"pa", 5}});
    BonEntreesScreen* e = ouvrir();
    // Only the first row matches both the user's id and the branch: 2 × 5 = 10. Any other row let
    // in would add 500.
    EXPECT_EQ(sousTitre(e), "10.0USD (1)");

    prefs().setString("id", "8");
    f.reset();
    e = ouvrir();
    EXPECT_EQ(sousTitre(e), "500.0USD (1)");
}

TEST_F(EcranBons, ValidatingDropsTheZeroLinesOfThisOrderOnlyAndOpensThePreview)
{
    produit("Savon", "S1", 4);
    ligneBon({{"num", "7"}, {"qte", 0}, {"iu", "ZERO-MIEN"}});
    ligneBon({{"num", "7"}, {"qte", 2}, {"iu", "MIEN"}});
    ligneBon({{"num", "8"}, {"qte", 0}, {"iu", "ZERO-AUTRE-USAGER"}});
    ligneBon({{"num", "BC-0001"}, {"qte", 0}, {"iu", "ZERO-NUMEROTE"}});
    ligneBon({{"num", "7"}, {"qte", 0}, {"id_suc", "ailleurs"}, {"iu", "ZERO-AUTRE-SUCCURSALE"}});
    BonEntreesScreen* e = ouvrir();
    cliquer(e, "valider");
    // The rows are read as soon as the route changes, so the deletion has to be finished before
    // the preview opens.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "AppercuBonVentes"; }));
    QStringList restantes;
    for (const auto& l : lignesBon()) restantes << l.value("iu").toString();
    // Of the four zero lines only ZERO-MIEN goes; each of the others differs from it by user, by
    // order number or by branch.
    EXPECT_EQ(restantes, (QStringList{"MIEN", "ZERO-AUTRE-USAGER", "ZERO-NUMEROTE", "ZERO-AUTRE-SUCCURSALE"}));
}

TEST_F(EcranBons, TheSearchMatchesNameOrBarcodeAndAnEmptyBranchSaysSo)
{
    produit("Savon de Marseille", "111", 4);
    produit("Sucre", "222", 4);
    // A product without a name is still listed, and the search for "s" below must find it although
    // its barcode has no letter.
    produit("Sans nom", "333", 4, "Produit", {}, {{"produit", QVariant()}});
    const qint64 supprime = produit("Ancien", "444", 4);
    bdd().rawUpdate("UPDATE produits SET status = '1' WHERE id = ?", {supprime});
    produit("Ailleurs", "555", 4, "Produit", "autre-succursale");
    BonEntreesScreen* e = ouvrir();
    auto* liste = trouver<QListView>(e, "listeProduits");
    // Five products exist; the one with status 1 and the one of another branch are left out.
    EXPECT_EQ(liste->model()->rowCount(), 3);
    struct Cas {
        const char* recherche;
        int n;
    };
    // "SAVON" shows that case is ignored, "22" matches inside barcode 222, and the empty text
    // brings the three products back.
    for (const Cas& c : std::vector<Cas>{{"SAVON", 1}, {"22", 1}, {"s", 3}, {"introuvable", 0}, {"", 3}}) {
        saisir(e, "champRecherche", c.recherche);
        EXPECT_EQ(liste->model()->rowCount(), c.n) << c.recherche;
    }
    saisir(e, "champRecherche", "introuvable");
    EXPECT_EQ(trouver<QStackedWidget>(e, "pages")->currentWidget(), liste) << "a search without match shows an empty list";

    bdd().rawUpdate("DELETE FROM produits WHERE 1");
    f.reset();
    e = ouvrir();
    EXPECT_EQ(trouver<QStackedWidget>(e, "pages")->currentWidget()->objectName(), "aucunProduit");
}

TEST_F(EcranBons, WithoutABranchTheListKeepsWaiting)
{
    prefs().remove("idsuc");
    // The window is built by hand because ouvrir expects the products to arrive, which here must
    // not happen.
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new BonEntreesScreen;
    f->nav->push(e);
    // An absence has no event to wait for, so the test gives the screen a fixed time in which it
    // could wrongly load.
    patienter(200);
    EXPECT_FALSE(e->produitsRecus());
    EXPECT_EQ(trouver<QStackedWidget>(e, "pages")->currentWidget()->objectName(), "chargement");
}

TEST_F(EcranBons, TheMenuAndTheBackArrowLeadWhereTheyShould)
{
    BonEntreesScreen* e = ouvrir();
    entreeMenu(e, "menuBons", "historiqueBons");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "HistoriqueBonScreen"; }));
    // Popping returns to the same screen, kept alive beneath the one pushed on it, so e stays
    // valid for the next menu entry.
    f->nav->pop();
    entreeMenu(e, "menuBons", "importerBons");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "SyncStatsScreen"; }));
    f->nav->pop();
    cliquer(e, "retour");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "Dashboard"; }));
}

TEST_F(EcranBons, TheNarrowWindowKeepsTheCardsReadable)
{
    produit("Un savon au nom si long qu'il ne tient pas sur la carte étroite", "S1", 4);
    BonEntreesScreen* e = ouvrir(420);
    EXPECT_TRUE(trouver<QPushButton>(e, "valider")->isVisible());
    photo(e, "bons_420");
}
}
}
