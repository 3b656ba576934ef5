// Transport over 1,500 trips in a month, 500,000 receipts rows, 50,000 expenses and 200,000
// passengers: the trip journal of the month (target p95 under 150 ms) beside the sums it once
// grouped in one read per table on the raw sqlite3 handle, and the journal's own reads of the
// totals the database keeps per trip; a month's
// passengers (under 40 ms) beside its statement on the raw handle;
// a seat sold with three extra services (under 15 ms, its direct uploads refused by a closed
// loopback port); the closing of a trip over 300 seats.
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "transport/course_en_cours.h"
#include "transport/journal_course_screen.h"
#include "transport/transport_service.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;
using namespace zolt::transport;
using zolt::bench::Chrono;
using zolt::bench::lignesBrutes;
using zolt::bench::rapporterP95;

namespace {

// The rates in the set-up depend on these counts. Since 1,500 is a multiple of 10 and of 2, a
// row's index and its trip's index share their last digit and their parity, and this decides which
// trips get receipts and expenses.
constexpr int courses = 1'500;
constexpr int ventes = 500'000;
constexpr int depenses = 50'000;
constexpr int passagers = 200'000;
constexpr int sieges = 300;
const QDate aujourdhui(2026, 12, 17);

// Builds the trip number from the day and the index, which keeps it unique. For c = 30 the day is
// 1 + 30 % 28 = 3, so the result is "20261203000030". Receipts and expenses are tied to a trip by
// this text, so the set-up must build it here for all three tables.
QString numero(int c) { return QStringLiteral("202612%1%2").arg(1 + c % 28, 2, 10, QLatin1Char('0')).arg(c, 6, 10, QLatin1Char('0')); }

struct Transport {
    // Owns the directory of the program home and removes it when destroyed, so it has to live as
    // long as the database is in use.
    QTemporaryDir dossier;
    Transport()
    {
        // The idm and idsuc given here must stay the M1 and S1 written in the rows below and
        // returned by contexte(), or the reads would find nothing.
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"devise", "FC"}, {"internet_only", "non"}});
        // One transaction holds the whole filling, so SQLite commits once instead of once for each
        // of some 750,000 rows.
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            // Days run from 1 to 28, so each trip falls inside the 1 to 31 December period that
            // the journal benchmarks ask for.
            for (int c = 0; c < courses; ++c)
                db.execute(QStringLiteral("INSERT INTO courses_transport (iu, numero_course, statut, date_operation, date_depart, devise, idm, id_suc, status) "
                                          "VALUES (?, ?, 'cloturee', ?, ?, 'FC', 'M1', 'S1', '0')"),
                           {QStringLiteral("C%1").arg(c), numero(c), QStringLiteral("2026-12-%1").arg(1 + c % 28, 2, 10, QLatin1Char('0')),
                            QStringLiteral("2026-12-%1 08:00:00").arg(1 + c % 28, 2, 10, QLatin1Char('0'))});
            // Six rows in ten carry a trip number, 300,000 in all, and they fall on the 900 trips
            // whose index ends in 0 to 5, about 333 each. Row 1501 goes to trip 1 in FC; row 7 is
            // in USD and has no trip. The date is in November on purpose of the link: a receipt
            // belongs to a trip by tableid, not by its day.
            for (int v = 0; v < ventes; ++v)
                db.execute(QStringLiteral("INSERT INTO ventes (produit, tot_pv, pv, qte, devise, tableid, date_operation, idm, id_suc, iu, status) "
                                          "VALUES ('Billet', 5000, 5000, 1, ?, ?, '2026-11-15', 'M1', 'S1', ?, '0')"),
                           {v % 7 == 0 ? QStringLiteral("USD") : QStringLiteral("FC"), v % 10 < 6 ? numero(v % courses) : QString(), QStringLiteral("V%1").arg(v)});
            // Even rows alone carry a trip number, so the 25,000 linked expenses share the 750
            // even trips, all in FC.
            for (int d = 0; d < depenses; ++d)
                db.execute(QStringLiteral("INSERT INTO depenses (motif, montant, devise, numero_course, idm, id_suc, iu, status) VALUES ('Carburant', 100, 'FC', ?, 'M1', 'S1', ?, '0')"),
                           {d % 2 == 0 ? numero(d % courses) : QString(), QStringLiteral("D%1").arg(d)});
            // Passengers are spread over the 365 days of 2026. Each November day gets 548 of them,
            // so the month read by the benchmarks holds 16,440 rows.
            for (int p = 0; p < passagers; ++p)
                db.execute(QStringLiteral("INSERT INTO passagers (nom, telephone, date_operation, sys, idm, id_suc, iu, status) VALUES (?, ?, ?, ?, 'M1', 'S1', ?, '0')"),
                           {QStringLiteral("Passager %1").arg(p), QStringLiteral("09%1").arg(p, 8, 10, QLatin1Char('0')),
                            QDate(2026, 1, 1).addDays(p % 365).toString(QStringLiteral("yyyy-MM-dd")), QString::number(p), QStringLiteral("PS%1").arg(p)});
            // The id is set explicitly so that seat n is named "Sn", the pairing
            // VenteTroisServices rebuilds without reading the table.
            for (int s = 1; s <= sieges; ++s)
                db.execute(QStringLiteral("INSERT INTO sieges_engins (id, iu, nom, etat, occupant, idm, id_suc, status) VALUES (?, ?, ?, 'Disponible', '', 'M1', 'S1', '0')"),
                           {s, QStringLiteral("SG%1").arg(s), QStringLiteral("S%1").arg(s)});
            // The sale benchmark attaches the whole list of services it reads back, so this loop
            // sets how many extras each sale carries.
            for (int s = 1; s <= 3; ++s)
                db.execute(QStringLiteral("INSERT INTO services_transport (iu, libelle, montant, devise, idm, id_suc, status) VALUES (?, ?, 500, 'FC', 'M1', 'S1', '0')"),
                           {QStringLiteral("SV%1").arg(s), QStringLiteral("Service %1").arg(s)});
        });
    }
};

