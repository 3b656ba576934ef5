/*
 * Leaves the stay and patient totals to totaux_hopital::tenir, which takes the database alone and
 * no preference.
 */
#include "services/schema/version_v72.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_hopital.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV72> v72;
}

void MigrationV72::upgrade(SqliteDb& db, PreferencesStore&) { totaux_hopital::tenir(db); }
}
