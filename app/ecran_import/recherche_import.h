#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3_stmt;

namespace zolt {

class SqliteDb;

// What a spreadsheet import asks the file for each row, in the batch that writes it: between two
// batches other writers add rows too, so a row is found known or new by what the file holds then,
// never by a list read before the first batch. Each lookup goes through an index that leads with
// what it names, its statement prepared once for the whole import on the worker's connection.
class RechercheImport {
public:
    RechercheImport(SqliteDb& db, const char* sql);
    ~RechercheImport();
    RechercheImport(const RechercheImport&) = delete;
    RechercheImport& operator=(const RechercheImport&) = delete;

    // Binds a text at a position (from 1), kept until the next bind there.
    RechercheImport& lier(int position, const QString& texte);
    RechercheImport& lier(int position, const QByteArray& utf8);
    // Runs the lookup: each row to `retenir` until it answers true (without one, the first row
    // does). True when a row was retained. Throws SqliteErreur.
    bool trouver(const std::function<bool(sqlite3_stmt*)>& retenir = {});
    // A column of the row being read, as text.
    static QString texte(sqlite3_stmt* st, int colonne);

private:
    SqliteDb& _db;
    sqlite3_stmt* _st = nullptr;
};

// A name looked up in any letter case through an index that folds the letters of ASCII only
// (SQLite's UPPER and NOCASE, without ICU): the forms its other letters may take in a stored name,
// each in its lower, upper and title case, so that the lookups of all of them find every name
// that differs from it by case alone, letter for letter. The first letters beyond ASCII vary, as
// many as keep the forms within `maxFormes`; the others stay as written. The text itself comes
// first.
QStringList formesCasse(const QString& texte, int maxFormes = 16);

// SQLite's own UPPER: a to z, nothing else.
QString majusculesAscii(const QString& texte);
}
