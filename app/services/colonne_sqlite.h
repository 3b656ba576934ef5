#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace zolt {

// A column of the current row as the gateway reads it: qint64, double, QString, QByteArray or a
// null QVariant.
QVariant valeurColonne(sqlite3_stmt* st, int c);

// The column's own text, or an empty text for NULL (what `texteOuVide` gives of the gateway's value).
QString texteOuVideDeColonne(sqlite3_stmt* st, int c);

// The column's text as bytes, valid until the statement steps again; empty for NULL.
QByteArrayView octetsDeColonne(sqlite3_stmt* st, int c);

// `texteOuVideDeColonne` for a column that repeats a few values over thousands of rows (a
// currency, a category, a status): each value becomes text once and its rows share it.
class TextesPartages {
public:
    QString texte(sqlite3_stmt* st, int c);

private:
    QHash<QByteArray, QString> _vus;
    QByteArray _dernierOctets;   // the previous row's value, met again most often
    QString _dernier;
};
}
