#include "services/schema/version_v76.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_liste.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV76> v76;
}

// The table, its triggers and its totals counted afresh from the operations here: a run cut short
// leaves nothing (the step's savepoint), and a run again starts the totals anew. A failure fails
// the step, which the next start runs again.
void MigrationV76::upgrade(SqliteDb& db, PreferencesStore&)
{
    const totaux::TableTenue& d = totaux::operationsMembres();
    avancer(0, 1);
    totaux::tenir(db, d.tenus, d.definitions);
    avancer(1, 1);
}
}
