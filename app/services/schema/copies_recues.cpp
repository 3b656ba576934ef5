#include "services/schema/copies_recues.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"
#include "services/sync_registry.h"

namespace zolt::copies_recues {

namespace {
const QString tableRecord = QStringLiteral("copies_recues");

// The stock's two tables keep the names their triggers were first made under.
QString nomDe(const QString& table)
{
    if (table == QLatin1String("entre_sorties")) return QStringLiteral("mouvement");
    if (table == QLatin1String("ventes")) return QStringLiteral("vente");
    return table;
}
}

void tenir(SqliteDb& db, const QString& table, bool remplacer)
{
    const std::optional<QString> drapeau = SyncRegistry::drapeauDe(table);
    if (!drapeau || !db.tableExiste(table) || !db.tableExiste(tableRecord)) return;
    const QString t = identifiant(table);
    bool aDrapeau = false;
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(t))) aDrapeau = aDrapeau || c.value(QStringLiteral("name")).toString() == *drapeau;
    if (!aDrapeau) return;
    const QString d = *drapeau, nom = nomDe(table);
    // An opening balance never leaves this device: the stock engine names it.
    const QString condition =
        table == QLatin1String("entre_sorties") ? QStringLiteral(" AND NEW.operation IS NOT '%1'").arg(StockService::operationReportInitial()) : QString();
    // A record is added only where it is absent, never by a conflict's resolution: the statement
    // that fires the trigger imposes its own (a stock rebuild's UPDATE OR FAIL would fail there).
    const QString noter = QStringLiteral("INSERT INTO copies_recues (tbl, id) SELECT '%1', NEW.rowid WHERE NOT EXISTS "
                                         "(SELECT 1 FROM copies_recues WHERE tbl = '%1' AND id = NEW.rowid);")
                              .arg(table);
    const auto creer = [&](const QString& suffixe, const QString& quand, const QString& corps) {
        const QString n = QStringLiteral("copies_recues_%1_%2").arg(nom, suffixe);
        if (remplacer) db.exec(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(n));
        db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2 BEGIN %3 END").arg(n, quand, corps));
    };
    creer(QStringLiteral("insertion"), QStringLiteral("AFTER INSERT ON %1 WHEN NEW.%2 = 'ok'%3").arg(t, d, condition), noter);
    // A receiving road writes its row's flag with the server's values, the flag among them: an
    // update that leaves the flag out (the stock's recompute of a product, a kept total moved by
    // its rows, a code followed) is this device's own and records nothing, so that a row sent
    // from here and then recomputed is never taken for the server's copy.
    creer(QStringLiteral("reception"), QStringLiteral("AFTER UPDATE OF %2 ON %1 WHEN OLD.%2 = 'ok' AND NEW.%2 = 'ok'%3").arg(t, d, condition), noter);
    creer(QStringLiteral("changement"), QStringLiteral("AFTER UPDATE OF %2 ON %1 WHEN OLD.%2 = 'ok' AND NEW.%2 IS NOT 'ok'").arg(t, d),
          QStringLiteral("DELETE FROM copies_recues WHERE tbl = '%1' AND id = NEW.rowid;").arg(table));
    creer(QStringLiteral("retrait"), QStringLiteral("AFTER DELETE ON %1 WHEN OLD.%2 = 'ok'").arg(t, d),
          QStringLiteral("DELETE FROM copies_recues WHERE tbl = '%1' AND id = OLD.rowid;").arg(table));
}

void tenirTout(SqliteDb& db)
{
    for (const QString& t : SyncRegistry::tablesADrapeau()) tenir(db, t, true);
}

QString pasRecue(SqliteDb& db, const QString& table, const QString& alias)
{
    if (!db.tableExiste(tableRecord)) return {};
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM copies_recues r WHERE r.tbl = '%1' AND r.id = %2.rowid)").arg(table, alias);
}
}
