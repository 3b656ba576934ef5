// The start's stock repair over a large catalogue: it commits step by step and slice by slice, so
// that a writer of another process that asks for the lock every few milliseconds gets it between
// two slices and never waits long beside the repair's length, and it leaves each product's stock
// as its journal gives it, a second run changing nothing.
#include "fixture.h"
#include <QFuture>
#include "sonde_verrou.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_par_lots.h"
#include "services/stock_service.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class GuerisonParLots : public ZoltTest {
protected:
    // `n` products of branch S1, each with an entry of 5 and a sale of 2 in its journal, and a cached
    // quantity the journal contradicts.
    void catalogue(int n)
    {
        SqliteDb& db = ouvrirBase();
        db.exec(QStringLiteral("BEGIN"));
        db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
                                  "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status) "
                                  "SELECT 'Article ' || i, printf('BC%07d', i), 99, 1, 2, 'Produit', 'M1', 'S1', '0' FROM k"),
                   {n});
        db.execute(QStringLiteral("INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
                                  "SELECT produit, barcode, 5, 'Entree', '0', idm, id_suc, 'E' || barcode, 'E' || barcode, '2026-01-02', 'ok' "
                                  "FROM produits WHERE idm = 'M1' AND id_suc = 'S1'"));
        db.execute(QStringLiteral("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, status, nature, idm, id_suc, iu, date_operation, etat) "
                                  "SELECT produit, barcode, 2, 2, 4, '0', 'Produit', idm, id_suc, 'V' || barcode, '2026-01-03', 'ok' "
                                  "FROM produits WHERE idm = 'M1' AND id_suc = 'S1'"));
        db.exec(QStringLiteral("COMMIT"));
    }
    StockService::BilanGuerison guerir()
    {
        // As the synchronisation's start runs it.
        return attendre(ecrireEnFond(DatabaseService::instance().chemin(), [](Transaction& t, const RapportEcriture&) {
            return StockService::autoGuerison(t.db(), QStringLiteral("M1"), QStringLiteral("S1"), [&t] { t.pointDeLot(); });
        }));
    }
    int faux() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND (qte <> 3 OR tot_pa <> pa * qte OR tot_pv <> pv * qte)")).toInt(); }
};

TEST_F(GuerisonParLots, UnAutreProcessusObtientLeVerrouPendantLaReparationEtChaqueStockSuitSonJournal)
{
    // Sixty slices of products for each of the two steps that walk the branch, each slice a
    // batch of its own whatever the machine.
    catalogue(60 * StockService::tailleTranche);
    EcritureParLots::fixerUnitesParLot(1);
    // The seeding is one transaction of tens of megabytes, as the program never writes: its log
    // is copied and emptied first, so that it is the repair's own hold on the lock that is
    // measured, not the seeding's log cut back by the repair's first commit.
    SqliteDb::copierJournal(DatabaseService::instance().chemin()).waitForFinished();
    StockService::BilanGuerison b;
    const SondeVerrou::Bilan s = SondeVerrou::pendant(DatabaseService::instance().chemin(), [&] { b = guerir(); });
    EXPECT_TRUE(b.execute);
    EXPECT_EQ(s.ecart(20), "") << s.resume();
    EXPECT_EQ(faux(), 0);
    // Run again (the next start): nothing changes.
    const auto etat = [] {
        return bdd().db().scalaire(QStringLiteral("SELECT (SELECT COUNT(*) FROM entre_sorties) || ':' || (SELECT COUNT(*) FROM ventes) || ':' || "
                                                  "(SELECT TOTAL(qte) FROM produits)")).toString();
    };
    const QString avant = etat();
    guerir();
    EXPECT_EQ(faux(), 0);
    EXPECT_EQ(etat(), avant);
}
}
