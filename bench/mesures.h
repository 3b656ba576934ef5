#pragma once
// Measures shared by the benchmark programs.
#include "demarrage/reinitialisation.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include "services/preferences_service.h"
#include <QByteArray>
#include <QtGlobal>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <malloc.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

namespace zolt::bench {

// A benchmark's data size: the environment variable when it holds a positive number (so that a
// growth run can measure the same path at two sizes), else the default.
inline int taille(const char* variable, int parDefaut)
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue(variable, &ok);
    return ok && n > 0 ? n : parDefaut;
}

// Peak resident memory of the process, in megabytes.
inline double pointeMemoireMo()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Resident memory of the process now, in megabytes.
inline double memoireMo()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return 0;
}

// Starts the peak over from the memory resident now (Linux: "5" to clear_refs), so that the peak
// read after a path is that path's, not the data seeding's before it. The allocator first gives
// back the pages an earlier path freed: kept resident, they would count as this path's.
inline void repartirPointeMemoire()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The longest time the interface thread went without running a timer due every 5 ms.
class Veilleur {
public:
    Veilleur()
    {
        _t.setInterval(5);
        QObject::connect(&_t, &QTimer::timeout, [this] {
            _pire = std::max(_pire, _dernier.nsecsElapsed() / 1e6);
            _dernier.restart();
        });
        _dernier.start();
        _t.start();
    }
    // The longest gap since the last reading, the one still open included (work that never gave
    // the loop back would otherwise not count); the next reading starts from now.
    double relever()
    {
        const double r = std::max(_pire, _dernier.nsecsElapsed() / 1e6);
        _pire = 0;
        _dernier.restart();
        return r;
    }

private:
    QTimer _t;
    QElapsedTimer _dernier;
    double _pire = 0;
};

// The 95th percentile of timed runs, in milliseconds.
class Chrono {
public:
    template <class F> void mesurer(F&& f)
    {
        QElapsedTimer t;
        t.start();
        f();
        _ms.push_back(t.nsecsElapsed() / 1e6);
    }
    // A run timed elsewhere (a request awaited in an event loop).
    void ajouter(double ms) { _ms.push_back(ms); }
    double p95() const
    {
        if (_ms.empty()) return 0;
        std::vector<double> v = _ms;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * 0.95))];
    }

private:
    std::vector<double> _ms;
};

// A home kept for the whole run is made on the heap and never destroyed, as the services it
// holds outlive every benchmark; its folder (a database of several gigabytes at the large
// sizes) is removed when the program ends instead.
inline QStringList& dossiersAEffacer()
{
    static QStringList* dossiers = new QStringList;
    return *dossiers;
}

inline void effacerEnSortant(QTemporaryDir& dossier)
{
    static const bool inscrit = [] {
        std::atexit([] {
            for (const QString& d : dossiersAEffacer()) QDir(d).removeRecursively();
        });
        return true;
    }();
    (void)inscrit;
    dossier.setAutoRemove(false);
    dossiersAEffacer().append(dossier.path());
}

// With the environment variable `variable` set, each statement the program's connection steps is
// printed on standard error with its time: where a path spends is read statement by statement.
inline void tracerRequetesSi(const char* variable)
{
    if (!qEnvironmentVariableIsSet(variable)) return;
    // SQLite's own profile time counts whole milliseconds: each statement is timed here from its
    // start, so that the sub-millisecond statements of a sale can be told apart.
    static QHash<void*, qint64> debuts;
    static QElapsedTimer horloge;
    horloge.start();
    sqlite3_trace_v2(DatabaseService::instance().db().handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
                     [](unsigned type, void*, void* st, void*) {
                         if (type == SQLITE_TRACE_STMT) {
                             // A statement run inside another (a trigger's) keeps its start.
                             if (!debuts.contains(st)) debuts.insert(st, horloge.nsecsElapsed());
                             return 0;
                         }
                         const double ms = double(horloge.nsecsElapsed() - debuts.take(st)) / 1e6;
                         char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(st));
                         fprintf(stderr, "TRACE %9.4f ms  %.300s\n", ms, sql ? sql : "?");
                         sqlite3_free(sql);
                         return 0;
                     },
                     nullptr);
}

// A fresh program home in a temporary folder, with the merchant's settings and an open database.
inline void ouvrirMaison(const QTemporaryDir& dossier, const QList<QPair<QString, QString>>& reglages)
{
    qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
    reinitialiserServices();
    for (const auto& [k, v] : reglages) PreferencesService::instance().setString(k, v);
    DatabaseService::instance().ouvrirSynchrone();
}

// Runs a statement straight on the database's sqlite3 handle and walks every column of every
// row, as the gateway would read them; the number of rows.
inline int lignesBrutes(const QByteArray& sql, const QList<QByteArray>& args)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(bdd().db().handle(), sql.constData(), int(sql.size()), &st, nullptr);
    for (int i = 0; i < args.size(); ++i) sqlite3_bind_text(st, i + 1, args[i].constData(), int(args[i].size()), SQLITE_TRANSIENT);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

