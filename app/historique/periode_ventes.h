#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>

namespace zolt {

class SqliteDb;
struct LigneVente;

namespace periode_ventes {

// The condition that keeps the rows whose column holds a day from debut to fin, and its four
// arguments. The raw text bounds let an index on the column find the period; date() then keeps
// exactly the rows it always kept (a text that is no date, or a day written without its zeros,
// falls inside the bounds yet is no day of the period).
QString condition(const QString& colonne);
QVariantList arguments(QDate debut, QDate fin);

// The index that finds a merchant's live lines of a period, made on first use; a failure only
// leaves the reads slower.
void assurerIndex(SqliteDb& db);

// Runs sql (text arguments only) and reads each row, in this column order, into a compact line:
// id, produit, client, date_operation, heure, facture, devise, barcode, qte, pv, remise, tva.
// Texts that repeat (a product, a client, a day, a currency) are kept once. Throws on a
// database failure.
QList<LigneVente> lire(SqliteDb& db, const QString& sql, const QVariantList& args);
}
}