// The data set is built on the first call and then shared, which is why each benchmark calls this
// before its loop: the filling stays out of the timings, and a filtered run still finds its data.
// Rows written by one benchmark remain for the next.
Transport& transport()
{
    static Transport t;
    return t;
}


Contexte contexte() { return {QStringLiteral("M1"), QStringLiteral("S1"), false}; }

void Journal(benchmark::State& state)
{
    transport();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = bench::executer(journalCourses(contexte(), QDate(2026, 12, 1), QDate(2026, 12, 31))).size(); });
    rapporterP95(state, c, 150, n);
}

// The sums the journal read before the database kept them, on the raw handle: the period's trips,
// then each table's rows of those trips grouped by trip and currency in one read.
void JournalBrutGroupe(benchmark::State& state)
{
    transport();
    // This text is pasted into the statements below as a subquery, so its four placeholders are
    // bound again in each of them. Inside this function the name hides the constant holding the
    // number of trips.
    const QByteArray courses = "SELECT numero_course FROM courses_transport WHERE idm = ? AND id_suc = ? AND status = '0' "
                               "AND date_operation BETWEEN ? AND ? AND numero_course <> ''";
    // The order follows the placeholders: the outer table's idm and id_suc first, then the
    // subquery's idm, id_suc and two dates.
    const QList<QByteArray> args{"M1", "S1", "M1", "S1", "2026-12-01", "2026-12-31"};
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // COALESCE keeps a row with a null discount or tax in the sum, since one null would
            // make its whole amount null. The cast lets status match whether it is stored as text
            // or as a number. The seeded rows give 1,800 groups: 900 trips in two currencies.
            n = lignesBrutes("SELECT tableid, devise, SUM(COALESCE(tot_pv, 0) - COALESCE(remise, 0) + COALESCE(tva, 0)) AS t FROM ventes "
                             "WHERE idm = ? AND id_suc = ? AND tableid IN (" + courses + ") AND CAST(status AS TEXT) NOT IN ('1', '3') GROUP BY tableid, devise",
                             args);
            // The seeded expenses add 750 groups, one per even trip, as they are all in FC.
            n += lignesBrutes("SELECT numero_course, devise, SUM(COALESCE(montant, 0)) AS t FROM depenses WHERE idm = ? AND id_suc = ? "
                              "AND numero_course IN (" + courses + ") AND CAST(status AS TEXT) = '0' GROUP BY numero_course, devise",
                              args);
            n += lignesBrutes("SELECT * FROM courses_transport WHERE idm = ? AND id_suc = ? AND status = '0' AND date_operation BETWEEN ? AND ? "
                              "ORDER BY date_depart DESC, id DESC",
                              {"M1", "S1", "2026-12-01", "2026-12-31"});
        });
    rapporterP95(state, c, 0, n);
}

