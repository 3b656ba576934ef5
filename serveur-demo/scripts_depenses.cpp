// The expenses ledger on the server: reads, cancellations and single adds of expenses, the
// direct upload of a device's pending expenses (kept once per merchant and row key), the
// merchant's expense categories, its workers and the exchange desk's cash movements. Every row
// lives in the generic row store the synchronisation uses, so the pulls see them too.
#include "scripts_depenses.h"
#include "scripts_sync.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

namespace demo::depenses {
namespace {

// Serves the expense, category, exchange desk and budget requests from the generic row store. Each
// handler checks its fields, reads the merchant's rows with `lignesStockees`, filters them in
// memory and writes whole rows back with `stockerLignes`. Status "0" marks a live row; cancelling
// or deleting changes the status and leaves the row in place. Values may arrive as JSON text or
// numbers, so comparisons go through `depTexte`, which gives both the same text.
QString depTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A whole number is printed without decimals, so a status stored as 0 equals "0" and an
        // `id_suc` of 3 equals "3". Other numbers take 17 significant digits, enough to read the
        // same double back.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

Reponse depSucces(const QJsonArray& data)
{
    return Reponse::json(QJsonObject{{"status", "success"}, {"data", data}});
}

Reponse depSucces(const QString& message)
{
    return Reponse::json(QJsonObject{{"status", "success"}, {"message", message}});
}

// The live expenses of the merchant (and branch when given) whose day lies in the period.
QJsonArray depDeLaPeriode(ServeurDemo& s, const Requete& r, bool avecSuccursale)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc");
    const QDate debut = QDate::fromString(r.champ("date_debut"), "yyyy-MM-dd"), fin = QDate::fromString(r.champ("date_fin"), "yyyy-MM-dd");
    // Branch names are loaded just for the report; the list and the budget skip that read.
    QHash<QString, QString> noms;
    if (avecSuccursale)
        for (const auto& o : lignesStockees(s, "succursal", idm)) noms.insert(depTexte(o.value("id_suc")), depTexte(o.value("nom_succursal")));
    QJsonArray r2;
    for (QJsonObject o : lignesStockees(s, "depenses", idm)) {
        // A row without a status gives an empty text here and is left out, as a cancelled one is.
        if (depTexte(o.value("status")) != "0") continue;
        if (!idSuc.isEmpty() && depTexte(o.value("id_suc")) != idSuc) continue;
        // Cutting to ten characters drops a time of day: "2024-03-31 18:45:00" counts as
        // 2024-03-31, so the whole last day of the period is included. A row whose date cannot be
        // read is skipped.
        const QDate jour = QDate::fromString(depTexte(o.value("date_operation")).left(10), "yyyy-MM-dd");
        if (!jour.isValid() || jour < debut || jour > fin) continue;
        // Written on the loop's own copy: the name goes out with the answer and is not stored. A
        // branch that is not known gives an empty name.
        if (avecSuccursale) o.insert("succursale", noms.value(depTexte(o.value("id_suc"))));
        r2.append(o);
    }
    return r2;
}

Reponse apiDepenses(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (action == "get_depenses" || action == "get_report") {
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        QJsonArray lignes = depDeLaPeriode(s, r, action == "get_report");
        // Newest first for the list; by currency for the report.
        QList<QJsonObject> tri;
        for (const auto& v : lignes) tri << v.toObject();
        // The stable sort keeps rows of one currency in the order the store gave them.
        if (action == "get_report")
            std::stable_sort(tri.begin(), tri.end(), [](const QJsonObject& a, const QJsonObject& b) { return depTexte(a.value("devise")) < depTexte(b.value("devise")); });
        else
            std::reverse(tri.begin(), tri.end());
        QJsonArray data;
        for (const auto& o : tri) data.append(o);
        return depSucces(data);
    }
    if (action == "update_status") {
        const qint64 id = r.champ("id").toLongLong();
        // The row is found by the number the server gave it.
        QJsonObject trouvee;
        QString sonIdm;
        for (const auto& l : s.stockage().query("SELECT idm FROM sync_lignes WHERE rowid = ? AND tbl = 'depenses'", {id}))
            sonIdm = l.value("idm").toString();
        // The query above gives just the merchant. The row is read again as an object so that it
        // can be written back with all its columns; if the number is unknown, nothing is found and
        // the request is refused.
        for (const auto& o : lignesStockees(s, "depenses", sonIdm))
            if (o.value("id").toVariant().toLongLong() == id) trouvee = o;
        if (trouvee.isEmpty()) return Reponse::erreur("Dépense introuvable");
        // Without a status in the request the expense is cancelled ("1"). The sender supplies the
        // deletion's user and time; the server's clock is not used.
        trouvee.insert("status", r.champ("status", "1"));
        trouvee.insert("delete_user", r.champ("delete_user"));
        trouvee.insert("delete_time", r.champ("delete_time"));
        stockerLignes(s, "depenses", sonIdm, {trouvee});
        return depSucces(QStringLiteral("Dépense annulée"));
    }
    if (action == "add_depense") {
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        QJsonObject o;
        // Every field sent except `action` becomes a column, so a column added on the devices is
        // kept without a change here.
        for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
            if (it.key() != "action") o.insert(it.key(), it.value());
        // Replaces the text copied by the loop with a number, so it has to come after it.
        o.insert("montant", r.champ("montant").toDouble());
        o.insert("etat", "ok");
        // A key already used is refused even if its expense was cancelled, since the status is not
        // tested. `syncDepenses` does the opposite and lets the same key replace the row.
        for (const auto& e : lignesStockees(s, "depenses", idm))
            if (depTexte(e.value("iu")) == depTexte(o.value("iu"))) return Reponse::erreur("Numéro de bon déjà utilisé");
        stockerLignes(s, "depenses", idm, {o});
        return depSucces(QStringLiteral("Dépense enregistrée"));
    }
    if (action == "get_travailleurs") {
        QJsonArray data;
        for (const auto& o : lignesStockees(s, "travailleurs", idm))
            if (depTexte(o.value("status")) == "0") data.append(QJsonObject{{"nom", o.value("nom")}, {"iu", o.value("iu")}});
        return depSucces(data);
    }
    return Reponse::erreur("Action inconnue : " + action);
}

// A device's pending expenses: each row is kept once per merchant and row key; a row sent again
// replaces the one kept (a cancellation arrives that way).
Reponse syncDepenses(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur("idm manquant");
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ("depenses").toUtf8());
    // Unreadable text and a JSON object are both refused; an empty array passes and reports 0
    // rows.
    if (!doc.isArray()) return Reponse::erreur("Données illisibles");
    QList<QJsonObject> lignes;
    for (const auto& v : doc.array()) {
        QJsonObject o = v.toObject();
        o.insert("etat", "ok");
        lignes << o;
    }
    // Stored in one call after the loop, so the count in the answer is that of the rows sent,
    // including those that replaced an earlier copy.
    stockerLignes(s, "depenses", idm, lignes);
    return depSucces(QString::number(lignes.size()) + QStringLiteral(" dépense(s) reçue(s)"));
}

