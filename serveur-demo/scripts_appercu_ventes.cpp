// The checkout's script (cart, totals, invoice count, customers, loyalty, recording of the sale),
// the mobile-money payment gateway, and the period downloads of sales and payments.
#include "scripts_appercu_ventes.h"
#include "scripts_factures.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <cmath>

namespace demo {

namespace scripts_appercu {
// SQL NULL and a column the row lacks both come out as an empty string, so the comparisons below
// need no separate test for a missing value.
QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Reads through text so that a JSON number, "12.5" and " 12,50 " all give a number. Empty or
// unreadable input counts as 0, which lets the sums below run over incomplete rows.
double nombre(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

// Creates the three tables on the way to the database, so the code that reads or writes them must
// come through here rather than through stockage(). IF NOT EXISTS makes the repeated calls
// harmless.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    // The key is unique per action, not overall: the same `cle` may serve one add_vente and one
    // upsert_client_vente, each with its own kept answer.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS appercu_cles (action TEXT NOT NULL, cle TEXT NOT NULL, reponse TEXT NOT NULL, "
                           "PRIMARY KEY (action, cle))"));
    // `verifications` counts the status requests received for the payment, and `donnees` keeps the
    // payment request as JSON for paiementPasserelleConfirme.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS passerelle_paiements (id TEXT PRIMARY KEY, verifications INTEGER NOT NULL DEFAULT 0, "
                           "donnees TEXT NOT NULL)"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS passerelle_reglages (cle TEXT PRIMARY KEY, valeur TEXT)"));
    return db;
}

// The fallback applies only when no row exists. A row with an empty value is returned as empty,
// which is how an empty refusal reason switches refusals off.
QString reglage(ServeurDemo& s, const QString& cle, const QString& repli)
{
    const auto l = base(s).query(QStringLiteral("SELECT valeur FROM passerelle_reglages WHERE cle = ?"), {cle});
    return l.isEmpty() ? repli : l.first().value(QStringLiteral("valeur")).toString();
}

void ecrireReglage(ServeurDemo& s, const QString& cle, const QString& valeur)
{
    base(s).execute(QStringLiteral("INSERT OR REPLACE INTO passerelle_reglages (cle, valeur) VALUES (?, ?)"), {cle, valeur});
}

// The extra keys are inserted after `status`, so a key of that name in `plus` would replace
// "success".
Reponse succes(const QJsonObject& plus = {})
{
    QJsonObject o{{"status", "success"}};
    for (auto it = plus.begin(); it != plus.end(); ++it) o.insert(it.key(), it.value());
    return Reponse::json(o);
}

// A row key applied once: a repeat answers what the first time answered and changes nothing.
std::optional<QByteArray> dejaApplique(ServeurDemo& s, const QString& action, const QString& cle)
{
    // Without a key a repeat cannot be recognised, so the caller goes on and applies the request
    // each time.
    if (cle.isEmpty()) return std::nullopt;
    const auto l = base(s).query(QStringLiteral("SELECT reponse FROM appercu_cles WHERE action = ? AND cle = ?"), {action, cle});
    if (l.isEmpty()) return std::nullopt;
    return l.first().value(QStringLiteral("reponse")).toString().toUtf8();
}

// Second half of dejaApplique: called once the write is done, it keeps the reply's body under the
// key and hands the reply back, so a branch can end with it. Error replies returned earlier are
// not kept, and the same key can be sent again after them.
Reponse retenir(ServeurDemo& s, const QString& action, const QString& cle, const Reponse& r)
{
    if (!cle.isEmpty())
        base(s).execute(QStringLiteral("INSERT OR REPLACE INTO appercu_cles (action, cle, reponse) VALUES (?, ?, ?)"),
                        {action, cle, QString::fromUtf8(r.corps)});
    return r;
}

