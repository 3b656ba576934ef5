// The stock engine on the program's own schema: one product at a time, and whole branches.
#include "fixture.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/stock_service.h"

using namespace zolt;

namespace {

// Runs StockService against a real database whose day is pinned, laying small journals by hand and
// then reading back the rows the engine wrote. The helpers insert product rows, movements and sale
// lines for merchant M1, in branch S1 unless told otherwise; the tests call the engine and compare
// the cached quantity in produits with the sum of the journal. Opening balances are ordinary rows
// of entre_sorties with the operation 'Report initial', so a test can lay one by hand or let the
// engine do it. All helpers go through the one database pointer that SetUp fills, so none may be
// called before it.
class MoteurStockTest : public test::ZoltTest {
protected:
    void SetUp() override
    {
        test::ZoltTest::SetUp();
        // The expected values depend on this day: balances the engine creates are dated
        // 2026-12-15, and the two-day limit for abandoned carts is counted back from it. Moving
        // the date means changing both sets of expectations.
        Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        db = &ouvrirBase();
    }
    void TearDown() override
    {
        // The clock is set through static calls and so outlives the fixture object; it has to be
        // released here, or the pinned day would still hold in whatever runs next.
        Horloge::liberer();
        test::ZoltTest::TearDown();
    }

    // The quantity and nature are variants so that a test can store NULL or unreadable text in the
    // columns. The prices are fixed at 2 and 3, which is why the tests expect totals of twice and
    // three times the quantity. The total columns are not filled here, so a figure found in them
    // comes from the engine. Calling it twice with one barcode gives two product rows that share a
    // journal.
    qint64 produit(const QString& barcode, const QVariant& qte, const QVariant& nature = "Produit",
                   const QString& suc = "S1", const QString& idm = "M1")
    {
        // The parameters take the branch before the merchant while the columns take the merchant
        // first, so the bound values are in column order and not in parameter order.
        db->execute("INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature) "
                    "VALUES (?, ?, 2, 3, ?, ?, ?, '0', ?)",
                    {"Produit " + barcode, barcode, qte, idm, suc, nature});
        return db->dernierId();
    }
    // The quantity is given as a positive figure for entries and exits alike, since the operation
    // name decides the sign when the journal is summed. Only an opening balance may carry a
    // negative quantity of its own. The state "no" marks a row the server has not acknowledged and
    // "ok" one it has, which is what the import tests turn on.
    qint64 mouvement(const QString& barcode, const QString& operation, double qte, const QString& date = "2026-12-01",
                     const QString& etat = "no", const QString& suc = "S1", const QVariant& newQte = {})
    {
        // The row number is filled for opening balances only, with the engine's own numbering, so
        // that a balance laid by hand looks like one the engine made. Other operations get a null
        // string there.
        db->execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, date_operation, etat, new_qte, num) "
                    "VALUES (?, ?, ?, '0', 'M1', ?, ?, ?, ?, ?)",
                    {barcode, operation, qte, suc, date, etat, newQte,
                     operation == "Report initial" ? StockService::numeroReport(barcode, suc) : QString()});
        return db->dernierId();
    }
    // Sale lines go to branch S1 only. The date and table are variants so that a line can have
    // neither, as the cart purge treats an undated line and a line with a table differently from
    // the rest.
    void vente(const QString& barcode, double qte, const QString& etat = "no", const QString& status = "0",
               const QVariant& date = "2026-12-01", const QVariant& tableid = {})
    {
        db->execute("INSERT INTO ventes (barcode, qte, nature, status, idm, id_suc, etat, date_operation, tableid) "
                    "VALUES (?, ?, 'Produit', ?, 'M1', 'S1', ?, ?, ?)",
                    {barcode, qte, status, etat, date, tableid});
    }
    // Reads the cached figure, not the journal. A NULL quantity or an unknown id also comes out as
    // 0, so an expected 0 does not by itself prove that the engine wrote the row.
    double qte(qint64 idProduit) { return db->scalaire("SELECT qte FROM produits WHERE id = ?", {idProduit}).toDouble(); }
    // Filters on the barcode alone, without the branch: a code with balances in two branches
    // returns both, in the order they were inserted. Tests that share a code between branches must
    // allow for it.
    Lignes reports(const QString& barcode)
    {
        return db->query("SELECT * FROM entre_sorties WHERE barcode = ? AND operation = 'Report initial' ORDER BY id", {barcode});
    }
    // Sums the journal with its opening balances included, because the last argument asks for them
    // to be left out when true.
    double stock(const QString& barcode, const QString& suc = "S1")
    {
        return StockService::sommeJournal(*db, barcode, suc, "M1", false);
    }

    // Points to the database that ouvrirBase returns by reference; the fixture does not own it and
    // must not delete it.
    SqliteDb* db = nullptr;
};

TEST_F(MoteurStockTest, BarcodesAndRoundingReadAnyValueTheSameWay)
{
    // The number and text forms of a code must meet, or a product and its movements would not
    // join. A whole number loses its decimal part, so 5012345678900.0 and the integer give the
    // same text. Text is trimmed and loses a decimal part made only of zeros, but keeps its
    // leading zeros: "  0012.000 " gives "0012", while "12.50" is left as written.
    const std::vector<std::pair<QVariant, QString>> codes = {
        {QVariant(), ""},
        {QVariant(QMetaType::fromType<QString>()), ""},
        {"null", ""},
        {12.0, "12"},
        {12.5, "12.5"},
        {qint64(5012345678900), "5012345678900"},
        {5012345678900.0, "5012345678900"},
        {"  0012.000 ", "0012"},
        {"12.50", "12.50"},
        {" ABC-12 ", "ABC-12"},
    };
    for (const auto& [valeur, attendu] : codes) EXPECT_EQ(StockService::bcStr(valeur), attendu) << valeur.toString().toStdString();

    // Four decimals is the precision the engine keeps for quantities; the negative case shows that
    // rounding is symmetric around zero, -1.23456 going to -1.2346 and not to -1.2345.
    EXPECT_DOUBLE_EQ(StockService::_r4(1.23456), 1.2346);
    EXPECT_DOUBLE_EQ(StockService::_r4(-1.23456), -1.2346);
    EXPECT_DOUBLE_EQ(StockService::_toDouble(" 4.5 "), 4.5);
    // Unreadable text and a missing value count as zero instead of failing, which the later case
    // of a product whose cached quantity is "abc" relies on.
    EXPECT_DOUBLE_EQ(StockService::_toDouble("abc"), 0);
    EXPECT_DOUBLE_EQ(StockService::_toDouble(QVariant()), 0);
    EXPECT_DOUBLE_EQ(StockService::_toDouble(qint64(7)), 7);
}

