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
    // Each sets its totals from the sums of their rows, over the whole receipts and operations.
    constexpr int parties = 3;
    avancer(0, parties);
    totaux_ecole::tenir(db, prefs.texte(QStringLiteral("annee")));
    avancer(1, parties);
    totaux_consultations::tenir(db);
    avancer(2, parties);
    totaux_comptes::tenir(db);
    avancer(3, parties);
}
}
