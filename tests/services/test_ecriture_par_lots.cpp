// A long work written by batches: another process that asks for the write lock every few
// milliseconds gets it between two batches, every batch is whole, and a work that throws keeps
// the batches it committed and loses only the one in progress.
#include "arrets_import.h"
#include "fixture.h"
#include "sonde_verrou.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <optional>
#include <sched.h>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>
#include <utility>

using namespace zolt;
using namespace zolt::test;

namespace {

class EcritureParLotsTest : public ZoltTest {
protected:
    DatabaseService& base()
    {
        auto& service = DatabaseService::instance();
        service.ouvrirSynchrone();
        service.db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS essai_lots (iu TEXT PRIMARY KEY, valeur TEXT)"));
        return service;
    }
    int lignesEcrites() { return base().rawQuery(QStringLiteral("SELECT count(*) AS n FROM essai_lots")).first().value("n").toInt(); }
    // Batches of `parLot` units and the log's marks at `marque` pages, the program's connection
    // copying its own past the same marks; the log the base's making left emptied first, so that
    // its file's size is then the work's own. The log's file and the size of a page.
    std::pair<QString, qint64> journalAMarques(int marque, int parLot)
    {
        auto& service = base();
        EcritureParLots::fixerUnitesParLot(parLot);
        EcritureParLots::fixerPagesJournal(marque / 4, marque);
        service.db().copierJournalEnArrierePlan(marque / 4, marque);
        service.db().attendreCopieJournal();
        service.db().query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return {service.chemin() + QStringLiteral("-wal"), service.db().scalaire(QStringLiteral("PRAGMA page_size")).toLongLong()};
    }
};

// Rows by their key, so that a re-run adds only what is missing.
int ecrireLignes(Transaction& t, int de, int a, int echecA = -1)
{
    for (int i = de; i < a; ++i) {
        if (i == echecA) throw std::runtime_error("panne simulée");
        t.execute(QStringLiteral("INSERT OR IGNORE INTO essai_lots (iu, valeur) VALUES (?, hex(randomblob(200)))"), {QStringLiteral("K%1").arg(i)});
        t.pointDeLot();
    }
    return a - de;
}

TEST_F(EcritureParLotsTest, UnAutreProcessusObtientLeVerrouEntreDeuxLots)
{
    auto& service = base();
    // Two hundred batches whatever the machine's pace.
    constexpr int lignes = 20000;
    EcritureParLots::fixerUnitesParLot(100);
    int ecrites = 0;
    const SondeVerrou::Bilan b = SondeVerrou::pendant(service.chemin(), [&] {
        ecrites = attendre(ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, lignes); }));
    });
    EXPECT_EQ(b.ecart(20), "") << b.resume();
    EXPECT_EQ(ecrites, lignes);
    EXPECT_EQ(lignesEcrites(), lignes);
}

TEST_F(EcritureParLotsTest, UnePanneGardeLesLotsFaitsEtUneRepriseComplete)
{
    auto& service = base();
    constexpr int lignes = 12000;
    EcritureParLots::fixerUnitesParLot(1000);
    auto cassee = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, lignes, 10500); });
    EXPECT_THROW(attendre(std::move(cassee)), std::runtime_error);
    // Whole batches only: what was committed is the ten batches before the failure, a prefix of
    // the rows.
    EXPECT_EQ(lignesEcrites(), 10000);
    EXPECT_EQ(service.rawQuery(QStringLiteral("SELECT max(CAST(substr(iu, 2) AS INTEGER)) AS m FROM essai_lots")).first().value("m").toInt(), 9999);
    auto reprise = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, lignes); });
    attendre(std::move(reprise));
    EXPECT_EQ(lignesEcrites(), lignes);
}
}

