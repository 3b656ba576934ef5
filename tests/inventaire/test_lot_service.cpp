// Lot balances read from the journal, their order and the split of a sold quantity.
#include "fixture.h"
#include "inventaire/lot_service.h"
#include "services/database_service.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include <QJsonArray>

using namespace zolt;

namespace {

// Checks how much of each lot is left, in what order lots are drawn and how a sold quantity is
// split over them. Tests write rows straight into `entre_sorties` and `ventes`, have LotService
// compute balances from them, then sort or allocate the result. The stock total is handed in by
// the test, and whatever the lots do not cover comes back as an entry without a number. The last
// tests read the same kind of balances from a server answer and from the demo server.
class LotServiceTest : public test::ZoltTest {
protected:
    void SetUp() override
    {
        test::ZoltTest::SetUp();
        db = &ouvrirBase();
    }
    // Quantities are written positive even for a Sortie: the operation alone decides the sign.
    // Leaving the date out passes an invalid QVariant, which is a different case from an empty
    // string.
    void mouvement(const QString& operation, double qte, const QVariant& lot, const QVariant& date = {},
                   const QString& status = "0", const QString& barcode = "111")
    {
        db->execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, numero_lot, date_expiration) "
                    "VALUES (?, ?, ?, ?, 'M1', 'S1', ?, ?)",
                    {barcode, operation, qte, status, lot, date});
    }
    // The defaults describe a sale that does consume its lot, so a test overrides just the field
    // whose effect it checks.
    void vente(double qte, const QVariant& lot, const QVariant& nature = "Produit", const QString& status = "0",
               const QVariant& sansStock = {})
    {
        db->execute("INSERT INTO ventes (barcode, qte, nature, status, idm, id_suc, numero_lot, vendre_sans_stock) "
                    "VALUES ('111', ?, ?, ?, 'M1', 'S1', ?, ?)",
                    {qte, nature, status, lot, sansStock});
    }
    QList<LotRestant> lots(double stock) { return LotService::lotsRestants(*db, "111", "S1", "M1", stock); }
    // One string compares numbers, dates, quantities and order at once; "||7" is 7 units with
    // neither lot nor date. Ten significant digits hide the rounding left by subtractions such as
    // 5 - 4.99995.
    static QString decrire(const QList<LotRestant>& l)
    {
        QStringList t;
        for (const auto& x : l) t << QString("%1|%2|%3").arg(x.numeroLot, x.dateExpiration).arg(QString::number(x.restant, 'g', 10));
        return t.join(" ; ");
    }
    static QString decrire(const QList<AllocationLot>& l)
    {
        QStringList t;
        for (const auto& x : l) t << QString("%1|%2|%3").arg(x.numeroLot, x.dateExpiration).arg(QString::number(x.quantite, 'g', 10));
        return t.join(" ; ");
    }
    // Set in SetUp from the reference ouvrirBase returns; the fixture does not own it and must not
    // delete it.
    SqliteDb* db = nullptr;
};

TEST_F(LotServiceTest, ProductWithoutLotsHasOnlyItsUncoveredStock)
{
    EXPECT_EQ(decrire(lots(7)), "||7");
    EXPECT_TRUE(lots(0).isEmpty());
    EXPECT_TRUE(lots(-2).isEmpty());
}

TEST_F(LotServiceTest, BalancesCountEntriesExitsAndSalesOfEachLot)
{
    // L1 receives 6 + 2, loses 1 and gets 1 back; the two movements of 50 do not touch lot
    // balances. Its date is the earliest one given, 2025-05-31, and the empty date of the Retour
    // must not win although it sorts first as text.
    mouvement("Entree", 6, "L1", "2025-06-30");
    mouvement("Entree", 2, "L1", "2025-05-31");
    mouvement("Sortie", 1, "L1");
    mouvement("Retour", 1, "L1", "");
    mouvement("Report initial", 50, "L1");
    mouvement("Inventaire", 50, "L1");
    mouvement("Entree", 99, "L1", {}, "1");   // deleted movement
    mouvement("Entree", 4, "l1");              // another lot: case matters
    mouvement("Entree", 3, "SANS");            // no date at all
    mouvement("Entree", 10, "");               // entered without lot
    mouvement("Entree", 5, "AUTRE", {}, "0", "222");
    vente(2, "L1");
    vente(1, "L1", "Produit", "3");    // open cart line consumes
    vente(1, "L1", "Produit", "5");    // credit line consumes
    // None of these consume the lot.
    vente(10, "L1", "Produit", "1");
    // Each of these sales would take L1 from 4 to -6 if it counted, so a single one wrongly
    // included is enough to fail the test.
    vente(10, "L1", "Service");
    vente(10, "L1", "Remise");
    vente(10, "L1", "Paiement Loyer");
    vente(10, "L1", QVariant());
    vente(10, "L1", "Produit", "0", "oui");
    vente(10, "FANTOME");               // a sold lot without movements is ignored

    const auto l = lots(20);
    ASSERT_EQ(l.size(), 4) << decrire(l).toStdString();
    QMap<QString, LotRestant> parNumero;
    for (const auto& x : l) parNumero.insert(x.numeroLot, x);
    EXPECT_DOUBLE_EQ(parNumero["L1"].restant, 8 - 1 + 1 - 4);
    EXPECT_EQ(parNumero["L1"].dateExpiration, "2025-05-31");
    EXPECT_DOUBLE_EQ(parNumero["l1"].restant, 4);
    EXPECT_EQ(parNumero["SANS"].dateExpiration, "");
    // The uncovered entry comes last: 20 - (4 + 4 + 3).
    EXPECT_EQ(l.last().numeroLot, "");
    // The 10 units entered without a lot form no entry of their own: they are simply part of this
    // remainder.
    EXPECT_DOUBLE_EQ(l.last().restant, 9);
}

