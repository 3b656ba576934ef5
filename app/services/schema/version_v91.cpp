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
// here only for a payment certainly made here (`faiteIci`: it still waits to be sent). One sent
// from here and one received from another device look alike: neither gets a key until the server
// gives it one, and the invoice whose number it bears keeps the figures this file showed for it,
// the payments known here and later ones moving them by their own amounts. A payment whose
// invoice is not here keeps no key either.
void MigrationV91::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 2);
    if (db.tableExiste(QStringLiteral("hotel_paiements"))) {
        totaux_hotel::ajouterCle(db);
        if (db.tableExiste(QStringLiteral("hotel_factures"))) {
            const QString ici = totaux_hotel::faiteIci(QStringLiteral("p"), QStringLiteral("f"));
            totaux_hotel::retenirIncertains(db, QStringLiteral("SELECT p.rowid AS pid, f.rowid AS fid FROM hotel_paiements p JOIN hotel_factures f "
                                                               "ON f.idm = p.idm AND f.id = p.id_facture WHERE p.iu_facture = '' AND f.iu <> '' AND NOT %1")
                                                    .arg(ici));
            db.exec(QStringLiteral("UPDATE hotel_paiements SET iu_facture = f.iu FROM hotel_factures f WHERE hotel_paiements.iu_facture = '' "
                                   "AND f.iu <> '' AND %1")
                        .arg(totaux_hotel::faiteIci(QStringLiteral("hotel_paiements"), QStringLiteral("f"))));
            totaux_hotel::poserAvant(db);
        }
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_hotel_paiements_iu_facture ON hotel_paiements (idm, iu_facture, status)"));
    }
    avancer(1, 2);
    totaux_hotel::tenir(db);
    totaux_recus::tenir(db);
    avancer(2, 2);
}
}
