// Sales reports, category and per-client reports, and the dashboard's sales analytics. The
// server runs the devices' own fixed statements over the rows it received, so both give the
// same figures; a report name outside the fixed table is refused.
#include "historique/requetes_rapports.h"
#include "scripts_factures.h"
#include "scripts_stock.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace demo {
namespace scripts_rapports {

// Builds one select item per name, taken from the JSON text in `donnees`. The cast gives one text
// form whether a row holds 5 or "5", and a key the row lacks reads as NULL. Names go into the SQL
// unquoted, so callers must pass plain identifiers, as the fixed lists in vues do.
QString colonnesJson(const QStringList& colonnes)
{
    QStringList c;
    for (const QString& x : colonnes)
        c << QStringLiteral("CAST(json_extract(donnees, '$.%1') AS TEXT) AS %1").arg(x);
    return c.join(QStringLiteral(", "));
}

// The received rows as the tables the statements name.
QString vues(zolt::SqliteDb& db)
{
    // A statement can read only the columns named here, so one that needs another field of the
    // received rows needs it added to this list first.
    static const QStringList ventes = {"id", "idm", "id_suc", "date_operation", "status", "id_user", "produit", "qte", "qte_vente", "pa",
                                       "pv", "remise", "tva", "heure", "client", "facture", "devise", "unite_vente", "delete_user",
                                       "delete_time", "tot_pv", "tot_pa", "id_categorie", "barcode"};
    static const QStringList journaliers = {"idm", "id_suc", "date_operation", "status", "montant", "client", "facture", "devise"};
    // The categories table may not exist yet, and a statement that read it would then fail to
    // prepare. In that case the fallback below offers the same four columns with no rows, so joins
    // on it still work and find nothing.
    const bool categories = !db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'srv_categories'")).isEmpty();
    // The text ends with a space and has no final SELECT, because executer puts the report's
    // statement straight after it. That statement must therefore not open with a WITH of its own.
    return QStringLiteral("WITH ventes AS (SELECT ") + colonnesJson(ventes) +
           QStringLiteral(" FROM lignes_recues WHERE nom_table = 'ventes'), journaliers AS (SELECT ") + colonnesJson(journaliers) +
           QStringLiteral(" FROM lignes_recues WHERE nom_table = 'journaliers'), categories AS (") +
           (categories ? QStringLiteral("SELECT id, CAST(id AS TEXT) AS id_enligne, categorie, idm FROM srv_categories WHERE status = '0'")
                       : QStringLiteral("SELECT NULL AS id, NULL AS id_enligne, NULL AS categorie, NULL AS idm WHERE 0")) +
           QStringLiteral("), produits AS (SELECT barcode, produit, idm, status FROM srv_produits) ");
}

zolt::Lignes executer(ServeurDemo& s, const QString& sql, const QVariantList& args)
{
    lignes_recues::lire(s, QStringLiteral("ventes"), QString());   // makes the store of received rows when missing
    auto& db = stock::base(s);
    // The prefix from vues holds no placeholder, so args match the question marks of sql one to
    // one.
    return db.query(vues(db) + sql, args);
}

// Keys each object by the statement's column names or aliases, which makes those aliases part of
// the answer's format. No rows gives an empty array.
QJsonArray versJson(const zolt::Lignes& lignes)
{
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    return a;
}

Reponse succes(const QJsonArray& data) { return Reponse::json({{"status", "success"}, {"data", data}}); }

Reponse rapportVentes(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    if (action == QLatin1String("get_caissiers")) {
        const QString idm = r.champ(QStringLiteral("idm"));
        if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
        auto& db = s.stockage();
        // Without an accounts table there are no cashiers to list: the answer is a success with
        // empty data instead of an SQL failure.
        if (db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'comptes'")).isEmpty()) return succes({});
        return succes(versJson(db.query(QStringLiteral("SELECT nom, email FROM comptes WHERE idm = ? ORDER BY id"), {idm})));
    }
    if (action == QLatin1String("query")) {
        // Empty or malformed text parses to a null document, which is not an array and is refused
        // below. "[]" is accepted and means a report without parameters.
        const QJsonDocument p = QJsonDocument::fromJson(r.champ(QStringLiteral("params")).toUtf8());
        if (!p.isArray()) return Reponse::erreur(QStringLiteral("Paramètres invalides"));
        QVariantList args;
        for (const QJsonValue& v : p.array()) {
            // One value that is not a string refuses the whole request: ["12", 3] fails where
            // ["12", "3"] passes.
            if (!v.isString()) return Reponse::erreur(QStringLiteral("Paramètres invalides"));
            args << v.toString();
        }
        // The request supplies a name and values, never SQL. The number of values goes into the
        // lookup with the name, and an empty result means no statement to run.
        const auto sql = zolt::requetes_rapports::sql(r.champ(QStringLiteral("nom_rapport")), int(args.size()));
        if (!sql) return Reponse::erreur(QStringLiteral("Rapport inconnu"));
        return succes(versJson(executer(s, *sql, args)));
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse rapportCategorie(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("action")) != QLatin1String("get_categorie")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // Only the merchant is required here; the branch and the two dates are passed on as they came,
    // even empty. The SQL and its arguments come back as a pair and must be run together.
    const auto q = zolt::requeteCategories(idm, r.champ(QStringLiteral("id_suc")), r.champ(QStringLiteral("date_debut")),
                                           r.champ(QStringLiteral("date_fin")));
    return succes(versJson(executer(s, q.sql, q.args)));
}

Reponse analyse(const Requete& r, ServeurDemo& s)
{
    namespace q = zolt::requetes_analyse;
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // Runs a prepared statement with its own arguments and gives the rows as JSON, so the actions
    // below differ only in the query they choose.
    const auto lancer = [&](const zolt::RequeteSql& x) { return versJson(executer(s, x.sql, x.args)); };
    if (action == QLatin1String("years")) return succes(lancer(q::annees(idm)));
    if (action == QLatin1String("devises")) return succes(lancer(q::devises(idm)));
    if (action == QLatin1String("trend")) {
        const QString annee = r.champ(QStringLiteral("annee")), suc = r.champ(QStringLiteral("id_suc")),
                      devise = r.champ(QStringLiteral("devise")), barcode = r.champ(QStringLiteral("barcode"));
        QJsonArray data = lancer(q::tendanceVentes(idm, annee, suc, devise, barcode));
        // Without a product the month also counts the payments recorded in the journal.
        if (barcode.isEmpty()) {
            // Adds the payments to the sales by month and currency. Sales of 100 and payments of
            // 40 for month 3 in one currency give a `ca` of 140 with `qte` unchanged.
            for (const QJsonValue& e : lancer(q::tendanceEncaissements(idm, annee, suc, devise))) {
                const QJsonObject o = e.toObject();
                bool trouve = false;
                // Iterating by QJsonValueRef lets the assignment below write into data. x is a
                // copy, so without that assignment the new total would be lost.
                for (QJsonValueRef v : data) {
                    QJsonObject x = v.toObject();
                    // Months are compared as text, so 3 and "3" are the same month. Currencies are
                    // compared as JSON values.
                    if (x.value("m").toVariant().toString() == o.value("m").toVariant().toString() && x.value("devise") == o.value("devise")) {
                        x["ca"] = x.value("ca").toVariant().toDouble() + o.value("ca").toVariant().toDouble();
                        v = x;
                        trouve = true;
                    }
                }
                // A month with payments but no sales gets its own row with a quantity of 0, placed
                // after the sales rows whatever its month.
                if (!trouve) data.append(QJsonObject{{"m", o.value("m")}, {"devise", o.value("devise")}, {"ca", o.value("ca")}, {"qte", 0}});
            }
        }
        return succes(data);
    }
    if (action == QLatin1String("pie")) {
        // Text that is not a number converts to 0, so the range check below refuses it along with
        // 13 or -1.
        const int mois = r.champ(QStringLiteral("mois")).toInt();
        if (mois < 1 || mois > 12) return Reponse::erreur(QStringLiteral("Mois invalide"));
        return succes(lancer(q::parCategorie(idm, r.champ(QStringLiteral("annee")), mois, r.champ(QStringLiteral("devise")),
                                             r.champ(QStringLiteral("id_suc")))));
    }
    // A negative or unreadable offset becomes 0: "-20" starts at the first product, "40" stays 40.
    if (action == QLatin1String("products"))
        return succes(lancer(q::produits(idm, r.champ(QStringLiteral("q")), std::max(0, r.champ(QStringLiteral("offset")).toInt()))));
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_rapport_ventes.php"), rapportVentes);
    s.route(QStringLiteral("/zolt/mob/api_rapport_categorie.php"), rapportCategorie);
    s.route(QStringLiteral("/zolt/mob/api_dashboard_analytics.php"), analyse);
});
}
}
