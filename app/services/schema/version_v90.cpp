#include "services/schema/version_v90.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_recus.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV90> v90;
}

// Made again from scratch each time: a step cut short leaves nothing (its savepoint), and one run
// again makes the same table and triggers.
void MigrationV90::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    totaux_recus::tenir(db);
    avancer(1, 1);
}
}