namespace {
// Two long works at once: the lock one frees at the end of its batch, for its pause, goes to the
// writers of other processes, not to the other work waiting for it. The first work's second batch
// ends while the second waits for its own first one; at that end another process asks for the
// lock, and the second work, once it has it, keeps it until that process has had it: the other
// process gets it only if the second work did not take it first. Two works took it from each
// other at every end, and another process waited for both, half a second.
TEST_F(EcritureParLotsTest, DeuxTravauxLongsLaissentLeurPauseAuxAutresProcessus)
{
    auto& service = base();
    EcritureParLots::fixerUnitesParLot(1);
    VerrouTenu autre(service.chemin());
    std::atomic<bool> enAttente{false}, secondLance{false}, libere{false}, obtenu{false};
    // After the first work's second commit, on its thread: the lock is free.
    EntreDeuxLots entre(2, [&] {
        obtenu = autre.prendre(10000);
        autre.lacher();
        libere = true;
    });
    auto premier = ecrireEnFond(service.chemin(), [&](Transaction& t, const RapportEcriture&) {
        for (int i = 0; i < 4; ++i) {
            // The second work asks for the lock in the middle of this second batch.
            if (i == 1) {
                enAttente = true;
                QElapsedTimer t0;
                t0.start();
                while (!secondLance && t0.elapsed() < 10000) QThread::msleep(1);
                QThread::msleep(200);
            }
            t.execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, 'a')"), {QStringLiteral("A%1").arg(i)});
            t.pointDeLot();
        }
        return 4;
    });
    ASSERT_TRUE(attendreQue([&] { return enAttente.load(); }));
    auto second = ecrireEnFond(service.chemin(), [&](Transaction& t, const RapportEcriture&) {
        QElapsedTimer t0;
        t0.start();
        while (!libere && t0.elapsed() < 20000) QThread::msleep(1);
        t.execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES ('B', 'b')"));
        return 1;
    });
    secondLance = true;
    EXPECT_EQ(attendre(std::move(premier)), 4);
    EXPECT_EQ(attendre(std::move(second)), 1);
    EXPECT_TRUE(obtenu) << "le second travail a pris le verrou pendant la pause du premier";
    EXPECT_EQ(lignesEcrites(), 5);
}

// The scheduling policy of every thread of this process (the 41st field of each thread's record
// in /proc), and how many threads were read.
std::pair<QSet<int>, int> politiquesDesFils()
{
    QSet<int> politiques;
    int fils = 0;
    const QDir taches(QStringLiteral("/proc/self/task"));
    for (const QString& tid : taches.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(taches.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly)) continue;   // a thread that ended meanwhile
        const QByteArray ligne = stat.readAll();
        // The fields after the thread's name (in parentheses) begin with the third.
        const QList<QByteArray> champs = ligne.mid(ligne.lastIndexOf(')') + 2).split(' ');
        if (champs.size() <= 41 - 3) continue;
        politiques.insert(champs.at(41 - 3).toInt());
        ++fils;
    }
    return {politiques, fils};
}

// A long work's thread keeps the ordinary policy in its units and between its batches, and so do
// the threads of the log's copies its batches start, and every other thread of the process: a
// thread set below the window's was starved by the user's other programs, and the log grew while
// its copies waited for the processor.
TEST_F(EcritureParLotsTest, UnTravailLongEtLesCopiesDuJournalGardentLaPolitiqueOrdinaire)
{
    journalAMarques(256, 20);
    QSet<int> dansLesUnites, desFils;
    int filsLus = 0;
    const qint64 lotsAvant = EcritureParLots::lotsCommisDesTravaux();
    const int n = attendre(ecrireEnFond(base().chemin(), [&](Transaction& t, const RapportEcriture&) {
        for (int i = 0; i < 4000; ++i) {
            t.execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, hex(randomblob(1500)))"), {QStringLiteral("P%1").arg(i)});
            dansLesUnites.insert(::sched_getscheduler(0));
            if (t.pointDeLot() && i % 400 == 19) {
                const auto [politiques, fils] = politiquesDesFils();
                desFils += politiques;
                filsLus += fils;
            }
        }
        return 4000;
    }));
    SqliteDb::attendreCopies();
    EXPECT_EQ(n, 4000);
    EXPECT_EQ(lignesEcrites(), 4000);
    // The batches were many and the log passed its marks: copies ran beside them.
    EXPECT_GE(EcritureParLots::lotsCommisDesTravaux() - lotsAvant, 200);
    EXPECT_EQ(dansLesUnites, QSet<int>{SCHED_OTHER});
    EXPECT_GT(filsLus, 0);
    EXPECT_EQ(desFils, QSet<int>{SCHED_OTHER});
    const auto [apres, fils] = politiquesDesFils();
    EXPECT_GT(fils, 1);
    EXPECT_EQ(apres, QSet<int>{SCHED_OTHER});
}