// The journal's own statements on the raw handle: the period's trips, then the totals kept per
// trip and currency for each table.
void JournalBrutTotaux(benchmark::State& state)
{
    transport();
    const QByteArray courses = "SELECT numero_course FROM courses_transport WHERE idm = ? AND id_suc = ? AND status = '0' "
                               "AND date_operation BETWEEN ? AND ? AND numero_course <> ''";
    const QList<QByteArray> args{"M1", "S1", "M1", "S1", "2026-12-01", "2026-12-31"};
    Chrono c;
    qint64 n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // Each row is already one trip and currency, so there is no SUM or GROUP BY; the
            // subquery and the argument order are those of the grouped version.
            n = lignesBrutes("SELECT numero, devise, montant AS t FROM recettes_courses WHERE idm = ? AND id_suc = ? AND numero IN (" + courses + ")", args);
            n += lignesBrutes("SELECT numero, devise, montant AS t FROM depenses_courses WHERE idm = ? AND id_suc = ? AND numero IN (" + courses + ")", args);
            n += lignesBrutes("SELECT * FROM courses_transport WHERE idm = ? AND id_suc = ? AND status = '0' AND date_operation BETWEEN ? AND ? "
                              "ORDER BY date_depart DESC, id DESC",
                              {"M1", "S1", "2026-12-01", "2026-12-31"});
        });
    rapporterP95(state, c, 0, n);
}

void PassagersDuMois(benchmark::State& state)
{
    transport();
    Chrono c;
    qint64 n = 0;
    // This call returns its rows directly, so it needs no bench::executer around it, unlike the
    // journal.
    for (auto _ : state)
        c.mesurer([&] { n = passagersDeLaPeriode(contexte(), QStringLiteral("2026-11-01"), QStringLiteral("2026-11-30")).size(); });
    rapporterP95(state, c, 40, n);
}

// A month's passengers read by a statement on the raw handle, every column as text.
void PassagersDuMoisBrutPar(benchmark::State& state, const QByteArray& sql)
{
    transport();
    Chrono c;
    qint64 n = 0;
    for (auto _ : state) c.mesurer([&] { n = lignesBrutes(sql, {"M1", "S1", "2026-11-01", "2026-11-30"}); });
    rapporterP95(state, c, 0, n);
}

// The screen's rows in the screen's order.
void PassagersDuMoisBrut(benchmark::State& state)
{
    PassagersDuMoisBrutPar(state, "SELECT id, iu, nom, telephone, adresse, destination, siege, montant, heure, mode_paiement, date_operation FROM passagers "
                                  "WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? ORDER BY sys DESC, id DESC");
}

// The statement the list runs: the month's range of the list index, left unsorted.
void PassagersDuMoisBrutListe(benchmark::State& state)
{
    // The sort key sys is read along with the displayed columns, because the rows come back in no
    // promised order.
    PassagersDuMoisBrutPar(state, "SELECT id, montant, iu, nom, telephone, adresse, destination, siege, heure, mode_paiement, date_operation, sys "
                                  "FROM passagers WHERE status = '0' AND idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ?");
}

// Stores the open trip twice, in the preferences and as a row of courses_transport, under the same
// number and iu. The calls to vendre and cloturer pass no trip number, so this has to run before
// them.
void ouvrirCourseBanc(const QString& num)
{
    CourseEnCours course;
    course.numero = num;
    // The "CB" prefix keeps this iu apart from the seeded trips, which run from "C0" to "C1499".
    course.courseIu = QStringLiteral("CB") + num;
    course.destinationIu = QStringLiteral("D1");
    course.destinationLibelle = QStringLiteral("Goma");
    course.destinationDevise = QStringLiteral("FC");
    course.destinationMontant = 5000;
    course.chauffeur = QStringLiteral("Jean");
    course.chauffeurIu = QStringLiteral("CH1");
    course.kilometreDepart = QStringLiteral("1200");
    course.ecrire(prefs());
    // The row is dated inside December, so a journal read after this point would count it as well
    // as the 1,500 seeded trips.
    bdd().insert(QStringLiteral("courses_transport"), {{"iu", course.courseIu}, {"numero_course", num}, {"statut", "en_cours"}, {"idm", "M1"}, {"id_suc", "S1"},
                                                       {"status", "0"}, {"date_operation", "2026-12-17"}, {"devise", "FC"}});
}

