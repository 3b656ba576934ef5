#pragma once
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace zolt {

// A column of the current row as the gateway reads it: qint64, double, QString, QByteArray or a
// null QVariant.
QVariant valeurColonne(sqlite3_stmt* st, int c);

// The column's own text, or an empty text for NULL (what `texteOuVide` gives of the gateway's value).
QString texteOuVideDeColonne(sqlite3_stmt* st, int c);
}