// By its time, a batch whose units are long ends before the one that would take it well past its
// share: units of at least 40 ms each, against a share of 50 ms, one to a batch. A slow machine
// only makes them longer. Taken two to a batch, they held the lock 80 ms and more.
TEST_F(EcritureParLotsTest, UnLotParLeTempsFinitAvantUneUniteQuiLeMeneraitLoinDeSaPart)
{
    auto& service = base();
    static_assert(2 * 40 >= EcritureParLots::dureeLotMs * 3 / 2);
    QList<bool> commis;
    attendre(ecrireEnFond(service.chemin(), [&commis](Transaction& t, const RapportEcriture&) {
        for (int i = 0; i < 4; ++i) {
            t.execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, 'l')"), {QStringLiteral("L%1").arg(i)});
            QThread::msleep(40);
            commis.append(t.pointDeLot());
        }
        return 4;
    }));
    EXPECT_EQ(commis, QList<bool>({true, true, true, true}));
    EXPECT_EQ(lignesEcrites(), 4);
}

// A batch counted in units ends after that many whatever the machine's pace: a failure in the
// middle keeps exactly the whole batches before it, in a worker as on the window's thread.
TEST_F(EcritureParLotsTest, UnLotCompteEnUnitesFinitApresCeCompteSurToutesLesMachines)
{
    auto& service = base();
    EcritureParLots::fixerUnitesParLot(1000);
    auto cassee = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, 10000, 5500); });
    EXPECT_THROW(attendre(std::move(cassee)), std::runtime_error);
    EXPECT_EQ(lignesEcrites(), 5000);

    service.db().exec(QStringLiteral("DELETE FROM essai_lots"));
    EcritureParLots::fixerUnitesParLot(10);
    auto fenetre = EcritureParLots::surLaFenetre(100, [&](qsizetype i) {
        if (i == 25) throw std::runtime_error("panne simulée");
        service.db().execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, 'f')"), {QStringLiteral("F%1").arg(i)});
    });
    EXPECT_THROW(attendre(std::move(fenetre)), std::runtime_error);
    EXPECT_EQ(lignesEcrites(), 20);

    // As large as the work: one batch, so nothing stays of a work that fails at its end.
    service.db().exec(QStringLiteral("DELETE FROM essai_lots"));
    EcritureParLots::fixerUnitesParLot(1'000'000);
    auto entiere = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) { return ecrireLignes(t, 0, 10000, 9999); });
    EXPECT_THROW(attendre(std::move(entiere)), std::runtime_error);
    EXPECT_EQ(lignesEcrites(), 0);
}
}

namespace {
// The window's writes beside a worker's batches. The worker, in the middle of one of its batches,
// asks the window for a write and goes on once the window waits for the lock: the window's write
// lands right after that batch, before the worker's next one, whatever the pace of either thread.
// Counted by the batches the worker committed when the window wrote: k before it, the rest after.
struct RencontreFenetre {
    static constexpr int lignes = 400;
    static constexpr int parLot = 20;   // twenty batches
    static constexpr int demandeA = 110;   // in the sixth batch: five committed before it
    qint64 base = EcritureParLots::lotsCommisDesTravaux();
    std::atomic<qint64> aLaDemande{-1};
    std::atomic<qint64> aLEcriture{-1};
    std::atomic<bool> attenteVue{false};
    std::atomic<bool> fenetreAReponduPendantLAttente{false};
    QObject relais;