Reponse apiCategories(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur("idm manquant");
    if (action == "get") {
        QJsonArray data;
        for (const auto& o : lignesStockees(s, "categories_depenses", idm))
            if (depTexte(o.value("status")) == "0") data.append(o);
        return depSucces(data);
    }
    if (action == "add") {
        const QString libelle = r.champ("libelle").trimmed();
        if (libelle.isEmpty()) return Reponse::erreur("Libellé manquant");
        // Compared without regard to case and against live categories alone: "transport" is
        // refused while "Transport" exists, but the name can be taken again once that one is
        // deleted.
        for (const auto& o : lignesStockees(s, "categories_depenses", idm))
            if (depTexte(o.value("status")) == "0" && depTexte(o.value("libelle")).compare(libelle, Qt::CaseInsensitive) == 0)
                return Reponse::erreur("Cette catégorie existe déjà.");
        stockerLignes(s, "categories_depenses", idm,
                      {QJsonObject{{"iu", r.champ("iu")}, {"libelle", libelle}, {"type_defaut", r.champ("type_defaut", "Charge")}, {"idm", idm},
                                   {"status", "0"}}});
        return depSucces(QStringLiteral("Catégorie ajoutée"));
    }
    if (action == "delete") {
        for (QJsonObject o : lignesStockees(s, "categories_depenses", idm))
            if (depTexte(o.value("iu")) == r.champ("iu")) {
                // The category is marked and stored again under its key, so later reads of the
                // table still find the row. An unknown key changes nothing and still gets the
                // success answer.
                o.insert("status", "1");
                stockerLignes(s, "categories_depenses", idm, {o});
            }
        return depSucces(QStringLiteral("Catégorie supprimée"));
    }
    return Reponse::erreur("Action inconnue : " + action);
}

