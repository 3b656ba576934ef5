// The exchange desk over a year of 1,000,000 cash ledger movements of 50 cashiers in two
// branches and three currencies: a cashier's available balance against a 5 ms p95 target, the
// administrator's balances of every cashier against 200 ms, an exchange save (funds check,
// operation row, two movements, one transaction) against 10 ms p95; a month's history of
// 20,000 operations and its report PDF (time, pages, peak memory), beside the raw statement;
// the copy of a year's 100,000 exchange operations to the demo server and back (rows a second).
#include "change/change_services.h"
#include "change/solde_caisse_change.h"
#include "mesures.h"
#include "serveur_demo.h"
#include "services/caisse_change_service.h"
#include "services/pdf/rendu_pdf.h"
#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

using namespace zolt;

namespace {

// These constants are set before main starts. The first two size the seeding in Annee.
// `operationsCopie` sizes the copied year and is also the row count ImportOperations expects back,
// so both uses must stay on the same constant.
const int mouvements = bench::taille("ZOLT_BENCH_MOUVEMENTS", 1'000'000);
const int operationsMois = bench::taille("ZOLT_BENCH_OPERATIONS", 20'000);
const int operationsCopie = bench::taille("ZOLT_BENCH_OPERATIONS_COPIE", 100'000);

QString caissier(int i) { return QStringLiteral("c%1@change.cd").arg(i % 50); }

// Opens the house in a temporary folder and fills its tables once for the whole run. The folder is
// a member because QTemporaryDir removes its directory when destroyed, so it has to live as long
// as the benchmarks read from it.
struct Annee {
    QTemporaryDir dossier;
    Annee()
    {
        // The session's cashier 7 and branch S1 have to agree with the seeding below, where odd
        // cashiers get S1. SoldeDisponible reads the S1 balance of this same email and would find
        // no seeded movement under another branch.
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Caissier 7"}, {"email", "c7@change.cd"}, {"role", "Admin"},
                                      {"gestion_solde_caisse", "oui"}, {"solde_conditionne_sortie", "oui"}});
        // All the rows go in under one transaction. Without it SQLite would commit after every
        // insert, and a million commits would dwarf the benchmarks themselves.
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            const QStringList devises{QStringLiteral("FC"), QStringLiteral("USD"), QStringLiteral("EURO")};
            const QDate debut(2026, 1, 1);
            for (int i = 0; i < mouvements; ++i) {
                // Everything in a row derives from i. For i = 7: cashier c7, branch S1 (odd), USD
                // (7 % 3 = 1), an entry of 107, reference OP3, dated 2026-01-08, status 0.
                // Currency and direction share i % 3, so FC and USD rows are entries and EURO rows
                // are outflows. As 50 and 3 have no common factor, each cashier holds all three
                // currencies.
                const int c = i % 50;
                db.execute(QStringLiteral("INSERT INTO caisse_change (iu, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant, type, reference, "
                                          "libelle, date_operation, heure, user, status) VALUES (?, 'M1', ?, ?, ?, ?, ?, ?, ?, ?, 'Mouvement', ?, '10:00:00', ?, ?)"),
                           {QStringLiteral("CC%1").arg(i), c % 2 ? QStringLiteral("S1") : QStringLiteral("S2"), caissier(c), QStringLiteral("Caissier %1").arg(c),
                            devises.at(i % 3), i % 3 == 2 ? QStringLiteral("sortie") : QStringLiteral("entree"), 100.0 + i % 50,
                            i % 3 == 2 ? QStringLiteral("CHANGE_OUT") : QStringLiteral("CHANGE_IN"), QStringLiteral("OP%1").arg(i / 2),
                            debut.addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("Caissier %1").arg(c),
                            i % 97 ? QStringLiteral("0") : QStringLiteral("1")});
            }
            // A second set for the history and the report, all in December 2026. For i = 31: the
            // 4th (1 + 31 % 28), 41 USD received, 114,800 FC handed over, 2,050 FC profit. The day
            // is padded to two digits because dates are compared as text.
            for (int i = 0; i < operationsMois; ++i)
                db.execute(QStringLiteral("INSERT INTO operations_changes (date_operation, provenance, restituer, montant_recu, montant_remis, taux_applique, "
                                          "profit, devise_profit, user, nom_user, client, tel_client, idm, id_suc, status, iu) "
                                          "VALUES (?, 'USD', 'FC', ?, ?, 2800, ?, 'FC', 'c7@change.cd', 'Caissier 7', ?, '0990', 'M1', 'S1', '0', ?)"),
                           {QStringLiteral("2026-12-%1 10:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), 10.0 + i % 90, (10.0 + i % 90) * 2800,
                            (10.0 + i % 90) * 50, QStringLiteral("Client %1").arg(i % 900), QStringLiteral("B%1").arg(i)});
        });
    }
};

