#pragma once
#include "services/database_service.h"
#include <QSet>

namespace zolt {

// The SQL condition "every column sent still holds the value sent" for one row, "id = ?" first,
// comparing each column of `envoyee` that the table has (but the flag column) with IS, so that
// NULLs compare too. Appends its arguments.
QString conditionInchangee(const QVariantMap& envoyee, const QSet<QString>& colonnes, const QString& drapeau,
                           QVariantList& args);
// The arguments alone, in the same order, for another row with the same columns.
QVariantList argumentsInchanges(const QVariantMap& envoyee, const QSet<QString>& colonnes, const QString& drapeau);

// Marks "ok" the rows of a batch that a screen uploaded through its own script, each only when
// none of the columns it sent has changed since (a row edited meanwhile stays pending and goes
// with the next pass). Through the gateway the write is announced like any other; on a
// transaction or the open database it is a plain update. Gives the number of rows marked.
int marquerLotEnvoye(DatabaseService& passerelle, const QString& table, const QList<QVariantMap>& lignes,
                     const QString& extraWhere = {}, const QVariantList& extraArgs = {});
int marquerLotEnvoye(Transaction& t, const QString& table, const QList<QVariantMap>& lignes,
                     const QString& extraWhere = {}, const QVariantList& extraArgs = {});
int marquerLotEnvoye(SqliteDb& db, const QString& table, const QList<QVariantMap>& lignes,
                     const QString& extraWhere = {}, const QVariantList& extraArgs = {});
}
