// Tax collection on the server: services, items, taxpayers and payments of a merchant, the home's
// totals and counts, the charts' sums, the report and the receipt look-up. Rows live in the
// generic row store the synchronisation uses, so the pulls, the mirror and a second device see
// them. A payment's key is stored once: the same payment sent again is acknowledged, another
// payment under a known key is refused and never replaces the stored one.
#include "scripts_sync.h"
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace demo {
namespace {

// These constants stand above `taxInscription` because objects of one source file are built in the
// order they are written: the names exist before the registration that uses them.
const QString taxScript = QStringLiteral("/zolt/mob/api_taxes_mobile.php");
const QString taxTableServices = QStringLiteral("services_taxes");
const QString taxTableLibelles = QStringLiteral("libelles_taxes");
const QString taxTableContribuables = QStringLiteral("contribuables");
const QString taxTableOperations = QStringLiteral("operations_paiement_taxes");

// Form fields arrive as text while uploaded JSON may carry numbers, so values are brought to one
// text form before they are compared. Null, booleans, arrays and objects give an empty text, the
// same as a missing field.
QString taxTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // A whole number is written without decimals, so 5.0 gives "5" and matches a field sent as
        // "5". Other numbers keep 17 significant digits, enough to tell two different doubles
        // apart.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

// A decimal comma is accepted: "12,5" gives 12.5. Text that is not a number, such as "1 200" with
// its inner space, gives 0 rather than an error.
double taxNombre(const QJsonValue& v) { return v.isDouble() ? v.toDouble() : taxTexte(v).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }

// A row counts as live when its status is missing, empty, 0 or "0"; any other value, not just "1",
// makes it deleted.
bool taxVivante(const QJsonObject& o) { return taxTexte(o.value("status")).isEmpty() || taxTexte(o.value("status")) == "0"; }

// The status is inserted last, so it replaces a `status` that `plus` might hold.
Reponse taxSucces(const QJsonObject& plus = {})
{
    QJsonObject o = plus;
    o.insert("status", "success");
    return Reponse::json(o);
}

// The filter keeps the store's change order, which the stable sorts further down fall back on for
// equal rows.
QList<QJsonObject> taxVivantes(ServeurDemo& s, const QString& table, const QString& idm)
{
    QList<QJsonObject> r;
    for (const auto& o : lignesStockees(s, table, idm))
        if (taxVivante(o)) r << o;
    return r;
}

// Deleted rows are found too. Callers rely on it: a deleted payment still holds its key, and
// deleting a row twice finds it both times. Each call reads the merchant's whole table.
std::optional<QJsonObject> taxParCle(ServeurDemo& s, const QString& table, const QString& idm, const QString& iu)
{
    for (const auto& o : lignesStockees(s, table, idm))
        if (taxTexte(o.value("iu")) == iu) return o;
    return std::nullopt;
}

// The list is taken by value, so the sort works on its own copy. Case is ignored, and rows with
// equal text stay in the order they came in.
QJsonArray taxTrieesPar(QList<QJsonObject> lignes, const char* colonne)
{
    std::stable_sort(lignes.begin(), lignes.end(), [colonne](const QJsonObject& a, const QJsonObject& b) {
        return taxTexte(a.value(QLatin1String(colonne))).toLower() < taxTexte(b.value(QLatin1String(colonne))).toLower();
    });
    QJsonArray data;
    for (const auto& o : lignes) data.append(o);
    return data;
}

// Creates the row under its key, or changes the fields sent on the stored row.
Reponse taxEnregistrer(const Requete& r, ServeurDemo& s, const QString& table, const QStringList& champs, const QString& message)
{
    const QString idm = r.champ("idm"), iu = r.champ("iu");
    if (idm.isEmpty() || iu.isEmpty()) return Reponse::erreur(QStringLiteral("idm ou iu manquant"));
    // Starting from the stored row keeps the columns that `champs` does not name. The status is
    // among them, so saving under the key of a deleted row changes its fields but leaves it
    // deleted; only a new row starts at "0".
    QJsonObject o = taxParCle(s, table, idm, iu).value_or(QJsonObject{{"status", "0"}});
    o.remove("id");
    // Each listed field is overwritten from the request, so a caller must leave out of `champs`
    // what it wants kept, as `taxSaveContribuable` does with the code.
    for (const auto& c : champs) o.insert(c, r.champ(c));
    o.insert("iu", iu);
    o.insert("idm", idm);
    stockerLignes(s, table, idm, {o});
    return taxSucces(QJsonObject{{"message", message}});
}

// The row is marked rather than removed: it stays in the store with status "1", so the deletion is
// a change that the pulls can carry to other devices. Deleting a row already deleted succeeds
// again.
Reponse taxSupprimer(const Requete& r, ServeurDemo& s, const QString& table)
{
    const QString idm = r.champ("idm");
    auto o = taxParCle(s, table, idm, r.champ("iu"));
    if (!o) return Reponse::erreur(QStringLiteral("Enregistrement introuvable"));
    o->remove("id");
    o->insert("status", "1");
    stockerLignes(s, table, idm, {*o});
    return taxSucces(QJsonObject{{"message", QStringLiteral("Supprimé")}});
}

// The device's whole table, deleted rows included; rows without a key are left out.
Reponse taxLot(const Requete& r, ServeurDemo& s, const QString& table, const QString& champ)
{
    const QString idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(champ).toUtf8());
    // Text that does not parse gives a document that is not an array, so broken JSON and a JSON
    // object are both refused here, before anything is stored.
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Liste invalide"));
    QList<QJsonObject> lignes;
    for (const auto& v : doc.array()) {
        QJsonObject o = v.toObject();
        // An element that is not an object has become an empty object by now, so it is dropped
        // here as well, for want of a key.
        if (taxTexte(o.value("iu")).isEmpty()) continue;
        o.remove("id");
        // The request's merchant replaces whatever the row carried, so the column agrees with the
        // merchant the row is stored under.
        o.insert("idm", idm);
        lignes << o;
    }
    stockerLignes(s, table, idm, lignes);
    // The count is of the rows kept: five rows sent, one of them without a key, are answered with
    // 4.
    return taxSucces(QJsonObject{{"message", QString::number(lignes.size()) + QStringLiteral(" ligne(s) enregistrée(s)")}});
}

// Deleted services are included, so a payment or label that refers to one can still show its name.
QHash<QString, QString> taxNomsServices(ServeurDemo& s, const QString& idm)
{
    QHash<QString, QString> noms;
    for (const auto& o : lignesStockees(s, taxTableServices, idm)) noms.insert(taxTexte(o.value("iu")), taxTexte(o.value("nom_service")));
    return noms;
}

// The payment with its service's current name, when that service is known.
QJsonObject taxAvecService(QJsonObject o, const QHash<QString, QString>& noms)
{
    const QString cle = taxTexte(o.value("iu_service_taxes"));
    // For an unknown service the payment keeps the name it was stored with.
    if (noms.contains(cle)) o.insert("nom_service", noms.value(cle));
    return o;
}

// The fields that make a payment what it is: a second post with the same key and these same
// values is the same payment sent again (its status may have changed since).
bool taxMemePaiement(const QJsonObject& a, const QJsonObject& b)
{
    // Values are compared as text, so an `id_suc` of 3 equals "3". The service, the agent's and
    // taxpayer's names and the status are left out, so a difference in those alone does not make
    // another payment.
    for (const char* c : {"date_operation", "heure", "iu_libelle_taxes", "libelle_taxes", "devise", "user", "mode_paiement", "code_contribuable", "id_suc"})
        if (taxTexte(a.value(QLatin1String(c))) != taxTexte(b.value(QLatin1String(c)))) return false;
    // Amounts are compared as numbers with a small tolerance: "1000" and "1000,0" are the same
    // payment, 1000 and 1000.01 are not.
    return qAbs(taxNombre(a.value("montant")) - taxNombre(b.value("montant"))) < 0.000001;
}

// Only these fields are copied from a posted payment, so other form fields such as `action` do not
// end up in the stored row. The list is built on the first call and shared afterwards.
const QStringList& taxClesPaiement()
{
    static const QStringList c{"date_operation", "heure", "libelle_taxes", "iu_libelle_taxes", "iu_service_taxes", "nom_service",
                               "idm", "id_suc", "montant", "devise", "user", "nom_user", "mode_paiement", "iu",
                               "code_contribuable", "nom_contribuable", "tel_contribuable", "status"};
    return c;
}

// A device that got no answer can post the same payment again: the first post stores it, the next
// finds its key with the same values and is told success without a second write.
Reponse taxSaveOperation(const Requete& r, ServeurDemo& s)
{
    QJsonObject o;
    for (const auto& c : taxClesPaiement()) o.insert(c, r.champ(c));
    const QString idm = r.champ("idm"), iu = r.champ("iu");
    if (idm.isEmpty() || iu.isEmpty()) return Reponse::erreur(QStringLiteral("idm ou iu manquant"));
    // An empty status is written as "0", so a new payment is stored explicitly live.
    if (taxTexte(o.value("status")).isEmpty()) o.insert("status", "0");
    // The look-up also finds deleted payments. Posting a deleted payment again is therefore
    // acknowledged but does not bring it back, and its key cannot be taken by another payment.
    if (auto deja = taxParCle(s, taxTableOperations, idm, iu)) {
        if (taxMemePaiement(*deja, o)) return taxSucces(QJsonObject{{"message", QStringLiteral("Paiement déjà enregistré")}});
        return Reponse::erreur(QStringLiteral("Un autre paiement porte déjà la clé ") + iu);
    }
    stockerLignes(s, taxTableOperations, idm, {o});
    return taxSucces(QJsonObject{{"message", QStringLiteral("Paiement enregistré")}});
}

// Both ends of the period are included, and an empty bound leaves that side open. Comparing as
// text gives date order only because the dates are written year first, with months and days on two
// digits.
bool taxDansPeriode(const QJsonObject& o, const Requete& r)
{
    // Cutting to ten characters drops a time that follows the date. Otherwise "2024-03-05 14:20"
    // would sort after an end bound of "2024-03-05" and the last day would lose its payments.
    const QString jour = taxTexte(o.value("date_operation")).left(10);
    const QString debut = r.champ("date_from"), fin = r.champ("date_to");
    return (debut.isEmpty() || jour >= debut) && (fin.isEmpty() || jour <= fin);
}

// The live payments of the request's period, branch (empty: all) and user (empty: all).
QList<QJsonObject> taxPaiements(const Requete& r, ServeurDemo& s, bool parSuccursale = true)
{
    // With `parSuccursale` false the request's `id_suc` is ignored and payments of all branches
    // are returned; the report by user asks for this.
    const QString idSuc = parSuccursale ? r.champ("id_suc") : QString(), qui = r.champ("user_filter");
    QList<QJsonObject> res;
    for (const auto& o : taxVivantes(s, taxTableOperations, r.champ("idm"))) {
        if (!taxDansPeriode(o, r)) continue;
        if (!idSuc.isEmpty() && taxTexte(o.value("id_suc")) != idSuc) continue;
        // The filter may hold either the agent's identifier or his name: a payment is dropped only
        // when neither matches.
        if (!qui.isEmpty() && taxTexte(o.value("user")) != qui && taxTexte(o.value("nom_user")) != qui) continue;
        res << o;
    }
    return res;
}

// A payment without a currency counts as FC, so it adds to the FC total instead of forming a group
// with an empty name.
QString taxDevise(const QJsonObject& o)
{
    const QString d = taxTexte(o.value("devise"));
    return d.isEmpty() ? QStringLiteral("FC") : d;
}

// Currencies are never added together: each has its own sum and count, given in the map's
// alphabetical order. Payments of 500 FC, 20 USD and 300 without a currency give FC 800 and USD
// 20, with `nb` 2 and 1 when counts are asked for.
QJsonArray taxTotaux(const QList<QJsonObject>& paiements, bool avecNombre = false)
{
    QMap<QString, QPair<double, int>> t;
    for (const auto& o : paiements) {
        // Indexing the map creates the entry at zero the first time a currency is met, so the
        // additions need no first case.
        auto& e = t[taxDevise(o)];
        e.first += taxNombre(o.value("montant"));
        ++e.second;
    }
    QJsonArray a;
    for (auto it = t.cbegin(); it != t.cend(); ++it) {
        QJsonObject l{{"devise", it.key()}, {"total", it.value().first}};
        if (avecNombre) l.insert("nb", it.value().second);
        a.append(l);
    }
    return a;
}

QJsonObject taxStats(ServeurDemo& s, const QString& idm)
{
    return QJsonObject{{"nb_services", int(taxVivantes(s, taxTableServices, idm).size())},
                       {"nb_libelles", int(taxVivantes(s, taxTableLibelles, idm).size())},
                       {"nb_contribuables", int(taxVivantes(s, taxTableContribuables, idm).size())}};
}

// Payments are listed newest first by comparing date and time joined as one text. The order is
// right only while dates and hours keep a fixed width: "09:30" sorts before "10:15", but "9:30"
// would sort after it.
QJsonArray taxDetails(const QList<QJsonObject>& paiements, const QHash<QString, QString>& noms)
{
    QList<QJsonObject> l = paiements;
    std::stable_sort(l.begin(), l.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return taxTexte(a.value("date_operation")) + taxTexte(a.value("heure")) > taxTexte(b.value("date_operation")) + taxTexte(b.value("heure"));
    });
    QJsonArray a;
    for (const auto& o : l) a.append(taxAvecService(o, noms));
    return a;
}