TEST_F(LotServiceTest, EmptiedAndTinyLotsAreLeftOut)
{
    // An oversold lot counts as zero, not -1, otherwise the second case would leave 4 uncovered.
    // In the third, 0.00005 is too small to be listed but is still subtracted: 3.00005 - 0.00005 =
    // 3.
    const struct Cas {
        const char* nom;
        double entree, vendu, stock;
        QString attendu;
    } cas[] = {
        {"sold out", 5, 5, 3, "||3"},
        {"oversold: the uncovered part ignores it", 5, 6, 3, "||3"},
        {"tiny balance still covers", 5, 4.99995, 3.00005, "||3"},
        {"stock below the lots: no uncovered entry", 5, 0, 4, "A||5"},
    };
    for (const auto& c : cas) {
        // Every case reuses lot A, so rows left by the previous one would add to its balance.
        db->execute("DELETE FROM entre_sorties");
        db->execute("DELETE FROM ventes");
        mouvement("Entree", c.entree, "A");
        if (c.vendu > 0) vente(c.vendu, "A");
        EXPECT_EQ(decrire(lots(c.stock)), c.attendu) << c.nom;
    }
}

TEST_F(LotServiceTest, SortingPutsUnnumberedAndUndatedLast)
{
    const QList<LotRestant> l = {{"", "", 1}, {"U1", "", 1}, {"B", "2024-12-01", 1}, {"A", "2025-01-10", 1},
                                 {"U2", "", 1}, {"C", "2024-12-01", 1}};
    const auto noms = [](const QList<LotRestant>& x) {
        QStringList t;
        for (const auto& y : x) t << (y.numeroLot.isEmpty() ? "-" : y.numeroLot);
        return t.join(",");
    };
    // B and C share a date and keep their input order in both directions, so descending is not the
    // ascending list reversed.
    EXPECT_EQ(noms(LotService::trier(l, "croissant")), "B,C,A,U1,U2,-");
    EXPECT_EQ(noms(LotService::trier(l, "decroissant")), "A,B,C,U1,U2,-");
    // Only the exact lowercase word gives descending order; this spelling falls back to ascending.
    EXPECT_EQ(noms(LotService::trier(l, "Decroissant")), "B,C,A,U1,U2,-");
    EXPECT_EQ(noms(l), "-,U1,B,A,U2,C");   // the input is left as it was
}

TEST_F(LotServiceTest, AllocationDrawsInExpiryOrderAndOverflowsUnlotted)
{
    const QList<LotRestant> ab = {{"A", "2025-01-10", 3}, {"B", "2024-12-01", 4}};
    const QList<LotRestant> exemple = {{"L1", "2025-03-01", 6}, {"", "", 4}};
    // In the third case 12 is drawn as 6 from L1, 4 from the unnumbered entry, then 2 that nothing
    // covers, kept as a separate part rather than merged with the 4.
    const struct Cas {
        QList<LotRestant> lots;
        QString ordre;
        double quantite;
        QString attendu;
    } cas[] = {
        {ab, "croissant", 5, "B|2024-12-01|4 ; A|2025-01-10|1"},
        {ab, "decroissant", 5, "A|2025-01-10|3 ; B|2024-12-01|2"},
        {exemple, "croissant", 12, "L1|2025-03-01|6 ; ||4 ; ||2"},
        {{}, "croissant", 3, "||3"},
        {{}, "croissant", 0.00005, ""},
        {{{"Z", "2025-01-01", 0}, {"N", "2025-02-01", -2}, {"T", "2025-03-01", 0.00002}}, "", 1, "||1"},
    };
    for (const auto& c : cas) EXPECT_EQ(decrire(LotService::allouer(c.lots, c.ordre, c.quantite)), c.attendu) << c.attendu.toStdString();
}

