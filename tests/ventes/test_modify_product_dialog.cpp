// The cart-line editor: what it shows at first, the stock limit, the wholesale switch, the
// lots, and what it returns.
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "services/preferences_service.h"
#include "ventes/modify_product_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {

// Opens the cart-line editor on a prepared line, types into its named fields, presses "valider"
// and examines what the callback received. entrees() supplies the common line and each case
// overrides the inputs it is about before building the dialog, which takes them at construction.
// The callback fills a Retour, whose appele flag tells a refusal from a validation that returned
// zeros. The callback keeps a reference to that Retour, so the cases declare it before the dialog
// and it outlives it.
struct Retour {
    bool appele = false;
    double q = 0, r = 0, p = 0;
    bool gros = false;
    QString lot, date;
};

class EditeurLigne : public ZoltTest {
protected:
    // A line of 3 pieces at 1000 with 5 left in stock. Both prices are equal, which leaves the
    // wholesale switch out unless a case sets another prixGros.
    ModifyProductDialog::Entrees entrees(Retour& ret)
    {
        ModifyProductDialog::Entrees e;
        e.titre = "Savon";
        e.quantite = 3;
        e.prix = 1000;
        e.prixGros = 1000;
        e.stock = 5;
        e.nature = "Produit";
        e.prixModifiable = true;
        // The whole structure is replaced, so a lot or date from an earlier call cannot linger.
        e.enregistrer = [&ret](double q, double r, double p, bool g) { ret = {true, q, r, p, g, {}, {}}; };
        return e;
    }
};

TEST_F(EditeurLigne, TheDiscountShownIsTheLinesOrTheProductsWhenTheLineHasNone)
{
    struct Cas {
        double ligne, produit;
        const char* attendu;
    };
    // A line discount of 0 counts as none, so the product's 50 is shown; a line discount of 30
    // wins over the product's 50.
    for (const Cas& c : {Cas{0, 50, "50.0"}, Cas{30, 50, "30.0"}}) {
        Retour ret;
        auto e = entrees(ret);
        e.remise = c.ligne;
        e.remiseProduit = c.produit;
        ModifyProductDialog d(e);
        EXPECT_EQ(d.champRemise()->text(), c.attendu);
    }
}

TEST_F(EditeurLigne, TheStockLimitWarnsWhileTypingAndRefusesAQuantityBeyondIt)
{
    Retour ret;
    ModifyProductDialog d(entrees(ret));
    // The line's own pieces count as available: 5 in stock plus the 3 already in the line allow 8,
    // and 9 is the first quantity to warn.
    saisir(&d, "qte", "8");
    EXPECT_TRUE(d.erreurQuantite()->isHidden());
    saisir(&d, "qte", "9");
    EXPECT_EQ(d.erreurQuantite()->text(), "Quantité max: 8.0");
    // Typing only warns; pressing the button is what refuses, with another text and without
    // calling back.
    cliquer(&d, "valider");
    EXPECT_EQ(d.erreurQuantite()->text(), "Quantité invalide");
    EXPECT_FALSE(ret.appele);

    // Not held to the stock: a service, or a product when selling beyond the stock is allowed.
    for (int cas = 0; cas < 2; ++cas) {
        Retour r2;
        auto e = entrees(r2);
        if (cas == 0) e.nature = "Service";
        else e.sansStockPermis = true;
        ModifyProductDialog d2(e);
        // 40 is far beyond the 8 that the same line would be held to as an ordinary product.
        saisir(&d2, "qte", "40");
        cliquer(&d2, "valider");
        EXPECT_TRUE(r2.appele) << cas;
        EXPECT_DOUBLE_EQ(r2.q, 40) << cas;
    }
}

TEST_F(EditeurLigne, EmptyFieldsFallBackToTheValuesItOpenedWith)
{
    Retour ret;
    auto e = entrees(ret);
    e.prixModifiable = false;
    ModifyProductDialog d(e);
    // The locked price cannot be typed over, yet it is still returned with the line, as the 1000
    // below shows.
    EXPECT_FALSE(d.champPrix()->isEnabled());
    saisir(&d, "qte", "");
    saisir(&d, "remise", "");
    cliquer(&d, "valider");
    ASSERT_TRUE(ret.appele);
    // The emptied quantity returns to the opening 3, while the emptied discount reads as 0.
    EXPECT_DOUBLE_EQ(ret.q, 3);
    EXPECT_DOUBLE_EQ(ret.r, 0);
    EXPECT_DOUBLE_EQ(ret.p, 1000);
    EXPECT_FALSE(ret.gros);
}

