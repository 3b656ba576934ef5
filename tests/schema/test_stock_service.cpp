/*
 * Runs the stock service against a real SQLite file, so that what is checked is the rows left
 * behind as much as the values returned. The fixture writes products, movements and sales straight
 * into the tables, past the program's own write paths, and a test then calls one of three
 * operations. These are the signed sum of a product's journal, the recompute that stores that sum
 * in the product, and the repair of negative opening balances. The repair builds on the other two:
 * it zeroes a balance, deletes zero balances and leaves the product equal to its journal.
 */
#include "aide_schema_v19_v51.h"
#include "fixture.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"

using namespace zolt;

namespace {

class StockServiceTest : public test::ZoltTest {
protected:
    void SetUp() override
    {
        test::ZoltTest::SetUp();
        db.ouvrir(dossier() + "/stock.db");
        // SQLite then hands its writes to the system without waiting for the disk. Only durability
        // on a power cut is lost, which no test here looks at.
        db.exec("PRAGMA synchronous = OFF");
        // The tables as the schema lays them down, with the movement columns of the switch.
        test::etape(1)->upgrade(db, prefs());
        // Needs the tables of step 1. As only these two steps run, the inserts below can name no
        // column that another step adds.
        test::etape(20)->upgrade(db, prefs());
    }

public:
    // Public because the case lambdas call the helpers through a StockServiceTest reference, which
    // protected access would refuse from a derived test class. Prices are fixed at 2 and 3, so a
    // quantity of 5 must total 10 and 15. The quantity passed is deliberately unrelated to the
    // journal: if it is still there afterwards, nothing rewrote the product.
    qint64 produit(const QString& barcode, double qte, const QString& idm = "M1", const QString& suc = "S1",
                   const QVariant& nature = {})
    {
        db.execute("INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature) "
                   "VALUES (?, ?, 2, 3, ?, ?, ?, 0, ?)",
                   {"Produit " + barcode, barcode, qte, idm, suc, nature});
        return db.dernierId();
    }
    // The status is a QVariant so that a case can store text "0", integer 0 or NULL, which the
    // journal does not treat alike: both zeros are live, NULL is not.
    qint64 mouvement(const QString& barcode, const QString& operation, double qte, const QVariant& status = "0",
                     const QString& idm = "M1", const QString& suc = "S1")
    {
        db.execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc) VALUES (?, ?, ?, ?, ?, ?)",
                   {barcode, operation, qte, status, idm, suc});
        return db.dernierId();
    }
    // The number comes from the service itself, so the row is keyed as the service keys it. newQte
    // may be a number, a text or NULL, and the repair decides differently for each. The motif
    // 'ancien' is the text later tests look for, extended or untouched.
    qint64 report(const QString& barcode, double qte, const QVariant& newQte, const QString& idm = "M1",
                  const QString& suc = "S1", const QVariant& status = "0")
    {
        db.execute("INSERT INTO entre_sorties (barcode, operation, qte, status, idm, id_suc, num, new_qte, motif) "
                   "VALUES (?, 'Report initial', ?, ?, ?, ?, ?, ?, 'ancien')",
                   {barcode, qte, status, idm, suc, StockService::numeroReport(barcode, suc), newQte});
        return db.dernierId();
    }
    void vente(const QString& barcode, double qte, const QVariant& nature = "Produit", const QVariant& status = "0",
               const QVariant& sansStock = {}, const QString& idm = "M1", const QString& suc = "S1")
    {
        db.execute("INSERT INTO ventes (barcode, qte, nature, status, vendre_sans_stock, idm, id_suc) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {barcode, qte, nature, status, sansStock, idm, suc});
    }
    double qteProduit(qint64 id) { return db.scalaire("SELECT qte FROM produits WHERE id = ?", {id}).toDouble(); }
    // Left as a QVariant because null is how the tests recognise a deleted row; converted to a
    // double, a missing row and a quantity of 0 would both read 0.
    QVariant qteMouvement(qint64 id) { return db.scalaire("SELECT qte FROM entre_sorties WHERE id = ?", {id}); }

    SqliteDb db;
};

