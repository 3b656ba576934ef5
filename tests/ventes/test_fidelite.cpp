// Loyalty points: what a cart earns, what a customer holds, and the ledger row of a sale.
#include "fixture.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/fidelite_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class Fidelite : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        // The 15-day window and the expiry dates are counted from today, so the expected values
        // hold only with the clock fixed.
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(10, 0)));
        for (auto [k, v] : QList<QPair<QString, QString>>{{"id", "U7"}, {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Awa"}, {"devise", "USD"},
                                                            {"fidelite_client", "oui"}})
            prefs().setString(k, v);
    }
    void TearDown() override
    {
        // The clock is shared by the process; left fixed, it would carry over into the tests that
        // follow.
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Adds an open cart line. While the cart is open, facture holds the user's id, which is how
    // one user's cart is told from another's. The key joins barcode and facture, so use a barcode
    // once per cart.
    void ligne(const QString& barcode, double qte, double total, const QString& devise, const QString& facture = "U7")
    {
        bdd().insert("ventes", {{"barcode", barcode}, {"qte", qte}, {"tot_pv", total}, {"tva", 0}, {"remise", 0}, {"devise", devise},
                                {"status", "3"}, {"facture", facture}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", barcode + facture}});
    }
    double points(PanierFidelite p) { return attendre(FideliteService::instance().calculerSommePointsVentesOptimise(p)); }
    // Adds a ledger movement for Lea. The counter is static, so keys stay distinct over the whole
    // run and not just within one test.
    void mouvement(const QString& type, double pts, const QString& date, const QString& statut = "0")
    {
        static int n = 0;
        bdd().insert("gestion_fidelite", {{"client", "Lea"}, {"type", type}, {"point", pts}, {"date_operation", date}, {"status", statut},
                                          {"iu", QString("g%1").arg(++n)}});
    }
};

TEST_F(Fidelite, AmountModeCountsTheCartLessItsDiscount)
{
    // This setting switches from points by product to points by amount.
    prefs().setString("ne_pas_considerer_point_par_produit", "oui");
    prefs().setString("points_fidelite", "1");
    prefs().setString("tauxUsd", "2500");
    ligne("A", 1, 50000, "FC");
    ligne("B", 1, 10, "USD");
    ligne("C", 1, 999, "USD", "U9");   // another user's cart
    struct Cas {
        const char* nom;
        const char* montantPoints;
        bool caisse;
        double remise;
        double attendu;
    };
    // The base is 50000 FC ÷ 2500 + 10 USD = 30 USD. Less 5 it gives 25, and at 10 per point it
    // gives 3. A discount of 100 stops at 0 instead of going negative, and a zero montant_points
    // earns 0 instead of dividing by zero.
    const Cas cas[] = {
        {"caisse, FC converti au taux du dollar", "1", true, 0, 30},
        {"caisse, remise telle que saisie", "1", true, 5, 25},
        {"remise plus grande que la base", "1", true, 100, 0},
        {"montant_points nul", "0", true, 0, 0},
        {"caisse, 10 par point", "10", true, 0, 3},
    };
    for (const Cas& c : cas) {
        prefs().setString("montant_points", c.montantPoints);
        PanierFidelite p;
        p.caisse = c.caisse;
        p.facture = "U7";
        p.remise = c.remise;
        EXPECT_DOUBLE_EQ(points(p), c.attendu) << c.nom;
    }
    // The checkout takes its converted total when it has one, and converts its discount.
    prefs().setString("montant_points", "1000");
    PanierFidelite p;
    p.facture = "U7";
    // 2500 ÷ 1000 = 2.5: the given total replaces the 30 USD of the cart lines, and fractions of a
    // point are kept.
    p.totalConverti = 2500;
    EXPECT_DOUBLE_EQ(points(p), 2.5);
    // At that rate the discount is worth about 4348, above the 2500 of the base, so the result is
    // held at 0.
    p.remise = 10000000;   // in FC, at the rate 2300 taken for a missing one: more than the base
    p.deviseRemise = "FC";
    EXPECT_DOUBLE_EQ(points(p), 0);
}

// The amount setting is left unset here, which selects points by product: 4 × 2.5 = 10, whatever
// the line totals.
TEST_F(Fidelite, ProductModeMultipliesEachProductsPoints)
{
    bdd().insert("produits", {{"barcode", "A"}, {"point", 2.5}, {"idm", "M1"}, {"iu", "pA"}});
    ligne("A", 4, 10, "USD");
    ligne("ZZ", 3, 10, "USD");   // matches no product: earns nothing
    PanierFidelite p;
    p.facture = "U7";
    EXPECT_DOUBLE_EQ(points(p), 10);
}

TEST_F(Fidelite, TheBalanceCountsRecentEarningsLessEverySpending)
{
    prefs().setString("points_fidelite", "100");
    prefs().setString("montant_points", "1000");
    mouvement("Entree", 300, "2026-03-10");
    mouvement("Entree", 200, "2026-02-01");   // older than the 15 days
    mouvement("Entree", 50, "2026-03-14", "5");   // retired
    // More than a year old and still deducted: the window applies to earnings, not to spendings.
    mouvement("Sortie", 100, "2025-01-01");
    SoldeFidelite s = attendre(FideliteService::instance().calculerSoldeClient("Lea", false));
    // 300 - 100 = 200, the two other earnings being left out. The value is then 200 × 1000 ÷ 100 =
    // 2000.
    EXPECT_DOUBLE_EQ(s.points, 200);
    EXPECT_DOUBLE_EQ(s.valeur, 2000);   // product mode: balance × montant_points ÷ points_fidelite
    prefs().setString("nombre_jour_point", "0");
    s = attendre(FideliteService::instance().calculerSoldeClient("Lea", false));
    // 0 earned less 100 spent would be -100; the balance is floored at 0, and its value with it.
    EXPECT_DOUBLE_EQ(s.points, 0);   // only today's earnings count, and more was spent
    EXPECT_DOUBLE_EQ(s.valeur, 0);
}

TEST_F(Fidelite, RecordingPointsWritesTheLedgerAndTheReceiptHandOver)
{
    struct Cas {
        const char* jours;
        const char* validite;
    };
    // 15 March plus 30 days is 14 April. Here "0" gives no expiry date, as an empty setting does,
    // whereas the balance reads "0" as today only.
    const Cas cas[] = {{"30", "2026-04-14"}, {"0", ""}, {"", ""}};
    int n = 0;
    for (const Cas& c : cas) {
        prefs().setString("nombre_jour_point", c.jours);
        // A fresh key for each case lets the count below look at that case's row alone.
        const QString iu = QString("K%1").arg(++n);
        ASSERT_TRUE(attendre(FideliteService::instance().insertionfidelite("Lea", "2026-03-15", "F1", iu, "Awa", "099", n == 3 ? 0 : 10, true, 25.0)));
        EXPECT_EQ(prefs().texte("validitePoints"), c.validite) << c.jours;
        EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM gestion_fidelite WHERE iu = ? AND type = 'Entree' AND status = '0'", {iu})
                          .first().value("n").toInt(), 1);
    }
    // These preferences hold the figures of the last call, the third case, which recorded 0
    // points.
    EXPECT_EQ(prefs().texte("pointFacture"), "0.0");   // an invoice of 0 points still gets its row
    EXPECT_EQ(prefs().texte("soldePointsRestant"), "25.0");
    // Whole numbers keep their ".0", the form the receipt values above are stored in.
    EXPECT_EQ(FideliteService::texteReel(10), "10.0");
    EXPECT_EQ(FideliteService::texteReel(2.5), "2.5");
}
}
