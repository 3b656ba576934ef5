#include "services/schema/version_v55.h"
#include "services/schema/inscription_migration.h"
#include <QStringList>

namespace zolt {

namespace {
InscriptionMigration<MigrationV55> v55;

// A table of totals the database keeps beside a table of rows: one row per key, with sums and
// the number of rows counted. Expressions name the row as %1 (NEW, OLD or the table itself).
struct TotauxTenus {
    QString source, table;
    QList<QPair<QString, QString>> cles;      // column, expression
    QList<QPair<QString, QString>> sommes;    // column, expression
    QString condition;                        // the rows counted
    QString colonnesLues;                     // the source's columns the expressions read
    // Keeps the smallest row number ever counted under the key: the order in which the keys
    // first appeared (a key emptied and counted again starts anew).
    bool premier = false;
};

QString expressions(const QList<QPair<QString, QString>>& l, const QString& ligne)
{
    QStringList r;
    for (const auto& [c, e] : l) r << e.arg(ligne);
    return r.join(QStringLiteral(", "));
}

QString colonnes(const QList<QPair<QString, QString>>& l)
{
    QStringList r;
    for (const auto& p : l) r << p.first;
    return r.join(QStringLiteral(", "));
}

QString filtreCle(const TotauxTenus& t)
{
    QStringList r;
    for (const auto& [c, e] : t.cles) r << c + QStringLiteral(" = ") + e.arg(QStringLiteral("OLD"));
    return r.join(QStringLiteral(" AND "));
}

QString ajout(const TotauxTenus& t)
{
    QStringList maj;
    for (const auto& p : t.sommes) maj << p.first + QStringLiteral(" = ") + p.first + QStringLiteral(" + excluded.") + p.first;
    if (t.premier) maj << QStringLiteral("premier = MIN(premier, excluded.premier)");
    return QStringLiteral("INSERT INTO ") + t.table + QStringLiteral(" (") + colonnes(t.cles) + QStringLiteral(", ") + colonnes(t.sommes) +
           (t.premier ? QStringLiteral(", premier") : QString()) + QStringLiteral(", lignes) VALUES (") + expressions(t.cles, QStringLiteral("NEW")) +
           QStringLiteral(", ") + expressions(t.sommes, QStringLiteral("NEW")) + (t.premier ? QStringLiteral(", NEW.rowid") : QString()) +
           QStringLiteral(", 1) ON CONFLICT (") + colonnes(t.cles) + QStringLiteral(") DO UPDATE SET ") + maj.join(QStringLiteral(", ")) +
           QStringLiteral(", lignes = lignes + 1;");
}

QString retrait(const TotauxTenus& t)
{
    QStringList maj;
    for (const auto& [c, e] : t.sommes) maj << c + QStringLiteral(" = ") + c + QStringLiteral(" - ") + e.arg(QStringLiteral("OLD"));
    return QStringLiteral("UPDATE ") + t.table + QStringLiteral(" SET ") + maj.join(QStringLiteral(", ")) + QStringLiteral(", lignes = lignes - 1 WHERE ") +
           filtreCle(t) + QStringLiteral("; DELETE FROM ") + t.table + QStringLiteral(" WHERE lignes <= 0 AND ") + filtreCle(t) + QLatin1Char(';');
}

void tenir(SqliteDb& db, const TotauxTenus& t, const QString& definitions)
{
    if (!db.tableExiste(t.source)) return;
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + t.table + QStringLiteral(" (") + definitions +
            (t.premier ? QStringLiteral(", premier INTEGER NOT NULL DEFAULT 0") : QString()) + QStringLiteral(", lignes INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (") +
            colonnes(t.cles) + QStringLiteral(")) WITHOUT ROWID"));
    const QString quandNew = t.condition.arg(QStringLiteral("NEW")), quandOld = t.condition.arg(QStringLiteral("OLD"));
    const QString nom = t.table + QLatin1Char('_');
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + nom + QStringLiteral("ai AFTER INSERT ON ") + t.source + QStringLiteral(" WHEN ") + quandNew +
            QStringLiteral(" BEGIN ") + ajout(t) + QStringLiteral(" END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + nom + QStringLiteral("ad AFTER DELETE ON ") + t.source + QStringLiteral(" WHEN ") + quandOld +
            QStringLiteral(" BEGIN ") + retrait(t) + QStringLiteral(" END"));
    // An update leaves its former total and joins its new one (two triggers, in either order).
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + nom + QStringLiteral("au_avant AFTER UPDATE OF ") + t.colonnesLues + QStringLiteral(" ON ") + t.source +
            QStringLiteral(" WHEN ") + quandOld + QStringLiteral(" BEGIN ") + retrait(t) + QStringLiteral(" END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + nom + QStringLiteral("au_apres AFTER UPDATE OF ") + t.colonnesLues + QStringLiteral(" ON ") + t.source +
            QStringLiteral(" WHEN ") + quandNew + QStringLiteral(" BEGIN ") + ajout(t) + QStringLiteral(" END"));
    // The totals of the rows already there; a step run again starts them afresh.
    db.exec(QStringLiteral("DELETE FROM ") + t.table);
    QStringList totaux;
    for (const auto& [c, e] : t.sommes) totaux << QStringLiteral("TOTAL(") + e.arg(t.source) + QLatin1Char(')');
    QStringList rangs;
    for (int i = 1; i <= t.cles.size(); ++i) rangs << QString::number(i);
    if (t.premier) totaux << QStringLiteral("MIN(rowid)");
    db.exec(QStringLiteral("INSERT INTO ") + t.table + QStringLiteral(" (") + colonnes(t.cles) + QStringLiteral(", ") + colonnes(t.sommes) +
            (t.premier ? QStringLiteral(", premier") : QString()) + QStringLiteral(", lignes) SELECT ") + expressions(t.cles, t.source) + QStringLiteral(", ") +
            totaux.join(QStringLiteral(", ")) + QStringLiteral(", COUNT(*) FROM ") + t.source +
            QStringLiteral(" WHERE ") + t.condition.arg(t.source) + QStringLiteral(" GROUP BY ") + rangs.join(QStringLiteral(", ")));
}

// NULL is kept as the empty text, so that one key has one row.
QPair<QString, QString> cle(const char* colonne)
{
    const QString c = QString::fromLatin1(colonne);
    return {c, QStringLiteral("IFNULL(%1.") + c + QStringLiteral(", '')")};
}
QPair<QString, QString> somme(const QString& colonne, const QString& expression) { return {colonne, expression}; }
}

