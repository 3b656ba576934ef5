#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QMutex>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;
// <QFuture> costs more to read than the rest of this header, which most files read: those that
// await `copierJournal` include it themselves.
template <typename T>
class QFuture;

namespace zolt {

// An error reported by SQLite, with its message unchanged.
class SqliteErreur : public std::runtime_error {
public:
    SqliteErreur(int code, const QString& message)
        : std::runtime_error(message.toStdString()), _code(code) {}
    int code() const { return _code; }
private:
    int _code;
};

using Ligne = QVariantMap;
using Lignes = QList<QVariantMap>;

// One run of a statement as SQLite counted it: its connection's file, its text, the
// virtual-machine steps it took (the work of the triggers it fired included) and how many of them
// stepped through a whole table. Steps depend on the rows a statement visits, never on the
// machine's load.
struct PasInstruction {
    QString fichier;
    QString sql;
    qint64 pas = 0;
    qint64 balayage = 0;
};

// One SQLite connection with a cache of prepared statements. Values bind from QVariant
// (null, integers, booleans as 0/1, reals, texts, byte arrays) and read back as qint64,
// double, QString, QByteArray or a null QVariant.
class SqliteDb {
public:
    SqliteDb();
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (creating when missing) the file. Throws SqliteErreur.
    void ouvrir(const QString& chemin);
    void fermer();
    bool estOuverte() const { return _db != nullptr; }
    QString chemin() const { return _chemin; }
    sqlite3* handle() const { return _db; }

    // Runs one or more statements without arguments.
    void exec(const QString& sql);
    // Runs one statement and returns its rows.
    Lignes query(const QString& sql, const QVariantList& args = {});
    // Runs one statement and returns the number of rows it changed.
    int execute(const QString& sql, const QVariantList& args = {});
    // First column of the first row, or a null QVariant.
    // Runs a statement and hands each row, as SQLite holds it, to `f`: for reads of thousands of
    // rows, where a map per row would cost more than the query. `f` must not run this same
    // statement again.
    void parcourir(const QString& sql, const QVariantList& args, const std::function<void(sqlite3_stmt*)>& f);
    QVariant scalaire(const QString& sql, const QVariantList& args = {});

    qint64 dernierId() const;
    int changements() const;
    bool dansTransaction() const;
    // Runs f inside a savepoint of that name: kept when f returns, undone when it throws (the
    // exception goes on). Nests inside any transaction already open.
    void pointDeSauvegarde(const QString& nom, const std::function<void()>& f);
    bool tableExiste(const QString& table);

    // Copies the write-ahead log back into the database file from a connection of its own on a
    // worker thread once the log holds `pages` pages, instead of inside the commit that crossed
    // the mark: that copy and its disk flushes held a sale's validation for 20 ms and more. Only
    // one copy runs at a time, and it never takes the write lock. SQLite starts the log again
    // from its beginning only when a writer begins with the whole log copied: a copy beside a
    // stream of commits never reaches the end of a log that grows while it runs, so the copier
    // goes round again until it does. A stream faster than that which takes the log to
    // `plafond` pages has its last few pages copied by its next commit, with no other writer
    // beside it (the copier's rounds copied the rest): the log comes back to its beginning
    // whatever the rate of commits, at most a few rounds' pages past the cap. After a long write or a
    // burst, every connection opened here cuts the file back towards `limiteJournal` at the first
    // commit of the log started again, `pasCoupeJournal` at most each time (`copierJournal`
    // empties it in such steps if nobody writes).
    // Replaces SQLite's own automatic copy on this connection.
    void copierJournalEnArrierePlan(int pages = 1000, int plafond = 4000);
    static constexpr qint64 limiteJournal = qint64(32) << 20;
    static constexpr qint64 pasCoupeJournal = qint64(4) << 20;
    // While held, this connection starts no copy of its own (a long update that paces its copies).
    class SansCopieJournal {
    public:
        // Held on the window's connection, the copies of the copies' workers defer to none of
        // the window's transactions meanwhile (a long work's batches are no user's wait).
        explicit SansCopieJournal(SqliteDb& db);
        ~SansCopieJournal();
        SansCopieJournal(const SansCopieJournal&) = delete;
        SansCopieJournal& operator=(const SansCopieJournal&) = delete;
    private:
        SqliteDb& _db;
        bool _fenetre;
    };
    bool copiesJournalSuspendues() const { return _copiesSuspendues.load() > 0; }
    // Waits for the copy in flight, if any.
    void attendreCopieJournal();
    // This connection's copy in flight, for a caller that awaits it; a finished future when none.
    QFuture<void> copieJournalEnCours() const;
    // The same copy, on a worker thread, for any caller that wants one now. With `vider`, a log
    // copied to its end whose file passed its limit is then cut back under it, a step at a time
    // while the write lock is free at those moments (each step holds it); without, the log's next
    // starts cut it back.
    static QFuture<void> copierJournal(const QString& chemin, bool vider = true);

