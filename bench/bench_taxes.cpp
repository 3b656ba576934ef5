// The tax collection of a merchant with five branches over two years: 500,000 payments, 2,000
// tax items under 40 services and 50,000 taxpayers. The home's ten-second refresh against a 30 ms
// p95 target, its charts and its operations sheet against 150 ms, a keystroke of the taxpayer
// search against 20 ms, and a year's collection report (time, pages, peak memory), each beside
// the same statement run straight on sqlite3.
#include "mesures.h"
#include "plateforme/horloge.h"
#include "services/pdf/rendu_pdf.h"
#include "taxes/contribuables_taxes_screen.h"
#include "taxes/dashboard_taxes.h"
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

using namespace zolt;

namespace {

// The seeding derives rows from these counts by remainders, so none of them may be zero.
const int paiements = bench::taille("ZOLT_BENCH_PAIEMENTS", 500'000);
const int libelles = bench::taille("ZOLT_BENCH_LIBELLES", 2'000);
const int contribuables = bench::taille("ZOLT_BENCH_CONTRIBUABLES", 50'000);
// Services are handed out by i % 40, so the default 2,000 items give each service exactly 50.
const int services = 40;

const QStringList prenoms{"Amani", "Bola", "Chantal", "Didier", "Esther", "Fiston", "Grace", "Héritier", "Iris", "Jonas", "Kevin", "Léa", "Mbala",
                          "Nadine", "Olivier", "Patience", "Rachel", "Serge", "Tresor", "Yannick"};
const QStringList noms{"Kabila", "Lukusa", "Mbuyi", "Ngoy", "Ilunga", "Kasongo", "Tshibangu", "Mutombo", "Kalala", "Banza", "Mwamba", "Kapinga",
                       "Lumbala", "Nkulu", "Odia", "Pembe", "Sefu", "Tambwe", "Umba", "Wembo", "Yav", "Zola", "Bakajika", "Dimandja"};

// Fills the tables in the order services, items, taxpayers, payments. Rows refer to one another by
// text keys rebuilt from the row number (SRV, LIB, C), so a change to one formula must be made
// wherever that key is written.
struct Collecte {
    QTemporaryDir dossier;
    Collecte()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent 1"}, {"email", "agent1@taxes.cd"}, {"role", "Admin"},
                                      {"nomsuccursale", "Gombe"}, {"entreprise", "Mairie de Gombe"}, {"devise", "FC"}});
        // The payments end on this same day, and the raw statements below name it as a literal.
        // All of them must move together, or the day's figures would come out empty.
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
        // A single transaction around the four fills, so SQLite does not commit after each of more
        // than half a million rows.
        bdd().transaction([](Transaction&) {
            bench::insererBrut("INSERT INTO services_taxes (nom_service, iu, idm, id_suc, status) VALUES (?, ?, 'M1', 'S1', '0')", services,
                               [](sqlite3_stmt* st, int i) {
                                   bench::lierTexte(st, 1, QStringLiteral("Service %1").arg(i).toUtf8());
                                   bench::lierTexte(st, 2, QStringLiteral("SRV%1").arg(i).toUtf8());
                               });
            bench::insererBrut("INSERT INTO libelles_taxes (libelle, iu_service_taxe, montant, devise, iu, idm, id_suc, status) VALUES (?, ?, ?, ?, ?, 'M1', 'S1', '0')",
                               libelles, [](sqlite3_stmt* st, int i) {
                                   bench::lierTexte(st, 1, QStringLiteral("Taxe %1").arg(i).toUtf8());
                                   bench::lierTexte(st, 2, QStringLiteral("SRV%1").arg(i % services).toUtf8());
                                   // Remainder and product bind tighter than the sum: amounts go
                                   // from 500 to 2,400 in steps of 100.
                                   sqlite3_bind_double(st, 3, 500 + i % 20 * 100);
                                   // One item in four is in USD. The payments apply the same test
                                   // to their item number, so a payment has its item's currency.
                                   bench::lierTexte(st, 4, i % 4 ? "FC" : "USD");
                                   bench::lierTexte(st, 5, QStringLiteral("LIB%1").arg(i).toUtf8());
                               });
            bench::insererBrut("INSERT INTO contribuables (nom_contribuable, categorie, code_contribuable, telephone, adresse, idm, id_suc, status, iu) "
                               "VALUES (?, 'Commerçant', ?, ?, 'Avenue du marché', 'M1', ?, '0', ?)",
                               contribuables, [](sqlite3_stmt* st, int i) {
                                   // The name changes with each row and the first name every 24
                                   // rows: i = 146 takes name 2 and first name 6. That makes 480
                                   // pairs, and the number at the end keeps the full names
                                   // distinct.
                                   bench::lierTexte(st, 1, (noms.at(i % noms.size()) + QLatin1Char(' ') + prenoms.at(i / noms.size() % prenoms.size()) +
                                                            QStringLiteral(" %1").arg(i))
                                                               .toUtf8());
                                   bench::lierTexte(st, 2, QStringLiteral("C%1").arg(100000 + i).toUtf8());
                                   // With the default count the part after 08 runs from 10000000
                                   // to 10349993, so all numbers have ten digits, differ from each
                                   // other and begin with 0810.
                                   bench::lierTexte(st, 3, QStringLiteral("08%1").arg(10000000 + i * 7).toUtf8());
                                   bench::lierTexte(st, 4, QStringLiteral("S%1").arg(1 + i % 5).toUtf8());
                                   bench::lierTexte(st, 5, QStringLiteral("CT%1").arg(i).toUtf8());
                               });
            // Two years of payments, the newest on the benchmark's day.
            const QDate fin(2026, 12, 18);
            bench::insererBrut("INSERT INTO operations_paiement_taxes (date_operation, heure, libelle_taxes, iu_libelle_taxes, iu_service_taxes, idm, id_suc, "
                               "montant, devise, user, nom_user, mode_paiement, iu, code_contribuable, nom_contribuable, tel_contribuable, status, nom_service) "
                               "VALUES (?, ?, ?, ?, ?, 'M1', ?, ?, ?, ?, ?, ?, ?, ?, ?, '0810000000', ?, ?)",
                               paiements, [&fin](sqlite3_stmt* st, int i) {
                                   // Item, service, amount and currency all follow from lib, so a
                                   // payment agrees with its item. Row 2003 gives item 3, service
                                   // SRV3, 800 FC, branch S4, at 08:23:00.
                                   const int lib = i % libelles;
                                   // As 5 divides 25, an agent collects in a single branch: agent
                                   // 7 falls in S3 each time.
                                   const int agent = i % 25;
                                   // Offsets 0 to 729 reach back to 2024-12-19. At the default
                                   // size the newest 680 days get 685 payments each and the oldest
                                   // 50 get 684.
                                   bench::lierTexte(st, 1, fin.addDays(-(i % 730)).toString(QStringLiteral("yyyy-MM-dd")).toUtf8());
                                   // Hours run from 07 to 17. Both parts are padded to two digits
                                   // so that sorting the text, as the operations statements do,
                                   // sorts by time.
                                   bench::lierTexte(st, 2, QStringLiteral("%1:%2:00").arg(7 + i % 11, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).toUtf8());
                                   bench::lierTexte(st, 3, QStringLiteral("Taxe %1").arg(lib).toUtf8());
                                   bench::lierTexte(st, 4, QStringLiteral("LIB%1").arg(lib).toUtf8());
                                   bench::lierTexte(st, 5, QStringLiteral("SRV%1").arg(lib % services).toUtf8());
                                   bench::lierTexte(st, 6, QStringLiteral("S%1").arg(1 + i % 5).toUtf8());
                                   sqlite3_bind_double(st, 7, 500 + lib % 20 * 100);
                                   bench::lierTexte(st, 8, lib % 4 ? "FC" : "USD");
                                   bench::lierTexte(st, 9, QStringLiteral("agent%1@taxes.cd").arg(agent).toUtf8());
                                   bench::lierTexte(st, 10, QStringLiteral("Agent %1").arg(agent).toUtf8());
                                   bench::lierTexte(st, 11, i % 3 ? "Cash" : "MPESA");
                                   // These keys begin with 2 and have 13 padded digits. The
                                   // payments added during the refresh benchmark begin with 3, so
                                   // they can't collide with them.
                                   bench::lierTexte(st, 12, QStringLiteral("2%1").arg(i, 13, 10, QLatin1Char('0')).toUtf8());
                                   bench::lierTexte(st, 13, QStringLiteral("C%1").arg(100000 + i % contribuables).toUtf8());
                                   bench::lierTexte(st, 14, QStringLiteral("Contribuable %1").arg(i % contribuables).toUtf8());
                                   // One payment in 97 has status 1, which the statements
                                   // filtering on status 0 must leave out.
                                   bench::lierTexte(st, 15, i % 97 ? "0" : "1");
                                   bench::lierTexte(st, 16, QStringLiteral("Service %1").arg(lib % services).toUtf8());
                               });
        });
    }
};

Collecte& collecte()
{
    // Filled on the first call, then shared by all the benchmarks, so a row that one of them adds
    // is seen by those that run after it.
    static Collecte c;
    return c;
}

// The administrator's home, shown, once its first loads are done.
DashboardTaxesScreen& accueil()
{
    collecte();
    // One screen serves several benchmarks, so a benchmark that changes its period affects the
    // next ones. It is held by pointer and not deleted here, so its destructor does not run at
    // exit, after the QApplication of main is gone.
    static DashboardTaxesScreen* e = [] {
        auto* d = new DashboardTaxesScreen;
        d->resize(1366, 800);
        d->show();
        // Lets the loads advance through the event loop, which they need to finish. The bound of
        // 20,000 turns ends the wait even if demarre() never turns true.
        for (int i = 0; i < 20000 && !d->demarre(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The timer's own ticks would land inside the measures.
        d->minuterie()->stop();
        return d;
    }();
    return *e;
}

void Rafraichissement(benchmark::State& state)
{
    auto& e = accueil();
    bench::Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            bench::executer(e._refreshTick());
            // Inside the measure on purpose: the events the tick has queued, such as repaints, are
            // part of what the user waits for.
            QCoreApplication::processEvents();
        });
    bench::rapporterP95(state, c, 30, qint64(e.totaux().size()));
}

// A tick after a payment of the day: its totals moved, the page is built again.
void RafraichissementApresPaiement(benchmark::State& state)
{
    auto& e = accueil();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state) {
        // Done before the measure starts, so the write itself is not timed. The row carries the
        // clock's day and status 0, which moves the day's FC total by 100 before each tick.
        bdd().insert(QStringLiteral("operations_paiement_taxes"),
                     {{QStringLiteral("iu"), QStringLiteral("3%1").arg(++n, 13, 10, QLatin1Char('0'))}, {QStringLiteral("idm"), QStringLiteral("M1")},
                      {QStringLiteral("id_suc"), QStringLiteral("S1")}, {QStringLiteral("date_operation"), QStringLiteral("2026-12-18")},
                      {QStringLiteral("montant"), 100.0}, {QStringLiteral("devise"), QStringLiteral("FC")}, {QStringLiteral("status"), QStringLiteral("0")}});
        c.mesurer([&] {
            bench::executer(e._refreshTick());
            QCoreApplication::processEvents();
        });
    }
    bench::rapporterP95(state, c, 30, qint64(e.totaux().size()));
}

