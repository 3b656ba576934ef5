// The customers of a merchant: the list of the customers screen, the add, change, delete and
// debt adjustment of an online-only device, the upload of one customer row, and the SMS page.
// Customers live in the synchronisation's row store under their key `iu`, so that the regular
// upload, these scripts and the reads all see the same rows.
#include "ligne_en_texte.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/credit_service.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

namespace demo {

namespace scripts_clients {

// Used as the table name in the calls to lignesStockees and stockerLignes here, so an added,
// changed or uploaded customer lands in the same set of rows that the list reads.
const QString table = QStringLiteral("clients");

// Form fields and stored values arrive as text. The parse expects a point as decimal separator: "
// 12.5 " gives 12.5, while "12,5", "" or "abc" give 0. A caller therefore cannot tell a missing
// amount from a real zero.
double nombre(const QString& t)
{
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// The keys of `plus` go in first, so a `status` or `message` among them is overwritten by the two
// set here.
Reponse succes(const QString& message, const QJsonObject& plus = {})
{
    QJsonObject o = plus;
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    o.insert(QStringLiteral("message"), message);
    return Reponse::json(o);
}

// A new customer row with the table's defaults.
QJsonObject ligneParDefaut()
{
    QJsonObject o;
    // These text columns hold the word "inconnu" instead of being empty. libre() treats that word
    // like an empty value, so it does not count as a duplicate.
    for (const char* c : {"date_depot", "date_retrait", "numero_ticket", "description", "date_debut", "date_fin", "description_garantie",
                          "nature_garantie", "frequence", "bien", "heure_debut", "heure_fin", "iutable"})
        o.insert(QLatin1String(c), QStringLiteral("inconnu"));
    // Amounts start as JSON numbers, whereas the status columns below are the text "0". vivant()
    // compares the text of `status` with "0", so a row must have that value to appear in the list
    // or be editable.
    for (const char* c : {"montant", "montant_paye", "montant_restant", "garantie", "prix_loyer", "total_achat"}) o.insert(QLatin1String(c), 0.0);
    o.insert(QStringLiteral("status_commande"), QStringLiteral("0"));
    o.insert(QStringLiteral("status"), QStringLiteral("0"));
    o.insert(QStringLiteral("etat"), QStringLiteral("ok"));
    o.insert(QStringLiteral("validate"), QStringLiteral("no"));
    o.insert(QStringLiteral("points"), 0);
    return o;
}

// Deletion is a change of `status`, not a removal of the row. A row whose `status` is missing or
// is anything but "0" counts as deleted for the list, the duplicate checks and the edits.
bool vivant(const QJsonObject& o) { return texte(o.value(QStringLiteral("status"))) == QLatin1String("0"); }
// A value that means "not filled in". Several customers may share it, which is why prise() lets it
// through before comparing anything.
bool libre(const QString& v) { return v.isEmpty() || v == QLatin1String("inconnu"); }

// Searches the merchant's own rows, so an id belonging to another merchant is not found. Deleted
// rows are returned too, and the caller has to test vivant() itself.
std::optional<QJsonObject> parId(ServeurDemo& s, const QString& idm, const QString& id)
{
    for (const QJsonObject& o : lignesStockees(s, table, idm))
        if (texte(o.value(QStringLiteral("id"))) == id) return o;
    return std::nullopt;
}

// Another live customer of the merchant already holds the value in that column.
bool prise(const QList<QJsonObject>& tous, const QString& colonne, const QString& valeur, const QString& saufId)
{
    // Without this exit, two customers with no telephone would block each other, since both hold
    // the same empty value.
    if (libre(valeur)) return false;
    // The comparison is exact, including case. `saufId` leaves out the row being edited, so saving
    // a customer with its own unchanged name is not a duplicate; an add passes an empty id because
    // it has no row to leave out.
    for (const QJsonObject& o : tous)
        if (vivant(o) && texte(o.value(QStringLiteral("id"))) != saufId && texte(o.value(colonne)) == valeur) return true;
    return false;
}

Reponse clients(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QString nom = r.champ(QStringLiteral("client")).trimmed(), tel = r.champ(QStringLiteral("tel")).trimmed(),
                  email = r.champ(QStringLiteral("email")).trimmed(), adresse = r.champ(QStringLiteral("adresse")).trimmed();
    // Loaded once for the duplicate checks of the add and the update. It includes deleted
    // customers, which prise() skips, so the name of a deleted customer can be taken again.
    const QList<QJsonObject> tous = lignesStockees(s, table, idm);

    if (action == QLatin1String("add_client")) {
        if (nom.isEmpty()) return Reponse::erreur(QStringLiteral("Veuillez remplir le nom."));
        if (prise(tous, QStringLiteral("client"), nom, {})) return Reponse::erreur(QStringLiteral("Un client avec ce nom existe déjà."));
        QJsonObject o = ligneParDefaut();
        // A device may send its own key, which is then kept. Otherwise the key is "C", fourteen
        // digits of date and time and a number from 1000 to 9998 (the upper bound is excluded),
        // for example C202401311530004821.
        QString iu = r.champ(QStringLiteral("iu")).trimmed();
        if (iu.isEmpty()) iu = QStringLiteral("C") + zolt::Horloge::maintenant().toString(QStringLiteral("yyyyMMddHHmmss"))
                               + QString::number(QRandomGenerator::global()->bounded(1000, 9999));
        o.insert(QStringLiteral("client"), nom);
        o.insert(QStringLiteral("tel"), tel);
        o.insert(QStringLiteral("email"), email);
        o.insert(QStringLiteral("adresse"), adresse);
        o.insert(QStringLiteral("idm"), idm);
        o.insert(QStringLiteral("id_suc"), r.champ(QStringLiteral("id_suc")));
        o.insert(QStringLiteral("iu"), iu);
        stockerLignes(s, table, idm, {o});
        return succes(QStringLiteral("Client ajouté."));
    }

    const QString id = r.champ(QStringLiteral("id")).trimmed();
    // Tested before the lookup, so an unknown action is reported as such and not as a customer
    // that cannot be found. It also means that what falls past the update and delete branches
    // below can be nothing but adjust_client.
    if (action != QLatin1String("update_client") && action != QLatin1String("delete_client") && action != QLatin1String("adjust_client"))
        return Reponse::erreur(QStringLiteral("Action inconnue"));
    auto ligne = parId(s, idm, id);
    // A deleted customer is answered like an unknown one, so it cannot be edited, and a second
    // delete gets this error too. The order of the two tests matters, as the optional must hold a
    // row before it is read.
    if (!ligne || !vivant(*ligne)) return Reponse::erreur(QStringLiteral("Client introuvable."));
    // The edits work on a copy of the whole stored row and send that whole row back, so the
    // columns an action does not touch keep their values.
    QJsonObject o = *ligne;

    if (action == QLatin1String("update_client")) {
        if (nom.isEmpty()) return Reponse::erreur(QStringLiteral("Veuillez remplir le nom."));
        // Each refused field adds a warning and keeps its old value while the others are still
        // saved. The reply can therefore be a success that carries warnings, and a client has to
        // read both.
        QJsonArray avertissements;
        bool change = false;
        const QString ancienNom = texte(o.value(QStringLiteral("client")));
        // The margin absorbs rounding left in a double: a remainder of 0.004 counts as paid, one
        // of 0.01 is still a debt.
        const bool doit = nombre(texte(o.value(QStringLiteral("montant_restant")))) > 0.009;
        // The debt blocks a real rename only, so a customer who owes money can still have the
        // telephone or email changed by sending the same name. In that case the chain goes on to
        // the duplicate test and then rewrites the name unchanged, which also sets `change`.
        if (nom != ancienNom && doit)
            avertissements.append(QStringLiteral("Nom conservé : le client a encore une dette."));
        else if (prise(tous, QStringLiteral("client"), nom, id))
            avertissements.append(QStringLiteral("Nom conservé : déjà utilisé par un autre client."));
        else
            o.insert(QStringLiteral("client"), nom), change = true;
        // An empty telephone passes prise() and therefore clears the stored one; the email below
        // behaves the same way. The comma keeps both assignments under the `else`, where a
        // semicolon would set `change` even after a refusal.
        if (prise(tous, QStringLiteral("tel"), tel, id))
            avertissements.append(QStringLiteral("Téléphone conservé : déjà utilisé par un autre client."));
        else
            o.insert(QStringLiteral("tel"), tel), change = true;
        if (prise(tous, QStringLiteral("email"), email, id))
            avertissements.append(QStringLiteral("Détail conservé : déjà utilisé par un autre client."));
        else
            o.insert(QStringLiteral("email"), email), change = true;
        // Unlike the telephone and email, an empty address leaves the stored one as it is.
        if (!adresse.isEmpty()) o.insert(QStringLiteral("adresse"), adresse), change = true;
        // Reached when name, telephone and email were all refused and no address was sent. Nothing
        // is stored then, and the warnings collected so far are not part of the error.
        if (!change) return Reponse::erreur(QStringLiteral("Aucune modification valide."));
        stockerLignes(s, table, idm, {o});
        return succes(QStringLiteral("Client modifié."), {{"warnings", avertissements}});
    }
    if (action == QLatin1String("delete_client")) {
        // The row stays in the store with status "1". liste() leaves it out from then on, and
        // parId() still finds it, which is why the caller tests vivant().
        o.insert(QStringLiteral("status"), QStringLiteral("1"));
        stockerLignes(s, table, idm, {o});
        return succes(QStringLiteral("Client supprimé."));
    }
    // adjust_client: the customer's cached credit totals set by hand.
    const double montant = nombre(r.champ(QStringLiteral("montant"))), paye = nombre(r.champ(QStringLiteral("montant_paye"))),
                 restant = nombre(r.champ(QStringLiteral("montant_restant")));
    // Checked before the first insert, so one negative amount rejects the whole adjustment. An
    // unreadable amount has already become 0 and is accepted as such.
    if (montant < 0 || paye < 0 || restant < 0) return Reponse::erreur(QStringLiteral("Montant invalide."));
    o.insert(QStringLiteral("montant"), montant);
    o.insert(QStringLiteral("montant_paye"), paye);
    o.insert(QStringLiteral("montant_restant"), restant);
    // The order status is derived from the new totals instead of being taken from the request. The
    // remaining amount is the first argument and the paid amount the second.
    o.insert(QStringLiteral("status_commande"), zolt::CreditService::totauxAjustes(restant, paye).statut);
    stockerLignes(s, table, idm, {o});
    return succes(QStringLiteral("Dette ajustée."));
}

Reponse liste(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("action")) != QLatin1String("get_clients")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    QJsonArray data;
    for (const QJsonObject& o : lignesStockees(s, table, idm)) {
        if (!vivant(o)) continue;
        // An empty `id_suc` lists the customers of the whole merchant. With a branch given, a row
        // of another branch, or one that has no branch, is left out.
        if (!suc.isEmpty() && texte(o.value(QStringLiteral("id_suc"))) != suc) continue;
        data.append(o);
    }
    return Reponse::json({{"status", "success"}, {"data", data}});
}

Reponse envoi(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // The rows travel as JSON text inside one form field. Malformed text gives a null document,
    // which fails the array test below just like a JSON object would.
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("clients")).toUtf8());
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste clients illisible."));
    QList<QJsonObject> lignes;
    for (const QJsonValue& v : d.array()) {
        // An element that is not an object becomes an empty object here, so it has no `iu` and is
        // skipped below without failing the rest of the upload.
        const QJsonObject o = v.toObject();
        const QString iu = texte(o.value(QStringLiteral("iu"))).trimmed();
        if (iu.isEmpty() || iu == QLatin1String("inconnu")) continue;   // a row without key cannot be kept once
        lignes << o;
    }
    // Rows are stored as sent: the defaults and duplicate checks of an add are not applied. The
    // reply counts the rows kept, so three sent with one lacking its key answers "2 client(s)
    // reçu(s)".
    stockerLignes(s, table, idm, lignes);
    return succes(QStringLiteral("%1 client(s) reçu(s)").arg(lignes.size()));
}

// The SMS page shows the query it was opened with.
Reponse pageSms(const Requete& r, ServeurDemo&)
{
    QString corps = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Envoi SMS</title></head><body><h1>Envoi SMS</h1><ul>");
    // Names and values both come from the request, so both are escaped; a "<" in a message would
    // otherwise be read as markup and change the page.
    for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
        corps += QStringLiteral("<li>") + it.key().toHtmlEscaped() + QStringLiteral(" = ") + it.value().toHtmlEscaped() + QStringLiteral("</li>");
    corps += QStringLiteral("</ul></body></html>");
    return Reponse::brut(corps.toUtf8(), "text/html; charset=utf-8");
}

// Built during static initialisation, when its constructor receives this lambda. The handlers are
// reached through these routes alone, so a new handler needs its line here.
Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_clients.php"), clients);
    s.route(QStringLiteral("/zolt/mob/api_get_clients.php"), liste);
    s.route(QStringLiteral("/zolt/mob/sync_clients.php"), envoi);
    s.route(QStringLiteral("/zolt/mob/connexion_envoisms.php"), pageSms);
});
}
}