Annee& annee()
{
    // A function-local static is built on the first call, so the seeding waits until main has
    // created the QApplication, and it happens once however many benchmarks call this. Each caller
    // does so before its loop, which keeps the seeding out of the timings.
    static Annee a;
    return a;
}

void SoldeDisponible(benchmark::State& state)
{
    annee();
    // The context is read once, outside the loop, so the samples hold the transaction and the
    // balance query alone.
    const CaisseCtx ctx = CaisseChangeService::_ctx();
    bench::Chrono c;
    double solde = 0;
    for (auto _ : state)
        c.mesurer([&] { solde = bdd().transaction([&](Transaction& t) { return CaisseChangeService::soldeLocal(t, ctx.idm, QStringLiteral("S1"), ctx.email, QStringLiteral("USD")); }); });
    state.counters["p95_ms"] = c.p95();
    // The target is published beside the p95 for comparison; nothing here fails when it is
    // exceeded.
    state.counters["cible_ms"] = 5;
    state.counters["solde"] = solde;
}

void SoldesAdministrateur(benchmark::State& state)
{
    annee();
    bench::Chrono c;
    qsizetype lignes = 0;
    // An empty cashier asks for all of them. The seed holds 50 cashiers with 3 currencies each, so
    // 150 balances are there to be summed.
    for (auto _ : state) c.mesurer([&] { lignes = SoldeCaisseChangePage::soldesLocaux(QStringLiteral("M1"), QString()).size(); });
    state.counters["p95_ms"] = c.p95();
    state.counters["cible_ms"] = 200;
    state.counters["lignes"] = double(lignes);
}

void EnregistrementChange(benchmark::State& state)
{
    annee();
    const CaisseCtx ctx = CaisseChangeService::_ctx();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // `n` grows across the iterations to give each save its own key: BENCH1, BENCH2 and so
            // on. The saves are committed and stay in the tables.
            const QString cle = QStringLiteral("BENCH%1").arg(++n);
            bdd().transaction([&](Transaction& t) {
                // The check's answer is not acted on: the operation and both movements are written
                // whatever it says. DoNotOptimize keeps the result in use, so that its cost stays
                // in the measure.
                benchmark::DoNotOptimize(CaisseChangeService::verifierFondsLocal(t, ctx, QStringLiteral("FC"), QStringLiteral("S1"), 1.0));
                // The date lies outside both December 2026 and the copied year 2025, so these
                // extra rows do not swell the history, the report or the export that run later.
                t.insert(QStringLiteral("operations_changes"), {{QStringLiteral("iu"), cle}, {QStringLiteral("idm"), ctx.idm}, {QStringLiteral("montant_recu"), 1.0},
                                                                 {QStringLiteral("date_operation"), QStringLiteral("2027-01-01 10:00:00")}});
                // One exchange makes two movements under the same key: USD comes in, FC goes out.
                // Sharing the transaction with the operation row means that a failure leaves none
                // of the three behind.
                CaisseChangeService::ecrireMouvementLocal(t, ctx, QStringLiteral("2027-01-01"), QStringLiteral("USD"), QStringLiteral("S1"), QStringLiteral("in"), cle,
                                                          QStringLiteral("entree"), 1.0, QStringLiteral("CHANGE_IN"));
                CaisseChangeService::ecrireMouvementLocal(t, ctx, QStringLiteral("2027-01-01"), QStringLiteral("FC"), QStringLiteral("S1"), QStringLiteral("out"), cle,
                                                          QStringLiteral("sortie"), 1.0, QStringLiteral("CHANGE_OUT"));
            });
        });
    state.counters["p95_ms"] = c.p95();
    state.counters["cible_ms"] = 10;
}

