#include "services/sqlite_db.h"
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QThread>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>
#include <QSet>
#include <QThreadPool>
#include <algorithm>
#include <cstring>
#include <limits>
#include <list>
#include <memory>
#include <qplatformdefs.h>
#include <fcntl.h>
#include <unistd.h>
#include <sqlite3.h>

namespace zolt {

namespace {
// SQLite counts every allocation it makes for statistics nothing here reads, behind one mutex
// shared by every connection: a row written through triggers allocates and frees their frames at
// each statement, and a products import paid a tenth of its time for the count. Set when the
// library loads, before any thread or connection: SQLite takes it only before its first use.
[[maybe_unused]] const int sansStatistiquesMemoire = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// Enough for the hot statements of a screen; the rest are finalized when evicted.
constexpr int tailleCache = 256;

// UTF-8 of the texts bound to the statements running on this thread.
thread_local QList<QByteArray> textesLies;

// Unbinds the statement, then lets go of the texts it pointed to.
struct Remise {
    sqlite3_stmt* st;
    QList<QByteArray>& textes = textesLies;
    qsizetype avant = textes.size();   // a statement run inside another keeps the outer texts
    ~Remise()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        textes.resize(avant);
    }
};

// Durable writes in flight (EcritureDurable), and the copies that wait for their end.
QMutex verrouDurables;
QWaitCondition finDurables;
int durablesEnCours = 0;

// A copy about to start its disk work lets the durable writes in flight finish first. The wait is
// bounded: a write that hangs must not keep the log from being copied for good.
void laisserPasserDurables()
{
    QMutexLocker l(&verrouDurables);
    QDeadlineTimer limite(500);
    while (durablesEnCours > 0 && !limite.hasExpired()) finDurables.wait(&verrouDurables, limite);
}

QElapsedTimer& horlogeAttentes();

// The window's writes, as its connection (the one that copies its log in the background) sees
// them: a transaction open there now, and when its last one ended (monotonic nanoseconds). Set
// by the window's thread after each statement and at each commit; read by the copiers.
std::atomic<bool> transactionFenetre{false};
std::atomic<qint64> finTransactionFenetreNs{std::numeric_limits<qint64>::min() / 2};
// The copiers asleep until the window's transaction ends, and what wakes them. The window's
// thread takes the lock and wakes them only when one sleeps: its own cost, nobody waiting, is a
// load. Both sides use sequentially consistent order on the flag and the count: either the window
// sees the sleeper, or the sleeper sees the transaction ended before it sleeps.
std::atomic<int> copieursEndormis{0};
QMutex verrouFenetre;
QWaitCondition finFenetre;
void reveillerCopieurs()
{
    if (copieursEndormis.load(std::memory_order_seq_cst) == 0) return;
    QMutexLocker l(&verrouFenetre);
    finFenetre.wakeAll();
}
void noterFinTransactionFenetre()
{
    // The end's moment first: a copier that sees the transaction ended reads its grace from it.
    finTransactionFenetreNs.store(horlogeAttentes().nsecsElapsed(), std::memory_order_release);
    transactionFenetre.store(false, std::memory_order_seq_cst);
    reveillerCopieurs();
}
// This thread runs a copy of the copies' pool; the deferral that copy has left (its bound over
// the whole copy, in nanoseconds); and whether it holds the write lock now (an emptying's last copy), when it never defers.
thread_local bool filDesCopies = false;
thread_local qint64 reportRestantNs = 0;
thread_local bool copieSousLeVerrou = false;
std::atomic<qint64> attenteCopieFixeeUs{0};
// Long works of the window's thread under way (SansCopieJournal on its connection).
std::atomic<int> travauxLongsFenetre{0};
// The copies' deferrals and steps, for the tests.
std::atomic<bool> observateurCopiesPose{false};
QMutex verrouObservateurCopies;
std::function<void(SqliteDb::EvenementCopie)> observateurCopies;
void signalerCopie(SqliteDb::EvenementCopie e)
{
    if (!observateurCopiesPose.load(std::memory_order_acquire)) return;
    QMutexLocker l(&verrouObservateurCopies);
    if (observateurCopies) observateurCopies(e);
}
// Before each step of a copy of the copies' pool (a round, a slice of its flush, a page it
// writes into the file): while the window's thread is in a transaction or has just ended one
// (a checkout's next statements come within a few milliseconds), the copy waits. On one core,
// the copy's thread, woken by the disk, took the processor from the window's in the middle of a
// checkout, and the checkout's slowest times doubled; a copy that woke every millisecond to look
// took it from the window as often. So the copy sleeps until the window's thread tells it its
// transaction ended, then once until that end's grace is over, and looks again only then. The
// copy waits for the window, never the window for the copy: the copier holds no lock meanwhile,
// and its deferrals, added up over the whole copy, end at `attenteCopieMaxUs`, so that a window
// that keeps writing still has its log copied.
void laisserPasserFenetre()
{
    if (!filDesCopies || copieSousLeVerrou) return;
    for (;;) {
        if (travauxLongsFenetre.load(std::memory_order_acquire) > 0) break;
        const bool ouverte = transactionFenetre.load(std::memory_order_seq_cst);
        const qint64 finGrace = finTransactionFenetreNs.load(std::memory_order_acquire) + SqliteDb::calmeFenetreUs * 1000;
        const qint64 reste = finGrace - horlogeAttentes().nsecsElapsed();
        if (!ouverte && reste <= 0) break;
        if (reportRestantNs <= 0) break;
        signalerCopie(SqliteDb::EvenementCopie::Report);
        const qint64 avant = horlogeAttentes().nsecsElapsed();
        {
            QMutexLocker l(&verrouFenetre);
            if (ouverte) {
                // Until the window's thread says its transaction ended.
                copieursEndormis.fetch_add(1, std::memory_order_seq_cst);
                if (transactionFenetre.load(std::memory_order_seq_cst) && travauxLongsFenetre.load(std::memory_order_acquire) == 0)
                    finFenetre.wait(&verrouFenetre, QDeadlineTimer(std::chrono::nanoseconds(reportRestantNs), Qt::PreciseTimer));
                copieursEndormis.fetch_sub(1, std::memory_order_seq_cst);
            } else {
                // Once, until the grace's end: the window's next transaction, begun meanwhile,
                // is seen then. Only the window's waking of the other copier may cut it short.
                finFenetre.wait(&verrouFenetre, QDeadlineTimer(std::chrono::nanoseconds(std::min(reste, reportRestantNs)), Qt::PreciseTimer));
            }
        }
        reportRestantNs -= std::max<qint64>(1, horlogeAttentes().nsecsElapsed() - avant);
        signalerCopie(SqliteDb::EvenementCopie::Reveil);
    }
    signalerCopie(SqliteDb::EvenementCopie::Pas);
}
// Both of a copy's waits before a step: the durable writes in flight, then the window.
void laisserPasserAvantEtape()
{
    laisserPasserDurables();
    laisserPasserFenetre();
}

// The copies of the log run on threads of their own: a copy waits for the disk, and on a machine
// of one or two cores the short works' pool, where the server's answers are read, must not wait for it.
Q_GLOBAL_STATIC(QThreadPool, poolDesCopies)
QThreadPool* poolCopies()
{
    QThreadPool* p = poolDesCopies();
    static const bool regle = [p] {
        if (p) p->setMaxThreadCount(2);
        return true;
    }();
    (void)regle;
    return p;
}

// The copies of the log in flight in this process, counted from the moment one is asked (a
// copy queued is one in flight), and the files whose copies long works hold back
// (RetenueDesCopies), by SQLite's full name of the file.
QMutex verrouCopiesEnCours;
QWaitCondition finCopiesEnCours;
int nbCopiesEnCours = 0;
std::atomic<int> nbRetenues{0};
QHash<QByteArray, int> fichiersRetenus;
void debutCopie()
{
    QMutexLocker l(&verrouCopiesEnCours);
    ++nbCopiesEnCours;
}
void finCopie()
{
    QMutexLocker l(&verrouCopiesEnCours);
    if (--nbCopiesEnCours == 0) finCopiesEnCours.wakeAll();
}
struct CopieComptee {
    CopieComptee() { debutCopie(); }
    ~CopieComptee() { finCopie(); }
    CopieComptee(const CopieComptee&) = delete;
    CopieComptee& operator=(const CopieComptee&) = delete;
    // The end of a copy counted when it was asked.
    struct Fin {
        ~Fin() { finCopie(); }
    };
};
// Runs `copie` on the copies' pool, counted in flight from now to its end; its future in `future`.
// Once the program's statics are being destroyed the pool is gone: the copy is then not made, nor
// counted, so that no batch waits for a copy that never runs (false).
template <class F>
bool lancerCopie(F copie, QFuture<void>* future = nullptr)
{
    QThreadPool* p = poolCopies();
    if (!p) return false;
    debutCopie();
    QFuture<void> f = QtConcurrent::run(p, [copie = std::move(copie)]() mutable {
        const CopieComptee::Fin fin;
        filDesCopies = true;
        const qint64 fixee = attenteCopieFixeeUs.load(std::memory_order_relaxed);
        reportRestantNs = (fixee > 0 ? fixee : SqliteDb::attenteCopieMaxUs) * 1000;
        copie();
        filDesCopies = false;
    });
    if (future) *future = f;
    return true;
}
bool copiesRetenues(sqlite3* c)
{
    if (nbRetenues.load(std::memory_order_acquire) == 0) return false;
    const char* nom = sqlite3_db_filename(c, "main");
    QMutexLocker l(&verrouCopiesEnCours);
    return nom && fichiersRetenus.value(QByteArray(nom)) > 0;
}

// The copiers' files: those of the system's own VFS, whose flushes first let the durable writes in
// flight finish. A copy's flush is large (the log's pages, then the database's), and one that
// starts beside a small durable write makes that write wait for the disk to take all of its own:
// so the pages are first written out a slice at a time, each slice after the durable writes in
// flight, and the flush that follows has little left to wait for. The slices go out through the
// system file's own descriptor. Nothing here opens, duplicates or closes one: on Linux, closing
// any descriptor of a file drops every lock the process holds on it, and another process would
// then take the live log for a leftover and delete it.
// The frames the log held at the last commit of a connection of this process that copies its log
// in the background: how far a copy's flush of the log has to reach.
std::atomic<qint64> pagesJournalAtteintes{0};

namespace vfs {
struct Fichier {
    sqlite3_file base;
    sqlite3_file* reel;   // the system's file, allocated right after this one
    int descripteur;      // the system file's own descriptor, -1 when it cannot be known
    bool journal;         // the log: written by the other connections
    bool copieur;         // a copier's file: its flushes are sliced and wait for the durable writes
    // The slices of the database this copier wrote into since its last flush: only those are
    // written out, since a copy's pages lie all over a large file.
    QSet<qint64>* tranchesEcrites;
};

sqlite3_file* reel(sqlite3_file* f) { return reinterpret_cast<Fichier*>(f)->reel; }

// The head of the system's file for files on Unix, which SQLite has kept as it is for years: its
// methods, its VFS, its locks' record, then its descriptor. Taken only when that descriptor is
// the named file's (same device and inode), else the copy's flushes are not sliced.
struct TeteFichierUnix {
    const sqlite3_io_methods* methodes;
    sqlite3_vfs* vfs;
    void* inode;
    int h;
};
int descripteurDe(sqlite3_file* reel, const char* nom)
{
    if (!nom || qstrcmp(sqlite3_vfs_find(nullptr)->zName, "unix") != 0) return -1;
    const int h = reinterpret_cast<const TeteFichierUnix*>(reel)->h;
    QT_STATBUF parNom, parDescripteur;
    if (h < 0 || QT_STAT(nom, &parNom) != 0 || QT_FSTAT(h, &parDescripteur) != 0) return -1;
    return parNom.st_dev == parDescripteur.st_dev && parNom.st_ino == parDescripteur.st_ino ? h : -1;
}

int fermer(sqlite3_file* f)
{
    auto* fichier = reinterpret_cast<Fichier*>(f);
    delete fichier->tranchesEcrites;
    fichier->tranchesEcrites = nullptr;
    const int rc = reel(f)->pMethods->xClose(reel(f));
    f->pMethods = nullptr;
    return rc;
}
int lire(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return reel(f)->pMethods->xRead(reel(f), b, n, o); }
constexpr off_t tranche = off_t(1) << 20;
int ecrire(sqlite3_file* f, const void* b, int n, sqlite3_int64 o)
{
    auto* fichier = reinterpret_cast<Fichier*>(f);
    if (fichier->tranchesEcrites && n > 0)
        for (qint64 t = o / tranche; t <= (o + n - 1) / tranche; ++t) fichier->tranchesEcrites->insert(t);
    if (fichier->copieur && !fichier->journal) laisserPasserFenetre();
    return reel(f)->pMethods->xWrite(reel(f), b, n, o);
}
// A log's file is cut back at most `pasCoupeJournal` bytes at a time: to its size limit in the
// first commit after the log starts again, and in a copier's emptying. SQLite cuts it under the
// write lock, and freeing a large file's blocks takes the file system about half a millisecond a
// megabyte, several times that once the disk is slow: a log grown to 200 MB beside a products
// import held the till's add and the other writers half a second in that cut. An emptying that a
// caller asks of the program's own connection (before the file is handed over) is left whole.
// In a commit's cut, the log has just started again under a new header: the old frames left past
// the new ones do not match it and are never read. An emptying asks for an empty file, and SQLite
// writes no new header then: what a cut left would be the copied log's header and first frames,
// read back as a log by the next start after a kill, and its first commits, long overwritten,
// would come back over the database. So the header is wiped first, and flushed before the file
// is cut (the copy flushed the database already). Should that fail, the file is emptied whole.
int tronquer(sqlite3_file* f, sqlite3_int64 n)
{
    const auto* fichier = reinterpret_cast<const Fichier*>(f);
    sqlite3_file* r = reel(f);
    sqlite3_int64 actuelle = 0;
    if (fichier->journal && (n > 0 || fichier->copieur) && r->pMethods->xFileSize(r, &actuelle) == SQLITE_OK) {
        const sqlite3_int64 coupe = std::max(n, actuelle - SqliteDb::pasCoupeJournal);
        if (n == 0 && coupe > 0) {
            static constexpr unsigned char vide[32] = {};
            unsigned char entete[sizeof vide];
            const bool efface = r->pMethods->xRead(r, entete, sizeof entete, 0) == SQLITE_OK && std::memcmp(entete, vide, sizeof vide) == 0;
            if (efface || (r->pMethods->xWrite(r, vide, sizeof vide, 0) == SQLITE_OK && r->pMethods->xSync(r, SQLITE_SYNC_NORMAL) == SQLITE_OK))
                n = coupe;
        } else {
            n = coupe;
        }
    }
    return r->pMethods->xTruncate(r, n);
}
void ecrireTranche(int descripteur, off_t debut, off_t longueur)
{
    laisserPasserAvantEtape();
    ::sync_file_range(descripteur, debut, longueur, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
}
int synchroniser(sqlite3_file* f, int drapeaux)
{
    auto* fichier = reinterpret_cast<Fichier*>(f);
    if (!fichier->copieur) return reel(f)->pMethods->xSync(reel(f), drapeaux);
    if (fichier->descripteur >= 0 && fichier->journal) {
        // The log's file stays at its size limit once a burst grew it: only the frames the
        // commits have reached are sliced, not the whole file each time.
        unsigned char entete[32];
        QT_STATBUF etat;
        if (reel(f)->pMethods->xRead(reel(f), entete, sizeof entete, 0) == SQLITE_OK && QT_FSTAT(fichier->descripteur, &etat) == 0) {
            const qint64 page = (qint64(entete[8]) << 24) | (qint64(entete[9]) << 16) | (qint64(entete[10]) << 8) | qint64(entete[11]);
            const off_t fin = std::min<off_t>(etat.st_size, off_t(32 + pagesJournalAtteintes.load() * (page + 24)));
            for (off_t d = 0; d < fin; d += tranche) ecrireTranche(fichier->descripteur, d, std::min<off_t>(tranche, fin - d));
        }
    } else if (fichier->descripteur >= 0 && fichier->tranchesEcrites) {
        QList<qint64> tranches = fichier->tranchesEcrites->values();
        std::sort(tranches.begin(), tranches.end());
        for (const qint64 t : std::as_const(tranches)) ecrireTranche(fichier->descripteur, off_t(t) * tranche, tranche);
    }
    if (fichier->tranchesEcrites) fichier->tranchesEcrites->clear();
    laisserPasserAvantEtape();
    return reel(f)->pMethods->xSync(reel(f), drapeaux);
}
int taille(sqlite3_file* f, sqlite3_int64* n) { return reel(f)->pMethods->xFileSize(reel(f), n); }
int verrouiller(sqlite3_file* f, int n) { return reel(f)->pMethods->xLock(reel(f), n); }
int deverrouiller(sqlite3_file* f, int n) { return reel(f)->pMethods->xUnlock(reel(f), n); }
int reserve(sqlite3_file* f, int* r) { return reel(f)->pMethods->xCheckReservedLock(reel(f), r); }
int controler(sqlite3_file* f, int op, void* a) { return reel(f)->pMethods->xFileControl(reel(f), op, a); }
int secteur(sqlite3_file* f) { return reel(f)->pMethods->xSectorSize(reel(f)); }
int caracteristiques(sqlite3_file* f) { return reel(f)->pMethods->xDeviceCharacteristics(reel(f)); }
int shmOuvrir(sqlite3_file* f, int i, int n, int e, void volatile** p) { return reel(f)->pMethods->xShmMap(reel(f), i, n, e, p); }
int shmVerrouiller(sqlite3_file* f, int o, int n, int d) { return reel(f)->pMethods->xShmLock(reel(f), o, n, d); }
void shmBarriere(sqlite3_file* f) { reel(f)->pMethods->xShmBarrier(reel(f)); }
int shmFermer(sqlite3_file* f, int e) { return reel(f)->pMethods->xShmUnmap(reel(f), e); }
int prendre(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return reel(f)->pMethods->xFetch(reel(f), o, n, p); }
int rendre(sqlite3_file* f, sqlite3_int64 o, void* p) { return reel(f)->pMethods->xUnfetch(reel(f), o, p); }

// One table per version of the system's methods, so that SQLite asks only for what it has.
const sqlite3_io_methods* methodes(int version)
{
    static const sqlite3_io_methods v[3] = {
        {1, fermer, lire, ecrire, tronquer, synchroniser, taille, verrouiller, deverrouiller, reserve, controler, secteur, caracteristiques,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        {2, fermer, lire, ecrire, tronquer, synchroniser, taille, verrouiller, deverrouiller, reserve, controler, secteur, caracteristiques,
         shmOuvrir, shmVerrouiller, shmBarriere, shmFermer, nullptr, nullptr},
        {3, fermer, lire, ecrire, tronquer, synchroniser, taille, verrouiller, deverrouiller, reserve, controler, secteur, caracteristiques,
         shmOuvrir, shmVerrouiller, shmBarriere, shmFermer, prendre, rendre},
    };
    return &v[std::clamp(version, 1, 3) - 1];
}

sqlite3_vfs* systeme() { return sqlite3_vfs_find(nullptr); }

int ouvrirFichier(sqlite3_filename nom, sqlite3_file* f, int drapeaux, int* sortie, bool copieur)
{
    auto* fichier = reinterpret_cast<Fichier*>(f);
    fichier->reel = reinterpret_cast<sqlite3_file*>(fichier + 1);
    f->pMethods = nullptr;
    fichier->descripteur = -1;
    fichier->journal = (drapeaux & SQLITE_OPEN_WAL) != 0;
    fichier->copieur = copieur;
    fichier->tranchesEcrites = nullptr;
    const int rc = systeme()->xOpen(systeme(), nom, fichier->reel, drapeaux, sortie);
    if (!fichier->reel->pMethods) return rc;
    f->pMethods = methodes(fichier->reel->pMethods->iVersion);
    if (copieur && rc == SQLITE_OK && (drapeaux & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL)))
        fichier->descripteur = descripteurDe(fichier->reel, nom);
    if (fichier->descripteur >= 0 && !fichier->journal) fichier->tranchesEcrites = new QSet<qint64>;
    return rc;
}
int ouvrirCopie(sqlite3_vfs*, sqlite3_filename nom, sqlite3_file* f, int drapeaux, int* sortie)
{
    return ouvrirFichier(nom, f, drapeaux, sortie, true);
}
int ouvrirProgramme(sqlite3_vfs*, sqlite3_filename nom, sqlite3_file* f, int drapeaux, int* sortie)
{
    return ouvrirFichier(nom, f, drapeaux, sortie, false);
}

// Registered once each, never as the default: the copiers open their files through the first,
// the program's own connections through the second, whose files only cut the log in steps.
const char* enregistrer(sqlite3_vfs& v, const char* zName, int (*xOpen)(sqlite3_vfs*, sqlite3_filename, sqlite3_file*, int, int*))
{
    v = *systeme();
    v.zName = zName;
    v.szOsFile = int(sizeof(Fichier)) + systeme()->szOsFile;
    v.xOpen = xOpen;
    v.pNext = nullptr;
    sqlite3_vfs_register(&v, 0);
    return v.zName;
}
const char* nom()
{
    static sqlite3_vfs v;
    static const char* const n = enregistrer(v, "zolt-copieur", &ouvrirCopie);
    return n;
}
const char* nomProgramme()
{
    static sqlite3_vfs v;
    static const char* const n = enregistrer(v, "zolt", &ouvrirProgramme);
    return n;
}
}

// A connection that only copies, through the copiers' files: no CREATE (a file removed
// meanwhile stays removed), and the log known once the file has been read (a fresh connection
// learns that the file keeps a log only then: a copy asked before does nothing, silently). No
// busy handler: a copy never waits for the write lock.
sqlite3* ouvrirCopieur(const QString& chemin)
{
    sqlite3* c = nullptr;
    if (sqlite3_open_v2(chemin.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, vfs::nom()) != SQLITE_OK ||
        sqlite3_exec(c, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(c);
        return nullptr;
    }
    return c;
}

qint64 tailleFichierJournal(const QString& chemin)
{
    QT_STATBUF s;
    return QT_STAT(QFile::encodeName(chemin + QStringLiteral("-wal")).constData(), &s) == 0 ? qint64(s.st_size) : 0;
}

// One passive copy: whether it ran (another copy may hold the file), the pages in the log when it
// began, how many of them are now copied, and how long it took.
struct Tour {
    bool fait = false;
    int journal = 0;
    int copiees = 0;
    qint64 ns = 0;
};

// A round asked while a long work holds the copies back is not made (unless it is that work's).
Tour copierUnTour(sqlite3* c, bool malgreRetenue = false)
{
    laisserPasserAvantEtape();
    Tour t;
    if (!malgreRetenue && copiesRetenues(c)) return t;
    QElapsedTimer chrono;
    chrono.start();
    t.fait = sqlite3_wal_checkpoint_v2(c, nullptr, SQLITE_CHECKPOINT_PASSIVE, &t.journal, &t.copiees) == SQLITE_OK;
    t.ns = chrono.nsecsElapsed();
    return t;
}

enum class Issue { Copie, Retenue, AFinir };
// A round this short copied its pages and flushed them with the disk at rest: the next commit
// will copy about as many as quickly.
constexpr qint64 dureeTourCourt = 8'000'000;
// The steps of an emptying: enough for a log grown to a gigabyte, each after a pause that another
// process's writer asking every few milliseconds does not miss.
constexpr int coupesViderMax = int((qint64(1) << 30) / SqliteDb::pasCoupeJournal);
constexpr int pauseEntreCoupesUs = 3000;
struct Copie {
    Issue issue = Issue::Retenue;
    int copiees = 0;   // pages of the log copied, from its beginning
};

// Copies the log with passive copies, which never wait for the writers nor they for them. SQLite
// starts the log again from its beginning only when a writer begins with all of it copied, but
// the commits that come while a copy runs are beyond its reach. Below half of `plafond` pages one
// round is enough: the commits after it start the next copy once they have added a few pages,
// and a pause in the commits leaves the log copied to its end. Past it the commits come faster
// than the copies: the copier goes round again, each round copying what came during the one
// before, until a round finds nothing new (Copie); or, once the log holds `plafond` pages, when
// the last round came in with no more than `seuil` pages and was quick (the next commit will
// copy about as few as quickly), or at once past four times the cap, it leaves the last pages to
// the next commit, which starts their copy at once, whatever their number (AFinir). A reader's
// snapshot keeps the pages after it in the log until it lets go, and another copy may hold the
// file (Retenue). With no cap (0), the rounds go on while they gain on the commits.
Copie copierJusquAuBout(sqlite3* c, int seuil, int plafond)
{
    Tour t = copierUnTour(c);
    if (!t.fait) return {};
    if (t.copiees < t.journal || t.journal == 0) return {t.copiees < t.journal ? Issue::Retenue : Issue::Copie, t.copiees};
    if (t.journal < plafond / 2) return {Issue::Copie, t.copiees};
    int venues = std::numeric_limits<int>::max();   // pages committed during the round before
    for (int tours = 0; tours < 64; ++tours) {
        const Tour suivant = copierUnTour(c);
        if (!suivant.fait) return {Issue::Retenue, t.copiees};
        // No more pages than the round before copied: nothing came, or the log started again.
        if (suivant.journal <= t.copiees) return {Issue::Copie, t.copiees};
        if (suivant.copiees < suivant.journal) return {Issue::Retenue, suivant.copiees};
        const int nouvelles = suivant.journal - t.copiees;
        const bool peu = nouvelles <= seuil && suivant.ns <= dureeTourCourt;
        const bool auDela = plafond > 0 ? suivant.journal >= 4 * plafond : nouvelles >= venues;
        if (suivant.journal >= plafond && (peu || auDela)) {
            return {Issue::AFinir, suivant.copiees};
        }
        venues = nouvelles;
        t = suivant;
    }
    return {Issue::Retenue, t.copiees};
}

// The copiers of the connections that copy their log in the background, each opened by its first
// copy and kept open from one copy to the next: a connection opened for each copy read the whole
// schema and flushed the folder again each time, on the same disk (and often the same core) as
// the sale being written. A connection's copies never overlap, so its copier is used by one
// thread at a time. The copier only copies: a second writer would end the snapshot of a
// transaction of the program's connection that read before it writes, and one that took the
// write lock, even for a moment, would make such a transaction fail when it comes to write.
QMutex verrouCopieurs;
QHash<const SqliteDb*, sqlite3*> copieurs;

sqlite3* copieurDe(const SqliteDb* pour, const QString& chemin)
{
    sqlite3* copieur = nullptr;
    {
        QMutexLocker l(&verrouCopieurs);
        copieur = copieurs.value(pour);
    }
    if (!copieur) {
        copieur = ouvrirCopieur(chemin);
        if (!copieur) return nullptr;
        QMutexLocker l(&verrouCopieurs);
        copieurs.insert(pour, copieur);
    }
    return copieur;
}

Copie copierAvecSaConnexion(const SqliteDb* pour, const QString& chemin, int seuil, int plafond)
{
    sqlite3* copieur = copieurDe(pour, chemin);
    if (!copieur) return {};
    return copierJusquAuBout(copieur, seuil, plafond);
}

void fermerCopieur(const SqliteDb* pour)
{
    QMutexLocker l(&verrouCopieurs);
    if (sqlite3* c = copieurs.take(pour)) sqlite3_close(c);
}

// The step observer and the connections it watches. Off, no connection carries a trace: the
// program pays nothing for it. The trace reads the observer without the lock, which a thread
// that sets it holds while it waits for each connection's own mutex; an observer once set is
// kept to the end of the process, so a trace running on a worker never calls a freed one.
using ObservateurPas = std::function<void(const PasInstruction&)>;
QMutex verrouPas;
QSet<sqlite3*> connexionsOuvertes;
std::atomic<const ObservateurPas*> observateurPas{nullptr};
std::list<ObservateurPas> observateursPoses;

int tracePas(unsigned, void*, void* p, void*)
{
    auto* st = static_cast<sqlite3_stmt*>(p);
    const ObservateurPas* f = observateurPas.load();
    PasInstruction m;
    m.pas = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
    m.balayage = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    if (!f) return 0;
    const char* sql = sqlite3_sql(st);
    m.sql = QString::fromUtf8(sql ? sql : "");
    const char* fichier = sqlite3_db_filename(sqlite3_db_handle(st), "main");
    m.fichier = QString::fromUtf8(fichier ? fichier : "");
    (*f)(m);
    return 0;
}

// Counters a statement gathered before it was watched would count with its next run.
void suivrePas(sqlite3* db, bool suivre)
{
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st)) {
        sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
        sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    }
    sqlite3_trace_v2(db, suivre ? SQLITE_TRACE_PROFILE : 0, suivre ? &tracePas : nullptr, nullptr);
}
}

