#include "services/schema/version_v68.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_ecole.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV68> v68;
}

void MigrationV68::upgrade(SqliteDb& db, PreferencesStore& prefs) { totaux_ecole::tenir(db, prefs.texte(QStringLiteral("annee"))); }
}
