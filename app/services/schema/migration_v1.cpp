/*
 * Creates the base tables, then gives six of them a currency column and fills it where it is
 * blank, from the preference or else with "FC".
 */
#include "services/schema/migration_v1.h"
#include "services/schema/tables_v1.h"

namespace zolt {

void MigrationV1::upgrade(SqliteDb& db, PreferencesStore& prefs)
{
    for (const auto& t : schema::tablesV1())
        MigrationService::createTableIfNotExists(db, QString::fromUtf8(t.nom), t.definition());

    const QString devise = prefs.getString(QStringLiteral("devise")).value_or(QStringLiteral("FC"));
    for (const char* table : {"produits", "ventes", "journaliers", "clients", "depenses", "entre_sorties"}) {
        const QString nom = QString::fromUtf8(table);
        MigrationService::addColumnIfNotExists(db, nom, QStringLiteral("devise"), QStringLiteral("TEXT"));
        // A row that already names a currency keeps it. The value is bound; the table name comes
        // from the fixed list above, as SQL cannot bind names.
        db.execute(QStringLiteral("UPDATE ") + nom + QStringLiteral(" SET devise = ? WHERE devise IS NULL OR TRIM(devise) = ''"),
                   {devise});
    }
}
}
