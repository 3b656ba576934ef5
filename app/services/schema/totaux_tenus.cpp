#include "services/schema/totaux_tenus.h"
#include "plateforme/journal.h"
#include "services/schema/totaux_ecriture.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <sqlite3.h>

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

// ---- A table kept for writers of many rows ---------------------------------------------------

// The row `r` is counted; as a WHEN or a WHERE, a condition that reads NULL counts it out.
QString compte(const Tenus& t, const QString& r) { return QLatin1Char('(') + t.condition.arg(r) + QLatin1Char(')'); }

// OLD and NEW stand under the same key.
QString memeCle(const Tenus& t)
{
    QStringList r;
    for (const auto& [c, e] : t.cles) r << e.arg(QStringLiteral("OLD")) + QStringLiteral(" IS ") + e.arg(QStringLiteral("NEW"));
    return QLatin1Char('(') + r.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

// NEW arrives under its key, in one upsert. With `dedans` (a condition), the row was counted
// there already when it holds: the key then moves by the difference alone and keeps its count.
// OR IGNORE is the insert's conflict rule for anything but the key (nothing else can conflict: the
// sums and count take no NOT NULL), so that the statement cannot abort.
QString arriveeUnique(const Tenus& t, const QString& dedans)
{
    QStringList valeurs, maj;
    for (const auto& [c, e] : t.sommes) {
        const QString neuf = QLatin1Char('(') + e.arg(QStringLiteral("NEW")) + QLatin1Char(')');
        valeurs << (dedans.isEmpty() ? neuf
                                     : neuf + QStringLiteral(" - CASE WHEN ") + dedans + QStringLiteral(" THEN (") + e.arg(QStringLiteral("OLD")) +
                                           QStringLiteral(") ELSE 0 END"));
        maj << QStringLiteral("%1 = %1 + excluded.%1").arg(c);
    }
    if (t.premier) {
        valeurs << QStringLiteral("NEW.rowid");
        maj << QStringLiteral("premier = MIN(IFNULL(premier, excluded.premier), excluded.premier)");
    }
    valeurs << (dedans.isEmpty() ? QStringLiteral("1") : QStringLiteral("CASE WHEN ") + dedans + QStringLiteral(" THEN 0 ELSE 1 END"));
    maj << QStringLiteral("lignes = lignes + excluded.lignes");
    return QStringLiteral("INSERT OR IGNORE INTO ") + t.table + QStringLiteral(" (") + colonnes(t.cles) + QStringLiteral(", ") + colonnes(t.sommes) +
           (t.premier ? QStringLiteral(", premier") : QString()) + QStringLiteral(", lignes) VALUES (") + expressions(t.cles, QStringLiteral("NEW")) +
           QStringLiteral(", ") + valeurs.join(QStringLiteral(", ")) + QStringLiteral(") ON CONFLICT (") + colonnes(t.cles) + QStringLiteral(") DO UPDATE SET ") +
           maj.join(QStringLiteral(", ")) + QLatin1Char(';');
}

void triggersAEcart(SqliteDb& db, const Tenus& t)
{
    totaux_ecriture::preparer(db);
    const QString garde = totaux_ecriture::horsEcriture();
    const QString nom = t.table + QLatin1Char('_');
    const QString neuf = compte(t, QStringLiteral("NEW")), vieux = compte(t, QStringLiteral("OLD"));
    // The row was counted under the key it keeps.
    const QString reste = QLatin1Char('(') + vieux + QStringLiteral(" AND ") + memeCle(t) + QLatin1Char(')');
    const auto trigger = [&](const char* suffixe, const QString& quand, const QString& corps) {
        db.exec(QStringLiteral("CREATE TRIGGER ") + nom + QLatin1String(suffixe) + QLatin1Char(' ') + quand + QStringLiteral(" AND ") + garde +
                QStringLiteral(" BEGIN ") + corps + QStringLiteral(" END"));
    };
    trigger("ajout", QStringLiteral("AFTER INSERT ON ") + t.source + QStringLiteral(" WHEN ") + neuf, arriveeUnique(t, {}));
    trigger("retrait", QStringLiteral("AFTER DELETE ON ") + t.source + QStringLiteral(" WHEN ") + vieux, retrait(t));
    // A row changed leaves its key unless it stays counted under it; one counted after the change
    // joins its key, or moves it by its difference where it stays.
    const QString miseAJour = QStringLiteral("AFTER UPDATE OF ") + t.colonnesLues + QStringLiteral(" ON ") + t.source + QStringLiteral(" WHEN ");
    trigger("avant", miseAJour + vieux + QStringLiteral(" AND NOT (IFNULL(") + neuf + QStringLiteral(", 0) AND ") + memeCle(t) + QLatin1Char(')'), retrait(t));
    trigger("apres", miseAJour + neuf, arriveeUnique(t, reste));
}

// Each row written moves its key by its own statements.
void triggersParLigne(SqliteDb& db, const Tenus& t)
{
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
}

// The source's rows that `ou` selects, read once by what selects them (grouped first, they would
// be read in the order of an index of the keys: every row of the source), with the row number.
QString lues(const Tenus& t, const QString& ou)
{
    return QStringLiteral("s AS MATERIALIZED (SELECT rowid AS rang_, ") + t.colonnesLues + QStringLiteral(" FROM ") + t.source + QStringLiteral(" WHERE ") + ou +
           QLatin1Char(')');
}

QString numerosCles(const Tenus& t)
{
    QStringList r;
    for (int i = 1; i <= t.cles.size(); ++i) r << QString::number(i);
    return r.join(QStringLiteral(", "));
}

QString sommesTotales(const Tenus& t, const QString& ligne)
{
    QStringList r;
    for (const auto& [c, e] : t.sommes) r << QStringLiteral("TOTAL(") + e.arg(ligne) + QLatin1Char(')');
    return r.join(QStringLiteral(", "));
}
}