QList<QVariantMap> moisOperations(ChangeServicesPage& page)
{
    // Runs the page's coroutine to its end and returns its rows as a plain call would. `r` and
    // `fini` are written by the coroutine through references, so this function must not return
    // before `fini` is true.
    QList<QVariantMap> r;
    bool fini = false;
    // The lambda captures nothing and takes its references as parameters. A coroutine keeps its
    // parameters in its own frame, whereas captures would live in the lambda object and could be
    // gone after a suspension.
    auto tache = [](ChangeServicesPage& p, QList<QVariantMap>& sortie, bool& f) -> QCoro::Task<> {
        // The later date is passed first here, unlike the export and import calls, which take the
        // start of the period first.
        sortie = co_await p._loadOperations(QDate(2026, 12, 31), QDate(2026, 12, 1));
        f = true;
    };
    // The task starts at once and goes on after the returned object is dropped. Turning the event
    // loop lets it resume when it has been suspended; if it ended without suspending, the loop
    // below is not entered.
    tache(page, r, fini);
    while (!fini) QCoreApplication::processEvents();
    return r;
}

void HistoriqueMois(benchmark::State& state)
{
    annee();
    // Built once outside the loop: the samples cover the loading and the event loop turns it
    // needs, not the making of the page.
    ChangeServicesPage page;
    bench::Chrono c;
    qsizetype lignes = 0;
    for (auto _ : state) c.mesurer([&] { lignes = moisOperations(page).size(); });
    state.counters["p95_ms"] = c.p95();
    state.counters["lignes"] = double(lignes);
}

void HistoriqueMoisBrut(benchmark::State& state)
{
    annee();
    bench::Chrono c;
    int lignes = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The upper bound is the first day of the next month, excluded, because dates carry an
            // hour. As text, '2026-12-31 10:00:00' sorts after '2026-12-31', so an inclusive bound
            // on that day would drop its operations.
            lignes = bench::lignesBrutes("SELECT * FROM operations_changes WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation >= ? "
                                         "AND date_operation < ? ORDER BY date_operation DESC",
                                         {"M1", "S1", "2026-12-01", "2027-01-01"});
        });
    state.counters["p95_ms"] = c.p95();
    state.counters["lignes"] = lignes;
}

// A year of exchange operations (2025, apart from the month above) that the desk copies to the
// demo server, in process on loopback, in batches of 400, then takes back.
struct Copie {
    // Left running to the end of the process: the benchmarks' statics outlive the application.
    demo::ServeurDemo& serveur = *new demo::ServeurDemo;
    // Set last, once the server answers and the rows exist. It is not deleted, as the static
    // holding it is destroyed after main's QApplication.
    ChangeServicesPage* page = nullptr;
    Copie()
    {
        // Must come first: it opens the database the rows go into and makes the folder that holds
        // the server's data.
        annee();
        QString erreur;
        if (!serveur.demarrer(0, annee().dossier.path() + QStringLiteral("/serveur"), &erreur)) qFatal("serveur de démonstration : %s", qPrintable(erreur));
        // The url is known once the server has started, and it is put in the environment before
        // the page is built.
        qputenv("ZOLT_SERVEUR", serveur.url().toUtf8());
        // For i = 400: 2025-02-05 (400 % 365 = 35 days on), 50 USD received, key CP400. The CP
        // prefix keeps these keys apart from the month's B keys.
        DatabaseService::instance().transaction([](Transaction& t) {
            const QDate debut(2025, 1, 1);
            for (int i = 0; i < operationsCopie; ++i)
                t.db().execute(QStringLiteral("INSERT INTO operations_changes (date_operation, provenance, restituer, montant_recu, montant_remis, taux_applique, "
                                              "profit, devise_profit, user, nom_user, client, tel_client, idm, id_suc, status, iu) "
                                              "VALUES (?, 'USD', 'FC', ?, ?, 2800, ?, 'FC', 'c7@change.cd', 'Caissier 7', ?, '0990', 'M1', 'S1', '0', ?)"),
                               {debut.addDays(i % 365).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 11:00:00"), 10.0 + i % 90,
                                (10.0 + i % 90) * 2800, (10.0 + i % 90) * 50, QStringLiteral("Client %1").arg(i % 900), QStringLiteral("CP%1").arg(i)});
        });
        page = new ChangeServicesPage;
    }
};

