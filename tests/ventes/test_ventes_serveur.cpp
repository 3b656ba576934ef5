// The till of the device that serves the local network: its pages and search, the user's cart
// figures, quick adds and line replacement by the stock rule, the cart sheet, the sawing
// calculator and the screen as the cashier drives it.
#include "components/feuille_bas.h"
#include "test_caisse_fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/caisse_service.h"
#include "ventes/ventes_serveur_donnees.h"
#include "ventes/ventes_serveur_screen.h"
#include "ventes/ventes_serveur_tuiles.h"
#include "ventes/modify_product_dialog.h"
#include "ventes/ventes_par_total.h"

#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks the till of the local-network server at two levels: the data functions called directly on
// the test database, then the screen that uses them. Products are seeded as plain rows, and the
// helpers read the open cart lines and the stock back from the tables, so a call is judged by what
// it wrote. An ordinary sale moves a line and the stock together, which is why many tests check
// both. The second fixture adds a window; its tests select a product, click the button that acts
// on the selection and wait for the written line.
class TillServeur : public CaissierTest {
protected:
    // The discount comes before the tax in the parameters, which is easy to swap. The barcode is
    // "BC" plus the name, so a search can aim at the barcode alone by starting with "BC".
    qint64 produit(const QString& nom, double qte, double pv, const QString& nature = QStringLiteral("Produit"), double remise = 0, double tva = 0,
                   double parPaquet = 0, const QString& devise = QStringLiteral("FC"))
    {
        return bdd().insert(QStringLiteral("produits"),
                            {{"produit", nom}, {"barcode", QStringLiteral("BC") + nom}, {"qte", qte}, {"pa", 5}, {"pv", pv}, {"remise", remise},
                             {"tva", tva}, {"nature", nature}, {"devise", devise}, {"qte_par_gros", parPaquet}, {"idm", "M1"}, {"id_suc", "S1"},
                             {"status", "0"}});
    }
    // The id must exist: first() on an empty result is not allowed.
    QVariantMap fiche(qint64 id) { return bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ?"), {id}).first(); }
    // Open lines of the product whatever the user, since the invoice is not part of the condition.
    Lignes lignes(qint64 id) { return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE id_produit = ? AND status = '3'"), {id}); }
    double stock(qint64 id) { return bdd().db().scalaire(QStringLiteral("SELECT qte FROM produits WHERE id = ?"), {id}).toDouble(); }
};

TEST_F(TillServeur, PagesOfFiftyAndTheSearchFollowTheBranchsLiveProducts)
{
    // Exactly one page of products, with numbers padded to two digits so that alphabetical order
    // is also numerical order.
    for (int i = 0; i < 50; ++i) produit(QStringLiteral("Article %1").arg(i, 2, 10, QLatin1Char('0')), 1, 1);
    produit("Consommable X", 1, 1, "Consommable");
    bdd().insert(QStringLiteral("produits"), {{"produit", "Autre branche"}, {"nature", "Produit"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}});
    bdd().insert(QStringLiteral("produits"), {{"produit", "Supprimé"}, {"nature", "Produit"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}});
    const Lignes p0 = VentesServeurDonnees::page({}, 0);
    ASSERT_EQ(p0.size(), 50);
    EXPECT_EQ(p0.first().value("produit").toString(), "Article 00");
    // The second argument is an offset in rows, not a page number. An empty result here also
    // proves that the consumable, the other branch's product and the deleted one were all left
    // out.
    EXPECT_TRUE(VentesServeurDonnees::page({}, 50).isEmpty());
    // Matches the barcodes of articles 40 to 49 and not that of article 04, whose digits begin
    // with 0. The next search finds a fragment from the middle of a name.
    EXPECT_EQ(VentesServeurDonnees::page(QStringLiteral("BCArticle 4"), 0).size(), 10);
    EXPECT_EQ(VentesServeurDonnees::page(QStringLiteral("cle 07"), 0).size(), 1);
    EXPECT_TRUE(VentesServeurDonnees::listesEgales(p0, VentesServeurDonnees::page({}, 0)));
    // The comparison looks at figures such as the quantity and ignores the name: two lists that
    // differ only by a product's name count as equal.
    Lignes change = p0;
    change[3]["qte"] = 9.0;
    EXPECT_FALSE(VentesServeurDonnees::listesEgales(p0, change));
    change = p0;
    change[3]["produit"] = "Nom changé";
    EXPECT_TRUE(VentesServeurDonnees::listesEgales(p0, change));
}

TEST_F(TillServeur, FiguresCountOnlyTheUsersLinesLessTheirDiscounts)
{
    const qint64 a = produit("Riz", 100, 10);
    // The product id is a QVariant so that it can be written as a number, as text or as something
    // that is no id at all.
    auto ligne = [&](const QVariant& idProduit, const QString& facture, double qte, double totPv, double tva, double remise, const QString& devise) {
        bdd().insert(QStringLiteral("ventes"), {{"id_produit", idProduit}, {"facture", facture}, {"qte", qte}, {"tot_pv", totPv}, {"tva", tva},
                                                {"remise", remise}, {"devise", devise}, {"status", "3"}, {"idm", "M1"}, {"id_suc", "S1"},
                                                {"iu", QStringLiteral("K%1%2").arg(facture).arg(totPv)}});
    };
    ligne(a, "U7", 2, 20, 1, 3, "FC");
    // The same product with its id as text; it has to be grouped with the numeric one.
    ligne(QString::number(a), "U7", 1, 10, 0, 0, "FC");
    ligne(a, "U7", 0, 12.5, 0, 0, "USD");
    ligne(a, "AUTRE", 5, 50, 0, 0, "FC");
    // These two lines point to no real product, yet their amounts still belong to the user's
    // total.
    ligne("0", "U7", 1, 1, 0, 0, "FC");
    ligne("abc", "U7", 1, 1, 0, 0, "FC");
    const auto t = VentesServeurDonnees::totauxParDevise();
    // Each currency adds price and tax less the discount, so FC comes to 30. The 50 of the other
    // user is not in it.
    EXPECT_DOUBLE_EQ(t.value("FC"), 20 + 1 - 3 + 10 + 1 + 1);
    EXPECT_DOUBLE_EQ(t.value("USD"), 12.5);
    // The user has five lines and the expected figure is four, so this is not a plain count of
    // rows.
    EXPECT_EQ(VentesServeurDonnees::nombreLignes().value_or(-1), 4);
    // An id of 0 gets no entry. For the product, the quantity is 2 + 1 + 0, the amount adds up all
    // currencies to 43.5, and the discount is reported apart instead of being taken off.
    const auto g = VentesServeurDonnees::statsGroupees({a, 0});
    ASSERT_EQ(g.size(), 1);
    EXPECT_DOUBLE_EQ(g.value(a).totalCount, 3);
    EXPECT_DOUBLE_EQ(g.value(a).totalMontant, 20 + 1 + 10 + 12.5);
    EXPECT_DOUBLE_EQ(g.value(a).remise, 3);
    // Without a user id the count has no value at all, which callers can tell apart from an empty
    // cart.
    prefs().remove("id");
    EXPECT_FALSE(VentesServeurDonnees::nombreLignes().has_value());
}

TEST_F(TillServeur, QuickAddsFollowTheStepAndTheStockRule)
{
    struct Cas {
        const char* pas;
        double stockProduit;
        const char* insuffisant;
        bool ecrit;
        double qte;
    };
    // A step of 0.5 against a stock of 0.3 is refused unless the switch allows it, and then leaves
    // -0.2. In the last case the step equals the stock, so selling down to exactly zero is
    // allowed.
    const Cas cas[] = {{"zero5", 0.3, "non", false, 0}, {"zero5", 0.3, "oui", true, 0.5}, {"zero25", 10, "non", true, 0.25}, {"one", 1, "non", true, 1}};
    int n = 0;
    for (const auto& c : cas) {
        prefs().setString("quantite_vente", c.pas);
        prefs().setString("vente_stock_insuffisant", c.insuffisant);
        const qint64 id = produit(QStringLiteral("P%1").arg(n++), c.stockProduit, 100, "Produit", 0, 16);
        try {
            VentesServeurDonnees::ajouterRapide(fiche(id));
            EXPECT_TRUE(c.ecrit) << c.pas;
        } catch (const RefusCaisse& r) {
            EXPECT_FALSE(c.ecrit) << c.pas;
            EXPECT_EQ(r.message(), "Stock insuffisant pour cette vente.");
        }
        const Lignes l = lignes(id);
        // Checked for the refused case too: the exception must leave no line behind.
        ASSERT_EQ(l.size(), c.ecrit ? 1 : 0) << c.pas;
        if (!c.ecrit) continue;
        EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), c.qte);
        EXPECT_DOUBLE_EQ(l.first().value("tot_pv").toDouble(), 100 * c.qte);
        EXPECT_DOUBLE_EQ(l.first().value("tva").toDouble(), 16 * c.qte);
        // Compared with a tolerance because 0.3 - 0.5 has no exact binary value.
        EXPECT_NEAR(stock(id), c.stockProduit - c.qte, 1e-9);
    }
    // Two adds at the product's own prices: one line, a new key.
    prefs().setString("quantite_vente", "one");
    const qint64 id = produit("Double", 10, 200, "Produit", 10, 16);
    VentesServeurDonnees::ajouterRapide(fiche(id));
    // Read before the second add, which rewrites the line under another key.
    const QString cle = lignes(id).first().value("iu").toString();
    VentesServeurDonnees::ajouterRapide(fiche(id));
    const Lignes l = lignes(id);
    ASSERT_EQ(l.size(), 1);
    // The second add grows the line to 2 x 200 = 400. The discount is an amount per unit, so 2 x
    // 10 = 20, and the tax a percentage, so 16 % of 400 = 64.
    EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), 2);
    EXPECT_DOUBLE_EQ(l.first().value("tot_pv").toDouble(), 400);
    EXPECT_DOUBLE_EQ(l.first().value("remise").toDouble(), 20);
    EXPECT_DOUBLE_EQ(l.first().value("tva").toDouble(), 64);
    EXPECT_NE(l.first().value("iu").toString(), cle);
    // Selling without stock: written, and the stock left alone.
    prefs().setString("vendre_sans_stock", "oui");
    const qint64 vide = produit("Vide", 0, 10);
    VentesServeurDonnees::ajouterRapide(fiche(vide));
    EXPECT_EQ(lignes(vide).first().value("vendre_sans_stock").toString(), "oui");
    EXPECT_DOUBLE_EQ(stock(vide), 0);
}

