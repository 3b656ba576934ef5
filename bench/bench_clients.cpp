// Customers and their credit over 20,000 customers, 500,000 sale lines, 150,000 collection
// tickets and 50,000 loyalty rows: one customer's 5,000 unpaid invoices (target p95 under
// 50 ms) beside the same two reads through raw sqlite3, a payment that settles all of them
// (under 1 s, undone after each run) and the one-time repair of every customer's cached totals;
// the customers screen's list and search over the same store.
#include "mesures.h"
#include "clients/gestion_clients_state.h"
#include "plateforme/horloge.h"
#include "services/credit_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/sqlite_db.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>
#include <stdexcept>

using namespace zolt;
using zolt::bench::Chrono;

namespace {

// The counts fix the shape of the store and some later numbers rest on them. The big customer
// takes 5,000 x 2 = 10,000 of the 500,000 sale lines; the other 490,000, at four per invoice, make
// 122,500 invoices, F0 to F122499. The literal 122'500 in the ticket loop is that number, so it
// must follow a change here.
constexpr int clients = 20'000;
constexpr int lignesVentes = 500'000;
constexpr int tickets = 150'000;
constexpr int fidelite = 50'000;
constexpr int facturesDuGrosClient = 5'000;
// Must stay equal to nomClient(0): the seeding creates the customer's row through nomClient and
// its invoices through this constant.
const QString grosClient = QStringLiteral("Client 00000");

// Pads to five digits, so 42 gives "Client 00042"; the names keep one length up to 99,999
// customers.
QString nomClient(int i) { return QStringLiteral("Client %1").arg(i, 5, 10, QLatin1Char('0')); }

// The big customer owes 5,000 invoices of two lines each, partly paid; the other lines are
// invoices of four lines spread over every customer, one in ten on credit.
struct Magasin {
    // Holds the database's directory and deletes it when destroyed, so it has to live as long as
    // the store is read.
    QTemporaryDir dossier;
    Magasin()
    {
        // M1 and S1 are the values written in the idm and id_suc columns of every seeded row;
        // changing one side alone would leave the reads without rows.
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"devise", "FC"}, {"taux", "2800"},
                                      {"internet_only", "non"}});
        // One transaction for all 720,000 rows: SQLite would otherwise commit after each insert.
        DatabaseService::instance().transaction([](Transaction& t) {
            auto& db = t.db();
            // Every customer starts closed with zero totals, even those given credit invoices
            // below, which leaves the repair real totals to work out.
            for (int i = 0; i < clients; ++i)
                db.execute(QStringLiteral("INSERT INTO clients (client, tel, idm, id_suc, montant, montant_paye, montant_restant, status_commande, devise, iu)"
                                          " VALUES (?, ?, 'M1', 'S1', 0, 0, 0, 'clos', 'FC', ?)"),
                           {nomClient(i), QStringLiteral("08%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("C%1").arg(i)});
            const QString vente = QStringLiteral("INSERT INTO ventes (produit, qte, pv, tot_pv, tva, remise, devise, date_operation, client, facture,"
                                                 " idm, id_suc, status, delete_time, iu) VALUES (?, 1, ?, ?, 0, 0, ?, ?, ?, ?, 'M1', 'S1', ?, 'no', ?)");
            // Shared by both invoice loops: it numbers the lines V0, V1 and so on without a
            // repeat, and makes the big customer's lines count towards the 500,000.
            int n = 0;
            // One invoice in seven is in USD (f = 0, 7, 14..., 715 in all), so both currencies are
            // met. Days stop at 28 to be valid in every month: f = 13 gives 2026-02-14.
            for (int f = 0; f < facturesDuGrosClient; ++f)
                for (int l = 0; l < 2; ++l, ++n)
                    db.execute(vente, {QStringLiteral("Produit %1").arg(n % 700), 1000.0, 1000.0, f % 7 ? QStringLiteral("FC") : QStringLiteral("USD"),
                                       QStringLiteral("2026-%1-%2").arg(1 + f % 12, 2, 10, QLatin1Char('0')).arg(1 + f % 28, 2, 10, QLatin1Char('0')),
                                       grosClient, QStringLiteral("G%1").arg(f), QStringLiteral("5"), QStringLiteral("V%1").arg(n)});
            // The customer index runs from 1 to 19,999 and never reaches 0, so the big customer
            // gets nothing here. Multiples of ten take status 5: F0, F10, F20 and so on, 12,250
            // invoices.
            for (int f = 0; n < lignesVentes; ++f)
                for (int l = 0; l < 4 && n < lignesVentes; ++l, ++n)
                    db.execute(vente, {QStringLiteral("Produit %1").arg(n % 700), 500.0, 500.0, QStringLiteral("FC"),
                                       QStringLiteral("2026-%1-%2").arg(1 + f % 12, 2, 10, QLatin1Char('0')).arg(1 + f % 28, 2, 10, QLatin1Char('0')),
                                       nomClient(1 + f % (clients - 1)), QStringLiteral("F%1").arg(f), f % 10 ? QStringLiteral("0") : QStringLiteral("5"),
                                       QStringLiteral("V%1").arg(n)});
            const QString ticket = QStringLiteral("INSERT INTO journaliers (client, facture, mode_paiement, idm, id_suc, montant, status, iu, devise,"
                                                  " date_operation) VALUES (?, ?, 'Cash', 'M1', 'S1', ?, '0', ?, 'FC', '2026-06-01')");
            for (int i = 0; i < tickets; ++i) {
                // The first 2,000 tickets each put 300 on an invoice of 2 x 1,000, too little to
                // settle it, so all 5,000 invoices stay unpaid. The other tickets go to F invoices
                // whose number is a multiple of ten, the ones on credit.
                if (i < 2'000)
                    db.execute(ticket, {grosClient, QStringLiteral("G%1").arg(i), 300.0, QStringLiteral("J%1").arg(i)});
                else
                    db.execute(ticket, {nomClient(1 + (i * 10) % (clients - 1)), QStringLiteral("F%1").arg(i * 10 % 122'500), 200.0,
                                        QStringLiteral("J%1").arg(i)});
            }
            for (int i = 0; i < fidelite; ++i)
                db.execute(QStringLiteral("INSERT INTO gestion_fidelite (client, date_operation, facture, status, idm, id_suc, iu, type, point)"
                                          " VALUES (?, '2026-06-01', ?, '0', 'M1', 'S1', ?, ?, ?)"),
                           {nomClient(i % clients), QStringLiteral("F%1").arg(i), QStringLiteral("L%1").arg(i), i % 3 ? "Entree" : "Sortie", 1.5});
        });
        // The credit engine makes its indexes at first use.
        bench::executer(CreditService().facturesNonSoldees(grosClient));
    }
};

// Builds the store at the first call and shares it afterwards. Each benchmark calls it before its
// timed loop, so the seeding is not measured and a benchmark picked alone by a filter still finds
// its data. What one benchmark leaves changed, the next ones see.
Magasin& magasin()
{
    static Magasin m;
    return m;
}

// Returns the number of rows read, or -1 when the statement does not compile. The arguments are
// bound as text, in order, from ?1 on.
int lireBrut(const char* sql, const QList<QByteArray>& args)
{
    // Opened at the first call and kept, so later calls pay only for preparing and reading. The
    // path comes from DatabaseService, hence magasin() must have run before.
    static sqlite3* db = [] {
        sqlite3* c = nullptr;
        sqlite3_open_v2(DatabaseService::instance().chemin().toUtf8().constData(), &c, SQLITE_OPEN_READONLY, nullptr);
        return c;
    }();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    // SQLite numbers parameters from 1, the list from 0.
    for (int i = 0; i < args.size(); ++i) sqlite3_bind_text(st, i + 1, args[i].constData(), int(args[i].size()), SQLITE_TRANSIENT);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Fetches every column as text, so that the raw figure includes reading the values and not
        // just stepping over the rows.
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

// A target of 0 means none: the counter is then left out rather than shown as zero.
void rapporter(benchmark::State& state, const Chrono& c, double cible, int lignes)
{
    state.counters["p95_ms"] = c.p95();
    if (cible > 0) state.counters["cible_ms"] = cible;
    state.counters["lignes"] = lignes;
}

void FacturesNonSoldees(benchmark::State& state)
{
    magasin();
    Chrono c;
    int n = 0;
    for (auto _ : state) c.mesurer([&] { n = int(bench::executer(CreditService().facturesNonSoldees(grosClient)).size()); });
    rapporter(state, c, 50, n);
}

void FacturesNonSoldeesBrut(benchmark::State& state)
{
    // As seeded, the count is 10,000 sale lines plus 2,000 tickets, 12,000 rows, where the
    // service's benchmark counts invoices.
    magasin();
    const QList<QByteArray> args{grosClient.toUtf8(), "M1"};
    Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            n = lireBrut("SELECT facture, tot_pv, tva, remise, status, devise, date_operation FROM ventes WHERE client = ? AND idm = ? "
                         "AND facture <> '' AND status IN ('0', '5') AND (delete_time IS NULL OR delete_time IN ('', 'no'))",
                         args);
            n += lireBrut("SELECT facture, montant, devise FROM journaliers WHERE client = ? AND idm = ? AND (status IS NULL OR status <> '1')", args);
        });
    rapporter(state, c, 0, n);
}

// Thrown on purpose to leave the transaction without committing; it carries no error.
struct Annuler : std::exception {};

// Each run pays everything the big customer owes, then is undone so that the next run pays
// the same 5,000 invoices.
void PaiementQuiSoldeTout(benchmark::State& state)
{
    magasin();
    Chrono c;
    int parts = 0;
    for (auto _ : state) {
        try {
            DatabaseService::instance().transaction([&](Transaction&) {
                // Only the payment is timed; the throw and the undoing come after the measure has
                // ended.
                c.mesurer([&] {
                    // The amount has to exceed the whole debt: 715 USD invoices of 2,000 at a rate
                    // of 2,800 make about 4 billion FC, far below 1e12. Each run takes a new
                    // payment key.
                    const QVariantMap r = bench::executer(
                        CreditService().payer(grosClient, QStringLiteral("FC"), std::nullopt, QStringLiteral("Cash"), 1e12, CreditService::nouvelleClePaiement()));
                    parts = int(r.value(QStringLiteral("allocations")).toList().size());
                });
                throw Annuler();
            });
        } catch (const Annuler&) {
        }
    }
    rapporter(state, c, 1000, parts);
}

void ReparationDesSoldes(benchmark::State& state)
{
    magasin();
    Chrono c;
    for (auto _ : state) {
        // The repair is done once per profile, so its mark is removed before each run, outside the
        // timing; otherwise later runs would time a repair already done.
        PreferencesService::instance().prefs().remove(QStringLiteral("credit_backfill_v1"));
        c.mesurer([&] { bench::executer(CreditService().backfillSiNecessaire()); });
    }
    // Counts customers with credit lines: as seeded, 12,250 plus the big one, 12,251.
    rapporter(state, c, 0, DatabaseService::instance()
                               .rawQuery(QStringLiteral("SELECT COUNT(DISTINCT client) AS n FROM ventes WHERE idm = 'M1' AND status = '5'"))
                               .value(0)
                               .value(QStringLiteral("n"))
                               .toInt());
    state.counters["pointe_Mo"] = bench::pointeMemoireMo();
}

// The customers screen over the same store, as an administrator (every branch): the list with
// the names that have credit invoices (target p95 under 300 ms), read again as after each change,
// and read by a screen just opened; one keystroke of the search (under 20 ms); each beside the
// same reading through raw sqlite3.
GestionClientsState& etatClients()
{
    magasin();
    // Allocated and never deleted, so no destructor runs among those of the other statics at exit.
    // The role is written before _loadPrefs reads the preferences, and the first fetch happens
    // here, so ListeClients times only repeated loads.
    static GestionClientsState* e = [] {
        PreferencesService::instance().setString(QStringLiteral("role"), QStringLiteral("Admin"));
        auto* etat = new GestionClientsState;
        etat->_loadPrefs();
        bench::executer(etat->_fetchClients());
        return etat;
    }();
    return *e;
}

void ListeClients(benchmark::State& state)
{
    auto& e = etatClients();
    Chrono c;
    for (auto _ : state) c.mesurer([&] { bench::executer(e._fetchClients()); });
    rapporter(state, c, 300, int(e.clients.size()));
}

// The first load of a screen just opened: no earlier load to reuse.
void ListeClientsPremierChargement(benchmark::State& state)
{
    // Called for its effects alone: the store exists and the role is Admin before the new screens
    // load their preferences.
    etatClients();
    Chrono c;
    int n = 0;
    for (auto _ : state) {
        // A new state for each run, built and given its preferences outside the timing; its size
        // is kept before it is destroyed.
        GestionClientsState e;
        e._loadPrefs();
        c.mesurer([&] { bench::executer(e._fetchClients()); });
        n = int(e.clients.size());
    }
    rapporter(state, c, 0, n);
}

void ListeClientsBrut(benchmark::State& state)
{
    magasin();
    Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // No filter on id_suc, since the administrator sees every branch. The counter holds
            // this read's rows only; the second read is timed but not counted.
            n = lireBrut("SELECT * FROM clients WHERE idm = ? AND status = '0'", {"M1"});
            lireBrut("SELECT DISTINCT client FROM ventes WHERE idm = ? AND status = '5' AND delete_time = 'no' AND client <> ''", {"M1"});
        });
    rapporter(state, c, 0, n);
}