void VenteTroisServices(benchmark::State& state)
{
    transport();
    ouvrirCourseBanc(QStringLiteral("20261217090000"));
    // Read once ahead of the loop, so that the timing covers the sale and not the look-up of its
    // services.
    const QVariantList services = bench::executer(servicesSupplementaires(contexte()));
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        Vente v;
        // Seats are taken in turn: i = 0 gives id 1 and "S1", i = 39 gives id 40. Beyond 300 runs
        // the sales would come back to seat 1.
        v.siege = {{"id", 1 + i % sieges}, {"nom", QStringLiteral("S%1").arg(1 + i % sieges)}};
        v.nom = QStringLiteral("Voyageur %1").arg(i);
        v.telephone = QStringLiteral("0990000000");
        v.montant = 5000;
        v.services = services;
        ++i;
        // The clock was fixed in main, so it is moved on before each sale to keep successive sales
        // from sharing one instant.
        Horloge::avancer(1000);
        c.mesurer([&] { benchmark::DoNotOptimize(bench::executer(vendre(contexte(), v))); });
    }
    rapporterP95(state, c, 15, i);
}

void Cloture(benchmark::State& state)
{
    transport();
    Chrono c;
    int i = 0;
    for (auto _ : state) {
        // The pause keeps the preparation out of the library's own time; the p95 comes from the
        // Chrono, which wraps the closing alone.
        state.PauseTiming();
        // Each run closes a trip of its own, numbered from "20261217100000" upwards by the
        // counter.
        ouvrirCourseBanc(QStringLiteral("2026121710%1").arg(i++, 4, 10, QLatin1Char('0')));
        // Marks all 300 seats occupied again, so each closing starts from the same state whatever
        // the previous one left.
        bdd().execute(QStringLiteral("UPDATE sieges_engins SET etat = 'Occupé', occupant = 'X'"));
        state.ResumeTiming();
        c.mesurer([&] { bench::executer(cloturer(contexte(), QStringLiteral("1500"))); });
    }
    rapporterP95(state, c, 0, sieges);
}
}

int main(int argc, char** argv)
{
    // The direct uploads of a sale go to a closed loopback port and fail at once.
    qputenv("ZOLT_SERVEUR", "http://127.0.0.1:9");
    QCoreApplication app(argc, argv);
    // Set before any benchmark runs, on the same 17 December that ouvrirCourseBanc writes in its
    // row.
    Horloge::fixer(QDateTime(aujourdhui, QTime(9, 30)));
    // A fixed count stops the library from calling a function again with growing counts to find
    // one. VenteTroisServices would otherwise insert its trip, whose number is constant, several
    // times.
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    // The reads are registered ahead of the sale and the closing, which add trips to the month, so
    // the journal is measured on the seeded rows alone.
    enregistrer("journal du mois, 1 500 courses sur 500 000 ventes et 50 000 dépenses (cible p95 < 150 ms)", Journal, 20);
    enregistrer("journal du mois, mêmes sommes groupées par table sur sqlite3 brut", JournalBrutGroupe, 10);
    enregistrer("journal du mois, ses lectures des totaux tenus sur sqlite3 brut", JournalBrutTotaux, 20);
    enregistrer("passagers d'un mois parmi 200 000 (cible p95 < 40 ms)", PassagersDuMois, 30);
    enregistrer("passagers d'un mois, mêmes lignes dans le même ordre sur sqlite3 brut", PassagersDuMoisBrut, 30);
    enregistrer("passagers d'un mois, la lecture de la liste sur sqlite3 brut", PassagersDuMoisBrutListe, 30);
    enregistrer("vente d'un siège avec trois services (cible p95 < 15 ms)", VenteTroisServices, 40);
    enregistrer("clôture d'une course, 300 sièges", Cloture, 10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