    // Held for the length of a durable write of a small file that a user's action waits for (the
    // preferences' replacement at a checkout): no copy of the log starts a round or a flush
    // meanwhile (each of its flushes waits for the durable writes in flight), since its large
    // flushes, beside that one, made it wait for theirs. The copier waits for the
    // write, never the writer for a copy. Any thread; several may be held at once.
    class EcritureDurable {
    public:
        EcritureDurable();
        ~EcritureDurable();
        EcritureDurable(const EcritureDurable&) = delete;
        EcritureDurable& operator=(const EcritureDurable&) = delete;
    };

    // A copy of the log on the copies' workers defers each of its steps (a round, a slice of a
    // flush, a page written into the file) while the window's connection (the one that copies its
    // log in the background) has a transaction open, or ended one less than `calmeFenetreUs` ago.
    // It sleeps until the window's thread signals the transaction's end (that thread wakes a
    // copier only when one sleeps), then once until the grace's end; never woken to look. Its
    // deferrals add up to `attenteCopieMaxUs` at most over the whole copy, so that a window that
    // keeps writing still has its log copied. The bound is time asleep, not a count of wake-ups:
    // the earlier count of 100 naps of 1 ms lasted several times that on a loaded core, and a
    // bound of 100 ms sent the copies into the middle of a stream of checkouts, where on one core
    // each of their steps took the processor from the window. Neither while that connection's
    // copies are suspended (a long work of the window's, whose batches are not a user's wait), nor
    // in an emptying's step that holds the write lock.
    static constexpr qint64 calmeFenetreUs = 5000;
    static constexpr qint64 attenteCopieMaxUs = 400'000;
    // What a copy of the copies' workers does before a step: fall asleep (Report), wake from it
    // (Reveil), or go on (Pas).
    enum class EvenementCopie { Report, Reveil, Pas };
    // While set, `f` is handed each of them, from the copy's thread; an empty function stops it.
    static void observerCopies(std::function<void(EvenementCopie)> f);
    // Sets the copies' bound to `us` microseconds of deferral (the tests' own); 0 restores
    // `attenteCopieMaxUs`.
    static void fixerAttenteCopie(qint64 us);

    // While set, every statement that ends on any connection of this process (those opened later
    // and those of workers included) is handed to `f`, from the thread that ran it; an empty
    // function stops it. For the checks that a write visits only the rows it touches.
    static void observerPas(std::function<void(const PasInstruction&)> f);

    // How many writers of this process wait for the write lock now: those in SQLite's busy wait
    // (from their first try until their statement returns, while one of them tried again within
    // the last 200 ms), and those that wait with the event loop turning (AttenteDuVerrou). A long
    // work lets every one of them in before its next batch, whatever their thread's pace.
    static int ecrivainsEnAttente();
    // Waits until no writer of this process waits for the write lock, `maxMs` at most: asleep
    // until a writer's wait ends (its statement returned, its lock taken), or until the moment a
    // writer that stopped trying is left aside; never woken to look. Whether none waits then.
    static bool attendreEcrivains(int maxMs);
    // How the long works' batches and the writers' turns wait for each other in this process: a
    // thread falls asleep on what it waits for (Sommeil), and wakes when it changed or at its
    // bound (Reveil).
    enum class EvenementAttente { Sommeil, Reveil };
    // While set, `f` is handed each of them, from the waiting thread; an empty function stops it.
    static void observerAttentes(std::function<void(EvenementAttente)> f);
    // Long works' batches of this process that wait in SQLite's busy wait for the lock now.
    static int lotsEnAttenteDuVerrou();
    // Counts its thread as waiting for the write lock from its making until `obtenu()` (the
    // lock taken) or its end: for a writer that waits without blocking its thread.
    class AttenteDuVerrou {
    public:
        AttenteDuVerrou();
        ~AttenteDuVerrou() { obtenu(); }
        AttenteDuVerrou(const AttenteDuVerrou&) = delete;
        AttenteDuVerrou& operator=(const AttenteDuVerrou&) = delete;
        void obtenu();
    private:
        bool _compte = true;
    };
    // Held by a long work while its batch begins (BEGIN IMMEDIATE): it first waits out the pause
    // another long work leaves the lock free for other processes, and its thread is not counted
    // among the writers of this process that a long work lets in before its next batch (those are
    // the short writers; two long works take turns by their batches' ends). Any thread.
    class DebutDeLot {
    public:
        DebutDeLot();
        ~DebutDeLot();
        DebutDeLot(const DebutDeLot&) = delete;
        DebutDeLot& operator=(const DebutDeLot&) = delete;
    };
    // Held by a long work from before the commit of a batch that ends with a pause for the other
    // processes until that pause: no other long work of this process takes the lock the commit
    // frees meanwhile.
    class PauseAnnoncee {
    public:
        PauseAnnoncee();
        ~PauseAnnoncee();
        PauseAnnoncee(const PauseAnnoncee&) = delete;
        PauseAnnoncee& operator=(const PauseAnnoncee&) = delete;
    };
    // Leaves the lock free `us` microseconds for the writers of other processes: no long work of
    // this process begins a batch meanwhile (the short writers of this process may).
    static void pauserPourAutresProcessus(int us);
    // Whether the log held more than `limiteJournal` at this connection's last commit (known only
    // on a connection that copies its log in the background or follows it).
    bool journalTropLong();

