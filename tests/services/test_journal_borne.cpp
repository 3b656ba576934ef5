// The write-ahead log stays within bounds under a stream of commits, comes back down after a long
// write, and loses nothing on the way. Sizes are read from the log file and its pages, never
// from the time things took.
#include "fixture.h"
#include "services/sqlite_db.h"
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QFuture>
#include <QMutex>
#include <QProcess>
#include <QSemaphore>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <sqlite3.h>

using namespace zolt;

namespace {
class JournalBorneTest : public test::ZoltTest {
protected:
    QString chemin;
    qint64 page = 0;

    void SetUp() override
    {
        test::ZoltTest::SetUp();
        chemin = _temp.filePath(QStringLiteral("journal.db"));
    }

    // The program's way: WAL, NORMAL flushes, the log copied by a worker past `seuil` pages.
    void ouvrir(SqliteDb& db, int seuil, int plafond)
    {
        db.ouvrir(chemin);
        db.query(QStringLiteral("PRAGMA journal_mode = WAL"));
        db.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS lignes (id INTEGER PRIMARY KEY, charge BLOB)"));
        db.copierJournalEnArrierePlan(seuil, plafond);
        page = db.scalaire(QStringLiteral("PRAGMA page_size")).toLongLong();
    }

    qint64 journalPages() const { return QFileInfo(chemin + QStringLiteral("-wal")).size() / page; }

    // One commit of `lignes` rows of about a page each.
    static void valider(SqliteDb& db, int lignes)
    {
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        for (int i = 0; i < lignes; ++i) db.execute(QStringLiteral("INSERT INTO lignes (charge) VALUES (zeroblob(3500))"));
        db.exec(QStringLiteral("COMMIT"));
    }

