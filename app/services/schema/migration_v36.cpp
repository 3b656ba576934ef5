/*
 * Registers the version and, for each table in the hotel list, creates the table and then one
 * index on the columns listed beside it. The index takes its name from the table, which leaves
 * room for one such index per table.
 */
#include "services/schema/migration_v36.h"
#include "plateforme/journal.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/tables_hotel.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV36> v36;
}

QString MigrationV36::description() const
{
    return QStringLiteral("tables hotel_* (chambres, tarifs, réservations, séjours, consommations, factures, paiements, "
                          "locataires, garanties, loyers) — secteur Hôtel/PMS");
}

void MigrationV36::upgrade(SqliteDb& db, PreferencesStore&)
{
    for (const auto& h : schema::tablesHotel())
        _t(db, QString::fromUtf8(h.table.nom), h.table.definition(), QString::fromUtf8(h.colonnesIndex));
}

void MigrationV36::_t(SqliteDb& db, const QString& table, const QString& colonnes, const QString& colonnesIndex)
{
    MigrationService::createTableIfNotExists(db, table, colonnes);
    // The guard covers the index alone, so the loop goes on to the next table when it fails. For a
    // table t and columns "a, b" the statement makes idx_t on t (a, b).
    try {
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_%1 ON %1 (%2)").arg(table, colonnesIndex));
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ Index ") + table + QStringLiteral(" : ") + QString::fromUtf8(e.what()));
    }
}
}