Reponse taxListeLibelles(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm");
    const auto noms = taxNomsServices(s, idm);
    QList<QJsonObject> lignes;
    for (QJsonObject o : taxVivantes(s, taxTableLibelles, idm)) {
        // A label names its service in `iu_service_taxe`, while a payment uses `iu_service_taxes`;
        // the two keys must not be mixed up. Unlike `taxAvecService`, an unknown service here
        // leaves an empty name in the row.
        o.insert("nom_service", noms.value(taxTexte(o.value("iu_service_taxe"))));
        lignes << o;
    }
    return taxSucces(QJsonObject{{"data", taxTrieesPar(lignes, "libelle")}});
}

Reponse taxRecherche(const Requete& r, ServeurDemo& s)
{
    const QString q = r.champ("q").toLower();
    QJsonArray data;
    // Fewer than two characters give an empty list with success, so a search box can send each
    // keystroke without getting errors.
    if (q.size() < 2) return taxSucces(QJsonObject{{"data", data}});
    for (const auto& o : taxVivantes(s, taxTableContribuables, r.champ("idm"))) {
        if (!taxTexte(o.value("nom_contribuable")).toLower().contains(q) && !taxTexte(o.value("code_contribuable")).toLower().contains(q) &&
            !taxTexte(o.value("telephone")).toLower().contains(q))
            continue;
        data.append(QJsonObject{{"nom_contribuable", o.value("nom_contribuable")}, {"code_contribuable", o.value("code_contribuable")},
                                {"telephone", o.value("telephone")}});
        // The search stops at ten matches in the store's change order, not at the ten best or the
        // first by name.
        if (data.size() >= 10) break;
    }
    return taxSucces(QJsonObject{{"data", data}});
}

