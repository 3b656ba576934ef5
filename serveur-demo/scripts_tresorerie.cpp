// The cash desk on the server: cash entries (list, labels, payment modes, suggestions, single
// adds and deletes, the period report), the manual uploads of entries, opening balances and
// treasury accounts, the download of accounts and the treasury report. Every row lives in the
// generic row store the synchronisation uses, so the pulls see them too.
#include "scripts_sync.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

namespace demo::tresorerie {
namespace {

// Fields are compared as text whatever JSON type they came in. A whole number is written without
// decimals, so 12.0 and "12" match; other numbers keep 17 significant digits. Null, missing,
// boolean, array and object values give an empty text.
QString tresTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

// A text amount may use a decimal comma: " 12,5 " is trimmed, turned into 12.5 and read. Text that
// is no number, such as one with spaces between thousands, counts as 0.
double tresMontant(const QJsonValue& v)
{
    return v.isDouble() ? v.toDouble() : tresTexte(v).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

Reponse tresSucces(const QJsonValue& data)
{
    return Reponse::json(QJsonObject{{"status", "success"}, {"data", data}});
}

// The server's accounts of a merchant; none before the first sign-up made the table.
zolt::Lignes comptesServeur(ServeurDemo& s, const QString& sql, const QVariantList& args)
{
    if (!s.stockage().tableExiste("comptes")) return {};
    return s.stockage().query(sql, args);
}

// Status 0 means live, whether stored as the number 0 or the text "0". A row without a status
// gives an empty text and so is not live.
bool vivante(const QJsonObject& o) { return tresTexte(o.value("status")) == "0"; }

// The match on id_suc is exact: an empty idSuc selects only rows whose branch is empty or missing,
// not all branches.
QList<QJsonObject> entreesDeLaSuccursale(ServeurDemo& s, const QString& idm, const QString& idSuc)
{
    QList<QJsonObject> r;
    for (const auto& o : lignesStockees(s, "approvisionner_caisse", idm))
        if (vivante(o) && tresTexte(o.value("id_suc")) == idSuc) r << o;
    return r;
}

QJsonArray tableau(const QList<QJsonObject>& lignes)
{
    QJsonArray a;
    for (const auto& o : lignes) a.append(o);
    return a;
}

QStringList modesDuMarchand(ServeurDemo& s, const QString& idm)
{
    QStringList r;
    for (const auto& o : lignesStockees(s, "compte_tresorerie", idm))
        if (vivante(o)) r << tresTexte(o.value("compte"));
    return r;
}

// Up to five distinct texts of a column containing the query, case ignored.
QJsonArray chercher(const QList<QJsonObject>& lignes, const QString& colonne, const QString& texte)
{
    QJsonArray r;
    QSet<QString> vus;
    for (const auto& o : lignes) {
        const QString t = tresTexte(o.value(colonne));
        // Blank and repeated texts are skipped before they count towards the five. The search
        // ignores case but vus does not, so "Marie" and "marie" can both be returned for the query
        // "mar".
        if (t.isEmpty() || !t.contains(texte, Qt::CaseInsensitive) || vus.contains(t)) continue;
        vus.insert(t);
        r.append(t);
        if (r.size() == 5) break;
    }
    return r;
}

Reponse apiApprovision(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm"), idSuc = r.champ("id_suc");
    if (action == "get_approvisionnements") {
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        QList<QJsonObject> l = entreesDeLaSuccursale(s, idm, idSuc);
        // Newest first. Dates are compared as text, which follows the calendar only while they are
        // written year, month, day with fixed widths. The sort is stable, so entries with the same
        // date stay in store order.
        std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return tresTexte(a.value("date_operation")) > tresTexte(b.value("date_operation"));
        });
        return tresSucces(tableau(l));
    }
    if (action == "get_libelles") return tresSucces(QJsonArray{"Entrée", "Solde", "Paiement Facture", "Apport"});
    if (action == "get_payment_modes") {
        QJsonArray a;
        for (const QString& m : modesDuMarchand(s, idm)) a.append(QJsonObject{{"compte", m}});
        return tresSucces(a);
    }
    if (action == "search_provenances") return tresSucces(chercher(entreesDeLaSuccursale(s, idm, idSuc), "nom_provenance", r.champ("query")));
    if (action == "search_clients") {
        QList<QJsonObject> clients;
        for (const auto& o : lignesStockees(s, "clients", idm))
            if (tresTexte(o.value("id_suc")) == idSuc) clients << o;
        return tresSucces(chercher(clients, "client", r.champ("query")));
    }
    if (action == "add_approvision") {
        const QJsonDocument doc = QJsonDocument::fromJson(r.champ("data").toUtf8());
        if (!doc.isObject()) return Reponse::erreur("Données illisibles");
        QJsonObject o = doc.object();
        const QString sonIdm = tresTexte(o.value("idm"));
        if (sonIdm.isEmpty()) return Reponse::erreur("idm manquant");
        // etat becomes ok whatever the sender gave, and the amount is turned into a JSON number
        // before storing, so "1500,50" is kept as 1500.5.
        o.insert("etat", "ok");
        o.insert("montant", tresMontant(o.value("montant")));
        stockerLignes(s, "approvisionner_caisse", sonIdm, {o});
        return Reponse::json(QJsonObject{{"status", "success"}, {"message", "Entrée enregistrée"}});
    }
    if (action == "delete_approvision") {
        const qint64 id = r.champ("id").toLongLong();
        // The owner is found from the row id first, because lignesStockees needs a merchant. The
        // tbl condition keeps a row of another table from being taken for a cash entry.
        QString sonIdm;
        for (const auto& l : s.stockage().query("SELECT idm FROM sync_lignes WHERE rowid = ? AND tbl = 'approvisionner_caisse'", {id}))
            sonIdm = l.value("idm").toString();
        for (QJsonObject o : lignesStockees(s, "approvisionner_caisse", sonIdm))
            if (o.value("id").toVariant().toLongLong() == id) {
                // The row is kept and only marked: status 1 makes vivante refuse it, so lists,
                // suggestions and reports stop showing it, while it stays in the store for the
                // synchronisation.
                o.insert("status", "1");
                stockerLignes(s, "approvisionner_caisse", sonIdm, {o});
                return Reponse::json(QJsonObject{{"status", "success"}, {"message", "Entrée supprimée"}});
            }
        return Reponse::erreur("Entrée introuvable");
    }
    if (action == "get_rapport") {
        const QString debut = r.champ("startDate"), fin = r.champ("endDate");
        QList<QJsonObject> l;
        for (const auto& o : entreesDeLaSuccursale(s, idm, idSuc)) {
            // Only the first ten characters are compared, so a time after the date does not
            // matter. With an endDate on the 31st, an entry made that day at 18:20 is kept;
            // compared whole, its longer text would sort after the bound and be lost. Both bounds
            // are inclusive.
            const QString jour = tresTexte(o.value("date_operation")).left(10);
            if (jour >= debut && jour <= fin) l << o;
        }
        std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
            const auto ca = qMakePair(tresTexte(a.value("devise")), tresTexte(a.value("date_operation")));
            const auto cb = qMakePair(tresTexte(b.value("devise")), tresTexte(b.value("date_operation")));
            return ca < cb;
        });
        return tresSucces(tableau(l));
    }
    return Reponse::erreur("Action inconnue : " + action);
}