void RafraichissementBrut(benchmark::State& state)
{
    collecte();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // n keeps the number of currencies found; the results of the three counts below are
            // read and dropped.
            n = bench::lignesBrutes("SELECT devise, SUM(montant) AS total FROM operations_paiement_taxes WHERE idm = ? AND date_operation BETWEEN ? AND ? "
                                    "AND status = '0' GROUP BY devise",
                                    {"M1", "2026-12-18", "2026-12-18"});
            // A table name can't be a bound parameter, so it is joined into the text. The names
            // come from this fixed list.
            for (const char* t : {"services_taxes", "libelles_taxes", "contribuables"})
                bench::lignesBrutes(QByteArray("SELECT COUNT(*) AS c FROM ") + t + " WHERE idm = ? AND status = '0'", {"M1"});
        });
    bench::rapporterP95(state, c, 0, n);
}

// The ring per service over the home's period (the month) and the monthly trend of all years.
void Graphiques(benchmark::State& state)
{
    auto& e = accueil();
    // Set before timing. It is put back to the day at the end because the screen is shared: left
    // on the month, it would change what later benchmarks load.
    e.setPeriode(QStringLiteral("month"));
    bench::Chrono c;
    for (auto _ : state)
        c.mesurer([&] {
            bench::executer(e._loadPieData());
            bench::executer(e._loadLineData());
            QStringList mois;
            // repartition and tendance turn the loaded rows into chart data. Keeping their results
            // stops the compiler from dropping the calls, so the measure covers that work too.
            benchmark::DoNotOptimize(DashboardTaxesScreen::repartition(e.pieData()));
            benchmark::DoNotOptimize(DashboardTaxesScreen::tendance(e.lineData(), mois));
        });
    e.setPeriode(QStringLiteral("day"));
    bench::rapporterP95(state, c, 150, qint64(e.pieData().size() + e.lineData().size()));
}

