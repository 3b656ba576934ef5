#pragma once
#include <QString>
#include <vector>

namespace schema {

// One column as the table's definition writes it: name, declared type, the constraint and
// default text exactly as written, and an optional SQL comment that follows it.
struct Colonne {
    const char* nom;
    const char* type;
    const char* contrainte = "";
    const char* commentaire = "";
};

// One table's definition, written once as data. Every table starts with the local row
// number `id` INTEGER PRIMARY KEY AUTOINCREMENT, which the column list leaves out.
struct Table {
    const char* nom;
    std::vector<Colonne> colonnes;

    // The parenthesised column list given to CREATE TABLE.
    QString definition() const;
    const Colonne* colonne(const QString& nom) const;
};
}
