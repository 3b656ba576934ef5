/*
 * Builds the SQL fragments that the totals' modules splice into their trigger texts, and runs the
 * statements that set up or clear what those triggers need. One row of id 1 is the whole mark: it
 * is a flag and not a counter, so the first removal ends it however often it was set.
 */
#include "services/schema/totaux_ecriture.h"
#include "services/sqlite_db.h"
#include <QStringList>

namespace zolt::totaux_ecriture {

QString poser() { return QStringLiteral("INSERT OR IGNORE INTO totaux_ecriture (id) VALUES (1);"); }

QString lever() { return QStringLiteral("DELETE FROM totaux_ecriture;"); }

QString horsEcriture() { return QStringLiteral("NOT EXISTS (SELECT 1 FROM totaux_ecriture)"); }

QString change(std::initializer_list<const char*> colonnes)
{
    QStringList c;
    // `IS NOT` compares NULL as a value: NULL to 5 is a change, NULL to NULL is none, where `<>`
    // would yield NULL for both.
    for (const char* n : colonnes) c << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(QLatin1String(n));
    return QLatin1Char('(') + c.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString memes(std::initializer_list<const char*> colonnes)
{
    QStringList c;
    for (const char* n : colonnes) c << QStringLiteral("OLD.%1 IS NEW.%1").arg(QLatin1String(n));
    return QLatin1Char('(') + c.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

void preparer(SqliteDb& db) { db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS totaux_ecriture (id INTEGER PRIMARY KEY)")); }

void retirerTriggers(SqliteDb& db, const QString& prefixe)
{
    // An exact prefix comparison, since `_` in a LIKE pattern would match any character.
    for (const QVariantMap& l : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, ?) = ?"),
                                         {prefixe.size(), prefixe}))
        db.exec(QStringLiteral("DROP TRIGGER IF EXISTS \"%1\"").arg(l.value(QStringLiteral("name")).toString()));
}

void pendant(SqliteDb& db, const std::function<void()>& f)
{
    db.exec(poser());
    try {
        f();
    } catch (...) {
        // Without this, a failure in `f` could leave the mark standing and keep the guarded
        // triggers silent for later writes.
        db.exec(lever());
        throw;
    }
    db.exec(lever());
}
}