TEST_F(TillServeur, TheEditorReplacesTheLineInTheChosenUnit)
{
    // A pack holds 12 units, the unit cost is 5 from the helper and the shelf price 6.
    const qint64 id = produit("Carton", 100, 6, "Produit", 0, 0, 12);
    VentesServeurDonnees::ajouterRapide(fiche(id));
    // The last argument is the quantity that the cart already holds: 1 after the quick add, 36
    // further down, 0 for a product not in the cart. Three packs at 70 are stored as 36 units for
    // the stock, with the cost turned into a pack cost of 5 x 12 = 60, so the totals are 180 and
    // 210.
    VentesServeurDonnees::remplacerLigne(id, true, 3, 0, 70, 1);
    Lignes l = lignes(id);
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), 36);
    EXPECT_DOUBLE_EQ(l.first().value("qte_vente").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l.first().value("pa").toDouble(), 60);
    EXPECT_DOUBLE_EQ(l.first().value("tot_pa").toDouble(), 180);
    EXPECT_DOUBLE_EQ(l.first().value("tot_pv").toDouble(), 210);
    EXPECT_EQ(l.first().value("unite_vente").toString(), "gros");
    // A single space, not an empty string: code that compares this field has to expect it.
    EXPECT_EQ(l.first().value("client").toString(), " ");
    EXPECT_DOUBLE_EQ(stock(id), 64);
    // Beyond the stock plus what the cart holds: refused, nothing changed.
    EXPECT_THROW(VentesServeurDonnees::remplacerLigne(id, false, 101, 0, 6, 36), RefusCaisse);
    // The 64 units in stock and the 36 of the line make 100, so 101 is one too many and the old
    // line stays.
    EXPECT_DOUBLE_EQ(lignes(id).first().value("qte").toDouble(), 36);
    // A quantity of zero removes the line and returns its units: 64 + 36 = 100.
    VentesServeurDonnees::remplacerLigne(id, false, 0, 0, 6, 36);
    EXPECT_TRUE(lignes(id).isEmpty());
    EXPECT_DOUBLE_EQ(stock(id), 100);
    // Without a pack size the wholesale choice is a retail line.
    const qint64 sans = produit("Sachet", 10, 6);
    VentesServeurDonnees::remplacerLigne(sans, true, 3, 0, 70, 0);
    EXPECT_DOUBLE_EQ(lignes(sans).first().value("qte").toDouble(), 3);
    EXPECT_EQ(lignes(sans).first().value("unite_vente").toString(), "detail");
    // A line's deletion gives the stock back.
    VentesServeurDonnees::supprimerLigne(lignes(sans).first());
    EXPECT_TRUE(lignes(sans).isEmpty());
    EXPECT_DOUBLE_EQ(stock(sans), 10);
}

