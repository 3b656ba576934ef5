/*
 * Replaces two indexes of the hotel invoices with two that put the currency ahead of the amount.
 */
#include "services/schema/version_v60.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV60> v60;
}

void MigrationV60::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("hotel_factures"))) return;
    // The new indexes bear other names, so without these drops every write would keep the old ones
    // too.
    db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_hotel_factures_soldes"));
    db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_hotel_factures_encaisse"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_factures_devise_solde ON hotel_factures "
                           "(idm, id_suc, status, devise, solde, statut)"));
    // Same leading columns, with montant_paye in place of solde.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_factures_devise_paye ON hotel_factures "
                           "(idm, id_suc, status, devise, montant_paye, statut)"));
}
}