// Lines of open carts, those with status "3". An empty `suc` takes every branch and an empty
// `colonne` every cart, but a named column with an empty `valeur` still filters: it keeps the
// lines where that column is empty.
QList<QVariantMap> panier(ServeurDemo& s, const QString& idm, const QString& suc, const QString& colonne, const QString& valeur)
{
    QList<QVariantMap> r;
    for (const auto& v : lignes_recues::lire(s, QStringLiteral("ventes"), idm)) {
        if (texte(v.value("status")) != QLatin1String("3") || (!suc.isEmpty() && texte(v.value("id_suc")) != suc)) continue;
        if (!colonne.isEmpty() && texte(v.value(colonne)) != valeur) continue;
        r << v;
    }
    // The cash register keeps its open carts in a table of its own: a user's cart holds them too.
    if (colonne == QLatin1String("facture")) {
        // This table is not among those base() creates, so its presence is checked before the
        // SELECT names it. Lookups by table number or over all carts read `ventes` alone.
        auto& db = s.stockage();
        if (db.scalaire(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'caisse_paniers'")).toInt() > 0)
            for (const auto& l : db.query(QStringLiteral("SELECT donnees FROM caisse_paniers WHERE idm = ?1 AND (?2 = '' OR id_suc = ?2) "
                                                         "AND facture = ?3 ORDER BY rang"),
                                          {idm, suc, valeur}))
                r << QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toString().toUtf8()).object().toVariantMap();
    }
    return r;
}

// One-row form of stocker. The updates below read a row, change some columns and pass the whole
// row back, so the untouched columns go with it.
void ecrire(ServeurDemo& s, const QString& table, const QString& idm, const QVariantMap& ligne)
{
    lignes_recues::stocker(s, table, idm, QJsonArray{QJsonObject::fromVariantMap(ligne)});
}

// One branch per action, each ending in its own return. The branches that carry an `iu` keep a
// fixed order: dejaApplique, then the write, then retenir. The updates without a key select rows
// by their current state or set a fixed value.
Reponse appercu(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    // A sale line sent whole names its merchant inside.
    const QJsonObject data = QJsonDocument::fromJson(r.champ(QStringLiteral("data")).toUtf8()).object();
    // toVariant() matters here: QJsonValue::toString() gives an empty string for a number, so a
    // merchant sent as a JSON number would look missing.
    const QString idm = r.champ(QStringLiteral("idm"), data.value(QStringLiteral("idm")).toVariant().toString());
    const QString suc = r.champ(QStringLiteral("idsuc"), r.champ(QStringLiteral("id_suc")));
    // Loyalty sums are let through because that branch reads across merchants; the others use
    // `idm` to choose or label their rows.
    if (idm.isEmpty() && action != QLatin1String("get_somme_points_fidelite"))
        return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));

    // Both actions differ only in the column searched and the field that gives its value. The
    // reply is a bare array without the `status` wrapper, [] for an empty cart.
    if (action == QLatin1String("get_ventes") || action == QLatin1String("get_ventes_table")) {
        const bool table = action == QLatin1String("get_ventes_table");
        QJsonArray a;
        for (const auto& v : panier(s, idm, suc, table ? QStringLiteral("tableid") : QStringLiteral("facture"),
                                    r.champ(table ? QStringLiteral("tableid") : QStringLiteral("facture"))))
            a.append(QJsonObject::fromVariantMap(v));
        return Reponse::brut(QJsonDocument(a).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
    }
    if (action == QLatin1String("get_totals_by_devise")) {
        const QString facture = r.champ(QStringLiteral("facture"));
        QMap<QString, double> t;
        // Sums each currency apart. Two lines in one currency, 100 + 18 tax - 10 discount and 50
        // with neither, give 158. With no invoice in the request the column name is passed empty
        // too, otherwise only lines without an invoice would match.
        for (const auto& v : panier(s, idm, suc, facture.isEmpty() ? QString() : QStringLiteral("facture"), facture))
            t[texte(v.value("devise"))] += nombre(v.value("tot_pv")) + nombre(v.value("tva")) - nombre(v.value("remise"));
        QJsonObject o;
        for (auto it = t.begin(); it != t.end(); ++it) o.insert(it.key(), it.value());
        return succes({{"totals", o}});
    }
    if (action == QLatin1String("get_count_factures")) {
        // A set, because an invoice has one row per line sold: three lines of F1 and one of F2
        // count as 2.
        QSet<QString> f;
        for (const auto& v : lignes_recues::lire(s, QStringLiteral("ventes"), idm))
            if (texte(v.value("status")) != QLatin1String("3") && (suc.isEmpty() || texte(v.value("id_suc")) == suc)) f.insert(texte(v.value("facture")));
        return succes({{"count", f.size()}});
    }
    if (action == QLatin1String("get_clients_by_name")) {
        const QString q = r.champ(QStringLiteral("query"));
        QJsonArray a;
        // The name ignores case, the phone is matched as typed. An empty query is contained in any
        // text, so it returns all the merchant's customers.
        for (const auto& c : lignes_recues::lire(s, QStringLiteral("clients"), idm))
            if (texte(c.value("client")).contains(q, Qt::CaseInsensitive) || texte(c.value("tel")).contains(q)) a.append(QJsonObject::fromVariantMap(c));
        return Reponse::brut(QJsonDocument(a).toJson(QJsonDocument::Compact), "application/json; charset=utf-8");
    }
    if (action == QLatin1String("get_somme_points_fidelite")) {
        // Only the name and the day reach the script: the demo sums the customer of every merchant.
        const QString client = r.champ(QStringLiteral("client")), depuis = r.champ(QStringLiteral("date_limite"));
        double entree = 0, sortie = 0;
        // Queries the table directly because lignes_recues::lire needs a merchant, and this
        // request may have none.
        for (const auto& l : base(s).query(QStringLiteral("SELECT donnees FROM lignes_recues WHERE nom_table = 'gestion_fidelite'"))) {
            const QVariantMap f = QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toString().toUtf8()).object().toVariantMap();
            if (texte(f.value("client")) != client || texte(f.value("status")) != QLatin1String("0")) continue;
            // The day is compared as text, which follows the calendar for yyyy-MM-dd dates; an
            // empty limit lets all earned points in. Spent points, on the next line, count
            // whatever their day.
            if (texte(f.value("type")) == QLatin1String("Entree") && texte(f.value("date_operation")).left(10) >= depuis) entree += nombre(f.value("point"));
            if (texte(f.value("type")) == QLatin1String("Sortie")) sortie += nombre(f.value("point"));
        }
        return succes({{"points_entree", entree}, {"points_sortie", sortie}});
    }
    if (action == QLatin1String("get_points_panier")) {
        // Product mode: the products' points are not kept by the demo, so each line earns its
        // own `point` column when it has one.
        const QString facture = r.champ(QStringLiteral("facture"));
        double pts = 0;
        // A line with 2 points and a quantity of 3 adds 6; one without a `point` column adds 0.
        for (const auto& v : panier(s, idm, suc, facture.isEmpty() ? QString() : QStringLiteral("facture"), facture))
            pts += nombre(v.value("point")) * nombre(v.value("qte"));
        return succes({{"totalpoint", pts}});
    }
    if (action == QLatin1String("add_vente")) {
        const QJsonObject& o = data;
        if (o.isEmpty()) return Reponse::erreur(QStringLiteral("Ligne de vente illisible."));
        // The key is the line's own `iu`, inside `data`, while the other actions take it from a
        // form field.
        const QString cle = o.value(QStringLiteral("iu")).toString();
        if (auto rep = dejaApplique(s, action, cle)) return Reponse::brut(*rep, "application/json; charset=utf-8");
        lignes_recues::stocker(s, QStringLiteral("ventes"), idm, QJsonArray{o});
        return retenir(s, action, cle, succes());
    }
    if (action == QLatin1String("insert_gestion_fidelite")) {
        const QString cle = r.champ(QStringLiteral("iu"));
        if (auto rep = dejaApplique(s, action, cle)) return Reponse::brut(*rep, "application/json; charset=utf-8");
        QVariantMap f;
        // Only these columns are copied from the request; a new one must be added to the list to
        // be stored.
        for (const char* c : {"client", "date_operation", "facture", "iu", "type", "user", "telephone", "idm", "id_suc"})
            f[QString::fromLatin1(c)] = r.champ(QString::fromLatin1(c));
        f["point"] = nombre(r.champ(QStringLiteral("point")));
        // Set here whatever the request says: "0" is the state get_somme_points_fidelite counts.
        f["status"] = "0";
        ecrire(s, QStringLiteral("gestion_fidelite"), idm, f);
        return retenir(s, action, cle, succes());
    }
    if (action == QLatin1String("update_gestion_fidelite_status")) {
        const QString client = r.champ(QStringLiteral("client"));
        // Iterates by copy so the row can be changed before it is written back. Moving from "0" to
        // "5" takes the points out of later sums, and a repeated request finds nothing left to
        // change.
        for (auto f : lignes_recues::lire(s, QStringLiteral("gestion_fidelite"), idm)) {
            if (texte(f.value("client")) != client || texte(f.value("status")) != QLatin1String("0")) continue;
            f["status"] = "5";
            ecrire(s, QStringLiteral("gestion_fidelite"), idm, f);
        }
        return succes();
    }
    if (action == QLatin1String("delete_ventes_by_status")) {
        const QString facture = r.champ(QStringLiteral("facture"));
        // The lines are not erased: status "1" takes them out of panier's selection, and
        // `delete_user` receives the request's `facture_ref`.
        for (auto v : panier(s, idm, suc, QStringLiteral("facture"), facture)) {
            v["status"] = "1";
            v["delete_user"] = r.champ(QStringLiteral("facture_ref"));
            ecrire(s, QStringLiteral("ventes"), idm, v);
        }
        return succes();
    }
    if (action == QLatin1String("insert_patient")) {
        const QString cle = r.champ(QStringLiteral("iu"));
        if (auto rep = dejaApplique(s, action, cle)) return Reponse::brut(*rep, "application/json; charset=utf-8");
        QVariantMap p;
        // Copies the fields as they come, apart from `action`, so a new field on the patient form
        // is stored without a change here.
        for (auto it = r.champs.begin(); it != r.champs.end(); ++it)
            if (it.key() != QLatin1String("action")) p[it.key()] = it.value();
        ecrire(s, QStringLiteral("patients"), idm, p);
        return retenir(s, action, cle, succes());
    }
    // Adds one invoice to a customer's running totals, creating the customer if needed. The
    // amounts are added to the stored ones, so the key check above all matters here: a repeat
    // applied twice would count the invoice twice.
    if (action == QLatin1String("upsert_client_vente")) {
        const QString cle = r.champ(QStringLiteral("iu"));
        if (auto rep = dejaApplique(s, action, cle)) return Reponse::brut(*rep, "application/json; charset=utf-8");
        const QString client = r.champ(QStringLiteral("client"));
        std::optional<QVariantMap> existant;
        // Takes the first row with exactly this name and status "0"; a customer in another state
        // is treated as absent.
        for (const auto& c : lignes_recues::lire(s, QStringLiteral("clients"), idm))
            if (texte(c.value("client")) == client && texte(c.value("status")) == QLatin1String("0")) {
                existant = c;
                break;
            }
        const bool siAbsent = r.champ(QStringLiteral("si_absent_seulement")) == QLatin1String("1");
        // With `clients_pre` at "oui" an unknown customer is not created. The answer is still kept
        // under the key, so a repeat gets `existait` 0 even if the customer has been added since.
        if (!existant && r.champ(QStringLiteral("clients_pre")) == QLatin1String("oui"))
            return retenir(s, action, cle, succes({{"existait", 0}}));
        // With `si_absent_seulement` an existing customer is left as is, totals included.
        if (existant && siAbsent) return retenir(s, action, cle, succes({{"existait", 1}}));
        // A new customer starts from zero and takes the request's key as its `iu`; an existing one
        // keeps its own.
        QVariantMap c = existant.value_or(QVariantMap{{"client", client}, {"iu", cle}, {"idm", idm}, {"status", "0"}, {"montant", 0}, {"montant_paye", 0}});
        const double montant = nombre(c.value("montant")) + nombre(r.champ(QStringLiteral("montant_facture")));
        const double paye = nombre(c.value("montant_paye")) + nombre(r.champ(QStringLiteral("montant_paye_facture")));
        c["montant"] = montant;
        c["montant_paye"] = paye;
        // Differences under a cent are floating-point residue and become 0; others are rounded to
        // two decimals. With 100 + 50 billed and 80 + 40 paid, 30 remains. A customer who paid too
        // much gets a negative figure.
        c["montant_restant"] = std::abs(montant - paye) < 0.01 ? 0 : std::round((montant - paye) * 100) / 100;
        // Unlike the amounts, these columns are replaced by the values of the latest request.
        for (const char* k : {"date_depot", "status_commande", "numero_ticket", "date_retrait", "description", "tel", "id_suc"})
            c[QString::fromLatin1(k)] = r.champ(QString::fromLatin1(k));
        ecrire(s, QStringLiteral("clients"), idm, c);
        return retenir(s, action, cle, succes({{"existait", existant ? 1 : 0}}));
    }
    if (action == QLatin1String("update_vente_status")) {
        const QString proprio = r.champ(QStringLiteral("facture_owner")), table = r.champ(QStringLiteral("tableid"));
        // With both empty, panier would pick the lines whose invoice is empty, so the request is
        // refused instead.
        if (proprio.isEmpty() && table.isEmpty()) return Reponse::erreur(QStringLiteral("Panier non désigné."));
        // The table number wins when both are given.
        const QString colonne = table.isEmpty() ? QStringLiteral("facture") : QStringLiteral("tableid");
        int n = 0;
        for (auto v : panier(s, idm, suc, colonne, table.isEmpty() ? proprio : table)) {
            v["status"] = r.champ(QStringLiteral("status"));
            // Until now `facture` held the cart's owner, the value the lines were found by; it
            // becomes the invoice number. Once the status is no longer "3" the line leaves the
            // cart, and a repeated request answers `updated` 0.
            v["facture"] = r.champ(QStringLiteral("facture"));
            v["client"] = r.champ(QStringLiteral("client"));
            v["mode_paiement"] = r.champ(QStringLiteral("mode_paiement"));
            v["tel_client"] = r.champ(QStringLiteral("tel_client"));
            // Written only when sent, so that the line otherwise keeps its own time.
            if (r.champs.contains(QStringLiteral("heure"))) v["heure"] = r.champ(QStringLiteral("heure"));
            ecrire(s, QStringLiteral("ventes"), idm, v);
            ++n;
        }
        return succes({{"updated", n}});
    }
    if (action == QLatin1String("insert_journalier")) {
        const QString cle = r.champ(QStringLiteral("iu"));
        if (auto rep = dejaApplique(s, action, cle)) return Reponse::brut(*rep, "application/json; charset=utf-8");
        QVariantMap j;
        for (const char* c : {"client", "date_operation", "facture", "iu", "idm", "devise", "iduser", "user", "mode_paiement", "id_suc"})
            j[QString::fromLatin1(c)] = r.champ(QString::fromLatin1(c));
        // Stored as a number, unlike the text columns above, with a decimal comma accepted.
        j["montant"] = nombre(r.champ(QStringLiteral("montant")));
        j["status"] = "0";
        ecrire(s, QStringLiteral("journaliers"), idm, j);
        return retenir(s, action, cle, succes());
    }
    if (action == QLatin1String("update_tbl_serveur")) {
        const QString iu = r.champ(QStringLiteral("iu"));
        // Starting row for an unknown `iu`. When the loop finds a stored row it replaces this one
        // entirely, so its other columns survive the change of `serveur`.
        QVariantMap t{{"iu", iu}, {"idm", idm}, {"id_suc", suc}};
        for (const auto& l : lignes_recues::lire(s, QStringLiteral("tbl"), idm))
            if (texte(l.value("iu")) == iu) t = l;
        t["serveur"] = r.champ(QStringLiteral("serveur"));
        ecrire(s, QStringLiteral("tbl"), idm, t);
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Records a payment request and answers with its transaction number. A refused request leaves no
// row, so it has no transaction to follow up.
Reponse paiement(const Requete& r, ServeurDemo& s)
{
    const QJsonObject o = r.json;
    if (o.isEmpty()) return Reponse::json({{"ResponseStatus", "Error"}, {"ResponseError", QStringLiteral("Requête illisible")}});
    // Checked before the phone and the amount, so while a refusal is set its text is the answer
    // even to an invalid request.
    const QString refus = reglage(s, QStringLiteral("refus"), QString());
    if (!refus.isEmpty()) return Reponse::json({{"ResponseStatus", "Error"}, {"ResponseError", refus}});
    // The phone must be a JSON string and the amount a JSON number: any other type reads as empty
    // or 0 and is refused, as is a missing field.
    if (o.value(QStringLiteral("Telephone")).toString().size() < 6 || !(o.value(QStringLiteral("Amount")).toDouble() > 0))
        return Reponse::json({{"ResponseStatus", "Error"}, {"ResponseError", QStringLiteral("Numéro ou montant invalide")}});
    // Built from the product and the number of payments recorded so far plus one: with four rows
    // and product "A" it gives TXA5.
    const QString id = QStringLiteral("TX") + o.value(QStringLiteral("produit")).toString() + QString::number(
            base(s).query(QStringLiteral("SELECT COUNT(*) AS n FROM passerelle_paiements")).first().value(QStringLiteral("n")).toInt() + 1);
    base(s).execute(QStringLiteral("INSERT INTO passerelle_paiements (id, verifications, donnees) VALUES (?, 0, ?)"),
                    {id, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))});
    return Reponse::json({{"ResponseStatus", "Success"}, {"TransactionID", id}});
}