// The charts' statements on the raw handle: the month's ring, then the trend from the day totals
// the database keeps; with `sommes`, the trend summed over every payment as it was before.
void mesurerGraphiquesBruts(benchmark::State& state, bool sommes)
{
    collecte();
    // Both variants yield the columns jour, devise and total and take one idm parameter, so the
    // monthly statement wraps either one unchanged. The first reads all the payments to build its
    // day totals, the second reads them ready made.
    const QByteArray jours = sommes ? "SELECT date_operation AS jour, devise, SUM(montant) AS total FROM operations_paiement_taxes WHERE idm = ? AND status = '0' "
                                      "GROUP BY date_operation, devise"
                                    : "SELECT jour, devise, montant AS total FROM taxes_par_jour WHERE idm = ?";
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // The service's current name wins, and the name stored on the payment serves when no
            // service matches. An empty currency becomes null through NULLIF and then FC. Grouping
            // by position means these computed columns, whose names also belong to stored ones.
            n = bench::lignesBrutes("SELECT COALESCE((SELECT s.nom_service FROM services_taxes s WHERE s.iu = o.iu_service_taxes LIMIT 1), o.nom_service) AS nom_service, "
                                    "COALESCE(NULLIF(o.devise, ''), 'FC') AS devise, SUM(o.montant) AS total FROM operations_paiement_taxes o "
                                    "WHERE o.idm = ? AND o.date_operation BETWEEN ? AND ? AND o.status = '0' GROUP BY 1, 2 ORDER BY total DESC",
                                    {"M1", "2026-12-01", "2026-12-18"});
            // The first seven characters of a day are its month: 2026-12-18 gives 2026-12. Summing
            // day totals by month gives the same amounts as summing the payments themselves.
            n += bench::lignesBrutes("SELECT substr(jour, 1, 7) AS mois, COALESCE(NULLIF(devise, ''), 'FC') AS devise, SUM(total) AS total FROM (" + jours +
                                         ") GROUP BY 1, 2 ORDER BY 1",
                                     {"M1"});
        });
    bench::rapporterP95(state, c, 0, n);
}