TEST_F(TillServeur, TheSawingCalculatorRoundsTheMeanSideUp)
{
    struct Cas {
        const char *c1, *c2, *m;
        bool carburant;
        QString volume, total;
    };
    // The expected volumes follow from a circle whose diameter in centimetres is the mean side
    // rounded up, less 5. Sides 40 and 30 give 35, then 30, and pi/4 x 0.30² x 2 = 0.141; 40.2 and
    // 30 give 35.1, rounded up to 36, then 31. The total is the volume times the price of 100,
    // plus 5 with fuel. Sides that are not numbers count as 0.
    const Cas cas[] = {{"40", "30", "2", false, "0.141", "14.14"},
                       {"40", "30", "2", true, "0.141", "19.14"},
                       {"40.2", "30", "1", false, "0.075", "7.55"},
                       {"x", "", "2", false, "0.004", "0.39"}};
    for (const auto& c : cas) {
        // Compared as text, at three decimals for the volume and two for the total.
        const auto s = VentesServeurDonnees::sciage(c.c1, c.c2, c.m, 100, c.carburant);
        EXPECT_EQ(QString::number(s.volume, 'f', 3), c.volume) << c.c1 << " " << c.c2;
        EXPECT_EQ(QString::number(s.total, 'f', 2), c.total) << c.c1 << " " << c.c2;
    }
}