// Plays the customer's delay: each call counts as one check, and the count decides between pending
// (code 2), confirmed (0) and refused (1).
Reponse statutPaiement(const Requete& r, ServeurDemo& s)
{
    const QString id = r.champ(QStringLiteral("transactionId"));
    const auto l = base(s).query(QStringLiteral("SELECT verifications FROM passerelle_paiements WHERE id = ?"), {id});
    if (l.isEmpty()) return Reponse::json({{"code", "1"}, {"message", QStringLiteral("Transaction inconnue")}});
    const int n = l.first().value(QStringLiteral("verifications")).toInt() + 1;
    base(s).execute(QStringLiteral("UPDATE passerelle_paiements SET verifications = ? WHERE id = ?"), {n, id});
    // The sign chooses the outcome and the size the check that brings it. The default 2 answers
    // pending, then confirmed; -3 answers pending twice, then refused; 0 stays pending for good.
    const int seuil = reglage(s, QStringLiteral("verifications"), QStringLiteral("2")).toInt();
    if (seuil > 0 && n >= seuil) return Reponse::json({{"code", "0"}, {"message", QStringLiteral("Paiement confirmé")}});
    if (seuil < 0 && n >= -seuil) return Reponse::json({{"code", "1"}, {"message", QStringLiteral("Le client a refusé le paiement")}});
    return Reponse::json({{"code", "2"}});
}