Copie& copie()
{
    static Copie c;
    return c;
}

const QDate debutCopie(2025, 1, 1), finCopie(2025, 12, 31);

// Counts by the year's text prefix, whatever the status. Copie alone seeds 2025, so the result can
// be compared directly with `operationsCopie`.
int operationsCopiees() { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM operations_changes WHERE date_operation LIKE '2025-%'")).toInt(); }

void ExportOperations(benchmark::State& state)
{
    Copie& c = copie();
    QElapsedTimer chrono;
    double secondes = 0;
    for (auto _ : state) {
        // The export sends the operations waiting to go up: every one of the year is made one.
        state.PauseTiming();
        bdd().db().execute(QStringLiteral("UPDATE operations_changes SET etat = 'no' WHERE date_operation LIKE '2025-%'"));
        state.ResumeTiming();
        // A separate clock gives the rows a second; it keeps the last iteration's time. With no
        // iteration it stays at 0, which the division below guards against.
        chrono.start();
        bench::executer(c.page->_exporterOperations(debutCopie, finCopie));
        secondes = chrono.nsecsElapsed() / 1e9;
    }
    state.counters["lignes"] = operationsCopie;
    state.counters["lignes_par_s"] = secondes > 0 ? operationsCopie / secondes : 0;
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}

// The server's copy comes back into a table that lost those rows (every row added), then again
// (every row known: its status taken).
void ImportOperations(benchmark::State& state, bool vider)
{
    // `copie()` starts the server but sends nothing to it. ExportOperations must have run before,
    // or the server has no rows to give back and the emptied table stays empty.
    Copie& c = copie();
    QElapsedTimer chrono;
    double secondes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (vider) bdd().db().execute(QStringLiteral("DELETE FROM operations_changes WHERE date_operation LIKE '2025-%'"));
        state.ResumeTiming();
        chrono.start();
        bench::executer(c.page->_importOperations(debutCopie, finCopie));
        secondes = chrono.nsecsElapsed() / 1e9;
    }
    const int lignes = operationsCopiees();
    // Turns the run into an error instead of publishing a rate for a partial copy. When the rows
    // were not deleted first, a different count would mean that the import lost or doubled some.
    if (lignes != operationsCopie) state.SkipWithError("l'import n'a pas rendu toutes les opérations");
    state.counters["lignes"] = lignes;
    state.counters["lignes_par_s"] = secondes > 0 ? lignes / secondes : 0;
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}
void ImportOperationsAjouts(benchmark::State& state) { ImportOperations(state, true); }
void ImportOperationsConnues(benchmark::State& state) { ImportOperations(state, false); }

void RapportMois(benchmark::State& state)
{
    annee();
    ChangeServicesPage page;
    // Loaded once before the loop, so the timing covers the making of the PDF and not the reading
    // of the operations.
    const QList<QVariantMap> ops = moisOperations(page);
    QByteArray pdf;
    for (auto _ : state) {
        pdf = page.rapportOperations(ops, QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31"));
        benchmark::DoNotOptimize(pdf);
    }
    RenduPdf r;
    // The last PDF is opened again just to count its pages, outside the timed loop.
    r.ouvrirOctets(pdf);
    state.counters["pages"] = r.pages();
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}
}

int main(int argc, char** argv)
{
    // Has to precede QApplication, which picks its platform plugin when built. A platform already
    // chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::RegisterBenchmark("change, solde disponible d'un caissier", SoldeDisponible)->Iterations(200)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("change, soldes de tous les caissiers", SoldesAdministrateur)->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("change, enregistrement d'un change", EnregistrementChange)->Iterations(200)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("change, historique d'un mois", HistoriqueMois)->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("change, historique d'un mois (sqlite3 brut)", HistoriqueMoisBrut)->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("change, rapport PDF d'un mois", RapportMois)->Iterations(1)->Unit(benchmark::kMillisecond);
    // Benchmarks run in the order they are registered, and these last three depend on it: the
    // export fills the server, the first import restores the deleted rows, and the second needs
    // them present.
    benchmark::RegisterBenchmark("change, export de 100 000 opérations vers le serveur", ExportOperations)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("change, import de 100 000 opérations, toutes nouvelles", ImportOperationsAjouts)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("change, import de 100 000 opérations, toutes connues", ImportOperationsConnues)->Iterations(1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
