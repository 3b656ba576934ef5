#include "services/schema/version_v79.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_liste.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV79> v79;
}

// Both parts in the step's savepoint: a run cut short leaves neither, and a run again finds both
// made. A failure (an operations table kept from an older
// program without a column the figures read) fails the step, which the next start runs again.
void MigrationV79::upgrade(SqliteDb& db, PreferencesStore&)
{
    const bool operations = db.tableExiste(QStringLiteral("operations"));
    avancer(0, 2);
    // "no": to send; "ok": the server has the row as it is here. The rows already here are sent
    // once more, as every upload of the previous program sent them.
    if (operations && db.query(QStringLiteral("SELECT 1 FROM pragma_table_info('operations') WHERE name = 'etat'")).isEmpty())
        db.exec(QStringLiteral("ALTER TABLE operations ADD COLUMN etat TEXT DEFAULT 'no'"));
    avancer(1, 2);
    // The figures of a file that made them in this form already (from the previous release's
    // file, the step that first counts them makes this form) are right: counting again would
    // walk every operation once more.
    const totaux::TableTenue& membres = totaux::operationsMembres();
    if (!totaux::aLEcart(db, membres.tenus)) totaux::tenir(db, membres.tenus, membres.definitions);
    avancer(2, 2);
}
}
