#pragma once
#include "services/sqlite_db.h"
#include "services/travail_pour.h"
#include <QElapsedTimer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// A long work's writes (an import, a repair, a recompute, a validation, a download's merge),
// committed in short batches instead of one transaction: each batch holds the write lock for
// about `dureeLotMs` at most, and between two of them the other writers get their turn. Those of
// this process that wait for the lock go first (the window's own writes then wait for one batch
// at most, in SQLite's busy wait); then the lock stays free a few milliseconds, so a writer of
// another process that tries every few milliseconds gets in too.
// A batch cut by a kill or a failure is whole or absent, and the batches before it stay: the work
// must be one that a re-run completes without writing anything twice (rows found by their key).
class EcritureParLots {
public:
    static constexpr int dureeLotMs = 50;
    static constexpr int pauseEntreLotsUs = 3000;
    // A batch a writer of this process waits for ends once it has held the lock this long. A
    // long work of the window's thread waits for that share before each of its batches: at 15 ms
    // a reception beside a products import spent a fifth of its length waiting.
    static constexpr int dureeLotAttenduMs = 8;
    // On the window's thread a batch is also a moment the window does not answer: shorter.
    static constexpr int dureeLotFenetreMs = 40;

    explicit EcritureParLots(SqliteDb& db, int dureeMs = dureeLotMs);
    // A batch still open (the work threw) is rolled back.
    ~EcritureParLots();
    EcritureParLots(const EcritureParLots&) = delete;
    EcritureParLots& operator=(const EcritureParLots&) = delete;

    // Opens the first batch (BEGIN IMMEDIATE).
    void commencer();
    // Between two whole units of the work (a row and everything it moves, outside any savepoint
    // of the caller's): once this batch has held the lock for its share, commits it, lets the
    // other writers in, and opens the next. True when it committed. Once the program's end is
    // asked, commits the batch and throws FinDuProgramme (as `commencer` does, committing nothing).
    bool point();
    // Commits the batch in progress; the work is over.
    void valider();
    // Rolls back the batch in progress; the batches already committed stay.
    void annuler();
    // Batches committed so far.
    int lots() const { return _lots; }

    // How a batch ends. By default after its time, so how many units a batch holds depends on
    // the machine's pace. A test that needs a work in one batch, or in many, sets a count of
    // units instead (the `point()` calls of a worker's work, the units of `surLaFenetre`): a
    // batch then ends after that many units whatever the machine, and no sooner. 0 goes back to
    // the time; a count as large as the work keeps it in one batch.
    static void fixerUnitesParLot(int unites);
    static int unitesParLot();

    // Lets the writers waiting for the lock in this process go (the short ones: another long
    // work's batch waits its turn), then leaves it free `pauseUs` for those of other processes.
    static void laisserPasser(int pauseUs = pauseEntreLotsUs);
    // How many times the pause a batch's end leaves may grow, as the batch took longer than its
    // thread ran (a loaded machine).
    static constexpr int etirementPauseMax = 8;
    // How long a batch's end waits at most for the writers of this process to take the lock.
    static constexpr int attenteEcrivainsMaxMs = 1000;
    // How long a long work of the window's waits for a worker's batch with the event loop turning.
    static constexpr int attenteFenetreMaxMs = 5000;
    // The log's pages past which a long work's batches (a worker's, or the window's) have it
    // copied beside them, and past which the next batch starts it again from its beginning.
    static constexpr int pagesAvantCopie = 1024;
    static constexpr int pagesAvantRecommencer = 4096;
    // Other marks, for a test that needs the log started again many times within a small work;
    // 0 goes back to those above.
    static void fixerPagesJournal(int avantCopie, int avantRecommencer);
    // How long a batch's end that starts the log again waits at most for a copy in flight.
    static constexpr int attenteCopieMaxMs = 2000;
    // The log's cap, in times the second mark (some 48 MB at the marks above): past it, a
    // worker's next batch waits until the log is copied to its end, `attentePlafondMaxMs` at most.
    static constexpr int facteurPlafond = 3;
    static constexpr int attentePlafondMaxMs = 10000;
    // Whether a batch of a worker of this process holds the write lock now.
    static bool unLotEnCours();
    // Batches the workers of this process committed since it started.
    static qint64 lotsCommisDesTravaux();

    // On the window's thread, with the program's connection: runs `unite(i)` for i from 0 to n - 1
    // (each a whole unit: a row and what it moves), in transactions of about `dureeLotFenetreMs` each;
    // between two of them the event loop turns (the window paints, answers, runs its timers and
    // its queued calls) and the lock stays free a few milliseconds for the other writers (longer on
    // a loaded machine, as after a worker's batch). A worker's batch that holds the lock is waited
    // for with the event loop turning, and lets this batch in before its next one: the window
    // waits for one batch at most, and answers meanwhile. Never
    // inside a transaction of the caller's. A failure undoes the batch in progress and reaches
    // the caller; the batches before it stay, so the units must be ones a re-run finds done.
    // Given who the work is for, each batch checks, in its transaction before its first unit, that
    // the sign-in lasts: once it ended, the work leaves by TravailCoupe, that batch written nothing.
    static QCoro::Task<> surLaFenetre(qsizetype n, std::function<void(qsizetype)> unite, std::optional<TravailPour> pour = std::nullopt);

private:
    // Before each batch of `surLaFenetre`, the first one included: the log kept short by copies
    // on workers.
    static QCoro::Task<> journalEntreLotsFenetre(SqliteDb& db);
    void commettre();
    // The batch is over (committed or rolled back).
    void fermer();
    // Between two batches: keeps the log from growing by the whole work. True when the log is
    // copied to its end, so that the next batch, begun at once, starts it again.
    bool copierJournalEntreLots();
    SqliteDb& _db;
    int _dureeMs;
    bool _ouvert = false;
    int _lots = 0;
    int _unites = 0;   // units of this batch so far, when batches are counted in units
    qint64 _plusLongueUniteNs = 0;   // the longest unit of this batch so far
    qint64 _finUniteNs = 0;          // the batch's age at the end of its last unit
    QElapsedTimer _depuis;
    QElapsedTimer _dernierePause;   // since the lock was last left free for other processes
    qint64 _tempsDuFil = 0;         // this thread's running time when the batch began
    // Held from the batch's end that wants the log started again to the beginning of the batch
    // that starts it: no copy of the process runs beside the last one, made here.
    std::optional<SqliteDb::RetenueDesCopies> _retenue;
};
}
