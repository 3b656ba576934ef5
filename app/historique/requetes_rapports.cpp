/*
 * Builds the SQL of the sales reports and the analysis queries, and runs a named report on the
 * device or through the server script. requetes_rapports::sql returns only text with numbered
 * parameters, so its caller must supply the values in that order. requeteCategories and the
 * requetes_analyse functions return the text together with its values, whose order must follow the
 * question marks. Both requete methods take a report name and a list of texts and give back rows:
 * the local one runs the SQL found under that name, while the server one sends the name and the
 * values.
 */
#include "historique/requetes_rapports.h"
#include "services/api_http.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <stdexcept>

namespace zolt {

namespace {

// The quantity of a line: in the sale unit when set and not 0, else the base quantity.
const QString q = QStringLiteral("COALESCE(NULLIF(CAST(qte_vente AS REAL), 0), CAST(qte AS REAL), 0)");
// A null column counts as 0; otherwise one missing discount or tax would make the whole amount of
// the line null. The name goes into the SQL as it is, so it must be a column literal.
QString n(const char* colonne) { return QStringLiteral("COALESCE(CAST(%1 AS REAL), 0)").arg(QLatin1String(colonne)); }

// A chosen branch by equality; "%" (every branch) keeps the lines that have one. A LIKE would
// let "_" or a different case in an identifier widen the selection.
const QString filtreBranche = QStringLiteral("((?2 = '%' AND id_suc IS NOT NULL) OR id_suc = ?2)");

// Both days of the period are included whatever time the stored date carries.
QString conditionsVentes(const char* statut, int parametres)
{
    // ?1 is the idm, ?2 the branch, ?3 and ?4 the first and last day. The numbers let ?2 appear
    // twice for one bound value. Cutting the date to ten characters matters for the last day: "31
    // 18:40" as text sorts after "31" and would fall out of the range.
    QString c = QStringLiteral(" WHERE idm = ?1 AND ") + filtreBranche +
                QStringLiteral(" AND substr(date_operation, 1, 10) BETWEEN ?3 AND ?4 AND status = '%1'").arg(QLatin1String(statut));
    // The fifth parameter is optional and narrows the lines to one id_user; its mere presence in
    // the count adds the condition.
    if (parametres == 5) c += QStringLiteral(" AND id_user = ?5");
    return c;
}

// The discount and the tax apply to the whole line, not to each unit, and the profit leaves the
// tax out. For 3 units with pa 4, pv 6, remise 2 and tva 1: tot_pa is 12, tot_pv is 18 - 2 + 1 =
// 17 and profit is 18 - 12 - 2 = 4.
QString colonnesDetail()
{
    return QStringLiteral("produit, %1 AS qte, pa, pv, remise, tva, date_operation, heure, client, facture, devise, "
                          "%1 * %2 AS tot_pa, %1 * %3 - %4 + %5 AS tot_pv, %1 * %3 - %1 * %2 - %4 AS profit, unite_vente, qte_vente")
        .arg(q, n("pa"), n("pv"), n("remise"), n("tva"));
}

// The same formulas as colonnesDetail, summed over the group; tot_pv_base is the amount before
// discount and tax. Lines of 3 and 2 units at pv 6, with a discount of 2 on the first and no tax,
// give 30 for tot_pv_base and 28 for tot_pv.
QString colonnesSynthese()
{
    return QStringLiteral("produit, SUM(%1) AS qte, SUM(%1 * %2) AS tot_pa, SUM(%1 * %3) AS tot_pv_base, SUM(%4) AS remise, "
                          "SUM(%5) AS tva, client, facture, devise, SUM(%1 * %3) - SUM(%4) + SUM(%5) AS tot_pv, "
                          "SUM(%1 * %3) - SUM(%1 * %2) - SUM(%4) AS profit, heure, unite_vente, qte_vente")
        .arg(q, n("pa"), n("pv"), n("remise"), n("tva"));
}

// montant is computed like tot_pv in colonnesDetail. The purchase price is not used here, so %2 is
// pv and the later places shift by one; keep the list given to arg in step with them.
QString colonnesRecettesDetail()
{
    return QStringLiteral("date_operation AS date, facture, client, produit AS frais, %1 AS qte, remise, tva, "
                          "%1 * %2 - %3 + %4 AS montant, devise")
        .arg(q, n("pv"), n("remise"), n("tva"));
}

QString colonnesRecettesSynthese()
{
    return QStringLiteral("date_operation AS date, facture, client, produit AS frais, SUM(%1) AS qte, SUM(%3) AS remise, "
                          "SUM(%4) AS tva, SUM(%1 * %2) - SUM(%3) + SUM(%4) AS montant, devise")
        .arg(q, n("pv"), n("remise"), n("tva"));
}

// Does not check p: sql() lets only 4 or 5 through before calling it. An empty groupe means one
// row per line, any other one row per group.
QString venteSelect(const QString& colonnes, const char* statut, int p, const QString& groupe = {})
{
    QString s = QStringLiteral("SELECT ") + colonnes + QStringLiteral(" FROM ventes") + conditionsVentes(statut, p);
    // The lines in the order they were recorded, whichever index the read takes: the report's
    // currencies come in the order of their first line.
    s += groupe.isEmpty() ? QStringLiteral(" ORDER BY id") : QStringLiteral(" GROUP BY ") + groupe;
    return s;
}
}

// These are the names sql() answers to; a report added to one has to be added to the other.
QStringList requetes_rapports::noms()
{
    return {QStringLiteral("ventes_detail"), QStringLiteral("ventes_synthese"), QStringLiteral("recettes_detail"),
            QStringLiteral("recettes_synthese"), QStringLiteral("ventes_supprimees_detail"), QStringLiteral("ventes_supprimees_synthese"),
            QStringLiteral("recettes_supprimees_detail"), QStringLiteral("recettes_supprimees_synthese"), QStringLiteral("avances_periode"),
            QStringLiteral("ventes_client")};
}

// Gives nothing for an unknown name and also for a known one with the wrong number of parameters,
// so that no query runs with unbound values.
std::optional<QString> requetes_rapports::sql(const QString& nom, int p)
{
    const QString supp = QStringLiteral("delete_user, delete_time, ");
    const QString parProduit = QStringLiteral("produit"), parRecette = QStringLiteral("facture, client, produit");
    if (nom == QLatin1String("avances_periode")) {
        if (p != 4) return std::nullopt;
        return QStringLiteral("SELECT montant, date_operation, client, facture, devise FROM journaliers WHERE idm = ?1 AND ") +
               filtreBranche + QStringLiteral(" AND substr(date_operation, 1, 10) BETWEEN ?3 AND ?4 AND status = '0'");
    }
    if (nom == QLatin1String("ventes_client")) {
        if (p != 5) return std::nullopt;
        // The parameters differ from the other reports: ?3 is the client, and "%" has no special
        // meaning for the branch. The end is exclusive and compared with the full stored date, so
        // the last day counts in full only when ?5 is the day after it.
        return QStringLiteral("SELECT produit, %1 AS qte, pv, remise, %1 * %2 - %3 AS total_pv, devise, date_operation FROM ventes "
                              "WHERE status = '0' AND idm = ?1 AND id_suc = ?2 AND client = ?3 AND date_operation >= ?4 "
                              "AND date_operation < ?5 ORDER BY date_operation DESC")
            .arg(q, n("pv"), n("remise"));
    }
    if (p != 4 && p != 5) return std::nullopt;
    if (nom == QLatin1String("ventes_detail")) return venteSelect(colonnesDetail(), "0", p);
    if (nom == QLatin1String("ventes_synthese")) return venteSelect(colonnesSynthese(), "0", p, parProduit);
    if (nom == QLatin1String("recettes_detail")) return venteSelect(colonnesRecettesDetail(), "0", p);
    if (nom == QLatin1String("recettes_synthese")) return venteSelect(colonnesRecettesSynthese(), "0", p, parRecette);
    // The deleted reports reuse the same columns with status '1' and put who deleted the line, and
    // when, in front.
    if (nom == QLatin1String("ventes_supprimees_detail")) return venteSelect(supp + colonnesDetail(), "1", p);
    if (nom == QLatin1String("ventes_supprimees_synthese")) return venteSelect(supp + colonnesSynthese(), "1", p, parProduit);
    if (nom == QLatin1String("recettes_supprimees_detail")) return venteSelect(supp + colonnesRecettesDetail(), "1", p);
    if (nom == QLatin1String("recettes_supprimees_synthese")) return venteSelect(supp + colonnesRecettesSynthese(), "1", p, parRecette);
    return std::nullopt;
}

RequeteSql requeteCategories(const QString& idm, const QString& idSuc, const QString& debut, const QString& fin)
{
    // One name per category number, so that a category stored twice does not count its sales twice.
    RequeteSql r;
    // With a plain join, a sale of 100 whose category number is stored twice would count as 200;
    // the subquery leaves one row per number, so it stays 100. The LEFT JOIN keeps the sales whose
    // category is not found, under 'Catégorie inconnue'.
    r.sql = QStringLiteral(
        "SELECT COALESCE(c.categorie, 'Catégorie inconnue') AS categorie_nom, COALESCE(NULLIF(v.devise, ''), 'FC') AS devise, "
        "SUM(v.tot_pv) AS total FROM ventes v LEFT JOIN (SELECT id_enligne, MIN(categorie) AS categorie FROM categories "
        "GROUP BY id_enligne) c ON v.id_categorie = c.id_enligne WHERE v.status = '0' AND v.idm = ?");
    r.args << idm;
    // An empty branch adds no condition. The value is appended together with its question mark,
    // between idm and the two days, since the binding goes by position.
    if (!idSuc.isEmpty()) {
        r.sql += QStringLiteral(" AND v.id_suc = ?");
        r.args << idSuc;
    }
    // date() drops the time on both sides, so the last day is included up to its end.
    r.sql += QStringLiteral(" AND date(v.date_operation) BETWEEN date(?) AND date(?) GROUP BY categorie_nom, devise ORDER BY categorie_nom, devise");
    r.args << debut << fin;
    return r;
}

namespace requetes_analyse {
RequeteSql annees(const QString& idm)
{
    return {QStringLiteral("SELECT DISTINCT substr(date_operation,1,4) AS y FROM ventes WHERE idm=? AND status='0' AND date_operation "
                           "IS NOT NULL AND date_operation!='' ORDER BY y DESC"),
            {idm}};
}

RequeteSql devises(const QString& idm)
{
    return {QStringLiteral("SELECT DISTINCT devise FROM ventes WHERE idm=? AND status='0' AND devise IS NOT NULL AND devise!='' "
                           "ORDER BY devise"),
            {idm}};
}

namespace {
// The year's bounds on the day part, so that the 31st of December counts at any hour.
RequeteSql conditionsAnnee(const QString& idm, const QString& annee, const QString& idSuc, const QString& devise)
{
    // sql holds only the conditions here; the callers put SELECT in front and GROUP BY behind.
    // Those parts contain no question mark, so the values stay in order.
    RequeteSql c{QStringLiteral("idm=? AND status='0' AND substr(date_operation,1,10)>=? AND substr(date_operation,1,10)<=?"),
                 {idm, annee + QStringLiteral("-01-01"), annee + QStringLiteral("-12-31")}};
    if (!idSuc.isEmpty()) {
        c.sql += QStringLiteral(" AND id_suc=?");
        c.args << idSuc;
    }
    if (!devise.isEmpty()) {
        c.sql += QStringLiteral(" AND devise=?");
        c.args << devise;
    }
    return c;
}
}

RequeteSql tendanceVentes(const QString& idm, const QString& annee, const QString& idSuc, const QString& devise, const QString& barcode)
{
    RequeteSql c = conditionsAnnee(idm, annee, idSuc, devise);
    if (!barcode.isEmpty()) {
        c.sql += QStringLiteral(" AND barcode=?");
        c.args << barcode;
    }
    // Characters 6 and 7 of the date are the month, and the cast turns "03" into 3. A month
    // without sales gives no row rather than a zero.
    c.sql = QStringLiteral("SELECT CAST(substr(date_operation,6,2) AS INTEGER) AS m, devise, SUM(CAST(tot_pv AS REAL)-CAST(COALESCE(remise,0) "
                           "AS REAL)) AS ca, SUM(CAST(qte AS REAL)) AS qte FROM ventes WHERE ") +
            c.sql + QStringLiteral(" GROUP BY m, devise");
    return c;
}

RequeteSql tendanceEncaissements(const QString& idm, const QString& annee, const QString& idSuc, const QString& devise)
{
    RequeteSql c = conditionsAnnee(idm, annee, idSuc, devise);
    // Same shape as tendanceVentes, m, devise and ca, but summed from the amounts in journaliers
    // and without a quantity.
    c.sql = QStringLiteral("SELECT CAST(substr(date_operation,6,2) AS INTEGER) AS m, devise, SUM(CAST(montant AS REAL)) AS ca FROM "
                           "journaliers WHERE ") +
            c.sql + QStringLiteral(" GROUP BY m, devise");
    return c;
}

RequeteSql parCategorie(const QString& idm, const QString& annee, int mois, const QString& devise, const QString& idSuc)
{
    // The month is padded to two digits, as in the stored dates: 3 becomes "-03%", whereas "-3%"
    // would match no line.
    RequeteSql c{QStringLiteral("v.idm=? AND v.status='0' AND v.date_operation LIKE ?"),
                 {idm, annee + QLatin1Char('-') + QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0')) + QLatin1Char('%')}};
    if (!devise.isEmpty()) {
        c.sql += QStringLiteral(" AND v.devise=?");
        c.args << devise;
    }
    if (!idSuc.isEmpty()) {
        c.sql += QStringLiteral(" AND v.id_suc=?");
        c.args << idSuc;
    }
    // The name falls back to the category's identifier, then to 'Autre'. HAVING drops the groups
    // whose sum is zero or negative.
    c.sql = QStringLiteral("SELECT COALESCE(c.categorie, NULLIF(v.id_categorie, ''), 'Autre') AS cat, v.devise AS devise, SUM(CAST(v.tot_pv AS "
                           "REAL)-CAST(COALESCE(v.remise,0) AS REAL)) AS val FROM ventes v LEFT JOIN categories c ON c.idm=v.idm AND "
                           "(c.id_enligne=v.id_categorie OR CAST(c.id AS TEXT)=v.id_categorie) WHERE ") +
            c.sql + QStringLiteral(" GROUP BY cat, devise HAVING val>0 ORDER BY val DESC");
    return c;
}

RequeteSql produits(const QString& idm, const QString& recherche, int offset)
{
    RequeteSql c{QStringLiteral("idm=? AND status='0'"), {idm}};
    const QString r = recherche.trimmed();
    if (!r.isEmpty()) {
        // The brackets keep the OR inside the search; without them a barcode match would bypass
        // the idm and status conditions. The pattern is bound twice, once per question mark.
        c.sql += QStringLiteral(" AND (produit LIKE ? OR barcode LIKE ?)");
        c.args << QLatin1Char('%') + r + QLatin1Char('%') << QLatin1Char('%') + r + QLatin1Char('%');
    }
    c.sql = QStringLiteral("SELECT barcode, produit FROM produits WHERE ") + c.sql +
            QStringLiteral(" ORDER BY produit COLLATE NOCASE LIMIT ? OFFSET ?");
    // Pages of 25 products: offset 0 gives the first page, 25 the second. These two values come
    // last, as LIMIT and OFFSET close the query.
    c.args << 25 << offset;
    return c;
}
}

QCoro::Task<Lignes> SourceRapportsLocale::requete(QString nom, QStringList parametres)
{
    // The number of values selects the form of the query: a fifth one adds the user filter where
    // the report allows it.
    const auto s = requetes_rapports::sql(nom, int(parametres.size()));
    if (!s) throw std::runtime_error(QStringLiteral("Rapport inconnu : %1").arg(nom).toStdString());
    co_await _db.init();
    QVariantList args;
    // The position in the list decides the parameter: the first value is bound to ?1, the second
    // to ?2.
    for (const auto& x : parametres) args << x;
    co_return _db.rawQuery(*s, args);
}

QCoro::Task<Lignes> SourceRapportsServeur::requete(QString nom, QStringList parametres)
{
    // The values travel as one form field holding a JSON array, in the same order as for the local
    // query.
    const QByteArray params = QJsonDocument(QJsonArray::fromStringList(parametres)).toJson(QJsonDocument::Compact);
    const ReponseApi r = co_await ApiHttp::instance().postLecture(
        QString::fromLatin1(script), champsDe("action", "query", "nom_rapport", nom, "params", QString::fromUtf8(params)),
        std::chrono::seconds(25));
    if (!r.ok) throw std::runtime_error(r.erreur.toStdString());
    if (!r.jsonValide) throw std::runtime_error("Réponse illisible du serveur");
    // The server's own message comes first; _repli is used only when it sends none.
    if (!r.succes()) throw std::runtime_error((r.message().isEmpty() ? _repli : r.message()).toStdString());
    // The columns to hold as numbers. The server may send them as text, while the local SQL
    // computes its amounts as numbers; converting them here lets the reader of the rows treat both
    // sources alike.
    static const QStringList numeriques = {"qte", "pa", "pv", "remise", "tva", "tot_pa", "tot_pv", "tot_pv_base", "montant",
                                           "profit", "qte_vente", "qte_par_gros", "pv_gros", "total", "total_pv"};
    Lignes lignes;
    for (const QJsonValue& v : r.json.value(QStringLiteral("data")).toArray()) {
        QVariantMap l = v.toObject().toVariantMap();
        for (const QString& k : numeriques) {
            auto it = l.find(k);
            // Only texts are converted: "12.5" becomes 12.5, while a value that is already a
            // number, or null, is left as it came.
            if (it != l.end() && it->typeId() == QMetaType::QString) *it = nombres::lireNombreStrict(*it);
        }
        lignes.append(l);
    }
    co_return lignes;
}
}
