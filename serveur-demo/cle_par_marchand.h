#pragma once
// A key of the scripts' own tables is the merchant's: two merchants' devices make their keys apart,
// so the same key may come from both, and each is a row of its own merchant.
#include "services/sqlite_db.h"
#include <QSet>
#include <QString>
#include <QStringList>

namespace demo {

// Makes `colonne` of `table` unique per merchant, by the unique index `index` over (idm, colonne),
// which the lookups of a merchant's key use. A store an earlier demo server made declares the
// column unique on its own (its definition holds `ancienne`), a constraint SQLite cannot drop: the
// table is made again under `definition` (the one it is created with now), in one savepoint, with
// its rows, its row numbers and the triggers and indexes on it. The triggers of other tables that
// name it in their statements (`nommantLaTable`) are dropped first, since a table renamed under
// them would not be found; their owner makes them again right after.
inline void clesParMarchand(zolt::SqliteDb& db, const QString& table, const QString& definition, const QString& ancienne, const QString& index,
                            const QString& colonne, const QStringList& nommantLaTable = {})
{
    const QString sql = db.scalaire(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {table}).toString();
    if (sql.contains(ancienne)) {
        db.pointDeSauvegarde(QStringLiteral("cles_par_marchand"), [&] {
            for (const QString& d : nommantLaTable) db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(d));
            const zolt::Lignes annexes = db.query(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') "
                                                                 "AND sql IS NOT NULL"),
                                                  {table});
            const QVariant sequence = db.scalaire(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {table});
            const QString neuve = table + QStringLiteral("_par_marchand");
            db.exec(QStringLiteral("CREATE TABLE %1 %2").arg(neuve, definition));
            QSet<QString> gardees;
            for (const auto& c : db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {neuve})) gardees.insert(c.value(QStringLiteral("name")).toString());
            QStringList communes;
            for (const auto& c : db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}))
                if (gardees.contains(c.value(QStringLiteral("name")).toString()))
                    communes << QLatin1Char('"') + c.value(QStringLiteral("name")).toString() + QLatin1Char('"');
            db.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(neuve, communes.join(QLatin1Char(',')), table));
            db.exec(QStringLiteral("DROP TABLE %1").arg(table));
            db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(neuve, table));
            // No number given before is given again.
            if (!sequence.isNull())
                db.execute(QStringLiteral("UPDATE sqlite_sequence SET seq = MAX(seq, ?) WHERE name = ?"), {sequence, table});
            for (const auto& a : annexes) db.exec(a.value(QStringLiteral("sql")).toString());
        });
    }
    db.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (idm, %3)").arg(index, table, colonne));
}
}