void SqliteDb::observerPas(std::function<void(const PasInstruction&)> f)
{
    QMutexLocker l(&verrouPas);
    if (f) {
        observateursPoses.push_back(std::move(f));
        observateurPas.store(&observateursPoses.back());
    } else {
        observateurPas.store(nullptr);
    }
    for (sqlite3* db : std::as_const(connexionsOuvertes)) suivrePas(db, observateurPas.load() != nullptr);
}

namespace {
// Since when this thread's wait for a lock began (monotonic nanoseconds).
QElapsedTimer& horlogeAttentes()
{
    static QElapsedTimer* h = [] {
        auto* t = new QElapsedTimer;   // lives until the process ends
        t->start();
        return t;
    }();
    return *h;
}
thread_local qint64 debutAttenteNs = 0;
// What the long works' batches and the writers' turns of this process wait for: a batch that
// waited for the lock begins (or gives up), a pause's announcement is withdrawn, a writer's wait
// ends. Whoever changes one of them wakes the sleepers only when one sleeps (a load otherwise).
// Both sides order the state and the count of sleepers sequentially, and the waker takes the lock
// before it wakes: either it sees the sleeper, which is then asleep or about to read the new
// state under that lock, or the sleeper sees the new state before it sleeps.
std::atomic<int> attentesEndormies{0};
QMutex verrouAttentes;
QWaitCondition changementAttentes;
void reveillerAttentes()
{
    if (attentesEndormies.load(std::memory_order_seq_cst) == 0) return;
    QMutexLocker l(&verrouAttentes);
    changementAttentes.wakeAll();
}
std::atomic<bool> observateurAttentesPose{false};
QMutex verrouObservateurAttentes;
std::function<void(SqliteDb::EvenementAttente)> observateurAttentes;
void signalerAttente(SqliteDb::EvenementAttente e)
{
    if (!observateurAttentesPose.load(std::memory_order_acquire)) return;
    QMutexLocker l(&verrouObservateurAttentes);
    if (observateurAttentes) observateurAttentes(e);
}
constexpr qint64 jamaisNs = std::numeric_limits<qint64>::max();
// Sleeps while `encore(maintenant)` gives a moment (monotonic nanoseconds, `jamaisNs` for none)
// until which what it waits for cannot end by itself (a pause's end, a writer left aside), at
// most until `limiteNs`; `encore` gives 0 once the wait is over. Woken by reveillerAttentes, or
// at that moment: never to look meanwhile. Whether the wait is over.
template <class F>
bool dormirTantQue(F encore, qint64 limiteNs)
{
    QMutexLocker l(&verrouAttentes);
    for (;;) {
        attentesEndormies.fetch_add(1, std::memory_order_seq_cst);
        const qint64 maintenant = horlogeAttentes().nsecsElapsed();
        const qint64 jusqua = encore(maintenant);
        if (jusqua == 0 || maintenant >= limiteNs) {
            attentesEndormies.fetch_sub(1, std::memory_order_seq_cst);
            return jusqua == 0;
        }
        const qint64 resteNs = std::min(jusqua, limiteNs) - maintenant;
        signalerAttente(SqliteDb::EvenementAttente::Sommeil);
        if (resteNs > 0) changementAttentes.wait(&verrouAttentes, QDeadlineTimer(std::chrono::nanoseconds(resteNs), Qt::PreciseTimer));
        attentesEndormies.fetch_sub(1, std::memory_order_seq_cst);
        signalerAttente(SqliteDb::EvenementAttente::Reveil);
    }
}
// Writers of this process in SQLite's busy wait, each in a place of its own with when it last
// tried again: a writer counts from its first try until its statement returns, as long as it
// tried again within `attenteVivanteNs`. A statement stepped outside this class that waited
// leaves its thread's place taken until the thread's next statement here (or its end), and only
// that place: another writer that goes on trying does not keep it counted, and a long work's
// batches do not each wait for it.
constexpr qint64 attenteVivanteNs = 200'000'000;
constexpr int placesAttente = 128;
struct PlaceAttente {
    std::atomic<bool> prise{false};
    std::atomic<qint64> dernierEssaiNs{0};
};
PlaceAttente places[placesAttente];
std::atomic<int> placesPrises{0};
// Writers beyond the places (more than 128 threads waiting at once), counted without their time.
std::atomic<int> ecrivainsSansPlace{0};
struct AttenteDuFil {
    int place = -1;
    bool sansPlace = false;
    void prendre(qint64 maintenant)
    {
        if (place >= 0 || sansPlace) {
            if (place >= 0) places[place].dernierEssaiNs.store(maintenant, std::memory_order_release);
            return;
        }
        for (int i = 0; i < placesAttente; ++i) {
            bool libre = false;
            if (places[i].prise.compare_exchange_strong(libre, true, std::memory_order_acq_rel)) {
                places[i].dernierEssaiNs.store(maintenant, std::memory_order_release);
                placesPrises.fetch_add(1, std::memory_order_acq_rel);
                place = i;
                return;
            }
        }
        sansPlace = true;
        ecrivainsSansPlace.fetch_add(1, std::memory_order_acq_rel);
    }
    void rendre()
    {
        if (place < 0 && !sansPlace) return;
        if (place >= 0) {
            places[place].prise.store(false, std::memory_order_seq_cst);
            placesPrises.fetch_sub(1, std::memory_order_seq_cst);
        }
        if (sansPlace) ecrivainsSansPlace.fetch_sub(1, std::memory_order_seq_cst);
        place = -1;
        sansPlace = false;
        // A long work that lets this process's writers in before its next batch may go on.
        reveillerAttentes();
    }
    ~AttenteDuFil() { rendre(); }
};
thread_local AttenteDuFil attenteDuFil;
// Writers that wait with their event loop turning (AttenteDuVerrou).
std::atomic<int> ecrivainsAnnonces{0};
void finAttente() { attenteDuFil.rendre(); }
// How long a writer waits for a lock before SQLite reports it busy. The long works commit every
// few tens of milliseconds, so only a writer that forgot its transaction holds one that long.
constexpr qint64 attenteMaxNs = 5'000'000'000;

// A long work's batch beginning on this thread (DebutDeLot); the pauses long works announced
// before their commits (PauseAnnoncee), and the end of the pause they leave the lock free for
// the other processes (monotonic nanoseconds).
thread_local bool debutDeLotDuFil = false;
// Long works' batches that tried to begin and wait for the lock (counted once per beginning,
// from their first failed try until they hold it or give up).
thread_local bool lotCompteEnAttente = false;
std::atomic<int> lotsEnAttente{0};
std::atomic<int> pausesAnnoncees{0};
std::atomic<qint64> finPauseNs{0};
bool pauseEnCours(qint64 maintenant)
{
    return pausesAnnoncees.load(std::memory_order_seq_cst) > 0 || finPauseNs.load(std::memory_order_acquire) > maintenant;
}
// For dormirTantQue: a pause in progress lasts until its announcement is withdrawn (a wake-up)
// or its known end.
qint64 pauseJusqua(qint64 maintenant)
{
    if (pausesAnnoncees.load(std::memory_order_seq_cst) > 0) return jamaisNs;
    const qint64 fin = finPauseNs.load(std::memory_order_acquire);
    return fin > maintenant ? fin : 0;
}
// How long a long work's batch waits at most for the pauses of others before it begins: an
// announced pause lasts a commit, the short writers' turn (a second at most) and the pause.
constexpr qint64 attentePausesMaxNs = 5'000'000'000;
// How long a long work's batch lets another one that waits begin before it, at most.
constexpr qint64 attenteLotsMaxNs = 1'000'000'000;

// Tries again every fraction of a millisecond, where SQLite's own wait sleeps longer and longer
// and so misses the short pause a long work leaves between two batches. A long work's batch that
// begins waits out the pause another one leaves: two long works at once took the lock from each
// other at their commits, and another process's writer waited for both, for half a second.
int attendreLeVerrou(void*, int essais)
{
    const qint64 maintenant = horlogeAttentes().nsecsElapsed();
    if (essais == 0) debutAttenteNs = maintenant;
    if (maintenant - debutAttenteNs >= attenteMaxNs) {
        finAttente();
        return 0;
    }
    if (debutDeLotDuFil) {
        if (!lotCompteEnAttente) {
            lotCompteEnAttente = true;
            lotsEnAttente.fetch_add(1, std::memory_order_acq_rel);
        }
        // The lock may be another process's, which no signal of this one tells the end of: SQLite
        // tries again after this short sleep. Then it takes the lock as soon as this returns: not
        // before the pause's end, slept until (its announcement withdrawn, or its known end).
        QThread::usleep(essais < 50 ? 100 : 500);
        if (pauseEnCours(horlogeAttentes().nsecsElapsed())) dormirTantQue(pauseJusqua, maintenant + attentePausesMaxNs);
        return 1;
    }
    attenteDuFil.prendre(maintenant);
    QThread::usleep(essais < 50 ? 100 : 500);
    return 1;
}
}

