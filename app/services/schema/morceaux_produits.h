#pragma once
#include <QByteArrayList>
#include <QString>

namespace zolt {
class SqliteDb;
}

namespace zolt::morceaux {

// The products' names and barcodes cut at every character into pieces of six, each kept with the
// product's name and row number, in the order of the name: a search of six characters or more
// reads the products holding one of its pieces already sorted as the stock page lists them, and
// stops at the page's last product, however large the catalogue. The pieces are cut as SQLite's
// LIKE compares (ASCII letters in either case, characters as SQLite counts them), so that a
// product the LIKE test finds always holds every piece of the search.
constexpr int taille = 6;

// The pieces of one text (UTF-8) from its start to its end, repeats included; none when it is
// shorter than six characters.
QByteArrayList deTexte(const QByteArray& texte);

// Writes the pieces of the rows `selection` reads (a statement whose columns are the product's
// row number, name and barcode).
void ecrire(SqliteDb& db, const QString& selection);
// Takes out the pieces of the rows `selection` reads, as they were written.
void effacer(SqliteDb& db, const QString& selection);
}
