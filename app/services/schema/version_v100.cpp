#include "services/schema/version_v100.h"
#include "services/schema/copies_recues.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_hotel.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV100> v100;
}

// Triggers and an index only: a run again makes the same ones, no row changes. What the earlier
// triggers recorded stays recorded: nothing here tells a row a recompute recorded from one the
// server gave, and a recorded row that changes here leaves the record as before. The hotel's
// consumptions, deposits and rents take their parent's key: those waiting to go up from their
// link here, the others none (their number may be a sender's); a row held without its parent's
// row number keeps it so until the parent is written again.
void MigrationV100::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 2);
    copies_recues::tenirTout(db);
    avancer(1, 2);
    totaux_hotel::lierAuxParents(db);
    avancer(2, 2);
}
}
