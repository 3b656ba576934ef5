/*
 * Opens the local SQLite database, brings its schema up to date and carries the reads and writes
 * made on it. A row to be written goes through the same path: its upload flag is added, columns
 * the table lacks are taken out, then the SQL is built and run. Local writes are flagged "no"
 * unless the caller names the flag, and their table is announced to AutoSyncService; received rows
 * are flagged "ok" by default. Inside a transaction or a batch, the announcement waits until the
 * work has succeeded. The database must be opened by `init` or `ouvrirSynchrone` before `db()` or
 * any shortcut built on it is used.
 */
#include "services/database_service.h"
#include "services/receptions_notees.h"
#include "services/mots_de_passe_clairs.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/ecriture_par_lots.h"
#include "services/migration_service.h"
#include "services/preferences_service.h"
#include "services/sync_registry.h"
#include "services/travail_en_fond.h"
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QFileInfo>
#include <QHash>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <optional>
#include <sqlite3.h>
#include <vector>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace zolt {

namespace {
// Guards `colonnesCache` and `colonnesSignalees`. It is held only around the lookups and
// insertions, not while the database is read or the journal written.
QMutex verrouCache;
// Table name to its column names. The key doesn't say which database the set came from, so
// `reinitialiser` has to empty the cache.
QHash<QString, QSet<QString>> colonnesCache;
// Marks of the form "table.colonne" already reported, so that a repeated write logs an unknown
// column once. Emptying the column cache leaves these marks in place.
QSet<QString> colonnesSignalees;

// Remplacer deletes the row in conflict and inserts a new one, so columns missing from the new
// values take their defaults instead of keeping what they held. The default case lets a conflict
// fail as an error.
QString clauseConflit(Conflit c)
{
    switch (c) {
    case Conflit::Remplacer: return QStringLiteral("INSERT OR REPLACE INTO ");
    case Conflit::Ignorer: return QStringLiteral("INSERT OR IGNORE INTO ");
    default: return QStringLiteral("INSERT INTO ");
    }
}

// Columns and arguments both follow the map's sorted key order, which is what keeps them aligned:
// {b: 2, a: 1} gives "(a,b) VALUES (?,?)" with the arguments 1, 2.
std::pair<QString, QVariantList> sqlInsert(const QString& table, const QVariantMap& valeurs, Conflit c)
{
    // SQLite refuses an empty column list, so a row without values needs this form.
    if (valeurs.isEmpty()) return {clauseConflit(c) + identifiant(table) + QStringLiteral(" DEFAULT VALUES"), {}};
    // Writers repeat the same column sets: the statement text is built once per set.
    thread_local QHash<QString, QString> textes;
    // The key holds the table, the conflict clause and the column names, separated by a control
    // character so that the columns "ab" and "a","b" don't share a text. The clause belongs in it
    // because the same columns read differently under INSERT OR IGNORE.
    QString cle = table;
    cle += QChar(int(c) + 1);
    for (auto it = valeurs.keyBegin(); it != valeurs.keyEnd(); ++it) {
        cle += QChar(0x1f);
        cle += *it;
    }
    QString sql = textes.value(cle);
    if (sql.isEmpty()) {
        QStringList cols, marques;
        for (auto it = valeurs.keyBegin(); it != valeurs.keyEnd(); ++it) {
            cols.append(identifiant(*it));
            marques.append(QStringLiteral("?"));
        }
        sql = clauseConflit(c) + identifiant(table) + " (" + cols.join(',') + ") VALUES (" + marques.join(',') + ')';
        // Bounds the memory of each thread: the insertion that finds more than 512 texts empties
        // the whole map first, and texts still in use are simply built again.
        if (textes.size() > 512) textes.clear();
        textes.insert(cle, sql);
    }
    return {sql, valeurs.values()};
}

// The SET values are bound first, then those of `where`, so the condition must use plain "?"
// marks: a "?1" in it would read the first SET value. An empty `where` updates the whole table,
// and `valeurs` must hold at least one column for the SQL to be valid.
std::pair<QString, QVariantList> sqlUpdate(const QString& table, const QVariantMap& valeurs, const QString& where,
                                           const QVariantList& whereArgs, bool ouEchec = false)
{
    QStringList sets;
    QVariantList args;
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it) {
        sets.append(identifiant(it.key()) + QStringLiteral(" = ?"));
        args.append(it.value());
    }
    QString sql = (ouEchec ? QStringLiteral("UPDATE OR FAIL ") : QStringLiteral("UPDATE ")) + identifiant(table) + QStringLiteral(" SET ") + sets.join(", ");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    args.append(whereArgs);
    return {sql, args};
}