// The balance carries the cache minus the journal: a cache of -3 over a journal of -1 gives -2,
// and the recompute then finds -1 - 2 = -3 again. Where the journal is positive and above the
// cache, no balance is laid and the journal wins: a cache of 2 under an entry of 5 becomes 5. A
// gap of 0.00004 is too small to carry, so a cache of 10.00004 settles at 10.
TEST_F(MoteurStockTest, OpeningBalanceCarriesTheCacheIntoTheJournalOnlyWhereTheRuleAllowsIt)
{
    struct Cas {
        const char* nom;
        QVariant cache;
        double journal;              // a live entry (positive) or exit (negative) besides the balance
        std::optional<double> report;   // the opening balance it must insert
        double stock;                // what the recompute gives afterwards
    };
    const std::vector<Cas> cas = {
        {"cache sans mouvement", 7, 0, 7, 7},
        {"cache sous le journal", 2, 5, std::nullopt, 5},
        {"cache négatif, journal nul", -3, 0, -3, -3},
        {"cache négatif, journal positif", -3, 4, std::nullopt, 4},
        {"cache négatif que le journal explique en partie", -3, -1, -2, -3},
        {"écart sous le dix-millième", 10.00004, 10, std::nullopt, 10},
        {"cache illisible", "abc", 0, std::nullopt, 0},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each case has its own barcode, K1 to K7, because they all share one database and a
        // reused code would add the journals together.
        const QString bc = QString("K%1").arg(++n);
        const qint64 p = produit(bc, c.cache);
        if (c.journal > 0) mouvement(bc, "Entree", c.journal);
        if (c.journal < 0) mouvement(bc, "Sortie", -c.journal);
        // The return value says whether a row was inserted, so it must agree with the row count
        // checked just after.
        EXPECT_EQ(StockService::ensureReportInitial(*db, bc, "S1", "M1"), c.report.has_value());
        const auto r = reports(bc);
        ASSERT_EQ(r.size(), c.report ? 1 : 0);
        if (c.report) {
            EXPECT_DOUBLE_EQ(r[0].value("qte").toDouble(), *c.report);
            // The quantity is the gap to fill, while new_qte records the stock reached, that is
            // the cached figure. With a cache of -3 and a journal of -1 the row holds -2 and -3.
            // The import rebuild later reads the sign of new_qte to decide whether a negative
            // balance may stay.
            EXPECT_DOUBLE_EQ(r[0].value("new_qte").toDouble(), StockService::_toDouble(c.cache));
            EXPECT_FALSE(StockService::ensureReportInitial(*db, bc, "S1", "M1")) << "un seul report par produit";
        }
        // The recompute returns an optional that is empty when it had nothing to recompute, so
        // this also proves that the product was found. The next check proves that the returned
        // figure was stored.
        EXPECT_EQ(StockService::recomputeProduit(*db, bc, "S1", "M1"), c.stock);
        EXPECT_DOUBLE_EQ(qte(p), c.stock);
    }
}

// The balance is laid with the state "ok", the one of rows the server already has, so it is not
// counted among those still to be sent. Its number and its iu are both built from the barcode and
// the branch, REPINIT_R1_S1 here, which gives the same identity each time for the same product and
// branch.
TEST_F(MoteurStockTest, TheOpeningBalanceRowIsTheEnginesOwnAndStaysOnThisDevice)
{
    const qint64 p = produit("R1", 7);
    // The spaces around the code are deliberate: the balance must be found under R1 below, so the
    // engine has to normalise the code before it searches and before it writes.
    ASSERT_TRUE(StockService::ensureReportInitial(*db, QVariant(QStringLiteral(" R1 ")), "S1", "M1"));
    // Asking for the first row by value gives an empty row when there is none, so a missing
    // balance fails in the comparisons below and does not read past the end of the list.
    const auto r = reports("R1").value(0);
    const std::map<QString, QString> attendus = {
        {"produit", "Produit R1"}, {"status", "0"}, {"date_operation", "2026-12-15"}, {"num", "REPINIT_R1_S1"},
        {"iu", "REPINIT_R1_S1"}, {"id_produit", QString::number(p)}, {"user", "SYSTEME"}, {"id_user", "SYSTEME"},
        {"operation", "Report initial"}, {"provenance", ""}, {"destination", ""}, {"idm", "M1"}, {"id_suc", "S1"},
        {"etat", "ok"}, {"motif", "Report de solde a la bascule stock par mouvements"}, {"fournisseur", ""},
        {"numero_facture", ""}, {"devise", ""}, {"numero_lot", ""}, {"date_expiration", ""}, {"type_entree", ""}};
    for (const auto& [col, val] : attendus) EXPECT_EQ(r.value(col).toString(), val) << col.toStdString();
    EXPECT_DOUBLE_EQ(r.value("pa").toDouble(), 2);
    EXPECT_DOUBLE_EQ(r.value("pv").toDouble(), 3);
    // A NULL would read as 0 too, so this only shows that the columns hold no quantity.
    for (const char* c : {"qte_gros", "qte_detail", "qte_par_gros"}) EXPECT_DOUBLE_EQ(r.value(c).toDouble(), 0) << c;
}

// A service keeps its cached 5 even though a movement of 3 stands under its code. An empty result
// from the recompute therefore means that nothing was written, which is not the same as a stock of
// 0.
TEST_F(MoteurStockTest, ServicesAndUnknownProductsAreNeverTouched)
{
    const qint64 s = produit("SV", 5, "Service");
    mouvement("SV", "Entree", 3);
    EXPECT_FALSE(StockService::ensureReportInitial(*db, "SV", "S1", "M1"));
    EXPECT_EQ(StockService::recomputeProduit(*db, "SV", "S1", "M1"), std::nullopt);
    EXPECT_DOUBLE_EQ(qte(s), 5);
    EXPECT_EQ(StockService::recomputeProduit(*db, "inconnu", "S1", "M1"), std::nullopt);
    EXPECT_EQ(StockService::recomputeProduit(*db, QVariant(), "S1", "M1"), std::nullopt);
    EXPECT_FALSE(StockService::ensureReportInitial(*db, "", "S1", "M1"));
    // A product without nature is a stocked product.
    const qint64 sansNature = produit("SN", 5, QVariant());
    // With no movement at all the balance takes the whole cached 5, and the recompute gives it
    // back. The recompute of a whole branch behaves otherwise and leaves a product without nature
    // alone, as a later test checks.
    EXPECT_TRUE(StockService::ensureReportInitial(*db, "SN", "S1", "M1"));
    EXPECT_EQ(StockService::recomputeProduit(*db, "SN", "S1", "M1"), 5.0);
    EXPECT_DOUBLE_EQ(qte(sansNature), 5);
}

// The stock belongs to the barcode within a branch, so both rows of D1 in S1 receive the full
// figure and it is not shared out between them. 10.123456 - 2 = 8.123456 is rounded to 8.1235.
TEST_F(MoteurStockTest, RecomputeWritesEveryRowOfTheBarcodeAndItsTotals)
{
    const qint64 a = produit("D1", 0);
    const qint64 b = produit("D1", 0);
    const qint64 ailleurs = produit("D1", 9, "Produit", "S2");
    mouvement("D1", "Entree", 10.123456);
    vente("D1", 2);
    EXPECT_EQ(StockService::recomputeProduit(*db, "D1", "S1", "M1"), 8.1235);
    for (qint64 id : {a, b}) {
        EXPECT_DOUBLE_EQ(qte(id), 8.1235);
        // The totals come from the rounded quantity, 2 * 8.1235 = 16.247; taken from the unrounded
        // sum they would be 16.246912 and the stored columns would not agree with each other.
        EXPECT_DOUBLE_EQ(db->scalaire("SELECT tot_pa FROM produits WHERE id = ?", {id}).toDouble(), 2 * 8.1235);
        EXPECT_DOUBLE_EQ(db->scalaire("SELECT tot_pv FROM produits WHERE id = ?", {id}).toDouble(), 3 * 8.1235);
    }
    // The row of S2 has the same barcode and no movement of its own; it would change if the
    // recompute matched on the code alone.
    EXPECT_DOUBLE_EQ(qte(ailleurs), 9);
}

// The limit is compared as text. "2026-12-10 14:00:00" is longer than "2026-12-10" and sorts after
// it, so the entry of 7 falls outside a limit on that very day.
TEST_F(MoteurStockTest, TheJournalCanStopAtADateWrittenAsText)
{
    produit("J1", 0);
    mouvement("J1", "Entree", 5, "2026-12-10");
    mouvement("J1", "Entree", 7, "2026-12-10 14:00:00");
    mouvement("J1", "Entree", 11, "2026-12-11");
    mouvement("J1", "Report initial", 100, "2026-12-01");
    // 5 from the entry dated exactly the limit plus 100 from the opening balance. The flag of the
    // next call drops the balance and leaves 5.
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(*db, "J1", "S1", "M1", false, "2026-12-10"), 105);
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(*db, "J1", "S1", "M1", true, "2026-12-10"), 5);
    // All three entries count, 5 + 7 + 11 = 23, and the balance of 100 stays out because of the
    // flag.
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(*db, "J1", "S1", "M1", true, ""), 23);
}

