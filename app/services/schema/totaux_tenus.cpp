#include "services/schema/totaux_tenus.h"
#include "plateforme/journal.h"
#include "services/sqlite_db.h"
#include <QStringList>

namespace zolt::totaux {

namespace {
QString expressions(const QList<QPair<QString, QString>>& l, const QString& ligne)
{
    QStringList r;
    for (const auto& [c, e] : l) r << e.arg(ligne);
    return r.join(QStringLiteral(", "));
}

QString colonnes(const QList<QPair<QString, QString>>& l)
{
    QStringList r;
    for (const auto& p : l) r << p.first;
    return r.join(QStringLiteral(", "));
}

QString filtreCle(const Tenus& t)
{
    QStringList r;
    for (const auto& [c, e] : t.cles) r << c + QStringLiteral(" = ") + e.arg(QStringLiteral("OLD"));
    return r.join(QStringLiteral(" AND "));
}

QString ajout(const Tenus& t)
{
    QStringList maj;
    for (const auto& p : t.sommes) maj << p.first + QStringLiteral(" = ") + p.first + QStringLiteral(" + excluded.") + p.first;
    if (t.premier) maj << QStringLiteral("premier = MIN(premier, excluded.premier)");
    return QStringLiteral("INSERT INTO ") + t.table + QStringLiteral(" (") + colonnes(t.cles) + QStringLiteral(", ") + colonnes(t.sommes) +
           (t.premier ? QStringLiteral(", premier") : QString()) + QStringLiteral(", lignes) VALUES (") + expressions(t.cles, QStringLiteral("NEW")) +
           QStringLiteral(", ") + expressions(t.sommes, QStringLiteral("NEW")) + (t.premier ? QStringLiteral(", NEW.rowid") : QString()) +
           QStringLiteral(", 1) ON CONFLICT (") + colonnes(t.cles) + QStringLiteral(") DO UPDATE SET ") + maj.join(QStringLiteral(", ")) +
           QStringLiteral(", lignes = lignes + 1;");
}

QString retrait(const Tenus& t)
{
    QStringList maj;
    // The row's whole amount leaves: an expression of several terms is taken away in brackets.
    for (const auto& [c, e] : t.sommes) maj << c + QStringLiteral(" = ") + c + QStringLiteral(" - (") + e.arg(QStringLiteral("OLD")) + QLatin1Char(')');
    return QStringLiteral("UPDATE ") + t.table + QStringLiteral(" SET ") + maj.join(QStringLiteral(", ")) + QStringLiteral(", lignes = lignes - 1 WHERE ") +
           filtreCle(t) + QStringLiteral("; DELETE FROM ") + t.table + QStringLiteral(" WHERE lignes <= 0 AND ") + filtreCle(t) + QLatin1Char(';');
}

}

void tenir(SqliteDb& db, const Tenus& t, const QString& definitions)
{
    if (!db.tableExiste(t.source)) return;
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + t.table + QStringLiteral(" (") + definitions +
            (t.premier ? QStringLiteral(", premier INTEGER NOT NULL DEFAULT 0") : QString()) + QStringLiteral(", lignes INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (") +
            colonnes(t.cles) + QStringLiteral(")) WITHOUT ROWID"));
    const QString quandNew = t.condition.arg(QStringLiteral("NEW")), quandOld = t.condition.arg(QStringLiteral("OLD"));
    const QString nom = t.table + QLatin1Char('_');
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + nom + QStringLiteral("ai AFTER INSERT ON ") + t.source + QStringLiteral(" WHEN ") + quandNew +
            QStringLiteral(" BEGIN ") + ajout(t) + QStringLiteral(" END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + nom + QStringLiteral("ad AFTER DELETE ON ") + t.source + QStringLiteral(" WHEN ") + quandOld +
            QStringLiteral(" BEGIN ") + retrait(t) + QStringLiteral(" END"));
    // An update leaves its former total and joins its new one (two triggers, in either order).
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + nom + QStringLiteral("au_avant AFTER UPDATE OF ") + t.colonnesLues + QStringLiteral(" ON ") + t.source +
            QStringLiteral(" WHEN ") + quandOld + QStringLiteral(" BEGIN ") + retrait(t) + QStringLiteral(" END"));
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + nom + QStringLiteral("au_apres AFTER UPDATE OF ") + t.colonnesLues + QStringLiteral(" ON ") + t.source +
            QStringLiteral(" WHEN ") + quandNew + QStringLiteral(" BEGIN ") + ajout(t) + QStringLiteral(" END"));
    // The totals of the rows already there; a step run again starts them afresh.
    db.exec(QStringLiteral("DELETE FROM ") + t.table);
    QStringList totaux;
    for (const auto& [c, e] : t.sommes) totaux << QStringLiteral("TOTAL(") + e.arg(t.source) + QLatin1Char(')');
    QStringList rangs;
    for (int i = 1; i <= t.cles.size(); ++i) rangs << QString::number(i);
    if (t.premier) totaux << QStringLiteral("MIN(rowid)");
    db.exec(QStringLiteral("INSERT INTO ") + t.table + QStringLiteral(" (") + colonnes(t.cles) + QStringLiteral(", ") + colonnes(t.sommes) +
            (t.premier ? QStringLiteral(", premier") : QString()) + QStringLiteral(", lignes) SELECT ") + expressions(t.cles, t.source) + QStringLiteral(", ") +
            totaux.join(QStringLiteral(", ")) + QStringLiteral(", COUNT(*) FROM ") + t.source +
            QStringLiteral(" WHERE ") + t.condition.arg(t.source) + QStringLiteral(" GROUP BY ") + rangs.join(QStringLiteral(", ")));
}

bool tenirOuNoter(SqliteDb& db, const Tenus& t, const QString& definitions, const QString& quoi)
{
    try {
        db.pointDeSauvegarde(QStringLiteral("totaux_tenus"), [&] { tenir(db, t, definitions); });
        return true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("ℹ️ ") + quoi + QStringLiteral(" (") + t.source + QStringLiteral(") : ") + QString::fromUtf8(e.what()));
        return false;
    }
}

QPair<QString, QString> cle(const char* colonne)
{
    const QString c = QString::fromLatin1(colonne);
    return {c, QStringLiteral("IFNULL(%1.") + c + QStringLiteral(", '')")};
}
}