TEST_F(LotServiceTest, BalancesSeeTheCartLinesOfTheOpenTransaction)
{
    mouvement("Entree", 5, "A", "2025-01-01");
    const auto parts = bdd().transaction([&](Transaction& t) {
        t.execute("INSERT INTO ventes (barcode, qte, nature, status, idm, id_suc, numero_lot) "
                  "VALUES ('111', 2, 'Produit', '3', 'M1', 'S1', 'A')");
        // Reading through `t` lets the balance include the uncommitted cart line: 5 - 2 = 3, so
        // asking for 4 leaves 1 without a lot. The barcode given as a number still matches the
        // stored text '111'.
        return LotService::allouer(LotService::lotsRestants(t, 111.0, "S1", "M1", 3), "croissant", 4);
    });
    EXPECT_EQ(decrire(parts), "A|2025-01-01|3 ; ||1");
}

TEST_F(LotServiceTest, ServerAnswerIsReadLeniently)
{
    // A balance sent as text is converted, and one that cannot be read becomes 0 without dropping
    // its lot.
    const QJsonObject ok{{"status", "success"},
                         {"data", QJsonArray{QJsonObject{{"numero_lot", "L1"}, {"date_expiration", "2025-03-01"}, {"restant", "6.5"}},
                                             QJsonObject{{"restant", 4}},
                                             QJsonObject{{"numero_lot", "X"}, {"restant", "abc"}}}}};
    EXPECT_EQ(decrire(LotService::depuisReponse(ok)), "L1|2025-03-01|6.5 ; ||4 ; X||0");
    // Valid data is ignored unless the status is a success.
    EXPECT_TRUE(LotService::depuisReponse(QJsonObject{{"status", "error"}, {"data", ok.value("data")}}).isEmpty());
    EXPECT_TRUE(LotService::depuisReponse(QJsonObject{}).isEmpty());
}

TEST_F(LotServiceTest, ServerBalancesFollowTheSameRules)
{
    const auto mvt = [&](const QString& iu, const QString& op, double qte, const QString& lot, const QString& date) {
        demo::stock::enregistrerMouvement(serveur(), QJsonObject{{"iu", iu}, {"operation", op}, {"qte", qte}, {"idm", "M1"},
                                                                 {"id_suc", "S1"}, {"barcode", "111"}, {"numero_lot", lot},
                                                                 {"date_expiration", date}, {"status", "0"}});
    };
    mvt("E1", "Entree", 6, "L1", "2025-03-01");
    mvt("E2", "Entree", 3, "L2", "2025-01-01");
    mvt("E3", "Inventaire", 40, "L2", "");
    // A local-mode device's upload: one more entry and sales, one of them deleted.
    demo::stockerLignes(serveur(), "entre_sorties", "M1",
                        {QJsonObject{{"iu", "E4"}, {"operation", "Sortie"}, {"qte", 1}, {"id_suc", "S1"}, {"barcode", "111"},
                                     {"numero_lot", "L1"}, {"status", "0"}}});
    demo::stockerLignes(serveur(), "ventes", "M1",
                        {QJsonObject{{"iu", "V1"}, {"qte", 2}, {"nature", "Produit"}, {"status", "3"}, {"id_suc", "S1"},
                                     {"barcode", "111"}, {"numero_lot", "L2"}},
                         QJsonObject{{"iu", "V2"}, {"qte", 5}, {"nature", "Produit"}, {"status", "1"}, {"id_suc", "S1"},
                                     {"barcode", "111"}, {"numero_lot", "L1"}}});
    // Must precede the call, since the request it sends is examined below.
    serveur().garderRequetes(5);
    const auto l = attendre(LotService::lotsEnLigne("111", "S1", "M1", 12));
    // L1 is 6 - 1, L2 is 3 - 2, and 12 - 6 stays uncovered. L1 comes first although L2 expires
    // earlier, so this list cannot be taken as being in expiry order.
    EXPECT_EQ(decrire(l), "L1|2025-03-01|5 ; L2|2025-01-01|1 ; ||6");
    ASSERT_FALSE(serveur().requetes().isEmpty());
    EXPECT_EQ(serveur().requetes().last().champ("stock_total"), "12.0");
    EXPECT_EQ(serveur().requetes().last().champ("action"), "get_lots");
    // Another merchant sees nothing of these lots.
    EXPECT_EQ(decrire(attendre(LotService::lotsEnLigne("111", "S1", "M2", 2))), "||2");
}
}