SqliteDb::DebutDeLot::DebutDeLot()
{
    const qint64 debut = horlogeAttentes().nsecsElapsed();
    // Another long work's batch already waits for the lock: it goes first, once. A work that
    // ends its pause begins its next batch at once, where the waiting one wakes from its sleep
    // only after the scheduler gives it the processor: on two busy cores it lost the lock at
    // every end and gave up after SQLite's wait. Bounded, so that a batch that waits for
    // something else (another process's writer) holds no work for long.
    // Asleep until the waiting batch begins (or gives up), then until the pause's end; only a
    // look at two counters when nothing is waited for.
    if (lotsEnAttente.load(std::memory_order_seq_cst) > 0)
        dormirTantQue([](qint64) { return lotsEnAttente.load(std::memory_order_seq_cst) > 0 ? jamaisNs : 0; }, debut + attenteLotsMaxNs);
    const qint64 apresLots = horlogeAttentes().nsecsElapsed();
    if (pauseEnCours(apresLots)) dormirTantQue(pauseJusqua, apresLots + attentePausesMaxNs);
    debutDeLotDuFil = true;
}

SqliteDb::DebutDeLot::~DebutDeLot()
{
    debutDeLotDuFil = false;
    if (lotCompteEnAttente) {
        lotCompteEnAttente = false;
        lotsEnAttente.fetch_sub(1, std::memory_order_seq_cst);
        // The batches that let this one go first begin now.
        reveillerAttentes();
    }
}