// A taxpayer's code is used once among the merchant's live taxpayers.
Reponse taxSaveContribuable(const Requete& r, ServeurDemo& s)
{
    const QString code = r.champ("code_contribuable").trimmed(), iu = r.champ("iu");
    // The taxpayer's own row is recognised by its key and skipped, so saving him again is not
    // refused for his own code. An empty code is not checked, and a code held only by deleted
    // taxpayers can be used again.
    for (const auto& o : taxVivantes(s, taxTableContribuables, r.champ("idm")))
        if (!code.isEmpty() && taxTexte(o.value("code_contribuable")) == code && taxTexte(o.value("iu")) != iu)
            return Reponse::erreur(QStringLiteral("Code contribuable déjà utilisé"));
    // The code never changes once the taxpayer exists.
    QStringList champs{"id_suc", "nom_contribuable", "categorie", "telephone", "adresse"};
    // The look-up counts deleted rows as existing too. For a known key the code is left out of the
    // fields, so `taxEnregistrer` keeps the stored one whatever the request says.
    if (!taxParCle(s, taxTableContribuables, r.champ("idm"), iu)) champs << "code_contribuable";
    return taxEnregistrer(r, s, taxTableContribuables, champs, QStringLiteral("Contribuable enregistré"));
}

Reponse taxUtilisateurs(const Requete& r, ServeurDemo& s)
{
    QJsonArray data;
    // The accounts table may not exist on this server yet; the list is then made from the payments
    // alone.
    if (s.stockage().tableExiste(QStringLiteral("comptes")))
        for (const auto& l : s.stockage().query(QStringLiteral("SELECT email, nom FROM comptes WHERE idm = ? ORDER BY id"), {r.champ("idm")}))
            data.append(QJsonObject{{"email", l.value("email").toString()}, {"nom", l.value("nom").toString()}});
    QSet<QString> vus;
    // The accounts' addresses are noted first, so an agent who has both an account and payments is
    // listed once, with his name.
    for (const auto& v : data) vus.insert(v.toObject().value("email").toString());
    // The agents who collected without an account on this server still appear in the filter.
    for (const auto& o : lignesStockees(s, taxTableOperations, r.champ("idm"))) {
        // Deleted payments count here as well, so an agent whose payments were all deleted can
        // still be chosen. Such agents are given by `email` alone, without a `nom`.
        const QString qui = taxTexte(o.value("user"));
        if (!qui.isEmpty() && !vus.contains(qui)) {
            vus.insert(qui);
            data.append(QJsonObject{{"email", qui}});
        }
    }
    return taxSucces(QJsonObject{{"data", data}});
}