TEST_F(StockServiceTest, JournalIsSignedLiveMovementsLessTheSalesThatLeaveTheStock)
{
    // Each case puts one row on a product of its own and names the stock it must give.
    struct Cas {
        const char* nom;
        std::function<void(StockServiceTest&, const QString&)> ecrire;
        double attendu;
    };
    // Sales of status 0, 3 and 5 leave the stock, those of status 1 or NULL do not. An unlisted
    // nature such as "Vente gros" counts, yet a NULL nature gives 0. The excluded natures match
    // whatever their case, and an unknown operation adds nothing rather than failing.
    const std::vector<Cas> cas = {
        {"entree", [](auto& t, auto& b) { t.mouvement(b, "Entree", 5); }, 5},
        {"retour", [](auto& t, auto& b) { t.mouvement(b, "Retour", 2); }, 2},
        {"report initial", [](auto& t, auto& b) { t.mouvement(b, "Report initial", 3); }, 3},
        {"inventaire", [](auto& t, auto& b) { t.mouvement(b, "Inventaire", 4); }, 4},
        {"sortie", [](auto& t, auto& b) { t.mouvement(b, "Sortie", 5); }, -5},
        {"perdu", [](auto& t, auto& b) { t.mouvement(b, "Perdu", 1); }, -1},
        {"avarie", [](auto& t, auto& b) { t.mouvement(b, "Avarie", 2); }, -2},
        {"transfert", [](auto& t, auto& b) { t.mouvement(b, "Transfert", 3); }, -3},
        {"opération inconnue", [](auto& t, auto& b) { t.mouvement(b, "Ajustement", 7); }, 0},
        {"mouvement supprimé", [](auto& t, auto& b) { t.mouvement(b, "Entree", 5, "1"); }, 0},
        {"mouvement sans statut", [](auto& t, auto& b) { t.mouvement(b, "Entree", 5, QVariant()); }, 0},
        {"statut entier 0", [](auto& t, auto& b) { t.mouvement(b, "Entree", 5, 0); }, 5},
        {"autre marchand", [](auto& t, auto& b) { t.mouvement(b, "Entree", 5, "0", "M2"); }, 0},
        {"autre succursale", [](auto& t, auto& b) { t.mouvement(b, "Entree", 5, "0", "M1", "S2"); }, 0},
        {"vente d'un produit", [](auto& t, auto& b) { t.vente(b, 2); }, -2},
        {"vente sans nature", [](auto& t, auto& b) { t.vente(b, 2, QVariant()); }, 0},
        {"vente panier ouvert", [](auto& t, auto& b) { t.vente(b, 2, "Produit", "3"); }, -2},
        {"vente à crédit", [](auto& t, auto& b) { t.vente(b, 2, "Produit", "5"); }, -2},
        {"vente sans statut", [](auto& t, auto& b) { t.vente(b, 2, "Produit", QVariant()); }, 0},
        {"vente supprimée", [](auto& t, auto& b) { t.vente(b, 2, "Produit", "1"); }, 0},
        {"service", [](auto& t, auto& b) { t.vente(b, 2, "Service"); }, 0},
        {"paiement de frais", [](auto& t, auto& b) { t.vente(b, 2, "PAIEMENT FRAIS"); }, 0},
        {"paiement de frais en casse mêlée", [](auto& t, auto& b) { t.vente(b, 2, "Paiement Frais"); }, 0},
        {"remise", [](auto& t, auto& b) { t.vente(b, 2, "Remise"); }, 0},
        {"acompte hôtel", [](auto& t, auto& b) { t.vente(b, 2, "ACOMPTE HOTEL"); }, 0},
        {"location", [](auto& t, auto& b) { t.vente(b, 2, "location"); }, 0},
        {"autre nature", [](auto& t, auto& b) { t.vente(b, 2, "Vente gros"); }, -2},
        {"vendre sans stock", [](auto& t, auto& b) { t.vente(b, 2, "Produit", "0", "oui"); }, 0},
        {"contrôle du stock", [](auto& t, auto& b) { t.vente(b, 2, "Produit", "0", "non"); }, -2},
    };
    int n = 0;
    for (const auto& c : cas) {
        // Rows of earlier cases stay in the tables, so a barcode used twice would add one case's
        // stock to another's.
        const QString barcode = QString("B%1").arg(++n);
        c.ecrire(*this, barcode);
        EXPECT_DOUBLE_EQ(StockService::sommeJournal(db, barcode, "S1", "M1", false), c.attendu) << c.nom;
    }
}

TEST_F(StockServiceTest, RecomputeProduitWritesTheJournalIntoTheProductAndItsTotals)
{
    const qint64 p = produit("A1", 99);
    // Its journal holds an entry of 1, so a recompute that did not skip services would turn 42
    // into 1.
    const qint64 service = produit("A2", 42, "M1", "S1", "Service");
    mouvement("A2", "Entree", 1);
    // Same barcode in another branch: an update keyed on barcode and merchant alone would
    // overwrite this 7.
    const qint64 autreSuc = produit("A1", 7, "M1", "S2");
    mouvement("A1", "Entree", 10);
    mouvement("A1", "Sortie", 3);
    vente("A1", 2);
    // 10 in, 3 out and 2 sold give 5, and the stored 99 plays no part. The result is optional, so
    // the comparison also fails if it is empty.
    EXPECT_EQ(StockService::recomputeProduit(db, "A1", "S1", "M1"), 5.0);
    EXPECT_DOUBLE_EQ(qteProduit(p), 5);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT tot_pa FROM produits WHERE id = ?", {p}).toDouble(), 10);
    EXPECT_DOUBLE_EQ(db.scalaire("SELECT tot_pv FROM produits WHERE id = ?", {p}).toDouble(), 15);
    EXPECT_EQ(StockService::recomputeProduit(db, "A2", "S1", "M1"), std::nullopt);
    EXPECT_DOUBLE_EQ(qteProduit(service), 42);
    EXPECT_DOUBLE_EQ(qteProduit(autreSuc), 7);
}

