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
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    case SQLITE_NULL: return {};
    default: return texteOuVide(valeurColonne(st, c));
    }
}

QByteArrayView octetsDeColonne(sqlite3_stmt* st, int c)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return t ? QByteArrayView(t, sqlite3_column_bytes(st, c)) : QByteArrayView();
}

VerrouLigne::VerrouLigne(sqlite3_stmt* st) : _verrou(sqlite3_db_mutex(sqlite3_db_handle(st)))
{
    // No lock (a connection opened without one): both calls do nothing.
    sqlite3_mutex_enter(_verrou);
}

VerrouLigne::~VerrouLigne() { sqlite3_mutex_leave(_verrou); }

QString TextesPartages::texte(sqlite3_stmt* st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_TEXT: break;
    case SQLITE_NULL: return {};
    default: return texteOuVide(valeurColonne(st, c));
    }
    const QByteArrayView octets = octetsDeColonne(st, c);
    if (octets.isEmpty()) return {};
    if (octets == _dernierOctets) return _dernier;
    // Looked up on the statement's own bytes: nothing is copied for a value already seen.
    auto i = _vus.find(QByteArray::fromRawData(octets.data(), octets.size()));
    if (i == _vus.end()) {
        // A column of mostly distinct values stops being remembered.
        if (_vus.size() >= 256) return QString::fromUtf8(octets);
        i = _vus.insert(octets.toByteArray(), QString::fromUtf8(octets));
    }
    // Shared copies of the remembered key and text.
    _dernierOctets = i.key();
    _dernier = i.value();
    return _dernier;
}
}
