// The gateway's cost over raw prepared statements, and the cost of opening a database.
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/migration_service.h"
#include "services/preferences_service.h"
#include "demarrage/reinitialisation.h"
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zolt;

namespace {

// Rows written in each round; the item counts of both insert benchmarks rely on it to give a rate
// per row.
constexpr int lignesParLot = 100'000;

// Builds a row from its number alone, so both insert benchmarks write the same data. Row 503 is
// Produit 3, barcode 6001000000003, 7 units at 1503, total 10521, in FC, on invoice F100.
QVariantMap ligneVente(int i)
{
    return {{"produit", QStringLiteral("Produit %1").arg(i % 500)},
            {"barcode", QStringLiteral("6001%1").arg(i % 500, 9, 10, QLatin1Char('0'))},
            {"qte", 1 + i % 7},
            {"pv", 1500.0 + i % 100},
            {"tot_pv", (1500.0 + i % 100) * (1 + i % 7)},
            {"devise", i % 3 ? "FC" : "USD"},
            {"facture", QStringLiteral("F%1").arg(i / 5)},
            {"idm", "804215367"},
            {"id_suc", "12"},
            {"iu", QStringLiteral("VEKBENCH%1").arg(i)},
            {"status", "0"}};
}

// A fresh program home with an opened, migrated database.
struct Base {
    QTemporaryDir dossier;
    Base()
    {
        // Both variables must point into the temporary directory before the services are reset and
        // the database opened, so that the opening finds an empty home.
        qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
        reinitialiserServices();
        DatabaseService::instance().ouvrirSynchrone();
    }
    // A destructor's body runs before its members are destroyed, so the services are reset while
    // the directory still exists.
    ~Base() { reinitialiserServices(); }
};

void GatewayInsertVentes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Base base;
        auto& d = DatabaseService::instance();
        state.ResumeTiming();
        // One transaction for the whole batch, as in the raw twin; building each row is also timed
        // in both.
        d.transaction([&](Transaction&) {
            for (int i = 0; i < lignesParLot; ++i) d.insert("ventes", ligneVente(i));
        });
    }
    state.SetItemsProcessed(state.iterations() * lignesParLot);
}

void RawSqliteInsertVentes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Base base;
        // Borrows the gateway's own connection, so the raw inserts meet the same schema and
        // connection settings.
        sqlite3* db = DatabaseService::instance().db().handle();
        const QVariantMap modele = ligneVente(0);
        QStringList cols, marques;
        // QVariantMap iterates in key order, so the columns taken from row 0 match the binding
        // order of every later row.
        for (auto it = modele.cbegin(); it != modele.cend(); ++it) {
            cols << it.key();
            marques << "?";
        }
        const QByteArray sql = ("INSERT INTO ventes (" + cols.join(',') + ") VALUES (" + marques.join(',') + ")").toUtf8();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
        state.ResumeTiming();
        // Takes the write lock at once instead of at the first insert.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < lignesParLot; ++i) {
            const QVariantMap v = ligneVente(i);
            int n = 1;
            for (auto it = v.cbegin(); it != v.cend(); ++it, ++n) {
                if (it.value().typeId() == QMetaType::Int) sqlite3_bind_int64(st, n, it.value().toLongLong());
                else if (it.value().typeId() == QMetaType::Double) sqlite3_bind_double(st, n, it.value().toDouble());
                else {
                    const QByteArray t = it.value().toString().toUtf8();
                    // SQLITE_TRANSIENT makes SQLite copy the text, because t is gone before the
                    // step.
                    sqlite3_bind_text(st, n, t.constData(), int(t.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(st);
            // A reset keeps the old bindings; the next row overwrites them all, having the same
            // keys.
            sqlite3_reset(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // The statement must be finalized before base is destroyed at the end of the round and the
        // services reset.
        sqlite3_finalize(st);
    }
    state.SetItemsProcessed(state.iterations() * lignesParLot);
}

void OuvrirNouvelleBase(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dossier;
        qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
        reinitialiserServices();
        state.ResumeTiming();
        DatabaseService::instance().ouvrirSynchrone();
        state.PauseTiming();
        // The reset comes before the directory is deleted and stays out of the timing.
        reinitialiserServices();
        // The timer has to be running when the round ends, since the next one begins by pausing
        // it.
        state.ResumeTiming();
    }
    state.counters["version"] = MigrationService().versionCible();
}

void RouvrirBaseExistante(benchmark::State& state)
{
    // Built once, outside the loop, so each round times the closing and reopening of a database
    // already migrated.
    Base base;
    for (auto _ : state) {
        DatabaseService::instance().reinitialiser();
        DatabaseService::instance().ouvrirSynchrone();
    }
}
}

// The round counts are fixed because each round builds a whole database; the library would
// otherwise choose them itself.
BENCHMARK(GatewayInsertVentes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(RawSqliteInsertVentes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(OuvrirNouvelleBase)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RouvrirBaseExistante)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
