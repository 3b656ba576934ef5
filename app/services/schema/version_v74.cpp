#include "services/schema/version_v74.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_ecole.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV74> v74;
}

// The school's triggers made again (those of version 71 dropped by their names); the totals whose
// rows are here and drifted take their sums and go up, the others keep their figures.
void MigrationV74::upgrade(SqliteDb& db, PreferencesStore& prefs) { totaux_ecole::tenir(db, prefs.texte(QStringLiteral("annee"))); }
}