SqliteDb::PauseAnnoncee::PauseAnnoncee() { pausesAnnoncees.fetch_add(1, std::memory_order_acq_rel); }

SqliteDb::PauseAnnoncee::~PauseAnnoncee()
{
    // The pause itself is set by then (pauserPourAutresProcessus): a batch woken here sleeps on
    // until its end.
    pausesAnnoncees.fetch_sub(1, std::memory_order_seq_cst);
    reveillerAttentes();
}

void SqliteDb::pauserPourAutresProcessus(int us)
{
    const qint64 fin = horlogeAttentes().nsecsElapsed() + qint64(us) * 1000;
    qint64 avant = finPauseNs.load(std::memory_order_acquire);
    while (avant < fin && !finPauseNs.compare_exchange_weak(avant, fin, std::memory_order_acq_rel)) {
    }
    QThread::usleep(unsigned(us));
}

namespace {
// The writers of this process waiting for the lock now (`maintenant`), and the moment the
// earliest of those counted by their tries is left aside if it does not try again.
std::pair<int, qint64> ecrivainsEnAttenteA(qint64 maintenant)
{
    int n = ecrivainsAnnonces.load(std::memory_order_seq_cst) + ecrivainsSansPlace.load(std::memory_order_seq_cst);
    qint64 laisse = jamaisNs;
    if (placesPrises.load(std::memory_order_seq_cst) == 0) return {n, laisse};
    for (const PlaceAttente& p : places) {
        if (!p.prise.load(std::memory_order_seq_cst)) continue;
        const qint64 fin = p.dernierEssaiNs.load(std::memory_order_acquire) + attenteVivanteNs;
        if (maintenant < fin) {
            ++n;
            laisse = std::min(laisse, fin);
        }
    }
    return {n, laisse};
}
}

