// The rental board of a large fleet: 500 items, 300 of them rented, over 100,000 contracts. A
// load reads the active contract of every rented item in one query (target p95 under 20 ms),
// measured beside the 300 lookups of one item each that it replaces. The goods register of 1,000
// rented goods reads their latest rental records in one query too.
#include "mesures.h"
#include "location/biens_location.h"
#include "location/location_contrats.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Seeds a rental fleet with its contracts and a goods register, then times three reads: active
// contracts in one call, the same contracts one item at a time, and the goods' rental records. The
// fixture is built on first use and keeps the item ids and goods keys it created, which the
// benchmarks pass back as query input. Both contract benchmarks work from the same id list and
// report how many contracts they found, so their results can be compared.
const int articles = bench::taille("ZOLT_BENCH_ARTICLES", 500);
// Multiplies before dividing because these are integers: 500 × 3 / 5 = 300, whereas 3 / 5 alone
// would be 0.
const int loues = articles * 3 / 5;
const int contrats = bench::taille("ZOLT_BENCH_CONTRATS", 100'000);

struct Parc {
    QTemporaryDir dossier;
    // Ids of the rented items in insertion order; the seeding loop indexes this list to hand out
    // the running contracts.
    QList<qint64> louesIds;
    QStringList biensIus;
    Parc()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}});
        // All the rows go into a single transaction, which spares a commit for each of the 100,000
        // or more inserts.
        DatabaseService::instance().transaction([this](Transaction& t) {
            auto& db = t.db();
            for (int i = 0; i < articles; ++i) {
                db.execute(QStringLiteral("INSERT INTO loc_items (designation, type_tarification, prix_unitaire, devise, etat, idm, id_suc, iu, status) "
                                          "VALUES (?, 'JOUR', 20, 'USD', ?, 'M1', 'S1', ?, '0')"),
                           {QStringLiteral("Article %1").arg(i), i < loues ? QStringLiteral("LOUE") : QStringLiteral("DISPONIBLE"),
                            QStringLiteral("IT%1").arg(i)});
                // The first items are the rented ones (0 to 299 by default). The id is taken right
                // after its own insert, before another insert replaces last_insert_rowid.
                if (i < loues) louesIds << db.scalaire(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
            }
            // Closed contracts spread over every item, then one running contract per rented item.
            for (int c = 0; c < contrats; ++c) {
                // The running contracts are the last ones written. By default c = 99,700 is the
                // first and takes louesIds[0], and c = 99,999 takes louesIds[299], so each rented
                // item gets exactly one.
                const bool actif = c >= contrats - loues;
                // Closed contracts cycle through the items: c = 0 goes to id 1, c = 499 to id 500,
                // c = 500 back to id 1. This relies on ids starting at 1, as they do in a new
                // table.
                const qint64 item = actif ? louesIds.at(c - (contrats - loues)) : 1 + c % articles;
                // sys moves forward one minute per contract, from 2020-01-01 00:00:00 to
                // 2020-03-10 10:39:00 for c = 99,999. No two contracts tie, and an item's running
                // contract is always its newest.
                db.execute(QStringLiteral("INSERT INTO loc_contrats (numero_contrat, id_item, nom_client, date_debut, date_fin_prevue, statut, status, "
                                          "idm, id_suc, iu, sys, date_operation) VALUES (?, ?, 'Client', '2026-12-01 08:00:00', "
                                          "'2026-12-20 08:00:00', ?, '0', 'M1', 'S1', ?, ?, '2026-12-01')"),
                           {QStringLiteral("LOC-%1").arg(c), item, actif ? QStringLiteral("en_cours") : QStringLiteral("termine"),
                            QStringLiteral("C%1").arg(c), QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(c * 60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
            }
            // 1,000 rented goods, each rented five times over the years.
            for (int b = 0; b < 1000; ++b) {
                const QString iu = QStringLiteral("BIEN%1").arg(b);
                biensIus << iu;
                db.execute(QStringLiteral("INSERT INTO biens (nom, frequence, prix, client, iu, idm, id_suc, status) VALUES (?, 'Jour', 20, 'Client', ?, 'M1', 'S1', '0')"),
                           {QStringLiteral("Bien %1").arg(b), iu});
                // Records point to their goods through iutable. The end dates run from 2022-01-01
                // to 2026-01-01 in insertion order, so the last record written is also the one
                // with the latest date.
                for (int k = 0; k < 5; ++k)
                    db.execute(QStringLiteral("INSERT INTO clients (client, tel, iutable, frequence, date_fin, idm, id_suc) VALUES ('Client', '0', ?, 'Jour', ?, 'M1', 'S1')"),
                               {iu, QDate(2022 + k, 1, 1).toString(QStringLiteral("yyyy-MM-dd"))});
            }
        });
    }
};

Parc& parc()
{
    // Each benchmark calls this before its loop, so any of them can run alone and still find its
    // data, with the seeding left untimed.
    static Parc p;
    return p;
}

void UneLecture(benchmark::State& state)
{
    auto& p = parc();
    Chrono c;
    qsizetype trouves = 0;
    // The whole id list goes in one call; trouves keeps the size of the last result.
    for (auto _ : state) c.mesurer([&] { trouves = location_contrats::contratsActifsLocaux(p.louesIds).size(); });
    state.counters["p95_ms"] = c.p95();
    state.counters["cible_ms"] = 20;
    state.counters["contrats_actifs"] = double(trouves);
}

void UneLectureParArticle(benchmark::State& state)
{
    auto& p = parc();
    auto& db = DatabaseService::instance();
    Chrono c;
    qsizetype trouves = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Reset on each pass so that the counter shows one round of lookups, not the sum of
            // ten.
            trouves = 0;
            // One query per rented item, 300 per pass by default. LIMIT 1 caps each at one row, so
            // with this seed the total equals the number of rented items.
            for (qint64 id : p.louesIds)
                trouves += db.rawQuery(QStringLiteral("SELECT * FROM loc_contrats WHERE id_item = ? AND statut = 'en_cours' AND status = '0' "
                                                      "ORDER BY sys DESC LIMIT 1"),
                                       {id})
                               .size();
        });
    state.counters["p95_ms"] = c.p95();
    state.counters["contrats_actifs"] = double(trouves);
}

void LocationsDesBiens(benchmark::State& state)
{
    auto& p = parc();
    Chrono c;
    qsizetype trouves = 0;
    // Asks for 1,000 goods that have 5,000 records behind them.
    for (auto _ : state) c.mesurer([&] { trouves = biens_location::locations(p.biensIus).size(); });
    state.counters["p95_ms"] = c.p95();
    state.counters["biens"] = double(trouves);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // This day falls between the contracts' start, 2026-12-01, and their planned end, 2026-12-20,
    // whatever the real date of the run.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 30)));
    benchmark::RegisterBenchmark("contrats actifs de 300 articles loués parmi 100 000 contrats, une lecture (cible p95 < 20 ms)", UneLecture)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(30);
    // Fewer iterations than the single read, as each one already makes hundreds of queries.
    benchmark::RegisterBenchmark("les mêmes, une lecture par article", UneLectureParArticle)->Unit(benchmark::kMillisecond)->Iterations(10);
    benchmark::RegisterBenchmark("locations de 1 000 biens loués (5 fiches chacun), une lecture", LocationsDesBiens)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
