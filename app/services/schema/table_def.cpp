/*
 * Turns a list of columns into the parenthesised body of a CREATE TABLE statement, opened by an id
 * key that does not come from the list, and finds a listed column by name.
 */
#include "services/schema/table_def.h"

namespace schema {

QString Table::definition() const
{
    QString sql = QStringLiteral("(\n  id INTEGER PRIMARY KEY AUTOINCREMENT");
    for (size_t i = 0; i < colonnes.size(); ++i) {
        const Colonne& c = colonnes[i];
        sql += QStringLiteral(",");
        // A comment attached to the previous column must stay on its own line.
        if (i > 0 && *colonnes[i - 1].commentaire) {
            // The comma is already written: placed after the -- it would be part of the comment.
            sql += QStringLiteral(" -- ") + QString::fromUtf8(colonnes[i - 1].commentaire);
        }
        sql += QStringLiteral("\n  ") + QString::fromUtf8(c.nom) + ' ' + QString::fromUtf8(c.type);
        if (*c.contrainte) sql += ' ' + QString::fromUtf8(c.contrainte);
    }
    if (!colonnes.empty() && *colonnes.back().commentaire)
        sql += QStringLiteral(" -- ") + QString::fromUtf8(colonnes.back().commentaire);
    sql += QStringLiteral("\n)");
    return sql;
}

const Colonne* Table::colonne(const QString& nom) const
{
    // The match is exact and case-sensitive, and id is found only if colonnes lists it.
    for (const auto& c : colonnes)
        if (nom == QLatin1String(c.nom)) return &c;
    return nullptr;
}
}