// The trend covers all the months stored: the branch narrows it, but the period and user filters
// of `taxPaiements` do not apply.
Reponse taxTendance(const Requete& r, ServeurDemo& s)
{
    QMap<QPair<QString, QString>, double> t;
    const QString idSuc = r.champ("id_suc");
    for (const auto& o : taxVivantes(s, taxTableOperations, r.champ("idm"))) {
        if (!idSuc.isEmpty() && taxTexte(o.value("id_suc")) != idSuc) continue;
        // The first seven characters of the date are its month, "2024-03-05" giving "2024-03". The
        // map orders its pairs by month and then currency, so the answer comes out in time order
        // without a sort.
        t[{taxTexte(o.value("date_operation")).left(7), taxDevise(o)}] += taxNombre(o.value("montant"));
    }
    QJsonArray data;
    for (auto it = t.cbegin(); it != t.cend(); ++it) data.append(QJsonObject{{"mois", it.key().first}, {"devise", it.key().second}, {"total", it.value()}});
    return taxSucces(QJsonObject{{"data", data}});
}

Reponse taxParService(const Requete& r, ServeurDemo& s)
{
    const auto noms = taxNomsServices(s, r.champ("idm"));
    QMap<QPair<QString, QString>, double> t;
    for (const auto& o : taxPaiements(r, s)) {
        // Grouping is by the service's current name, so payments taken before and after a renaming
        // fall in one group, and two services of the same name share one.
        const QString nom = taxTexte(taxAvecService(o, noms).value("nom_service"));
        t[{nom, taxDevise(o)}] += taxNombre(o.value("montant"));
    }
    QList<QJsonObject> lignes;
    for (auto it = t.cbegin(); it != t.cend(); ++it) lignes << QJsonObject{{"nom_service", it.key().first}, {"devise", it.key().second}, {"total", it.value()}};
    // The largest totals come first; equal ones keep the map's order, by name and then currency.
    std::stable_sort(lignes.begin(), lignes.end(), [](const QJsonObject& a, const QJsonObject& b) { return a.value("total").toDouble() > b.value("total").toDouble(); });
    QJsonArray data;
    for (const auto& o : lignes) data.append(o);
    return taxSucces(QJsonObject{{"data", data}});
}

