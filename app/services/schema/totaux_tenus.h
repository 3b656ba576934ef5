#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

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
    // Kept for writers of many rows at once. Its triggers stand aside while the triggers' mark is
    // set (totaux_ecriture), and the writer that set it moves the table itself, one statement per
    // step (ajouterLignes, changerLignes). None of their statements can abort, so that a row
    // written carries no statement journal: inside a long transaction's savepoint, the release of
    // each row's journal walks everything the transaction changed before it. Its sums and count
    // are therefore declared without NOT NULL (an upsert's update aborts on one). A row that stays
    // under its key moves it by one statement.
    bool aEcart = false;
};

// Makes the table of totals and its triggers, then counts the rows already there (a step run
// again starts them afresh); nothing when the source table is absent. `definitions` names the
// table's key and sum columns with their types. A table kept for writers of many rows is made
// anew with its triggers, whatever form an earlier program gave them.
void tenir(SqliteDb& db, const Tenus& t, const QString& definitions);

// The same inside a savepoint; where it cannot be made (a table kept from an older program
// without one of the columns read), nothing of it stays and a line names `quoi` in the log.
// Whether the totals are kept.
bool tenirOuNoter(SqliteDb& db, const Tenus& t, const QString& definitions, const QString& quoi);

// Whether the table is here with the triggers of a table kept for writers of many rows: only then
// may such a writer, under the mark, move it itself (older triggers would move it a second time).
bool aLEcart(SqliteDb& db, const Tenus& t);

// For a writer that holds the triggers' mark. The table moved by the source rows `ou` selects (a
// condition on the source's own columns, unqualified, with its arguments), as they are now, each
// key by the sum of its rows, in one statement.
void ajouterLignes(SqliteDb& db, const Tenus& t, const QString& ou, const QVariantList& arguments);
// The table moved, in one statement, by the difference that giving the source rows of `depuis`
// (a FROM clause naming them `o`) the value `valeur` of their `colonne` makes, before the change
// is written; a key whose last row leaves is taken away.
void changerLignes(SqliteDb& db, const Tenus& t, const QString& colonne, const QString& valeur, const QString& depuis, const QVariantList& arguments);

// A key column read as it is stored; NULL is kept as the empty text, so that one key has one row.
QPair<QString, QString> cle(const char* colonne);
inline QPair<QString, QString> somme(const QString& colonne, const QString& expression) { return {colonne, expression}; }
}
}
