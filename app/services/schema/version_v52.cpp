#include "services/schema/version_v52.h"
#include "services/schema/colonnes_sync.h"
#include "services/schema/inscription_migration.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV52> v52;
}

void MigrationV52::separerDrapeau(SqliteDb& db, const QString& table, const QString& ouvert)
{
    if (!db.tableExiste(table)) return;
    bool avait = false;
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        if (c.value(QStringLiteral("name")).toString() == QLatin1String("etat_sync")) avait = true;
    appliquerColonnesSync(db, table, VarianteColonnesSync::vague3());
    if (avait) return;
    // The upload used to write its outcome over the stay state: move it to the new flag and
    // give those rows back the open state they had before.
    db.execute(QStringLiteral("UPDATE %1 SET etat_sync = etat, etat = ? WHERE etat IN ('ok', 'rejete')").arg(table), {ouvert});
}

void MigrationV52::upgrade(SqliteDb& db, PreferencesStore&)
{
    separerDrapeau(db, QStringLiteral("soins"), QStringLiteral("no"));
    separerDrapeau(db, QStringLiteral("facturepatient"), QStringLiteral("0"));
}
}
