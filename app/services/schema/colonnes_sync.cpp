/*
 * Adds the upload columns to one table, fills the gaps in them, then indexes them. The order
 * matters: the updates and the indexes name columns that the first two calls add. Updates and
 * indexes run through a helper that turns an exception into false, so one failed statement does
 * not stop the next.
 */
#include "services/schema/colonnes_sync.h"
#include "services/migration_service.h"

namespace zolt {

namespace {
bool essayer(SqliteDb& db, const QString& sql)
{
    try {
        db.exec(sql);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
}

void appliquerColonnesSync(SqliteDb& db, const QString& table, const VarianteColonnesSync& v)
{
    MigrationService::addColumnIfNotExists(db, table, v.drapeau, QStringLiteral("TEXT"), QStringLiteral(" DEFAULT 'no'"));
    MigrationService::addColumnIfNotExists(db, table, QStringLiteral("iu"), QStringLiteral("TEXT"), QStringLiteral(" DEFAULT ''"));

    if (v.marquerSansDrapeau)
        essayer(db, QStringLiteral("UPDATE %1 SET %2 = 'no' WHERE %2 IS NULL OR %2 = ''").arg(table, v.drapeau));

    QString sansCle = QStringLiteral("iu IS NULL OR iu = ''");
    if (v.cleInconnue) sansCle += QStringLiteral(" OR iu = 'inconnu'");
    // The row with id 12 gets 'LEG12'. Rows with a real key are not matched, so a second run
    // changes nothing.
    essayer(db, QStringLiteral("UPDATE %1 SET iu = 'LEG' || id WHERE %2").arg(table, sansCle));

    if (v.indexDrapeau) {
        essayer(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_syncflag ON %1 (idm, id_suc, %2)").arg(table, v.drapeau));
        return;
    }
    // Tables without a branch column get the index on (idm, etat).
    if (!essayer(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_sync ON %1 (idm, id_suc, etat)").arg(table)))
        essayer(db, QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1_sync ON %1 (idm, etat)").arg(table));
}
}