void GraphiquesBrut(benchmark::State& state) { mesurerGraphiquesBruts(state, false); }
void GraphiquesSommesBrut(benchmark::State& state) { mesurerGraphiquesBruts(state, true); }

// The sheet's latest 200 payments of the year.
void FeuilleOperations(benchmark::State& state)
{
    auto& e = accueil();
    // Chosen once, outside the measure, so the loop times the loading alone.
    e.choisirPeriodeOps(QStringLiteral("year"));
    bench::Chrono c;
    for (auto _ : state) c.mesurer([&] { bench::executer(e._loadOps()); });
    bench::rapporterP95(state, c, 150, qint64(e.ops().size()));
}

void FeuilleOperationsBrut(benchmark::State& state)
{
    collecte();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // BETWEEN includes both ends. The limit applies after the sort, and the last day alone
            // holds several hundred payments at the default size, so the 200 rows returned all
            // come from 2026-12-18.
            n = bench::lignesBrutes("SELECT o.*, (SELECT s.nom_service FROM services_taxes s WHERE s.iu = o.iu_service_taxes LIMIT 1) AS nom_service "
                                    "FROM operations_paiement_taxes o WHERE o.idm = ? AND o.date_operation BETWEEN ? AND ? AND o.status = '0' "
                                    "ORDER BY o.date_operation DESC, o.heure DESC LIMIT 200",
                                    {"M1", "2026-01-01", "2026-12-18"});
        });
    bench::rapporterP95(state, c, 0, n);
}