// Adds a window to the data fixture, so a test can act on the screen and then read the tables with
// the inherited helpers.
class EcranTillServeur : public TillServeur {
protected:
    void SetUp() override
    {
        TillServeur::SetUp();
        fen = std::make_unique<Fenetre>(1366, 800);
    }
    void TearDown() override
    {
        // Dialogs and the window are destroyed before the base fixture is taken down, the reverse
        // of SetUp.
        supprimerDialoguesOuverts();
        fen.reset();
        TillServeur::TearDown();
    }
    VentesServeurScreen* ouvrir()
    {
        auto* e = new VentesServeurScreen;
        fen->nav->push(e);
        // The result of the wait is not checked here; a screen that fails to start shows up in the
        // caller's own checks.
        attendreQue([e] { return e->initialise(); });
        return e;
    }
    // The buttons act on the current row, so this comes before a click on them. An unknown name
    // leaves the selection as it was, and the test then acts on the wrong product or on none.
    void choisirLigne(VentesServeurScreen* e, const QString& nom)
    {
        for (int i = 0; i < e->modele()->rowCount(); ++i)
            if (e->modele()->produit(i).value("produit").toString() == nom) e->liste()->setCurrentIndex(e->modele()->index(i));
    }
    std::unique_ptr<Fenetre> fen;
};

