#include "services/schema/version_v64.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV64> v64;
}

void MigrationV64::upgrade(SqliteDb& db, PreferencesStore&)
{
    if (!db.tableExiste(QStringLiteral("passagers"))) return;
    try {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_passagers_liste ON passagers (idm, id_suc, status, date_operation, montant, iu, nom, "
                               "telephone, adresse, destination, siege, heure, mode_paiement, sys)"));
    } catch (const std::exception& e) {
        // A table kept from an older program without one of the columns: the list keeps the
        // period index and its slower read.
        journal(QStringLiteral("ℹ️ Index de la liste des passagers : ") + QString::fromUtf8(e.what()));
        return;
    }
    // The narrower index of the same range is now read by nothing.
    db.exec(QStringLiteral("DROP INDEX IF EXISTS idx_passagers_periode"));
}
}