void MigrationV55::upgrade(SqliteDb& db, PreferencesStore&)
{
    // Every cashier's balance per branch and currency: the live ledger rows' entries and outflows.
    const TotauxTenus soldes{QStringLiteral("caisse_change"),
                             QStringLiteral("caisse_change_soldes"),
                             {cle("idm"), cle("caissier_iu"), cle("id_suc"), cle("caissier_nom"), cle("devise")},
                             {somme(QStringLiteral("entrees"), QStringLiteral("CASE WHEN %1.sens = 'entree' THEN IFNULL(%1.montant, 0) ELSE 0 END")),
                              somme(QStringLiteral("sorties"), QStringLiteral("CASE WHEN %1.sens = 'sortie' THEN IFNULL(%1.montant, 0) ELSE 0 END"))},
                             QStringLiteral("%1.status = '0'"),
                             QStringLiteral("status, idm, id_suc, caissier_iu, caissier_nom, devise, sens, montant")};
    tenir(db, soldes,
          QStringLiteral("idm TEXT NOT NULL, caissier_iu TEXT NOT NULL, id_suc TEXT NOT NULL, caissier_nom TEXT NOT NULL, devise TEXT NOT NULL, "
                         "entrees REAL NOT NULL DEFAULT 0, sorties REAL NOT NULL DEFAULT 0"));
    // The home's synthesis: each day's live agent operations per kind and currency, and each day's
    // live exchanges per pair and profit currency; a row whose date cannot be read never counts.
    const QPair<QString, QString> jour{QStringLiteral("jour"), QStringLiteral("date(%1.date_operation)")};
    const TotauxTenus agent{QStringLiteral("operations_mobile_money"),
                            QStringLiteral("operations_mobile_money_jours"),
                            {cle("idm"), cle("operation"), jour, cle("id_suc"), cle("devise")},
                            {somme(QStringLiteral("montant"), QStringLiteral("IFNULL(%1.montant, 0)"))},
                            QStringLiteral("%1.status = '0' AND date(%1.date_operation) IS NOT NULL"),
                            QStringLiteral("status, idm, operation, date_operation, id_suc, devise, montant"),
                            true};
    tenir(db, agent,
          QStringLiteral("idm TEXT NOT NULL, operation TEXT NOT NULL, jour TEXT NOT NULL, id_suc TEXT NOT NULL, devise TEXT NOT NULL, montant REAL NOT NULL DEFAULT 0"));
    const TotauxTenus changes{QStringLiteral("operations_changes"),
                              QStringLiteral("operations_changes_jours"),
                              {cle("idm"), jour, cle("id_suc"), cle("provenance"), cle("restituer"), cle("devise_profit")},
                              {somme(QStringLiteral("montant_recu"), QStringLiteral("IFNULL(%1.montant_recu, 0)")),
                               somme(QStringLiteral("montant_remis"), QStringLiteral("IFNULL(%1.montant_remis, 0)")),
                               somme(QStringLiteral("profit"), QStringLiteral("IFNULL(%1.profit, 0)"))},
                              QStringLiteral("%1.status = '0' AND date(%1.date_operation) IS NOT NULL"),
                              QStringLiteral("status, idm, date_operation, id_suc, provenance, restituer, devise_profit, montant_recu, montant_remis, profit"),
                              true};
    tenir(db, changes,
          QStringLiteral("idm TEXT NOT NULL, jour TEXT NOT NULL, id_suc TEXT NOT NULL, provenance TEXT NOT NULL, restituer TEXT NOT NULL, devise_profit TEXT NOT NULL, "
                         "montant_recu REAL NOT NULL DEFAULT 0, montant_remis REAL NOT NULL DEFAULT 0, profit REAL NOT NULL DEFAULT 0"));
    // A statement's opening balances (the live rows before a day, per currency) and the networks
    // report's month read covering indexes.
    if (db.tableExiste(QStringLiteral("caisse_change")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_cc_ouverture ON caisse_change (idm, status, devise, date_operation, id_suc, caissier_iu, sens, montant)"));
    if (db.tableExiste(QStringLiteral("operations_mobile_money")))
        db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_omm_dates ON operations_mobile_money (idm, date_operation)"));
}
}
