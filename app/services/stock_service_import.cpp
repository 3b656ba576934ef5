/*
 * Keeps a shop's stock journal in entre_sorties consistent with the quantities held in produits,
 * using opening rows marked 'Report initial'. One path adds a missing opening for a single barcode
 * from the gap between stored quantity and journal. The other, run after an import, discards the
 * openings of the covered barcodes, derives new ones from the imported quantities, then recomputes
 * quantity and totals from the journal. Both work per idm and id_suc, and a helper turns loosely
 * typed barcode values into one text form.
 */
#include "services/stock_service.h"
#include "plateforme/horloge.h"
#include <QRegularExpression>
#include <cmath>
#include <QSet>

namespace zolt {

// Integers print as they are, and whole doubles drop their fraction, so 123.0 and the text "123.0"
// both give "123". Text such as "12.50" stays unchanged because only all-zero decimals are
// removed. Null, invalid and the literal text "null" give an empty string.
QString StockService::bcStr(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // The 1e18 bound keeps the cast within qint64 range.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e18) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    default:
        break;
    }
    QString t = v.toString().trimmed();
    if (t == QLatin1String("null")) return {};
    static const QRegularExpression zeros(QStringLiteral("^(\\d+)\\.0+$"));
    const auto m = zeros.match(t);
    return m.hasMatch() ? m.captured(1) : t;
}

