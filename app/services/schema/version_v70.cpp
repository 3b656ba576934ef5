/*
 * Runs totaux_comptes::tenir, as versions 71, 73 and 75 do again; its result is dropped here,
 * while version 75 tests it.
 */
#include "services/schema/version_v70.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_comptes.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV70> v70;
}

void MigrationV70::upgrade(SqliteDb& db, PreferencesStore&) { totaux_comptes::tenir(db); }
}