// A writer lays the balance, writes its movement and recomputes, in that order and in one
// transaction. The balance has to come first: measured after the exit, it would be the cache of 4
// minus a journal of -1, and the exit would be cancelled out by it.
TEST_F(MoteurStockTest, OneTransactionHoldsTheBalanceTheWriteAndTheRecompute)
{
    const qint64 p = produit("T1", 4);
    // The exception leaves the lambda after all three steps have run, so the checks below show
    // that the transaction undid the balance and the recomputed quantity as well as the movement.
    EXPECT_THROW(bdd().transaction([&](Transaction& t) {
        StockService::ensureReportInitial(t, "T1", "S1", "M1");
        t.execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc) "
                  "VALUES ('T1', 'Sortie', 1, '0', 'M1', 'S1')");
        StockService::recomputeProduit(t, "T1", "S1", "M1");
        throw std::runtime_error("échec de l'écrivain");
    }),
                 std::runtime_error);
    EXPECT_TRUE(reports("T1").isEmpty());
    EXPECT_DOUBLE_EQ(qte(p), 4);

    bdd().transaction([&](Transaction& t) {
        StockService::ensureReportInitial(t, "T1", "S1", "M1");
        t.execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc) "
                  "VALUES ('T1', 'Sortie', 1, '0', 'M1', 'S1')");
        StockService::recomputeProduit(t, "T1", "S1", "M1");
    });
    // The balance of 4 less the exit of 1.
    EXPECT_DOUBLE_EQ(qte(p), 3);
}

// ---- Whole branches ---------------------------------------------------------------------------

TEST_F(MoteurStockTest, GhostCartsOlderThanTwoDaysGoButPaidLinesAndTableCartsStay)
{
    // The pinned day is the 15th, so the 13th is exactly two days old and stays, while the 12th
    // goes.
    vente("G13", 1, "no", "3", "2026-12-13");
    vente("G12", 1, "no", "3", "2026-12-12");
    vente("GSD", 1, "no", "3", QVariant());
    vente("GVIDE", 1, "no", "3", "");
    // Status "0" marks a paid line, which stays however old it is; the cart on table T4 has the
    // same old date but stays because of its table.
    vente("GPAYE", 1, "no", "0", "2026-11-01");
    vente("GTABLE", 1, "no", "3", "2026-11-01", "T4");
    vente("GTABLEVIDE", 1, "no", "3", "2026-11-01", "");
    // The four are G12, GSD, GVIDE and GTABLEVIDE. The return value counts the lines removed, and
    // the list read below shows which ones they were.
    EXPECT_EQ(StockService::purgerPaniersFantomes(*db, "S1", "M1"), 4);
    QStringList restes;
    for (const auto& l : db->query("SELECT barcode FROM ventes ORDER BY id")) restes << l.value("barcode").toString();
    EXPECT_EQ(restes, QStringList({"G13", "GPAYE", "GTABLE"}));
}

// B2 keeps its 9 because a product without any movement would otherwise drop to 0 and lose the
// only trace of its stock. B4 keeps its 9 because in SQL a NULL nature compared with <> 'Service'
// gives NULL, which does not select the row; the per-product reference further down has the same
// condition.
TEST_F(MoteurStockTest, TheBulkRecomputeLeavesProductsWithoutMovementsServicesAndNullNatures)
{
    const qint64 avec = produit("B1", 0);
    mouvement("B1", "Entree", 1.23456);
    const qint64 sans = produit("B2", 9);
    const qint64 service = produit("B3", 9, "Service");
    mouvement("B3", "Entree", 1);
    const qint64 nulle = produit("B4", 9, QVariant());
    mouvement("B4", "Entree", 1);
    StockService::recalculerToutDepuisJournal(*db, "S1", "M1");
    EXPECT_DOUBLE_EQ(qte(avec), 1.2346);
    // The total follows the rounded quantity, 3 * 1.2346 = 3.7038.
    EXPECT_DOUBLE_EQ(db->scalaire("SELECT tot_pv FROM produits WHERE id = ?", {avec}).toDouble(), 3 * 1.2346);
    EXPECT_DOUBLE_EQ(qte(sans), 9);
    EXPECT_DOUBLE_EQ(qte(service), 9);
    EXPECT_DOUBLE_EQ(qte(nulle), 9);
}

// Goods lines are told apart before any nature is lowered: a goods line in another case, and the
// excluded natures in any case, must still be judged by the lowered nature, the same way by the
// product's sum, the bulk recompute and the rebuild after an import.
TEST_F(MoteurStockTest, SaleLinesCountByTheirNatureInAnyCaseInEveryPass)
{
    // The quantities sold are distinct powers of two, so every subset of the lines has its own sum
    // and a wrong result tells which lines were miscounted.
    const qint64 p = produit("N1", 0);
    // Large enough that the stock stays positive whatever lines are counted: all of them together
    // come to 511.
    mouvement("N1", "Entree", 1000, "2026-12-01", "ok");
    const QList<QPair<QVariant, double>> lignes = {{"Produit", 1},  {"PRODUIT", 2},  {"produit", 4},   {"Remise", 8},
                                                   {"REMISE", 16},  {QVariant(), 32}, {"Service", 64}, {"Paiement Frais", 128},
                                                   {"Vente gros", 256}};
    for (const auto& [nature, q] : lignes)
        db->execute("INSERT INTO ventes (barcode, qte, nature, status, idm, id_suc, etat) VALUES ('N1', ?, ?, '0', 'M1', 'S1', 'ok')", {q, nature});
    // The goods lines in any case and the other nature leave the stock; the rest do not.
    const double attendu = 1000 - (1 + 2 + 4 + 256);
    // 1000 - 263 = 737. The same figure is then asked of the bulk recompute.
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(*db, "N1", "S1", "M1", false), attendu);
    StockService::recalculerToutDepuisJournal(*db, "S1", "M1");
    EXPECT_DOUBLE_EQ(qte(p), attendu);
    // The server holds all of it: the import leaves the product at its cached quantity.
    db->execute("UPDATE produits SET qte = 900 WHERE id = ?", {p});
    // Every row is marked "ok", so the server's own figure already includes all of them. The new
    // balance is 900 - 737 = 163, which brings the journal back to 900; it would differ if the
    // rebuild judged a nature in another way than the sum did.
    StockService::reconstruireBaselineApresImport(*db, "S1", "M1");
    EXPECT_DOUBLE_EQ(qte(p), 900);
    const auto r = reports("N1");
    ASSERT_EQ(r.size(), 1);
    EXPECT_DOUBLE_EQ(r.first().value("qte").toDouble(), 900 - attendu);
}

