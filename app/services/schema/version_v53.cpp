#include "services/schema/version_v53.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV53> v53;
}

void MigrationV53::upgrade(SqliteDb& db, PreferencesStore&)
{
    // The goods register reads the rental record of every rented good at once, by the good's key.
    if (db.tableExiste(QStringLiteral("clients"))) db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_clients_iutable ON clients(iutable)"));
    if (!db.tableExiste(QStringLiteral("loc_contrats"))) return;
    if (db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('loc_contrats') WHERE name = 'iu_item'")).isEmpty())
        db.exec(QStringLiteral("ALTER TABLE loc_contrats ADD COLUMN iu_item TEXT DEFAULT ''"));
    // The rental board reads the active contract of every rented item at once.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_loc_contrats_actifs ON loc_contrats(id_item, statut, status)"));
    // Contracts written before the key existed take it from the item they name on this device.
    db.exec(QStringLiteral("UPDATE loc_contrats SET iu_item = (SELECT i.iu FROM loc_items i WHERE i.id = loc_contrats.id_item) "
                           "WHERE COALESCE(iu_item, '') = '' AND EXISTS (SELECT 1 FROM loc_items i WHERE i.id = loc_contrats.id_item)"));
}
}
