#include "services/schema/migration_v23.h"
#include "services/schema/colonnes_sync.h"
#include "services/schema/inscription_migration.h"
#include "services/schema/tables_v23.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV23> v23;
}

QString MigrationV23::description() const
{
    return QStringLiteral("Création anticipée des tables « à la demande » (biens, proforma, école, santé...)");
}

void MigrationV23::upgrade(SqliteDb& db, PreferencesStore&)
{
    // A table that cannot be created fails the version; the next start runs it again and finds
    // the tables this run made.
    for (const auto& t : schema::tablesV23())
        MigrationService::createTableIfNotExists(db, QString::fromUtf8(t.nom), t.definition());

    // Empty flags are left as they are here: only missing keys are filled.
    for (const auto& t : schema::tablesV23())
        appliquerColonnesSync(db, QString::fromUtf8(t.nom), VarianteColonnesSync::tablesALaDemande());
}
}