// Rows of a period of the merchant's branch, for the manual import; a sale line the
// synchronisation's store holds comes with the numbers the downloads serve it with (its change
// number, its state's, the state before its last change).
QJsonArray periode(ServeurDemo& s, const QString& table, const Requete& r, const QString& champSuc)
{
    // The branch's field name is a parameter because the two download scripts spell it
    // differently, `idsuc` for sales and `id_suc` for payments. Empty means every branch.
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(champSuc);
    const QString debut = r.champ(QStringLiteral("date_debut")), fin = r.champ(QStringLiteral("date_fin"));
    QJsonArray a;
    // Looked up once for the whole table, then matched by `iu` in the loop; other tables get an
    // empty map and their rows go out unchanged.
    const QHash<QString, QJsonObject> numeros = table == QLatin1String("ventes") ? numerosDeStockStockes(s, table, idm) : QHash<QString, QJsonObject>();
    for (const auto& v : lignes_recues::lire(s, table, idm)) {
        const QString jour = texte(v.value("date_operation")).left(10);
        // Both ends are included. Cutting the time off matters for the last day: "2024-05-31
        // 18:00" compared whole would sort after "2024-05-31" and be dropped.
        if (jour < debut || jour > fin || (!suc.isEmpty() && texte(v.value("id_suc")) != suc)) continue;
        QJsonObject o = QJsonObject::fromVariantMap(v);
        // The store's numbers replace columns of the same name in the row; a sale the store has no
        // numbers for goes out as it is.
        if (const auto n = numeros.constFind(texte(v.value("iu"))); n != numeros.constEnd())
            for (auto c = n->constBegin(); c != n->constEnd(); ++c) o.insert(c.key(), c.value());
        a.append(o);
    }
    return a;
}

