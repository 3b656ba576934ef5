#include "services/schema/version_v73.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_comptes.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV73> v73;
}

// The accounts' triggers made again (those of version 71 dropped by their names); the accounts
// whose operations are here and drifted take their sums, the others keep their figures.
void MigrationV73::upgrade(SqliteDb& db, PreferencesStore&) { totaux_comptes::tenir(db); }
}