    // Rows of about 400 kB from another connection of the program, 8 MB past the log's size limit,
    // the log never copied meanwhile: in one transaction, or one commit a row between the
    // statements `avant` and `apres`, each a commit of its own.
    void ecritureLongue(bool uneTransaction, const QString& avant = {}, const QString& apres = {})
    {
        QtConcurrent::run([&] {
            SqliteDb travail;
            travail.ouvrir(chemin);
            travail.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
            if (uneTransaction) travail.exec(QStringLiteral("BEGIN IMMEDIATE"));
            if (!avant.isEmpty()) travail.execute(avant);
            for (qint64 octets = 0; octets < SqliteDb::limiteJournal + (8 << 20); octets += 400'000)
                travail.execute(QStringLiteral("INSERT INTO lignes (charge) VALUES (zeroblob(400000))"));
            if (!apres.isEmpty()) travail.execute(apres);
            if (uneTransaction) travail.exec(QStringLiteral("COMMIT"));
        }).waitForFinished();
    }

    // What a fresh connection finds in the file: every row, and a sound file.
    qint64 lignesApresReouverture()
    {
        SqliteDb relue;
        relue.ouvrir(chemin);
        EXPECT_EQ(relue.scalaire(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        return relue.scalaire(QStringLiteral("SELECT COUNT(*) FROM lignes")).toLongLong();
    }

    QTemporaryDir _temp;
};
}

// A reader's snapshot keeps the log from starting again, whatever the copier does: it grows for
// as long as the reader holds it. Once the reader lets go, a stream of commits many times longer
// than the log the reader held finds the log started again and again: the file never grows past
// what the reader left it plus a few of the copier's rounds, where without the restarts it would
// hold the whole stream. The stream stops now and then until the copy in flight ends, so how far
// the copier gets never hangs on the machine's pace; the commits between run beside the copy.
TEST_F(JournalBorneTest, TheLogStaysBoundedUnderAStreamOfCommitsOnceAReaderLetsGo)
{
    constexpr int seuil = 100, plafond = 400, lignesParValidation = 10, validationsParPalier = 20;
    qint64 total = 0;
    {
        SqliteDb db;
        ouvrir(db, seuil, plafond);
        sqlite3* lecteur = nullptr;
        ASSERT_EQ(sqlite3_open_v2(chemin.toUtf8().constData(), &lecteur, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const auto compter = [lecteur] {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(lecteur, "SELECT COUNT(*) FROM lignes", -1, &st, nullptr);
            sqlite3_step(st);
            const qint64 n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            return n;
        };
        ASSERT_EQ(sqlite3_exec(lecteur, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        EXPECT_EQ(compter(), 0);
        for (int i = 0; i < 250; ++i) valider(db, lignesParValidation);
        total += 250 * lignesParValidation;
        db.attendreCopieJournal();
        // The snapshot still reads the file as it was, so nothing of the log could be let go.
        EXPECT_EQ(compter(), 0);
        const qint64 tenu = journalPages();
        EXPECT_GE(tenu, total);
        sqlite3_exec(lecteur, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(lecteur);

        qint64 pic = 0;
        constexpr int validations = 4000;
        for (int i = 0; i < validations; ++i) {
            valider(db, lignesParValidation);
            pic = std::max(pic, journalPages());
            if (i % validationsParPalier == validationsParPalier - 1) db.attendreCopieJournal();
        }
        total += validations * lignesParValidation;
        // Between two stops the log takes a stop's pages, a round the copier left to finish and
        // the cap at most: far less than the stream, which is ten times the log the reader held.
        EXPECT_LE(pic, tenu + plafond + 4 * validationsParPalier * (lignesParValidation + 2));
        EXPECT_GT(qint64(validations) * lignesParValidation, 10 * tenu);
        EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM lignes")).toLongLong(), total);
    }
    EXPECT_EQ(lignesApresReouverture(), total);
}

// A long write in a worker leaves a log larger than the limit. Copied to its end with nobody
// writing, the file comes back under it; after a second one, the program's commits that start
// the log again cut it back, a step at a time: the file system frees a large file's blocks
// slowly, under the write lock. Every row is still there.
TEST_F(JournalBorneTest, TheLogFileComesBackDownAfterALongWrite)
{
    SqliteDb db;
    ouvrir(db, 1000, 4000);
    const qint64 limite = SqliteDb::limiteJournal;
    ecritureLongue(true);
    const qint64 apresLongue = QFileInfo(chemin + QStringLiteral("-wal")).size();
    EXPECT_GT(apresLongue, limite);
    SqliteDb::copierJournal(chemin).waitForFinished();
    EXPECT_LT(QFileInfo(chemin + QStringLiteral("-wal")).size(), apresLongue);
    EXPECT_LE(QFileInfo(chemin + QStringLiteral("-wal")).size(), limite);

    ecritureLongue(true);
    qint64 taille = QFileInfo(chemin + QStringLiteral("-wal")).size();
    EXPECT_GT(taille, limite + SqliteDb::pasCoupeJournal);
    // The program's commits, each followed by a copy without a cut: each finds the log copied,
    // starts it again and cuts the file one step.
    int commits = 0, coupes = 0;
    for (; commits < 20 && taille > limite; ++commits) {
        valider(db, 1);
        db.attendreCopieJournal();
        const qint64 apres = QFileInfo(chemin + QStringLiteral("-wal")).size();
        EXPECT_LE(taille - apres, SqliteDb::pasCoupeJournal) << "commit " << commits;
        if (apres < taille) ++coupes;
        taille = apres;
        SqliteDb::copierJournal(chemin, false).waitForFinished();
    }
    EXPECT_LE(taille, limite);
    EXPECT_GE(coupes, 2);
    const qint64 lignes = db.scalaire(QStringLiteral("SELECT COUNT(*) FROM lignes")).toLongLong();
    EXPECT_EQ(lignes, 2 * ((limite + (8 << 20) + 399'999) / 400'000) + commits);
    db.fermer();
    EXPECT_EQ(lignesApresReouverture(), lignes);
}

// A kill right after an emptying: the files as they are then, opened by the program started
// again, which rebuilds what the log holds from the log's file. The emptying cut that file back
// only a step, and what stays of it is the start of the copied log: the first batches of a long
// work, whose pages its later batches changed again. Read back as a log, they would bring the
// file back to its state after those batches, behind what the long work wrote next.
TEST_F(JournalBorneTest, AKillRightAfterAnEmptyingFindsTheLastBatches)
{
    SqliteDb db;
    ouvrir(db, 1000, 4000);
    db.execute(QStringLiteral("INSERT INTO lignes (id, charge) VALUES (1, 'avant')"));
    ecritureLongue(false, QStringLiteral("UPDATE lignes SET charge = 'premier lot' WHERE id = 1"),
                   QStringLiteral("UPDATE lignes SET charge = 'dernier lot' WHERE id = 1"));
    const qint64 lignes = db.scalaire(QStringLiteral("SELECT COUNT(*) FROM lignes")).toLongLong();
    SqliteDb::copierJournal(chemin).waitForFinished();
    // Cut back in part: a file emptied whole would show nothing here.
    ASSERT_GT(QFileInfo(chemin + QStringLiteral("-wal")).size(), 0);

    // Another process takes the files as a kill leaves them, with no shared memory.
    const QString image = _temp.filePath(QStringLiteral("image"));
    ASSERT_TRUE(QDir().mkpath(image));
    QProcess cp;
    cp.start(QStringLiteral("cp"), {chemin, chemin + QStringLiteral("-wal"), image});
    ASSERT_TRUE(cp.waitForFinished(60000) && cp.exitCode() == 0) << cp.readAllStandardError().toStdString();

    SqliteDb relue;
    relue.ouvrir(image + QStringLiteral("/journal.db"));
    EXPECT_EQ(relue.scalaire(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(relue.scalaire(QStringLiteral("SELECT charge FROM lignes WHERE id = 1")).toString().toStdString(), "dernier lot");
    EXPECT_EQ(relue.scalaire(QStringLiteral("SELECT COUNT(*) FROM lignes")).toLongLong(), lignes);
}

namespace {
// The bytes this thread has handed to the system's writes so far (its own line of the process's
// accounting): a copy of the log writes the database's pages.
qint64 octetsEcritsParCeFil()
{
    QFile f(QStringLiteral("/proc/thread-self/io"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("wchar:")) return l.mid(6).trimmed().toLongLong();
    return -1;
}
}

// Another connection commits a stream of large writes (a long work's batches) while this one, the
// window's, commits a row now and then (a till's adds): the copier of this connection cannot keep
// up with the stream and leaves the last pages to the next commit of this one. That commit starts
// their copy on a worker: this thread writes its own commits' log pages and nothing of the copies,
// and the log is still copied into the file meanwhile. Counts of bytes and pages only.
TEST_F(JournalBorneTest, TheWindowsCommitsLeaveTheLogsCopiesToWorkersBesideALongWork)
{
    SqliteDb db;
    ouvrir(db, 8, 16);
    std::atomic<bool> fin{false};
    std::atomic<int> validations{0};
    QFuture<void> flux = QtConcurrent::run([this, &fin, &validations] {
        SqliteDb travail;
        travail.ouvrir(chemin);
        travail.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
        while (!fin.load()) {
            valider(travail, 24);
            ++validations;
        }
    });
    const qint64 fichierAvant = QFileInfo(chemin).size();
    const qint64 avant = octetsEcritsParCeFil();
    ASSERT_GE(avant, 0) << "pas de comptes d'écriture par fil sur ce système";
    int commits = 0;
    while (commits < 60 || validations.load() < 100) {
        valider(db, 1);
        ++commits;
        QThread::msleep(5);
    }
    const qint64 ecrits = octetsEcritsParCeFil() - avant;
    // The database's file grows as the log's pages are copied into it.
    const qint64 copiees = (QFileInfo(chemin).size() - fichierAvant) / page;
    fin = true;
    flux.waitForFinished();
    db.attendreCopieJournal();
    // A commit of one row of about a page writes that page, the table's and the log's frame
    // headers: four pages and their headers are ample. One copy of the stream's pages is many more.
    EXPECT_LE(ecrits, qint64(commits) * 4 * (page + 24)) << ecrits << " octets écrits par ce fil en " << commits << " validations";
    EXPECT_GT(copiees, 16 * 24);
    EXPECT_EQ(lignesApresReouverture(), qint64(commits) + qint64(validations.load()) * 24);
}

namespace {
// What the copies did before their steps, in order, as they reported it, and a count of their
// deferrals that a test waits on.
struct JournalDesCopies {
    QMutex verrou;
    QList<SqliteDb::EvenementCopie> evenements;
    QSemaphore reports;
    JournalDesCopies()
    {
        SqliteDb::observerCopies([this](SqliteDb::EvenementCopie e) {
            QMutexLocker l(&verrou);
            evenements.append(e);
            if (e == SqliteDb::EvenementCopie::Report) reports.release();
        });
    }
    ~JournalDesCopies()
    {
        SqliteDb::observerCopies({});
        SqliteDb::fixerAttenteCopie(0);
    }
    QList<SqliteDb::EvenementCopie> lus()
    {
        QMutexLocker l(&verrou);
        return evenements;
    }
    // Where the events stand now: a mark between what came before and what comes after.
    qsizetype marque()
    {
        QMutexLocker l(&verrou);
        return evenements.size();
    }
};
int compter(const QList<SqliteDb::EvenementCopie>& e, SqliteDb::EvenementCopie quoi, qsizetype depuis = 0, qsizetype jusqua = -1)
{
    if (jusqua < 0) jusqua = e.size();
    int n = 0;
    for (qsizetype i = depuis; i < jusqua; ++i) n += e[i] == quoi;
    return n;
}
qsizetype premier(const QList<SqliteDb::EvenementCopie>& e, SqliteDb::EvenementCopie quoi)
{
    const qsizetype i = e.indexOf(quoi);
    return i < 0 ? e.size() : i;
}
// Far out of reach: only the window's end lets a copy go.
constexpr qint64 attenteHorsDePortee = 1'000'000'000;
}

// A copy of the log asked while the window's connection has a transaction open (a checkout)
// runs no step of its copy until that transaction ends: it falls asleep once, and is not woken
// while the transaction goes on, its statements included; the window's end wakes it, its grace
// once more, and it copies the log into the file. The bound is set out of reach here, so that
// only the window's end lets the copy go; counted by the copy's own reports and the file's
// pages, never by time (the transaction is held a while only so that a copy that woke to look
// would be seen doing it).
TEST_F(JournalBorneTest, ACopyAskedDuringAWindowTransactionSleepsUntilItEnds)
{
    SqliteDb db;
    ouvrir(db, 1'000'000, 1'000'000);   // no commit starts a copy of its own
    for (int i = 0; i < 20; ++i) valider(db, 10);
    const qint64 fichierAvant = QFileInfo(chemin).size() / page;
    JournalDesCopies journal;
    SqliteDb::fixerAttenteCopie(attenteHorsDePortee);
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    db.execute(QStringLiteral("INSERT INTO lignes (charge) VALUES (zeroblob(10))"));
    QFuture<void> copie = SqliteDb::copierJournal(chemin, false);
    // Its first deferral, or the copy's end if it never deferred (then the counts below fail).
    while (!journal.reports.tryAcquire(1, 10) && !copie.isFinished()) {
    }
    for (int i = 0; i < 20; ++i) {
        db.execute(QStringLiteral("INSERT INTO lignes (charge) VALUES (zeroblob(10))"));
        QThread::msleep(2);
    }
    // Read with the transaction still open: whatever the copy did until now, it did beside it.
    const qsizetype avantFin = journal.marque();
    EXPECT_EQ(QFileInfo(chemin).size() / page, fichierAvant);
    db.exec(QStringLiteral("COMMIT"));
    copie.waitForFinished();
    const auto e = journal.lus();
    EXPECT_EQ(compter(e, SqliteDb::EvenementCopie::Report, 0, avantFin), 1);
    EXPECT_EQ(compter(e, SqliteDb::EvenementCopie::Reveil, 0, avantFin), 0);
    EXPECT_EQ(compter(e, SqliteDb::EvenementCopie::Pas, 0, avantFin), 0);
    // Woken by the end, then at most once more, at its grace's end, before its first step.
    const qsizetype pas = premier(e, SqliteDb::EvenementCopie::Pas);
    EXPECT_GE(compter(e, SqliteDb::EvenementCopie::Reveil, avantFin, pas), 1);
    EXPECT_LE(compter(e, SqliteDb::EvenementCopie::Reveil, avantFin, pas), 2);
    EXPECT_EQ(compter(e, SqliteDb::EvenementCopie::Report), compter(e, SqliteDb::EvenementCopie::Reveil));
    EXPECT_GT(compter(e, SqliteDb::EvenementCopie::Pas, avantFin), 0);
    // The 200 rows of about a page each went from the log into the file.
    EXPECT_GE(QFileInfo(chemin).size() / page, fichierAvant + 200);
    EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM lignes")).toLongLong(), 221);
}

// A window that writes transaction after transaction, each begun within the grace of the one
// before (a checkout's adds): the copy sleeps through them and wakes at most once inside each
// (its grace's end, finding the next one begun), at most twice for each (the end that wakes it,
// that grace's end). A copy that woke every millisecond to look woke about twenty times inside
// each of these.
TEST_F(JournalBorneTest, ACopyWakesAtMostOnceWithinEachWindowTransaction)
{
    SqliteDb db;
    ouvrir(db, 1'000'000, 1'000'000);
    for (int i = 0; i < 20; ++i) valider(db, 10);
    const qint64 fichierAvant = QFileInfo(chemin).size() / page;
    JournalDesCopies journal;
    SqliteDb::fixerAttenteCopie(attenteHorsDePortee);
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    QFuture<void> copie = SqliteDb::copierJournal(chemin, false);
    while (!journal.reports.tryAcquire(1, 10) && !copie.isFinished()) {
    }
    constexpr int transactions = 6;
    QList<std::pair<qsizetype, qsizetype>> dedans;
    for (int t = 0; t < transactions; ++t) {
        if (t > 0) db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        const qsizetype debut = journal.marque();
        for (int i = 0; i < 10; ++i) {
            db.execute(QStringLiteral("INSERT INTO lignes (charge) VALUES (zeroblob(10))"));
            QThread::msleep(2);
        }
        dedans.append({debut, journal.marque()});
        db.exec(QStringLiteral("COMMIT"));
    }
    const qsizetype finFlux = journal.marque();
    copie.waitForFinished();
    const auto e = journal.lus();
    for (const auto& [debut, fin] : std::as_const(dedans)) EXPECT_LE(compter(e, SqliteDb::EvenementCopie::Reveil, debut, fin), 1) << debut;
    EXPECT_LE(compter(e, SqliteDb::EvenementCopie::Reveil, 0, finFlux), 2 * transactions);
    EXPECT_EQ(compter(e, SqliteDb::EvenementCopie::Report), compter(e, SqliteDb::EvenementCopie::Reveil));
    EXPECT_GT(compter(e, SqliteDb::EvenementCopie::Pas), 0);
    EXPECT_GE(QFileInfo(chemin).size() / page, fichierAvant + 200);
    EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM lignes")).toLongLong(), 200 + transactions * 10);
}

// A window that keeps its transaction open past the copy's bound still has its log copied: the
// copy sleeps once, for its bound, and is woken by nothing else; then it copies with the
// transaction open (it takes no lock for that) and defers no more, for each bound from one
// millisecond to several. The window's own long work (its copies suspended) holds no copy back
// at all.
TEST_F(JournalBorneTest, ACopysDeferralsEndAtItsBoundAndNeverForTheWindowsLongWork)
{
    SqliteDb db;
    ouvrir(db, 1'000'000, 1'000'000);
    qint64 lignes = 0;
    for (const qint64 borneUs : {1'000, 4'000, 12'000}) {
        SCOPED_TRACE(borneUs);
        for (int i = 0; i < 5; ++i) valider(db, 10);
        lignes += 50;
        const qint64 fichierAvant = QFileInfo(chemin).size() / page;
        JournalDesCopies journal;
        SqliteDb::fixerAttenteCopie(borneUs);
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        db.execute(QStringLiteral("INSERT INTO lignes (charge) VALUES (zeroblob(10))"));
        ++lignes;
        SqliteDb::copierJournal(chemin, false).waitForFinished();
        const auto e = journal.lus();
        ASSERT_FALSE(e.isEmpty());
        // One sleep, ended by the bound, before the first step; steps followed, none deferred.
        EXPECT_EQ(compter(e, SqliteDb::EvenementCopie::Report), 1);
        EXPECT_EQ(compter(e, SqliteDb::EvenementCopie::Reveil), 1);
        EXPECT_EQ(premier(e, SqliteDb::EvenementCopie::Pas), 2);
        EXPECT_GT(compter(e, SqliteDb::EvenementCopie::Pas), 0);
        EXPECT_GE(QFileInfo(chemin).size() / page, fichierAvant + 50);
        EXPECT_TRUE(db.dansTransaction());
        db.exec(QStringLiteral("COMMIT"));
    }
    {
        for (int i = 0; i < 5; ++i) valider(db, 10);
        lignes += 50;
        const qint64 fichierAvant = QFileInfo(chemin).size() / page;
        JournalDesCopies journal;
        SqliteDb::fixerAttenteCopie(attenteHorsDePortee);
        const SqliteDb::SansCopieJournal longTravail(db);
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        db.execute(QStringLiteral("INSERT INTO lignes (charge) VALUES (zeroblob(10))"));
        ++lignes;
        SqliteDb::copierJournal(chemin, false).waitForFinished();
        const auto e = journal.lus();
        EXPECT_EQ(compter(e, SqliteDb::EvenementCopie::Report), 0);
        EXPECT_GT(compter(e, SqliteDb::EvenementCopie::Pas), 0);
        EXPECT_GE(QFileInfo(chemin).size() / page, fichierAvant + 50);
        db.exec(QStringLiteral("COMMIT"));
    }
    EXPECT_EQ(db.scalaire(QStringLiteral("SELECT COUNT(*) FROM lignes")).toLongLong(), lignes);
}