// A manual upload: every row sent is kept once per merchant and row key, the last one sent wins.
std::function<Reponse(const Requete&, ServeurDemo&)> envoiManuel(QString table, QString champ, QString cle = {})
{
    // The texts are captured by copy because the lambda runs for later requests, after envoiManuel
    // has returned. champ names the form field that holds the JSON array.
    return [table, champ, cle](const Requete& r, ServeurDemo& s) {
        const QString idm = r.champ("idm");
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        const QJsonDocument doc = QJsonDocument::fromJson(r.champ(champ).toUtf8());
        if (!doc.isArray()) return Reponse::erreur("Données illisibles");
        QList<QJsonObject> lignes;
        for (const auto& v : doc.array()) {
            QJsonObject o = v.toObject();
            // The row key is taken from the named column, so sending the account "Banque" again
            // replaces the earlier row instead of adding a second one. Without cle, rows keep
            // whatever iu they carry.
            if (!cle.isEmpty()) o.insert("iu", tresTexte(o.value(cle)));
            if (o.contains("etat")) o.insert("etat", "ok");
            lignes << o;
        }
        stockerLignes(s, table, idm, lignes);
        return Reponse::json(QJsonObject{{"status", "success"}, {"message", QString::number(lignes.size()) + " ligne(s) reçue(s)"}});
    };
}