// The cached quantity is read as the server's figure, which already includes the acknowledged
// rows. The balance is that figure less those rows, 10 - (5 - 1) = 6, and the entry of 2 not yet
// acknowledged then comes on top: 6 + 5 - 1 + 2 = 12.
TEST_F(MoteurStockTest, AfterAnImportTheStockIsTheServersPlusWhatItHasNotAcknowledged)
{
    const qint64 p = produit("I1", 10);
    mouvement("I1", "Entree", 5, "2026-12-01", "ok");
    vente("I1", 1, "ok");
    mouvement("I1", "Entree", 2, "2026-12-02", "no");
    // An old balance that must take no part in the calculation: counted as an acknowledged entry,
    // its 50 would make the new balance -44. It is replaced and not added to, hence the single row
    // expected below.
    mouvement("I1", "Report initial", 50, "2026-11-01", "ok", "S1", 50.0);
    StockService::reconstruireBaselineApresImport(*db, "S1", "M1");
    const auto r = reports("I1");
    ASSERT_EQ(r.size(), 1);
    EXPECT_DOUBLE_EQ(r[0].value("qte").toDouble(), 6);
    EXPECT_EQ(r[0].value("motif").toString(), "Report de solde apres import du stock serveur");
    EXPECT_EQ(r[0].value("date_operation").toString(), "2026-12-15");
    EXPECT_EQ(r[0].value("id_produit").toLongLong(), p);
    EXPECT_DOUBLE_EQ(qte(p), 12);

    // A negative balance over a non-negative server quantity becomes zero and goes.
    const qint64 n = produit("I2", 0);
    mouvement("I2", "Entree", 3, "2026-12-01", "ok");
    mouvement("I2", "Sortie", 1, "2026-12-02", "no");
    // The balance would be 0 - 3 = -3 over a cached quantity of 0, so it is set to zero and
    // removed. The journal alone then gives 3 - 1 = 2. The list restricts the rebuild to this code
    // and leaves I1 out of it.
    StockService::reconstruireBaselineApresImport(*db, "S1", "M1", {"I2"});
    EXPECT_TRUE(reports("I2").isEmpty());
    EXPECT_DOUBLE_EQ(qte(n), 2);
}

TEST_F(MoteurStockTest, TheRebuildKeepsTheOpeningBalancesInPlaceRankByRankWithinABarcode)
{
    // Two products share a barcode, one has no balance yet, one has two; another branch's
    // balance and one without a barcode sit beside them.
    const qint64 p1 = produit("D1", 10), p2 = produit("D1", 20), p3 = produit("D2", 7), p4 = produit("D3", 4);
    // The balances of D1 and D3 are laid alternately so that their ids interleave. A rebuild that
    // paired balances with products by overall position, and not by rank within the barcode, would
    // give them to the wrong products.
    const qint64 a = mouvement("D1", "Report initial", 1, "2026-11-01", "no", "S1", 1.0);
    const qint64 x = mouvement("D3", "Report initial", 1, "2026-11-01", "no", "S1", 1.0);
    const qint64 b = mouvement("D1", "Report initial", 2, "2026-11-01", "no", "S1", 2.0);
    mouvement("D3", "Report initial", 2, "2026-11-01", "no", "S1", 2.0);
    mouvement("D1", "Report initial", 3, "2026-11-01", "no", "S1", 3.0);
    // Same barcode in another branch: it must neither take a rank in S1 nor be removed.
    const qint64 ailleurs = mouvement("D1", "Report initial", 3, "2026-11-01", "no", "S2", 3.0);
    // A balance without a barcode belongs to no product, so the rebuild has nothing to give it and
    // removes it. Being the last row inserted, its id also serves as the mark above which a new
    // row must come.
    db->execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc) VALUES (NULL, 'Report initial', 5, '0', 'M1', 'S1')");
    const qint64 sansCode = db->dernierId();

    StockService::reconstruireBaselineApresImport(*db, "S1", "M1");

    // Reads the balances of S1 as triples of id, product id and quantity. The comparison uses IS
    // because = never matches NULL in SQL; an empty code is bound as NULL to reach the row without
    // a barcode.
    auto soldes = [&](const QString& bc) {
        QList<QList<qint64>> l;
        for (const auto& r : db->query("SELECT id, id_produit, qte FROM entre_sorties WHERE barcode IS ? AND id_suc = 'S1' "
                                       "AND operation = 'Report initial' ORDER BY id",
                                       {bc.isEmpty() ? QVariant() : QVariant(bc)}))
            l.append({r.value("id").toLongLong(), r.value("id_produit").toLongLong(), r.value("qte").toLongLong()});
        return l;
    };
    // The k-th in place by id takes the k-th product's balance; those left over go, the
    // missing one comes after every row.
    EXPECT_EQ(soldes("D1"), (QList<QList<qint64>>{{a, p1, 10}, {b, p2, 20}}));
    EXPECT_EQ(soldes("D3"), (QList<QList<qint64>>{{x, p4, 4}}));
    const auto d2 = soldes("D2");
    ASSERT_EQ(d2.size(), 1);
    EXPECT_GT(d2[0][0], sansCode);
    EXPECT_EQ(d2[0][1], p3);
    EXPECT_TRUE(soldes({}).isEmpty());
    EXPECT_EQ(db->scalaire("SELECT qte FROM entre_sorties WHERE id = ?", {ailleurs}).toDouble(), 3);
    // Both rows share one journal, so its two balances add up, 10 + 20 = 30, and each row shows
    // 30.
    EXPECT_DOUBLE_EQ(qte(p1), 30);
    EXPECT_DOUBLE_EQ(qte(p4), 4);

    // Run again: the shared barcode's products now hold the stock their journal gives, which is
    // what the rebuild would lay them from; every balance stays where it is, with its product and
    // its figure, and nothing moves.
    auto places = [&] {
        QList<QList<qint64>> l;
        for (const QString bc : {"D1", "D2", "D3"})
            for (const auto& r : soldes(bc)) l.append({r[0], r[1]});
        return l;
    };
    const auto avant = places();
    StockService::reconstruireBaselineApresImport(*db, "S1", "M1");
    EXPECT_EQ(places(), avant);
    // Without the rule that leaves a settled barcode alone, the second run would start from two
    // cached quantities of 30, lay two balances of 30 and double the stock to 60.
    EXPECT_EQ(soldes("D1")[1][2], 20);
    EXPECT_DOUBLE_EQ(qte(p1), 30);
}