TEST_F(StockServiceTest, NegativeOpeningBalancesAreCorrectedByTheirRecordedQuantityOrTheirJournal)
{
    struct Cas {
        const char* nom;
        double report;
        QVariant newQte;
        double entree;   // a live entry besides the opening balance (0: none)
        bool corrige;
    };
    // A recorded quantity of zero or more settles the matter, and "abc" is corrected as zero is.
    // When it is negative, empty or absent, the journal decides: it must be positive without the
    // balance and negative with it. With an entry of 5, a balance of -8 gives 5 and -3, so it is
    // corrected; a balance of -3 gives 5 and 2, so it stays. With no other movement the journal
    // without the balance is 0, which is not positive.
    const std::vector<Cas> cas = {
        {"quantité relevée positive", -3, 4.0, 0, true},
        {"quantité relevée nulle", -3, 0.0, 0, true},
        {"quantité relevée illisible", -3, "abc", 0, true},
        {"relevé négatif, journal positif sans report et négatif avec", -8, -2.0, 5, true},
        {"relevé vide, journal positif sans report et négatif avec", -8, "", 5, true},
        {"relevé absent, journal positif sans report et négatif avec", -8, QVariant(), 5, true},
        {"relevé absent, journal positif avec le report", -3, QVariant(), 5, false},
        {"relevé absent, aucun autre mouvement", -3, QVariant(), 0, false},
        {"relevé négatif, journal positif avec le report", -3, -1.0, 5, false},
    };
    QStringList attendus;
    int n = 0;
    std::vector<std::pair<qint64, qint64>> lignes;   // product, opening balance
    for (const auto& c : cas) {
        const QString barcode = QString("C%1").arg(++n);
        // No case's journal gives 50, so a product that was recomputed cannot pass for one left
        // alone.
        const qint64 p = produit(barcode, 50);
        const qint64 r = report(barcode, c.report, c.newQte);
        if (c.entree) mouvement(barcode, "Entree", c.entree);
        lignes.push_back({p, r});
        if (c.corrige) attendus << barcode;
    }
    const auto corriges = StockService::reparerReportsNegatifs(db, "M1");

    QStringList obtenus;
    for (const auto& c : corriges) {
        EXPECT_EQ(c.value("id_suc").toString(), "S1");
        obtenus << c.value("barcode").toString();
    }
    // Compares order too: corrections come back in the order the balances were inserted.
    EXPECT_EQ(obtenus, attendus);
    for (size_t i = 0; i < cas.size(); ++i) {
        const auto [p, r] = lignes[i];
        if (cas[i].corrige) {
            // Set to zero, then dropped with the merchant's other zero balances; the product follows its journal.
            EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM entre_sorties WHERE id = ?", {r}).toInt(), 0) << cas[i].nom;
            // With the balance gone the journal is just the entry: 0 for the first three cases, 5
            // for the next three.
            EXPECT_DOUBLE_EQ(qteProduit(p), cas[i].entree) << cas[i].nom;
        } else {
            EXPECT_DOUBLE_EQ(qteMouvement(r).toDouble(), cas[i].report) << cas[i].nom;
            // Products whose balance is kept are not recomputed, even where the journal differs,
            // as with -3 and 5, which would give 2.
            EXPECT_DOUBLE_EQ(qteProduit(p), 50) << cas[i].nom;
        }
    }
}

