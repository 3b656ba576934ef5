#include "services/schema/version_v92.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_ecriture.h"
#include "services/schema/totaux_hotel.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV92> v92;
}

// Only a link the invoice's row number could have made is looked at (the invoice of that number
// here holds the key the payment names); one the program made by key from a payment made here, or
// that a payment brought from another device, names its own invoice and stays. The triggers are
// put aside while the links go, so that the recount below marks for upload every invoice whose
// figures the mend changes: the server holds the figures the wrong link gave it. A run again
// finds nothing left to unlink and changes nothing.
void MigrationV92::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 2);
    if (db.tableExiste(QStringLiteral("hotel_paiements")) && db.tableExiste(QStringLiteral("hotel_factures"))) {
        totaux_hotel::ajouterCle(db);
        totaux_ecriture::retirerTriggers(db, QStringLiteral("totaux_hotel_"));
        db.exec(QStringLiteral("UPDATE hotel_paiements SET iu_facture = '' FROM hotel_factures f WHERE hotel_paiements.iu_facture <> '' "
                               "AND f.idm = hotel_paiements.idm AND f.id = hotel_paiements.id_facture AND f.iu = hotel_paiements.iu_facture AND NOT %1")
                    .arg(totaux_hotel::faiteIci(QStringLiteral("hotel_paiements"), QStringLiteral("f"))));
    }
    avancer(1, 2);
    totaux_hotel::tenir(db);
    avancer(2, 2);
}
}