    qint64 commis() const { return EcritureParLots::lotsCommisDesTravaux() - base; }
    // The worker's batches the window's write finds committed, read under its lock: the worker
    // counts a batch only after its commit has let the lock go, and the window may come in before.
    static qint64 lotsVus(SqliteDb& db)
    {
        return db.scalaire(QStringLiteral("SELECT COUNT(*) FROM essai_lots WHERE valeur = 'travail'")).toLongLong() / parLot;
    }

    // Waits, in the worker, for `vrai` (bounded far beyond any machine's pace: a failure shows as
    // a flag left down, not as a test that hangs).
    template <class F> static bool attendreQue(F vrai)
    {
        QElapsedTimer t;
        t.start();
        while (!vrai()) {
            if (t.elapsed() > 20'000) return false;
            QThread::usleep(200);
        }
        return true;
    }

    // The worker's rows; at `demandeA`, `demander` is queued to the window.
    template <class D> int travail(Transaction& t, D demander, bool verifierReponse)
    {
        for (int i = 0; i < lignes; ++i) {
            t.execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, 'travail')"), {QStringLiteral("T%1").arg(i)});
            if (i == demandeA) {
                aLaDemande = commis();
                QMetaObject::invokeMethod(&relais, demander, Qt::QueuedConnection);
                attenteVue = attendreQue([] { return SqliteDb::ecrivainsEnAttente() > 0; });
                if (verifierReponse) {
                    // The window is waiting for this batch's lock: its event loop still turns.
                    std::atomic<bool> fait{false};
                    QMetaObject::invokeMethod(&relais, [&fait] { fait = true; }, Qt::QueuedConnection);
                    fenetreAReponduPendantLAttente = attendreQue([&fait] { return fait.load(); });
                }
            }
            t.pointDeLot();
        }
        return lignes;
    }
};

TEST_F(EcritureParLotsTest, LEcritureDeLaFenetrePasseApresLeLotEnCoursEtLaFenetreRepondPendantQuElleAttend)
{
    auto& service = base();
    EcritureParLots::fixerUnitesParLot(RencontreFenetre::parLot);
    const int lotsTravail = RencontreFenetre::lignes / RencontreFenetre::parLot;

    // A long work of the window's own (a reception, a merge): it waits for the worker's batch with
    // the event loop turning.
    {
        RencontreFenetre r;
        std::optional<QCoro::Task<>> fenetre;
        auto ecriture = ecrireEnFond(service.chemin(), [&](Transaction& t, const RapportEcriture&) {
            return r.travail(
                t,
                [&] {
                    fenetre.emplace(EcritureParLots::surLaFenetre(1, [&](qsizetype) {
                        r.aLEcriture = RencontreFenetre::lotsVus(service.db());
                        service.db().execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES ('FENETRE', 'fenêtre')"));
                    }));
                },
                true);
        });
        EXPECT_EQ(attendre(std::move(ecriture)), RencontreFenetre::lignes);
        ASSERT_TRUE(fenetre.has_value());
        attendre(std::move(*fenetre));
        EXPECT_TRUE(r.attenteVue);
        EXPECT_TRUE(r.fenetreAReponduPendantLAttente);
        EXPECT_EQ(r.aLaDemande, 5);
        // The batch in progress, and not one more: 6 batches of the worker before the window's
        // write, 14 after it (and the empty one the work's end commits).
        EXPECT_EQ(r.aLEcriture, r.aLaDemande + 1);
        EXPECT_EQ(r.commis(), lotsTravail + 1);
    }
    service.db().exec(QStringLiteral("DELETE FROM essai_lots"));

    // A write of the window's that blocks in SQLite's busy wait (a till's add, a local-network
    // answer): it too goes in right after the batch in progress.
    {
        RencontreFenetre r;
        auto ecriture = ecrireEnFond(service.chemin(), [&](Transaction& t, const RapportEcriture&) {
            return r.travail(
                t,
                [&] {
                    service.transaction([&](Transaction& f) {
                        r.aLEcriture = RencontreFenetre::lotsVus(service.db());
                        f.execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES ('CAISSE', 'caisse')"));
                    });
                },
                false);
        });
        EXPECT_EQ(attendre(std::move(ecriture)), RencontreFenetre::lignes);
        EXPECT_TRUE(r.attenteVue);
        EXPECT_EQ(r.aLaDemande, 5);
        EXPECT_EQ(r.aLEcriture, r.aLaDemande + 1);
        EXPECT_EQ(r.commis(), lotsTravail + 1);
    }
    EXPECT_EQ(lignesEcrites(), RencontreFenetre::lignes + 1);
    EXPECT_EQ(SqliteDb::ecrivainsEnAttente(), 0);
}
}

