#include "services/schema/version_v96.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV96> v96;
}

// An index and a table made when absent: a run again changes nothing. The file holds no record
// of a change made before the step (nothing here says which code a product held before); a
// product received by its key under another code from now on is a change, and is recorded then.
void MigrationV96::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    if (db.tableExiste(QStringLiteral("produits")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_produits_cle ON produits (idm, id_suc, iu)"));
    StockService::creerRegistreDesCodes(db);
    avancer(1, 1);
}
}