// Waits for a task by running the event loop.
// Sleeps until something happens: a loop that polls would charge its own spinning to the
// synchronisation it measures.
inline void attendreEvenement() { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

// A task that throws ends the wait and rethrows here: the benchmark fails with its message instead
// of waiting forever for a result that will never come.
template <typename T>
T executer(QCoro::Task<T>&& t)
{
    std::optional<T> r;
    std::exception_ptr erreur;
    bool fini = false;
    [](QCoro::Task<T> t, std::optional<T>& r, std::exception_ptr& erreur, bool& fini) -> QCoro::Task<> {
        try {
            r = co_await t;
        } catch (...) {
            erreur = std::current_exception();
        }
        fini = true;
    }(std::move(t), r, erreur, fini);
    while (!fini) attendreEvenement();
    if (erreur) std::rethrow_exception(erreur);
    return std::move(*r);
}

inline void executer(QCoro::Task<>&& t)
{
    std::exception_ptr erreur;
    bool fini = false;
    [](QCoro::Task<> t, std::exception_ptr& erreur, bool& fini) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (...) {
            erreur = std::current_exception();
        }
        fini = true;
    }(std::move(t), erreur, fini);
    while (!fini) attendreEvenement();
    if (erreur) std::rethrow_exception(erreur);
}

// Binds a text to a statement's parameter, copied.
inline void lierTexte(sqlite3_stmt* st, int colonne, const QByteArray& v) { sqlite3_bind_text(st, colonne, v.constData(), int(v.size()), SQLITE_TRANSIENT); }

// Fills a table fast for a benchmark's data: one prepared statement run once per row, each row's
// values bound by `lier(statement, row)`. The caller holds the transaction.
template <class F> void insererBrut(const char* sql, int n, F&& lier)
{
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(bdd().db().handle(), sql, -1, &st, nullptr);
    for (int i = 0; i < n; ++i) {
        lier(st, i);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

// Runs `remplir` with the triggers on `tables` set aside, then makes them again as they were:
// seeding a large base one row at a time would otherwise pay each row's triggers, which is what
// the benchmarks time afterwards, not what they set up. The totals those triggers keep are left
// as `remplir` writes them: it writes them equal to its own rows. The caller holds no transaction.
template <class F> void sansDeclencheurs(const QList<QByteArray>& tables, F&& remplir)
{
    sqlite3* h = bdd().db().handle();
    QList<QByteArray> definitions;
    QByteArray sql = "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND tbl_name IN (";
    for (int i = 0; i < tables.size(); ++i) sql += i ? ",?" : "?";
    sql += ")";
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    for (int i = 0; i < tables.size(); ++i) lierTexte(st, i + 1, tables[i]);
    QList<QByteArray> noms;
    while (sqlite3_step(st) == SQLITE_ROW) {
        noms << reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        definitions << reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    for (const QByteArray& n : noms) sqlite3_exec(h, ("DROP TRIGGER \"" + n + "\"").constData(), nullptr, nullptr, nullptr);
    remplir();
    for (const QByteArray& d : definitions)
        if (sqlite3_exec(h, d.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) fprintf(stderr, "déclencheur non refait : %s\n", sqlite3_errmsg(h));
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

// Registers a benchmark timed in milliseconds over a fixed number of runs, reporting both the
// wall time and the process's CPU time (the machine may be shared).
inline void enregistrerMs(const char* nom, void (*f)(benchmark::State&), int iterations)
{
    benchmark::RegisterBenchmark(nom, f)->Unit(benchmark::kMillisecond)->Iterations(iterations)->MeasureProcessCPUTime()->UseRealTime();
}

// The p95 of the runs, the target when there is one, and how many rows the last run handled.
inline void rapporterP95(benchmark::State& state, const Chrono& c, double cible, qint64 lignes)
{
    state.counters["p95_ms"] = c.p95();
    if (cible > 0) state.counters["cible_ms"] = cible;
    state.counters["lignes"] = double(lignes);
}

// A raw twin's write: the prepared statement `sql` run once per round, each in its own
// transaction on the program's connection (under the same triggers), its parameters bound by
// `lier(statement, round)`. Reports the p95 with the rounds as its rows.
template <class F> void insertionBruteParTour(benchmark::State& state, const char* sql, F&& lier)
{
    sqlite3* h = bdd().db().handle();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    Chrono c;
    int tour = 0;
    for (auto _ : state)
        c.mesurer([&] {
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            lier(st, tour++);
            sqlite3_step(st);
            sqlite3_reset(st);
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        });
    sqlite3_finalize(st);
    rapporterP95(state, c, 0, tour);
}
}