namespace {
// A writer that waited in SQLite's busy wait through a statement stepped outside the program's
// own calls stays counted once its wait is over; nobody tries again for it, so the count is left
// aside soon after, and a long work's batches do not wait for a writer that is gone.
TEST_F(EcritureParLotsTest, UnEcrivainQuiNAttendPlusNeRetientPasLesLots)
{
    auto& service = base();
    SqliteDb tient;
    tient.ouvrir(service.chemin());
    tient.exec(QStringLiteral("BEGIN IMMEDIATE"));
    std::atomic<int> rc{-1};
    std::thread ecrivain([&] {
        SqliteDb db;
        db.ouvrir(service.chemin());
        rc = sqlite3_exec(db.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db.handle(), "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_TRUE(attendreQue([] { return SqliteDb::ecrivainsEnAttente() == 1; }, 20000));
    tient.exec(QStringLiteral("COMMIT"));
    ecrivain.join();
    EXPECT_EQ(rc, SQLITE_OK);
    EXPECT_TRUE(attendreQue([] { return SqliteDb::ecrivainsEnAttente() == 0; }, 20000));
}
}

namespace {
// A long work's batches with a writer of the program let in after each one, as the till's adds
// come every few tens of milliseconds beside an import: each of those commits starts a copy of
// the log, and the next batch began while it ran, so the log never started again and grew by the
// whole work (1.3 GB beside a 200,000-row import). Started again from its head between batches
// once past its mark, the log's file stays within a few times that mark whatever the work's
// length, and the writer's rows and the work's are all there; no write after the work meets a
// large log to cut. Sizes and counts only.
TEST_F(EcritureParLotsTest, LeJournalRecommenceEntreLesLotsQuandUnEcrivainPasseApresChacun)
{
    auto& service = base();
    service.db().exec(QStringLiteral("CREATE TABLE IF NOT EXISTS essai_caisse (id INTEGER PRIMARY KEY, valeur TEXT)"));
    constexpr int marque = 1024, parLot = 300, lignes = 15'000;
    // The program's connection copies its log past the same marks, as past its own beside a
    // large work: each of the till's commits starts a copy.
    const auto marques = journalAMarques(marque, parLot);
    const QString journal = marques.first;
    const qint64 page = marques.second;
    ASSERT_EQ(QFileInfo(journal).size(), 0);
    std::atomic<bool> enCours{true};
    int caisse = 0, caissePendant = 0, recommencements = 0, lots = 0;
    qint64 plusGrand = 0;
    auto ecriture = ecrireEnFond(service.chemin(), [&](Transaction& t, const RapportEcriture&) {
        int avant = 0;
        for (int i = 0; i < lignes; ++i) {
            // About a page each: the work writes some fifteen times the mark.
            t.execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, hex(randomblob(1600)))"), {QStringLiteral("K%1").arg(i)});
            if (!t.pointDeLot()) continue;
            ++lots;
            plusGrand = std::max(plusGrand, QFileInfo(journal).size() / page);
            // The log's pages at this batch's commit: fewer than at the one before when it
            // started again in between.
            const int pages = t.db().pagesJournal();
            if (pages < avant) ++recommencements;
            avant = pages;
            // The till's add, on the window's thread: it meets the next batch, waits for it in
            // SQLite's busy wait, and goes in before the one after.
            QMetaObject::invokeMethod(
                qApp,
                [&] {
                    service.execute(QStringLiteral("INSERT INTO essai_caisse (valeur) VALUES (hex(randomblob(200)))"));
                    ++caisse;
                    if (enCours) ++caissePendant;
                },
                Qt::QueuedConnection);
        }
        return lignes;
    });
    EXPECT_EQ(attendre(std::move(ecriture)), lignes);
    enCours = false;
    QCoreApplication::processEvents();
    ASSERT_GE(lots, lignes / parLot - 1);
    // The till wrote beside the batches, most of its adds while the work ran.
    EXPECT_EQ(caisse, lots);
    EXPECT_GT(caissePendant, lots / 2);
    // Some fifteen times the mark written, the log started again every few batches, and its file
    // never held twice the mark (it held the whole work).
    EXPECT_GT(lignes, 10 * marque);
    EXPECT_GE(recommencements, lignes / (2 * marque));
    EXPECT_LE(plusGrand, 2 * marque) << "journal au plus haut : " << plusGrand << " pages";
    EXPECT_LE(QFileInfo(journal).size() / page, 2 * marque);
    EXPECT_EQ(lignesEcrites(), lignes);
    EXPECT_EQ(service.db().scalaire(QStringLiteral("SELECT COUNT(*) FROM essai_caisse")).toInt(), caisse);
    EXPECT_EQ(service.db().scalaire(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}
}

namespace {
// A long work of the window's thread, past the log's marks: its batches' commits copy nothing on
// that thread (a copy and its flushes there held the window for up to 1.7 s); workers copy the log
// between two batches, the window answering, and the log starts again from its head: its file
// stays within twice the mark however long the work. Sizes and counts only.
TEST_F(EcritureParLotsTest, LeJournalDUnTravailDeLaFenetreEstCopieParDesOuvriersEtRecommence)
{
    auto& service = base();
    constexpr int marque = 1024, parLot = 300, lignes = 15'000;
    const auto marques = journalAMarques(marque, parLot);
    const QString journal = marques.first;
    const qint64 page = marques.second;
    ASSERT_EQ(QFileInfo(journal).size(), 0);
    int recommencements = 0, avant = 0;
    qint64 plusGrand = 0;
    auto travail = EcritureParLots::surLaFenetre(lignes, [&](qsizetype i) {
        service.db().execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, hex(randomblob(1600)))"), {QStringLiteral("F%1").arg(i)});
        // At each batch's first unit: the log's pages at the last commit, fewer than at the one
        // before when it started again in between.
        if (i % parLot != 0) return;
        plusGrand = std::max(plusGrand, QFileInfo(journal).size() / page);
        const int pages = service.db().pagesJournal();
        if (pages < avant) ++recommencements;
        avant = pages;
    });
    attendre(std::move(travail));
    EXPECT_GT(lignes, 10 * marque);
    EXPECT_GE(recommencements, lignes / (2 * marque));
    EXPECT_LE(plusGrand, 2 * marque) << "journal au plus haut : " << plusGrand << " pages";
    EXPECT_EQ(lignesEcrites(), lignes);
    EXPECT_EQ(service.db().scalaire(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}
}

namespace {
// A long work of the window's thread made of many calls of one batch each, as a reception writes
// each page of the server's journal: the log is looked at before every batch, the first of each
// call included, so it is copied and starts again every few calls, its file within twice the
// mark. Looked at only between two batches of one call, the log held the whole work.
TEST_F(EcritureParLotsTest, DesTravauxDeLaFenetreDUnLotChacunGardentLeJournalCourt)
{
    auto& service = base();
    constexpr int marque = 1024, parLot = 300, appels = 50;
    const auto [journal, page] = journalAMarques(marque, parLot);
    ASSERT_EQ(QFileInfo(journal).size(), 0);
    int recommencements = 0, avant = 0;
    qint64 plusGrand = 0;
    for (int a = 0; a < appels; ++a) {
        attendre(EcritureParLots::surLaFenetre(parLot, [&](qsizetype i) {
            service.db().execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, hex(randomblob(1600)))"),
                                 {QStringLiteral("U%1-%2").arg(a).arg(i)});
        }));
        plusGrand = std::max(plusGrand, QFileInfo(journal).size() / page);
        // The log's pages at this call's commit: fewer than at the one before when it started
        // again in between.
        const int pages = service.db().pagesJournal();
        if (pages < avant) ++recommencements;
        avant = pages;
    }
    EXPECT_GT(appels * parLot, 10 * marque);
    EXPECT_GE(recommencements, appels * parLot / (2 * marque));
    EXPECT_LE(plusGrand, 2 * marque) << "journal au plus haut : " << plusGrand << " pages";
    EXPECT_EQ(lignesEcrites(), appels * parLot);
    EXPECT_EQ(service.db().scalaire(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// A worker's long work whose log's copies cannot reach its end: a reader of another connection
// holds its snapshot, and no copy passes it. Past the cap, the next batch waits, adding nothing to
// the log, until the copy reaches the end; the reader lets go once the work has stopped going on
// at the cap (no unit for a while), and the log starts again. The log's frames, as SQLite reports them at
// each commit, and its file, never pass the cap by more than a batch's pages; the batches that
// went on past it made the log hold the whole work.
TEST_F(EcritureParLotsTest, PasseLePlafondUnLotAttendQueLeJournalSoitCopieJusquAuBout)
{
    auto& service = base();
    constexpr int marque = 256, parLot = 20, lignes = 2000;
    const auto marques = journalAMarques(marque, parLot);
    const QString journal = marques.first;
    const qint64 page = marques.second;
    const int plafond = marque * EcritureParLots::facteurPlafond;
    ASSERT_GT(lignes, 2 * plafond);
    SqliteDb lecteur;
    lecteur.ouvrir(service.chemin());
    lecteur.exec(QStringLiteral("BEGIN"));
    lecteur.scalaire(QStringLiteral("SELECT COUNT(*) FROM essai_lots"));
    std::atomic<int> unites{0}, plusDePages{0}, lotPlusLong{0};
    std::atomic<qint64> plusGrandFichier{0};
    // The reader lets go once the log's file holds the cap and the units have stopped for a few
    // of these looks (or the work is over): the pages the log's file held then. A work that
    // stops short of the cap for a while (a busy machine) is not let go on.
    int pagesAuRelachement = -1, dernieres = -1, immobiles = 0;
    QTimer regard;
    QObject::connect(&regard, &QTimer::timeout, [&] {
        if (pagesAuRelachement >= 0) return;
        const int u = unites.load();
        immobiles = u == dernieres ? immobiles + 1 : 0;
        dernieres = u;
        const int pages = int(QFileInfo(journal).size() / page);
        if ((immobiles < 4 || pages < plafond) && u < lignes) return;
        pagesAuRelachement = pages;
        lecteur.exec(QStringLiteral("COMMIT"));
    });
    regard.start(50);
    const int n = attendre(ecrireEnFond(service.chemin(), [&](Transaction& t, const RapportEcriture&) {
        int avant = 0;
        for (int i = 0; i < lignes; ++i) {
            t.execute(QStringLiteral("INSERT INTO essai_lots (iu, valeur) VALUES (?, hex(randomblob(1600)))"), {QStringLiteral("C%1").arg(i)});
            unites = i + 1;
            if (!t.pointDeLot()) continue;
            const int pages = t.db().pagesJournal();
            plusDePages = std::max(plusDePages.load(), pages);
            if (pages > avant) lotPlusLong = std::max(lotPlusLong.load(), pages - avant);
            avant = pages;
            plusGrandFichier = std::max(plusGrandFichier.load(), QFileInfo(journal).size() / page);
        }
        return lignes;
    }));
    regard.stop();
    if (pagesAuRelachement < 0) lecteur.exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(n, lignes);
    EXPECT_EQ(lignesEcrites(), lignes);
    // The reader held the log until it reached the cap.
    EXPECT_GE(pagesAuRelachement, plafond);
    ASSERT_GT(lotPlusLong.load(), 0);
    EXPECT_LE(plusDePages.load(), plafond + lotPlusLong.load()) << "journal au plus haut : " << plusDePages.load() << " pages";
    EXPECT_LE(plusGrandFichier.load(), plafond + 2 * lotPlusLong.load()) << "fichier au plus haut : " << plusGrandFichier.load() << " pages";
    EXPECT_EQ(service.db().scalaire(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}
}
