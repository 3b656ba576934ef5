#include "services/schema/version_v56.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV56> v56;
}

void MigrationV56::upgrade(SqliteDb& db, PreferencesStore&)
{
    // The tax home's totals, charts and operations of a period over every branch: read from the
    // index alone, in date order.
    if (db.tableExiste(QStringLiteral("operations_paiement_taxes")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ops_taxes_periode ON operations_paiement_taxes"
                               "(idm, status, date_operation, devise, montant, id_suc)"));
    if (db.tableExiste(QStringLiteral("parking_tickets"))) {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pk_tickets_presents ON parking_tickets (idm, etat, id_suc, status)"));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pk_tickets_jour ON parking_tickets (idm, date_operation, id_suc, status)"));
    }
    if (db.tableExiste(QStringLiteral("parking_encaissements")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pk_enc_jour ON parking_encaissements (idm, date_operation, id_suc, status)"));
}
}
