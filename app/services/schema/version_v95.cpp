#include "services/schema/version_v95.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_hotel.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV95> v95;
}

// The triggers only: they keep the figures the earlier ones kept, so nothing is counted again
// and nothing goes up. A fresh file and an upgraded one end with the same triggers; a run again
// replaces them by themselves.
void MigrationV95::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    totaux_hotel::remplacerTriggers(db);
    avancer(1, 1);
}
}