TEST_F(StockServiceTest, CorrectionIsScopedToTheMerchantAndSkipsIncompleteRows)
{
    // Nothing for an empty merchant.
    report("X1", -3, 4.0);
    // X1 qualifies for correction, and its appearance in the later M1 run shows that this call
    // left it as it was.
    EXPECT_TRUE(StockService::reparerReportsNegatifs(db, "").isEmpty());

    // This row and the next three carry a recorded quantity of 4, which would get them corrected;
    // each is held back by one thing alone: no barcode, no branch, a deleted status, another
    // merchant.
    const qint64 sansBarcode = report("", -3, 4.0);
    const qint64 sansSuc = report("X2", -3, 4.0, "M1", "");
    const qint64 supprime = report("X3", -3, 4.0, "M1", "S1", "1");
    const qint64 autreMarchand = report("X4", -3, 4.0, "M2");
    const qint64 zeroAutreMarchand = report("X5", 0, 0.0, "M2");
    const qint64 zeroMarchand = report("X6", 0, 0.0);

    const auto corriges = StockService::reparerReportsNegatifs(db, "M1");
    ASSERT_EQ(corriges.size(), 1);
    EXPECT_EQ(corriges[0].value("barcode").toString(), "X1");
    EXPECT_DOUBLE_EQ(qteMouvement(sansBarcode).toDouble(), -3);
    EXPECT_DOUBLE_EQ(qteMouvement(sansSuc).toDouble(), -3);
    EXPECT_DOUBLE_EQ(qteMouvement(supprime).toDouble(), -3);
    EXPECT_DOUBLE_EQ(qteMouvement(autreMarchand).toDouble(), -3);
    EXPECT_FALSE(qteMouvement(zeroAutreMarchand).isNull());
    // X6 was never negative. Correcting X1 is enough to sweep out the merchant's zero balances,
    // while M2's zero row stays.
    EXPECT_TRUE(qteMouvement(zeroMarchand).isNull()) << "les reports nuls du marchand sont supprimés";
}

TEST_F(StockServiceTest, ZeroBalancesStayWhenNothingIsCorrectedAndTheLimitBoundsTheRead)
{
    const qint64 zero = report("Z1", 0, 0.0);
    // Z1 is not negative, so nothing is corrected, and without a correction the sweep of zero
    // balances does not run.
    EXPECT_TRUE(StockService::reparerReportsNegatifs(db, "M1").isEmpty());
    EXPECT_FALSE(qteMouvement(zero).isNull());

    report("L1", -1, 1.0);
    report("L2", -1, 1.0);
    report("L3", -1, 1.0);
    // The limit of 2 takes the oldest rows first and leaves L3 at -1 for another call.
    const auto corriges = StockService::reparerReportsNegatifs(db, "M1", 2);
    ASSERT_EQ(corriges.size(), 2);
    EXPECT_EQ(corriges[0].value("barcode").toString(), "L1");
    EXPECT_EQ(corriges[1].value("barcode").toString(), "L2");
    EXPECT_EQ(db.scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = 'L3' AND qte = -1").toInt(), 1);
}

TEST_F(StockServiceTest, CorrectionMarksTheMotifBeforeDroppingZeroBalances)
{
    // A trigger keeps a copy of what is deleted, so the corrected row can be read.
    db.exec("CREATE TABLE copie (motif TEXT, qte REAL)");
    // Firing before the delete, it copies the row as the correction left it: a quantity of 0 and a
    // longer motif show that the update came first.
    db.exec("CREATE TRIGGER garde BEFORE DELETE ON entre_sorties BEGIN "
            "INSERT INTO copie VALUES (old.motif, old.qte); END");
    report("M1X", -3, 4.0);
    ASSERT_EQ(StockService::reparerReportsNegatifs(db, "M1").size(), 1);
    const auto l = db.query("SELECT motif, qte FROM copie");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("motif").toString(), "ancien [corrige : report negatif contre stock positif]");
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 0);
}

TEST_F(StockServiceTest, FailuresAfterTheFirstReadReachTheCallerAndUndoTheCorrection)
{
    const qint64 r = report("F1", -3, 4.0);
    // The correction produces the zero row whose deletion fails here, so the error comes after the
    // balance and motif have been changed.
    db.exec("CREATE TRIGGER refus BEFORE DELETE ON entre_sorties BEGIN SELECT RAISE(ABORT, 'suppression refusée'); END");
    EXPECT_THROW(StockService::reparerReportsNegatifs(db, "M1"), SqliteErreur);
    EXPECT_DOUBLE_EQ(qteMouvement(r).toDouble(), -3);
    EXPECT_EQ(db.scalaire("SELECT motif FROM entre_sorties WHERE id = ?", {r}).toString(), "ancien");
    // The rollback must also close the transaction, or the caller's connection would be left
    // inside one.
    EXPECT_FALSE(db.dansTransaction());
}

TEST_F(StockServiceTest, AFailingRecomputeIsIgnoredAndAFailingFirstReadGivesNothing)
{
    const qint64 r = report("R1", -3, 4.0);
    // Without the products table the recompute cannot succeed, yet the correction is still
    // reported and the zeroed balance still deleted.
    db.exec("ALTER TABLE produits RENAME TO produits_ailleurs");
    EXPECT_EQ(StockService::reparerReportsNegatifs(db, "M1").size(), 1);
    EXPECT_TRUE(qteMouvement(r).isNull());

    // Now the very first read fails, and the caller gets an empty list instead of the exception
    // that a later failure raises.
    db.exec("ALTER TABLE entre_sorties RENAME TO mouvements_ailleurs");
    EXPECT_TRUE(StockService::reparerReportsNegatifs(db, "M1").isEmpty());
}
}
