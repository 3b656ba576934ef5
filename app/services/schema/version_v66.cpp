#include "services/schema/version_v66.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_tenus.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV66> v66;
}

void MigrationV66::upgrade(SqliteDb& db, PreferencesStore&)
{
    // Only live payments (status '0') count, as in the trend's own sums.
    const totaux::Tenus jours{QStringLiteral("operations_paiement_taxes"),
                              QStringLiteral("taxes_par_jour"),
                              {totaux::cle("idm"), totaux::cle("id_suc"), {QStringLiteral("jour"), QStringLiteral("IFNULL(%1.date_operation, '')")},
                               totaux::cle("devise")},
                              {totaux::somme(QStringLiteral("montant"), QStringLiteral("COALESCE(%1.montant, 0)"))},
                              QStringLiteral("%1.status = '0'"),
                              QStringLiteral("idm, id_suc, date_operation, devise, status, montant")};
    // A table kept from an older program without one of the columns read leaves a line in the
    // log: the trend then sums the payments as it did before.
    totaux::tenirOuNoter(db, jours,
                         QStringLiteral("idm TEXT NOT NULL, id_suc TEXT NOT NULL, jour TEXT NOT NULL, devise TEXT NOT NULL, montant REAL NOT NULL DEFAULT 0"),
                         QStringLiteral("Totaux journaliers des taxes"));
}
}