bool SqliteDb::attendreEcrivains(int maxMs)
{
    const qint64 debut = horlogeAttentes().nsecsElapsed();
    if (ecrivainsEnAttenteA(debut).first == 0) return true;
    return dormirTantQue(
        [](qint64 maintenant) {
            const auto [n, laisse] = ecrivainsEnAttenteA(maintenant);
            return n > 0 ? laisse : 0;
        },
        debut + qint64(maxMs) * 1'000'000);
}

int SqliteDb::lotsEnAttenteDuVerrou() { return lotsEnAttente.load(); }

void SqliteDb::observerAttentes(std::function<void(EvenementAttente)> f)
{
    QMutexLocker l(&verrouObservateurAttentes);
    observateurAttentes = std::move(f);
    observateurAttentesPose.store(bool(observateurAttentes), std::memory_order_release);
}

int SqliteDb::ecrivainsEnAttente()
{
    int n = ecrivainsAnnonces.load(std::memory_order_acquire) + ecrivainsSansPlace.load(std::memory_order_acquire);
    if (placesPrises.load(std::memory_order_acquire) == 0) return n;
    const qint64 maintenant = horlogeAttentes().nsecsElapsed();
    for (const PlaceAttente& p : places)
        if (p.prise.load(std::memory_order_acquire) && maintenant - p.dernierEssaiNs.load(std::memory_order_acquire) < attenteVivanteNs) ++n;
    return n;
}

