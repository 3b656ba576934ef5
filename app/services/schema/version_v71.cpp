#include "services/schema/version_v71.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_comptes.h"
#include "services/schema/totaux_consultations.h"
#include "services/schema/totaux_ecole.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV71> v71;
}

void MigrationV71::upgrade(SqliteDb& db, PreferencesStore& prefs)
{
    totaux_ecole::tenir(db, prefs.texte(QStringLiteral("annee")));
    totaux_consultations::tenir(db);
    totaux_comptes::tenir(db);
}
}
