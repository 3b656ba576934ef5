#include "services/colonne_sqlite.h"
#include "services/texte_valeur.h"
#include <sqlite3.h>

namespace zolt {

namespace {
// The value functions take no lock: they are only called with the connection's lock held.
QVariant valeurDe(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return qint64(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_BLOB: return QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
    default: return {};
    }
}

QString texteOuVideDe(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT: return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    case SQLITE_NULL: return {};
    default: return texteOuVide(valeurDe(v));
    }
}

QByteArrayView octetsDe(sqlite3_value* v)
{
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return t ? QByteArrayView(t, sqlite3_value_bytes(v)) : QByteArrayView();
}
}

VerrouLigne::VerrouLigne(sqlite3_stmt* st) : _st(st), _verrou(sqlite3_db_mutex(sqlite3_db_handle(st)))
{
    // No lock (a connection opened without one): both calls do nothing.
    sqlite3_mutex_enter(_verrou);
}

VerrouLigne::~VerrouLigne() { sqlite3_mutex_leave(_verrou); }

QVariant VerrouLigne::valeur(int c) const { return valeurDe(sqlite3_column_value(_st, c)); }
QString VerrouLigne::texteOuVide(int c) const { return texteOuVideDe(sqlite3_column_value(_st, c)); }
QByteArrayView VerrouLigne::octets(int c) const { return octetsDe(sqlite3_column_value(_st, c)); }

QVariant valeurColonne(sqlite3_stmt* st, int c) { return VerrouLigne(st).valeur(c); }
QString texteOuVideDeColonne(sqlite3_stmt* st, int c) { return VerrouLigne(st).texteOuVide(c); }
QByteArrayView octetsDeColonne(sqlite3_stmt* st, int c) { return VerrouLigne(st).octets(c); }

QString TextesPartages::texte(sqlite3_stmt* st, int c) { return texte(VerrouLigne(st), c); }

QString TextesPartages::texte(const VerrouLigne& ligne, int c)
{
    sqlite3_value* v = sqlite3_column_value(ligne._st, c);
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT: break;
    case SQLITE_NULL: return {};
    default: return texteOuVide(valeurDe(v));
    }
    const QByteArrayView octets = octetsDe(v);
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
