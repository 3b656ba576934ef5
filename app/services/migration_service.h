#pragma once
#include "services/preferences_store.h"
#include "services/sqlite_db.h"
#include <QMutex>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zolt {

// One schema step. Steps work on the connection itself and the preference store, never
// through the gateway, and report failure by throwing.
class Migration {
public:
    virtual ~Migration() = default;
    virtual int version() const = 0;
    // What the step does, in the developer's words: the log line of the step.
    virtual QString description() const = 0;
    // What the start screen shows while the step runs: its description, unless the step is one a
    // shop's user may wait on, which says it in the user's words.
    virtual QString libelle() const { return description(); }
    virtual void upgrade(SqliteDb& db, PreferencesStore& prefs) = 0;

    // Where a long step tells how far it is, `faites` of its `parties` done (an index made, a
    // slice of rows): the runner hands it one before `upgrade`. Without one, telling does nothing.
    using Avancement = std::function<void(int faites, int parties)>;
    void setAvancement(Avancement a) { _avancement = std::move(a); }

protected:
    void avancer(int faites, int parties) const
    {
        if (_avancement) _avancement(faites, parties);
    }

private:
    Avancement _avancement;
};

// A step that walks whole tables, which a shop's user may wait on for seconds or minutes on a
// large file: the screen says it in his words (its description still goes to the log), and the
// step tells its parts as it makes them.
class MigrationLongue : public Migration {
public:
    QString libelle() const override { return QStringLiteral("Mise à jour des données…"); }
};

struct MigrationProgres {
    int etape = 0;
    int total = 0;
    QString libelle;
    // Within the step that runs, when it tells: `partiesFaites` of its `parties`; 0 of 0 otherwise.
    int partiesFaites = 0;
    int parties = 0;
    // The share of the run done, the step that runs counted by its parts done.
    double ratio() const;
    // The share of the step that runs, 0 when it tells nothing.
    double ratioEtape() const;
};

// The observable progress of a schema run; nothing outside a run. Published from the thread
// that runs the migrations, delivered to the interface thread by queued signals.
class ProgresMigration : public QObject {
    Q_OBJECT
public:
    static ProgresMigration& instance();
    std::optional<MigrationProgres> valeur() const;
    void publier(const std::optional<MigrationProgres>& p);
signals:
    void change(bool enCours, int etape, int total, const QString& libelle, int partiesFaites, int parties);
private:
    mutable QMutex _verrou;
    std::optional<MigrationProgres> _valeur;
};

class MigrationService {
public:
    // The program's steps, in version order.
    MigrationService();
    // Any list of steps (tests).
    explicit MigrationService(std::vector<std::unique_ptr<Migration>> etapes);

    // Brings the schema to the highest step. Throws only when the preference write after the
    // loop fails; a failing step stops the run at the version before it.
    void migrate(SqliteDb& db, PreferencesStore& prefs);

    int versionCible() const;
    const std::vector<std::unique_ptr<Migration>>& etapes() const { return _etapes; }

    static ProgresMigration& progres() { return ProgresMigration::instance(); }

    static void ensureLazyTables(SqliteDb& db);
    static void createTableIfNotExists(SqliteDb& db, const QString& table, const QString& definitions);
    static void addColumnIfNotExists(SqliteDb& db, const QString& table, const QString& colonne,
                                     const QString& type, const QString& defaut = {});
    static int readDbVersion(SqliteDb& db);
    static void writeDbVersion(SqliteDb& db, int version);
    // The version the file's upgrade under way began from, as the file itself keeps it while the
    // upgrade runs (a sign-out removes the preferences, never the file's own record): a run cut
    // short and taken up again keeps the first start. 0 when the file told no version, neither
    // its own nor the preference's, at the start.
    static int versionDeDepart(SqliteDb& db);

private:
    static void noterDepart(SqliteDb& db, int version);
    static void oublierDepart(SqliteDb& db);
    std::vector<std::unique_ptr<Migration>> _etapes;
};

// The program's registered steps, in version order. Defined with the schema versions.
std::vector<std::unique_ptr<Migration>> migrationsDuProgramme();
}
