#include "services/schema/version_v58.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV58> v58;
}

void MigrationV58::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (db.tableExiste(QStringLiteral("abonnes_service"))) {
        // The register comes in name order without a sort.
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_abonnes_service_registre ON abonnes_service (idm, id_suc, status, nom COLLATE NOCASE)"));
        // Uploads, exports and imports find a subscriber by its key.
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_abonnes_service_cle ON abonnes_service (idm, iu)"));
    }
    if (db.tableExiste(QStringLiteral("prestation_abonnes"))) {
        // The pending totals per subscriber and currency, and a subscriber's pending list, read
        // from this index alone, already grouped: paid and cancelled prestations are not in it.
        // It carries the two status columns too, without which SQLite reads each row's table page
        // to check a condition the index already guarantees.
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prest_attente ON prestation_abonnes (idm, id_suc, iu_client, devise, montant, status_paie, status) "
                               "WHERE status_paie = 'pending' AND status = '0'"));
        // A subscriber's whole history, and a prestation found by its key.
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prest_client ON prestation_abonnes (idm, iu_client)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_prest_cle ON prestation_abonnes (idm, iu)"));
    }
}
}