TEST_F(MoteurStockTest, TheImportFilterTakesUpToFiveHundredBarcodes)
{
    // Empties the journal and puts every quantity back to 10, so that a balance found after a case
    // was laid by that case. With no movement left, the balance of a rebuilt product is the whole
    // 10.
    auto remettre = [&] {
        db->exec("UPDATE produits SET qte = 10");
        db->exec("DELETE FROM entre_sorties");
    };
    const qint64 a = produit("F1", 10);
    const qint64 b = produit("F2", 10);
    // F1 is the only real code; the loop adds X0 to X498 to make exactly five hundred. These match
    // no product and only fill the list up to the limit.
    QStringList cinqCents = {"F1"};
    for (int i = 0; cinqCents.size() < 500; ++i) cinqCents << QString("X%1").arg(i);
    // The third column says whether F2, which is in none of the lists, is rebuilt too. One code
    // above the limit and the filter no longer applies: the whole branch is rebuilt, as with no
    // list at all.
    const struct { const char* nom; QStringList liste; bool lesDeux; } cas[] = {
        {"sans liste", {}, true},
        {"cinq cents", cinqCents, false},
        {"cinq cent un", cinqCents + QStringList{"X-dernier"}, true},
        {"doublons", {"F1", "F1"}, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        remettre();
        StockService::reconstruireBaselineApresImport(*db, "S1", "M1", c.liste);
        EXPECT_EQ(reports("F1").size(), 1);
        EXPECT_EQ(reports("F2").size(), c.lesDeux ? 1 : 0);
    }
    EXPECT_DOUBLE_EQ(qte(a), 10);
    EXPECT_DOUBLE_EQ(qte(b), 10);
}

TEST_F(MoteurStockTest, ImportRebaseInsideACallersTransactionRollsBackWithIt)
{
    produit("TR", 10);
    // The rebuild runs on the caller's transaction and must not commit by itself, or the balance
    // would survive the exception thrown just after it.
    EXPECT_THROW(bdd().transaction([&](Transaction& t) {
        StockService::reconstruireBaselineApresImport(t, "S1", "M1");
        throw std::runtime_error("import interrompu");
    }),
                 std::runtime_error);
    EXPECT_TRUE(reports("TR").isEmpty());
}

// The rows still there count whether acknowledged or not, unlike after an import: 3 - 5 = -2, so
// it takes a balance of 9 to come back to the cached 7. The old balance of 40 is replaced.
TEST_F(MoteurStockTest, AfterAPurgeEveryProductKeepsItsCachedQuantity)
{
    const qint64 p = produit("U1", 7);
    mouvement("U1", "Entree", 3);
    vente("U1", 5);
    mouvement("U1", "Report initial", 40, "2026-11-01", "ok", "S1", 40.0);
    const qint64 zero = produit("U2", 0);
    StockService::rebaselineApresPurge(*db, "S1", "M1");
    ASSERT_EQ(reports("U1").size(), 1);
    EXPECT_EQ(reports("U1")[0].value("motif").toString(), "Report recree apres purge du journal");
    EXPECT_EQ(StockService::recomputeProduit(*db, "U1", "S1", "M1"), 7.0);
    EXPECT_DOUBLE_EQ(qte(p), 7);
    // The import rebuild removes a balance of zero, whereas here one is kept for each product,
    // even without any movement.
    EXPECT_EQ(reports("U2").size(), 1) << "un report nul reste";
    EXPECT_EQ(StockService::recomputeProduit(*db, "U2", "S1", "M1"), 0.0);
    EXPECT_DOUBLE_EQ(qte(zero), 0);
}

// Branch S2 is healed although the preferences name S1, so the pass finds the merchant's branches
// by itself. The first call shows that the online-only mode changes nothing, the second does the
// work on the same rows.
TEST_F(MoteurStockTest, SelfHealingRunsForEveryBranchOfTheMerchantInLocalModeOnly)
{
    prefs().setString("idm", "M1");
    prefs().setString("idsuc", "S1");
    const qint64 a = produit("H1", 0);
    mouvement("H1", "Entree", 5);
    const qint64 b = produit("H1", 0, "Produit", "S2");
    mouvement("H1", "Entree", 8, "2026-12-01", "no", "S2");
    vente("H9", 1, "no", "3", "2026-11-01");
    // This balance cancels the entry of 5 and hides real stock: -5 + 5 = 0, with a recorded stock
    // of 0. It is the one row the report lists as repaired, and without it H1 stands at 5.
    mouvement("H1", "Report initial", -5, "2026-11-01", "ok", "S1", 0.0);

    prefs().setString("internet_only", "oui");
    // The flag tells a pass that did not run from one that ran and found nothing to do; the
    // quantity is still 0 as inserted.
    EXPECT_FALSE(StockService::autoGuerison(*db, prefs()).execute);
    EXPECT_DOUBLE_EQ(qte(a), 0);

    prefs().setString("internet_only", "non");
    const auto bilan = StockService::autoGuerison(*db, prefs());
    EXPECT_TRUE(bilan.execute);
    EXPECT_EQ(bilan.succursales, 2);
    EXPECT_EQ(bilan.paniers, 1);
    ASSERT_EQ(bilan.repares.size(), 1);
    EXPECT_EQ(bilan.repares[0].value("barcode").toString(), "H1");
    EXPECT_DOUBLE_EQ(qte(a), 5);
    EXPECT_DOUBLE_EQ(qte(b), 8);
}

// A thousand balances laid from the server's figure at its position, negative while the rows they
// count have not arrived, stand at lower ids than an ordinary negative balance over a positive
// stock: the start's repair passes over the waiting ones and reaches it, whatever their number;
// the waiting ones keep their figures.
TEST_F(MoteurStockTest, TheStartsRepairReachesABalanceBehindAThousandWaitingOnes)
{
    prefs().setString("idm", "M1");
    prefs().setString("idsuc", "S1");
    // One explicit transaction around the three bulk inserts avoids a commit for each statement
    // and leaves the rows to appear together.
    db->exec("BEGIN");
    // The recursive query counts from 1 to 1000, and the code is padded to four digits so that the
    // text order used below is the numeric one.
    db->exec("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 1000) "
             "INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature) "
             "SELECT 'Attente ' || i, printf('AT%04d', i), 2, 3, -3, 'M1', 'S1', '0', 'Produit' FROM k");
    // In quantity and recorded stock, these balances look like those the repair looks for:
    // negative, with a new_qte that is not. Only the rows added next in reports_serveur set them
    // apart.
    db->exec("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, date_operation, etat, new_qte, num, iu) "
             "SELECT barcode, 'Report initial', -3, '0', 'M1', 'S1', '2026-12-01', 'ok', 0, 'REPINIT_' || barcode || '_S1', "
             "'REPINIT_' || barcode || '_S1' FROM produits WHERE barcode LIKE 'AT%' ORDER BY barcode");
    // The row for a barcode in this table is what marks its balance as laid at a server position,
    // and so as waiting for its rows. Without it the repair would have a thousand candidates ahead
    // of H1.
    db->exec("INSERT INTO reports_serveur (idm, id_suc, barcode, position) SELECT 'M1', 'S1', barcode, 40 FROM produits "
             "WHERE barcode LIKE 'AT%'");
    db->exec("COMMIT");
    const qint64 p = produit("H1", 0);
    mouvement("H1", "Entree", 5, "2026-12-02", "ok");
    const qint64 report = mouvement("H1", "Report initial", -5, "2026-12-01", "ok", "S1", 0.0);
    StockService::recomputeProduit(*db, "H1", "S1", "M1");
    ASSERT_DOUBLE_EQ(qte(p), 0);
    // Guards the setup: the test only means something if the ordinary balance comes after all the
    // waiting ones, since a search by id with a limit would then stop before reaching it.
    ASSERT_GT(report, db->scalaire("SELECT MAX(id) FROM entre_sorties WHERE barcode LIKE 'AT%'").toLongLong());

    // The second start shows that the repair is stable: H1 stays at 5 and the waiting balances are
    // still not taken for candidates.
    for (int demarrage = 0; demarrage < 2; ++demarrage) {
        SCOPED_TRACE(demarrage);
        const auto bilan = StockService::autoGuerison(*db, prefs());
        EXPECT_TRUE(bilan.execute);
        EXPECT_DOUBLE_EQ(qte(p), 5);
        EXPECT_DOUBLE_EQ(stock("H1"), 5);
        EXPECT_EQ(db->scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode LIKE 'AT%' AND operation = 'Report initial' "
                               "AND qte = -3").toInt(), 1000);
        EXPECT_EQ(db->scalaire("SELECT COUNT(*) FROM produits WHERE barcode LIKE 'AT%' AND qte = -3").toInt(), 1000);
    }
    // The limit counts the candidates read, the waiting ones left out: one slice reaches it.
    mouvement("H2", "Entree", 4, "2026-12-02", "ok");
    // H2 is in the state H1 was in, 4 - 4 = 0, and with a higher id still.
    produit("H2", 0);
    mouvement("H2", "Report initial", -4, "2026-12-01", "ok", "S1", 0.0);
    // With a limit of 1, a search that counted the waiting balances would spend it on the first of
    // them and return nothing.
    const auto corriges = StockService::reparerReportsNegatifs(*db, "M1", 1);
    ASSERT_EQ(corriges.size(), 1);
    EXPECT_EQ(corriges.first().value("barcode").toString(), "H2");
}

