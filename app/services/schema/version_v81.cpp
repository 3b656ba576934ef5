#include "services/schema/version_v81.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV81> v81;
}

// One statement that changes nothing when the table is there: a run cut short leaves nothing
// half made, and a run again does nothing more.
void MigrationV81::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ecritures_attente_faites (cle TEXT PRIMARY KEY)"));
    avancer(1, 1);
}
}