void RechercheClient(benchmark::State& state)
{
    auto& e = etatClients();
    // Entries of differing reach: "client 1" fits the names 10000 to 19999, "client 19" the last
    // thousand, "0800001" the phones of customers 1000 to 1999, "9999" two customers. Sixty runs
    // go through the six entries ten times.
    const QStringList saisies{QStringLiteral("c"), QStringLiteral("client 1"), QStringLiteral("client 19"), QStringLiteral("0800001"),
                              QStringLiteral("9999"), QString()};
    Chrono c;
    int i = 0;
    for (auto _ : state) c.mesurer([&] { e.setRecherche(saisies[i++ % saisies.size()]); });
    rapporter(state, c, 20, int(e.clientsAffiches.size()));
}

void RechercheClientBrut(benchmark::State& state)
{
    magasin();
    Chrono c;
    int n = 0;
    for (auto _ : state)
        c.mesurer([&] {
            // ?1 is bound once and serves all three comparisons. The leading % rules out an index
            // search on the text, so each candidate row is compared.
            n = lireBrut("SELECT * FROM clients WHERE idm = 'M1' AND status = '0' AND (lower(client) LIKE ?1 OR lower(tel) LIKE ?1 "
                         "OR lower(email) LIKE ?1)",
                         {"%client 1%"});
        });
    rapporter(state, c, 0, n);
}
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Fixes the clock before the first benchmark, so that code reading the time through Horloge
    // gets the same date on every run, in the year of the seeded sales.
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    // The iteration count is set by hand, so the library does not choose its own: a payment or a
    // repair is far heavier than a keystroke.
    const auto enregistrer = [](const char* nom, void (*f)(benchmark::State&), int iterations) {
        benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations);
    };
    // Benchmarks run in the order registered. The credit ones come first, before etatClients()
    // switches the shared preferences to the Admin role.
    enregistrer("factures non soldées, 5 000 factures d'un client (cible p95 < 50 ms)", FacturesNonSoldees, 20);
    enregistrer("factures non soldées, 5 000 factures d'un client, sqlite3 brut", FacturesNonSoldeesBrut, 20);
    enregistrer("paiement qui solde 5 000 factures (cible < 1 s)", PaiementQuiSoldeTout, 5);
    enregistrer("réparation unique des soldes de tous les clients", ReparationDesSoldes, 3);
    enregistrer("liste des clients de l'administrateur, 20 000 clients (cible p95 < 300 ms)", ListeClients, 20);
    enregistrer("liste des clients de l'administrateur, premier chargement de l'écran", ListeClientsPremierChargement, 10);
    enregistrer("liste des clients de l'administrateur, sqlite3 brut", ListeClientsBrut, 20);
    enregistrer("recherche d'un client, une frappe (cible p95 < 20 ms)", RechercheClient, 60);
    enregistrer("recherche d'un client, une frappe, sqlite3 brut", RechercheClientBrut, 60);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