SqliteDb::AttenteDuVerrou::AttenteDuVerrou() { ecrivainsAnnonces.fetch_add(1, std::memory_order_acq_rel); }

void SqliteDb::AttenteDuVerrou::obtenu()
{
    if (!_compte) return;
    _compte = false;
    ecrivainsAnnonces.fetch_sub(1, std::memory_order_seq_cst);
    reveillerAttentes();
}

QString identifiant(const QString& nom)
{
    if (!nom.contains('"')) return QLatin1Char('"') + nom + QLatin1Char('"');
    QString n = nom;
    n.replace('"', QStringLiteral("\"\""));
    return '"' + n + '"';
}

SqliteDb::SqliteDb() = default;

SqliteDb::~SqliteDb() { fermer(); }

void SqliteDb::ouvrir(const QString& chemin)
{
    fermer();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(chemin.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, vfs::nomProgramme());
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("ouverture impossible");
        sqlite3_close_v2(db);
        throw SqliteErreur(rc, msg + " (" + chemin + ")");
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_handler(db, &attendreLeVerrou, nullptr);
    // A log grown by a long write or a burst keeps its file's size until it is cut: each
    // connection cuts it back at the first commit after the log starts again.
    sqlite3_exec(db, ("PRAGMA journal_size_limit = " + QByteArray::number(limiteJournal)).constData(), nullptr, nullptr, nullptr);
    _db = db;
    _chemin = chemin;
    _taillePage = 0;
    QMutexLocker l(&verrouPas);
    connexionsOuvertes.insert(db);
    if (observateurPas.load()) suivrePas(db, true);
}

void SqliteDb::fermer()
{
    // A copy still running would open the file again behind a caller that removes it.
    attendreCopieJournal();
    fermerCopieur(this);
    // A window's connection closed inside a transaction leaves no copy waiting for its end.
    if (_seuilCopie > 0 && _db) transactionFenetre.store(false, std::memory_order_release);
    for (auto* st : std::as_const(_cache)) sqlite3_finalize(st);
    _cache.clear();
    if (_db) {
        {
            QMutexLocker l(&verrouPas);
            connexionsOuvertes.remove(_db);
        }
        sqlite3_close_v2(_db);
    }
    _db = nullptr;
}

