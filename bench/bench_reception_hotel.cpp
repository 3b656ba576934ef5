// The reference download's merge (`RefsPullService::appliquer`, in the download's transaction)
// meeting hotel payments received from another device, each moving its invoice's paid amount,
// balance and status: 10,000 payments of 1,000 invoices that hold 10 payments each already, beside
// the raw twin (the same look-up and insert stepped straight on sqlite3 under the same triggers);
// and payments of one invoice at 10, 1,000 and 10,000 per download, each on an invoice that
// already holds as many: a payment must cost the same whatever its invoice holds (ms_par_paiement).
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/refs_pull_service.h"
#include "services/sync_registry.h"
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Measures how fast received hotel payments are merged into a database that already holds invoices
// and payments. The benchmarks share one database, built by hotel(), and one counter, tour, which
// gives each lot keys not used before. Reception and UneFacture build their rows with the clock
// paused, then time appliquer(), which merges a lot in a single transaction. ReceptionBrut does
// the equivalent look-up and insert on the same connection, as a floor to compare with. Since rows
// are kept from one lot to the next, the invoices of the first two benchmarks grow as the run goes
// on.
const int factures = 1'000, parFacture = 10, recues = 10'000;

struct HotelRecevant {
    QTemporaryDir dossier;
    HotelRecevant()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"secteur", "HOTEL"}});
        Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        DatabaseService::instance().transaction([&](Transaction& t) {
            auto& db = t.db();
            // The recursive query counts from 0 to 999 for 1,000 invoices, HF0 to HF999. They go
            // in before the payments, so that a payment finds its invoice when it is inserted.
            db.execute(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < ? - 1) INSERT INTO hotel_factures "
                                      "(iu, numero, client_nom, lignes_json, montant_total, montant_paye, solde, devise, statut, idm, id_suc, status, etat) "
                                      "SELECT 'HF' || i, 'FH' || i, 'Client', '[{\"libelle\":\"Chambre\",\"montant\":100000,\"devise\":\"FC\"}]', 100000, 0, "
                                      "100000, 'FC', 'emise', 'M1', 'S1', '0', 'ok' FROM s"),
                       {factures});
            // The first parameter is the number of rows and the second the modulo. With 10,000
            // payments over 1,000 invoices, payment 4321 goes to HF321 and each invoice gets 10
            // payments of 10.
            db.execute(QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < ? - 1) INSERT INTO hotel_paiements "
                                      "(iu, iu_facture, montant, devise, mode_paiement, idm, id_suc, status, etat) "
                                      "SELECT 'HPL' || i, 'HF' || (i % ?), 10, 'FC', 'Cash', 'M1', 'S1', '0', 'ok' FROM s"),
                       {factures * parFacture, factures});
        });
    }
};

HotelRecevant& hotel()
{
    // Created once and never deleted, so its destructor does not run at exit, when main's
    // QCoreApplication is already gone.
    static HotelRecevant* h = new HotelRecevant;
    return *h;
}

const PullSpec spec{QStringLiteral("hotel_paiements"), QStringLiteral("hotel_paiements"), QStringLiteral("Hôtel — paiements"), nullptr, true,
                    QStringLiteral("etat")};
// The same three columns as in the WHERE clause of the raw look-up in ReceptionBrut; change both
// together or the two timings stop being comparable.
const QStringList identite{QStringLiteral("iu"), QStringLiteral("idm"), QStringLiteral("id_suc")};

// `n` payments of another device, keys never seen (`tour` apart), on the invoices `facture(i)`.
QList<QVariantMap> paiementsRecus(int n, int tour, const std::function<QString(int)>& facture)
{
    QList<QVariantMap> l;
    l.reserve(n);
    // Lot 3 starts at HPR3_0, a prefix apart from the HPL keys of the fill. The id values restart
    // at 900000 in each lot, so only iu tells the lots apart.
    for (int i = 0; i < n; ++i)
        l << QVariantMap{{"iu", QStringLiteral("HPR%1_%2").arg(tour).arg(i)}, {"iu_facture", facture(i)}, {"montant", 1.0}, {"devise", "FC"},
                         {"mode_paiement", "Cash"}, {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "ok"}, {"id", 900000 + i}};
    return l;
}

void appliquer(const QList<QVariantMap>& l)
{
    // The transaction is opened and committed inside this call, so the time measured around it
    // includes the commit.
    DatabaseService::instance().transaction([&](Transaction& t) { RefsPullService::appliquer(t.db(), spec, identite, l, QStringLiteral("M1"), QStringLiteral("S1")); });
}

void rapporter(benchmark::State& state, const Chrono& c, qint64 lignes)
{
    bench::rapporterP95(state, c, 0, lignes);
    // The 95th percentile is that of a whole lot, then divided by its rows: 500 ms for 10,000
    // payments gives 0.05. An empty lot reports 0 instead of dividing by zero.
    state.counters["ms_par_paiement"] = lignes ? c.p95() / double(lignes) : 0;
}

// Incremented before use and never reset, even between benchmarks: a reused number would bring
// back known keys and the merge would no longer be inserting new rows.
int tour = 0;

