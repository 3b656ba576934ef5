// The uploads by hand of a table's waiting rows to the demo server, in process on loopback: the
// rental items' export of 2,000 waiting items and the customers screen's upload of 2,000 waiting
// sales, each over a table of 20,000 rows already sent, so that what is read is the waiting rows
// only. Each run makes the same rows wait again.
#include "mesures.h"
#include "clients/gestion_clients_state.h"
#include "location/location_items.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;

namespace {

// Both sizes are read once, before main. envoyees is also the id boundary between the rows already
// sent and the waiting ones, so the seeding and the UPDATEs of both benchmarks must keep agreeing
// on it.
const int enAttente = bench::taille("ZOLT_BENCH_EN_ATTENTE", 2'000);
const int envoyees = bench::taille("ZOLT_BENCH_ENVOYEES", 20'000);

struct Maison {
    QTemporaryDir dossier;
    // Left running to the end of the process: the benchmarks' statics outlive the application.
    demo::ServeurDemo& serveur = *new demo::ServeurDemo;
    Maison()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"role", "Admin"}, {"internet_only", "non"},
                                      {"auto_sync_active", "non"}});
        QString erreur;
        // The server keeps its files under the same temporary directory, and its URL is read only
        // once it has started. A failed start ends the process, as there would be nothing to
        // measure.
        if (!serveur.demarrer(0, dossier.path() + QStringLiteral("/serveur"), &erreur)) qFatal("serveur de démonstration : %s", qPrintable(erreur));
        qputenv("ZOLT_SERVEUR", serveur.url().toUtf8());
        // One transaction holds every insert, 44,000 at the default sizes, instead of a commit for
        // each row.
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            for (int i = 0; i < envoyees + enAttente; ++i) {
                // The waiting flag here is etat_sync, since etat holds the item's availability; in
                // ventes below, etat itself is the flag.
                db.execute(QStringLiteral("INSERT INTO loc_items (designation, type_tarification, prix_unitaire, devise, etat, idm, id_suc, iu, code, status, etat_sync) "
                                          "VALUES (?, 'JOUR', 20, 'USD', 'DISPONIBLE', 'M1', 'S1', ?, ?, '0', ?)"),
                           {QStringLiteral("Article %1").arg(i), QStringLiteral("IT%1").arg(i), QStringLiteral("IT%1").arg(i),
                            i < envoyees ? QStringLiteral("ok") : QStringLiteral("no")});
                db.execute(QStringLiteral("INSERT INTO ventes (facture, client, produit, qte, pv, tot_pv, devise, idm, id_suc, status, iu, date_operation, etat) "
                                          "VALUES (?, 'Client', 'Abonnement', 1, 10, 10, 'USD', 'M1', 'S1', '0', ?, '2026-12-18', ?)"),
                           {QStringLiteral("F%1").arg(i), QStringLiteral("V%1").arg(i), i < envoyees ? QStringLiteral("ok") : QStringLiteral("no")});
            }
        });
    }
};

Maison& maison()
{
    // Built by the first benchmark to run and shared by the next, so the seeding happens once and
    // outside the timed loops.
    static Maison m;
    return m;
}

void ExportArticles(benchmark::State& state)
{
    maison();
    for (auto _ : state) {
        state.PauseTiming();
        // The seeding loop counts from 0 and ids from 1: with 20,000 sent rows, the first waiting
        // one is i = 20,000, id 20,001, hence the strict comparison.
        bdd().db().execute(QStringLiteral("UPDATE loc_items SET etat_sync = 'no' WHERE id > ?"), {envoyees});
        state.ResumeTiming();
        const location_items::Resultat r = bench::executer(location_items::exporter());
        if (!r.succes) state.SkipWithError(r.message.toUtf8().constData());
    }
    if (bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM loc_items WHERE etat_sync = 'no'")).toInt() != 0)
        state.SkipWithError("des articles attendent encore");
    // Rows per run, not the total over the iterations.
    state.counters["lignes"] = enAttente;
}

void EnvoiVentes(benchmark::State& state)
{
    maison();
    for (auto _ : state) {
        state.PauseTiming();
        bdd().db().execute(QStringLiteral("UPDATE ventes SET etat = 'no' WHERE id > ?"), {envoyees});
        state.ResumeTiming();
        // No result is read here, so the count after the loop is what reveals rows left unsent by
        // the last run.
        bench::executer(GestionClientsState::_syncVentesBackground());
    }
    if (bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE etat = 'no'")).toInt() != 0) state.SkipWithError("des ventes attendent encore");
    state.counters["lignes"] = enAttente;
}
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; a value
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The fixed count stops the library from choosing its own number of runs, each of which
    // uploads the whole waiting batch again.
    benchmark::RegisterBenchmark("envoi à la main, export de 2 000 articles de location", ExportArticles)->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("envoi à la main, envoi de 2 000 ventes de l'écran des clients", EnvoiVentes)->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
