#include "services/schema/version_v68.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV68> v68;
}

// Its triggers are made by version 71 with the others, as they now keep a total whose rows
// are elsewhere: a file coming from version 67 passes here without any total recomputed.
void MigrationV68::upgrade(SqliteDb&, PreferencesStore&) {}
}
