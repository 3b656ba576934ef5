#include "services/schema/version_v66.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_liste.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV66> v66;
}

void MigrationV66::upgrade(SqliteDb& db, PreferencesStore&)
{
    // A table kept from an older program without one of the columns read leaves a line in the
    // log: the trend then sums the payments as it did before.
    totaux::tenirOuNoter(db, totaux::taxesParJour().tenus, totaux::taxesParJour().definitions,
                         QStringLiteral("Totaux journaliers des taxes"));
}
}
