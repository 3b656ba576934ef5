/*
 * Adds one index to the exchange ledger, or nothing where that table is absent.
 */
#include "services/schema/version_v54.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV54> v54;
}

void MigrationV54::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("caisse_change"))) return;
    // A balance sums montant from the index entries themselves.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cc_soldes ON caisse_change"
                           "(idm, caissier_iu, id_suc, devise, status, sens, montant, caissier_nom)"));
}
}
