// Selling by amount: the keypad's text, the sheet's banner and result, and the screen's line.
#include "navigateur_de_test.h"
#include "panier_fixture.h"
#include "pilotage_ecrans.h"
#include "ventes/ecrans_ventes.h"
#include "ventes/panier_feuille.h"
#include "ventes/ventes_par_total.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks the sale by amount at three levels: the typed text alone, then the sheet that hands a
// quantity to a callback, then the full screen that writes the cart line and moves the stock. In
// the last two, the quantity is the amount divided by the unit price, and the add button depends
// on that price and the stock. The widget tests click the real keys and wait for the screen's
// result before they read the database.
TEST(SaisieMontantTest, KeysAndEraseFollowTheKeypadRules)
{
    struct Cas {
        QStringList touches;
        const char* attendu;
    };
    // A leading point gets a zero before it, a second point is ignored and zeros do not pile up.
    // Erasing takes one character but never leaves the text empty: "5." becomes "5", then "0", and
    // stays "0".
    const Cas cas[] = {
        {{"7"}, "7"},           {{".", "5"}, "0.5"},    {{"5", ".", ".", "2"}, "5.2"},
        {{"0", "0"}, "0"},      {{"1", "0", "0"}, "100"}, {{"<"}, "0"},
        {{"5", ".", "2", "<"}, "5."}, {{"5", ".", "<", "<", "<"}, "0"},
    };
    for (const Cas& c : cas) {
        SaisieMontant s;
        for (const QString& t : c.touches) {
            if (t == "<") s.effacer();
            else s.touche(t);
        }
        EXPECT_EQ(s.texte, c.attendu) << c.touches.join(' ').toStdString();
    }
    // A text that ends with the point, as it does halfway through typing, still reads as a number.
    SaisieMontant s;
    s.texte = "5.";
    EXPECT_DOUBLE_EQ(s.valeur(), 5);
}

// Adds a window to the cart fixture. Open dialogs go first, then the window, and the base fixture
// last, so no widget outlives the data set up beneath it.
class ParTotal : public AvecPanier {
protected:
    void SetUp() override
    {
        AvecPanier::SetUp();
        fenetre = std::make_unique<Fenetre>(1366, 800);
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        fenetre.reset();
        AvecPanier::TearDown();
    }
    // The callback writes through the pointer, so the caller's optional must live as long as the
    // sheet can still answer. It stays empty if the callback is never called.
    VenteParTotalSheet* feuille(VenteParTotalSheet::Entrees e, std::optional<double>* resultat)
    {
        auto* f = new VenteParTotalSheet(fenetre->nav, e, [resultat](double q) { *resultat = q; });
        f->ouvrir();
        return f;
    }
    // Clicks one key per character, so the text may hold only characters that have a key; an empty
    // text clicks nothing.
    static void taper(QWidget* dans, const QString& touches)
    {
        for (const QChar c : touches) cliquer(dans, QString("touche_") + c);
    }
    std::unique_ptr<Fenetre> fenetre;
};

