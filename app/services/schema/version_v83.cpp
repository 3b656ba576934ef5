#include "services/schema/version_v83.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/version_v80.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV83> v83;
}

namespace demandes_recues {
void ajouterEmpreinte(SqliteDb& db)
{
    creer(db);
    // The rows kept so far stay as they are, without a fingerprint.
    if (db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('demandes_reseau_recues') WHERE name = 'empreinte'")).isEmpty())
        db.exec(QStringLiteral("ALTER TABLE demandes_reseau_recues ADD COLUMN empreinte TEXT"));
}
}

// One column added, looked for first: a run again changes nothing, and a run cut short leaves
// nothing half made (the step's savepoint).
void MigrationV83::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    demandes_recues::ajouterEmpreinte(db);
    avancer(1, 1);
}
}