void tenir(SqliteDb& db, const Tenus& t, const QString& definitions)
{
    if (!db.tableExiste(t.source)) return;
    if (t.aEcart) {
        // Another form of the table (its sums declared NOT NULL) or of its triggers would abort, or
        // count twice: both are made anew, and the rows counted again below.
        totaux_ecriture::retirerTriggers(db, t.table + QLatin1Char('_'));
        db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + t.table);
    }
    const QString nonNul = t.aEcart ? QString() : QStringLiteral(" NOT NULL");
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + t.table + QStringLiteral(" (") + definitions +
            (t.premier ? QStringLiteral(", premier INTEGER") + nonNul + QStringLiteral(" DEFAULT 0") : QString()) + QStringLiteral(", lignes INTEGER") + nonNul +
            QStringLiteral(" DEFAULT 0, PRIMARY KEY (") + colonnes(t.cles) + QStringLiteral(")) WITHOUT ROWID"));
    if (t.aEcart) triggersAEcart(db, t);
    else triggersParLigne(db, t);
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

bool aLEcart(SqliteDb& db, const Tenus& t)
{
    return !db.query(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?"), {t.table + QStringLiteral("_ajout")}).isEmpty();
}

void ajouterLignes(SqliteDb& db, const Tenus& t, const QString& ou, const QVariantList& arguments)
{
    QStringList maj;
    for (const auto& [c, e] : t.sommes) maj << QStringLiteral("%1 = IFNULL(%1, 0) + excluded.%1").arg(c);
    if (t.premier) maj << QStringLiteral("premier = MIN(IFNULL(premier, excluded.premier), excluded.premier)");
    maj << QStringLiteral("lignes = IFNULL(lignes, 0) + excluded.lignes");
    const QString s = QStringLiteral("s");
    db.execute(QStringLiteral("WITH ") + lues(t, ou) + QStringLiteral(" INSERT INTO ") + t.table + QStringLiteral(" (") + colonnes(t.cles) + QStringLiteral(", ") +
                   colonnes(t.sommes) + (t.premier ? QStringLiteral(", premier") : QString()) + QStringLiteral(", lignes) SELECT ") + expressions(t.cles, s) +
                   QStringLiteral(", ") + sommesTotales(t, s) + (t.premier ? QStringLiteral(", MIN(s.rang_)") : QString()) +
                   QStringLiteral(", COUNT(*) FROM s WHERE ") + t.condition.arg(s) + QStringLiteral(" GROUP BY ") + numerosCles(t) + QStringLiteral(" ON CONFLICT (") +
                   colonnes(t.cles) + QStringLiteral(") DO UPDATE SET ") + maj.join(QStringLiteral(", ")),
               arguments);
}

void changerLignes(SqliteDb& db, const Tenus& t, const QString& colonne, const QString& valeur, const QString& depuis, const QVariantList& arguments)
{
    // Each row twice: as it is, counted out, and with its new value, counted in.
    QStringList lus, avant, apres;
    for (const QString& c : t.colonnesLues.split(QLatin1Char(','))) {
        const QString nom = c.trimmed();
        lus << QStringLiteral("o.") + nom;
        avant << nom;
        apres << (nom == colonne ? QStringLiteral("nouveau_ AS ") + nom : nom);
    }
    const QString v = QStringLiteral("v");
    QStringList sommes, maj;
    for (const auto& [c, e] : t.sommes) {
        sommes << QStringLiteral("TOTAL(v.signe_ * (%1))").arg(e.arg(v));
        maj << QStringLiteral("%1 = IFNULL(%1, 0) + excluded.%1").arg(c);
    }
    if (t.premier) {
        sommes << QStringLiteral("MIN(CASE WHEN v.signe_ > 0 THEN v.rang_ END)");
        maj << QStringLiteral("premier = CASE WHEN excluded.premier IS NULL THEN premier ELSE MIN(IFNULL(premier, excluded.premier), excluded.premier) END");
    }
    maj << QStringLiteral("lignes = IFNULL(lignes, 0) + excluded.lignes");
    const QString sql = QStringLiteral("WITH c AS MATERIALIZED (SELECT o.rowid AS rang_, %1, (%2) AS nouveau_ FROM %3), "
                                       "v AS (SELECT -1 AS signe_, rang_, %4 FROM c UNION ALL SELECT 1, rang_, %5 FROM c) "
                                       "INSERT INTO %6 (%7, %8%9, lignes) SELECT %10, %11, SUM(v.signe_) FROM v WHERE %12 GROUP BY %13 "
                                       "ON CONFLICT (%7) DO UPDATE SET %14 RETURNING %7, lignes")
                            .arg(lus.join(QStringLiteral(", ")), valeur, depuis, avant.join(QStringLiteral(", ")), apres.join(QStringLiteral(", ")), t.table,
                                 colonnes(t.cles), colonnes(t.sommes), t.premier ? QStringLiteral(", premier") : QString(), expressions(t.cles, v))
                            .arg(sommes.join(QStringLiteral(", ")), t.condition.arg(v), numerosCles(t), maj.join(QStringLiteral(", ")));
    // The keys it empties, read from what the statement wrote.
    QJsonArray vides;
    const int n = int(t.cles.size());
    db.parcourir(sql, arguments, [&](sqlite3_stmt* st) {
        if (sqlite3_column_double(st, n) > 0) return;
        QJsonArray cle;
        for (int i = 0; i < n; ++i) cle.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
        vides.append(cle);
    });
    if (vides.isEmpty()) return;
    QStringList egal;
    for (int i = 0; i < n; ++i) egal << QStringLiteral("json_extract(j.value, '$[%1]')").arg(i);
    db.execute(QStringLiteral("DELETE FROM %1 WHERE lignes <= 0 AND (%2) IN (SELECT %3 FROM json_each(?1) j)")
                   .arg(t.table, colonnes(t.cles), egal.join(QStringLiteral(", "))),
               {QString::fromUtf8(QJsonDocument(vides).toJson(QJsonDocument::Compact))});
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
