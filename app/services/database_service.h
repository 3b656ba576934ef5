#pragma once
#include "services/sqlite_db.h"
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

namespace zolt {

class MigrationService;
class EcritureParLots;

struct RequeteOptions {
    QStringList columns;
    QString where;
    QVariantList whereArgs;
    QString orderBy;
    int limit = -1;
    int offset = -1;
};

enum class Conflit { Aucun, Remplacer, Ignorer };

// Every write of a synchronised row (SyncRegistry::drapeauDe) marks it: a change made here goes up
// (its flag "no"), whatever road writes it, the gateway, a transaction or a batch. Only the roads
// that receive say so, by their own calls (`updateRecu`, `insertRecu`): the server's rows, and the
// marks of what was sent, are written as sent ("ok"), so that nothing received goes back up over
// another device's newer change. A flag the values name is written as named.

// Writes inside a transaction: filtered and marked like the gateway's own. The tables it marked
// are told to the synchronisation once the transaction is committed (`DatabaseService::transaction`,
// `ecrireEnFond`).
class Transaction {
public:
    // The demo server keeps the rows devices send as they come: its transactions mark nothing.
    enum class Marques { Programme, Aucune };
    explicit Transaction(SqliteDb& db, EcritureParLots* lots = nullptr, Marques m = Marques::Programme)
        : _db(db), _lots(lots), _marques(m) {}
    SqliteDb& db() { return _db; }
    // Between two whole units of a long work (a row and everything it moves, outside any
    // savepoint of the writer's own): inside a write made by batches (ecrireEnFond), commits the
    // batch once it has held the write lock for its share and lets the other writers in; does
    // nothing in an ordinary transaction. True when a batch was committed.
    bool pointDeLot();
    bool parLots() const { return _lots != nullptr; }
    Lignes query(const QString& table, const RequeteOptions& o = {});
    Lignes rawQuery(const QString& sql, const QVariantList& args = {}) { return _db.query(sql, args); }
    // A statement of the writer's own: it sets the upload flag itself where it changes a
    // synchronised row.
    int execute(const QString& sql, const QVariantList& args = {}) { return _db.execute(sql, args); }
    qint64 insert(const QString& table, const QVariantMap& valeurs, Conflit c = Conflit::Aucun);
    int update(const QString& table, const QVariantMap& valeurs, const QString& where = {}, const QVariantList& whereArgs = {});
    // The same update OR FAIL, for a writer whose failure undoes its whole transaction: a
    // statement over several rows that may stop on a constraint (a NOT NULL column set) otherwise
    // first copies every page it changes, to undo itself alone.
    int updateOuEchec(const QString& table, const QVariantMap& valeurs, const QString& where = {}, const QVariantList& whereArgs = {});
    // A row received from the server, or one just sent: written as sent.
    qint64 insertRecu(const QString& table, const QVariantMap& valeurs, Conflit c = Conflit::Aucun, const char* fichier = __builtin_FILE());
    int updateRecu(const QString& table, const QVariantMap& valeurs, const QString& where = {}, const QVariantList& whereArgs = {},
                   const char* fichier = __builtin_FILE());
    int remove(const QString& table, const QString& where = {}, const QVariantList& whereArgs = {});
    // The synchronised tables this transaction marked rows of to go up.
    const QSet<QString>& tablesMarquees() const { return _marquees; }

private:
    QVariantMap marquer(const QString& table, const QVariantMap& valeurs, bool recu);
    SqliteDb& _db;
    EcritureParLots* _lots = nullptr;
    Marques _marques = Marques::Programme;
    QSet<QString> _marquees;
};

// The values to write in `table`: with its upload flag "no" (a change made here) or "ok" (a row
// received), unless they name it. Unchanged for a table not sent by a flag.
QVariantMap avecDrapeau(const QString& table, const QVariantMap& valeurs, bool recu = false);
// Tells the synchronisation that rows of these tables wait to go up (after a transaction made
// elsewhere than the gateway's own: a long write's worker).
void annoncerEcritures(const QSet<QString>& tables);

// The values of `colonne` (NULL left out) among the rows of `table` whose `cle` is `valeur`, in
// their order, each found by one step along an index that leads with (cle, colonne): the
// branches of a merchant's rows, for statements that then go through an index branch by branch.
QVariantList valeursParIndex(SqliteDb& db, const QString& table, const QString& cle, const QVariant& valeur, const QString& colonne);

// One row whose values come in the order of `colonnes`, for writers that insert the same columns
// at each call (the till's cart line at each scan, the stock engine's opening balance): one fixed
// statement when the table holds every column, instead of a map of named values built, filtered
// and turned into a statement at each call. A table that lacks a column takes the row without it.
class InsertionEnOrdre {
public:
    InsertionEnOrdre(QString table, QStringList colonnes);
    void inserer(SqliteDb& executeur, const QVariantList& valeurs) const;

private:
    QString _table;
    QStringList _colonnes;
    QString _sql;
};

// A list of statements run together in one transaction when committed; its inserts and updates
// are marked as the gateway's, and the tables they marked told to the synchronisation once
// committed.
class Batch {
public:
    explicit Batch(SqliteDb& db) : _db(db) {}
    void execute(const QString& sql, const QVariantList& args = {}) { _instructions.append({sql, args}); }
    void insert(const QString& table, const QVariantMap& valeurs, Conflit c = Conflit::Aucun);
    void update(const QString& table, const QVariantMap& valeurs, const QString& where = {}, const QVariantList& whereArgs = {});
    // A row received from the server: written as sent.
    void insertRecu(const QString& table, const QVariantMap& valeurs, Conflit c = Conflit::Aucun, const char* fichier = __builtin_FILE());
    void updateRecu(const QString& table, const QVariantMap& valeurs, const QString& where = {}, const QVariantList& whereArgs = {},
                    const char* fichier = __builtin_FILE());
    void remove(const QString& table, const QString& where = {}, const QVariantList& whereArgs = {});
    int taille() const { return int(_instructions.size()); }
    // Runs everything or nothing; returns the rows changed by each statement.
    QList<int> commit();
private:
    struct Instruction { QString sql; QVariantList args; };
    void noter(const QString& table, bool recu);
    SqliteDb& _db;
    QList<Instruction> _instructions;
    QSet<QString> _marquees;
};

// The single gateway to produits.db. The file is opened and migrated once, off the interface
// thread; every caller awaits that same open. After it, statements run synchronously on the
// interface thread.
class DatabaseService : public QObject {
    Q_OBJECT
public:
    static DatabaseService& instance();
    DatabaseService();
    ~DatabaseService() override;