void Reception(benchmark::State& state)
{
    hotel();
    Chrono c;
    for (auto _ : state) {
        state.PauseTiming();
        // Payment i goes to HF(i % 1000), so each lot adds 10 payments to each invoice. On a fresh
        // database an invoice holds 10 before the first lot and 80 before the eighth.
        const QList<QVariantMap> l = paiementsRecus(recues, ++tour, [](int i) { return QStringLiteral("HF%1").arg(i % factures); });
        state.ResumeTiming();
        c.mesurer([&] { appliquer(l); });
    }
    rapporter(state, c, recues);
}

// The merge's statements for each row: its look-up by key, then its insert with the columns it
// gives, prepared once, in one transaction.
void ReceptionBrut(benchmark::State& state)
{
    hotel();
    // The program's own connection, so the inserts fire the same triggers as the merge.
    sqlite3* h = bdd().db().handle();
    sqlite3_stmt* cherche = nullptr;
    sqlite3_stmt* insere = nullptr;
    // The unary + keeps SQLite from using an index on idm, id_suc or id, which leaves iu to drive
    // the search.
    sqlite3_prepare_v2(h, "SELECT id, \"etat\" AS drapeau FROM \"hotel_paiements\" WHERE \"iu\" = ? AND +\"idm\" = ? AND +\"id_suc\" = ? ORDER BY +id LIMIT 1", -1,
                       &cherche, nullptr);
    sqlite3_prepare_v2(h, "INSERT INTO \"hotel_paiements\" (\"devise\",\"etat\",\"id_suc\",\"idm\",\"iu\",\"iu_facture\",\"mode_paiement\",\"montant\",\"status\") "
                          "VALUES ('FC','ok','S1','M1',?,?,'Cash',1,'0')",
                       -1, &insere, nullptr);
    Chrono c;
    for (auto _ : state) {
        state.PauseTiming();
        ++tour;
        // Keys are turned into UTF-8 ahead of time, so the timed part holds only SQLite work and
        // binding.
        QList<QByteArray> cles, facturesDe;
        for (int i = 0; i < recues; ++i) {
            cles << QStringLiteral("HPR%1_%2").arg(tour).arg(i).toUtf8();
            facturesDe << QStringLiteral("HF%1").arg(i % factures).toUtf8();
        }
        state.ResumeTiming();
        c.mesurer([&] {
            // With no transaction open, an outermost savepoint starts one and its RELEASE commits
            // it, so the lot pays for one commit, as in appliquer().
            sqlite3_exec(h, "SAVEPOINT brut", nullptr, nullptr, nullptr);
            for (int i = 0; i < recues; ++i) {
                bench::lierTexte(cherche, 1, cles[i]);
                bench::lierTexte(cherche, 2, "M1");
                bench::lierTexte(cherche, 3, "S1");
                while (sqlite3_step(cherche) == SQLITE_ROW) {
                }
                // A statement must be reset before new values can be bound to it; without this the
                // next bind is refused.
                sqlite3_reset(cherche);
                bench::lierTexte(insere, 1, cles[i]);
                bench::lierTexte(insere, 2, facturesDe[i]);
                sqlite3_step(insere);
                sqlite3_reset(insere);
            }
            sqlite3_exec(h, "RELEASE brut", nullptr, nullptr, nullptr);
        });
    }
    // The connection outlives the benchmark, so the statements prepared on it are released here.
    sqlite3_finalize(cherche);
    sqlite3_finalize(insere);
    rapporter(state, c, recues);
}

// Payments of one invoice: `n` received at once, on an invoice of its own that already holds `n`.
void UneFacture(benchmark::State& state, int n)
{
    hotel();
    Chrono c;
    for (auto _ : state) {
        state.PauseTiming();
        ++tour;
        // A new invoice for each iteration keeps the starting point fixed: with n = 1,000 it holds
        // 1,000 payments and receives 1,000 more, whatever the iteration. Its total of 1e9 stays
        // far above the payments of 1, so it is never settled.
        const QString iu = QStringLiteral("HFUNE%1").arg(tour);
        bdd().db().execute(QStringLiteral("INSERT INTO hotel_factures (iu, numero, lignes_json, montant_total, solde, devise, statut, idm, id_suc, status, etat) "
                                          "VALUES (?, ?, '[]', 1e9, 1e9, 'FC', 'emise', 'M1', 'S1', '0', 'ok')"),
                           {iu, iu});
        // The existing payments take the negative lot number: for lot 17 their keys begin with
        // HPR-17_ and those of the timed lot with HPR17_, so the two cannot collide.
        appliquer(paiementsRecus(n, -tour, [&](int) { return iu; }));
        const QList<QVariantMap> l = paiementsRecus(n, tour, [&](int) { return iu; });
        state.ResumeTiming();
        c.mesurer([&] { appliquer(l); });
    }
    rapporter(state, c, n);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("réception de 10 000 paiements d'hôtel de 1 000 factures", Reception)->Unit(benchmark::kMillisecond)->Iterations(8);
    benchmark::RegisterBenchmark("réception de 10 000 paiements d'hôtel, sqlite3 brut", ReceptionBrut)->Unit(benchmark::kMillisecond)->Iterations(8);
    // n is captured by value because the benchmarks run after this loop has ended. The largest
    // size gets 2 iterations instead of 8, as each one inserts 20,000 payments, half of them
    // untimed.
    for (const int n : {10, 1'000, 10'000})
        benchmark::RegisterBenchmark(("réception de " + std::to_string(n) + " paiements d'une facture qui en a autant").c_str(),
                                     [n](benchmark::State& s) { UneFacture(s, n); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(n >= 10'000 ? 2 : 8);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