TEST_F(EcranTillServeur, AQuickAddShowsOnTheTileTheBadgeAndTheValidateButton)
{
    prefs().setString("secteur", "CLINIQUE");
    const qint64 riz = produit("Riz", 10, 12.5, "Produit", 0, 0, 0, "USD");
    produit("Sucre", 10, 1000);
    auto* e = ouvrir();
    EXPECT_EQ(e->titre()->text(), "Réception");
    ASSERT_EQ(e->modele()->rowCount(), 2);
    // An empty cart leaves the badge blank instead of showing 0.
    EXPECT_EQ(trouver<QToolButton>(e, "boutonPanier")->text(), "");
    choisirLigne(e, "Riz");
    // The label tells whether the selected product is already in the cart: it becomes "Modifier"
    // once a line exists.
    EXPECT_EQ(trouver<QPushButton>(e, "vendreProduit")->text(), "Vendre");
    cliquer(e, "ajouterProduit");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && lignes(riz).size() == 1; }));
    EXPECT_EQ(trouver<QToolButton>(e, "boutonPanier")->text(), "1");
    EXPECT_EQ(trouver<QPushButton>(e, "vendreProduit")->text(), "Modifier");
    const QString tuile = e->modele()->index(0).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(tuile.contains("Qté: 1.00  Total: 12.50")) << tuile.toStdString();
    EXPECT_TRUE(tuile.contains("12.50USD")) << tuile.toStdString();
    choisirLigne(e, "Sucre");
    cliquer(e, "ajouterProduit");
    // Two totals because the products are priced in two currencies; they are not added together.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->totaux().size() == 2; }));
    const QString valider = trouver<QPushButton>(e, "validerTill")->text();
    EXPECT_EQ(valider.split('\n').value(0), "Valider");
    EXPECT_TRUE(valider.contains(QStringLiteral("12,50USD"))) << valider.toStdString();
    EXPECT_TRUE(valider.contains(QStringLiteral("1\u202F000,00FC"))) << valider.toStdString();
    // Another user's line changes neither the tile nor the figures.
    bdd().insert(QStringLiteral("ventes"), {{"id_produit", riz}, {"facture", "AUTRE"}, {"qte", 4}, {"tot_pv", 50}, {"status", "3"}, {"idm", "M1"},
                                            {"id_suc", "S1"}, {"devise", "USD"}, {"iu", "Z9"}});
    // The row was inserted without the screen knowing, so the refresh is asked for explicitly. The
    // total must stay at 12.5 although the other line holds 50 in the same currency.
    e->_refreshStatsSilently();
    EXPECT_DOUBLE_EQ(e->totaux().value("USD"), 12.5);
    EXPECT_DOUBLE_EQ(VentesServeurDonnees::stats(riz).totalCount, 1);
    // The cache is reached through static functions and so is shared between screens; a reset has
    // to leave it empty.
    VentesServeurScreen::resetAllCaches();
    EXPECT_TRUE(VentesServeurDonnees::cache().isEmpty());
}

TEST_F(EcranTillServeur, TheCartSheetListsTheLinesAndDeletesOneAfterConfirmation)
{
    const qint64 savon = produit("Savon", 10, 2);
    produit("Huile", 10, 3);
    auto* e = ouvrir();
    choisirLigne(e, "Savon");
    cliquer(e, "ajouterProduit");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && lignes(savon).size() == 1; }));
    cliquer(e, "boutonPanier");
    // Looked up right after the click without a wait, so the sheet has to be open by the time the
    // click returns.
    auto* feuille = fen->superpose<FeuilleBas>("feuillePanierTill");
    ASSERT_NE(feuille, nullptr);
    auto* table = trouver<QTableWidget>(feuille, "tableArticles");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 1)->text(), "1.000");
    EXPECT_EQ(trouver<QLabel>(feuille, "totalArticles")->text(), QStringLiteral("TOTAL    2.00"));
    table->selectRow(0);
    // The confirmation answers once it shows, however long a busy machine takes to show it.
    QTimer reponse;
    // The timer is started before the click because a modal box can hold that call until it is
    // answered; polling every 20 ms lets the answer come from inside the box's own event loop.
    reponse.setInterval(20);
    QObject::connect(&reponse, &QTimer::timeout, [&reponse] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
                for (QAbstractButton* b : m->buttons())
                    if (b->text() == "Supprimer") {
                        // Stopped before the click so that one box is answered once. The return
                        // then leaves the loops, whose widgets the click may destroy.
                        reponse.stop();
                        b->click();
                        return;
                    }
    });
    reponse.start();
    cliquer(feuille, "supprimerLigne");
    ASSERT_TRUE(attendreQue([&] { return lignes(savon).isEmpty(); }));
    EXPECT_TRUE(fen->aAffiche("Article supprimé"));
    // The add had taken one unit; deleting the line brings the stock back to 10.
    EXPECT_DOUBLE_EQ(stock(savon), 10);
}

