/*
 * Indexes the exchange operations by idm, then key, if their table exists.
 */
#include "services/schema/version_v57.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV57> v57;
}

void MigrationV57::upgrade(SqliteDb& db, PreferencesStore&)
{
    // IF NOT EXISTS compares the name alone, not the columns.
    if (db.tableExiste(QStringLiteral("operations_changes")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_operations_changes_cle ON operations_changes (idm, iu)"));
}
}
