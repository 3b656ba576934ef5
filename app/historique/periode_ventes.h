#pragma once
#include <QDate>
#include <QString>
#include <QVariantList>

namespace zolt {

class DatabaseService;
class SqliteDb;
struct LigneVente;

namespace periode_ventes {

// The condition that keeps the rows whose column holds a day from debut to fin, and its four
// arguments. The raw text bounds let an index on the column find the period; date() then keeps
// only the rows whose text reads as a day of the period (a text that is no date, or a day
// written without its zeros, falls inside the bounds too).
QString condition(const QString& colonne);
QVariantList arguments(QDate debut, QDate fin);

// Runs sql (text arguments only) and reads each row, in this column order, into a compact line:
// id, produit, client, date_operation, heure, facture, devise, barcode, qte, pv, remise, tva.
// Texts that repeat (a product, a client, a day, a currency) are kept once. Throws on a
// database failure.
QList<LigneVente> lire(SqliteDb& db, const QString& sql, const QVariantList& args);
}
}
