#pragma once
#include "services/preferences_store.h"
#include "services/sqlite_db.h"
#include <QMutex>
#include <QObject>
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
    virtual QString description() const = 0;
    virtual void upgrade(SqliteDb& db, PreferencesStore& prefs) = 0;
};

struct MigrationProgres {
    int etape = 0;
    int total = 0;
    QString libelle;
    double ratio() const;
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
    void change(bool enCours, int etape, int total, const QString& libelle);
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

private:
    std::vector<std::unique_ptr<Migration>> _etapes;
};

// The program's registered steps, in version order. Defined with the schema versions.
std::vector<std::unique_ptr<Migration>> migrationsDuProgramme();
}
