#include "services/schema/version_v84.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV84> v84;
}

// One statement that does nothing once the table is gone: a run cut short leaves nothing half
// made (the step's savepoint), and a run again does nothing more. The registers' rows and their
// upload flags stay as they are.
void MigrationV84::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("DROP TABLE IF EXISTS registres_a_exporter"));
    avancer(1, 1);
}
}
