#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;
struct sqlite3_mutex;

namespace zolt {

// A column of the current row as the gateway reads it: qint64, double, QString, QByteArray or a
// null QVariant.
QVariant valeurColonne(sqlite3_stmt* st, int c);

// The column's own text, or an empty text for NULL (what `texteOuVide` gives of the gateway's value).
QString texteOuVideDeColonne(sqlite3_stmt* st, int c);

// The column's text as bytes, valid until the statement steps again; empty for NULL.
QByteArrayView octetsDeColonne(sqlite3_stmt* st, int c);

// Holds the connection's lock while one row's columns are read. Every column call takes that
// lock; taken again by the thread holding it, it costs next to nothing, where taken afresh for
// each of tens of thousands of rows times their columns it cost as much as the reading itself.
// Held for one row at a time: the connection is shared with another thread.
class VerrouLigne {
public:
    explicit VerrouLigne(sqlite3_stmt* st);
    ~VerrouLigne();
    VerrouLigne(const VerrouLigne&) = delete;
    VerrouLigne& operator=(const VerrouLigne&) = delete;

    // The column as `valeurColonne`, `texteOuVideDeColonne` and `octetsDeColonne` read it, with
    // one call into SQLite instead of two or three: the lock held, the row's value is read as is.
    QVariant valeur(int c) const;
    QString texteOuVide(int c) const;
    QByteArrayView octets(int c) const;

private:
    friend class TextesPartages;
    sqlite3_stmt* _st;
    sqlite3_mutex* _verrou;
};

// `texteOuVideDeColonne` for a column that repeats a few values over thousands of rows (a
// currency, a category, a status): each value becomes text once and its rows share it.
class TextesPartages {
public:
    QString texte(sqlite3_stmt* st, int c);
    QString texte(const VerrouLigne& ligne, int c);

private:
    QHash<QByteArray, QString> _vus;
    QByteArray _dernierOctets;   // the previous row's value, met again most often
    QString _dernier;
};
}
