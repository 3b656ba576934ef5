#pragma once
#include "services/sqlite_db.h"
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zolt {

// The stock engine. A product's stock in a branch is its journal: the signed sum of its live
// movements (entre_sorties whose status is '0') less the quantities sold (ventes lines that
// count for stock), counted from one opening-balance movement 'Report initial' per product
// and branch. The journal is written here once, as SQL, so that the schema repairs and the
// engine compute the very same figure.
class StockService {
public:
    // Movements that add their quantity to the stock, and those that take it away.
    static const QStringList& operationsEntree();
    static const QStringList& operationsSortie();
    // Sale natures (compared lower-cased) that are payment rows, not goods leaving the stock.
    static const QStringList& naturesHorsStock();

    static QString operationReportInitial() { return QStringLiteral("Report initial"); }
    static QString utilisateurSysteme() { return QStringLiteral("SYSTEME"); }
    static QString prefixeReport() { return QStringLiteral("REPINIT_"); }
    static QString prefixeAjustement() { return QStringLiteral("REPINITAJUST_"); }
    // Number (and row key) of an opening-balance movement: prefix, barcode, '_', branch.
    static QString numeroReport(const QString& barcode, const QString& idSuc, const QString& prefixe = prefixeReport());

    // SQL expressions of the journal of the product whose merchant, branch and barcode are
    // the given SQL expressions (column references of an outer query, or '?' placeholders).
    // The movement sum may leave the opening balances out.
    static QString sqlSommeMouvements(const QString& idm, const QString& idSuc, const QString& barcode,
                                      bool avecReports = true);
    static QString sqlSommeVentes(const QString& idm, const QString& idSuc, const QString& barcode);
    static QString sqlJournal(const QString& idm, const QString& idSuc, const QString& barcode,
                              bool avecReports = true);
    // SQL condition: the product has at least one live movement.
    static QString sqlAMouvementValide(const QString& idm, const QString& idSuc, const QString& barcode);
    // SQL text of an opening-balance number built from SQL expressions.
    static QString sqlNumeroReport(const QString& prefixe, const QString& barcode, const QString& idSuc);

    // The opening-balance movement, set-based: one 'Report initial' row per product row `p`
    // that `depuis` yields ("FROM ... p WHERE ..."). Every such movement carries the product's
    // name, prices, barcode, merchant and branch, status '0', today's date, the number made of
    // `prefixe`, the barcode, '_' and the branch (also its row key), the user 'SYSTEME' and the
    // upload flag 'ok' (opening balances stay on this device). `qte`, `newQte` and `motif` are
    // SQL expressions; `autres` adds further columns with their SQL values.
    static QString sqlInsererReports(const QString& prefixe, const QString& qte, const QString& newQte,
                                     const QString& motif, const QList<QPair<QString, QString>>& autres,
                                     const QString& depuis);

    // The journal of one product in one branch.
    static double journal(SqliteDb& db, const QString& idm, const QString& idSuc, const QString& barcode);
    // Writes the journal into the product's cached quantity (and its purchase and sale totals);
    // returns it.
    static double recomputeProduit(SqliteDb& db, const QString& idm, const QString& idSuc, const QString& barcode);

    // Sets to zero the negative opening balances of a merchant that contradict the product's
    // stock, then drops the merchant's zero opening balances and recomputes the products it
    // corrected. Returns one {id_suc, barcode} map per corrected opening balance; empty when
    // `idm` is empty or the first read fails. Later failures undo the whole correction and
    // reach the caller.
    static QList<QVariantMap> reparerReportsNegatifs(SqliteDb& db, const QString& idm, int limite = 400);

    // The canonical text of a barcode of any type: empty for none and "null"; an integer's
    // digits; a whole real without decimals; a text of digits followed by a point and zeros as
    // the digits alone ("123" = 123 = 123.0 = "123.00"); any other text trimmed.
    static QString bcStr(const QVariant& v);

    // Gives a product (not a "Service") that has no opening balance yet one for the difference
    // between its cached quantity and its journal, when they differ by at least 0.0001.
    static void ensureReportInitial(SqliteDb& db, const QString& barcode, const QString& idSuc, const QString& idm);

    // After products took their quantities from the server: rebuilds their opening balances so
    // that each product's journal gives its stored quantity, counting on top of it the
    // movements and sales not yet acknowledged. Covers the given barcodes (at most 500),
    // otherwise every product of the branch. Runs inside a savepoint.
    static void reconstruireBaselineApresImport(SqliteDb& db, const QString& idSuc, const QString& idm,
                                                const QStringList& barcodes = {});
};
}
