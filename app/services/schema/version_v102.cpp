#include "services/schema/version_v102.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV102> v102;
}

// A table of this device's own and its triggers: no row changes, nothing goes up. A deletion
// made here (the row's flag left to go up) is recorded by the row's key, once; a receiving road
// writes the flag 'ok' and records nothing, and the record outlives the server's copy written
// over the row later (an import that brings this device's own rows back). A deletion made before
// this step is not recorded. A run again makes the same triggers and keeps the record.
void MigrationV102::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS suppressions_ici (idm TEXT NOT NULL, iu TEXT NOT NULL, PRIMARY KEY (idm, iu)) WITHOUT ROWID"));
    const QString quand = QStringLiteral("NEW.etat IS NOT 'ok' AND NEW.iu IS NOT NULL AND NEW.iu <> '' "
                                         "AND CAST(NEW.status AS TEXT) = '1' AND CAST(OLD.status AS TEXT) IS NOT '1'");
    const QString noter = QStringLiteral("INSERT OR IGNORE INTO suppressions_ici (idm, iu) VALUES (COALESCE(NEW.idm, ''), NEW.iu);");
    // A row given back here (« Restaurer ») is no longer one this device deleted: a later
    // deletion received from another device is read by its own moment.
    const QString rendue = QStringLiteral("NEW.etat IS NOT 'ok' AND NEW.iu IS NOT NULL AND NEW.iu <> '' "
                                          "AND CAST(OLD.status AS TEXT) = '1' AND CAST(NEW.status AS TEXT) IS NOT '1'");
    const QString oublier = QStringLiteral("DELETE FROM suppressions_ici WHERE idm = COALESCE(NEW.idm, '') AND iu = NEW.iu;");
    for (const char* table : {"entre_sorties", "ventes"}) {
        const QString t = QString::fromLatin1(table);
        if (!db.tableExiste(t)) continue;
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS suppressions_ici_%1;"
                               "CREATE TRIGGER suppressions_ici_%1 AFTER UPDATE OF status ON %1 WHEN %2 BEGIN %3 END;"
                               "DROP TRIGGER IF EXISTS suppressions_ici_%1_rendue;"
                               "CREATE TRIGGER suppressions_ici_%1_rendue AFTER UPDATE OF status ON %1 WHEN %4 BEGIN %5 END;")
                    .arg(t, quand, noter, rendue, oublier));
    }
    avancer(1, 1);
}
}