Reponse apiCaisseChange(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur("idm manquant");
    if (action == "get_soldes") {
        // Balances are not stored: they are added up from the cashier's live movements at each
        // request, and the map returns them sorted by currency.
        QMap<QString, double> soldes;
        for (const auto& o : lignesStockees(s, "caisse_change", idm)) {
            if (depTexte(o.value("status")) != "0" || depTexte(o.value("id_suc")) != r.champ("id_suc") ||
                depTexte(o.value("caissier_iu")) != r.champ("caissier_iu"))
                continue;
            const double m = depTexte(o.value("montant")).toDouble();
            // With 100 in and 30 out in one currency the balance is 70. A movement with another
            // `sens` adds 0, but its currency still appears in the answer.
            soldes[depTexte(o.value("devise"))] += depTexte(o.value("sens")) == "entree" ? m : depTexte(o.value("sens")) == "sortie" ? -m : 0;
        }
        QJsonArray data;
        for (auto it = soldes.cbegin(); it != soldes.cend(); ++it) data.append(QJsonObject{{"devise", it.key()}, {"solde", it.value()}});
        return depSucces(data);
    }
    if (action == "add_mouvement") {
        QJsonObject o;
        // `action` and `check_funds` belong to the request and are kept out of the stored row.
        for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
            if (it.key() != "action" && it.key() != "check_funds") o.insert(it.key(), it.value());
        stockerLignes(s, "caisse_change", idm, {o});
        return depSucces(QStringLiteral("Mouvement enregistré"));
    }
    return Reponse::erreur("Action inconnue : " + action);
}

// The amounts spent per category and currency over the period, both days included.
Reponse apiBudget(const Requete& r, ServeurDemo& s)
{
    if (r.champ("action") != "get_budget") return Reponse::erreur("Action inconnue : " + r.champ("action"));
    QMap<QPair<QString, QString>, double> sommes;
    for (const auto& v : depDeLaPeriode(s, r, false)) {
        const QJsonObject o = v.toObject();
        // The currency is part of the key because amounts in different currencies cannot be added:
        // one category spent in two currencies gives two totals.
        sommes[qMakePair(depTexte(o.value("categorie")), depTexte(o.value("devise")))] += depTexte(o.value("montant")).toDouble();
    }
    QJsonArray data;
    for (auto it = sommes.cbegin(); it != sommes.cend(); ++it)
        data.append(QJsonObject{{"categorie", it.key().first}, {"devise", it.key().second}, {"total", it.value()}});
    return depSucces(data);
}

Inscription inscription([](ServeurDemo& s) {
    s.route("/zolt/mob/api_depenses.php", apiDepenses);
    s.route("/zolt/mob/sync_depenses.php", syncDepenses);
    s.route("/zolt/mob/api_categories_depenses.php", apiCategories);
    s.route("/zolt/mob/api_caisse_change.php", apiCaisseChange);
    s.route("/zolt/mob/api_budget_depenses.php", apiBudget);
});
}

// Declared in the header, hence outside the unnamed namespace. `get_travailleurs` lists the rows
// whose status is "0", so workers stored here need that status to be seen.
void stockerTravailleurs(ServeurDemo& s, const QString& idm, const QList<QJsonObject>& travailleurs)
{
    stockerLignes(s, "travailleurs", idm, travailleurs);
}
}
