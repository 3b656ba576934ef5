/*
 * Hands the consultations' totals to totaux_consultations::tenir, which version 71 calls again, so
 * tenir must bear repeated runs.
 */
#include "services/schema/version_v69.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/totaux_consultations.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV69> v69;
}

void MigrationV69::upgrade(SqliteDb& db, PreferencesStore&) { totaux_consultations::tenir(db); }
}
