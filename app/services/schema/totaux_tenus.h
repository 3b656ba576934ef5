#pragma once
#include <QList>
#include <QPair>
#include <QString>

namespace zolt {
class SqliteDb;

namespace totaux {

// A table of totals the database keeps beside a table of rows: one row per key, with sums and
// the number of rows counted. Expressions name the row as %1 (NEW, OLD or the table itself).
struct Tenus {
    QString source, table;
    QList<QPair<QString, QString>> cles;      // column, expression
    QList<QPair<QString, QString>> sommes;    // column, expression
    QString condition;                        // the rows counted
    QString colonnesLues;                     // the source's columns the expressions read
    // Keeps the smallest row number ever counted under the key: the order in which the keys
    // first appeared (a key emptied and counted again starts anew).
    bool premier = false;
};

// Makes the table of totals and its triggers, then counts the rows already there (a step run
// again starts them afresh); nothing when the source table is absent. `definitions` names the
// table's key and sum columns with their types.
void tenir(SqliteDb& db, const Tenus& t, const QString& definitions);

// The same inside a savepoint; where it cannot be made (a table kept from an older program
// without one of the columns read), nothing of it stays and a line names `quoi` in the log.
// Whether the totals are kept.
bool tenirOuNoter(SqliteDb& db, const Tenus& t, const QString& definitions, const QString& quoi);

// A key column read as it is stored; NULL is kept as the empty text, so that one key has one row.
QPair<QString, QString> cle(const char* colonne);
inline QPair<QString, QString> somme(const QString& colonne, const QString& expression) { return {colonne, expression}; }
}
}
