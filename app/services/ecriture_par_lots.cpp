#include "services/ecriture_par_lots.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include "services/reveils.h"
#include "services/travail_en_fond.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QFuture>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>
#include <ctime>

namespace zolt {

namespace {
// Read by the workers' threads as well as the window's.
std::atomic<int> unitesParLotFixees{0};
// Batches of this process's workers holding the write lock now.
std::atomic<int> lotsOuverts{0};
// Long works of the window's thread that wait for the workers' batches to close, and what wakes
// them there: the last batch to close posts their wake-up to the window's thread, only when one
// waits (a batch's end costs a load otherwise). Both sides order the count and the batches in
// flight sequentially: either the batch sees the waiter, or the waiter sees no batch open.
std::atomic<int> fenetresAttendantUnLot{0};
Reveils& finsDeLots()
{
    static Reveils r(QCoreApplication::instance());
    return r;
}
// Batches of this process's workers committed so far, for the checks that count them.
std::atomic<qint64> lotsCommis{0};
// Long works of this process's workers under way, between their batches too.
std::atomic<int> travauxEnCours{0};
// The log's marks a test set, when it set them.
std::atomic<int> pagesCopieFixees{0}, pagesRecommencerFixees{0};

// The time this thread has run, in nanoseconds.
qint64 tempsDuFil()
{
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The log's marks: past the first, its copies run beside the batches; past the second, it is
// copied to its end before the next batch, which starts it again.
struct MarquesJournal {
    int copier, recommencer;
};
MarquesJournal marquesJournal()
{
    const int copier = pagesCopieFixees.load(), recommencer = pagesRecommencerFixees.load();
    return {copier > 0 ? copier : EcritureParLots::pagesAvantCopie, recommencer > 0 ? recommencer : EcritureParLots::pagesAvantRecommencer};
}

// How many times longer than its few milliseconds the pause after a batch lasts: as much longer
// as the batch took than its thread ran (`murNs` against `filNs`), within a bound. On a loaded
// machine the other processes get the processor as seldom as this one, and a pause of a few
// milliseconds fell between two of their turns, pause after pause (a writer that asks every 2 ms
// waited 0.6 s beside a repair of 2 s).
double etirementPause(qint64 murNs, qint64 filNs)
{
    return std::clamp(double(murNs) / double(std::max<qint64>(filNs, 1'000'000)), 1.0, double(EcritureParLots::etirementPauseMax));
}

// Whether the batch in progress has had its share: `unites` units written in it, `ageNs` its
// age. By its time, the batch also ends before a unit as long as the longest of the batch so far
// (`plusLongueNs`) would take it half as far again past its share: a repair's slices take tens
// of milliseconds each on a loaded machine, and a batch that took one more after 45 ms held the
// lock over 100 ms.
bool lotPlein(int unites, qint64 ageNs, qint64 plusLongueNs, int dureeMs)
{
    const int fixees = unitesParLotFixees.load(std::memory_order_relaxed);
    if (fixees > 0) return unites >= fixees;
    const qint64 partNs = qint64(dureeMs) * 1'000'000;
    return ageNs >= partNs || ageNs + plusLongueNs >= partNs + partNs / 2;
}
}

EcritureParLots::EcritureParLots(SqliteDb& db, int dureeMs) : _db(db), _dureeMs(dureeMs) { travauxEnCours.fetch_add(1); }

void EcritureParLots::fixerUnitesParLot(int unites) { unitesParLotFixees.store(unites > 0 ? unites : 0); }
void EcritureParLots::fixerPagesJournal(int avantCopie, int avantRecommencer)
{
    pagesCopieFixees.store(std::max(0, avantCopie));
    pagesRecommencerFixees.store(std::max(0, avantRecommencer));
}
int EcritureParLots::unitesParLot() { return unitesParLotFixees.load(); }

EcritureParLots::~EcritureParLots()
{
    travauxEnCours.fetch_sub(1);
    if (_ouvert) {
        try {
            _db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        fermer();
    }
}

void EcritureParLots::commencer()
{
    // Past the program's end, no batch begins: the work is done again at its next run.
    if (finDuProgrammeDemandee()) throw FinDuProgramme{};
    {
        const SqliteDb::DebutDeLot debut;
        _db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    _ouvert = true;
    lotsOuverts.fetch_add(1);
    _unites = 0;
    _plusLongueUniteNs = _finUniteNs = 0;
    _depuis.start();
    _tempsDuFil = tempsDuFil();
}

void EcritureParLots::fermer()
{
    if (!_ouvert) return;
    _ouvert = false;
    if (lotsOuverts.fetch_sub(1) == 1 && fenetresAttendantUnLot.load() > 0)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { finsDeLots().reveiller(); }, Qt::QueuedConnection);
}

void EcritureParLots::commettre()
{
    try {
        _db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // A commit that failed may leave the transaction open, to be rolled back.
        if (!_db.dansTransaction()) fermer();
        throw;
    }
    fermer();
    ++_lots;
    lotsCommis.fetch_add(1);
}

bool EcritureParLots::point()
{
    if (!_ouvert) return false;
    ++_unites;
    // The program's end: the units so far are whole, so the batch ends here, kept, and the work
    // stops, without the pause nor the log's copy that the next batch would have waited for.
    if (finDuProgrammeDemandee()) {
        _retenue.reset();
        commettre();
        throw FinDuProgramme{};
    }
    // By its time, a batch also ends early, once it has held the lock for a short share, when a
    // writer of this process waits for it: the window's writes (a till's add, a local-network
    // answer) then wait for that share, not for a whole batch.
    const qint64 ageNs = _depuis.nsecsElapsed();
    const bool attendu = unitesParLotFixees.load(std::memory_order_relaxed) == 0 && ageNs >= qint64(dureeLotAttenduMs) * 1'000'000 &&
                         SqliteDb::ecrivainsEnAttente() > 0;
    _plusLongueUniteNs = std::max(_plusLongueUniteNs, ageNs - _finUniteNs);
    _finUniteNs = ageNs;
    if (!attendu && !lotPlein(_unites, ageNs, _plusLongueUniteNs, _dureeMs)) return false;
    const double etirement = etirementPause(ageNs, tempsDuFil() - _tempsDuFil);
    // The pause for the writers of other processes comes once a batch's length of work at
    // least: a batch ended early for a writer of this process (the till's add every few tens of
    // milliseconds) lets that writer in, and leaves the pause to the next end past that length.
    // A pause at each of those ends cost the work a tenth of its length. Announced before the
    // commit, so that another long work does not take the lock it frees.
    const bool pause = !attendu || !_dernierePause.isValid() || _dernierePause.elapsed() >= _dureeMs;
    std::optional<SqliteDb::PauseAnnoncee> annonce;
    if (pause) annonce.emplace();
    commettre();
    // Asked while the batch committed: the same, the next batch never begun.
    if (finDuProgrammeDemandee()) {
        _retenue.reset();
        throw FinDuProgramme{};
    }
    laisserPasser(pause ? int(pauseEntreLotsUs * etirement) : 0);
    annonce.reset();
    if (pause) _dernierePause.start();
    const bool copie = copierJournalEntreLots();
    commencer();
    // The batch that began with the log copied to its end starts it again at its first write:
    // the copies may go on.
    if (copie) _retenue.reset();
    return true;
}

void EcritureParLots::valider()
{
    _retenue.reset();
    if (!_ouvert) return;
    commettre();
}

void EcritureParLots::annuler()
{
    _retenue.reset();
    if (!_ouvert) return;
    fermer();
    _db.exec(QStringLiteral("ROLLBACK"));
}

bool EcritureParLots::copierJournalEntreLots()
{
    // Each batch adds its pages to the log, and SQLite starts it again from its beginning only
    // when a transaction begins with all of it copied into the file and no copy running. The
    // copies run beside the batches, and the writers let in after each batch (the till's adds)
    // start copies of their own at their commits: the next batch always began while one of them
    // was still copying the pages just written, so the log was never started again and grew by
    // the whole work while every one of its pages was copied. Once the log is long enough, the
    // copies are held back: those in flight end after their round (waited for here, the lock
    // free, so that a copy the disk holds makes the batches wait instead of adding to a log it
    // cannot take), no commit starts another, and the rest is copied here, then the next batch
    // begins at once and starts the log again. Below, a copy runs beside the batches, so that
    // little is left for that last one.
    const int pages = _db.pagesJournal();
    const auto [copier, recommencer] = marquesJournal();
    if (pages >= recommencer) {
        if (!_retenue) _retenue.emplace(_db);
        // Past the cap, the copies did not keep pace (a slow disk, a copy that waited, a reader
        // that held the log's pages): the next batch does not begin, and adds nothing to the log,
        // until it is copied to its end, round after round here, for a bounded time. Below it,
        // one try; the next batch's end tries again.
        const bool auPlafond = pages >= recommencer * facteurPlafond;
        QDeadlineTimer limite(auPlafond ? attentePlafondMaxMs : attenteCopieMaxMs);
        for (;;) {
            SqliteDb::attendreCopies(int(std::max<qint64>(0, limite.remainingTime())));
            if (_db.copierJournalJusquAuBout()) return true;
            if (!auPlafond || limite.hasExpired()) return false;
            // What kept the copy from the end, past the copies of this process (waited for above,
            // on their own signal), is a reader holding the log's pages, of this process or
            // another, whose end nothing signals: tried again after a millisecond.
            QThread::usleep(1000);
        }
    }
    _retenue.reset();
    if (pages >= copier) _db.copierJournalEnFond();
    return false;
}

bool EcritureParLots::unLotEnCours() { return lotsOuverts.load() > 0; }
qint64 EcritureParLots::lotsCommisDesTravaux() { return lotsCommis.load(); }

void EcritureParLots::laisserPasser(int pauseUs)
{
    // The writers of this process that met the batch, in SQLite's busy wait or waiting with the
    // window turning, go before the next batch, however slow their thread is to try again.
    // Bounded, so that a writer that waits for something else than this work cannot hold it for
    // good. Then the lock stays free a moment for those of other processes, no long work of this
    // process beginning a batch meanwhile. Asleep until the last of those writers' wait ends.
    SqliteDb::attendreEcrivains(attenteEcrivainsMaxMs);
    if (pauseUs <= 0) return;
    SqliteDb::pauserPourAutresProcessus(pauseUs);
    SqliteDb::attendreEcrivains(attenteEcrivainsMaxMs);
}

QCoro::Task<> EcritureParLots::journalEntreLotsFenetre(SqliteDb& db)
{
    // The log's copies and their flushes of the disk never run on this thread: past the log's
    // limit, a copy made here between two batches held the window for up to 1.7 s. They run on
    // the copies' workers, beside the batches once the log is long; once it is longer, the window
    // waits for them with its event loop turning (the till's adds go on meanwhile), until the log
    // is copied to its end, and the next batch, begun at once, starts it again. Beside a worker's
    // batches, which keep the log short themselves, only what remains past the limit is copied.
    const auto [copier, recommencer] = marquesJournal();
    const int pages = db.pagesJournal();
    // A worker's long work under way bounds the log itself: its batches wait for the copy to the
    // end past the cap. The window waiting besides for copies that the worker's commits kept from
    // reaching the end cost a reception beside a products import a fifth of its length on two
    // loaded cores; it waits only past that same cap then.
    const bool auxTravaux = travauxEnCours.load() > 0;
    const bool tropLong = auxTravaux ? pages >= recommencer * facteurPlafond : db.journalTropLong();
    if ((pages >= recommencer && !unLotEnCours() && !auxTravaux) || tropLong) {
        QFuture<void> enCours = db.copieJournalEnCours();
        co_await enCours;
        QFuture<void> copie = SqliteDb::copierJournal(db.chemin(), false);
        co_await copie;
    } else if (pages >= copier && !unLotEnCours()) {
        db.copierJournalEnFond();
    }
}

QCoro::Task<> EcritureParLots::surLaFenetre(qsizetype n, std::function<void(qsizetype)> unite, std::optional<TravailPour> pour)
{
    SqliteDb& db = DatabaseService::instance().db();
    // The batches' commits start no copy of their own on this thread: between two of them,
    // journalEntreLotsFenetre keeps the log short.
    const SqliteDb::SansCopieJournal sansCopie(db);
    qsizetype i = 0;
    while (i < n) {
        // Before every batch, the first one included: such a work is often many calls of one
        // batch each (a reception's pages, an import's), and the log grew by all of them, never
        // copied (200 MB over a reception of 100,000 lines).
        co_await journalEntreLotsFenetre(db);
        // A worker's batch holds the lock: its end is awaited with the window answering, this
        // batch counted as waiting so that the worker lets it in before its next one. Blocked
        // in SQLite's busy wait instead, the window would not answer for that batch and then
        // for its own. A work that holds the lock for seconds (one made of a single batch) is
        // then waited for as any writer waits, in SQLite's busy wait, which ends by a refusal.
        std::optional<SqliteDb::AttenteDuVerrou> attente;
        if (unLotEnCours()) {
            attente.emplace();
            // Woken by the batch's close, or at the bound's end; never to look meanwhile. A timer
            // may fire a little before its deadline, and a batch whose close is held past the bound
            // (its commit's step observed, a commit waiting on the disk) wakes nobody: the bound
            // is armed again for what is left of it each time the wait goes on, so that it always
            // ends the wait.
            QDeadlineTimer limite(attenteFenetreMaxMs);
            QTimer borne;
            borne.setSingleShot(true);
            borne.setTimerType(Qt::PreciseTimer);
            QObject::connect(&borne, &QTimer::timeout, [] { finsDeLots().reveiller(); });
            struct Compte {
                Compte() { fenetresAttendantUnLot.fetch_add(1); }
                ~Compte() { fenetresAttendantUnLot.fetch_sub(1); }
            } const compte;
            while (unLotEnCours() && !limite.hasExpired()) {
                if (!borne.isActive()) borne.start(int(std::max<qint64>(1, limite.remainingTime())));
                co_await finsDeLots().attendre();
            }
        }
        QElapsedTimer lot;
        lot.start();
        int unites = 0;
        qint64 plusLongueNs = 0;   // the longest unit of this batch so far
        qint64 debutNs = 0, filDebut = 0;   // when the batch held the lock, on both clocks
        DatabaseService::instance().transaction([&](Transaction&) {
            attente.reset();
            if (pour) pour->verifier(TravailPour::Point::Lot);
            debutNs = lot.nsecsElapsed();
            filDebut = tempsDuFil();
            while (i < n) {
                const qint64 avant = lot.nsecsElapsed();
                unite(i);
                ++i;
                ++unites;
                plusLongueNs = std::max(plusLongueNs, lot.nsecsElapsed() - avant);
                // By its time, as a worker's batch ends: at its share, or before a unit as long
                // as the longest so far would take it half as far again past it. Ended before any
                // unit that would take it past its share, a batch of units of 20 ms (a loaded
                // machine's) held one unit: a reception beside a products import paid the other
                // work's turn and a pause every 20 ms of its own, and took half as long again.
                if (lotPlein(unites, lot.nsecsElapsed(), plusLongueNs, dureeLotFenetreMs)) break;
            }
        });
        attente.reset();
        if (i < n) {
            // Stretched on a loaded machine as a worker's pause is: at its few milliseconds, a
            // writer of another process that asks every 2 ms waited up to a quarter of a second
            // beside the dashboard's import on two busy cores. Not announced: a worker's batch
            // that waits for the lock may take it in this pause, where an announced one kept it
            // out until the window began its next batch, pause after pause.
            const double etirement = etirementPause(lot.nsecsElapsed() - debutNs, tempsDuFil() - filDebut);
            co_await QCoro::sleepFor(std::chrono::milliseconds(qRound(pauseEntreLotsUs * etirement / 1000)));
        }
    }
}
}
