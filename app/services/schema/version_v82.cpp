#include "services/schema/version_v82.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV82> v82;
}

// One statement that changes nothing when the table is there: a run cut short leaves nothing
// half made, and a run again does nothing more. The table starts empty: the rows already here
// were sent whole at every export of the previous program (and the imports marked every row
// they refreshed as changed, so a mark taken from the upload flags would send their older
// copies once more); a change not yet carried still goes by the background synchronisation.
void MigrationV82::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS registres_a_exporter (tbl TEXT NOT NULL, id INTEGER NOT NULL, n INTEGER NOT NULL DEFAULT 1, "
                           "PRIMARY KEY (tbl, id)) WITHOUT ROWID"));
    avancer(1, 1);
}
}
