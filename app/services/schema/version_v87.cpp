#include "services/schema/version_v87.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV87> v87;
}

// Made IF NOT EXISTS: a run cut short leaves nothing (the step's savepoint) and a run again does
// nothing more. The opening balances the previous release laid have no row here: each counts the
// journal it was laid against, and every later row on top of it.
void MigrationV87::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS reports_serveur (idm TEXT NOT NULL, id_suc TEXT NOT NULL, barcode TEXT NOT NULL, "
                           "reception TEXT, avant TEXT NOT NULL DEFAULT '', PRIMARY KEY (idm, id_suc, barcode)) WITHOUT ROWID"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_reports_serveur_reception ON reports_serveur (idm, id_suc, reception) "
                           "WHERE reception IS NOT NULL"));
    avancer(1, 1);
}
}