// The whole-branch passes against the same work done one product at a time, on branches of
// varied journals: both must leave every row as the per-product statements leave it.
class BrancheStockTest : public MoteurStockTest {
protected:
    // Products `debut` to `fin` of a branch S1 (and a few of S2 sharing their barcodes) whose journals mix
    // every kind of movement and sale line the engine must count or leave out: other statuses,
    // acknowledged or not, opening balances, quantities with decimals or NULL, services, lines
    // sold without stock, duplicated product rows, products without any movement.
    void remplir(int debut, int fin)
    {
        // The seed comes from the start of the range, so a range gives the same branch on each run
        // and a failure can be reproduced, while the second range of a test does not repeat the
        // draws of the first.
        quint32 graine = 12345u + quint32(debut);
        // A linear congruential generator whose unsigned arithmetic wraps by definition. The low
        // eight bits are dropped because they repeat with short periods in such a generator. The
        // result runs from 0 to borne - 1, so borne must be above zero.
        auto hasard = [&graine](int borne) {
            graine = graine * 1103515245u + 12345u;
            return int((graine >> 8) % quint32(borne));
        };
        // The draws below index these three tables with the literal bounds 9, 7 and 6. Adding or
        // removing an entry means changing its bound, or the entry is never drawn or the index
        // runs past the end. Repeated entries make a value more frequent, such as ordinary goods
        // at three in seven.
        static const char* operations[] = {"Entree", "Retour", "Report initial", "Inventaire", "Sortie",
                                           "Perdu",  "Avarie", "Transfert",      "Reservation"};
        static const char* natures[] = {"Produit", "Produit", "Produit", "Service", "remise", "Consultation", ""};
        static const char* statuts[] = {"0", "0", "0", "1", "3", "5"};
        bdd().transaction([&](Transaction& t) {
            auto& x = t.db();
            for (int i = debut; i < fin; ++i) {
                const QString bc = QStringLiteral("BC%1").arg(i);
                // The fixed remainders put the special products at known codes whatever the draws
                // give: every 29th is a service, every 97th has two rows, every 11th also exists
                // in S2. BC97 is thus a duplicated product, which a later test picks by name.
                const QVariant nature = i % 29 == 0 ? QVariant(QStringLiteral("Service")) : QVariant(QStringLiteral("Produit"));
                const int copies = i % 97 == 0 ? 2 : 1;
                for (int c = 0; c < copies; ++c)
                    x.execute("INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature) "
                              "VALUES (?, ?, 2.5, 3.75, ?, 'M1', 'S1', '0', ?)",
                              {"Produit " + bc, bc, hasard(400) / 4.0 - 10, nature});
                if (i % 11 == 0)
                    x.execute("INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature) "
                              "VALUES (?, ?, 2, 3, 7, 'M1', 'S2', '0', 'Produit')",
                              {"Produit " + bc, bc});
                // Every 13th product ends here, with its rows but no movement and no sale line.
                // This is the case where the bulk recompute must keep the cached quantity; BC26
                // and BC143 are among them.
                if (i % 13 == 0) continue;
                const int mouvements = hasard(12);
                for (int m = 0; m < mouvements; ++m) {
                    const QString op = QString::fromLatin1(operations[hasard(9)]);
                    // One quantity in fifty is NULL. The others add up to 0.002 to a multiple of
                    // an eighth, so the sums have decimals and their rounding is put to the test.
                    const QVariant qte = hasard(50) == 0 ? QVariant() : QVariant(hasard(1000) / 8.0 + 0.001 * hasard(3));
                    x.execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, date_operation, etat, new_qte, num) "
                              "VALUES (?, ?, ?, ?, 'M1', ?, ?, ?, ?, ?)",
                              {bc, op, qte, hasard(7) == 0 ? "1" : "0", hasard(9) == 0 ? "S2" : "S1",
                               QStringLiteral("2026-%1-10").arg(1 + hasard(12), 2, 10, QLatin1Char('0')),
                               hasard(2) ? "ok" : "no", hasard(4) == 0 ? QVariant() : QVariant(hasard(100) - 20),
                               op == QLatin1String("Report initial") ? StockService::numeroReport(bc, "S1") : QString()});
                }
                const int ventes = hasard(8);
                for (int v = 0; v < ventes; ++v)
                    x.execute("INSERT INTO ventes (barcode, qte, nature, status, idm, id_suc, etat, date_operation, vendre_sans_stock) "
                              "VALUES (?, ?, ?, ?, 'M1', ?, ?, '2026-12-01', ?)",
                              {bc, hasard(40) / 4.0, QString::fromLatin1(natures[hasard(7)]), QString::fromLatin1(statuts[hasard(6)]),
                               hasard(9) == 0 ? "S2" : "S1", hasard(2) ? "ok" : "no", hasard(10) == 0 ? QVariant("oui") : QVariant()});
            }
        });
    }

    // Every row the passes may write, in a fixed order.
    Lignes etat()
    {
        Lignes l = db->query("SELECT id, barcode, id_suc, qte, tot_pa, tot_pv FROM produits ORDER BY id");
        // The movements carry a column named operation and the products do not. The comparison of
        // partial rebuilds uses this to tell the two kinds of rows apart in the one list.
        l += db->query("SELECT id, barcode, id_suc, operation, qte, new_qte, num, iu, motif, date_operation, etat "
                       "FROM entre_sorties ORDER BY id");
        return l;
    }

    // The rows as `etat` gives them, but every column of every movement and without the
    // movements' row ids, in the order of their values: the opening-balance rebuild rewrites the
    // balances already there in place, where the per-product statements inserted them anew.
    Lignes etatSansIdsDesMouvements()
    {
        Lignes l = db->query("SELECT id, barcode, id_suc, qte, tot_pa, tot_pv FROM produits ORDER BY id");
        QStringList colonnes, rangs;
        // The columns are read from the schema and not listed, so one added to the table later is
        // compared without a change here. The product id is among them, which shows a balance
        // attached to the wrong product.
        for (const auto& c : db->query("SELECT name FROM pragma_table_info('entre_sorties') WHERE name <> 'id'")) {
            colonnes << c.value("name").toString();
            rangs << QString::number(rangs.size() + 1);
        }
        // Sorts by the positions 1, 2, 3 and so on of the selected columns. Two rows that still
        // tie are equal in everything compared, so their order does not matter.
        l += db->query("SELECT " + colonnes.join(", ") + " FROM entre_sorties ORDER BY " + rangs.join(", "));
        return l;
    }

    // The results of `avant` then those of `apres` on the same rows, as `lire` reads them: each
    // runs in a savepoint rolled back afterwards.
    std::pair<Lignes, Lignes> comparer(const std::function<void()>& avant, const std::function<void()>& apres)
    {
        // Uses the strict reading, row ids included, which suits passes that only update rows in
        // place.
        return comparer(avant, apres, [this] { return etat(); });
    }
    std::pair<Lignes, Lignes> comparer(const std::function<void()>& avant, const std::function<void()>& apres,
                                       const std::function<Lignes()>& lire)
    {
        // Rolling back to a savepoint undoes the changes but leaves the savepoint open, hence the
        // release after it. The rows are read before the rollback. Only the database is restored:
        // a function that moves the clock has to set it back itself, or the next run would start
        // on another day.
        auto essai = [&](const std::function<void()>& f) {
            db->exec("SAVEPOINT essai");
            f();
            const Lignes r = lire();
            db->exec("ROLLBACK TO essai");
            db->exec("RELEASE essai");
            return r;
        };
        // Two separate statements fix the order of the runs, and the second starts from the same
        // rows as the first.
        const Lignes a = essai(avant);
        const Lignes b = essai(apres);
        return {a, b};
    }
};

// The whole-branch recompute as one statement of per-product sub-queries.
void recalculerProduitParProduit(SqliteDb& db)
{
    // The engine's SQL fragments are given column names of the updated table, which turns them
    // into sub-queries evaluated for each product. The percent marks are filled by Qt and the
    // numbered question marks are bound by SQLite, so the two do not clash. The last condition
    // spares products without a valid movement, which keep their cached quantity.
    db.execute(QStringLiteral("UPDATE produits SET qte = ROUND(%1, 4) WHERE idm = ?1 AND id_suc = ?2 "
                              "AND nature <> 'Service' AND barcode IS NOT NULL AND barcode <> '' AND %2")
                   .arg(StockService::sqlJournal("produits.idm", "produits.id_suc", "produits.barcode"),
                        StockService::sqlAMouvementValide("produits.idm", "produits.id_suc", "produits.barcode")),
               {"M1", "S1"});
    // A second statement is needed because the expressions of an UPDATE read the row as it was
    // before, so totals set together with the quantity would use the old one. It also refreshes
    // the totals of products that had no movement.
    db.execute("UPDATE produits SET tot_pa = pa * qte, tot_pv = pv * qte WHERE idm = 'M1' AND id_suc = 'S1' AND nature <> 'Service'");
}

