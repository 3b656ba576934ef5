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
// here holds the key the payment names). An earlier filling made such links from every payment's
// number, and a key the server gave makes the same: nothing on the file tells them apart, save a
// payment certainly made here (`faiteIci`), whose link stays. The others lose their key until the
// server gives it again, and the invoice they were counted in keeps the figures the file showed
// (neither a date nor a branch decides: a clock may have run ahead, a payment may be another
// branch's). The triggers are put aside while the links go, so that no figure moves and nothing
// goes up from a guess; the recount below sets only the invoices whose links are all known. A
// link by key that names another invoice than its number names its own invoice and stays. A run
// again finds nothing left to unlink and changes nothing.
void MigrationV92::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 2);
    if (db.tableExiste(QStringLiteral("hotel_paiements")) && db.tableExiste(QStringLiteral("hotel_factures"))) {
        totaux_hotel::ajouterCle(db);
        totaux_ecriture::retirerTriggers(db, QStringLiteral("totaux_hotel_"));
        const QString parNumero = QStringLiteral("%1.iu_facture <> '' AND f.idm = %1.idm AND f.id = %1.id_facture AND f.iu = %1.iu_facture AND NOT %2");
        totaux_hotel::retenirIncertains(db, QStringLiteral("SELECT p.rowid AS pid, f.rowid AS fid FROM hotel_paiements p JOIN hotel_factures f WHERE %1")
                                                .arg(parNumero.arg(QStringLiteral("p"), totaux_hotel::faiteIci(QStringLiteral("p"), QStringLiteral("f")))));
        db.exec(QStringLiteral("UPDATE hotel_paiements SET iu_facture = '' FROM hotel_factures f WHERE %1")
                    .arg(parNumero.arg(QStringLiteral("hotel_paiements"), totaux_hotel::faiteIci(QStringLiteral("hotel_paiements"), QStringLiteral("f")))));
        totaux_hotel::poserAvant(db);
    }
    avancer(1, 2);
    totaux_hotel::tenir(db);
    avancer(2, 2);
}
}
