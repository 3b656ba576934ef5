#include "services/schema/version_v86.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV86> v86;
}

// Made IF NOT EXISTS: a run cut short leaves nothing (the step's savepoint) and a run again does
// nothing more.
void MigrationV86::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_categories_idm ON categories (idm, categorie)"));
    avancer(1, 1);
}
}
