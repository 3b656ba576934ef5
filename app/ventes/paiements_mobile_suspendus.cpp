/*
 * Keeps unfinished mobile payments in a local SQLite table, one row per transaction identifier.
 * Saving creates the table when needed, while forgetting and listing first look it up in
 * sqlite_master and do nothing without it. Database errors are not caught here.
 */
#include "ventes/paiements_mobile_suspendus.h"
#include "services/database_service.h"

namespace zolt::paiements_mobile_suspendus {

namespace {
bool tableExistePms()
{
    return !bdd().rawQuery(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"), {QString::fromLatin1(table)}).isEmpty();
}

// Written outside the schema steps and without the upload flag: the synchronisation never sees it.
void creerTablePms()
{
    // The primary key is what lets a second save of the same transaction replace the first. An
    // existing table is left as it is, so a column added here would not reach a device that
    // already has the table.
    bdd().execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (transaction_id TEXT PRIMARY KEY, reference TEXT, montant REAL, devise TEXT, "
                                 "appelant TEXT, etat TEXT, date_operation TEXT)")
                      .arg(QString::fromLatin1(table)));
}
}

void garder(const PaiementMobileSuspendu& p)
{
    creerTablePms();
    // A replaced row is deleted and inserted again, so columns missing from this list would lose
    // their value.
    bdd().execute(QStringLiteral("INSERT OR REPLACE INTO %1 (transaction_id, reference, montant, devise, appelant, etat, date_operation) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)")
                      .arg(QString::fromLatin1(table)),
                  {p.transactionId, p.reference, p.montant, p.devise, p.appelant, p.etat, p.date});
}

void oublier(const QString& transactionId)
{
    if (transactionId.isEmpty() || !tableExistePms()) return;
    bdd().execute(QStringLiteral("DELETE FROM %1 WHERE transaction_id = ?").arg(QString::fromLatin1(table)), {transactionId});
}

QList<PaiementMobileSuspendu> lister()
{
    QList<PaiementMobileSuspendu> r;
    if (!tableExistePms()) return r;
    // The dates are text in year-first order, so sorting them as text is chronological; rowid
    // separates equal dates.
    for (const auto& l : bdd().rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY date_operation, rowid").arg(QString::fromLatin1(table)))) {
        PaiementMobileSuspendu p;
        p.transactionId = l.value(QStringLiteral("transaction_id")).toString();
        p.reference = l.value(QStringLiteral("reference")).toString();
        p.montant = l.value(QStringLiteral("montant")).toDouble();
        p.devise = l.value(QStringLiteral("devise")).toString();
        p.appelant = l.value(QStringLiteral("appelant")).toString();
        p.etat = l.value(QStringLiteral("etat")).toString();
        p.date = l.value(QStringLiteral("date_operation")).toString();
        r.append(p);
    }
    return r;
}
}
