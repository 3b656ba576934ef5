#include "services/schema/version_v85.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV85> v85;
}

// The conditions are those the repair's statements name, word for word: SQLite takes a partial
// index only for a statement whose own conditions hold its index's. Made IF NOT EXISTS: a run cut
// short leaves nothing (the step's savepoint) and a run again does nothing more.
void MigrationV85::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 2);
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_es_reports_negatifs ON entre_sorties (idm) "
                           "WHERE operation = 'Report initial' AND qte < 0"));
    avancer(1, 2);
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_es_reports_nuls ON entre_sorties (idm) "
                           "WHERE operation = 'Report initial' AND ABS(qte) < 0.0001"));
    avancer(2, 2);
}
}