// A name typed letter by letter in the taxpayers' search, then cleared.
void RechercheContribuable(benchmark::State& state)
{
    collecte();
    // Built on the first call and reused, so loading the taxpayers stays out of the measures.
    static ContribuablesTaxesScreen* e = [] {
        auto* s = new ContribuablesTaxesScreen;
        s->resize(1366, 800);
        s->show();
        // Waits for the list to be loaded, since a search typed before that would filter an
        // incomplete one. The number of turns is bounded.
        for (int i = 0; i < 20000 && s->chargement(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return s;
    }();
    QLineEdit* champ = nullptr;
    // Hidden fields are passed over; if several are visible, the last one found is used.
    for (auto* l : e->findChildren<QLineEdit*>())
        if (l->isVisible()) champ = l;
    // Fourteen steps, each measured by itself: a name that narrows the list, a clearing, a
    // telephone prefix, and a clearing again. Ending on the empty text means each pass starts from
    // the full list.
    const QStringList frappes{"m", "mb", "mbu", "mbuy", "mbuyi", "mbuyi ", "mbuyi g", "mbuyi gr", "", "0", "08", "081", "0810", ""};
    bench::Chrono c;
    qint64 affiches = 0;
    for (auto _ : state)
        for (const QString& t : frappes)
            c.mesurer([&] {
                champ->setText(t);
                // Work that the keystroke leaves in the event queue is run here, so it counts in
                // the time of that keystroke.
                QCoreApplication::processEvents();
                // Keeps the largest number shown over all the steps, not that of the last one.
                affiches = qMax(affiches, qint64(e->affiches().size()));
            });
    state.counters["contribuables"] = double(e->tous().size());
    bench::rapporterP95(state, c, 20, affiches);
}

void RechercheContribuableBrut(benchmark::State& state)
{
    collecte();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // A pattern that starts with a wildcard can't use an index on the column, so SQLite
            // tests the merchant's taxpayers one by one. This matches the single step mbu, not the
            // whole typed sequence.
            n = bench::lignesBrutes("SELECT * FROM contribuables WHERE idm = ? AND status = '0' AND (lower(nom_contribuable) LIKE ? OR lower(code_contribuable) LIKE ? "
                                    "OR telephone LIKE ?) ORDER BY nom_contribuable",
                                    {"M1", "%mbu%", "%mbu%", "%mbu%"});
        });
    bench::rapporterP95(state, c, 0, n);
}

