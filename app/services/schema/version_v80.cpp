#include "services/schema/version_v80.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV80> v80;
}

namespace demandes_recues {
void creer(SqliteDb& db)
{
    // One row per key: the request it came with (a key sent again for another route is refused)
    // and the answer given, status, type and body as sent. `recue` (the clock's ISO time) lets
    // the oldest go, found through their index.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS demandes_reseau_recues (id INTEGER PRIMARY KEY AUTOINCREMENT, cle TEXT NOT NULL UNIQUE, "
                           "methode TEXT NOT NULL, chemin TEXT NOT NULL, statut INTEGER NOT NULL, type TEXT NOT NULL, corps BLOB NOT NULL, "
                           "recue TEXT NOT NULL)"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_demandes_reseau_recues_recue ON demandes_reseau_recues (recue)"));
}
}

// An empty table and its index: a run again finds them and changes nothing; a run cut short
// leaves neither (the step's savepoint).
void MigrationV80::upgrade(SqliteDb& db, PreferencesStore&) { demandes_recues::creer(db); }
}
