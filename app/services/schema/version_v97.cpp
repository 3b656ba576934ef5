#include "services/schema/version_v97.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV97> v97;
}

// Columns and two indexes: no row changes, nothing goes up. A line or a movement of an earlier
// release keeps no record and counts as it did (its gap). A count reads the product's rows of its
// day (those it saw at its save, those made here after it at its validation): through these, a
// product's long history costs nothing. The movements' one leaves the opening balances out, which
// have their own index and never count in a count's rows.
void MigrationV97::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    MigrationService::addColumnIfNotExists(db, QStringLiteral("inventaire_lignes"), QStringLiteral("releve"), QStringLiteral("TEXT"));
    MigrationService::addColumnIfNotExists(db, QStringLiteral("entre_sorties"), QStringLiteral("releve_compte"), QStringLiteral("TEXT"));
    if (db.tableExiste(QStringLiteral("entre_sorties")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_es_produit_jour ON entre_sorties (idm, id_suc, barcode, date_operation) "
                               "WHERE operation IS NOT 'Report initial'"));
    if (db.tableExiste(QStringLiteral("ventes")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_v_produit_jour ON ventes (idm, id_suc, barcode, date_operation)"));
    avancer(1, 1);
}
}