void StockService::ensureReportInitial(SqliteDb& db, const QString& barcode, const QString& idSuc, const QString& idm)
{
    if (barcode.isEmpty()) return;
    const QVariant existe = db.scalaire(QStringLiteral("SELECT 1 FROM entre_sorties WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                                       "AND operation = 'Report initial' LIMIT 1"),
                                        {idm, idSuc, barcode});
    if (!existe.isNull()) return;
    // The gap is stored quantity minus journal: 10 in stock against 7 in the journal gives 3. It
    // names only columns of p, so pasting it twice below adds no bind values.
    const QString ecart = QStringLiteral("(COALESCE(p.qte, 0) - ") + sqlJournal(QStringLiteral("p.idm"), QStringLiteral("p.id_suc"), QStringLiteral("p.barcode")) +
                          QLatin1Char(')');
    QString sql = sqlInsererReports(prefixeReport(), ecart, QStringLiteral("COALESCE(p.qte, 0)"), QStringLiteral("'Report initial'"), {},
                                    QStringLiteral("FROM produits p WHERE p.idm = ? AND p.id_suc = ? AND p.barcode = ? "
                                                   "AND COALESCE(p.nature, '') <> 'Service' AND ABS(") + ecart + QStringLiteral(") >= 0.0001 LIMIT 1"));
    // SQLite's date('now') is in UTC; the application clock's date replaces it in the generated
    // text.
    sql.replace(QStringLiteral("date('now')"), QStringLiteral("'") + Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'"));
    db.execute(sql, {idm, idSuc, barcode});
}

void StockService::reconstruireBaselineApresImport(SqliteDb& db, const QString& idSuc, const QString& idm,
                                                   const QStringList& barcodes)
{
    // Duplicates and blanks go first, so the 500 limit below counts distinct barcodes.
    QStringList liste;
    QSet<QString> vus;
    for (const auto& b : barcodes)
        if (!b.isEmpty() && !vus.contains(b)) {
            vus.insert(b);
            liste << b;
        }

    db.exec(QStringLiteral("SAVEPOINT reconstruire_baseline"));
    try {
        db.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS zolt_couverts (barcode TEXT PRIMARY KEY)"));
        // The temp table outlives this call on the connection, so earlier barcodes must be
        // cleared.
        db.exec(QStringLiteral("DELETE FROM temp.zolt_couverts"));
        // An empty list, or more than 500 barcodes, widens the rebuild to every non-service
        // product of the shop that has a barcode.
        if (!liste.isEmpty() && liste.size() <= 500) {
            for (const auto& b : std::as_const(liste))
                db.execute(QStringLiteral("INSERT OR IGNORE INTO temp.zolt_couverts VALUES (?)"), {b});
        } else {
            db.execute(QStringLiteral("INSERT OR IGNORE INTO temp.zolt_couverts SELECT barcode FROM produits "
                                      "WHERE idm = ? AND id_suc = ? AND COALESCE(barcode, '') <> '' "
                                      "AND COALESCE(nature, '') <> 'Service'"),
                       {idm, idSuc});
        }
        // Must begin with the bare column name, since one query below puts "p." directly before
        // it.
        const QString couvert = QStringLiteral("barcode IN (SELECT barcode FROM temp.zolt_couverts)");
        db.execute(QStringLiteral("DELETE FROM entre_sorties WHERE idm = ? AND id_suc = ? AND operation = 'Report initial' AND ")
                       + couvert,
                   {idm, idSuc});

        // Only what the server already counted is taken out of its quantity.
        const QString mouvementsAcquittes = QStringLiteral(
            "(SELECT COALESCE(SUM(CASE WHEN e.operation IN ('Entree','Retour','Inventaire') THEN e.qte "
            "WHEN e.operation IN ('Sortie','Perdu','Avarie','Transfert') THEN -e.qte ELSE 0 END), 0) FROM entre_sorties e "
            "WHERE e.idm = p.idm AND e.id_suc = p.id_suc AND e.barcode = p.barcode AND e.etat = 'ok' "
            "AND CAST(e.status AS TEXT) = '0' AND e.operation <> 'Report initial')");
        QString ventesAcquittees = sqlSommeVentes(QStringLiteral("p.idm"), QStringLiteral("p.id_suc"), QStringLiteral("p.barcode"));
        // Inserted before the last parenthesis so the filter lands inside the sales subquery,
        // which must alias its table as v.
        ventesAcquittees.insert(ventesAcquittees.lastIndexOf(QLatin1Char(')')), QStringLiteral(" AND v.etat = 'ok'"));
        const QString motif = QStringLiteral("'Report de solde apres import du stock serveur'");
        // With 20 imported, 15 acknowledged entries and 4 acknowledged sales, the opening is 20 -
        // 15 + 4 = 9.
        QString sql = sqlInsererReports(prefixeReport(),
                                        QStringLiteral("COALESCE(p.qte, 0) - ") + mouvementsAcquittes + QStringLiteral(" + ") + ventesAcquittees,
                                        QStringLiteral("COALESCE(p.qte, 0)"), motif, {},
                                        QStringLiteral("FROM produits p WHERE p.idm = ? AND p.id_suc = ? AND p.") + couvert);
        sql.replace(QStringLiteral("date('now')"), QStringLiteral("'") + Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("'"));
        db.execute(sql, {idm, idSuc});
        // An opening of -3 becomes 0 unless new_qte is itself negative. This runs before the
        // delete below, which then removes the zeroed rows too.
        db.execute(QStringLiteral("UPDATE entre_sorties SET qte = 0 WHERE idm = ? AND id_suc = ? AND operation = 'Report initial' "
                                  "AND qte < 0 AND COALESCE(new_qte, 0) >= 0 AND ") + couvert,
                   {idm, idSuc});
        db.execute(QStringLiteral("DELETE FROM entre_sorties WHERE idm = ? AND id_suc = ? AND operation = 'Report initial' "
                                  "AND ABS(qte) < 0.0001 AND ") + couvert,
                   {idm, idSuc});
        // Rounding to four decimals leaves a gap below the 0.0001 threshold of
        // ensureReportInitial.
        db.execute(QStringLiteral("UPDATE produits SET qte = ROUND(%1, 4) WHERE idm = ? AND id_suc = ? AND COALESCE(nature, '') <> 'Service' AND ")
                           .arg(sqlJournal(QStringLiteral("produits.idm"), QStringLiteral("produits.id_suc"), QStringLiteral("produits.barcode")))
                       + couvert,
                   {idm, idSuc});
        // Needs its own statement after the quantity update, because SQLite evaluates SET
        // expressions against the old row values.
        db.execute(QStringLiteral("UPDATE produits SET tot_pa = pa * qte, tot_pv = pv * qte WHERE idm = ? AND id_suc = ? AND ") + couvert,
                   {idm, idSuc});
        db.exec(QStringLiteral("RELEASE reconstruire_baseline"));
    } catch (...) {
        try {
            // ROLLBACK TO undoes the work but leaves the savepoint open, hence the RELEASE. A
            // failure here is swallowed so the original exception is the one rethrown.
            db.exec(QStringLiteral("ROLLBACK TO reconstruire_baseline"));
            db.exec(QStringLiteral("RELEASE reconstruire_baseline"));
        } catch (...) {
        }
        throw;
    }
}
}