// The opening-balance rebuild of the whole branch with per-product sub-queries. A barcode one of
// whose products already holds the stock its journal gives is left as it is.
void reconstruireProduitParProduit(SqliteDb& db)
{
    const QVariantList args = {"M1", "S1"};
    db.exec("DROP TABLE IF EXISTS temp.gardes");
    // Must run before the deletion: the barcodes to leave alone are those whose cache equals the
    // journal with its present balances, and removing these first would change that journal. One
    // matching row is enough to keep the whole barcode.
    db.execute(QStringLiteral("CREATE TEMP TABLE gardes AS SELECT DISTINCT barcode FROM produits p WHERE p.idm = ?1 AND p.id_suc = ?2 "
                              "AND p.nature <> 'Service' AND p.barcode IS NOT NULL AND p.barcode <> '' AND ABS(p.qte - %1) < 0.0001")
                   .arg(StockService::sqlJournal("p.idm", "p.id_suc", "p.barcode")),
               args);
    const QString rebatis = QStringLiteral(" AND barcode NOT IN (SELECT barcode FROM temp.gardes)");
    db.execute("DELETE FROM entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND operation = 'Report initial'" + rebatis, args);
    // What the server's figure already includes: acknowledged movements less acknowledged sales.
    // The expression names p, so it can only be used in a query that gives produits that alias.
    const QString serveur =
        QStringLiteral("(%1 - %2)")
            .arg(StockService::sqlSommeMouvements("p.idm", "p.id_suc", "p.barcode", true, "e.etat = 'ok'"),
                 StockService::sqlSommeVentes("p.idm", "p.id_suc", "p.barcode", "v.etat = 'ok'"));
    // The date comes from the pinned clock, as the engine's does, so both sides of a comparison
    // agree even when the test moves to the next day.
    const QList<QPair<QString, QString>> vides = {
        {"date_operation", "'" + Horloge::maintenant().date().toString("yyyy-MM-dd") + "'"}, {"type_entree", "''"}, {"numero_facture", "''"}, {"fournisseur", "''"},
        {"devise", "''"},  {"numero_lot", "''"}, {"date_expiration", "''"}, {"qte_gros", "0"},
        {"qte_detail", "0"}, {"qte_par_gros", "0"}};
    // Lays one balance for each product row, so a duplicated barcode gets two. The quantity is the
    // cache less the server's share, and the cache itself goes into new_qte.
    db.execute(StockService::sqlInsererReports(StockService::prefixeReport(), "p.qte - " + serveur, "p.qte",
                                               "'Report de solde apres import du stock serveur'", vides,
                                               "FROM produits p WHERE p.idm = ?1 AND p.id_suc = ?2 AND p.nature <> 'Service' "
                                               "AND p.barcode IS NOT NULL AND p.barcode <> '' AND p.barcode NOT IN (SELECT barcode FROM temp.gardes)"),
               args);
    // Has to come before the deletion of small balances, which then removes the rows set to zero
    // here. In the other order they would stay behind as balances of 0.
    db.execute("UPDATE entre_sorties SET qte = 0 WHERE idm = ?1 AND id_suc = ?2 AND operation = 'Report initial' "
               "AND qte < 0 AND new_qte >= 0" + rebatis,
               args);
    db.execute("DELETE FROM entre_sorties WHERE idm = ?1 AND id_suc = ?2 AND operation = 'Report initial' AND ABS(qte) < 0.0001" + rebatis, args);
    // Last of the quantity updates, since the journal must hold its final balances. Unlike the
    // bulk recompute, it has no condition on movements: a rebuilt product is given its journal's
    // figure even when that is 0.
    db.execute(QStringLiteral("UPDATE produits SET qte = ROUND(%1, 4) WHERE idm = ?1 AND id_suc = ?2 "
                              "AND nature <> 'Service' AND barcode IS NOT NULL AND barcode <> ''")
                   .arg(StockService::sqlJournal("produits.idm", "produits.id_suc", "produits.barcode")) + rebatis,
               args);
    db.exec("DROP TABLE temp.gardes");
    // The totals are refreshed for the whole branch, including the barcodes that were left as they
    // are.
    db.execute("UPDATE produits SET tot_pa = pa * qte, tot_pv = pv * qte WHERE idm = ?1 AND id_suc = ?2 AND nature <> 'Service'", args);
}

