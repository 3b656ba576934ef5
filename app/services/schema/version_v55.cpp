#include "services/schema/version_v55.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_liste.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV55> v55;
}

void MigrationV55::upgrade(SqliteDb& db, PreferencesStore&)
{
    // Every cashier's balance per branch and currency, and the home's synthesis: each day's live
    // agent operations and exchanges.
    for (const totaux::TableTenue* d : {&totaux::soldesCaisseChange(), &totaux::joursMobileMoney(), &totaux::joursChanges()})
        totaux::tenir(db, d->tenus, d->definitions);
    // A statement's opening balances (the live rows before a day, per currency) and the networks
    // report's month read covering indexes.
    if (db.tableExiste(QStringLiteral("caisse_change")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cc_ouverture ON caisse_change (idm, status, devise, date_operation, id_suc, caissier_iu, sens, montant)"));
    if (db.tableExiste(QStringLiteral("operations_mobile_money")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_omm_dates ON operations_mobile_money (idm, date_operation)"));
}
}
