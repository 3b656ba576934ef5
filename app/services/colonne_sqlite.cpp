#include "services/colonne_sqlite.h"
#include "services/texte_valeur.h"
#include <sqlite3.h>

namespace zolt {

QVariant valeurColonne(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return qint64(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT: return sqlite3_column_double(st, c);
    case SQLITE_TEXT: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
    default: return {};
    }
}

QString texteOuVideDeColonne(sqlite3_stmt* st, int c)
{
    if (sqlite3_column_type(st, c) == SQLITE_TEXT)
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    return texteOuVide(valeurColonne(st, c));
}
}
