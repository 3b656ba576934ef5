#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QSet>

namespace zolt {

namespace {
QString listeSql(const QStringList& valeurs)
{
    QStringList q;
    for (const auto& v : valeurs) q << QLatin1Char('\'') + QString(v).replace('\'', "''") + QLatin1Char('\'');
    return q.join(QStringLiteral(", "));
}
}

const QStringList& StockService::operationsEntree()
{
    static const QStringList l = {"Entree", "Retour", "Report initial", "Inventaire"};
    return l;
}

const QStringList& StockService::operationsSortie()
{
    static const QStringList l = {"Sortie", "Perdu", "Avarie", "Transfert"};
    return l;
}

const QStringList& StockService::naturesHorsStock()
{
    static const QStringList l = {"remise", "paiement frais", "consultation", "hospitalisation", "abonnement", "bien",
                                  "location", "acompte hotel", "paiement sejour hotel", "paiement loyer",
                                  "garantie locataire"};
    return l;
}

QString StockService::numeroReport(const QString& barcode, const QString& idSuc, const QString& prefixe)
{
    return prefixe + barcode + QLatin1Char('_') + idSuc;
}

QString StockService::sqlSommeMouvements(const QString& idm, const QString& idSuc, const QString& barcode,
                                         bool avecReports)
{
    QString sql = QStringLiteral(
                      "(SELECT COALESCE(SUM(CASE WHEN e.operation IN (%1) THEN e.qte WHEN e.operation IN (%2) THEN -e.qte "
                      "ELSE 0 END), 0) FROM entre_sorties e WHERE e.idm = %3 AND e.id_suc = %4 AND e.barcode = %5 "
                      "AND CAST(e.status AS TEXT) = '0'")
                      .arg(listeSql(operationsEntree()), listeSql(operationsSortie()), idm, idSuc, barcode);
    if (!avecReports) sql += QStringLiteral(" AND e.operation <> 'Report initial'");
    return sql + QLatin1Char(')');
}

QString StockService::sqlSommeVentes(const QString& idm, const QString& idSuc, const QString& barcode)
{
    // A NULL nature, status or flag is an ordinary sale line: it leaves the stock.
    return QStringLiteral("(SELECT COALESCE(SUM(v.qte), 0) FROM ventes v WHERE v.idm = %1 AND v.id_suc = %2 "
                          "AND v.barcode = %3 AND COALESCE(CAST(v.status AS TEXT), '') <> '1' "
                          "AND COALESCE(v.nature, '') <> 'Service' AND LOWER(COALESCE(v.nature, '')) NOT IN (%4) "
                          "AND COALESCE(v.vendre_sans_stock, '') <> 'oui')")
        .arg(idm, idSuc, barcode, listeSql(naturesHorsStock()));
}

QString StockService::sqlJournal(const QString& idm, const QString& idSuc, const QString& barcode, bool avecReports)
{
    return QLatin1Char('(') + sqlSommeMouvements(idm, idSuc, barcode, avecReports) + QStringLiteral(" - ")
        + sqlSommeVentes(idm, idSuc, barcode) + QLatin1Char(')');
}

QString StockService::sqlAMouvementValide(const QString& idm, const QString& idSuc, const QString& barcode)
{
    return QStringLiteral("EXISTS (SELECT 1 FROM entre_sorties e WHERE e.idm = %1 AND e.id_suc = %2 AND e.barcode = %3 "
                          "AND CAST(e.status AS TEXT) = '0')")
        .arg(idm, idSuc, barcode);
}

QString StockService::sqlNumeroReport(const QString& prefixe, const QString& barcode, const QString& idSuc)
{
    return QStringLiteral("'%1' || %2 || '_' || %3").arg(prefixe, barcode, idSuc);
}

QString StockService::sqlInsererReports(const QString& prefixe, const QString& qte, const QString& newQte,
                                        const QString& motif, const QList<QPair<QString, QString>>& autres,
                                        const QString& depuis)
{
    const QString numero = sqlNumeroReport(prefixe, QStringLiteral("p.barcode"), QStringLiteral("p.id_suc"));
    QList<QPair<QString, QString>> valeurs = {
        {"produit", "p.produit"},
        {"pa", "p.pa"},
        {"pv", "p.pv"},
        {"qte", qte},
        {"status", "'0'"},
        {"barcode", "p.barcode"},
        {"date_operation", "date('now')"},
        {"num", numero},
        {"id_produit", "p.id"},
        {"user", "'" + utilisateurSysteme() + "'"},
        {"id_user", "'" + utilisateurSysteme() + "'"},
        {"operation", "'" + operationReportInitial() + "'"},
        {"provenance", "''"},
        {"destination", "''"},
        {"idm", "p.idm"},
        {"id_suc", "p.id_suc"},
        {"iu", numero},
        {"new_qte", newQte},
        {"etat", "'ok'"},
        {"motif", motif},
    };
    valeurs += autres;
    QStringList colonnes, expressions;
    for (const auto& [c, e] : valeurs) {
        colonnes << c;
        expressions << e;
    }
    return QStringLiteral("INSERT INTO entre_sorties (%1) SELECT %2 %3")
        .arg(colonnes.join(QStringLiteral(", ")), expressions.join(QStringLiteral(", ")), depuis);
}

double StockService::journal(SqliteDb& db, const QString& idm, const QString& idSuc, const QString& barcode)
{
    const QString sql = QStringLiteral("SELECT ") + sqlJournal(QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3"));
    return db.scalaire(sql, {idm, idSuc, barcode}).toDouble();
}

double StockService::recomputeProduit(SqliteDb& db, const QString& idm, const QString& idSuc, const QString& barcode)
{
    const double stock = journal(db, idm, idSuc, barcode);
    db.execute(QStringLiteral("UPDATE produits SET qte = ?1, tot_pa = pa * ?1, tot_pv = pv * ?1 "
                              "WHERE idm = ?2 AND id_suc = ?3 AND barcode = ?4 AND COALESCE(nature, '') <> 'Service'"),
               {stock, idm, idSuc, barcode});
    return stock;
}

QList<QVariantMap> StockService::reparerReportsNegatifs(SqliteDb& db, const QString& idm, int limite)
{
    QList<QVariantMap> corriges;
    if (idm.isEmpty()) return corriges;

    Lignes candidats;
    try {
        candidats = db.query(QStringLiteral("SELECT id, id_suc, barcode, new_qte FROM entre_sorties "
                                            "WHERE idm = ? AND operation = 'Report initial' "
                                            "AND CAST(status AS TEXT) = '0' AND qte < 0 ORDER BY id LIMIT ?"),
                             {idm, limite});
    } catch (const std::exception&) {
        return corriges;
    }

    const QString avec = QStringLiteral("SELECT ") + sqlJournal("?1", "?2", "?3", true);
    const QString sans = QStringLiteral("SELECT ") + sqlJournal("?1", "?2", "?3", false);

    // All or nothing: a correction left half done would keep zero balances and stale quantities.
    db.exec(QStringLiteral("SAVEPOINT reparer_reports_negatifs"));
    try {
        for (const auto& c : std::as_const(candidats)) {
            const QString suc = texteOuVide(c.value("id_suc"));
            const QString barcode = texteOuVide(c.value("barcode"));
            if (suc.isEmpty() || barcode.isEmpty()) continue;

            bool corriger = false;
            const QString nouvelle = texteOuVide(c.value("new_qte")).trimmed();
            if (!nouvelle.isEmpty()) {
                bool ok = false;
                const double n = nouvelle.toDouble(&ok);
                corriger = (ok ? n : 0.0) >= 0.0;
            }
            if (!corriger) {
                const double sansReports = db.scalaire(sans, {idm, suc, barcode}).toDouble();
                const double avecReports = db.scalaire(avec, {idm, suc, barcode}).toDouble();
                corriger = sansReports > 0 && avecReports < 0;
            }
            if (!corriger) continue;

            db.execute(QStringLiteral("UPDATE entre_sorties SET qte = 0, motif = COALESCE(motif, '') || "
                                      "' [corrige : report negatif contre stock positif]' WHERE id = ?"),
                       {c.value("id")});
            corriges.append(QVariantMap{{"id_suc", suc}, {"barcode", barcode}});
        }

        if (!corriges.isEmpty()) {
            db.execute(QStringLiteral("DELETE FROM entre_sorties WHERE idm = ? AND operation = 'Report initial' "
                                      "AND ABS(qte) < 0.0001"),
                       {idm});
            QSet<QString> vus;
            for (const auto& c : std::as_const(corriges)) {
                const QString suc = c.value("id_suc").toString();
                const QString barcode = c.value("barcode").toString();
                if (vus.contains(suc + QChar(0) + barcode)) continue;
                vus.insert(suc + QChar(0) + barcode);
                try {
                    recomputeProduit(db, idm, suc, barcode);
                } catch (const std::exception&) {
                    // The movements are right; the cached quantity is recomputed at the next stock pass.
                }
            }
        }
        db.exec(QStringLiteral("RELEASE reparer_reports_negatifs"));
    } catch (...) {
        try {
            db.exec(QStringLiteral("ROLLBACK TO reparer_reports_negatifs"));
            db.exec(QStringLiteral("RELEASE reparer_reports_negatifs"));
        } catch (...) {
        }
        throw;
    }
    return corriges;
}
}