// What does not read as a quantity or a sum of cents is refused with its reason: nothing is
// returned and the dialog keeps the text; a comma and grouped thousands read.
TEST_F(EditeurLigne, AFieldThatDoesNotReadIsRefusedAndKept)
{
    struct Cas {
        const char* champ;
        const char* saisi;
        bool accepte;
        double q, r, p;
    };
    // On refused rows the three numbers are unused. "1e308" is a finite number and still refused;
    // "12,505" fails on its third decimal where "12,50" gives 12.5; "1 500,50" gives 1500.5.
    const Cas cas[] = {{"qte", "abc", false, 0, 0, 0},      {"qte", "inf", false, 0, 0, 0},     {"qte", "1e308", false, 0, 0, 0},
                       {"qte", "-5", false, 0, 0, 0},       {"qte", "2,5", true, 2.5, 0, 1000}, {"remise", "nan", false, 0, 0, 0},
                       {"remise", "1e400", false, 0, 0, 0}, {"remise", "12,505", false, 0, 0, 0}, {"remise", "12,50", true, 3, 12.5, 1000},
                       {"prix", "1 500,50", true, 3, 0, 1500.5}, {"prix", "1500.505", false, 0, 0, 0}, {"prix", "-5", false, 0, 0, 0}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(std::string(c.champ) + " " + c.saisi);
        Retour ret;
        auto e = entrees(ret);
        e.stock = 100;
        ModifyProductDialog d(e);
        // Fixes the discount at 0 so that rows about another field can expect r to be 0; a row
        // about the discount overwrites it on the next line.
        saisir(&d, "remise", "0");
        saisir(&d, c.champ, QString::fromUtf8(c.saisi));
        cliquer(&d, "valider");
        if (c.accepte) {
            ASSERT_TRUE(ret.appele);
            EXPECT_DOUBLE_EQ(ret.q, c.q);
            EXPECT_DOUBLE_EQ(ret.r, c.r);
            EXPECT_DOUBLE_EQ(ret.p, c.p);
            continue;
        }
        EXPECT_FALSE(ret.appele);
        // The reason appears in the quantity's error label even when the price or the discount is
        // the field refused.
        EXPECT_FALSE(d.erreurQuantite()->isHidden());
        EXPECT_FALSE(d.erreurQuantite()->text().isEmpty());
        EXPECT_EQ(trouver<QLineEdit>(&d, c.champ)->text(), QString::fromUtf8(c.saisi));
    }
}

TEST_F(EditeurLigne, TheWholesaleModeOpensInPacksAndTheSwitchChangesOnlyThePrice)
{
    prefs().setString("vente_gros_detail", "oui");
    Retour ret;
    auto e = entrees(ret);
    e.prixGros = 10000;
    e.parGros = 12;
    e.quantite = 24;
    e.stock = 100;
    ModifyProductDialog d(e);
    ASSERT_NE(d.caseGros(), nullptr);
    EXPECT_TRUE(d.grosApplique());
    // The line's 24 pieces at 12 per pack open as 2 packs, priced per pack.
    EXPECT_EQ(d.champQuantite()->text(), "2.0");
    EXPECT_EQ(d.champPrix()->text(), "10000.0");
    EXPECT_EQ(d.caseGros()->text(), "Désactiver le prix de gros");
    // Switching off swaps the price from 10000 to 1000 but does not convert the quantity: it stays
    // at 2, not 24.
    d.caseGros()->setChecked(false);
    EXPECT_EQ(d.champPrix()->text(), "1000.0");
    EXPECT_EQ(d.champQuantite()->text(), "2.0");
    EXPECT_EQ(d.caseGros()->text(), "Appliquer le prix de gros");

    // Ten packs are 120 pieces, beyond 100 + 24.
    d.caseGros()->setChecked(true);
    // The limit is counted in pieces: 11 packs make 132, above 124, while 10 packs make 120 and
    // pass. The quantity returned stays in packs, with the wholesale flag telling the caller how
    // to read it.
    saisir(&d, "qte", "11");
    cliquer(&d, "valider");
    EXPECT_EQ(d.erreurQuantite()->text(), "Quantité invalide");
    saisir(&d, "qte", "10");
    cliquer(&d, "valider");
    ASSERT_TRUE(ret.appele);
    EXPECT_TRUE(ret.gros);
    EXPECT_DOUBLE_EQ(ret.q, 10);

    // The same prices: no switch, whatever the setting.
    Retour r2;
    ModifyProductDialog d2(entrees(r2));
    EXPECT_EQ(d2.caseGros(), nullptr);
    EXPECT_FALSE(d2.grosApplique());
}

TEST_F(EditeurLigne, TheLotChoiceReturnsTheLotAndItsExpiryOrTheAutomaticChoice)
{
    struct Cas {
        int index;
        const char* lot;
        const char* date;
    };
    for (const Cas& c : {Cas{0, "", ""}, Cas{1, "L1", "2026-05-01"}, Cas{2, "L2", ""}}) {
        Retour ret;
        auto e = entrees(ret);
        // The remaining count loses its decimals in the label, 4.0 giving "(4)", and a lot without
        // an expiry loses the "exp." part.
        e.lots = {{{"numero_lot", "L1"}, {"date_expiration", "2026-05-01"}, {"restant", 4.0}},
                  {{"numero_lot", "L2"}, {"date_expiration", ""}, {"restant", 2.0}}};
        // entrees() has also set the callback without a lot. Expecting "L1" in the Retour shows
        // that this one has the last word; the automatic choice comes back as an empty lot and
        // date.
        e.enregistrerLot = [&ret](double q, double r, double p, bool g, QString lot, QString date) { ret = {true, q, r, p, g, lot, date}; };
        ModifyProductDialog d(e);
        ASSERT_NE(d.choixLot(), nullptr);
        EXPECT_EQ(d.choixLot()->itemText(0), "Automatique (recommandé)");
        EXPECT_EQ(d.choixLot()->itemText(1), "Lot L1 — exp. 2026-05-01 (4)");
        EXPECT_EQ(d.choixLot()->itemText(2), "Lot L2 (2)");
        d.choixLot()->setCurrentIndex(c.index);
        cliquer(&d, "valider");
        ASSERT_TRUE(ret.appele);
        EXPECT_EQ(ret.lot, c.lot);
        EXPECT_EQ(ret.date, c.date);
    }
}
}
