// The start's stock repair over a large catalogue: every step, the first (the merchant's negative
// opening balances) included, goes by slices each found through an index on its own bounds, and
// commits slice by slice, so that a writer of another process that asks for the lock every few
// milliseconds gets it between two slices and never waits long beside the repair's length; each
// slice's statements take the same steps whatever the size of the branch around it; the repair
// leaves each product's stock as its journal gives it, a second run changing nothing, and a repair
// cut between two of its batches then run again ends where the uncut one ends.
#include "fixture.h"
#include <QFuture>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include "sonde_verrou.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_par_lots.h"
#include "services/stock_service.h"
#include <algorithm>
#include <stdexcept>

using namespace zolt;
using namespace zolt::test;

namespace {

// What one branch holds beside its products.
struct Catalogue {
    int produits = 0;
    int negatifs = 0;   // products whose negative opening balance the repair sets to zero
};

class GuerisonParLots : public ZoltTest {
protected:
    // The day the old carts are more than two days old on, and today's cart of it.
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // `c.produits` products of branch S1, each with an entry of 5, an exit of 1 and a sale of 2 in
    // its journal and a cached quantity the journal contradicts, a tenth of them with an opening
    // balance of 7 laid before their journal; `c.negatifs` more with a negative opening balance
    // over a stock recorded at zero; a few zero opening balances, old open carts (one a
    // restaurant table's) and a recent one; and a second branch of a few products. The same
    // whatever the size but the products and their journals.
    void semer(const Catalogue& c)
    {
        SqliteDb& db = ouvrirBase();
        db.exec(QStringLiteral("BEGIN"));
        const auto produits = [&](const QString& suc, const QString& prefixe, int debut, int n) {
            db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1 + ?2 - 1) "
                                      "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status, etat, iu) "
                                      "SELECT 'Article ' || i, printf('%1%07d', i), 99, 1, 2, 'Produit', 'M1', ?3, '0', 'ok', ?3 || 'P' || i FROM k")
                           .arg(prefixe),
                       {debut, n, suc});
        };
        produits(QStringLiteral("S1"), QStringLiteral("BC"), 1, c.produits);
        produits(QStringLiteral("S1"), QStringLiteral("NG"), 1, c.negatifs);
        produits(QStringLiteral("S2"), QStringLiteral("AU"), 1, 150);
        db.exec(QStringLiteral("INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
                               "SELECT produit, barcode, 5, 'Entree', '0', idm, id_suc, 'E' || id_suc || barcode, 'E' || barcode, '2026-01-02', 'ok' FROM produits"));
        db.exec(QStringLiteral("INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
                               "SELECT produit, barcode, 1, 'Sortie', '0', idm, id_suc, 'S' || id_suc || barcode, 'S' || barcode, '2026-01-04', 'ok' FROM produits"));
        db.exec(QStringLiteral("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, status, nature, idm, id_suc, iu, date_operation, etat) "
                               "SELECT produit, barcode, 2, 2, 4, '0', 'Produit', idm, id_suc, 'V' || id_suc || barcode, '2026-01-03', 'ok' FROM produits"));
        const auto reports = [&](const QString& condition, double qte, double nouvelle) {
            db.execute(QStringLiteral("INSERT INTO entre_sorties (produit, barcode, qte, new_qte, operation, status, idm, id_suc, iu, num, date_operation, etat, motif) "
                                      "SELECT produit, barcode, ?1, ?2, 'Report initial', '0', idm, id_suc, 'REPINIT_' || barcode || '_' || id_suc, "
                                      "'REPINIT_' || barcode || '_' || id_suc, '2026-01-01', 'ok', 'ancien' FROM produits WHERE %1")
                           .arg(condition),
                       {qte, nouvelle});
        };
        reports(QStringLiteral("barcode LIKE 'BC%' AND id % 10 = 0"), 7, 7);
        reports(QStringLiteral("barcode LIKE 'NG%'"), -4, 0);
        reports(QStringLiteral("barcode LIKE 'AU%' AND id % 30 = 0"), 0, 0);
        // Open carts: old ones without a table (they go), a table's old one and today's (they stay).
        db.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 30) "
                                  "INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, status, nature, idm, id_suc, iu, date_operation, etat, tableid) "
                                  "SELECT 'Article sans fiche', 'SANSFICHE', 1, 2, 2, '3', 'Produit', 'M1', 'S1', 'PANIER' || i, "
                                  "CASE WHEN i <= 25 THEN '2026-01-05' ELSE ?1 END, 'ok', CASE WHEN i = 1 THEN 'T1' END FROM k"),
                   {Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))});
        db.exec(QStringLiteral("COMMIT"));
        // The seeding is one transaction of megabytes, as the program never writes: its log is
        // copied and emptied first, so that it is the repair's own work that is seen.
        SqliteDb::copierJournal(DatabaseService::instance().chemin()).waitForFinished();
    }
    // The stock each product's journal gives once repaired.
    static QString sqlFaux()
    {
        return QStringLiteral("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND (qte <> CASE WHEN barcode LIKE 'BC%' AND id % 10 = 0 THEN 9 ELSE 2 END "
                              "OR tot_pa <> pa * qte OR tot_pv <> pv * qte)");
    }
    static int faux() { return bdd().db().scalaire(sqlFaux()).toInt(); }

    // As the synchronisation's start runs it, on the file `chemin`; `entreDeux` stands for the
    // batch's end between two units.
    static StockService::BilanGuerison guerir(const QString& chemin, std::function<void(Transaction&)> entreDeux = {})
    {
        return attendre(ecrireEnFond(chemin, [entreDeux](Transaction& t, const RapportEcriture&) {
            return StockService::autoGuerison(t.db(), QStringLiteral("M1"), QStringLiteral("S1"), [&t, &entreDeux] {
                if (entreDeux)
                    entreDeux(t);
                else
                    t.pointDeLot();
            });
        }));
    }
    static StockService::BilanGuerison guerir() { return guerir(DatabaseService::instance().chemin()); }
};

