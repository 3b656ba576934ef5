// The long works' batches and the writers of this process hand the write lock to each other by
// waiting asleep for what they wait for: a batch behind another's pause, a batch that lets a
// waiting one begin first, a batch that lets the writers in. Each wait is shown by how often its
// thread fell asleep and woke: a thread that looked every fraction of a millisecond woke hundreds
// of times where these wake once.
#include "fixture.h"
#include "services/sqlite_db.h"
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <optional>
#include <sqlite3.h>
#include <thread>

using namespace zolt;
using namespace zolt::test;

namespace {

// The waits of one thread, told by the waits' hook.
struct AttentesDuFil {
    QMutex verrou;
    std::optional<std::thread::id> fil;
    int sommeils = 0, reveils = 0;
    QSemaphore endormi;
    AttentesDuFil()
    {
        SqliteDb::observerAttentes([this](SqliteDb::EvenementAttente e) {
            QMutexLocker l(&verrou);
            if (fil != std::this_thread::get_id()) return;
            if (e == SqliteDb::EvenementAttente::Sommeil) {
                ++sommeils;
                endormi.release();
            } else {
                ++reveils;
            }
        });
    }
    ~AttentesDuFil() { SqliteDb::observerAttentes({}); }
    void suivre()
    {
        QMutexLocker l(&verrou);
        fil = std::this_thread::get_id();
    }
    std::pair<int, int> compte()
    {
        QMutexLocker l(&verrou);
        return {sommeils, reveils};
    }
    // Far beyond any machine's pace: a failure shows as a wait never seen, not as a hung test.
    bool attendreSommeil() { return endormi.tryAcquire(1, 20000); }
};

// Long enough that a thread that looked every few hundred microseconds would have woken many
// times; short of any bound of the waits under test.
constexpr int tenuMs = 50;

class AttentesDesLotsTest : public ZoltTest {
protected:
    QString chemin;
    void SetUp() override
    {
        ZoltTest::SetUp();
        chemin = dossier() + QStringLiteral("/attentes.db");
        SqliteDb db;
        db.ouvrir(chemin);
        db.query(QStringLiteral("PRAGMA journal_mode = WAL"));
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (x INTEGER)"));
    }
};

// A batch that begins while another long work announced its pause sleeps until the announcement
// is withdrawn, woken then, once, and not before.
TEST_F(AttentesDesLotsTest, UnLotDerriereLaPauseDUnAutreDortJusquASaFinEtSEveilleUneFois)
{
    AttentesDuFil attentes;
    std::optional<SqliteDb::PauseAnnoncee> pause;
    pause.emplace();
    std::atomic<bool> commence{false};
    std::thread lot([&] {
        attentes.suivre();
        const SqliteDb::DebutDeLot debut;
        commence = true;
    });
    ASSERT_TRUE(attentes.attendreSommeil());
    QThread::msleep(tenuMs);
    EXPECT_EQ(attentes.compte(), std::make_pair(1, 0)) << "réveillé pendant la pause";
    EXPECT_FALSE(commence);
    pause.reset();
    lot.join();
    EXPECT_TRUE(commence);
    EXPECT_EQ(attentes.compte(), std::make_pair(1, 1));
}

// A pause left for the other processes has a known end: a batch that begins during it sleeps
// until then, and wakes once (twice should its timer fire just before that end).
TEST_F(AttentesDesLotsTest, UnLotPendantUnePauseDormJusquASaFin)
{
    AttentesDuFil attentes;
    std::thread pause([] { SqliteDb::pauserPourAutresProcessus(600'000); });
    QThread::msleep(tenuMs);
    std::thread lot([&] {
        attentes.suivre();
        const SqliteDb::DebutDeLot debut;
    });
    lot.join();
    pause.join();
    const auto [sommeils, reveils] = attentes.compte();
    EXPECT_GE(sommeils, 1) << "le lot a commencé pendant la pause";
    EXPECT_EQ(sommeils, reveils);
    EXPECT_LE(reveils, 2);
}

// A batch that waits in SQLite's busy wait for a lock goes first: another batch that would begin
// meanwhile sleeps until the waiting one has begun, woken by that beginning, once.
TEST_F(AttentesDesLotsTest, UnLotQuiLaissePasserUnLotEnAttenteEstReveilleParSonDebut)
{
    AttentesDuFil attentes;
    SqliteDb tient;
    tient.ouvrir(chemin);
    tient.exec(QStringLiteral("BEGIN IMMEDIATE"));
    std::atomic<bool> premierCommence{false}, premierVuCommence{false};
    QSemaphore secondFini;
    std::thread premier([&] {
        SqliteDb db;
        db.ouvrir(chemin);
        {
            const SqliteDb::DebutDeLot debut;
            db.exec(QStringLiteral("BEGIN IMMEDIATE"));
            premierCommence = true;
        }
        db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        // The second batch is not held by this one's transaction, only by its wait.
        secondFini.tryAcquire(1, 20000);
        db.exec(QStringLiteral("COMMIT"));
    });
    ASSERT_TRUE(attendreQue([] { return SqliteDb::lotsEnAttenteDuVerrou() > 0; }));
    std::thread second([&] {
        attentes.suivre();
        {
            const SqliteDb::DebutDeLot debut;
            premierVuCommence = premierCommence.load();
        }
        secondFini.release();
    });
    ASSERT_TRUE(attentes.attendreSommeil());
    QThread::msleep(tenuMs);
    EXPECT_EQ(attentes.compte(), std::make_pair(1, 0)) << "réveillé avant que le lot en attente commence";
    tient.exec(QStringLiteral("COMMIT"));
    second.join();
    premier.join();
    EXPECT_TRUE(premierVuCommence) << "le second lot est passé avant le premier";
    EXPECT_EQ(attentes.compte(), std::make_pair(1, 1));
    EXPECT_EQ(SqliteDb::lotsEnAttenteDuVerrou(), 0);
}

// A batch lets this process's writers in before its next one: it sleeps until the last one's
// wait ends, woken then, once.
TEST_F(AttentesDesLotsTest, UnLotDortJusquALaFinDeLAttenteDesEcrivains)
{
    AttentesDuFil attentes;
    std::optional<SqliteDb::AttenteDuVerrou> ecrivain;
    ecrivain.emplace();
    std::atomic<bool> aucun{false};
    std::thread lot([&] {
        attentes.suivre();
        aucun = SqliteDb::attendreEcrivains(20000);
    });
    ASSERT_TRUE(attentes.attendreSommeil());
    QThread::msleep(tenuMs);
    EXPECT_EQ(attentes.compte(), std::make_pair(1, 0)) << "réveillé pendant l'attente de l'écrivain";
    ecrivain->obtenu();
    lot.join();
    EXPECT_TRUE(aucun);
    EXPECT_EQ(attentes.compte(), std::make_pair(1, 1));
    ecrivain.reset();
    EXPECT_EQ(attentes.compte(), std::make_pair(1, 1));
}

// A writer that stopped trying (its statement stepped outside the program's calls) is left aside
// at a known moment: the batch sleeps until then, woken once or twice, not to look meanwhile.
TEST_F(AttentesDesLotsTest, UnLotNAttendUnEcrivainPartiQueJusquAuMomentOuIlEstLaisse)
{
    AttentesDuFil attentes;
    SqliteDb tient;
    tient.ouvrir(chemin);
    tient.exec(QStringLiteral("BEGIN IMMEDIATE"));
    std::atomic<int> rc{-1};
    std::thread ecrivain([&] {
        SqliteDb db;
        db.ouvrir(chemin);
        rc = sqlite3_exec(db.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr);
    });
    ASSERT_TRUE(attendreQue([] { return SqliteDb::ecrivainsEnAttente() == 1; }));
    tient.exec(QStringLiteral("COMMIT"));
    ecrivain.join();
    EXPECT_EQ(rc, SQLITE_OK);
    attentes.suivre();
    EXPECT_TRUE(SqliteDb::attendreEcrivains(20000));
    // Asleep at most until then (none at all if the writer was left aside before this began).
    const auto [sommeils, reveils] = attentes.compte();
    EXPECT_EQ(sommeils, reveils);
    EXPECT_LE(reveils, 2);
    EXPECT_EQ(SqliteDb::ecrivainsEnAttente(), 0);
}

}
