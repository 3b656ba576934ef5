#include "services/schema/version_v93.h"
#include "services/schema/inscription_migration.h"
#include "services/sqlite_db.h"

namespace zolt {

namespace {
InscriptionMigration<MigrationV93> v93;

// The triggers of one journal table: `colonnes` are the columns of its state that the stock
// reads (the others of the record stay NULL), `condition` what a row of the stock must meet.
void tenir(SqliteDb& db, const QString& table, const QString& nom, const QStringList& colonnes, const QString& condition)
{
    QStringList anciennes;
    for (const auto& c : colonnes) anciennes << QStringLiteral("OLD.") + c;
    // The first change that makes a row sent or received wait keeps the state the server holds;
    // a second change before it goes up keeps that same record. Only rows marked sent or
    // received ('ok') are held by the server.
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS etats_envoyes_%1_attente AFTER UPDATE OF etat ON %2 "
                           "WHEN OLD.etat = 'ok' AND NEW.etat IS NOT 'ok'%3 BEGIN "
                           "INSERT OR IGNORE INTO etats_envoyes (tbl, id, idm, id_suc, barcode, %4) VALUES ('%2', OLD.id, OLD.idm, OLD.id_suc, "
                           "OLD.barcode, %5); END")
                .arg(nom, table, condition, colonnes.join(QStringLiteral(", ")), anciennes.join(QStringLiteral(", "))));
    // Sent or received again: the server holds the row as it is here.
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS etats_envoyes_%1_envoi AFTER UPDATE OF etat ON %2 "
                           "WHEN NEW.etat = 'ok' AND OLD.etat IS NOT 'ok' BEGIN "
                           "DELETE FROM etats_envoyes WHERE tbl = '%2' AND id = NEW.id; END")
                .arg(nom, table));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS etats_envoyes_%1_retrait AFTER DELETE ON %2 WHEN OLD.etat IS NOT 'ok' BEGIN "
                           "DELETE FROM etats_envoyes WHERE tbl = '%2' AND id = OLD.id; END")
                .arg(nom, table));
}
}

// Made when absent, its triggers with IF NOT EXISTS: a run again changes nothing. The rows that
// wait already when the step runs have no record: nothing here says what the server holds of
// them, and they count as before.
void MigrationV93::upgrade(SqliteDb& db, PreferencesStore&)
{
    avancer(0, 1);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS etats_envoyes (tbl TEXT NOT NULL, id INTEGER NOT NULL, idm TEXT, id_suc TEXT, barcode TEXT, "
                           "operation TEXT, qte REAL, status TEXT, nature TEXT, vendre_sans_stock TEXT, PRIMARY KEY (tbl, id)) WITHOUT ROWID"));
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_etats_envoyes_code ON etats_envoyes (idm, id_suc, barcode)"));
    if (db.tableExiste(QStringLiteral("entre_sorties")))
        tenir(db, QStringLiteral("entre_sorties"), QStringLiteral("mouvement"), {QStringLiteral("operation"), QStringLiteral("qte"), QStringLiteral("status")},
              QStringLiteral(" AND OLD.operation IS NOT 'Report initial'"));
    if (db.tableExiste(QStringLiteral("ventes")))
        tenir(db, QStringLiteral("ventes"), QStringLiteral("vente"),
              {QStringLiteral("qte"), QStringLiteral("status"), QStringLiteral("nature"), QStringLiteral("vendre_sans_stock")}, QString());
    avancer(1, 1);
}
}