// A file-level object, built when the program starts, carries the route declarations, so no other
// function here calls them. The inner handlers capture nothing and use the server passed with each
// request.
const Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_appercu_ventes.php"), appercu);
    s.route(QStringLiteral("/qirma/mob/process_payment_tarvixpos.php"), paiement);
    s.route(QStringLiteral("/qirma/mob/transactionid_tarvixpos.php"), statutPaiement);
    s.route(QStringLiteral("/zolt/mob/recuperer_ventes.php"), [](const Requete& r, ServeurDemo& s) {
        if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
        const QJsonArray a = periode(s, QStringLiteral("ventes"), r, QStringLiteral("idsuc"));
        // A period without rows is answered as an error, not as success with an empty list.
        if (a.isEmpty()) return Reponse::erreur(QStringLiteral("Aucune vente trouvée pour cette période"));
        return succes({{"ventes", a}});
    });
    s.route(QStringLiteral("/zolt/mob/recuperer_journaliers.php"), [](const Requete& r, ServeurDemo& s) {
        if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
        const QJsonArray a = periode(s, QStringLiteral("journaliers"), r, QStringLiteral("id_suc"));
        if (a.isEmpty()) return Reponse::erreur(QStringLiteral("Aucun journalier trouvé pour cette période"));
        // The rows go under `data` here, whereas the sales script names them `ventes`.
        return succes({{"data", a}});
    });
});
}

