#include "services/schema/version_v97.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV97> v97;
}

// Columns only: no row changes, nothing goes up. A line or a movement of an earlier
// release keeps no record and counts as it did (its gap).
void MigrationV97::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    MigrationService::addColumnIfNotExists(db, QStringLiteral("inventaire_lignes"), QStringLiteral("releve"), QStringLiteral("TEXT"));
    MigrationService::addColumnIfNotExists(db, QStringLiteral("entre_sorties"), QStringLiteral("releve_compte"), QStringLiteral("TEXT"));
    avancer(1, 1);
}
}
