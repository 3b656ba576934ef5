// The tenants of a large building: 2,000 tenants over 36 months each. The list's load reads the
// tenants with their rent rows and deposit balances at once (not two queries per tenant) and
// counts each one's unpaid months (target p95 under 200 ms); the situation report of all tenants:
// its time and its pages.
#include "mesures.h"
#include "hotel/documents_locataire.h"
#include "hotel/hotel_local_store.h"
#include "hotel/locataires_mois.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/pdf/rendu_pdf.h"
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// Fills one temporary database with tenants, deposits and rent rows, then times the list load, its
// queries run raw, and the PDF report. The benchmarks share one fixture that is built on first
// use, so whichever runs first pays for it before its timed loop starts. The load and the report
// take their rows from the same helper. main sets the clock before any of this runs.
constexpr int locataires = 2'000;
constexpr int mois = 36;

// The temporary directory is a member because its destructor deletes the folder holding the
// database, so it must live as long as the benchmarks read from it.
struct Immeuble {
    QTemporaryDir dossier;
    Immeuble()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"entreprise", "Résidence"}});
        // One transaction covers all 76,000 seeding inserts (2,000 × (1 tenant + 1 deposit + 36
        // rents)); outside it SQLite would commit each insert on its own.
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            for (int l = 0; l < locataires; ++l) {
                // A tenant whose number is a multiple of five gets USD, the others FC: 400 against
                // 1,600. The deposit below repeats the test so that both rows agree.
                db.execute(QStringLiteral("INSERT INTO hotel_locataires (nom, bien, loyer_mensuel, devise, date_debut_bail, idm, id_suc, iu, status) "
                                          "VALUES (?, ?, 150, ?, '2024-01-01', 'M1', 'S1', ?, '0')"),
                           {QStringLiteral("Locataire %1").arg(l), QStringLiteral("App. %1").arg(l), l % 5 ? QStringLiteral("FC") : QStringLiteral("USD"),
                            QStringLiteral("HLC%1").arg(l)});
                // Must be read before the deposit is inserted, since that insert changes
                // last_insert_rowid. The deposit and the 36 rents all refer to this id.
                const qint64 id = db.scalaire(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
                db.execute(QStringLiteral("INSERT INTO hotel_garanties (id_locataire, type, montant, devise, idm, id_suc, iu, status) "
                                          "VALUES (?, 'depot', 300, ?, 'M1', 'S1', ?, '0')"),
                           {id, l % 5 ? QStringLiteral("FC") : QStringLiteral("USD"), QStringLiteral("HGA%1").arg(l)});
                for (int m = 0; m < mois; ++m) {
                    // Most months paid, one in seven part-paid.
                    const double paye = m % 7 == 3 ? 60 : 150;
                    // Month m counts from January 2024, so m = 35 gives "2026-12". The part-paid
                    // months are m = 3, 10, 17, 24 and 31: five per tenant, each with 60 paid out
                    // of 150 and 90 left.
                    db.execute(QStringLiteral("INSERT INTO hotel_loyers (id_locataire, periode, montant_du, montant_paye, statut, paiements_json, "
                                              "idm, id_suc, iu, status) VALUES (?, ?, 150, ?, ?, '[]', 'M1', 'S1', ?, '0')"),
                               {id, QDate(2024, 1, 1).addMonths(m).toString(QStringLiteral("yyyy-MM")), paye,
                                paye < 150 ? QStringLiteral("partiel") : QStringLiteral("paye"), QStringLiteral("HLY%1_%2").arg(l).arg(m)});
                }
            }
        });
    }
};

Immeuble& immeuble()
{
    // Built at the first call rather than at program start, so after main has created the
    // application and fixed the clock.
    static Immeuble i;
    return i;
}

Lignes lireListe()
{
    // The store is a temporary tied to this transaction; only the rows leave the lambda, so
    // callers can use them once the transaction is over.
    return bdd().transaction([](Transaction& t) { return hotel::HotelLocalStore(t, QStringLiteral("M1"), QStringLiteral("S1")).locatairesAvecSituation(); });
}

void ChargementListe(benchmark::State& state)
{
    // Called ahead of the loop so that seeding stays out of the measured times.
    immeuble();
    Chrono c;
    qint64 impayes = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Restarted on each pass; otherwise the counter would add up the unpaid months of all
            // 20 iterations.
            impayes = 0;
            for (const auto& l : lireListe()) impayes += hotel::impayesDuLocataire(l).size();
        });
    state.counters["p95_ms"] = c.p95();
    // Only printed beside p95_ms for comparison: a slower run does not fail.
    state.counters["cible_ms"] = 200;
    state.counters["mois_impayes"] = double(impayes);
}

// The list's three statements on the raw handle, every column read as text: what the load costs
// below the rows it builds.
void ChargementListeBrut(benchmark::State& state)
{
    immeuble();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Plain assignment restarts the count on each pass, and the two reads below add to it.
            n = bench::lignesBrutes("SELECT * FROM hotel_locataires WHERE idm=? AND id_suc=? AND status='0' ORDER BY nom COLLATE NOCASE", {"M1", "S1"});
            n += bench::lignesBrutes("SELECT id_locataire, periode, montant_du, montant_paye, deduit_garantie, devise FROM hotel_loyers "
                                     "WHERE idm=? AND id_suc=? AND status='0' ORDER BY id DESC",
                                     {"M1", "S1"});
            // Deposits count as positive and every other type as negative, per tenant and
            // currency: 300 deposited and 50 of another type would give 250. The seed has a single
            // deposit per tenant, so each group sums to 300.
            n += bench::lignesBrutes("SELECT id_locataire, devise, SUM(CASE WHEN type='depot' THEN montant ELSE -montant END) AS s "
                                     "FROM hotel_garanties WHERE idm=? AND id_suc=? AND status='0' GROUP BY id_locataire, devise",
                                     {"M1", "S1"});
        });
    bench::rapporterP95(state, c, 0, n);
}

void RapportSituation(benchmark::State& state)
{
    immeuble();
    // Loaded once before the loop, so the times cover building the report and not reading the
    // database.
    const Lignes liste = lireListe();
    Chrono c;
    QByteArray pdf;
    for (auto _ : state) c.mesurer([&] { pdf = hotel::situationLocataires(QStringLiteral("Résidence"), liste); });
    // The last PDF built is opened after the loop, which keeps the page count out of the times.
    RenduPdf rendu;
    rendu.ouvrirOctets(pdf);
    state.counters["p95_ms"] = c.p95();
    state.counters["pages"] = rendu.pages();
    state.counters["taille_Ko"] = double(pdf.size()) / 1024.0;
}
}

int main(int argc, char** argv)
{
    // The report lays text out with the fonts of a GUI application.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is constructed, so the variable above has to
    // be set first.
    QApplication app(argc, argv);
    // A fixed day inside the last seeded month, December 2026, so that code reading this clock
    // gets the same date on every run.
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    benchmark::RegisterBenchmark("liste des locataires, 2 000 × 36 mois, une lecture (cible p95 < 200 ms)", ChargementListe)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(20);
    benchmark::RegisterBenchmark("liste des locataires, ses trois lectures brutes", ChargementListeBrut)->Unit(benchmark::kMillisecond)->Iterations(20);
    benchmark::RegisterBenchmark("rapport de situation des 2 000 locataires", RapportSituation)->Unit(benchmark::kMillisecond)->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
