#include "services/schema/version_v89.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV89> v89;
}

// The table is made again with the position in place of the reception and the day: what those
// records said cannot be read as a position, and a row counted on top loses nothing a user typed.
// A step cut short leaves nothing (its savepoint); one that finds the position's column does
// nothing more.
void MigrationV89::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    bool position = false;
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(reports_serveur)")))
        if (c.value(QStringLiteral("name")).toString() == QLatin1String("position")) position = true;
    if (!position) {
        db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_reports_serveur_reception"));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS reports_serveur"));
        db.exec(QStringLiteral("CREATE TABLE reports_serveur (idm TEXT NOT NULL, id_suc TEXT NOT NULL, barcode TEXT NOT NULL, "
                               "position INTEGER NOT NULL, PRIMARY KEY (idm, id_suc, barcode)) WITHOUT ROWID"));
    }
    avancer(1, 1);
}
}