TEST_F(BrancheStockTest, TheBranchPassesLeaveEveryRowAsThePerProductStatementsDoAtTwoSizes)
{
    int fait = 0;
    // The second size adds products 150 to 1499 to the first ones, so the branch grows in place
    // and the range already filled is not inserted twice.
    for (const int n : {150, 1500}) {
        SCOPED_TRACE(n);
        remplir(fait, n);
        fait = n;
        {
            const auto [attendu, obtenu] = comparer([&] { recalculerProduitParProduit(*db); },
                                                    [&] { StockService::recalculerToutDepuisJournal(*db, "S1", "M1"); });
            // The pass changes something, so that the comparison is not of two untouched branches.
            ASSERT_NE(attendu, etat());
            // Compared with row ids, as both sides only update the product rows.
            EXPECT_EQ(obtenu, attendu);
        }
        {
            const auto [attendu, obtenu] = comparer([&] { reconstruireProduitParProduit(*db); },
                                                    [&] { StockService::reconstruireBaselineApresImport(*db, "S1", "M1"); },
                                                    [&] { return etatSansIdsDesMouvements(); });
            // As above, the reference must have changed something, or two passes that do nothing
            // would pass for equal.
            ASSERT_NE(attendu, etatSansIdsDesMouvements());
            EXPECT_EQ(obtenu, attendu);
        }
        {
            // Run again, and after some quantities and the day changed: the same rows as the
            // per-product statements again, and the balances still wanted keep their row ids.
            const auto [attendu, obtenu] = comparer(
                [&] {
                    reconstruireProduitParProduit(*db);
                    // Adding 1.5 to one product row in three moves it away from its journal, so
                    // its barcode may have to be rebuilt again, while the untouched barcodes
                    // should be left with the balances and the date of the first run.
                    db->exec("UPDATE produits SET qte = qte + 1.5 WHERE id % 3 = 0");
                    Horloge::fixer(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
                    reconstruireProduitParProduit(*db);
                    // The clock is not part of the savepoint, so it goes back to the pinned day by
                    // hand before the other side runs.
                    Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
                },
                [&] {
                    StockService::reconstruireBaselineApresImport(*db, "S1", "M1");
                    // Notes the ids after the first rebuild, the point from which they are
                    // expected to last.
                    const Lignes avant = db->query("SELECT id, barcode FROM entre_sorties WHERE operation = 'Report initial' ORDER BY id");
                    db->exec("UPDATE produits SET qte = qte + 1.5 WHERE id % 3 = 0");
                    Horloge::fixer(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
                    StockService::reconstruireBaselineApresImport(*db, "S1", "M1");
                    Horloge::fixer(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
                    int gardes = 0;
                    for (const auto& r : avant)
                        gardes += db->scalaire("SELECT COUNT(*) FROM entre_sorties WHERE id = ? AND barcode = ? AND operation = 'Report initial'",
                                               {r.value("id"), r.value("barcode")})
                                      .toInt();
                    // Only balances that went to zero are gone.
                    EXPECT_GT(gardes, int(avant.size()) * 9 / 10);
                },
                [&] { return etatSansIdsDesMouvements(); });
            EXPECT_EQ(obtenu, attendu);
        }
    }
}

// A product's journal as it was written with IN lists of the operations and natures: the
// reference the CASE forms of the engine must give exactly.
QString journalParListes(bool avecReports)
{
    // Quotes each value for SQL and doubles any apostrophe inside it, so that a name containing
    // one does not end the literal early.
    auto liste = [](const QStringList& valeurs) {
        QStringList q;
        for (const auto& v : valeurs) q << QLatin1Char('\'') + QString(v).replace('\'', "''") + QLatin1Char('\'');
        return q.join(QStringLiteral(", "));
    };
    // Entries less exits, less the sale lines that count. A NULL nature drops out at the
    // comparison with 'Service', before the lowered test is reached, and a NULL operation matches
    // neither list and adds 0. The lists come from the engine, so this checks how they are
    // applied, not what they contain.
    return QStringLiteral("SELECT (SELECT COALESCE(SUM(CASE WHEN e.operation IN (%1) THEN e.qte WHEN e.operation IN (%2) THEN -e.qte ELSE 0 END), 0) "
                          "FROM entre_sorties e WHERE e.idm = ?1 AND e.id_suc = ?2 AND e.barcode = ?3 AND CAST(e.status AS TEXT) = '0'%3) - "
                          "(SELECT COALESCE(SUM(v.qte), 0) FROM ventes v WHERE v.idm = ?1 AND v.id_suc = ?2 AND v.barcode = ?3 "
                          "AND CAST(v.status AS TEXT) <> '1' AND v.nature <> 'Service' AND LOWER(COALESCE(v.nature, '')) NOT IN (%4) "
                          "AND (v.vendre_sans_stock IS NULL OR v.vendre_sans_stock <> 'oui'))")
        .arg(liste(StockService::operationsEntree()), liste(StockService::operationsSortie()),
             avecReports ? QString() : QStringLiteral(" AND e.operation <> 'Report initial'"), liste(StockService::naturesHorsStock()));
}

TEST_F(BrancheStockTest, EachProductsJournalIsTheSumTheInListsGave)
{
    remplir(0, 400);
    // Natures the random branch does not hold: every excluded one in another case, and NULL.
    int n = 0;
    for (const QString& nature : StockService::naturesHorsStock() + QStringList{QStringLiteral("Vente gros")}) {
        // Each code gets the same five rows, only the nature of the first sale line changing, so
        // its stock depends on that nature alone. "Vente gros" is added last, which makes the
        // final code the one whose nature counts.
        const QString bc = QStringLiteral("NAT%1").arg(++n);
        db->execute("INSERT INTO ventes (barcode, qte, nature, status, idm, id_suc) VALUES (?, 2, ?, '0', 'M1', 'S1')", {bc, nature.toUpper()});
        db->execute("INSERT INTO ventes (barcode, qte, nature, status, idm, id_suc) VALUES (?, 3, NULL, '0', 'M1', 'S1')", {bc});
        db->execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc) VALUES (?, NULL, 4, '0', 'M1', 'S1')", {bc});
        db->execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc) VALUES (?, 'entree', 5, '0', 'M1', 'S1')", {bc});
        db->execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc) VALUES (?, 'Entree', 6, '0', 'M1', 'S1')", {bc});
    }
    QStringList codes;
    for (const auto& l : db->query("SELECT DISTINCT barcode FROM entre_sorties UNION SELECT barcode FROM ventes")) codes << l.value("barcode").toString();
    // Makes sure the random branch really gave many journals, so that the loop does not pass by
    // comparing next to nothing.
    ASSERT_GT(codes.size(), 350);
    int nonNuls = 0;
    for (const QString& bc : std::as_const(codes))
        for (const bool avecReports : {true, false}) {
            const QVariant attendu = db->scalaire(journalParListes(avecReports), {"M1", "S1", bc});
            // The SQL fragment is compared unrounded and exactly. The call after it rounds to four
            // decimals, so there the reference is rounded in the same way; its flag is also the
            // inverse, asking for the balances to be left out.
            EXPECT_EQ(db->scalaire(QStringLiteral("SELECT ") + StockService::sqlJournal("?1", "?2", "?3", avecReports), {"M1", "S1", bc}), attendu)
                << bc.toStdString();
            EXPECT_DOUBLE_EQ(StockService::sommeJournal(*db, bc, "S1", "M1", !avecReports), StockService::_r4(attendu.toDouble())) << bc.toStdString();
            nonNuls += attendu.toDouble() != 0;
        }
    // Two expressions that both give 0 would agree everywhere, so enough of the sums must be other
    // than zero.
    EXPECT_GT(nonNuls, 300);
    // An excluded nature in capitals and a line without nature take nothing, another nature does;
    // of the movements only the exact "Entree" counts (no operation, nor one in another case).
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(*db, "NAT1", "S1", "M1", false), 6);
    // The entry of 6 less the sale of 2 whose nature is not excluded. For NAT1 the same sale takes
    // nothing and the 6 remains.
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(*db, QStringLiteral("NAT%1").arg(n), "S1", "M1", false), 4);
}

TEST_F(BrancheStockTest, TheRebuildOfSomeBarcodesLeavesTheOthersAsTheyWere)
{
    remplir(0, 200);
    // The choice covers ordinary products, BC97 with its two rows, BC26 and BC143 without
    // movements, BC143 also having a row in S2, and one code that matches nothing.
    const QStringList choisis = {"BC1", "BC2", "BC26", "BC97", "BC143", "BC-absent"};
    const auto [tout, partiel] = comparer([&] { StockService::reconstruireBaselineApresImport(*db, "S1", "M1"); },
                                          [&] { StockService::reconstruireBaselineApresImport(*db, "S1", "M1", choisis); });
    // Taken after both runs were rolled back, so it shows the rows as they were before either
    // rebuild.
    const Lignes avant = etat();
    // A product row is the rebuilt one for a chosen barcode, the untouched one for any other.
    auto produitDe = [](const Lignes& l, const QVariant& id) {
        for (const auto& r : l)
            if (!r.contains("operation") && r.value("id") == id) return r;
        return Ligne();
    };
    int compares = 0;
    for (const auto& p : avant) {
        if (p.contains("operation")) continue;
        // The branch is part of the test because a chosen barcode may also exist in S2, and that
        // row must stay as it was.
        const bool choisi = choisis.contains(p.value("barcode").toString()) && p.value("id_suc") == "S1";
        EXPECT_EQ(produitDe(partiel, p.value("id")), produitDe(choisi ? tout : avant, p.value("id")))
            << p.value("barcode").toString().toStdString();
        ++compares;
    }
    // The 200 codes and the extra rows, duplicates and those of S2, give more than 200 products,
    // so a list without products cannot pass.
    EXPECT_GT(compares, 200);
    // The opening balances of the chosen barcodes are the whole rebuild's ones; the others' stay.
    auto reportsDe = [&](const Lignes& l, bool choisi) {
        // Leaves the row ids out, as the two rebuilds need not insert new balances under the same
        // ones. The order is still that of the ids, so the balances must follow each other in the
        // same sequence.
        QList<QStringList> r;
        for (const auto& m : l)
            if (m.value("operation") == "Report initial" && m.value("id_suc") == "S1" &&
                choisis.contains(m.value("barcode").toString()) == choisi)
                r << QStringList{m.value("barcode").toString(), m.value("qte").toString(), m.value("new_qte").toString(),
                                 m.value("motif").toString()};
        return r;
    };
    EXPECT_EQ(reportsDe(partiel, true), reportsDe(tout, true));
    // Without any balance among the chosen barcodes the equality above would hold between two
    // empty lists.
    EXPECT_FALSE(reportsDe(tout, true).isEmpty());
    EXPECT_EQ(reportsDe(partiel, false), reportsDe(avant, false));
}
}