TEST_F(ParTotal, TheSheetsBannerAndButtonFollowThePriceTheStockAndTheAmount)
{
    struct Cas {
        const char* nom;
        VenteParTotalSheet::Entrees e;
        const char* touches;
        const char* banniere;
        bool actif;
    };
    // With a price of 500 and a stock of 2, an amount of 1000 gives exactly 2 and passes, while
    // 1001 gives 2.002 and is refused unless the last flag allows it. A price of 0, or a discount
    // of 120 on a price of 100, blocks the sale whatever the stock. The service has no stock to
    // exceed: 100 / 300 shows as 0.333.
    const Cas cas[] = {
        {"départ", {"Savon", 500, 0, 0, 2, "Produit", "FC", false}, "", "Saisissez le montant demandé par le client.", false},
        {"juste le stock", {"Savon", 500, 0, 0, 2, "Produit", "FC", false}, "1000", "≈ 2.000 unité(s)", true},
        {"au-delà", {"Savon", 500, 0, 0, 2, "Produit", "FC", false}, "1001", "Stock insuffisant : 2.00 disponible(s).", false},
        {"au-delà permis", {"Savon", 500, 0, 0, 2, "Produit", "FC", true}, "1001", "≈ 2.002 unité(s)", true},
        {"prix nul", {"Don", 0, 0, 0, 5, "Produit", "FC", false}, "100", "Prix unitaire invalide : vente impossible.", false},
        {"remise trop forte", {"Promo", 100, 120, 0, 5, "Produit", "FC", false}, "100", "Prix unitaire invalide : vente impossible.", false},
        {"service sans stock", {"Coupe", 300, 0, 0, 0, "", "FC", false}, "100", "≈ 0.333 prestation(s)", true},
    };
    for (const Cas& c : cas) {
        std::optional<double> r;
        auto* f = feuille(c.e, &r);
        taper(f, c.touches);
        EXPECT_EQ(trouver<QLabel>(f, "banniere")->text(), c.banniere) << c.nom;
        EXPECT_EQ(trouver<QPushButton>(f, "ajouterMontant")->isEnabled(), c.actif) << c.nom;
        f->fermer();
    }
}

TEST_F(ParTotal, TheSheetReturnsTheFullQuotientAndNothingWhenDismissed)
{
    std::optional<double> r;
    auto* f = feuille({"Riz", 1000, 160, 16, 50, "Produit", "FC", false}, &r);
    EXPECT_EQ(trouver<QLabel>(f, "infoProduit")->text(), "PU : 1000.00 FC  •  TVA 16 %  •  Remise 160.00  •  Stock 50.00");
    // The quotient uses the full price: 1 / 1000 = 0.001. Taking off the discount of 160 first
    // would give about 0.00119.
    taper(f, "1");
    cliquer(f, "ajouterMontant");
    ASSERT_TRUE(r.has_value());
    EXPECT_DOUBLE_EQ(*r, 0.001);

    std::optional<double> r2;
    auto* f2 = feuille({"Riz", 1000, 0, 0, 50, "Produit", "FC", false}, &r2);
    taper(f2, "25");
    // The amount typed is valid, 25 / 1000 = 0.025, so only the dismissal explains the empty
    // result.
    QTest::keyClick(f2, Qt::Key_Escape);
    EXPECT_FALSE(r2.has_value());
}

TEST_F(ParTotal, TheScreenWritesTheLineWithItsCurrencyAndReplacesAnEarlierQuantity)
{
    const qint64 id = produit("Carburant", "888", 100, {{"pv", 250.0}, {"tva", 10.0}, {"devise", "USD"}});
    // The last number is the quantity already in the cart, and the 100 before the tax rate is the
    // stock. No currency is passed, so the USD expected on the line has to come from the product's
    // row.
    auto* e = new VentesParTotalScreen({"Produit", "C1", "888", id, "Carburant", 200, 250, 100, 10, 0});
    fenetre->nav->push(new QWidget);
    fenetre->nav->push(e);
    EXPECT_EQ(e->titre()->text(), "Carburant");
    taper(e, "1000");
    EXPECT_DOUBLE_EQ(e->quantite(), 4);
    EXPECT_FALSE(e->stockDepasse());
    cliquer(e, "ajouterMontant");
    ASSERT_TRUE(attendreQue([&] { return fenetre->route() == "VentesScreen"; }));
    QVariantMap l = lignesDe(id).value(0);
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 4);
    EXPECT_DOUBLE_EQ(l.value("qte_vente").toDouble(), 4);
    EXPECT_EQ(l.value("devise").toString(), "USD");
    // Tax is stored as an amount, not a rate: 10 % of 4 x 250 = 100.
    EXPECT_DOUBLE_EQ(l.value("tva").toDouble(), 100);
    EXPECT_DOUBLE_EQ(l.value("remise").toDouble(), 0);
    EXPECT_DOUBLE_EQ(stock(id), 96);

    // Opened again with the stock left, 96, and the 4 pieces already in the cart. An amount of 500
    // makes 2 pieces that replace the 4 instead of adding to them, so the stock becomes 96 + 4 - 2
    // = 98.
    auto* e2 = new VentesParTotalScreen({"Produit", "C1", "888", id, "Carburant", 200, 250, 96, 10, 4});
    fenetre->nav->push(e2);
    EXPECT_TRUE(attendreQue([&] { return e2->nombreLignes() == 1; }));
    taper(e2, "500");
    cliquer(e2, "ajouterMontant");
    ASSERT_TRUE(attendreQue([&] { return lignesDe(id).value(0).value("qte").toDouble() == 2; }));
    EXPECT_EQ(lignesDe(id).size(), 1);
    EXPECT_DOUBLE_EQ(stock(id), 98);
}