    QCoro::Task<SqliteDb*> init();
    QCoro::Task<SqliteDb*> database() { return init(); }
    // Opens and migrates on the calling thread (tools and benchmarks); returns the open handle.
    SqliteDb* ouvrirSynchrone();

    bool estOuverte() const { return _database != nullptr; }
    bool ouvertureEnCours() const { return _ouverture != nullptr; }
    SqliteDb& db();   // throws when the database is not open

    Lignes query(const QString& table, const RequeteOptions& o = {});
    Lignes rawQuery(const QString& sql, const QVariantList& args = {});
    void execute(const QString& sql, const QVariantList& args = {});
    qint64 insert(const QString& table, const QVariantMap& valeurs, Conflit c = Conflit::Aucun);
    int update(const QString& table, const QVariantMap& valeurs, const QString& where = {}, const QVariantList& whereArgs = {});
    // A row received from the server, or one just sent: written as sent, and not announced.
    qint64 insertRecu(const QString& table, const QVariantMap& valeurs, Conflit c = Conflit::Aucun, const char* fichier = __builtin_FILE());
    int updateRecu(const QString& table, const QVariantMap& valeurs, const QString& where = {}, const QVariantList& whereArgs = {},
                   const char* fichier = __builtin_FILE());
    int remove(const QString& table, const QString& where = {}, const QVariantList& whereArgs = {});
    // A statement of the caller's own, which sets the upload flag itself where it changes a
    // synchronised row; the synchronisation is told, with no table.
    int rawUpdate(const QString& sql, const QVariantList& args = {});
    // Inserts the row only when no row matches the condition, in one statement, so that two
    // writers can never both find the row missing and add it twice. True when it inserted.
    bool insertSiAbsent(const QString& table, const QVariantMap& valeurs, const QString& existe, const QVariantList& existeArgs);