TEST_F(EcranTillServeur, TheSearchWaitsForThePauseAndTheStockShortageIsTold)
{
    produit("Farine", 0, 2);
    produit("Lait", 5, 3);
    auto* e = ouvrir();
    saisir(e, "rechercheProduit", "lai");
    // Read at once after typing: both products are still listed because the delay has not run out.
    // The search then finds "Lait" from "lai", whatever the case.
    EXPECT_EQ(e->modele()->rowCount(), 2);
    ASSERT_TRUE(attendreQue([&] { return e->modele()->rowCount() == 1; }, VentesServeurScreen::delaiRechercheMs * 5));
    // Spaces alone count as no search and bring the full list back.
    saisir(e, "rechercheProduit", "   ");
    ASSERT_TRUE(attendreQue([&] { return e->modele()->rowCount() == 2; }));
    choisirLigne(e, "Farine");
    cliquer(e, "ajouterProduit");
    // Farine has a stock of 0, so the refusal of the stock rule has to reach the cashier as a
    // message.
    ASSERT_TRUE(attendreQue([&] { return fen->aAffiche("Stock insuffisant pour cette vente."); }));
}

TEST_F(EcranTillServeur, TheSellButtonEditsTheLineWithinTheStockAndTheAmountModeOpensTheKeypad)
{
    const qint64 riz = produit("Riz", 10, 12.5);
    auto* e = ouvrir();
    choisirLigne(e, "Riz");
    auto* vendre = trouver<QPushButton>(e, "vendreProduit");
    ASSERT_TRUE(vendre->isVisibleTo(e));
    vendre->click();
    auto* d = dialogue<ModifyProductDialog>("ModifyProductDialog");
    ASSERT_NE(d, nullptr);
    // Beyond the stock the dialog keeps the line as it was.
    d->champQuantite()->setText("11");
    // 11 is more than the stock of 10: the dialog stays open for a correction and nothing is
    // written.
    trouver<QPushButton>(d, "valider")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(lignes(riz).isEmpty());
    d->champQuantite()->setText("4");
    d->champPrix()->setText("12");
    trouver<QPushButton>(d, "valider")->click();
    // The price typed in the dialog replaces the product's own: 4 x 12 = 48 and not 50.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && lignes(riz).size() == 1; }));
    EXPECT_DOUBLE_EQ(lignes(riz).first().value("qte").toDouble(), 4);
    EXPECT_DOUBLE_EQ(lignes(riz).first().value("tot_pv").toDouble(), 48);
    EXPECT_DOUBLE_EQ(stock(riz), 6);
    EXPECT_EQ(vendre->text(), "Modifier");
    // "Modifier" starts from the cart's quantity.
    vendre->click();
    d = dialogue<ModifyProductDialog>("ModifyProductDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->champQuantite()->text(), "4.0");
    trouver<QPushButton>(d, "annuler")->click();

    // Read at the next click, without reopening the screen. The same add button then pushes a
    // keypad screen on the navigator instead of adding a unit.
    prefs().setString("vente_par_total", "oui");
    cliquer(e, "ajouterProduit");
    auto* parTotal = qobject_cast<VentesParTotalScreen*>(fen->courant());
    ASSERT_NE(parTotal, nullptr);
    EXPECT_EQ(parTotal->titre()->text(), "Riz");
    parTotal->_onKeyPressed("2");
    parTotal->_onKeyPressed("5");
    // The amount is divided by the product's price and not by the 12 typed for the line: 25 / 12.5
    // = 2.
    EXPECT_DOUBLE_EQ(parTotal->quantite(), 2);
    EXPECT_FALSE(fen->aAffiche(QStringLiteral("La vente par montant n'est pas disponible.")));
    // Typing an amount writes nothing by itself, so the earlier line is still the only one.
    EXPECT_EQ(lignes(riz).size(), 1);
}
}