TEST_F(GuerisonParLots, UnAutreProcessusObtientLeVerrouPendantLaReparationEtChaqueStockSuitSonJournal)
{
    // Sixty slices of products for each of the two steps that walk the branch, and the negative
    // opening balances the first step corrects, each slice a batch of its own whatever the machine.
    semer({60 * StockService::tailleTranche, 400});
    EcritureParLots::fixerUnitesParLot(1);
    StockService::BilanGuerison b;
    const SondeVerrou::Bilan s = SondeVerrou::pendant(DatabaseService::instance().chemin(), [&] { b = guerir(); });
    EXPECT_TRUE(b.execute);
    EXPECT_EQ(b.repares.size(), 400);
    EXPECT_EQ(b.paniers, 24);
    EXPECT_EQ(b.branches, (QStringList{"S1", "S2"}));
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

// The first step ends a batch after its first slice: a writer waits for one slice of it, never
// for the read of the whole journal.
TEST_F(GuerisonParLots, LaPremiereEtapeSArreteEntreDeuxDeSesTranches)
{
    semer({3 * StockService::tailleTranche, 2 * StockService::trancheReportsNegatifs});
    // At each end of a batch: the negative balances still to correct, the old carts still there.
    QList<QPair<int, int>> vus;
    guerir(DatabaseService::instance().chemin(), [&vus](Transaction& t) {
        vus << qMakePair(t.db().scalaire(QStringLiteral("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Report initial' AND qte < 0")).toInt(),
                         t.db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE status = '3'")).toInt());
        t.pointDeLot();
    });
    ASSERT_FALSE(vus.isEmpty());
    EXPECT_EQ(vus.first(), qMakePair(StockService::trancheReportsNegatifs, 30)) << "la première fin de lot vient après la première tranche";
    EXPECT_EQ(faux(), 0);
}

// The first step alone over many negative balances, as the upgrade of version 49 asks it: a
// writer of another process gets the lock between its slices.
TEST_F(GuerisonParLots, LaCorrectionDesReportsNegatifsLaisseLeVerrouAUnAutreProcessus)
{
    semer({StockService::tailleTranche, 60 * StockService::trancheReportsNegatifs});
    EcritureParLots::fixerUnitesParLot(1);
    int corriges = 0;
    const SondeVerrou::Bilan s = SondeVerrou::pendant(DatabaseService::instance().chemin(), [&] {
        corriges = int(attendre(ecrireEnFond(DatabaseService::instance().chemin(), [](Transaction& t, const RapportEcriture&) {
                           return StockService::reparerReportsNegatifs(t.db(), QStringLiteral("M1"), 20000, [&t] { t.pointDeLot(); });
                       })).size());
    });
    EXPECT_EQ(corriges, 60 * StockService::trancheReportsNegatifs);
    EXPECT_EQ(s.ecart(20), "") << s.resume();
    EXPECT_EQ(bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM entre_sorties WHERE operation = 'Report initial' AND ABS(qte) < 0.0001")).toInt(), 0);
}

// Each statement the repair runs, on a branch and on one ten times as large: the largest number
// of steps it took. A slice's statement finds its rows through an index on the slice's bounds,
// so it takes the same steps on both.
class PasDeLaReparation {
public:
    explicit PasDeLaReparation(QString fichier) : _fichier(std::move(fichier))
    {
        SqliteDb::observerPas([this](const PasInstruction& m) {
            if (m.fichier != _fichier) return;
            QMutexLocker l(&_verrou);
            qint64& pas = _pas[m.sql];
            pas = std::max(pas, m.pas);
        });
    }
    ~PasDeLaReparation() { SqliteDb::observerPas({}); }
    QMap<QString, qint64> pas() const
    {
        QMutexLocker l(&_verrou);
        return _pas;
    }

private:
    QString _fichier;
    mutable QMutex _verrou;
    QMap<QString, qint64> _pas;
};

TEST_F(GuerisonParLots, ChaqueInstructionDUneTrancheTrouveSesLignesParUnIndex)
{
    const auto mesurer = [this](int produits) {
        semer({produits, 300});
        QMap<QString, qint64> pas;
        {
            PasDeLaReparation releve(DatabaseService::instance().chemin());
            guerir();
            pas = releve.pas();
        }
        EXPECT_EQ(faux(), 0) << produits;
        return pas;
    };
    const QMap<QString, qint64> petit = mesurer(2 * StockService::tailleTranche);
    ASSERT_FALSE(petit.isEmpty());
    // The second branch ten times as large, in a fresh file.
    TearDown();
    SetUp();
    const QMap<QString, qint64> grand = mesurer(20 * StockService::tailleTranche);
    QStringList fautes;
    for (auto it = grand.cbegin(); it != grand.cend(); ++it) {
        const qint64 p = petit.value(it.key());
        if (it.value() <= p + p / 2 + 200) continue;
        fautes << QStringLiteral("%1 → %2 pas : %3").arg(p).arg(it.value()).arg(it.key().simplified().left(1500));
    }
    EXPECT_TRUE(fautes.isEmpty()) << "instructions qui parcourent les lignes qu'elles ne touchent pas :\n" << fautes.join(QLatin1Char('\n')).toStdString();
}

// A repair cut between two of its batches (the process stopped there: the batch in progress
// undone, those before it kept), then run again to its end, holds what the uncut repair holds:
// the same products' figures, the same movements and sale lines. Only the zero opening balances of
// products it did not correct may stay, which count for nothing.
TEST_F(GuerisonParLots, UneReparationCoupeePuisRelanceeFinitCommeLaReparationEntiere)
{
    semer({3 * StockService::tailleTranche + 17, 2 * StockService::trancheReportsNegatifs + 3});
    EcritureParLots::fixerUnitesParLot(1);
    const QString modele = dossier() + QStringLiteral("/modele.db");
    bdd().db().execute(QStringLiteral("VACUUM INTO ?"), {modele});
    const auto copie = [&](const QString& nom) {
        const QString chemin = dossier() + QLatin1Char('/') + nom;
        SqliteDb m;
        m.ouvrir(modele);
        m.execute(QStringLiteral("VACUUM INTO ?"), {chemin});
        m.fermer();
        return chemin;
    };
    const auto etat = [](const QString& chemin) {
        SqliteDb l;
        l.ouvrir(chemin);
        QStringList r;
        for (const auto& [table, sql] : QList<QPair<QString, QString>>{
                 {"produits", "SELECT id, barcode, id_suc, qte, tot_pa, tot_pv FROM produits ORDER BY id"},
                 {"entre_sorties", "SELECT id, barcode, id_suc, operation, qte, status, motif FROM entre_sorties "
                                   "WHERE NOT (operation = 'Report initial' AND ABS(qte) < 0.0001) ORDER BY id"},
                 {"ventes", "SELECT id, iu FROM ventes ORDER BY id"}})
            for (const auto& ligne : l.query(sql)) {
                QStringList v;
                for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) v << it.value().toString();
                r << table + QLatin1Char(':') + v.join(QLatin1Char('|'));
            }
        return r;
    };

    // The uncut repair, counting its batches' ends.
    const QString entier = copie(QStringLiteral("entier.db"));
    int points = 0;
    guerir(entier, [&points](Transaction& t) {
        ++points;
        t.pointDeLot();
    });
    const QStringList attendu = etat(entier);
    ASSERT_GT(points, 8);

    // Cut in the first step, after it, in each step that walks the branch, and at its last batch.
    const QList<int> coupures{1, 2, 3, 4, 5, points / 3, points / 2, points - 1, points};
    for (const int coupure : QSet<int>(coupures.cbegin(), coupures.cend())) {
        SCOPED_TRACE(coupure);
        const QString chemin = copie(QStringLiteral("coupe_%1.db").arg(coupure));
        int n = 0;
        EXPECT_THROW(guerir(chemin,
                            [&n, coupure](Transaction& t) {
                                if (++n == coupure) throw std::runtime_error("arrêt du programme");
                                t.pointDeLot();
                            }),
                     std::runtime_error);
        EXPECT_TRUE(guerir(chemin).execute);
        EXPECT_EQ(etat(chemin), attendu);
        SqliteDb l;
        l.ouvrir(chemin);
        EXPECT_EQ(l.scalaire(sqlFaux()).toInt(), 0);
    }
}
}
