#pragma once
// The check that every row a synchronised table holds for the upload carries its row key: the
// server refuses a row without one at every pass, and puts it aside after a few refusals.
#include "services/sqlite_db.h"
#include "services/sync_registry.h"
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace zolt::test {

// Succeeds when no row waiting to be sent (its flag "no", in the state the upload sends) of any
// synchronised table lacks its key; otherwise names them, table and row number. A table
// without a key column is left out: the first upload pass gives it one, with every row keyed.
//   EXPECT_TRUE(clesSynchronisees(db));
inline ::testing::AssertionResult clesSynchronisees(SqliteDb& db)
{
    QStringList sansCle;
    QSet<QString> vues;
    for (const SyncSpec& s : SyncRegistry::specs()) {
        const QString table = QString::fromLatin1(s.table);
        if (vues.contains(table) || !db.tableExiste(table)) continue;
        vues.insert(table);
        QSet<QString> colonnes;
        for (const auto& l : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(identifiant(table))))
            colonnes.insert(l.value(QStringLiteral("name")).toString());
        const QString drapeau = QString::fromLatin1(s.etatCol);
        if (!colonnes.contains(drapeau) || !colonnes.contains(QStringLiteral("iu"))) continue;
        // The keys the server takes for none: empty, "no", "0", "null".
        QString sql = QStringLiteral("SELECT rowid AS r, iu FROM %1 WHERE %2 = 'no' AND (iu IS NULL OR TRIM(iu) IN ('', 'no', '0', 'null'))")
                          .arg(identifiant(table), identifiant(drapeau));
        if (s.extraWhere) sql += QStringLiteral(" AND ") + QString::fromLatin1(s.extraWhere);
        for (const auto& l : db.query(sql + QStringLiteral(" ORDER BY rowid LIMIT 20")))
            sansCle << QStringLiteral("%1#%2 (iu « %3 »)").arg(table).arg(l.value(QStringLiteral("r")).toLongLong()).arg(l.value(QStringLiteral("iu")).toString());
    }
    if (sansCle.isEmpty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "lignes à envoyer sans clé : " << sansCle.join(QStringLiteral(", ")).toStdString();
}
}