TEST_F(ParTotal, TheScreenChecksTheLocalStockAndRefusesAFreeProduct)
{
    const qint64 id = produit("Huile", "999", 3);
    // Received with a stock of 10 while the local row holds 3.
    auto* e = new VentesParTotalScreen({"Produit", "", "999", id, "Huile", 600, 1000, 10, 0, 0});
    fenetre->nav->push(e);
    // 4000 / 1000 = 4 pieces: under the 10 the screen was given, so the button is enabled, but
    // over the 3 in the database, so the click is refused and nothing is written.
    taper(e, "4000");
    EXPECT_TRUE(trouver<QPushButton>(e, "ajouterMontant")->isEnabled());
    cliquer(e, "ajouterMontant");
    EXPECT_TRUE(attendreQue([&] { return fenetre->aAffiche("Stock insuffisant pour cette vente."); }));
    EXPECT_TRUE(lignesDe(id).isEmpty());
    EXPECT_EQ(fenetre->courant(), e);

    // With a price of 0 no quantity can be worked out. The screen then reports the stock as
    // exceeded, even with 10 available, which keeps the button disabled.
    auto* gratuit = new VentesParTotalScreen({"Produit", "", "999", id, "Huile", 0, 0, 10, 0, 0});
    fenetre->nav->push(gratuit);
    taper(gratuit, "5");
    EXPECT_TRUE(gratuit->stockDepasse());
    EXPECT_FALSE(trouver<QPushButton>(gratuit, "ajouterMontant")->isEnabled());
    EXPECT_EQ(trouver<QLabel>(gratuit, "alerteStock")->text(), "Stock insuffisant (10.00 disponible)");
}

TEST_F(ParTotal, TheScreensCartSheetDeletesALineAndGoesBackToTheSalesScreen)
{
    const qint64 id = produit("Huile", "999", 10);
    // The cart takes 3 of the 10 pieces, hence the 7 in stock and the 3 already in the cart passed
    // to the screen.
    Panier::ajouter(fiche(id), 3, ctx(), droits());
    auto* e = new VentesParTotalScreen({"Produit", "", "999", id, "Huile", 600, 1000, 7, 0, 3});
    fenetre->nav->push(e);
    cliquer(e, "boutonPanier");
    FeuillePanier* f = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (f = fenetre->superpose<FeuillePanier>("feuillePanier")) != nullptr; }));
    // The thousands separator is a narrow no-break space (U+202F), while the space after the
    // currency is an ordinary one and stays outside the replacement.
    EXPECT_EQ(f->textesTotaux(), (QStringList{"FC " + QString("3 000,00").replace(' ', QChar(0x202F))}));
    cliquer(f, "supprimerLigne");
    QWidget* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue("confirmerSuppression")) != nullptr; }));
    cliquer(d, "supprimer");
    // Once the cart's only line is deleted, the screen gives way to the sales screen and the 3
    // pieces return: 7 + 3 = 10.
    ASSERT_TRUE(attendreQue([&] { return fenetre->route() == "VentesScreen"; }));
    EXPECT_TRUE(lignesDe(id).isEmpty());
    EXPECT_DOUBLE_EQ(stock(id), 10);
}
}
