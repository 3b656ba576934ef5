#include "services/schema/version_v94.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV94> v94;

// The triggers of one journal table; `condition` is what a row of the stock must meet (over NEW). Only the
// receiving roads write a row as received ('ok') without it having been sent from here: an insert
// so flagged, or a change of a row that stays flagged so, is the server's copy. A local change
// goes through the gateway, which flags the row to go up: from then on it holds something of this
// device's own, sent or not, until a reception writes the server's copy over it again.
void tenir(SqliteDb& db, const QString& table, const QString& nom, const QString& condition)
{
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS copies_recues_%1_insertion AFTER INSERT ON %2 WHEN NEW.etat = 'ok'%3 BEGIN "
                           "INSERT OR IGNORE INTO copies_recues (tbl, id) VALUES ('%2', NEW.id); END")
                .arg(nom, table, condition));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS copies_recues_%1_reception AFTER UPDATE ON %2 WHEN OLD.etat = 'ok' AND NEW.etat = 'ok'%3 BEGIN "
                           "INSERT OR IGNORE INTO copies_recues (tbl, id) VALUES ('%2', NEW.id); END")
                .arg(nom, table, condition));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS copies_recues_%1_changement AFTER UPDATE OF etat ON %2 "
                           "WHEN OLD.etat = 'ok' AND NEW.etat IS NOT 'ok' BEGIN DELETE FROM copies_recues WHERE tbl = '%2' AND id = NEW.id; END")
                .arg(nom, table));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS copies_recues_%1_retrait AFTER DELETE ON %2 WHEN OLD.etat = 'ok' BEGIN "
                           "DELETE FROM copies_recues WHERE tbl = '%2' AND id = OLD.id; END")
                .arg(nom, table));
}
}

// Made when absent, its triggers with IF NOT EXISTS: a run again changes nothing. The rows held
// when the step runs have no record: nothing here says whether they came from the server as they
// are, and a forced resend sends them as before.
void MigrationV94::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS copies_recues (tbl TEXT NOT NULL, id INTEGER NOT NULL, PRIMARY KEY (tbl, id)) WITHOUT ROWID"));
    if (db.tableExiste(QStringLiteral("entre_sorties")))
        // An opening balance never leaves this device: the stock engine names it.
        tenir(db, QStringLiteral("entre_sorties"), QStringLiteral("mouvement"),
              QStringLiteral(" AND NEW.operation IS NOT '%1'").arg(StockService::operationReportInitial()));
    if (db.tableExiste(QStringLiteral("ventes"))) tenir(db, QStringLiteral("ventes"), QStringLiteral("vente"), QString());
    avancer(1, 1);
}
}