    // The pages the log held at this connection's last commit, for a connection that copies its
    // log in the background or follows it (`suivreJournal`: a long work's connection, which
    // leaves the copies to the caller).
    int pagesJournal() const { return _pagesJournal.load(std::memory_order_relaxed); }
    void suivreJournal();
    // Between two batches of a long work, no transaction open on this connection: SQLite starts
    // the log again from its beginning only when a writer begins with all of it copied and no
    // copy in progress. Starts a copy of the log on a worker when none of this process runs
    // (the batches go on meanwhile); true when one was started.
    bool copierJournalEnFond();
    // While one is held, no copy of this connection's file's log starts in this process, the
    // copies in flight end after their round, and no commit's hook copies: a long work holds it
    // from the moment it wants the log started again until its next batch has begun.
    class RetenueDesCopies {
    public:
        explicit RetenueDesCopies(const SqliteDb& db);
        ~RetenueDesCopies();
        RetenueDesCopies(const RetenueDesCopies&) = delete;
        RetenueDesCopies& operator=(const RetenueDesCopies&) = delete;
    private:
        QByteArray _fichier;
    };
    // With a RetenueDesCopies held, and no copy of this process in flight (else false at once:
    // the next batch tries again): copies the rest of the log here, round after round while
    // other writers' commits come, until a round finds nothing new. True when the log is copied
    // to its end: the next transaction that writes on this connection, begun at once, starts it
    // again (unless a reader's snapshot still holds a page of it).
    bool copierJournalJusquAuBout();
    // Copies of the log in flight in this process, on any connection.
    static int copiesEnCours();
    // Waits for every copy of the log of this process in flight to end, `maxMs` at most (for
    // ever when negative); true when none is left.
    static bool attendreCopies(int maxMs = -1);

private:
    static int crochetJournal(void* moi, sqlite3* db, const char* base, int pages);
    static int crochetSuivi(void* moi, sqlite3* db, const char* base, int pages);
    // After each statement on the window's connection: whether a transaction is open there.
    void noterTransaction();
    struct NoteTransaction;
    sqlite3_stmt* preparer(const QString& sql);
    void lier(sqlite3_stmt* st, const QVariantList& args);
    [[noreturn]] void echouer(int code, const QString& contexte = {});

    sqlite3* _db = nullptr;
    QString _chemin;
    QHash<QString, sqlite3_stmt*> _cache;
    int _seuilCopie = 0;
    int _plafondCopie = 0;
    std::atomic<int> _copiesSuspendues{0};
    std::atomic<bool> _copieEnCours{false};
    std::atomic<bool> _finirCopie{false};   // the copier left the log's last pages to the next commit
    std::atomic<int> _copieJusqua{0};       // pages of the log the last copy copied
    std::atomic<int> _pagesJournal{0};      // pages of the log at this connection's last commit
    qint64 _taillePage = 0;                 // the file's page size, once read
    mutable QMutex _verrouCopie;
    std::unique_ptr<QFuture<void>> _copie;   // the copy in flight, once one started
};

// Quotes an identifier for SQL text (table and column names that come from the program).
QString identifiant(const QString& nom);
}