QFuture<void> SqliteDb::copierJournal(const QString& chemin, bool vider)
{
    QFuture<void> copie = QtFuture::makeReadyFuture();
    lancerCopie([chemin, vider] {
        sqlite3* c = ouvrirCopieur(chemin);
        if (!c) return;
        // After a long write, or between the paced groups of one: the copy goes round until the
        // log is copied to its end (while the rounds gain on any commits that come), and the
        // file the write grew is then emptied, if the write lock is free at that moment (never
        // waited for). The emptying holds the write lock while it copies what came since the last
        // round, with two flushes of the disk: so it is tried only right after a round that found
        // nothing left to copy, and a commit that comes in between costs it at most those few
        // pages, never the other writers a long wait. Each emptying cuts the file one step (see
        // `vfs::tronquer`), the write lock left free for a pause between two; once a commit has
        // come between two, the emptying stops there, since each of its steps risks copying such
        // a commit under the lock, and the writers' own starts of the log cut the rest.
        if (copierJusquAuBout(c, 0, 0).issue == Issue::Copie && vider) {
            for (int coupe = 0; coupe < coupesViderMax; ++coupe) {
                const qint64 avant = tailleFichierJournal(chemin);
                if (avant <= limiteJournal) break;
                if (coupe > 0) pauserPourAutresProcessus(pauseEntreCoupesUs);
                laisserPasserAvantEtape();
                int journal = -1, copiees = -2;
                if (sqlite3_wal_checkpoint_v2(c, nullptr, SQLITE_CHECKPOINT_PASSIVE, &journal, &copiees) != SQLITE_OK || journal != copiees ||
                    (coupe > 0 && journal > 0))
                    break;
                // The emptying holds the write lock: it defers to nobody then, the window least.
                copieSousLeVerrou = true;
                const bool vide = sqlite3_wal_checkpoint_v2(c, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK;
                copieSousLeVerrou = false;
                if (!vide || tailleFichierJournal(chemin) >= avant) break;
            }
        }
        sqlite3_close(c);
    }, &copie);
    return copie;
}

SqliteDb::EcritureDurable::EcritureDurable()
{
    QMutexLocker l(&verrouDurables);
    ++durablesEnCours;
}

SqliteDb::EcritureDurable::~EcritureDurable()
{
    QMutexLocker l(&verrouDurables);
    if (--durablesEnCours == 0) finDurables.wakeAll();
}

void SqliteDb::copierJournalEnArrierePlan(int pages, int plafond)
{
    if (!_db) return;
    _seuilCopie = std::max(1, pages);
    _plafondCopie = std::max(_seuilCopie, plafond);
    sqlite3_wal_hook(_db, &SqliteDb::crochetJournal, this);
    // For journalTropLong, asked between a long work's batches.
    _taillePage = scalaire(QStringLiteral("PRAGMA page_size")).toLongLong();
}

int SqliteDb::crochetJournal(void* moi, sqlite3* db, const char* base, int pages)
{
    auto* s = static_cast<SqliteDb*>(moi);
    // A commit of the window's, made through this class or not: the copies wait a moment.
    if (!s->copiesJournalSuspendues()) noterFinTransactionFenetre();
    pagesJournalAtteintes.store(pages, std::memory_order_relaxed);
    s->_pagesJournal.store(pages, std::memory_order_relaxed);
    // A long work that wants the log started again copies it itself, with nobody copying beside.
    if (pages < s->_seuilCopie || s->copiesJournalSuspendues() || copiesRetenues(db)) return SQLITE_OK;
    // The copier left the last pages of a stream of commits to this one: they are copied at once,
    // on the copies' worker as every other copy of this connection. This connection is the
    // window's: copied here, in the commit of a till's add, the pages another connection's long
    // work had committed meanwhile were many, and their copy and its flushes of the disk held the
    // window 400 ms at the end of a products import of 200,000 rows.
    const bool finir = s->_finirCopie.exchange(false);
    // The log started again since the last copy: all of it is new.
    int jusqua = s->_copieJusqua.load();
    if (pages < jusqua) s->_copieJusqua.store(jusqua = 0);
    // One copy at a time, each for a few pages more than the last one copied: a copy of every
    // commit's pages flushed the disk twice a commit beside the till's own writes.
    if ((!finir && pages < jusqua + std::max(1, s->_seuilCopie / 4)) || s->_copieEnCours.exchange(true)) return SQLITE_OK;
    QMutexLocker verrou(&s->_verrouCopie);
    const QString chemin = QString::fromUtf8(sqlite3_db_filename(db, base));
    if (chemin.isEmpty()) {   // a database in memory has no file to copy into
        s->_copieEnCours.store(false);
        return SQLITE_OK;
    }
    std::atomic<bool>* enCours = &s->_copieEnCours;
    const int seuil = s->_seuilCopie, plafond = s->_plafondCopie;
    // The flag goes down when the copy ends; fermer() waits for it, so the pointer outlives it.
    QFuture<void> copie;
    if (!lancerCopie([s, chemin, seuil, plafond, enCours] {
            const Copie c = copierAvecSaConnexion(s, chemin, seuil, plafond);
            s->_copieJusqua.store(c.copiees);
            if (c.issue == Issue::AFinir) s->_finirCopie.store(true);
            enCours->store(false);
        }, &copie)) {
        enCours->store(false);
        return SQLITE_OK;
    }
    s->_copie = std::make_unique<QFuture<void>>(copie);
    return SQLITE_OK;
}

bool SqliteDb::journalTropLong()
{
    // The log's frames, not its file's size: once the log starts again the file comes back down a
    // step at a time, long after the log is short.
    if (!_db || _chemin.isEmpty() || pagesJournal() == 0) return false;
    // Read once: a long work on the window's thread asks before each of its batches, and a
    // statement there would count among the road's own.
    if (_taillePage <= 0) _taillePage = scalaire(QStringLiteral("PRAGMA page_size")).toLongLong();
    return 32 + qint64(pagesJournal()) * (_taillePage + 24) > limiteJournal;
}


void SqliteDb::suivreJournal()
{
    if (_db) sqlite3_wal_hook(_db, &SqliteDb::crochetSuivi, this);
}

int SqliteDb::crochetSuivi(void* moi, sqlite3*, const char*, int pages)
{
    static_cast<SqliteDb*>(moi)->_pagesJournal.store(pages, std::memory_order_relaxed);
    return SQLITE_OK;
}

bool SqliteDb::copierJournalEnFond()
{
    if (!_db || _chemin.isEmpty() || copiesRetenues(_db) || copiesEnCours() > 0 || _copieEnCours.exchange(true)) return false;
    QMutexLocker verrou(&_verrouCopie);
    std::atomic<bool>* enCours = &_copieEnCours;
    const QString chemin = _chemin;
    // Round after round while the batches' commits come, until one finds nothing new or a long
    // work holds the copies back. fermer() waits for it.
    QFuture<void> copie;
    if (!lancerCopie([this, chemin, enCours] {
            copierAvecSaConnexion(this, chemin, 0, 0);
            enCours->store(false);
        }, &copie)) {
        enCours->store(false);
        return false;
    }
    _copie = std::make_unique<QFuture<void>>(copie);
    return true;
}

SqliteDb::RetenueDesCopies::RetenueDesCopies(const SqliteDb& db)
{
    const char* nom = db._db ? sqlite3_db_filename(db._db, "main") : nullptr;
    if (!nom || !*nom) return;
    _fichier = QByteArray(nom);
    QMutexLocker l(&verrouCopiesEnCours);
    ++fichiersRetenus[_fichier];
    nbRetenues.fetch_add(1, std::memory_order_acq_rel);
}

SqliteDb::RetenueDesCopies::~RetenueDesCopies()
{
    if (_fichier.isEmpty()) return;
    QMutexLocker l(&verrouCopiesEnCours);
    if (--fichiersRetenus[_fichier] <= 0) fichiersRetenus.remove(_fichier);
    nbRetenues.fetch_sub(1, std::memory_order_acq_rel);
}

bool SqliteDb::copierJournalJusquAuBout()
{
    if (!_db || _chemin.isEmpty() || copiesEnCours() > 0) return false;
    const CopieComptee compte;
    sqlite3* copieur = copieurDe(this, _chemin);
    if (!copieur) return false;
    // Each round copies what the log held when it began; the other writers' commits during it
    // are for the next one. A round that finds the log as the one before left it copied it to
    // its end, and cost a look at the log.
    int avant = -1;
    for (int tours = 0; tours < 8; ++tours) {
        const Tour t = copierUnTour(copieur, true);
        if (!t.fait || t.copiees < t.journal) return false;
        if (t.journal == avant) return true;
        avant = t.journal;
    }
    return false;
}

int SqliteDb::copiesEnCours()
{
    QMutexLocker l(&verrouCopiesEnCours);
    return nbCopiesEnCours;
}

bool SqliteDb::attendreCopies(int maxMs)
{
    QDeadlineTimer limite(maxMs < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(maxMs));
    QMutexLocker l(&verrouCopiesEnCours);
    while (nbCopiesEnCours > 0 && !limite.hasExpired()) finCopiesEnCours.wait(&verrouCopiesEnCours, limite);
    return nbCopiesEnCours == 0;
}

QFuture<void> SqliteDb::copieJournalEnCours() const
{
    QMutexLocker verrou(&_verrouCopie);
    return _copie ? *_copie : QtFuture::makeReadyFuture();
}

void SqliteDb::attendreCopieJournal()
{
    QFuture<void> copie;
    {
        QMutexLocker verrou(&_verrouCopie);
        if (_copie) copie = *_copie;
    }
    copie.waitForFinished();
}

void SqliteDb::echouer(int code, const QString& contexte)
{
    QString msg = _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QStringLiteral("base non ouverte");
    if (!contexte.isEmpty()) msg += QStringLiteral(" — ") + contexte;
    throw SqliteErreur(code, msg);
}

void SqliteDb::observerCopies(std::function<void(EvenementCopie)> f)
{
    QMutexLocker l(&verrouObservateurCopies);
    observateurCopies = std::move(f);
    observateurCopiesPose.store(bool(observateurCopies), std::memory_order_release);
}

SqliteDb::SansCopieJournal::SansCopieJournal(SqliteDb& db) : _db(db), _fenetre(db._seuilCopie > 0)
{
    ++_db._copiesSuspendues;
    if (_fenetre) {
        travauxLongsFenetre.fetch_add(1, std::memory_order_seq_cst);
        // A copier asleep on the window's transaction no longer waits for it.
        reveillerCopieurs();
    }
}

SqliteDb::SansCopieJournal::~SansCopieJournal()
{
    --_db._copiesSuspendues;
    if (_fenetre) travauxLongsFenetre.fetch_sub(1, std::memory_order_acq_rel);
}

void SqliteDb::fixerAttenteCopie(qint64 us) { attenteCopieFixeeUs.store(std::max<qint64>(0, us)); }

void SqliteDb::noterTransaction()
{
    // Only the connection that copies its log in the background is the window's.
    if (_seuilCopie <= 0 || !_db) return;
    if (!sqlite3_get_autocommit(_db) && !copiesJournalSuspendues()) {
        if (!transactionFenetre.load(std::memory_order_relaxed)) transactionFenetre.store(true, std::memory_order_seq_cst);
    } else if (transactionFenetre.load(std::memory_order_relaxed)) {
        noterFinTransactionFenetre();
    }
}

void SqliteDb::exec(const QString& sql)
{
    if (!_db) echouer(SQLITE_MISUSE);
    char* err = nullptr;
    const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    finAttente();
    noterTransaction();
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        throw SqliteErreur(rc, msg + QStringLiteral(" — ") + sql.left(200));
    }
}

