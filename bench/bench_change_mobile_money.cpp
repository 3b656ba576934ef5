// The exchange and mobile-money desk over two years of one merchant: 300,000 cash ledger
// movements (3 branches, 40 cashiers, 4 currencies), 300,000 agent operations and 100,000
// exchange operations. Beside the raw statement on the sqlite3 handle: a cashier's and every
// cashier's balances against a 50 ms p95, a year's home synthesis against 100 ms p95; a month's
// ledger statement and networks report (time, pages, peak memory); a 50,000-row export of the
// ledger to the demo server and its import back (additions, then updates).
#include "change/journal_caisse.h"
#include "change/solde_caisse_change.h"
#include "mesures.h"
#include "mobile_money/dashboard_mobile_money.h"
#include "mobile_money/resaux.h"
#include "serveur_demo.h"
#include "services/caisse_change_service.h"
#include "services/pdf/rendu_pdf.h"
#include <QApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>

using namespace zolt;

namespace {

// These sizes count rows. Agent operations go by threes, so 300,000 rows make 100,000 groups of a
// deposit, a withdrawal and its fee.
const int lignesCaisse = bench::taille("ZOLT_BENCH_CAISSE", 300'000);
const int operationsAgent = bench::taille("ZOLT_BENCH_OPERATIONS_MM", 300'000);
const int operationsChange = bench::taille("ZOLT_BENCH_CHANGES", 100'000);
constexpr int caissiers = 40;
constexpr int succursales = 3;
const QDate premierJour(2025, 1, 1);
// Both ends count, hence the + 1: 729 days from the first to the last make 730 dates.
// `premierJour` has to stay declared above, since constants in one file are initialised in order.
const int jours = int(premierJour.daysTo(QDate(2026, 12, 31))) + 1;
const QList<QByteArray> devises{"FC", "USD", "EURO", "FCFA"};
// The copied period: the last 120 days hold about 50,000 ledger rows.
const QString debutCopie = QStringLiteral("2026-09-03"), finCopie = QStringLiteral("2026-12-31");

// Spreads n rows evenly over the two years, in date order. Row 150,000 of 300,000 gives 150,000 ×
// 730 / 300,000 = 365 days on, so 2026-01-01; the last row gives 729, so 2026-12-31. The product
// is taken in 64 bits because larger sizes from the environment or a longer period could exceed an
// int.
QByteArray jour(int i, int n) { return premierJour.addDays(qint64(i) * jours / n).toString(QStringLiteral("yyyy-MM-dd")).toUtf8(); }
QByteArray caissier(int c) { return "c" + QByteArray::number(c) + "@change.cd"; }
// A cashier keeps one branch for good. Cashier 7 gives 1 + 7 % 3 = 2, so S2, the branch used for
// the session and for the single-balance benchmark.
QByteArray succursale(int c) { return "S" + QByteArray::number(1 + c % succursales); }

// Opens the house, starts the demo server and fills the three large tables and the networks. The
// benchmarks reach it through `bureau()`, so they share one database and see what earlier ones
// left there.
struct Bureau {
    QTemporaryDir dossier;
    // Left running to the end of the process: the benchmarks' statics outlive the application.
    demo::ServeurDemo& serveur = *new demo::ServeurDemo;
    Bureau()
    {
        // The merchant, email and branch given here must match `contexteAdmin()` and the seeded
        // rows of cashier 7; otherwise the queries would find nothing for this cashier.
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S2"}, {"nom", "Caissier 7"}, {"email", "c7@change.cd"}, {"role", "Admin"},
                                      {"entreprise", "Change Express"}, {"adresse", "Kinshasa"}, {"telephone", "0990000000"},
                                      {"gestion_solde_caisse", "oui"}, {"solde_conditionne_sortie", "oui"}, {"internet_only", "non"}});
        QString erreur;
        // A server that does not start ends the process at once, since the export and import could
        // not run without it.
        if (!serveur.demarrer(0, dossier.path() + "/serveur", &erreur)) qFatal("serveur de démonstration : %s", qPrintable(erreur));
        qputenv("ZOLT_SERVEUR", serveur.url().toUtf8());
        // One transaction covers the whole seeding up to the COMMIT below, so SQLite does not
        // commit each of the 700,000 rows by itself.
        bdd().db().exec(QStringLiteral("BEGIN"));
        // Cashier c works in branch S(1 + c % 3); each holds the four currencies, two entries for
        // one outflow; one movement in 97 is deleted.
        bench::insererBrut("INSERT INTO caisse_change (iu, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant, type, reference, libelle, "
                           "date_operation, heure, user, status, etat) VALUES (?, 'M1', ?, ?, ?, ?, ?, ?, ?, ?, 'Mouvement', ?, '10:00:00', ?, ?, 'ok')",
                           lignesCaisse, [](sqlite3_stmt* st, int i) {
                               // A block of 160 rows (40 cashiers × 4 currencies) visits each pair
                               // once, and whole blocks are entries or outflows: two, then one.
                               // For i = 367: cashier 7, USD (367 / 40 = 9, 9 % 4 = 1), block 2,
                               // so an outflow, of 10 + 7 = 17. Tying the direction to the block
                               // gives each pair both entries and outflows.
                               const int c = i % caissiers;
                               const bool sortie = (i / 160) % 3 == 2;
                               // Positions start at 1 and count the question marks alone;
                               // merchant, label, hour and state are literals in the statement.
                               // Adding a placeholder shifts all the positions after it.
                               bench::lierTexte(st, 1, "CC" + QByteArray::number(i));
                               bench::lierTexte(st, 2, succursale(c));
                               bench::lierTexte(st, 3, caissier(c));
                               bench::lierTexte(st, 4, "Caissier " + QByteArray::number(c));
                               bench::lierTexte(st, 5, devises.at((i / caissiers) % 4));
                               bench::lierTexte(st, 6, sortie ? "sortie" : "entree");
                               sqlite3_bind_double(st, 7, 10.0 + i % 90);
                               bench::lierTexte(st, 8, sortie ? "CHANGE_OUT" : "CHANGE_IN");
                               bench::lierTexte(st, 9, "OP" + QByteArray::number(i / 2));
                               bench::lierTexte(st, 10, jour(i, lignesCaisse));
                               bench::lierTexte(st, 11, "Caissier " + QByteArray::number(c));
                               bench::lierTexte(st, 12, i % 97 ? "0" : "1");
                           });
        // Deposits, withdrawals and their fee rows on five networks.
        for (int r = 1; r <= 5; ++r)
            bdd().db().execute(QStringLiteral("INSERT INTO resaux (id, libelle, iu, idm, pourcentage_retrait, status) VALUES (?, ?, ?, 'M1', 2, '0')"),
                               {r, QStringLiteral("Réseau %1").arg(r), QStringLiteral("R%1").arg(r)});
        bench::insererBrut("INSERT INTO operations_mobile_money (reseau, date_operation, operation, montant, devise, id_reseau, iu, user, nom_user, idm, "
                           "idtrans_reseau, montant_retrait, pourcentage_retrait, iu_retrait, id_suc, client, tel_client, status) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 'M1', ?, ?, 2, ?, ?, ?, '0990000001', ?)",
                           operationsAgent, [](sqlite3_stmt* st, int i) {
                               // Three rows in a row form one group k. For i = 5: k = 1 and genre
                               // 2, so the fee of the withdrawal written at i = 4. Agent, network,
                               // currency and transaction number come from k, so the three rows
                               // agree on them.
                               const int k = i / 3, genre = i % 3, agent = k % caissiers;
                               static const QList<QByteArray> genres{"DEPOT", "RETRAIT", "FRAIS DE RETRAIT"};
                               bench::lierTexte(st, 1, "Réseau " + QByteArray::number(1 + k % 5));
                               bench::lierTexte(st, 2, jour(i, operationsAgent));
                               bench::lierTexte(st, 3, genres.at(genre));
                               // A deposit or withdrawal is worth 100 to 499, and its fee a flat
                               // 2.
                               sqlite3_bind_double(st, 4, genre == 2 ? 2.0 : 100.0 + k % 400);
                               // Network and currency repeat every 20 groups and agents every 40,
                               // so an agent stays on one network and one currency: agent 7 is
                               // always on network 3 in USD, for k = 7 as for k = 47.
                               bench::lierTexte(st, 5, devises.at((k / 5) % 4));
                               bench::lierTexte(st, 6, QByteArray::number(1 + k % 5));
                               bench::lierTexte(st, 7, "MM" + QByteArray::number(i));
                               bench::lierTexte(st, 8, caissier(agent));
                               bench::lierTexte(st, 9, "Caissier " + QByteArray::number(agent));
                               bench::lierTexte(st, 10, "TX" + QByteArray::number(k));
                               sqlite3_bind_double(st, 11, genre == 1 ? 100.0 + k % 400 : 0);
                               // The fee points to its withdrawal by key: row MM5 carries MM4.
                               // This holds because the withdrawal is the row just before it.
                               bench::lierTexte(st, 12, genre == 2 ? "MM" + QByteArray::number(i - 1) : QByteArray());
                               bench::lierTexte(st, 13, succursale(agent));
                               bench::lierTexte(st, 14, "Client " + QByteArray::number(k % 5000));
                               // The status depends on k and not on i, so a deleted group loses
                               // its three rows together and no fee outlives its withdrawal.
                               bench::lierTexte(st, 15, k % 89 ? "0" : "1");
                           });
        bench::insererBrut("INSERT INTO operations_changes (date_operation, provenance, restituer, montant_recu, montant_remis, taux_applique, profit, "
                           "devise_profit, user, nom_user, client, tel_client, idm, id_suc, status, iu) "
                           "VALUES (?, ?, ?, ?, ?, 2800, ?, ?, ?, ?, ?, '0990', 'M1', ?, ?, ?)",
                           operationsChange, [](sqlite3_stmt* st, int i) {
                               const int agent = i % caissiers;
                               // The shift is 1, 2 or 3 and never 0 modulo 4, so the two
                               // currencies differ. For i = 5: from USD (5 % 4 = 1) to (5 + 1 + 1)
                               // % 4 = 3, FCFA.
                               const QByteArray de = devises.at(i % 4), vers = devises.at((i + 1 + i / 4 % 3) % 4);
                               // Unlike the two other tables, the date carries an hour, 10 to 17.
                               // Queries on exchange operations therefore need an excluded upper
                               // bound instead of BETWEEN.
                               bench::lierTexte(st, 1, jour(i, operationsChange) + " 1" + QByteArray::number(i % 8) + ":00:00");
                               bench::lierTexte(st, 2, de);
                               bench::lierTexte(st, 3, vers);
                               sqlite3_bind_double(st, 4, 10.0 + i % 90);
                               // The rate of 2800 applies whatever the pair of currencies: the
                               // amounts give the sums something to add and are not realistic
                               // conversions.
                               sqlite3_bind_double(st, 5, (10.0 + i % 90) * 2800);
                               sqlite3_bind_double(st, 6, 5.0 + i % 20);
                               bench::lierTexte(st, 7, vers);
                               bench::lierTexte(st, 8, caissier(agent));
                               bench::lierTexte(st, 9, "Caissier " + QByteArray::number(agent));
                               bench::lierTexte(st, 10, "Client " + QByteArray::number(i % 900));
                               bench::lierTexte(st, 11, succursale(agent));
                               bench::lierTexte(st, 12, i % 101 ? "0" : "1");
                               bench::lierTexte(st, 13, "CH" + QByteArray::number(i));
                           });
        bdd().db().exec(QStringLiteral("COMMIT"));
        // Run once the tables are full, so that SQLite's planner chooses its indexes from the real
        // distribution of the rows, for the application's queries and the raw ones alike.
        bdd().db().exec(QStringLiteral("ANALYZE"));
    }
};

Bureau& bureau()
{
    // Built on the first call, after main has made the QApplication, and before the caller's timed
    // loop.
    static Bureau b;
    return b;
}

// The copy functions take their context as an argument, so it is written out here. It repeats the
// session opened in Bureau, and the two must change together.
ContexteCaisse contexteAdmin() { return ContexteCaisse{false, true, QStringLiteral("M1"), QStringLiteral("c7@change.cd"), QStringLiteral("Caissier 7"), QStringLiteral("S2"), true}; }

// Entries less outflows, deleted rows left out. The text stops inside the WHERE clause so that a
// caller can add a condition on the cashier before `ordreSoldes`; the merchant is then the first
// value bound and the cashier the second.
const QByteArray sqlSoldes = "SELECT id_suc, caissier_iu, caissier_nom, devise, "
                             "COALESCE(SUM(CASE WHEN sens = 'entree' THEN montant ELSE 0 END), 0) - "
                             "COALESCE(SUM(CASE WHEN sens = 'sortie' THEN montant ELSE 0 END), 0) AS solde "
                             "FROM caisse_change WHERE status = '0' AND idm = ?";
// The leading space matters, as this is glued straight onto the condition. With the full seed it
// gives 160 groups for the merchant and 4 for a single cashier.
const QByteArray ordreSoldes = " GROUP BY id_suc, caissier_iu, caissier_nom, devise ORDER BY id_suc, caissier_nom, devise";

// A report's figures: the p95 of its reading, its rows, its pages and the process's peak memory.
void rapporterPdf(benchmark::State& state, const bench::Chrono& lecture, qsizetype lignes, const QByteArray& pdf)
{
    RenduPdf r;
    r.ouvrirOctets(pdf);
    // This is the reading alone; the time the benchmark library reports for the same run also
    // includes making the PDF.
    state.counters["lecture_ms"] = lecture.p95();
    state.counters["lignes"] = double(lignes);
    state.counters["pages"] = r.pages();
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}

// A raw statement's runs: `lire` gives the rows it walked.
template <class F> void brut(benchmark::State& state, F&& lire)
{
    // Seeds before the clock starts, so a raw statement can be run alone through the benchmark
    // filter.
    bureau();
    bench::Chrono c;
    int n = 0;
    for (auto _ : state) c.mesurer([&] { n = lire(); });
    // The 0 takes the place of a target: a raw statement is there for comparison and has none.
    bench::rapporterP95(state, c, 0, n);
}

void SoldesCaissier(benchmark::State& state)
{
    bureau();
    bench::Chrono c;
    qsizetype n = 0;
    // The same filter as the raw statement below: merchant, then cashier. Cashier 7 works in one
    // branch with four currencies, so four balances are expected from the seed.
    for (auto _ : state) c.mesurer([&] { n = SoldeCaisseChangePage::soldesLocaux(QStringLiteral("M1"), QStringLiteral("c7@change.cd")).size(); });
    bench::rapporterP95(state, c, 50, n);
}

void SoldesCaissierBrut(benchmark::State& state)
{
    brut(state, [] { return bench::lignesBrutes(sqlSoldes + " AND caissier_iu = ?" + ordreSoldes, {"M1", "c7@change.cd"}); });
}

void SoldesTous(benchmark::State& state)
{
    bureau();
    bench::Chrono c;
    qsizetype n = 0;
    // The empty cashier lifts the filter, and the target stays at 50 ms although 160 balances are
    // to be summed instead of 4.
    for (auto _ : state) c.mesurer([&] { n = SoldeCaisseChangePage::soldesLocaux(QStringLiteral("M1"), QString()).size(); });
    bench::rapporterP95(state, c, 50, n);
}

void SoldesTousBrut(benchmark::State& state)
{
    brut(state, [] { return bench::lignesBrutes(sqlSoldes + ordreSoldes, {"M1"}); });
}

void SoldeDisponible(benchmark::State& state)
{
    bureau();
    bench::Chrono c;
    double solde = 0;
    for (auto _ : state)
        c.mesurer([&] {
            solde = bdd().transaction([&](Transaction& t) {
                // S2 is the one branch where cashier 7 has movements; any other would give an
                // empty sum and time a query that finds nothing.
                return CaisseChangeService::soldeLocal(t, QStringLiteral("M1"), QStringLiteral("S2"), QStringLiteral("c7@change.cd"), QStringLiteral("USD"));
            });
        });
    bench::rapporterP95(state, c, 5, 1);
    state.counters["solde"] = solde;
}

// Shared by the two variants below: an empty branch takes in all of them, S2 narrows the sums to
// one.
void SyntheseAnnee(benchmark::State& state, const QString& suc)
{
    bureau();
    bench::Chrono c;
    int devisesVues = 0;
    for (auto _ : state)
        c.mesurer([&] {
            const SynthesesAccueil s = DashboardMobileMoney::synthesesLocales(QStringLiteral("M1"), suc, QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31"));
            // The currencies found in three of the sums are counted as a witness that the
            // synthesis was not empty.
            devisesVues = int(s.mmDepot.devises().size() + s.chRecu.devises().size() + s.profit.devises().size());
        });
    bench::rapporterP95(state, c, 100, devisesVues);
}
void SyntheseAnneeToutes(benchmark::State& state) { SyntheseAnnee(state, QString()); }
void SyntheseAnneeSuccursale(benchmark::State& state) { SyntheseAnnee(state, QStringLiteral("S2")); }

// The six sums as the plainest statements over the year's rows.
void SyntheseAnneeBrut(benchmark::State& state)
{
    brut(state, [] {
        int n = 0;
        // Agent operations are dated by day without an hour, so BETWEEN takes in the whole of 31
        // December.
        for (const QByteArray op : {QByteArray("DEPOT"), QByteArray("RETRAIT"), QByteArray("FRAIS DE RETRAIT")})
            n += bench::lignesBrutes("SELECT devise, SUM(montant) FROM operations_mobile_money WHERE status = '0' AND idm = ? AND operation = ? "
                                     "AND date_operation BETWEEN ? AND ? GROUP BY devise",
                                     {"M1", op, "2026-01-01", "2026-12-31"});
        // Each text pairs a currency column with the amount summed under it, and GROUP BY 1 groups
        // by that first column whatever its name. The bound moves to 1 January, excluded:
        // '2026-12-31 17:00:00' sorts after '2026-12-31' and BETWEEN would miss it.
        for (const char* s : {"provenance, SUM(montant_recu)", "restituer, SUM(montant_remis)", "devise_profit, SUM(profit)"})
            n += bench::lignesBrutes(QByteArray("SELECT ") + s + " FROM operations_changes WHERE status = '0' AND idm = ? "
                                                                 "AND date_operation >= ? AND date_operation < ? GROUP BY 1",
                                     {"M1", "2026-01-01", "2027-01-01"});
        return n;
    });
}

void RapportCaisseMois(benchmark::State& state)
{
    bureau();
    bench::Chrono lecture;
    QByteArray pdf;
    qsizetype n = 0;
    for (auto _ : state) {
        DonneesRapportCaisse d;
        // The clock surrounds the reading alone, to be set against the raw statements; the PDF
        // made below counts in the benchmark's overall time. Both empty arguments leave their
        // filter open, so the report takes in all branches and cashiers.
        lecture.mesurer([&] { d = JournalCaisse::rapportLocal(QStringLiteral("M1"), QString(), QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31"), QString()); });
        n = d.mouvements.size();
        pdf = JournalCaisse::rapportPdf({QStringLiteral("Change Express"), QStringLiteral("Kinshasa"), QStringLiteral("0990000000")}, QStringLiteral("Tous"),
                                        QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31"), d, QStringLiteral("Toutes les succursales"));
    }
    rapporterPdf(state, lecture, n, pdf);
}

void RapportCaisseMoisBrut(benchmark::State& state)
{
    brut(state, [] {
        // The report needs two readings. This first one sums what came before the month, strictly
        // before the 1st, to give the opening balance by currency; the second lists the month
        // itself. No day is counted in both.
        int n = bench::lignesBrutes("SELECT devise, SUM(CASE WHEN sens = 'entree' THEN montant ELSE 0 END) - SUM(CASE WHEN sens = 'sortie' THEN montant ELSE 0 END) "
                                    "FROM caisse_change WHERE status = '0' AND idm = ? AND date_operation < ? GROUP BY devise",
                                    {"M1", "2026-12-01"});
        n += bench::lignesBrutes("SELECT * FROM caisse_change WHERE status = '0' AND idm = ? AND date_operation BETWEEN ? AND ? "
                                 "ORDER BY date_operation, heure, id",
                                 {"M1", "2026-12-01", "2026-12-31"});
        return n;
    });
}

void RapportReseauxMois(benchmark::State& state)
{
    bureau();
    bench::Chrono lecture;
    QByteArray pdf;
    qsizetype n = 0;
    for (auto _ : state) {
        QList<QVariantMap> ops;
        // Timed apart from the PDF, as in the ledger report, so that the p95 compares with the raw
        // reading of the same month.
        lecture.mesurer([&] { ops = ReseauxPage::operationsRapportLocal(QStringLiteral("M1"), QString(), QStringLiteral("2026-12-01"), QStringLiteral("2026-12-31"), QStringLiteral("tous")); });
        n = ops.size();
        pdf = ReseauxPage::rapportOperationsPdf(ops, QDate(2026, 12, 1), QDate(2026, 12, 31), QStringLiteral("2026-12-31 18:00:00"));
    }
    rapporterPdf(state, lecture, n, pdf);
}

void RapportReseauxMoisBrut(benchmark::State& state)
{
    brut(state, [] {
        // Takes all the columns of the month's rows, in the order of the report: by day, then by
        // id to settle the many operations of one day.
        return bench::lignesBrutes("SELECT * FROM operations_mobile_money WHERE status = '0' AND idm = ? AND date_operation BETWEEN ? AND ? "
                                   "ORDER BY date_operation ASC, id ASC",
                                   {"M1", "2026-12-01", "2026-12-31"});
    });
}

// The period's rows go to the demo server in batches of 400, each answered before the next: the
// export sends the rows waiting to go up, so every row of the period is first made one.
void ExportJournal(benchmark::State& state)
{
    bureau();
    BilanCopie b;
    for (auto _ : state) {
        state.PauseTiming();
        // Done with the timing paused and before each iteration, as an export that succeeded may
        // leave nothing waiting. There is no condition on the status, so deleted movements are
        // marked too.
        bdd().db().execute(QStringLiteral("UPDATE caisse_change SET etat = 'no' WHERE idm = 'M1' AND date_operation BETWEEN ? AND ?"), {debutCopie, finCopie});
        state.ResumeTiming();
        const auto r = bench::executer(JournalCaisse::exporter(contexteAdmin(), debutCopie, finCopie));
        // An empty result ends the process: the row counts would mean nothing, and the imports
        // that follow would have no copy to fetch.
        if (!r) qFatal("export sans ligne");
        b = *r;
    }
    state.counters["ajouts"] = b.ajouts;
    state.counters["majs"] = b.majs;
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}

void ExportJournalBrut(benchmark::State& state)
{
    // The period is read without a condition on the status, like the marking in ExportJournal.
    // With the full seed that is about 120 × 300,000 / 730, or 49,300 rows.
    brut(state, [] { return bench::lignesBrutes("SELECT * FROM caisse_change WHERE idm = ? AND date_operation BETWEEN ? AND ?", {"M1", debutCopie.toUtf8(), finCopie.toUtf8()}); });
}

// The server's copy of the period comes back: first into a ledger that lost those rows (every
// row added), then again (every row known: its status taken).
void ImportJournal(benchmark::State& state, bool vider)
{
    // Relies on ExportJournal having run before: the server starts empty, and with `vider` the
    // local rows are deleted before the server's copy is asked for.
    bureau();
    BilanCopie b;
    for (auto _ : state) {
        state.PauseTiming();
        // Known rows whose upload is done take the server's status; a pending one would keep its own.
        bdd().db().execute(vider ? QStringLiteral("DELETE FROM caisse_change WHERE idm = 'M1' AND date_operation BETWEEN ? AND ?")
                                 : QStringLiteral("UPDATE caisse_change SET etat = 'ok' WHERE idm = 'M1' AND date_operation BETWEEN ? AND ?"),
                           {debutCopie, finCopie});
        state.ResumeTiming();
        b = bench::executer(JournalCaisse::importer(contexteAdmin(), debutCopie, finCopie));
    }
    // The two counters tell which path was taken: additions after the delete, updates when the
    // rows were already known. They come from the last iteration.
    state.counters["ajouts"] = b.ajouts;
    state.counters["majs"] = b.majs;
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}
void ImportJournalAjouts(benchmark::State& state) { ImportJournal(state, true); }
void ImportJournalMajs(benchmark::State& state) { ImportJournal(state, false); }

// The same number of rows written straight into the table in one transaction.
void ImportJournalBrut(benchmark::State& state)
{
    bureau();
    bench::Chrono c;
    // Fixed at about the size of the copied period, so it does not follow a change of
    // ZOLT_BENCH_CAISSE.
    const int n = 50'000;
    for (auto _ : state)
        c.mesurer([&] {
            bdd().db().exec(QStringLiteral("BEGIN"));
            // The rows belong to merchant M2, while the other ledger queries here filter on M1.
            bench::insererBrut("INSERT INTO caisse_change (iu, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant, type, reference, libelle, "
                               "date_operation, heure, user, status) VALUES (?, 'M2', 'S1', 'x@y', 'X', 'USD', 'entree', 10, 'INITIAL', '', 'Brut', "
                               "'2026-12-01', '10:00:00', 'X', '0')",
                               n, [](sqlite3_stmt* st, int i) { bench::lierTexte(st, 1, "BR" + QByteArray::number(i)); });
            // Undoing the insert lets the next iteration write the same BR keys into the same
            // table. The time measured is thus that of the writing and the rollback, without a
            // commit.
            bdd().db().exec(QStringLiteral("ROLLBACK"));
        });
    bench::rapporterP95(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, as that is when Qt loads its platform plugin; it
    // lets the bench run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::enregistrerMs("caisse, soldes d'un caissier", SoldesCaissier, 50);
    bench::enregistrerMs("caisse, soldes d'un caissier (sqlite3 brut)", SoldesCaissierBrut, 50);
    bench::enregistrerMs("caisse, soldes de tous les caissiers", SoldesTous, 20);
    bench::enregistrerMs("caisse, soldes de tous les caissiers (sqlite3 brut)", SoldesTousBrut, 20);
    bench::enregistrerMs("caisse, solde disponible d'un caissier", SoldeDisponible, 100);
    bench::enregistrerMs("accueil, synthèse d'une année, toutes succursales", SyntheseAnneeToutes, 20);
    bench::enregistrerMs("accueil, synthèse d'une année, une succursale", SyntheseAnneeSuccursale, 20);
    bench::enregistrerMs("accueil, synthèse d'une année (sqlite3 brut)", SyntheseAnneeBrut, 20);
    bench::enregistrerMs("caisse, rapport PDF d'un mois, tous les caissiers", RapportCaisseMois, 1);
    bench::enregistrerMs("caisse, rapport d'un mois (sqlite3 brut)", RapportCaisseMoisBrut, 10);
    bench::enregistrerMs("réseaux, rapport PDF d'un mois", RapportReseauxMois, 1);
    bench::enregistrerMs("réseaux, rapport d'un mois (sqlite3 brut)", RapportReseauxMoisBrut, 10);
    // The export has to stay ahead of the two imports, since it fills the server they read from.
    // The import of new rows comes next and puts back what it deleted, which leaves the ledger
    // whole for the import of known rows.
    bench::enregistrerMs("caisse, export de 50 000 lignes vers le serveur", ExportJournal, 1);
    bench::enregistrerMs("caisse, export de 50 000 lignes (lecture sqlite3 brute)", ExportJournalBrut, 5);
    bench::enregistrerMs("caisse, import de 50 000 lignes, toutes nouvelles", ImportJournalAjouts, 1);
    bench::enregistrerMs("caisse, import de 50 000 lignes, toutes connues", ImportJournalMajs, 1);
    bench::enregistrerMs("caisse, écriture de 50 000 lignes (sqlite3 brut)", ImportJournalBrut, 3);
    // QApplication has already taken its own options out of argv; what remains goes to the
    // benchmark library, whose filter then applies to the benchmarks registered above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