Reponse recupererComptes(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur("idm manquant");
    QJsonArray a;
    // There is no filter on status here: accounts that are no longer live are returned too, with
    // their status, unlike in modesDuMarchand.
    for (const auto& o : lignesStockees(s, "compte_tresorerie", idm))
    {
        QJsonObject c{{"compte", o.value("compte")}, {"idm", idm}};
        if (o.contains("status")) c.insert("status", tresTexte(o.value("status")));
        a.append(c);
    }
    return Reponse::json(QJsonObject{{"status", "success"}, {"comptesTreso", a}});
}

// The treasury report's operations, with the same filters as the local gathering.
Reponse apiRapport(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur("idm manquant");
    if (action == "get_users") {
        QJsonArray a;
        for (const auto& l : comptesServeur(s, "SELECT id, nom, email FROM comptes WHERE idm = ? ORDER BY id", {idm}))
            a.append(QJsonObject{{"id", l.value("id").toLongLong()}, {"nom", l.value("nom").toString()}, {"email", l.value("email").toString()}});
        return tresSucces(a);
    }
    if (action == "get_comptes") {
        QJsonArray a;
        for (const QString& m : modesDuMarchand(s, idm)) a.append(QJsonObject{{"compte", m}});
        return tresSucces(a);
    }
    if (action != "get_full_report") return Reponse::erreur("Action inconnue : " + action);
    const QString idSuc = r.champ("id_suc"), debut = r.champ("startDate"), fin = r.champ("endDate"), mode = r.champ("modePaiement");
    const QString email = r.champ("userEmail"), devDefaut = r.champ("defaultDevise", "FC");
    const bool tous = r.champ("isAllUsers") == "1";
    // Expenses are matched by the user's name, the other tables by email. The name comes from the
    // server account; if there is no account or its name is empty, the email stands in for it.
    QString nomUtilisateur = email;
    for (const auto& l : comptesServeur(s, "SELECT nom FROM comptes WHERE email = ?", {email}))
        if (!l.value("nom").toString().isEmpty()) nomUtilisateur = l.value("nom").toString();
    // One filter for all the tables; the caller names the column holding the user and the value it
    // must equal. An empty idSuc, the mode "Tous" and tous each switch off their test. jourExact
    // asks for startDate itself instead of the period.
    const auto garde = [&](const QJsonObject& o, const QString& colUtilisateur, const QString& valeur, bool jourExact) {
        if (!vivante(o)) return false;
        if (!idSuc.isEmpty() && tresTexte(o.value("id_suc")) != idSuc) return false;
        if (mode != "Tous" && tresTexte(o.value("mode_paiement")) != mode) return false;
        if (!tous && tresTexte(o.value(colUtilisateur)) != valeur) return false;
        const QString jour = tresTexte(o.value("date_operation"));
        return jourExact ? jour == debut : (jour >= debut && jour <= fin);
    };
    // The default currency comes first and is present even with no operations. devise adds the
    // others as a side effect, in the order they are first met, and counts a row without currency
    // under the default one.
    QStringList devises{devDefaut};
    const auto devise = [&](const QJsonObject& o) {
        QString d = tresTexte(o.value("devise"));
        if (d.isEmpty()) d = devDefaut;
        if (!devises.contains(d)) devises << d;
        return d;
    };
    QList<QJsonObject> ops;
    const auto ajouter = [&](const QString& type, const QString& libelle, const QString& client, const QJsonObject& o, double montant) {
        ops << QJsonObject{{"type", type}, {"libelle", libelle}, {"client", client}, {"date_operation", o.value("date_operation")},
                           {"devise", devise(o)}, {"montant", montant}};
    };
    for (const auto& o : lignesStockees(s, "approvisionner_caisse", idm))
        if (garde(o, "caisse", email, false))
            ajouter("approvisionnement", o.value("libelle").isNull() || !o.contains("libelle") ? "Approvisionnement" : tresTexte(o.value("libelle")),
                    tresTexte(o.value("client")), o, tresMontant(o.value("montant")));
    // A sale is worth its total less the discount plus the tax: tot_pv 100, remise 10 and tva 16
    // give 106.
    for (const auto& o : lignesStockees(s, "ventes", idm))
        if (garde(o, "id_user", email, false))
            ajouter("vente", tresTexte(o.value("produit")), tresTexte(o.value("client")), o,
                    tresMontant(o.value("tot_pv")) - tresMontant(o.value("remise")) + tresMontant(o.value("tva")));
    for (const auto& o : lignesStockees(s, "depenses", idm))
        if (garde(o, "user", nomUtilisateur, false))
            ajouter("depense", tresTexte(o.value("motif")), tresTexte(o.value("beneficiaire")), o, tresMontant(o.value("montant")));
    for (const auto& o : lignesStockees(s, "journaliers", idm))
        if (garde(o, "iduser", email, false)) {
            const QString f = tresTexte(o.value("facture"));
            ajouter("journalier", f.isEmpty() ? QStringLiteral("Paiement progressif") : "Paiement progressif pour la facture " + f, tresTexte(o.value("client")),
                    o, tresMontant(o.value("montant")));
        }
    // The operations were gathered table by table, so this sort merges them into one time line,
    // oldest first. For equal dates it keeps the gathering order: entries, sales, expenses, then
    // progressive payments.
    std::stable_sort(ops.begin(), ops.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return tresTexte(a.value("date_operation")) < tresTexte(b.value("date_operation"));
    });
    QJsonObject soldes;
    // Opening balances are added up per currency: 50 and 25 in one currency give 75, the first sum
    // starting from 0 because the key is still missing. Unlike an operation, a balance without
    // currency is skipped, not put under the default.
    for (const auto& o : lignesStockees(s, "solde_caisse", idm))
        if (garde(o, "caisse", email, true) && !tresTexte(o.value("devise")).isEmpty()) {
            const QString d = devise(o);
            soldes.insert(d, soldes.value(d).toDouble() + tresMontant(o.value("montant")));
        }
    // Built last, since both the operations and the balances above may still add currencies to
    // devises.
    QJsonArray liste;
    for (const QString& d : devises) liste.append(d);
    return Reponse::json(QJsonObject{{"status", "success"}, {"devises", liste}, {"initialBalances", soldes}, {"operations", tableau(ops)}});
}

Inscription inscription([](ServeurDemo& s) {
    s.route("/zolt/mob/api_approvision_caisse.php", apiApprovision);
    s.route("/zolt/mob/sync_approvisionner_caisse.php", envoiManuel("approvisionner_caisse", "approvisionnements"));
    s.route("/zolt/mob/sync_solde_caisse.php", envoiManuel("solde_caisse", "soldes"));
    s.route("/zolt/mob/sync_comptetreso.php", envoiManuel("compte_tresorerie", "comptes", "compte"));
    s.route("/zolt/mob/recuperer_comptetreso.php", recupererComptes);
    s.route("/zolt/mob/api_rapport_caisse.php", apiRapport);
});
}
}
