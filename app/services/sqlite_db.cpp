#include "services/sqlite_db.h"
#include <QCoreApplication>
#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QSet>
#include <algorithm>
#include <list>
#include <sqlite3.h>

namespace zolt {

namespace {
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

// The copiers of the connections that copy their log in the background. A connection's copies
// never overlap, so its copier is used by one thread at a time.
QMutex verrouCopieurs;
QHash<const SqliteDb*, sqlite3*> copieurs;

sqlite3* copieurDe(const SqliteDb* pour)
{
    QMutexLocker l(&verrouCopieurs);
    return copieurs.value(pour);
}

void garderCopieur(const SqliteDb* pour, sqlite3* c)
{
    QMutexLocker l(&verrouCopieurs);
    copieurs.insert(pour, c);
}

void fermerCopieur(const SqliteDb* pour)
{
    QMutexLocker l(&verrouCopieurs);
    if (sqlite3* c = copieurs.take(pour)) sqlite3_close(c);
}

// Copies the log from the connection's own copier, opened by its first copy and kept open from
// one copy to the next: a connection opened for each copy read the whole schema and flushed the
// folder again each time, on the same disk (and often the same core) as the sale being written.
// The copier only copies: a second writer would end the snapshot of a transaction of the
// program's connection that read before it writes.
void copierAvecSaConnexion(const SqliteDb* pour, const QString& chemin)
{
    sqlite3* copieur = copieurDe(pour);
    if (!copieur) {
        sqlite3* c = nullptr;
        // As `copierJournal`: no CREATE, and the log known once the file has been read.
        if (sqlite3_open_v2(chemin.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_exec(c, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close(c);
            return;
        }
        garderCopieur(pour, c);
        copieur = c;
    }
    // A passive copy never waits for the writers, nor they for it.
    sqlite3_wal_checkpoint_v2(copieur, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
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
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("ouverture impossible");
        sqlite3_close_v2(db);
        throw SqliteErreur(rc, msg + " (" + chemin + ")");
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 5000);
    _db = db;
    _chemin = chemin;
    QMutexLocker l(&verrouPas);
    connexionsOuvertes.insert(db);
    if (observateurPas.load()) suivrePas(db, true);
}

void SqliteDb::fermer()
{
    // A copy still running would open the file again behind a caller that removes it.
    attendreCopieJournal();
    fermerCopieur(this);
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

QFuture<void> SqliteDb::copierJournal(const QString& chemin)
{
    return QtConcurrent::run([chemin] {
        sqlite3* c = nullptr;
        // No CREATE: a file removed meanwhile stays removed. A fresh connection learns that the
        // file keeps a log only once it has read it: a copy asked before does nothing, silently.
        if (sqlite3_open_v2(chemin.toUtf8().constData(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            sqlite3_exec(c, "SELECT 1 FROM sqlite_schema LIMIT 1", nullptr, nullptr, nullptr) == SQLITE_OK)
            // A passive copy never waits for the writers, nor they for it.
            sqlite3_wal_checkpoint_v2(c, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        sqlite3_close(c);
    });
}

void SqliteDb::copierJournalEnArrierePlan(int pages, int plafond)
{
    if (!_db) return;
    _seuilCopie = std::max(1, pages);
    _plafondCopie = std::max(_seuilCopie, plafond);
    sqlite3_wal_hook(_db, &SqliteDb::crochetJournal, this);
}

int SqliteDb::crochetJournal(void* moi, sqlite3* db, const char* base, int pages)
{
    auto* s = static_cast<SqliteDb*>(moi);
    if (pages < s->_seuilCopie || s->copiesJournalSuspendues()) return SQLITE_OK;
    // Only a log that grew to the cap while a copy still runs is copied in the commit: one large
    // transaction over a log copied to its end starts a copy off the commit, as a small one does.
    // Never in a commit of the window's thread: after a worker's long write the log is far past
    // the cap, and the copy in its commit held the window for over a second; the copy running
    // brings the log back, and the commits after it start the next.
    if (s->_copieEnCours.exchange(true)) {
        const QCoreApplication* app = QCoreApplication::instance();
        const bool fenetre = app && QThread::currentThread() == app->thread();
        if (pages >= s->_plafondCopie && !fenetre) sqlite3_wal_checkpoint_v2(db, base, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    QMutexLocker verrou(&s->_verrouCopie);
    const QString chemin = QString::fromUtf8(sqlite3_db_filename(db, base));
    if (chemin.isEmpty()) {   // a database in memory has no file to copy into
        s->_copieEnCours.store(false);
        return SQLITE_OK;
    }
    std::atomic<bool>* enCours = &s->_copieEnCours;
    // The flag goes down when the copy ends; fermer() waits for it, so the pointer outlives it.
    s->_copie = std::make_unique<QFuture<void>>(
        QtConcurrent::run([s, chemin] { copierAvecSaConnexion(s, chemin); }).then([enCours] { enCours->store(false); }));
    return SQLITE_OK;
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

namespace {
// Whether a text run by exec() may ask for the write lock: a transaction or a savepoint opened,
// or a statement that writes (exec() runs the program's own texts: transactions and schema).
bool texteEcrit(const QString& sql)
{
    static const QStringList lecteurs{QStringLiteral("SELECT"), QStringLiteral("PRAGMA"), QStringLiteral("COMMIT"), QStringLiteral("END"),
                                      QStringLiteral("ROLLBACK"), QStringLiteral("RELEASE"), QStringLiteral("EXPLAIN")};
    const QString texte = sql.trimmed();
    qsizetype n = 0;
    while (n < texte.size() && texte.at(n).isLetter()) ++n;
    return !lecteurs.contains(texte.left(n).toUpper());
}

// A prepared statement that will ask for the write lock. BEGIN and SAVEPOINT say they write
// nothing, but the transaction they open is the writer's own.
bool instructionEcrit(sqlite3_stmt* st)
{
    if (!sqlite3_stmt_readonly(st)) return true;
    const char* sql = sqlite3_sql(st);
    if (!sql) return false;
    while (*sql == ' ' || *sql == '\n' || *sql == '\t') ++sql;
    return sqlite3_strnicmp(sql, "BEGIN", 5) == 0 || sqlite3_strnicmp(sql, "SAVEPOINT", 9) == 0;
}

// Idle: no transaction open and no statement of the connection half-way through its rows.
bool auRepos(sqlite3* db)
{
    if (!sqlite3_get_autocommit(db) || sqlite3_txn_state(db, nullptr) != SQLITE_TXN_NONE) return false;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db, nullptr); st; st = sqlite3_next_stmt(db, st))
        if (sqlite3_stmt_busy(st)) return false;
    return true;
}
}

void SqliteDb::avantEcriture()
{
    if (!_avantEcriture || sqlite3_txn_state(_db, nullptr) == SQLITE_TXN_WRITE) return;
    _avantEcriture(auRepos(_db));
}

void SqliteDb::exec(const QString& sql)
{
    if (!_db) echouer(SQLITE_MISUSE);
    if (_avantEcriture && texteEcrit(sql)) avantEcriture();
    char* err = nullptr;
    const int rc = sqlite3_exec(_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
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

sqlite3_stmt* SqliteDb::preparerPourExecuter(const QString& sql)
{
    sqlite3_stmt* st = preparer(sql);
    if (!_avantEcriture || !instructionEcrit(st)) return st;
    avantEcriture();
    // Other statements may have run meanwhile, and the cache been emptied.
    return preparer(sql);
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

Lignes SqliteDb::query(const QString& sql, const QVariantList& args)
{
    sqlite3_stmt* st = preparerPourExecuter(sql);
    Remise remise{st};
    lier(st, args);
    Lignes lignes;
    const int n = sqlite3_column_count(st);
    QList<QString> noms;
    noms.reserve(n);
    for (int c = 0; c < n; ++c) noms.append(QString::fromUtf8(sqlite3_column_name(st, c)));
    for (;;) {
        const int rc = sqlite3_step(st);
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
    sqlite3_stmt* st = preparerPourExecuter(sql);
    Remise remise{st};
    lier(st, args);
    for (;;) {
        const int rc = sqlite3_step(st);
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