// Gives callers outside the route table the same handler, with the same kept answers: a key
// applied through one way in is recognised through the other.
Reponse repondreAppercuVentes(const Requete& r, ServeurDemo& s) { return scripts_appercu::appercu(r, s); }

// A positive number confirms a payment at that check, a negative one refuses it at the check of
// that size, and 0 leaves it pending. The setting is read at each check, so it also affects
// payments already begun.
void definirVerificationsAvantConfirmation(ServeurDemo& s, int verifications)
{
    scripts_appercu::ecrireReglage(s, QStringLiteral("verifications"), QString::number(verifications));
}

// A non-empty reason makes new payments fail with that text; an empty one lifts the refusal.
// Payments already recorded go on as before.
void refuserPaiements(ServeurDemo& s, const QString& raison) { scripts_appercu::ecrireReglage(s, QStringLiteral("refus"), raison); }

// Returns the recorded payment request once enough status checks have come in. It reads the count
// without raising it, so calling it does not bring a payment closer to confirmation.
std::optional<QJsonObject> paiementPasserelleConfirme(ServeurDemo& s, const QString& transactionId)
{
    using namespace scripts_appercu;
    const auto l = base(s).query(QStringLiteral("SELECT verifications, donnees FROM passerelle_paiements WHERE id = ?"), {transactionId});
    if (l.isEmpty()) return std::nullopt;
    const int seuil = reglage(s, QStringLiteral("verifications"), QStringLiteral("2")).toInt();
    // A threshold of 0 or below has no confirming outcome, so it is ruled out first; otherwise any
    // count would pass the comparison with a negative number.
    if (seuil <= 0 || l.first().value(QStringLiteral("verifications")).toInt() < seuil) return std::nullopt;
    return QJsonDocument::fromJson(l.first().value(QStringLiteral("donnees")).toByteArray()).object();
}
}