sqlite3_stmt* SqliteDb::preparer(const QString& sql)
{
    if (!_db) echouer(SQLITE_MISUSE);
    if (auto* st = _cache.value(sql)) return st;
    sqlite3_stmt* st = nullptr;
    const QByteArray texte = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(_db, texte.constData(), int(texte.size()), &st, nullptr);
    if (rc != SQLITE_OK) echouer(rc, sql.left(200));
    if (_cache.size() >= tailleCache) {
        for (auto* ancien : std::as_const(_cache)) sqlite3_finalize(ancien);
        _cache.clear();
    }
    _cache.insert(sql, st);
    return st;
}

void SqliteDb::lier(sqlite3_stmt* st, const QVariantList& args)
{
    const int attendus = sqlite3_bind_parameter_count(st);
    if (args.size() > attendus) echouer(SQLITE_RANGE, QStringLiteral("trop d'arguments"));
    for (int i = 0; i < args.size(); ++i) {
        const QVariant& v = args.at(i);
        int rc = SQLITE_OK;
        if (v.isNull() || !v.isValid()) {
            rc = sqlite3_bind_null(st, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(st, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QString: {
                // The text is read in place and its UTF-8 kept until the statement is reset, so
                // SQLite need not copy it again.
                textesLies.append(static_cast<const QString*>(v.constData())->toUtf8());
                const QByteArray& t = textesLies.last();
                rc = sqlite3_bind_text64(st, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(st, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK) echouer(rc);
    }
}

// Notes, once the statement is over (thrown or not), whether the window's transaction is open.
struct SqliteDb::NoteTransaction {
    SqliteDb* db;
    ~NoteTransaction() { db->noterTransaction(); }
};

Lignes SqliteDb::query(const QString& sql, const QVariantList& args)
{
    const NoteTransaction note{this};
    sqlite3_stmt* st = preparer(sql);
    Remise remise{st};
    lier(st, args);
    Lignes lignes;
    const int n = sqlite3_column_count(st);
    QList<QString> noms;
    noms.reserve(n);
    for (int c = 0; c < n; ++c) noms.append(QString::fromUtf8(sqlite3_column_name(st, c)));
    for (;;) {
        const int rc = sqlite3_step(st);
        finAttente();
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) echouer(rc, sql.left(200));
        Ligne ligne;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: ligne.insert(noms[c], qint64(sqlite3_column_int64(st, c))); break;
            case SQLITE_FLOAT: ligne.insert(noms[c], sqlite3_column_double(st, c)); break;
            case SQLITE_TEXT:
                ligne.insert(noms[c], QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                       sqlite3_column_bytes(st, c)));
                break;
            case SQLITE_BLOB:
                ligne.insert(noms[c], QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                                 sqlite3_column_bytes(st, c)));
                break;
            default: ligne.insert(noms[c], QVariant()); break;
            }
        }
        lignes.append(std::move(ligne));
    }
    return lignes;
}

void SqliteDb::parcourir(const QString& sql, const QVariantList& args, const std::function<void(sqlite3_stmt*)>& f)
{
    const NoteTransaction note{this};
    sqlite3_stmt* st = preparer(sql);
    Remise remise{st};
    lier(st, args);
    for (;;) {
        const int rc = sqlite3_step(st);
        finAttente();
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) echouer(rc, sql.left(200));
        f(st);
    }
}

int SqliteDb::execute(const QString& sql, const QVariantList& args)
{
    // Rows a statement returns (a RETURNING clause, a PRAGMA) are stepped over.
    parcourir(sql, args, [](sqlite3_stmt*) {});
    return sqlite3_changes(_db);
}

QVariant SqliteDb::scalaire(const QString& sql, const QVariantList& args)
{
    const Lignes l = query(sql, args);
    if (l.isEmpty() || l.first().isEmpty()) return {};
    // The first column in statement order: QVariantMap sorts keys, so ask SQLite for the name.
    sqlite3_stmt* st = preparer(sql);
    return l.first().value(QString::fromUtf8(sqlite3_column_name(st, 0)));
}

qint64 SqliteDb::dernierId() const { return _db ? sqlite3_last_insert_rowid(_db) : 0; }
int SqliteDb::changements() const { return _db ? sqlite3_changes(_db) : 0; }
bool SqliteDb::dansTransaction() const { return _db && !sqlite3_get_autocommit(_db); }

void SqliteDb::pointDeSauvegarde(const QString& nom, const std::function<void()>& f)
{
    exec(QStringLiteral("SAVEPOINT ") + nom);
    try {
        f();
    } catch (...) {
        // Some errors (disk full, I/O) end the whole transaction themselves: nothing left to undo.
        if (dansTransaction()) {
            exec(QStringLiteral("ROLLBACK TO ") + nom);
            exec(QStringLiteral("RELEASE ") + nom);
        }
        throw;
    }
    exec(QStringLiteral("RELEASE ") + nom);
}

bool SqliteDb::tableExiste(const QString& table)
{
    return !query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"), {table}).isEmpty();
}
}