// The collection report of the year 2026, every agent.
void RapportAnnee(benchmark::State& state)
{
    auto& e = accueil();
    // Runs what earlier benchmarks left in the queue before the memory is read, so it does not
    // weigh on this report's figures.
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
    // The peak is reset before the starting level is read, so the two counters describe this
    // benchmark and not the ones before it.
    bench::repartirPointeMemoire();
    const double depart = bench::memoireMo();
    for (auto _ : state) {
        bench::executer(e._generateRapportPdf(QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"), QString()));
        // The events left behind by the report are handled with the clock stopped, so the time
        // covers its generation alone.
        state.PauseTiming();
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    // The peak is read before the check below loads the document to count its pages.
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
    state.counters["depart_Mo"] = depart;
    // Printed beside the measured peak for comparison; nothing here fails when it is exceeded.
    state.counters["cible_Mo"] = 150;
    // Reads back the file of the last report generated; its bytes give both the page count and the
    // size.
    QFile f(e.dernierRapport());
    f.open(QIODevice::ReadOnly);
    const QByteArray pdf = f.readAll();
    RenduPdf r;
    r.ouvrirOctets(pdf);
    state.counters["pages"] = r.pages();
    state.counters["Mo_pdf"] = double(pdf.size()) / (1024 * 1024);
}

void RapportAnneeBrut(benchmark::State& state)
{
    collecte();
    // Resets the peak after collecte(), so the memory used to fill the tables is not counted.
    bench::repartirPointeMemoire();
    const double depart = bench::memoireMo();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            bench::lignesBrutes("SELECT devise, SUM(montant) AS total, COUNT(*) AS nb FROM operations_paiement_taxes WHERE idm = ? AND date_operation BETWEEN ? AND ? "
                                "AND status = '0' GROUP BY devise",
                                {"M1", "2026-01-01", "2026-12-31"});
            // No LIMIT here, unlike the operations sheet: the whole year is read. By default that
            // is 352 days of 685 seeded payments, 241,120 rows before the status filter.
            n = bench::lignesBrutes("SELECT o.*, (SELECT s.nom_service FROM services_taxes s WHERE s.iu = o.iu_service_taxes LIMIT 1) AS nom_service "
                                    "FROM operations_paiement_taxes o WHERE o.idm = ? AND o.date_operation BETWEEN ? AND ? AND o.status = '0' "
                                    "ORDER BY o.date_operation DESC, o.heure DESC",
                                    {"M1", "2026-01-01", "2026-12-31"});
        });
    bench::rapporterP95(state, c, 0, n);
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
    state.counters["depart_Mo"] = depart;
}
}

int main(int argc, char** argv)
{
    // Must come before QApplication, which reads the platform when it is built. A value already
    // set is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing here is online: a call the screens make on their own finds no server at once.
    if (qEnvironmentVariableIsEmpty("ZOLT_SERVEUR")) qputenv("ZOLT_SERVEUR", "http://127.0.0.1:9");
    QApplication app(argc, argv);
    bench::enregistrerMs("taxes, rafraîchissement de 10 s", Rafraichissement, 100);
    // This one leaves its added payments in the shared database, so the benchmarks registered
    // below it read slightly more rows than those above.
    bench::enregistrerMs("taxes, rafraîchissement de 10 s après un paiement", RafraichissementApresPaiement, 50);
    bench::enregistrerMs("taxes, rafraîchissement de 10 s (sqlite3 brut)", RafraichissementBrut, 100);
    bench::enregistrerMs("taxes, graphiques (mois et tendance)", Graphiques, 30);
    bench::enregistrerMs("taxes, graphiques (sqlite3 brut)", GraphiquesBrut, 30);
    // Fewer runs than the two chart lines above, as each one sums the whole payment table again.
    bench::enregistrerMs("taxes, graphiques, tendance sommée sur les paiements (sqlite3 brut)", GraphiquesSommesBrut, 10);
    bench::enregistrerMs("taxes, feuille des opérations de l'année", FeuilleOperations, 50);
    bench::enregistrerMs("taxes, feuille des opérations (sqlite3 brut)", FeuilleOperationsBrut, 50);
    bench::enregistrerMs("taxes, frappe dans la recherche des contribuables", RechercheContribuable, 5);
    bench::enregistrerMs("taxes, recherche des contribuables (sqlite3 brut)", RechercheContribuableBrut, 20);
    // The two report benchmarks have the lowest counts, since each run goes through a full year of
    // payments.
    bench::enregistrerMs("taxes, rapport d'une année", RapportAnnee, 1);
    bench::enregistrerMs("taxes, rapport d'une année (sqlite3 brut)", RapportAnneeBrut, 3);
    // Takes the library's own options out of argv. The registrations above only declare the
    // benchmarks; nothing is filled or measured until the next call runs them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
