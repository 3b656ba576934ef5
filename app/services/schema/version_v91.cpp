#include "services/schema/version_v91.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_hotel.h"
#include "services/schema/totaux_recus.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV91> v91;
}

// The column is looked for first and the filling takes only payments still without a key: a run
// again changes nothing, and a run cut short leaves nothing half made (the step's savepoint). A
// payment names its invoice by the row number of the device that made it, so the number is read
// here only for a payment made here (`faiteIci`); one received from another device keeps no key
// until the server gives it one, and neither does a payment whose invoice is not here.
void MigrationV91::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 2);
    if (db.tableExiste(QStringLiteral("hotel_paiements"))) {
        totaux_hotel::ajouterCle(db);
        if (db.tableExiste(QStringLiteral("hotel_factures")))
            db.exec(QStringLiteral("UPDATE hotel_paiements SET iu_facture = f.iu FROM hotel_factures f WHERE hotel_paiements.iu_facture = '' "
                                   "AND f.iu <> '' AND %1")
                        .arg(totaux_hotel::faiteIci(QStringLiteral("hotel_paiements"), QStringLiteral("f"))));
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_paiements_iu_facture ON hotel_paiements (idm, iu_facture, status)"));
    }
    avancer(1, 2);
    totaux_hotel::tenir(db);
    totaux_recus::tenir(db);
    avancer(2, 2);
}
}
