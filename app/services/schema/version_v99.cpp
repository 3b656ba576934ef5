#include "services/schema/version_v99.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_hotel.h"
#include "services/schema/totaux_recus.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV99> v99;
}

// Triggers first, then the one link known: a payment still without a key that waits to be sent
// was made here, and its own row number names its invoice here; it moves that invoice by its
// amount, as a collection does, and marks nothing. What the mend of step 92 changed on a file
// that went through it is not recorded anywhere here: a payment it left without a key gets it
// again when a reception brings the server's copy, which moves its invoice by its amount. A run
// again finds no payment left to link and makes the same triggers.
//
// The subscription formulas take an upload flag, so that a formula goes up only when made or
// changed here since the server's copy. The rows held when the step runs wait to go up, once: the
// earlier release sent every row at each upload, and nothing here says which of them the server
// holds as they are.
void MigrationV99::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 2);
    MigrationService::addColumnIfNotExists(db, QStringLiteral("formules"), QStringLiteral("etat"), QStringLiteral("TEXT"), QStringLiteral(" DEFAULT 'no'"));
    totaux_hotel::remplacerTriggers(db);
    if (db.tableExiste(QStringLiteral("hotel_paiements")) && db.tableExiste(QStringLiteral("hotel_factures")))
        db.exec(QStringLiteral("UPDATE hotel_paiements SET iu_facture = f.iu FROM hotel_factures f WHERE hotel_paiements.iu_facture = '' "
                               "AND f.iu <> '' AND %1")
                    .arg(totaux_hotel::faiteIci(QStringLiteral("hotel_paiements"), QStringLiteral("f"))));
    avancer(1, 2);
    totaux_recus::tenir(db);
    avancer(2, 2);
}
}
