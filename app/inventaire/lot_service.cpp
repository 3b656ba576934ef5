/*
 * Works out what is left of each lot of a product and splits a quantity over those lots. On the
 * local tables, lotsRestants sums movements and sales in two grouped queries and composer merges
 * them; online, lotsEnLigne sends the request and depuisReponse reads the answer into the same
 * type. Either list can then go to allouer, which sorts it with trier before drawing from it. The
 * preferences only decide the drawing order and whether lots apply.
 */
#include "inventaire/lot_service.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/preferences_store.h"
#include "services/stock_service.h"
#include <QHash>
#include <QJsonArray>
#include <algorithm>

namespace zolt {

namespace {
// Lenient number: the value read as text, 0 when unreadable or absent.
double nombreSouple(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// A decimal text that always shows its point ("12.0", "2.5"), without losing digits.
QString texteDecimal(double v)
{
    // Writes four decimals, then drops zeros from the end until one digit is left after the point:
    // "12.0000" stops at "12.0", "2.5000" at "2.5".
    QString t = QString::number(v, 'f', 4);
    while (t.endsWith(QLatin1Char('0')) && !t.endsWith(QStringLiteral(".0"))) t.chop(1);
    return t;
}

QString texteOuVide(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Builds the inside of an SQL IN (...) list, which a single bound parameter cannot carry. Quotes
// are doubled so that a value holding one does not end its literal early.
QString listeSqlLots(const QStringList& valeurs)
{
    QStringList q;
    for (const auto& v : valeurs) q << QLatin1Char('\'') + QString(v).replace('\'', "''") + QLatin1Char('\'');
    return q.join(QStringLiteral(", "));
}
}

QList<LotRestant> LotService::lotsRestants(SqliteDb& ex, const QVariant& barcode, const QString& idSuc,
                                           const QString& idm, double stock)
{
    const QString bc = StockService::bcStr(barcode);
    // Only entries, returns and exits move a lot: the opening balance and inventory gaps are
    // not tied to any lot, so they count zero here even when they carry a lot number.
    const Lignes mouvements = ex.query(
        QStringLiteral("SELECT numero_lot, MIN(NULLIF(date_expiration, '')) AS date_min, "
                       "SUM(CASE WHEN operation IN ('Entree', 'Retour') THEN CAST(qte AS REAL) "
                       "WHEN operation IN (%1) THEN -CAST(qte AS REAL) ELSE 0 END) AS solde "
                       "FROM entre_sorties WHERE idm = ? AND id_suc = ? AND barcode = ? "
                       "AND CAST(status AS TEXT) = '0' AND numero_lot IS NOT NULL AND numero_lot <> '' "
                       "GROUP BY numero_lot")
            .arg(listeSqlLots(StockService::operationsSortie())),
        {idm, idSuc, bc});
    // Sales are summed apart from the movements, with the same keys. A sale made without stock is
    // left out, as are the natures that hold none. The IS NULL test is needed because in SQL a
    // comparison with NULL is never true, and lines without that mark would drop out.
    const Lignes ventes = ex.query(
        QStringLiteral("SELECT numero_lot, SUM(CAST(qte AS REAL)) AS vendu FROM ventes "
                       "WHERE idm = ? AND id_suc = ? AND barcode = ? AND CAST(status AS TEXT) <> '1' "
                       "AND nature IS NOT NULL AND nature <> 'Service' AND LOWER(nature) NOT IN (%1) "
                       "AND (vendre_sans_stock IS NULL OR vendre_sans_stock <> 'oui') "
                       "AND numero_lot IS NOT NULL AND numero_lot <> '' GROUP BY numero_lot")
            .arg(listeSqlLots(StockService::naturesHorsStock())),
        {idm, idSuc, bc});

    QHash<QString, double> vendus;
    for (const auto& v : ventes) vendus.insert(texteOuVide(v.value("numero_lot")), nombreSouple(v.value("vendu")));
    return composer(mouvements, vendus, stock);
}

// Subtracts the sales from each movement group, then gives the uncovered stock its own entry. With
// lot A at 10 and 4 sold, lot B at 5 and 5 sold, and a stock of 9, A keeps 6, B disappears and 3
// remain outside the lots.
QList<LotRestant> LotService::composer(const Lignes& mouvements, const QHash<QString, double>& vendus, double stock)
{
    QList<LotRestant> lots;
    double couvert = 0;
    for (const auto& m : mouvements) {
        const QString numero = texteOuVide(m.value("numero_lot"));
        const double solde = nombreSouple(m.value("solde")) - vendus.value(numero, 0);
        // Only positive balances count as covered. An oversold lot at -2 would otherwise lower the
        // total and inflate the share outside the lots by 2.
        if (solde > 0) couvert += solde;
        if (solde > seuil) lots.append({numero, texteOuVide(m.value("date_min")), solde});
    }
    // Negative when the lots hold more than the stock: no entry is added then, and the lots keep
    // their balances.
    const double horsLots = stock - couvert;
    if (horsLots > seuil) lots.append({QString(), QString(), horsLots});
    return lots;
}

QList<LotRestant> LotService::lotsRestants(Transaction& t, const QVariant& barcode, const QString& idSuc,
                                           const QString& idm, double stock)
{
    return lotsRestants(t.db(), barcode, idSuc, idm, stock);
}

QList<LotRestant> LotService::trier(const QList<LotRestant>& lots, const QString& ordre)
{
    const bool decroissant = ordre == QLatin1String("decroissant");
    QList<LotRestant> tries = lots;
    std::stable_sort(tries.begin(), tries.end(), [decroissant](const LotRestant& a, const LotRestant& b) {
        // Each of these two tests puts the filled value first whatever the order asked, so the
        // unnumbered stock also stays last in descending order.
        if (a.numeroLot.isEmpty() != b.numeroLot.isEmpty()) return b.numeroLot.isEmpty();
        if (a.dateExpiration.isEmpty() != b.dateExpiration.isEmpty()) return b.dateExpiration.isEmpty();
        // Comparing as text is enough: "yyyy-MM-dd" sorts like the calendar. Equal dates return
        // false both ways, as the sort requires, and so keep their received order.
        const int c = QString::compare(a.dateExpiration, b.dateExpiration, Qt::CaseSensitive);
        return decroissant ? c > 0 : c < 0;
    });
    return tries;
}

// Takes as much as it can from each lot in turn. For 10 units over A (6 left, expiring first) and
// B (3 left), the ascending order gives A 6, B 3 and 1 without a number. The parts add up to the
// quantity, to within the threshold; a zero or negative quantity gives no part.
QList<AllocationLot> LotService::allouer(const QList<LotRestant>& lots, const QString& ordre, double quantite)
{
    QList<AllocationLot> parts;
    double reste = quantite;
    for (const auto& lot : trier(lots, ordre)) {
        if (reste <= seuil) break;
        const double part = std::min(reste, lot.restant);
        if (part <= seuil) continue;
        parts.append({lot.numeroLot, lot.dateExpiration, part});
        reste -= part;
    }
    // The list received may already hold an unnumbered entry, so the result can end with two
    // unnumbered parts: that entry's and this remainder.
    if (reste > seuil) parts.append({QString(), QString(), reste});
    return parts;
}

QString LotService::ordre(PreferencesStore& prefs)
{
    const QString o = prefs.getString(QStringLiteral("ordre_lots_vente")).value_or(QString());
    return o.isEmpty() ? QStringLiteral("croissant") : o;
}

bool LotService::lotsGeres(PreferencesStore& prefs, const QString& nature)
{
    return prefs.getString(QStringLiteral("gerer_les_produits_avec_date_expiration")).value_or(QString()) == QLatin1String("oui")
        && nature == QLatin1String("Produit")
        && prefs.getString(QStringLiteral("vendre_sans_stock")).value_or(QString()) != QLatin1String("oui");
}

QList<LotRestant> LotService::depuisReponse(const QJsonObject& reponse)
{
    QList<LotRestant> lots;
    if (reponse.value(QStringLiteral("status")).toString() != QLatin1String("success")) return lots;
    for (const auto& v : reponse.value(QStringLiteral("data")).toArray()) {
        const QJsonObject o = v.toObject();
        // The server may send a field as text or as a number. Fifteen significant digits keep a
        // numeric lot such as 20240101 whole, where the default six would turn it into an exponent
        // form. Other types read as empty.
        const auto texte = [&o](const char* cle) {
            const QJsonValue x = o.value(QLatin1String(cle));
            return x.isString() ? x.toString() : (x.isDouble() ? QString::number(x.toDouble(), 'g', 15) : QString());
        };
        lots.append({texte("numero_lot"), texte("date_expiration"), nombreSouple(o.value(QStringLiteral("restant")).toVariant())});
    }
    return lots;
}

// The texts are taken by value because the coroutine goes on after its caller's expression has
// ended; references could dangle across the wait.
QCoro::Task<QList<LotRestant>> LotService::lotsEnLigne(QString barcode, QString idSuc, QString idm, double stock,
                                                      int delaiMs)
{
    const ChampsFormulaire champs = champsDe("action", QStringLiteral("get_lots"), "idm", idm, "id_suc", idSuc,
                                             "barcode", barcode, "stock_total", texteDecimal(stock));
    const ReponseApi r = co_await ApiHttp::instance().postLecture(QStringLiteral("/zolt/mob/api_produits.php"), champs,
                                                                 std::chrono::milliseconds(delaiMs));
    if (!r.jsonValide) co_return QList<LotRestant>();
    co_return depuisReponse(r.json);
}
}