// An empty `where` deletes all the rows of the table.
QString sqlDelete(const QString& table, const QString& where)
{
    QString sql = QStringLiteral("DELETE FROM ") + identifiant(table);
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    return sql;
}

// A negative limit or offset means none, while a limit of 0 returns no row. Column names pass
// through `identifiant`; `where` and `orderBy` are inserted as SQL text, so values belong in
// `whereArgs`.
Lignes requete(SqliteDb& db, const QString& table, const RequeteOptions& o)
{
    QStringList cols;
    for (const auto& c : o.columns) cols.append(identifiant(c));
    QString sql = QStringLiteral("SELECT ") + (cols.isEmpty() ? QStringLiteral("*") : cols.join(", ")) +
                  QStringLiteral(" FROM ") + identifiant(table);
    if (!o.where.isEmpty()) sql += QStringLiteral(" WHERE ") + o.where;
    if (!o.orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + o.orderBy;
    if (o.limit >= 0) sql += QStringLiteral(" LIMIT ") + QString::number(o.limit);
    if (o.offset >= 0) {
        // SQLite accepts OFFSET only after a LIMIT, and -1 means no limit: an offset of 20 alone
        // becomes "LIMIT -1 OFFSET 20".
        if (o.limit < 0) sql += QStringLiteral(" LIMIT -1");
        sql += QStringLiteral(" OFFSET ") + QString::number(o.offset);
    }
    return db.query(sql, o.whereArgs);
}

// Fresh databases kept by `DatabaseService::garderBasesNeuves`: what the preferences held before
// the migration, what they held after, and a copy of the migrated file.
struct BaseNeuve {
    QJsonObject prefsAvant;
    QJsonObject prefsApres;
    QString fichier;
};
// Guards the directory and the list below, which openings on worker threads may read and fill at
// the same time.
QMutex verrouBasesNeuves;
// Null while keeping is switched off; both the lookup and the storing test it first.
std::unique_ptr<QTemporaryDir> dossierBasesNeuves;
std::vector<BaseNeuve> basesNeuves;
constexpr std::size_t maxBasesNeuves = 16;

// The preferences must be equal as a whole, since the migration reads and may change them. The
// entry is returned by value, so it stays usable once the lock is released.
std::optional<BaseNeuve> baseNeuvePour(const QJsonObject& prefs)
{
    QMutexLocker l(&verrouBasesNeuves);
    if (!dossierBasesNeuves) return std::nullopt;
    for (const auto& b : basesNeuves)
        if (b.prefsAvant == prefs) return b;
    return std::nullopt;
}

// Copies the open database page by page (a consistent copy, whatever its journal holds).
void garderBaseNeuve(SqliteDb& db, const QJsonObject& avant, const QJsonObject& apres)
{
    QMutexLocker l(&verrouBasesNeuves);
    if (!dossierBasesNeuves || basesNeuves.size() >= maxBasesNeuves) return;
    // Numbered by the entries held, so the first file is base_0.db. A failed copy is removed
    // without being listed, and its number serves again.
    const QString fichier = dossierBasesNeuves->filePath(QStringLiteral("base_%1.db").arg(basesNeuves.size()));
    sqlite3* copie = nullptr;
    bool ok = sqlite3_open(fichier.toUtf8().constData(), &copie) == SQLITE_OK;
    if (ok) {
        sqlite3_backup* b = sqlite3_backup_init(copie, "main", db.handle(), "main");
        // -1 copies all the pages in one step; any result other than SQLITE_DONE means the copy is
        // incomplete.
        ok = b && sqlite3_backup_step(b, -1) == SQLITE_DONE;
        // Finish comes first in the condition so that it runs after a failed step too: it frees
        // the backup object and reports errors met during the copy.
        if (b) ok = sqlite3_backup_finish(b) == SQLITE_OK && ok;
    }
    // Closed whatever happened, because sqlite3_open usually gives a handle even when it fails;
    // closing a null one does nothing.
    sqlite3_close(copie);
    if (ok) basesNeuves.push_back({avant, apres, fichier});
    else QFile::remove(fichier);
}

// Doesn't let standard exceptions out: they come back as text in the result, since the work may
// run on a pool thread, and `echecOuverture` throws them again on the caller's side.
DatabaseService::Resultat ouvrirEtMigrer(const QString& chemin, PreferencesStore& prefs,
                                         const std::function<std::unique_ptr<MigrationService>()>& fabrique)
{
    DatabaseService::Resultat r;
    try {
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        // Read before a kept copy is put at this path, after which the file would no longer look
        // new.
        const bool nouveau = !QFile::exists(chemin);
        // Only the program's own steps make a fresh database worth keeping.
        const bool modele = nouveau && !fabrique;
        // Taken before the migration touches the preferences: this is the state a later fresh
        // opening is compared with.
        const QJsonObject prefsAvant = modele ? prefs.instantane() : QJsonObject();
        bool copiee = false;
        if (modele) {
            if (const auto b = baseNeuvePour(prefsAvant)) {
                // The file and the preferences that go with it must both be in place. If either
                // fails, the file is removed and the opening goes on with an empty one, which the
                // migration fills as usual.
                copiee = QFile::copy(b->fichier, chemin) && prefs.remplacer(b->prefsApres);
                if (!copiee) QFile::remove(chemin);
            }
        }
        auto db = std::make_shared<SqliteDb>();
        db->ouvrir(chemin);
        if (nouveau) journal(QStringLiteral("📁 Création de la base de données..."));
        // SQLite keeps this setting per connection and usually starts with it off, so it has to be
        // set at each opening.
        db->exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // A row replaced by INSERT OR REPLACE leaves through the delete triggers, so that the totals
        // the database keeps (the exchange ledger's balances) lose it before they gain its successor.
        db->exec(QStringLiteral("PRAGMA recursive_triggers = ON"));
        db->query(QStringLiteral("PRAGMA journal_mode = WAL"));
        db->query(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // A statement whose triggers write a kept total keeps its undo journal in memory: in a
        // temporary file it cost every sale line and every received operation a file's opening.
        // Temporary tables and the sorts that spill stay in memory too (the stock journal's
        // already did, for the length of its work).
        db->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        db->copierJournalEnArrierePlan();
        // 0 is what SQLite reports for a file where no version was set; any other value is left
        // alone.
        if (db->scalaire(QStringLiteral("PRAGMA user_version")).toInt() == 0) db->exec(QStringLiteral("PRAGMA user_version = 1"));
        // The triggers' mark lives only inside the statement or savepoint that set it. One found
        // at opening was left by no work still running (another program's, a write cut short
        // outside a transaction): trusted, it would keep the totals' triggers off for good.
        if (db->tableExiste(QStringLiteral("totaux_ecriture"))) db->exec(QStringLiteral("DELETE FROM totaux_ecriture"));
        // From here on a failure returns the open database together with the error text, so a
        // caller must look at both.
        r.db = db;
        auto migrations = fabrique ? fabrique() : std::make_unique<MigrationService>();
        // Read before `migrate`, which raises it; the test below needs to know where the file
        // started from.
        const int versionAvant = MigrationService::readDbVersion(*db);
        migrations->migrate(*db, prefs);
        // Keeps a copy only of a file created by this opening, not itself made from a copy, that
        // went from version 0 to the target. A partly migrated file would otherwise be handed to
        // later openings.
        if (modele && !copiee && versionAvant == 0 && MigrationService::readDbVersion(*db) == migrations->versionCible())
            garderBaseNeuve(*db, prefsAvant, prefs.instantane());
        effacerMotsDePasseClairs(*db);
    } catch (const SqliteErreur& e) {
        r.erreur = QString::fromUtf8(e.what());
        // Kept so that `echecOuverture` can throw the same type again; the other handler sets the
        // text alone.
        r.codeSqlite = e.code();
    } catch (const std::exception& e) {
        r.erreur = QString::fromUtf8(e.what());
    }
    return r;
}
}

void DatabaseService::garderBasesNeuves(bool garder)
{
    QMutexLocker l(&verrouBasesNeuves);
    // Entries and directory go together, since destroying the QTemporaryDir deletes the files the
    // entries name. Calling this with true again therefore starts from an empty store.
    basesNeuves.clear();
    dossierBasesNeuves.reset();
    if (garder) dossierBasesNeuves = std::make_unique<QTemporaryDir>();
}

DatabaseService::DatabaseService() = default;
DatabaseService::~DatabaseService() = default;

DatabaseService& DatabaseService::instance()
{
    static DatabaseService* s = new DatabaseService;   // lives until the process ends
    return *s;
}

QString DatabaseService::cheminParDefaut() { return Dossiers::basesDeDonnees() + QStringLiteral("/produits.db"); }
QString DatabaseService::chemin() const { return _chemin.isEmpty() ? cheminParDefaut() : _chemin; }

// Callers arriving during an opening share it: the first starts the work and the others wait on
// the same future. Each then returns the same database or throws the same error.
QCoro::Task<SqliteDb*> DatabaseService::init()
{
    if (!_ouverture) {
        // Already open and nothing pending: returns without starting any work.
        if (_database) co_return _database.get();
        // Held by the work: a reset of the preferences while the schema runs frees nothing it reads.
        std::shared_ptr<PreferencesStore> p = PreferencesService::instance().partage();
        const QString c = chemin();
        auto fabrique = _fabrique;
        _ouverture = std::make_unique<QFuture<Resultat>>(QtConcurrent::run(poolTravauxCourts(), [c, p, fabrique] { return ouvrirEtMigrer(c, *p, fabrique); }));
        // Gives this opening its own number. Each waiter remembers it before suspending, and
        // `reinitialiser` raises it to disown them.
        ++_generation;
    }
    // A copy, because the first waiter to resume, or a reset, destroys `_ouverture` while the
    // others are still suspended.
    const QFuture<Resultat> enCours = *_ouverture;
    const int generation = _generation;
    const Resultat r = co_await enCours;
    // A reset while this waited: the opening it waited for is not this state's any more, and
    // handing out the new database would let work begun before the reset write into it.
    if (generation != _generation) throw std::runtime_error("base de données réinitialisée");
    // The first waiter to resume settles the shared state; the others only read it.
    if (_ouverture && generation == _generation) {
        _ouverture.reset();
        if (r.db) _database = r.db;
        if (!r.erreur.isEmpty())
            journal(QStringLiteral("❌ Erreur initialisation base de données: ") + r.erreur);
        else
            emit ouverte();
    }
    // Outside the shared block, so that each waiter throws from its own copy of the result, not
    // just the one that settled the state.
    if (!r.erreur.isEmpty()) echecOuverture(r);
    co_return _database.get();
}

// Does the same work on the calling thread, blocking it through the whole migration. Unlike
// `init`, it doesn't emit `ouverte`.
SqliteDb* DatabaseService::ouvrirSynchrone()
{
    if (_database) return _database.get();
    const Resultat r = ouvrirEtMigrer(chemin(), PreferencesService::instance().init(), _fabrique);
    if (r.db) _database = r.db;
    if (!r.erreur.isEmpty()) {
        journal(QStringLiteral("❌ Erreur initialisation base de données: ") + r.erreur);
        echecOuverture(r);
    }
    return _database.get();
}

// Never returns normally. A non-zero SQLite code gives a SqliteErreur, which callers can tell from
// other failures by its code.
void DatabaseService::echecOuverture(const Resultat& r)
{
    if (r.codeSqlite != 0) throw SqliteErreur(r.codeSqlite, r.erreur);
    throw std::runtime_error(r.erreur.toStdString());
}

SqliteDb& DatabaseService::db()
{
    if (!_database) throw std::runtime_error("base de données non ouverte");
    return *_database;
}

Lignes DatabaseService::query(const QString& table, const RequeteOptions& o) { return requete(db(), table, o); }
Lignes DatabaseService::rawQuery(const QString& sql, const QVariantList& args) { return db().query(sql, args); }
void DatabaseService::execute(const QString& sql, const QVariantList& args) { db().execute(sql, args); }

// A table without a flag, or a row that already names it, is returned unchanged, so a caller's own
// value wins. Otherwise a local {nom: "x"} gains the flag "no" and a received one "ok".
QVariantMap avecDrapeau(const QString& table, const QVariantMap& valeurs, bool recu)
{
    const auto drapeau = SyncRegistry::drapeauDe(table);
    if (!drapeau || valeurs.contains(*drapeau)) return valeurs;
    QVariantMap v = valeurs;
    v.insert(*drapeau, recu ? QStringLiteral("ok") : QStringLiteral("no"));
    return v;
}

// Lists the distinct non-null values of `colonne` for one key by jumping from each value to the
// next greater one. With a, a, b it reads a, then b, then finds nothing and stops after three
// queries. An index on (cle, colonne) makes each query a single seek, however many duplicates
// there are.
QVariantList valeursParIndex(SqliteDb& db, const QString& table, const QString& cle, const QVariant& valeur, const QString& colonne)
{
    const QString t = identifiant(table), k = identifiant(cle), c = identifiant(colonne);
    const QString premiere = QStringLiteral("SELECT %3 FROM %1 WHERE %2 = ?1 AND %3 IS NOT NULL ORDER BY %3 LIMIT 1").arg(t, k, c);
    const QString suivante = QStringLiteral("SELECT %3 FROM %1 WHERE %2 = ?1 AND %3 > ?2 ORDER BY %3 LIMIT 1").arg(t, k, c);
    QVariantList r;
    for (QVariant v = db.scalaire(premiere, {valeur}); !v.isNull(); v = db.scalaire(suivante, {valeur, v})) r << v;
    return r;
}

void annoncerEcritures(const QSet<QString>& tables)
{
    for (const QString& t : tables) AutoSyncService::instance().notifyWrite(t);
}

qint64 DatabaseService::insert(const QString& table, const QVariantMap& valeurs, Conflit c)
{
    SqliteDb& d = db();
    const auto [sql, args] = sqlInsert(table, filtrerColonnes(d, table, avecDrapeau(table, valeurs)), c);
    d.execute(sql, args);
    // Read before the announcement, so that nothing it sets off can change the last id.
    const qint64 id = d.dernierId();
    AutoSyncService::instance().notifyWrite(table);
    return id;
}

// Does not announce the table: the row came from the server, and announcing it would ask for an
// upload with nothing new to send. `fichier` is noted with the table before the write is
// attempted.
qint64 DatabaseService::insertRecu(const QString& table, const QVariantMap& valeurs, Conflit c, const char* fichier)
{
    ReceptionsNotees::noter(fichier, table);
    SqliteDb& d = db();
    const auto [sql, args] = sqlInsert(table, filtrerColonnes(d, table, avecDrapeau(table, valeurs, true)), c);
    d.execute(sql, args);
    return d.dernierId();
}

// The test and the insertion are one statement, so no other writer can add the row between them.
// The SELECT has no table: it yields one row when nothing matches `existe`, else none. Returns
// true only if the row was written.
bool DatabaseService::insertSiAbsent(const QString& table, const QVariantMap& valeurs, const QString& existe,
                                     const QVariantList& existeArgs)
{
    SqliteDb& d = db();
    const QVariantMap v = filtrerColonnes(d, table, avecDrapeau(table, valeurs));
    QStringList cols, marques;
    for (auto it = v.keyBegin(); it != v.keyEnd(); ++it) {
        cols.append(identifiant(*it));
        marques.append(QStringLiteral("?"));
    }
    const QString sql = QStringLiteral("INSERT INTO ") + identifiant(table) + " (" + cols.join(',') + ") SELECT " + marques.join(',') +
                        QStringLiteral(" WHERE NOT EXISTS (SELECT 1 FROM ") + identifiant(table) + QStringLiteral(" WHERE ") + existe + ')';
    // The row's values come first, then those of the condition, in the order of the marks in the
    // text.
    const int n = d.execute(sql, v.values() + existeArgs);
    if (n > 0) AutoSyncService::instance().notifyWrite(table);
    return n > 0;
}

// Sets the flag back to "no" on the rows it meets, unless `valeurs` names it, so that a changed
// row goes up again. The table is announced even when no row matched.
int DatabaseService::update(const QString& table, const QVariantMap& valeurs, const QString& where, const QVariantList& whereArgs)
{
    SqliteDb& d = db();
    const auto [sql, args] = sqlUpdate(table, filtrerColonnes(d, table, avecDrapeau(table, valeurs)), where, whereArgs);
    const int n = d.execute(sql, args);
    AutoSyncService::instance().notifyWrite(table);
    return n;
}

int DatabaseService::updateRecu(const QString& table, const QVariantMap& valeurs, const QString& where, const QVariantList& whereArgs,
                                const char* fichier)
{
    ReceptionsNotees::noter(fichier, table);
    SqliteDb& d = db();
    const auto [sql, args] = sqlUpdate(table, filtrerColonnes(d, table, avecDrapeau(table, valeurs, true)), where, whereArgs);
    return d.execute(sql, args);
}

// Neither flags nor announces anything: the deletion stays local as far as this method goes.
int DatabaseService::remove(const QString& table, const QString& where, const QVariantList& whereArgs)
{
    return db().execute(sqlDelete(table, where), whereArgs);
}

// The SQL is run as given, so it must set the upload flag itself if its rows are to go up. The
// table isn't known here, hence an announcement that names none.
int DatabaseService::rawUpdate(const QString& sql, const QVariantList& args)
{
    const int n = db().execute(sql, args);
    AutoSyncService::instance().notifyWrite(std::nullopt);
    return n;
}

// The outermost level opens a real transaction and inner ones a savepoint named after their depth:
// 0 gives BEGIN IMMEDIATE, 1 gives "SAVEPOINT zolt_1". IMMEDIATE takes the write lock at once, so
// the work can't read first and then be refused the lock at its first write.
void DatabaseService::debutTransaction(int& profondeur)
{
    SqliteDb& d = db();
    profondeur = _profondeurTransaction;
    if (profondeur == 0)
        d.exec(QStringLiteral("BEGIN IMMEDIATE"));
    else
        d.exec(QStringLiteral("SAVEPOINT zolt_%1").arg(profondeur));
    // Raised only once the statement has succeeded; if BEGIN throws, the depth still matches what
    // is open.
    ++_profondeurTransaction;
}

// Levels must end in the reverse order of their opening, with the depth `debutTransaction` gave.
// An inner level hands its marked tables to `_aAnnoncer`, and the outermost one announces them
// after its COMMIT.
void DatabaseService::finTransaction(int profondeur, bool valider, const QSet<QString>& marquees)
{
    // Restored before any SQL runs, so that a failing COMMIT or ROLLBACK doesn't leave the next
    // transaction believing it is nested.
    _profondeurTransaction = profondeur;
    SqliteDb& d = db();
    if (profondeur == 0) {
        QSet<QString> annonces;
        // Emptied whatever the outcome, so that tables gathered by a transaction rolled back are
        // not announced by the next one.
        annonces.swap(_aAnnoncer);
        if (valider) {
            try {
                d.exec(QStringLiteral("COMMIT"));
            } catch (...) {
                // A refused COMMIT may leave the transaction open or may already have undone it.
                // ROLLBACK outside a transaction would raise a new error and hide the first.
                if (d.dansTransaction()) d.exec(QStringLiteral("ROLLBACK"));
                throw;
            }
            // Told once the rows are in the file, as the gateway tells its own writes.
            annonces.unite(marquees);
            annoncerEcritures(annonces);
        } else if (d.dansTransaction()) {
            d.exec(QStringLiteral("ROLLBACK"));
        }
    } else {
        const QString nom = QStringLiteral("zolt_%1").arg(profondeur);
        if (!valider) d.exec(QStringLiteral("ROLLBACK TO ") + nom);
        // Needed after a rollback too: ROLLBACK TO undoes the changes but leaves the savepoint
        // open.
        d.exec(QStringLiteral("RELEASE ") + nom);
        if (valider) _aAnnoncer.unite(marquees);
    }
}

void DatabaseService::close()
{
    if (_database && _database->estOuverte()) {
        _database->fermer();
        // Closed but not freed: callers may still hold the pointer that `init` gave them, and it
        // must keep pointing at a live object.
        _fermees.push_back(std::move(_database));
        _database.reset();
        _ouverture.reset();
    }
}

// Blocks until a running opening ends, closes what it produced, then returns the service to its
// unopened state. Coroutines still waiting in `init` resume afterwards and throw.
void DatabaseService::reinitialiser()
{
    if (_ouverture) {
        _ouverture->waitForFinished();
        if (auto ouverte = _ouverture->result().db) {
            ouverte->fermer();
            _fermees.push_back(std::move(ouverte));
        }
    }
    // This is what makes those waiters throw instead of returning a closed database or a newer
    // one.
    ++_generation;
    if (_database) {
        _database->fermer();
        _fermees.push_back(std::move(_database));
    }
    _database.reset();
    _ouverture.reset();
    _profondeurTransaction = 0;
    _aAnnoncer.clear();
    viderCacheColonnes();
}

// Returns nullopt when the table doesn't exist, for which table_info gives no row, or when the
// read fails. Neither is cached, so a table created later is found. The lock is released during
// the read: two threads may both read the same table, and the second merely stores the set again.
std::optional<QSet<QString>> DatabaseService::colonnesDe(SqliteDb& executeur, const QString& table)
{
    {
        QMutexLocker l(&verrouCache);
        const auto it = colonnesCache.constFind(table);
        if (it != colonnesCache.constEnd()) return *it;
    }
    try {
        const Lignes lignes = executeur.query(QStringLiteral("PRAGMA table_info(") + identifiant(table) + ')');
        if (lignes.isEmpty()) return std::nullopt;
        QSet<QString> cols;
        for (const auto& l : lignes) cols.insert(l.value(QStringLiteral("name")).toString());
        QMutexLocker l(&verrouCache);
        colonnesCache.insert(table, cols);
        return cols;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Lets a write succeed when it names columns the local table lacks: with columns a and b, {a: 1,
// z: 9} becomes {a: 1}. If the columns can't be read, the values pass unchanged and SQLite reports
// the trouble itself.
QVariantMap DatabaseService::filtrerColonnes(SqliteDb& executeur, const QString& table, const QVariantMap& valeurs)
{
    auto cols = colonnesDe(executeur, table);
    if (!cols) return valeurs;
    auto inconnue = [&](const QString& k) { return !cols->contains(k); };
    if (std::any_of(valeurs.keyBegin(), valeurs.keyEnd(), inconnue)) {
        // A screen may have added the column since the set was cached.
        {
            QMutexLocker l(&verrouCache);
            colonnesCache.remove(table);
        }
        // If the second read fails, the set already held is still used. A column that stays
        // unknown brings this read back at each write that names it.
        if (auto relu = colonnesDe(executeur, table)) cols = relu;
    }
    // Made only when a column has to go. The loop walks `valeurs` while the removals hit the copy,
    // so its iterators stay valid.
    std::optional<QVariantMap> copie;
    for (auto it = valeurs.keyBegin(); it != valeurs.keyEnd(); ++it) {
        if (cols->contains(*it)) continue;
        if (!copie) copie = valeurs;
        copie->remove(*it);
        const QString marque = table + '.' + *it;
        bool signaler = false;
        {
            QMutexLocker l(&verrouCache);
            if (!colonnesSignalees.contains(marque)) {
                colonnesSignalees.insert(marque);
                signaler = true;
            }
        }
        if (signaler) journal(QStringLiteral("⚠️ [DB] colonne inconnue ignorée : ") + marque + QStringLiteral(" (schéma local en retard)"));
    }
    return copie ? *copie : valeurs;
}

void DatabaseService::viderCacheColonnes()
{
    QMutexLocker l(&verrouCache);
    colonnesCache.clear();
}

// Transaction and batch ------------------------------------------------------------------

InsertionEnOrdre::InsertionEnOrdre(QString table, QStringList colonnes) : _table(std::move(table)), _colonnes(std::move(colonnes))
{
    QStringList noms, marques;
    for (const auto& c : std::as_const(_colonnes)) {
        noms << identifiant(c);
        marques << QStringLiteral("?");
    }
    // Built once for all the rows, which then need only their values, in the order of `_colonnes`.
    _sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(identifiant(_table), noms.join(','), marques.join(','));
}

// Adds no flag and announces nothing: the caller gives the flag as one of the columns. While the
// table has all the columns, the ready statement is used; otherwise the row goes through the
// filter, as a slower path that drops the unknown ones.
void InsertionEnOrdre::inserer(SqliteDb& executeur, const QVariantList& valeurs) const
{
    // Values are matched to columns by position alone, so the two lists must have the same length.
    Q_ASSERT(valeurs.size() == _colonnes.size());
    const auto tenues = DatabaseService::colonnesDe(executeur, _table);
    if (tenues && std::all_of(_colonnes.begin(), _colonnes.end(), [&](const QString& c) { return tenues->contains(c); })) {
        executeur.execute(_sql, valeurs);
        return;
    }
    QVariantMap ligne;
    for (qsizetype i = 0; i < _colonnes.size(); ++i) ligne.insert(_colonnes.at(i), valeurs.at(i));
    const auto [sql, args] = sqlInsert(_table, DatabaseService::filtrerColonnes(executeur, _table, ligne), Conflit::Aucun);
    executeur.execute(sql, args);
}

Lignes Transaction::query(const QString& table, const RequeteOptions& o) { return requete(_db, table, o); }

// False when the transaction has no batching attached.
bool Transaction::pointDeLot() { return _lots && _lots->point(); }

// The value of the flag decides, not the kind of write: a received row whose caller set "no" marks
// its table, and a local one set to "ok" doesn't. With Marques::Aucune the values pass untouched
// and no table is marked.
QVariantMap Transaction::marquer(const QString& table, const QVariantMap& valeurs, bool recu)
{
    if (_marques == Marques::Aucune) return valeurs;
    QVariantMap v = avecDrapeau(table, valeurs, recu);
    // Announced when it marks a row to go up, whoever named the flag.
    if (const auto drapeau = SyncRegistry::drapeauDe(table); drapeau && v.value(*drapeau).toString() == QLatin1String("no"))
        _marquees.insert(table);
    return v;
}

// Unlike the method of the same name in DatabaseService, it announces nothing itself; `marquer`
// records the table for the end of the transaction.
qint64 Transaction::insert(const QString& table, const QVariantMap& valeurs, Conflit c)
{
    const auto [sql, args] = sqlInsert(table, DatabaseService::filtrerColonnes(_db, table, marquer(table, valeurs, false)), c);
    _db.execute(sql, args);
    return _db.dernierId();
}

qint64 Transaction::insertRecu(const QString& table, const QVariantMap& valeurs, Conflit c, const char* fichier)
{
    ReceptionsNotees::noter(fichier, table);
    const auto [sql, args] = sqlInsert(table, DatabaseService::filtrerColonnes(_db, table, marquer(table, valeurs, true)), c);
    _db.execute(sql, args);
    return _db.dernierId();
}

int Transaction::update(const QString& table, const QVariantMap& valeurs, const QString& where, const QVariantList& whereArgs)
{
    const auto [sql, args] = sqlUpdate(table, DatabaseService::filtrerColonnes(_db, table, marquer(table, valeurs, false)), where, whereArgs);
    return _db.execute(sql, args);
}

// OR FAIL stops at the first uniqueness conflict but keeps the rows already changed by the
// statement, where a plain UPDATE would undo them. A caller that wants all or nothing must roll
// back.
int Transaction::updateOuEchec(const QString& table, const QVariantMap& valeurs, const QString& where, const QVariantList& whereArgs)
{
    const auto [sql, args] = sqlUpdate(table, DatabaseService::filtrerColonnes(_db, table, marquer(table, valeurs, false)), where, whereArgs, true);
    return _db.execute(sql, args);
}

int Transaction::updateRecu(const QString& table, const QVariantMap& valeurs, const QString& where, const QVariantList& whereArgs,
                            const char* fichier)
{
    ReceptionsNotees::noter(fichier, table);
    const auto [sql, args] = sqlUpdate(table, DatabaseService::filtrerColonnes(_db, table, marquer(table, valeurs, true)), where, whereArgs);
    return _db.execute(sql, args);
}

int Transaction::remove(const QString& table, const QString& where, const QVariantList& whereArgs)
{
    return _db.execute(sqlDelete(table, where), whereArgs);
}

// Goes by the kind of write alone, without looking at the flag's value as `Transaction::marquer`
// does. Tables without a flag have nothing to upload and are left out.
void Batch::noter(const QString& table, bool recu)
{
    if (!recu && SyncRegistry::drapeauDe(table)) _marquees.insert(table);
}

// The flag is set and the columns are filtered when the row is queued, so a column added to the
// table between here and `commit` isn't taken into account.
void Batch::insert(const QString& table, const QVariantMap& valeurs, Conflit c)
{
    const auto [sql, args] = sqlInsert(table, DatabaseService::filtrerColonnes(_db, table, avecDrapeau(table, valeurs)), c);
    noter(table, false);
    execute(sql, args);
}

void Batch::insertRecu(const QString& table, const QVariantMap& valeurs, Conflit c, const char* fichier)
{
    ReceptionsNotees::noter(fichier, table);
    const auto [sql, args] = sqlInsert(table, DatabaseService::filtrerColonnes(_db, table, avecDrapeau(table, valeurs, true)), c);
    execute(sql, args);
}

void Batch::update(const QString& table, const QVariantMap& valeurs, const QString& where, const QVariantList& whereArgs)
{
    const auto [sql, args] = sqlUpdate(table, DatabaseService::filtrerColonnes(_db, table, avecDrapeau(table, valeurs)), where, whereArgs);
    noter(table, false);
    execute(sql, args);
}

void Batch::updateRecu(const QString& table, const QVariantMap& valeurs, const QString& where, const QVariantList& whereArgs, const char* fichier)
{
    ReceptionsNotees::noter(fichier, table);
    const auto [sql, args] = sqlUpdate(table, DatabaseService::filtrerColonnes(_db, table, avecDrapeau(table, valeurs, true)), where, whereArgs);
    execute(sql, args);
}

void Batch::remove(const QString& table, const QString& where, const QVariantList& whereArgs)
{
    execute(sqlDelete(table, where), whereArgs);
}

// Runs the queued statements in order, all or none, and returns one row count for each. On failure
// the changes are undone, the error is passed on, and the queue and the marks are kept.
QList<int> Batch::commit()
{
    QList<int> resultats;
    // SQLite refuses BEGIN inside a transaction, so a batch run within one uses a savepoint, and
    // its failure undoes only its own statements.
    const bool externe = _db.dansTransaction();
    _db.exec(externe ? QStringLiteral("SAVEPOINT zolt_batch") : QStringLiteral("BEGIN IMMEDIATE"));
    try {
        for (const auto& i : std::as_const(_instructions)) resultats.append(_db.execute(i.sql, i.args));
        _db.exec(externe ? QStringLiteral("RELEASE zolt_batch") : QStringLiteral("COMMIT"));
    } catch (...) {
        if (externe) {
            _db.exec(QStringLiteral("ROLLBACK TO zolt_batch"));
            // The rollback leaves the savepoint in place; releasing it gives the outer transaction
            // back as it was before the batch.
            _db.exec(QStringLiteral("RELEASE zolt_batch"));
        } else if (_db.dansTransaction()) {
            _db.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
    // Emptied only after success, so that a second `commit` doesn't write the same rows again.
    _instructions.clear();
    // Inside another transaction too: the pass the announcement asks for starts from the event
    // loop, which runs only once that transaction is over.
    annoncerEcritures(_marquees);
    _marquees.clear();
    return resultats;
}
}