Reponse taxApi(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    // Saving a payment is dispatched before the merchant check because it makes its own, with a
    // message that covers the missing key too.
    if (action == "save_operation") return taxSaveOperation(r, s);
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    if (action == "list_services") return taxSucces(QJsonObject{{"data", taxTrieesPar(taxVivantes(s, taxTableServices, idm), "nom_service")}});
    if (action == "save_service") return taxEnregistrer(r, s, taxTableServices, {"nom_service"}, QStringLiteral("Service enregistré"));
    if (action == "delete_service") return taxSupprimer(r, s, taxTableServices);
    if (action == "sync_batch_services") return taxLot(r, s, taxTableServices, "services");
    if (action == "list_libelles") return taxListeLibelles(r, s);
    if (action == "save_libelle")
        return taxEnregistrer(r, s, taxTableLibelles, {"id_suc", "libelle", "iu_service_taxe", "montant", "devise"}, QStringLiteral("Libellé enregistré"));
    if (action == "delete_libelle") return taxSupprimer(r, s, taxTableLibelles);
    if (action == "sync_batch_libelles") return taxLot(r, s, taxTableLibelles, "libelles");
    if (action == "list_contribuables")
        return taxSucces(QJsonObject{{"data", taxTrieesPar(taxVivantes(s, taxTableContribuables, idm), "nom_contribuable")}});
    if (action == "save_contribuable") return taxSaveContribuable(r, s);
    if (action == "delete_contribuable") return taxSupprimer(r, s, taxTableContribuables);
    if (action == "sync_batch_contribuables") return taxLot(r, s, taxTableContribuables, "contribuables");
    if (action == "search_contribuable") return taxRecherche(r, s);
    if (action == "get_recu") {
        auto o = taxParCle(s, taxTableOperations, idm, r.champ("iu").trimmed());
        // `taxParCle` also returns deleted payments, so the status is tested here: a deleted
        // payment has no receipt.
        if (!o || !taxVivante(*o)) return Reponse::erreur(QStringLiteral("Reçu introuvable"));
        return taxSucces(QJsonObject{{"data", taxAvecService(*o, taxNomsServices(s, idm))}});
    }
    if (action == "list_operations") return taxSucces(QJsonObject{{"data", taxDetails(taxPaiements(r, s), taxNomsServices(s, idm))}});
    if (action == "delete_operation") return taxSupprimer(r, s, taxTableOperations);
    if (action == "totaux_periode") return taxSucces(QJsonObject{{"data", taxTotaux(taxPaiements(r, s))}});
    if (action == "refresh_dashboard") return taxSucces(QJsonObject{{"totaux", taxTotaux(taxPaiements(r, s))}, {"stats", taxStats(s, idm)}});
    if (action == "stats_taxes") return taxSucces(QJsonObject{{"data", taxStats(s, idm)}});
    if (action == "get_users") return taxUtilisateurs(r, s);
    if (action == "tendance_mensuelle") return taxTendance(r, s);
    if (action == "totaux_par_service") return taxParService(r, s);
    if (action == "rapport_user") {
        // The report follows the agent across all branches, hence the false. One list feeds both
        // the totals and the details, so the two always agree.
        const auto paiements = taxPaiements(r, s, false);
        return taxSucces(QJsonObject{{"totaux", taxTotaux(paiements, true)}, {"details", taxDetails(paiements, taxNomsServices(s, idm))}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
}

// The background upload of payments: a payment already stored under its key with other values is
// refused (the device keeps it aside), never written over the stored one.
Reponse taxEnvoiPaiements(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ("data").toUtf8());
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("data invalide"));
    QJsonArray acked, rejected;
    QList<QJsonObject> aStocker;
    for (const auto& v : doc.array()) {
        QJsonObject o = v.toObject();
        // The sender's local id is echoed exactly as it came, number or text, so that the device
        // can match each verdict to its own row.
        const QJsonValue lid = o.value("_lid");
        const QString iu = taxTexte(o.value("iu"));
        // One bad row does not stop the batch: it is listed with its reason, the others go on, and
        // the answer's status is "success" even if all were refused.
        if (iu.trimmed().isEmpty()) {
            rejected.append(QJsonObject{{"_lid", lid}, {"reason", "iu manquant"}});
            continue;
        }
        // The same payment sent again passes this test and goes to the store once more, unlike in
        // `taxSaveOperation`. That is how a changed status, such as a deletion made on the device,
        // reaches the stored row.
        if (auto deja = taxParCle(s, taxTableOperations, idm, iu); deja && !taxMemePaiement(*deja, o)) {
            rejected.append(QJsonObject{{"_lid", lid}, {"reason", QStringLiteral("clé déjà prise par un autre paiement")}});
            continue;
        }
        o.remove("etat");
        aStocker << o;
        acked.append(lid);
    }
    // The accepted rows are written in one call before the answer is built, so the device is told
    // of an acknowledgement only after the store has been handed its payment.
    stockerLignes(s, taxTableOperations, idm, aStocker);
    return Reponse::json(QJsonObject{{"status", "success"}, {"acked", acked}, {"rejected", rejected}});
}

// The first route gives the whole script to `taxApi`, while the second claims a single action of
// the synchronisation script.
Inscription taxInscription([](ServeurDemo& s) {
    s.route(taxScript, taxApi);
    s.routeAction(QStringLiteral("/zolt/mob/api_auto_sync.php"), QStringLiteral("sync_operations_paiement_taxes"), taxEnvoiPaiements);
});
}
}