    // Runs f(Transaction&) in one transaction (a savepoint when one is already open); rolls
    // back and rethrows when f throws. Once the outermost commits, the synchronisation is told
    // of every table whose rows it marked to go up.
    template <typename F>
    auto transaction(F&& f) -> decltype(f(std::declval<Transaction&>()));
    Batch batch() { return Batch(db()); }

    void close();

    static QVariantMap filtrerColonnes(SqliteDb& executeur, const QString& table, const QVariantMap& valeurs);
    static std::optional<QSet<QString>> colonnesDe(SqliteDb& executeur, const QString& table);
    static void viderCacheColonnes();

    QString chemin() const;
    static QString cheminParDefaut();
    // Tests: another file, another list of steps, and a fresh state.
    void setChemin(const QString& chemin) { _chemin = chemin; }
    void setFabriqueMigrations(std::function<std::unique_ptr<MigrationService>()> f) { _fabrique = std::move(f); }
    // Tests open thousands of fresh databases, each taken through every step from the same
    // preferences. With this on, the first fresh database migrated from given preferences is
    // kept (up to 16 sets of preferences), and the next fresh database opened over the same
    // preferences starts as a copy of it, with the preferences the migration left. Off again
    // forgets them.
    static void garderBasesNeuves(bool garder);
    void reinitialiser();

    // Shared by the two ways to open.
    struct Resultat {
        std::shared_ptr<SqliteDb> db;
        QString erreur;
        int codeSqlite = 0;   // when SQLite refused the open: its code, for the French sentence
    };
    // The failure of an open as its waiters receive it: SqliteErreur when SQLite refused it.
    [[noreturn]] static void echecOuverture(const Resultat& r);

signals:
    void ouverte();

private:
    class Portee;
    void debutTransaction(int& profondeur);
    void finTransaction(int profondeur, bool valider, const QSet<QString>& marquees = {});

    std::shared_ptr<SqliteDb> _database;
    // Databases closed by a reset stay allocated: work that took their address before the reset
    // and resumes after it then fails on a closed database instead of reading freed memory.
    std::vector<std::shared_ptr<SqliteDb>> _fermees;
    // The open in flight (QFuture is held through a pointer: its header costs more to read than
    // this one, which most files read).
    std::unique_ptr<QFuture<Resultat>> _ouverture;
    QString _chemin;
    std::function<std::unique_ptr<MigrationService>()> _fabrique;
    int _profondeurTransaction = 0;
    // Tables of the savepoints committed inside the open transaction, told at its commit.
    QSet<QString> _aAnnoncer;
    int _generation = 0;
};

template <typename F>
auto DatabaseService::transaction(F&& f) -> decltype(f(std::declval<Transaction&>()))
{
    int profondeur = 0;
    debutTransaction(profondeur);
    Transaction t(db());
    try {
        if constexpr (std::is_void_v<decltype(f(t))>) {
            f(t);
            finTransaction(profondeur, true, t.tablesMarquees());
        } else {
            auto r = f(t);
            finTransaction(profondeur, true, t.tablesMarquees());
            return r;
        }
    } catch (...) {
        finTransaction(profondeur, false);
        throw;
    }
}

// Shortcut used across the program.
inline DatabaseService& bdd() { return DatabaseService::instance(); }
}
