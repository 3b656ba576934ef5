// The stock engine on a large branch: the bulk recompute and the rebuild of the opening balances
// beside one raw aggregate over the same rows, one stock-affecting write (opening balance,
// movement, recompute in one transaction) with its median and 95th percentile, and the movements
// report at its 5000-row limit with the memory it takes; then the screens' own reads: the report's
// query for one month beside the bare query, a page of the stock screen's search with the day's
// entries of that page, and the movement history's month; and an inventory of a thousand counted
// products validated beside the same rows written on sqlite3 (BENCH_STOCK_MOUVEMENTS sets the
// size of the journal, 200,000 by default).
#include "mesures.h"
#include "session_comptee.h"
#include "demarrage/reinitialisation.h"
#include "inventaire/inventaire_service.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/stock_service.h"
#include "stock/entree_stock.h"
#include "stock/historique_entrees.h"
#include "stock/rapport_operations_stock.h"
#include <QGuiApplication>
#include <QHash>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
// Where valgrind is installed, a run under callgrind counts the timed operations alone.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif
#include <sys/resource.h>
#include <vector>

using namespace zolt;

namespace {

const int nbProduits = bench::taille("BENCH_STOCK_PRODUITS", 10'000);
const int nbMouvements = bench::taille("BENCH_STOCK_MOUVEMENTS", 200'000);
const int nbVentes = bench::taille("BENCH_STOCK_VENTES", 100'000);
const QString idm = QStringLiteral("804215367");
const QString idSuc = QStringLiteral("12");

QByteArray code(int i) { return QByteArray("6001") + QByteArray::number(i).rightJustified(9, '0'); }

void executer(sqlite3* db, const char* sql)
{
    char* erreur = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &erreur) != SQLITE_OK) {
        fprintf(stderr, "%s\n", erreur);
        sqlite3_free(erreur);
        std::abort();
    }
}

// Rows are written with raw prepared statements: the set-up must not dominate the run.
void remplir(sqlite3* db)
{
    const QByteArray m = idm.toUtf8(), s = idSuc.toUtf8();
    executer(db, "BEGIN");
    sqlite3_stmt* p = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO produits (produit, barcode, pa, pv, qte, idm, id_suc, status, nature, etat) "
                       "VALUES (?, ?, 2, 3, ?, ?, ?, '0', 'Produit', 'ok')",
                       -1, &p, nullptr);
    for (int i = 0; i < nbProduits; ++i) {
        const QByteArray nom = "Produit " + QByteArray::number(i), bc = code(i);
        sqlite3_bind_text(p, 1, nom.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 2, bc.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(p, 3, 50 + i % 17);
        sqlite3_bind_text(p, 4, m.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 5, s.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    // Movements carry their product's row id, as the stock screen's entries of the day look them up
    // by it, and a number of their own, as every writer gives them.
    QHash<QByteArray, QByteArray> idsProduits;
    sqlite3_prepare_v2(db, "SELECT barcode, id FROM produits", -1, &p, nullptr);
    while (sqlite3_step(p) == SQLITE_ROW)
        idsProduits.insert(reinterpret_cast<const char*>(sqlite3_column_text(p, 0)),
                           reinterpret_cast<const char*>(sqlite3_column_text(p, 1)));
    sqlite3_finalize(p);
    static const char* operations[] = {"Entree", "Entree", "Retour", "Sortie", "Perdu", "Avarie", "Inventaire", "Transfert"};
    sqlite3_prepare_v2(db,
                       "INSERT INTO entre_sorties (produit, barcode, operation, qte, status, idm, id_suc, date_operation, iu, etat, pa, id_produit, num) "
                       "VALUES ('P', ?, ?, ?, ?, ?, ?, ?, ?8, ?, 2, ?, ?8)",
                       -1, &p, nullptr);
    for (int i = 0; i < nbMouvements; ++i) {
        const QByteArray bc = code(i % nbProduits), iu = "ES" + QByteArray::number(i);
        const QByteArray date = "2026-" + QByteArray::number(1 + i % 12).rightJustified(2, '0') + "-" +
                                QByteArray::number(1 + i % 28).rightJustified(2, '0');
        sqlite3_bind_text(p, 1, bc.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 2, operations[i % 8], -1, SQLITE_STATIC);
        sqlite3_bind_double(p, 3, 1 + i % 5);
        sqlite3_bind_text(p, 4, i % 50 == 0 ? "1" : "0", -1, SQLITE_STATIC);
        sqlite3_bind_text(p, 5, m.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 6, s.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 7, date.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 8, iu.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 9, i % 3 ? "ok" : "no", -1, SQLITE_STATIC);
        const QByteArray idProduit = idsProduits.value(bc);
        sqlite3_bind_text(p, 10, idProduit.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    sqlite3_prepare_v2(db,
                       "INSERT INTO ventes (produit, barcode, qte, pv, status, nature, idm, id_suc, iu, etat, date_operation) "
                       "VALUES ('P', ?, ?, 3, ?, ?, ?, ?, ?, ?, '2026-06-01')",
                       -1, &p, nullptr);
    static const char* statuts[] = {"0", "0", "0", "5", "3", "1"};
    for (int i = 0; i < nbVentes; ++i) {
        const QByteArray bc = code((i * 7) % nbProduits), iu = "V" + QByteArray::number(i);
        sqlite3_bind_text(p, 1, bc.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(p, 2, 1 + i % 3);
        sqlite3_bind_text(p, 3, statuts[i % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(p, 4, i % 40 == 0 ? "Service" : "Produit", -1, SQLITE_STATIC);
        sqlite3_bind_text(p, 5, m.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 6, s.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 7, iu.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p, 8, i % 4 ? "ok" : "no", -1, SQLITE_STATIC);
        sqlite3_step(p);
        sqlite3_reset(p);
    }
    sqlite3_finalize(p);
    executer(db, "COMMIT");
    executer(db, "ANALYZE");
}

// A fresh program home with a migrated database filled with one large branch, kept for every
// benchmark of the run (the bulk operations leave the data as large as it was).
struct Base {
    QTemporaryDir dossier;
    Base()
    {
        qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
        reinitialiserServices();
        DatabaseService::instance().ouvrirSynchrone();
        remplir(DatabaseService::instance().db().handle());
        // The fill is one commit of millions of rows, whose log the connection starts copying
        // into the file in the background: the data is laid at rest before any timed run, so
        // that none pays for the fixture's own write.
        DatabaseService::instance().db().attendreCopieJournal();
        executer(DatabaseService::instance().db().handle(), "PRAGMA wal_checkpoint(TRUNCATE)");
        bench::tracerRequetesSi("BENCH_STOCK_TRACE");
        if (qEnvironmentVariableIsSet("BENCH_STOCK_GARDER")) {
            dossier.setAutoRemove(false);
            fprintf(stderr, "GARDE %s\n", qPrintable(DatabaseService::instance().db().chemin()));
        } else {
            bench::effacerEnSortant(dossier);
        }
    }
};

Base& base()
{
    static Base* b = new Base;
    return *b;
}

// The floor: one raw aggregate of the live movements and one of the counted sales per barcode.
void agregerBrut(sqlite3* db)
{
    const char* sql[] = {
        "SELECT barcode, SUM(CASE WHEN operation IN ('Entree','Retour','Report initial','Inventaire') THEN qte "
        "WHEN operation IN ('Sortie','Perdu','Avarie','Transfert') THEN -qte ELSE 0 END) FROM entre_sorties "
        "WHERE idm = '804215367' AND id_suc = '12' AND CAST(status AS TEXT) = '0' GROUP BY barcode",
        "SELECT barcode, SUM(qte) FROM ventes WHERE idm = '804215367' AND id_suc = '12' AND CAST(status AS TEXT) <> '1' "
        "AND nature <> 'Service' GROUP BY barcode"};
    for (const char* q : sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, q, -1, &st, nullptr);
        double somme = 0;
        while (sqlite3_step(st) == SQLITE_ROW) somme += sqlite3_column_double(st, 1);
        benchmark::DoNotOptimize(somme);
        sqlite3_finalize(st);
    }
}

// Runs `operation` (the recompute or the rebuild), each run beside the raw aggregate taken just
// before it, out of the timing: the machine's pace drifts between benchmarks by more than the
// margins these paths are held to, so `x_brut` (the runs' time over the aggregates') compares
// runs made in the same state. Each run and each aggregate starts once the log copy of the
// previous write has ended: a copy runs in the background after a large commit, and would slow
// whichever came next.
template <typename Preparer, typename Operation>
void auPresDuBrut(benchmark::State& state, Preparer&& preparer, Operation&& operation)
{
    SqliteDb& db = (base(), DatabaseService::instance().db());
    double total = 0, brut = 0;
    for (auto _ : state) {
        state.PauseTiming();
        preparer();
        db.attendreCopieJournal();
        QElapsedTimer t;
        t.start();
        agregerBrut(db.handle());
        brut += double(t.nsecsElapsed());
        state.ResumeTiming();
        t.start();
        // Run under `valgrind --tool=callgrind --instr-atstart=no`, the operation alone is counted,
        // in instructions that no load of the machine changes.
        CALLGRIND_START_INSTRUMENTATION;
        operation(db);
        CALLGRIND_STOP_INSTRUMENTATION;
        total += double(t.nsecsElapsed());
    }
    state.counters["produits"] = nbProduits;
    state.counters["x_brut"] = brut > 0 ? total / brut : 0;
}

void reconstruire(SqliteDb& db) { StockService::reconstruireBaselineApresImport(db, idSuc, idm); }

void RecalculerToutDepuisJournal(benchmark::State& state)
{
    auPresDuBrut(state, [] {}, [](SqliteDb& db) { StockService::recalculerToutDepuisJournal(db, idSuc, idm); });
}

void ReconstruireBaselineApresImport(benchmark::State& state) { auPresDuBrut(state, [] {}, reconstruire); }

// The rebuild as it runs after a day's import: each run on a new day, with a third of the
// products at another quantity from the server, so that every opening balance changes.
void ReconstruireBaselineNouveauJour(benchmark::State& state)
{
    SqliteDb& db = (base(), DatabaseService::instance().db());
    QDate jour(2027, 1, 1);
    auPresDuBrut(
        state,
        [&] {
            Horloge::fixer(QDateTime(jour, QTime(8, 0)));
            jour = jour.addDays(1);
            db.execute(QStringLiteral("UPDATE produits SET qte = qte + 1 WHERE id % 3 = ?"), {jour.day() % 3});
        },
        reconstruire);
    Horloge::liberer();
}

void AgregatBrutGroupBy(benchmark::State& state)
{
    sqlite3* db = (base(), DatabaseService::instance().db().handle());
    for (auto _ : state) agregerBrut(db);
}

void centiles(benchmark::State& state, std::vector<double>& durees)
{
    std::sort(durees.begin(), durees.end());
    if (durees.empty()) return;
    state.counters["p50_ms"] = durees[durees.size() / 2];
    state.counters["p95_ms"] = durees[std::min(durees.size() - 1, durees.size() * 95 / 100)];
}

// One stock-affecting write as every writer does it, on products spread over the branch.
void UnMouvement(benchmark::State& state)
{
    base();
    auto& d = DatabaseService::instance();
    std::vector<double> durees;
    int i = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QString bc = QString::fromLatin1(code((i * 37) % nbProduits));
        d.transaction([&](Transaction& tr) {
            StockService::ensureReportInitial(tr, bc, idSuc, idm);
            tr.insert(QStringLiteral("entre_sorties"),
                      {{"produit", "P"}, {"barcode", bc}, {"operation", "Entree"}, {"qte", 2.0}, {"status", "0"}, {"idm", idm},
                       {"id_suc", idSuc}, {"date_operation", "2026-12-15"}, {"iu", QStringLiteral("BENCH%1").arg(i)}, {"etat", "no"}});
            StockService::recomputeProduit(tr, bc, idSuc, idm);
        });
        durees.push_back(double(t.nsecsElapsed()) / 1e6);
        ++i;
    }
    centiles(state, durees);
}

long pointeMemoireKo()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    return r.ru_maxrss;
}

// The A4 report of 5000 movements (the most it lays out), every column filled.
void RapportCinqMilleLignes(benchmark::State& state)
{
    RapportOperationsStock r;
    r.entreprise = QStringLiteral("Boutique Kasa");
    r.succursale = QStringLiteral("Principale");
    r.operation = QStringLiteral("Toutes");
    r.agent = QStringLiteral("Kasa Mbuyi");
    r.genereLe = QStringLiteral("2026-12-15 10:0:0");
    r.debut = QStringLiteral("2026-12-01");
    r.fin = QStringLiteral("2026-12-31");
    r.deviseParDefaut = QStringLiteral("USD");
    r.admin = true;
    QList<QVariantMap> lignes;
    static const char* operations[] = {"Entree", "Sortie", "Retour", "Perdu", "Avarie", "Transfert"};
    for (int i = 0; i < 5001; ++i)
        lignes.append({{"produit", QStringLiteral("Produit au nom assez long numéro %1").arg(i)},
                       {"date_operation", QStringLiteral("2026-12-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                       {"operation", operations[i % 6]},
                       {"qte", 1 + i % 9},
                       {"pa", 2.5},
                       {"tot_pa", 2.5 * (1 + i % 9)},
                       {"devise", i % 3 ? "USD" : "FC"},
                       {"user", "Kasa Mbuyi"},
                       {"motif", i % 4 ? "" : "casse"}});
    r.prendre(lignes);
    const long avant = pointeMemoireKo();
    qint64 taille = 0;
    for (auto _ : state) taille = r.construire().size();
    state.counters["pdf_ko"] = double(taille) / 1024;
    state.counters["pointe_memoire_ko"] = double(pointeMemoireKo());
    state.counters["hausse_pointe_ko"] = double(pointeMemoireKo() - avant);
}

// One month of the branch's movements (a twelfth of them), the busiest report: every kind. The
// reads below run on the indexes the schema makes (the report is
// asked from that screen; the history reads the same table).
const QString debutMois = QStringLiteral("2026-06-01");
const QString finMois = QStringLiteral("2026-06-30");

void RequeteRapportMois(benchmark::State& state)
{
    base();
    qsizetype n = 0;
    for (auto _ : state) n = RapportOperationsStock::lignesLocales(idm, idSuc, debutMois, finMois, QStringLiteral("Toutes")).size();
    state.counters["lignes"] = double(n);
}

// The floor for the report: the same rows and order read raw, without the joins nor the maps.
void RequeteRapportMoisBrute(benchmark::State& state)
{
    sqlite3* db = (base(), DatabaseService::instance().db().handle());
    const char* sql = "SELECT produit, qte, pa, qte * pa, operation, date_operation FROM entre_sorties "
                      "WHERE status = 0 AND idm = '804215367' AND id_suc = '12' "
                      "AND date(date_operation) BETWEEN date('2026-06-01') AND date('2026-06-30') "
                      "ORDER BY date_operation DESC LIMIT 5001";
    int n = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        n = 0;
        double somme = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            somme += sqlite3_column_double(st, 3);
            ++n;
        }
        benchmark::DoNotOptimize(somme);
        sqlite3_finalize(st);
    }
    state.counters["lignes"] = n;
}

// The stock screen's page on this device: 30 products matching the search (none, a name, a
// barcode fragment) at the first three offsets, then the day's entries of those 30.
void PageRechercheStock(benchmark::State& state)
{
    base();
    const QStringList recherches = {QString(), QStringLiteral("produit 12"), QStringLiteral("000004")};
    const QString recherche = recherches.value(int(state.range(0)));
    const QString jour = QStringLiteral("2026-06-15");
    std::vector<double> durees;
    int i = 0, trouves = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto page = EntreesScreen::pageLocale(idm, idSuc, recherche, (i++ % 3) * EntreesScreen::taillePage);
        QStringList ids;
        for (const auto& l : page) ids << l.value(QStringLiteral("id")).toString();
        const auto entrees = EntreesScreen::entreesLocales(idm, idSuc, jour, ids);
        durees.push_back(double(t.nsecsElapsed()) / 1e6);
        trouves = int(page.size());
        benchmark::DoNotOptimize(entrees.size());
    }
    state.counters["produits_page"] = trouves;
    centiles(state, durees);
}

// The movement history's month on this device, as the screen loads it.
void HistoriqueMois(benchmark::State& state)
{
    base();
    std::vector<double> durees;
    qsizetype n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        n = HistoriqueEntrees::periodeLocale(idm, idSuc, QDate(2026, 6, 1), QDate(2026, 6, 30)).size();
        durees.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["lignes"] = double(n);
    centiles(state, durees);
}

// The floor for the history: the same statement read through raw sqlite3, every column of every row.
void HistoriqueMoisBrut(benchmark::State& state)
{
    base();
    const QByteArray sql = HistoriqueEntrees::requetePeriode(true).toUtf8();
    std::vector<double> durees;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        n = bench::lignesBrutes(sql, {idm.toUtf8(), "2026-06-01", "2026-07-01", "2026-06-01", "2026-06-30", idSuc.toUtf8()});
        durees.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["lignes"] = n;
    centiles(state, durees);
}

// Products counted by each inventory: a thousand of the branch's ten thousand by default.
const int produitsComptes = bench::taille("BENCH_STOCK_COMPTES", 1'000);

// The products counted at run `tour`: others at each run, spread over the branch (7 is prime to
// the number of products, so one run's products are distinct).
QString compte(int tour, int k) { return QString::fromLatin1(code(int((qint64(tour) * produitsComptes + k) * 7 % nbProduits))); }

// The log of the previous write copied back into the file, by the program's connection or a
// worker's, before a run starts: a copy left running would slow the next run.
void auRepos()
{
    // The session's writes asked for an upload pass (and the end of a validation lets passes run
    // again): none may run beside a timed run, there being no server here.
    AutoSyncService::instance().reinitialiser();
    poolTravauxCourts()->waitForDone();
    DatabaseService::instance().db().attendreCopieJournal();
}

// An inventory of a thousand products validated: each counted one more than its stock as the
// count screen shows it (its page lays the opening balance and recomputes the stock first), so
// that each is adjusted (its movement written and its stock taken again). The session is opened,
// its products shown and its counts saved out of the timing, as the counting screen does while
// the clerk types. The validation runs in its worker, on a connection of its own.
void ValidationInventaire(benchmark::State& state)
{
    base();
    auto& p = PreferencesService::instance();
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", idm}, {"idsuc", idSuc}, {"nom", "Agent"}, {"email", "a@x.cd"}, {"internet_only", "non"}})
        p.setString(k, v);
    InventaireService inventaire;
    std::vector<double> durees;
    int tour = 0, ecarts = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auRepos();
        QStringList codes;
        for (int k = 0; k < produitsComptes; ++k) codes << compte(tour, k);
        const QString session = bench::sessionComptee(inventaire, codes, idSuc, idm);
        ++tour;
        auRepos();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        ecarts = bench::executer(inventaire.valider(session, idSuc)).value(QStringLiteral("nb_ecarts")).toInt();
        durees.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    if (ecarts != produitsComptes) state.SkipWithError("l'inventaire n'a pas ajusté chaque produit compté");
    state.counters["ecarts"] = ecarts;
    state.counters["mouvements"] = nbMouvements;
    centiles(state, durees);
}

// The same rows written on sqlite3: one movement inserted and one stock moved (its quantity and
// its two values) per counted product, and the session closed, in one transaction, under the
// same triggers.
void ValidationInventaireBrute(benchmark::State& state)
{
    base();
    bench::ValidationBrute validation(DatabaseService::instance().db().handle(), "804215367", "12");
    std::vector<double> durees;
    int tour = 10'000;
    for (auto _ : state) {
        state.PauseTiming();
        auRepos();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        validation.valider("BEGIN", tour, produitsComptes, compte);
        durees.push_back(double(t.nsecsElapsed()) / 1e6);
        ++tour;
    }
    state.counters["mouvements"] = nbMouvements;
    centiles(state, durees);
}

// The start's stock repair as the start runs it (in a worker, committed by batches at their own
// time) over a shop of 200,000 products (BENCH_STOCK_REPARATION) in a home of its own: each product
// with an entry of 5 and an exit of 1 (400,000 movements), a sale of 2 and a cached quantity its
// journal contradicts; with argument 1, a tenth of them with an opening balance laid before their
// journal, which the repair checks against the journal up to its date. Before each run every
// cached quantity is made wrong again, out of the timing, so that each run rewrites every product.
// The repair finds no negative opening balance, as on nearly every start. Registered last: each
// argument leaves the shared branch's home for its own.
const int produitsReparation = bench::taille("BENCH_STOCK_REPARATION", 200'000);

void semerReparation(bool avecReports)
{
    static QTemporaryDir* dossier = nullptr;
    static int semee = -1;
    if (semee == int(avecReports)) return;
    semee = int(avecReports);
    dossier = new QTemporaryDir;
    // Kept with BENCH_STOCK_GARDER, to read the statements' plans on it.
    if (qEnvironmentVariableIsSet("BENCH_STOCK_GARDER"))
        dossier->setAutoRemove(false);
    else
        bench::effacerEnSortant(*dossier);
    bench::ouvrirMaison(*dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"internet_only", "non"}});
    SqliteDb& db = DatabaseService::instance().db();
    db.exec("BEGIN");
    db.execute("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1) "
               "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status, etat, iu) "
               "SELECT 'Article ' || i, printf('BC%07d', i), 99, 1, 2, 'Produit', 'M1', 'S1', '0', 'ok', 'P' || i FROM k",
               {produitsReparation});
    db.exec("INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
            "SELECT produit, barcode, 5, 'Entree', '0', idm, id_suc, 'E' || barcode, 'E' || barcode, '2026-01-02', 'ok' FROM produits");
    db.exec("INSERT INTO entre_sorties (produit, barcode, qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
            "SELECT produit, barcode, 1, 'Sortie', '0', idm, id_suc, 'S' || barcode, 'S' || barcode, '2026-01-04', 'ok' FROM produits");
    if (avecReports)
        db.exec("INSERT INTO entre_sorties (produit, barcode, qte, new_qte, operation, status, idm, id_suc, iu, num, date_operation, etat) "
                "SELECT produit, barcode, 7, 7, 'Report initial', '0', idm, id_suc, 'REPINIT_' || barcode || '_S1', 'REPINIT_' || barcode || '_S1', "
                "'2026-01-01', 'ok' FROM produits WHERE id % 10 = 0");
    db.exec("INSERT INTO ventes (produit, barcode, qte, pv, tot_pv, status, nature, idm, id_suc, iu, date_operation, etat) "
            "SELECT produit, barcode, 2, 2, 4, '0', 'Produit', idm, id_suc, 'V' || barcode, '2026-01-03', 'ok' FROM produits");
    // No statistics: the program never gathers them, so its statements are planned without.
    db.exec("COMMIT");
    if (qEnvironmentVariableIsSet("BENCH_STOCK_GARDER")) fprintf(stderr, "GARDE %s\n", qPrintable(db.chemin()));
}

void ReparationDemarrage(benchmark::State& state)
{
    const bool avecReports = state.range(0) == 1;
    semerReparation(avecReports);
    SqliteDb& db = DatabaseService::instance().db();
    int justes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        db.exec("UPDATE produits SET qte = 99, tot_pa = 99, tot_pv = 198");
        db.attendreCopieJournal();
        db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        state.ResumeTiming();
        const auto bilan = bench::executer(ecrireEnFond(DatabaseService::instance().chemin(), [](Transaction& t, const RapportEcriture&) {
            return StockService::autoGuerison(t.db(), QStringLiteral("M1"), QStringLiteral("S1"), [&t] { t.pointDeLot(); });
        }));
        state.PauseTiming();
        poolTravauxCourts()->waitForDone();
        justes = bilan.execute ? db.scalaire(avecReports ? "SELECT COUNT(*) FROM produits WHERE qte = CASE WHEN id % 10 = 0 THEN 9 ELSE 2 END"
                                                         : "SELECT COUNT(*) FROM produits WHERE qte = 2")
                                     .toInt()
                               : -1;
        state.ResumeTiming();
    }
    if (justes != produitsReparation) state.SkipWithError("la réparation n'a pas rendu à chaque produit le stock de son journal");
    state.counters["produits"] = produitsReparation;
}
}

BENCHMARK(RecalculerToutDepuisJournal)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReconstruireBaselineApresImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReconstruireBaselineNouveauJour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(AgregatBrutGroupBy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(UnMouvement)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(RapportCinqMilleLignes)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(RequeteRapportMois)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(RequeteRapportMoisBrute)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(PageRechercheStock)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK(HistoriqueMois)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(HistoriqueMoisBrut)->Unit(benchmark::kMillisecond)->Iterations(20);
// Runs of each validation (BENCH_STOCK_TOURS_INVENTAIRE): a code that walks the journal at each
// product takes minutes a run on the larger journal.
BENCHMARK(ValidationInventaire)->Unit(benchmark::kMillisecond)->Iterations(bench::taille("BENCH_STOCK_TOURS_INVENTAIRE", 5));
BENCHMARK(ValidationInventaireBrute)->Unit(benchmark::kMillisecond)->Iterations(bench::taille("BENCH_STOCK_TOURS_INVENTAIRE", 5));
// Last: it opens a home of its own.
BENCHMARK(ReparationDemarrage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The report lays out text with the fonts of a (windowless) graphical session.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
