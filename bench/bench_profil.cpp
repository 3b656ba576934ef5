// The profile's bulk price and points updates over a large catalogue: the margin tool in its
// groups of 100 (work time without the pauses, wall time, longest group) beside one raw UPDATE
// computing the same prices, and the points-per-product update.
#include "demarrage/reinitialisation.h"
#include "profil/marge_commerciale.h"
#include "services/database_service.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;

namespace {
// Count for one branch: the catalogue fills two, so the table holds 100,000 rows.
constexpr int produitsParSuccursale = 50'000;
const QString idm = QStringLiteral("804215367");

// A fresh home whose catalogue holds the branch's live products and as many in another branch.
struct Catalogue {
    QTemporaryDir dossier;
    Catalogue()
    {
        // Set before the services are reset and the database opened, so that paths Qt derives from
        // these variables fall inside the temporary directory.
        qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
        reinitialiserServices();
        auto& d = DatabaseService::instance();
        d.ouvrirSynchrone();
        auto lot = d.batch();
        // Cost prices run from 100 to 999 and quantities from 1 to 20, so no row is left out by a
        // `pa > 0` filter. Row i = 925 gets pa 125 and qte 6.
        for (const char* suc : {"12", "13"})
            for (int i = 0; i < produitsParSuccursale; ++i)
                lot.execute(QStringLiteral("INSERT INTO produits (idm, id_suc, status, pa, qte, pv, tot_pv, etat) VALUES (?, ?, 0, ?, ?, 0, 0, 'ok')"),
                            {idm, QString::fromLatin1(suc), 100.0 + i % 900, double(1 + i % 20)});
        lot.commit();
    }
    // The body runs before the members are destroyed, so the services are reset while the
    // directory still exists.
    ~Catalogue() { reinitialiserServices(); }
};

// Runs a task to its end from ordinary code by turning the event loop, which a suspended task may
// need in order to resume.
template <typename T>
T executer(QCoro::Task<T>&& tache)
{
    std::optional<T> r;
    // The task is taken by value, so it lives in the wrapper's own frame; the result goes to r,
    // which stays empty until then and so ends the loop below.
    auto enveloppe = [](QCoro::Task<T> t, std::optional<T>& sortie) -> QCoro::Task<> { sortie = co_await t; };
    auto fin = enveloppe(std::move(tache), r);
    while (!r) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return *r;
}

void MargeParGroupes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Rebuilt for each iteration, since the update rewrites the prices and the state.
        Catalogue c;
        state.ResumeTiming();
        QElapsedTimer mur;
        mur.start();
        const auto b = executer(MargeCommerciale::appliquer(&DatabaseService::instance(), idm, QStringLiteral("12"), 20.0));
        // Each iteration overwrites the counters, so the last one's figures are reported.
        state.counters["mur_ms"] = double(mur.elapsed());
        state.counters["travail_ms"] = b.travailNs / 1e6;
        state.counters["groupe_max_ms"] = b.plusLongGroupeNs / 1e6;
        state.counters["produits"] = b.misAJour;
    }
}

void MargeUpdateBrut(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Catalogue c;
        state.ResumeTiming();
        // With pa 125 and qte 6, pv becomes 150 and tot_pv 900.
        DatabaseService::instance().db().execute(
            QStringLiteral("UPDATE produits SET pv = pa + pa * 20.0 / 100, tot_pv = qte * (pa + pa * 20.0 / 100), etat = 'no'"
                           " WHERE idm = ? AND id_suc = '12' AND status = 0 AND pa > 0"),
            {idm});
    }
}

void PointsParProduit(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Catalogue c;
        state.ResumeTiming();
        // No filter on id_suc: both branches are updated.
        benchmark::DoNotOptimize(DatabaseService::instance().rawUpdate(
            QStringLiteral("UPDATE produits SET point = ?, etat = 'no' WHERE idm = ? AND status = 0"), {3, idm}));
    }
    state.counters["lignes"] = 2 * produitsParSuccursale;
}
}

// Real time also counts the waits between groups, which CPU time would miss.
BENCHMARK(MargeParGroupes)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(MargeUpdateBrut)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(PointsParProduit)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    // Must exist before executer processes events.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
