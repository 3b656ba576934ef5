// The exchange desk on the server: the cashiers' cash ledger (balances, opening balances,
// dotations and restitutions written as pairs, history, report, import and export), the
// merchant's currencies, the branches' currency pairs and the exchange operations. Rows live in
// the generic row store the synchronisation uses, so the pulls and a second device see them.
#include "scripts_succursales.h"
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include "services/nombres.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>

namespace demo {
namespace {

// Serves four scripts from JSON rows that are read per merchant with lignesStockees, filtered in
// memory and written back whole with stockerLignes. chgCaisse hands the ledger actions to their
// own functions, while the currency, pair and operation handlers treat most of theirs inline. No
// balance is stored: it is summed from the ledger rows of status "0" at each request, so a change
// of status is enough to cancel a movement. Rows are identified by their key iu, and those
// numbered here also carry id_serveur, which chgServie turns into the client's id.
const QString chgScriptCaisse = QStringLiteral("/zolt/mob/api_caisse_change.php");

// Brings a JSON value to one text form, so that a status sent as 0 and one sent as "0" compare
// equal. 5.0 gives "5", true gives "1", and a missing value, null, array or object gives an empty
// string. Fractions keep 17 digits, enough to read the same double back.
QString chgTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    if (v.isBool()) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

// Accepts a decimal comma in text: "12,5" gives 12.5. Text that is not a number gives 0.
double chgNombre(const QJsonValue& v) { return v.isDouble() ? v.toDouble() : chgTexte(v).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }

// The status is set last, so a "status" in the caller's object is replaced.
Reponse chgSucces(const QJsonObject& plus = {})
{
    QJsonObject o = plus;
    o.insert("status", "success");
    return Reponse::json(o);
}

Reponse chgDonnees(const QJsonArray& data) { return chgSucces(QJsonObject{{"data", data}}); }

// A key for rows that the client sends without one.
QString chgCle(const QString& prefixe)
{
    // The time goes down to the millisecond and a random number, which has six digits in this
    // range, separates keys made within the same one.
    return prefixe + zolt::Horloge::maintenant().toString("yyyyMMddHHmmsszzz") + QString::number(QRandomGenerator::global()->bounded(100000, 999999));
}

// The server's row number, which the clients use as `id`.
int chgProchainId(ServeurDemo& s, const QString& table, const QString& idm)
{
    // Takes the highest number in use plus one: 1, 2 and 5 give 6, and an empty table gives 1.
    // Rows without a number read as 0. Deleted rows stay stored and so keep their number from
    // being given again.
    int n = 0;
    for (const auto& o : lignesStockees(s, table, idm)) n = qMax(n, chgTexte(o.value("id_serveur")).toInt());
    return n + 1;
}

// Prepares a copy of a stored row for the client: id_serveur leaves under the name id, as an
// integer. A row without id_serveur goes out with whatever id it has.
QJsonObject chgServie(QJsonObject o)
{
    if (o.contains("id_serveur")) o.insert("id", chgTexte(o.value("id_serveur")).toInt());
    o.remove("id_serveur");
    return o;
}

// Scans the merchant's rows and compares numbers as text, so it does not matter whether id_serveur
// was stored as a number or a string. The row returned is a copy; a change to it must be stored
// again.
std::optional<QJsonObject> chgParId(ServeurDemo& s, const QString& table, const QString& idm, const QString& id)
{
    for (const auto& o : lignesStockees(s, table, idm))
        if (chgTexte(o.value("id_serveur")) == id) return o;
    return std::nullopt;
}

// Rows of an `idm`-less request (update by id): every merchant is searched.
std::optional<QPair<QString, QJsonObject>> chgParIdPartout(ServeurDemo& s, const QString& table, const QString& id)
{
    lignesStockees(s, table, QString());   // makes sure the store exists
    const auto idms = s.stockage().query(QStringLiteral("SELECT DISTINCT idm FROM sync_lignes WHERE tbl = ?"), {table});
    for (const auto& l : idms) {
        const QString idm = l.value("idm").toString();
        // The merchant is returned with the row because the caller needs it to write the row back
        // in the right place.
        if (auto o = chgParId(s, table, idm, id)) return qMakePair(idm, *o);
    }
    return std::nullopt;
}

// Each listed name is set, even when the request does not carry it. An update built this way
// replaces all the listed fields.
QJsonObject chgChamps(const Requete& r, const QStringList& noms)
{
    QJsonObject o;
    for (const auto& n : noms) o.insert(n, r.champ(n));
    return o;
}

// Both bounds are included and an empty one is open. The comparison is textual and relies on
// year-month-day dates; cutting to ten characters lets a movement made on the 31st at 14:00 fall
// within a period ending on the 31st.
bool chgDansPeriode(const QJsonObject& o, const Requete& r)
{
    const QString debut = r.champ("date_debut"), fin = r.champ("date_fin");
    const QString jour = chgTexte(o.value("date_operation")).left(10);
    if (!debut.isEmpty() && jour < debut) return false;
    if (!fin.isEmpty() && jour > fin) return false;
    return true;
}

// ---- Cash ledger ----

double chgSoldeDe(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& caissier, const QString& devise)
{
    // Sums one cashier's live rows in one branch and one currency: an entry of 100 and an exit of
    // 30 give 70. A row whose sens is neither word adds nothing. chgPaire uses this figure to
    // check the giver's funds.
    double solde = 0;
    for (const auto& o : lignesStockees(s, "caisse_change", idm)) {
        if (chgTexte(o.value("status")) != "0" || chgTexte(o.value("id_suc")) != idSuc || chgTexte(o.value("caissier_iu")) != caissier ||
            chgTexte(o.value("devise")) != devise)
            continue;
        const double m = chgNombre(o.value("montant"));
        solde += chgTexte(o.value("sens")) == "entree" ? m : chgTexte(o.value("sens")) == "sortie" ? -m : 0;
    }
    return solde;
}

// Balances per branch, cashier and currency; an empty branch or cashier means all of them.
Reponse chgGetSoldes(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc"), caissier = r.champ("caissier_iu");
    // A sorted map, so the answer comes out ordered by branch, then cashier, then currency.
    QMap<QString, QJsonObject> groupes;
    for (const auto& o : lignesStockees(s, "caisse_change", idm)) {
        if (chgTexte(o.value("status")) != "0") continue;
        if (!idSuc.isEmpty() && chgTexte(o.value("id_suc")) != idSuc) continue;
        if (!caissier.isEmpty() && chgTexte(o.value("caissier_iu")) != caissier) continue;
        // The separator keeps neighbouring fields apart; without it branch "1" with cashier "23"
        // and branch "12" with cashier "3" would share a group.
        const QString cle = chgTexte(o.value("id_suc")) + '\x1f' + chgTexte(o.value("caissier_iu")) + '\x1f' + chgTexte(o.value("devise"));
        QJsonObject g = groupes.value(cle, QJsonObject{{"id_suc", chgTexte(o.value("id_suc"))},
                                                       {"caissier_iu", chgTexte(o.value("caissier_iu"))},
                                                       {"devise", chgTexte(o.value("devise"))},
                                                       {"solde", 0.0}});
        // Rows without a name do not erase one already found; among named rows the last one read
        // wins. A group with no named row is sent without caissier_nom.
        if (!chgTexte(o.value("caissier_nom")).isEmpty()) g.insert("caissier_nom", chgTexte(o.value("caissier_nom")));
        const double m = chgNombre(o.value("montant"));
        g.insert("solde", g.value("solde").toDouble() + (chgTexte(o.value("sens")) == "entree" ? m : chgTexte(o.value("sens")) == "sortie" ? -m : 0));
        // g is a copy, so the new total must be put back in the map.
        groupes.insert(cle, g);
    }
    QJsonArray data;
    for (const auto& g : groupes) data.append(g);
    return chgDonnees(data);
}

// A movement is stored once per key: a post sent again answers success without a second row.
Reponse chgAddMouvement(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), iu = r.champ("iu");
    if (iu.isEmpty()) return Reponse::erreur("iu manquant");
    // The search covers the whole merchant and cancelled rows too, so sending a cancelled movement
    // again answers success and leaves it cancelled.
    for (const auto& o : lignesStockees(s, "caisse_change", idm))
        if (chgTexte(o.value("iu")) == iu) return chgSucces(QJsonObject{{"message", "Mouvement déjà enregistré"}});
    QJsonObject o;
    // All other fields of the request are kept as sent. The two skipped ones steer the call and
    // are not part of the movement.
    for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
        if (it.key() != "action" && it.key() != "check_funds") o.insert(it.key(), it.value());
    // Set after the copy, so that a status in the request does not decide whether the movement is
    // live.
    o.insert("status", "0");
    stockerLignes(s, "caisse_change", idm, {o});
    return chgSucces(QJsonObject{{"message", "Mouvement enregistré"}});
}

// An opening balance is an ordinary entry of type INITIAL, so the balance sums need no special
// case for it. Its reference is left empty because it has no second row.
Reponse chgSetInitial(const Requete& r, ServeurDemo& s)
{
    QJsonObject o = chgChamps(r, {"iu", "idm", "id_suc", "caissier_iu", "caissier_nom", "devise", "montant", "date_operation", "heure", "user"});
    o.insert("sens", "entree");
    o.insert("type", "INITIAL");
    o.insert("libelle", "Solde initial");
    o.insert("reference", "");
    o.insert("contrepartie_iu", "");
    o.insert("status", "0");
    stockerLignes(s, "caisse_change", r.champ("idm"), {o});
    return chgSucces(QJsonObject{{"message", "Solde initial enregistré"}});
}

// A dotation (administrator to cashier) or a restitution (cashier to administrator): two rows
// under the pair's key, refused when the giver's balance does not cover it and funds are checked.
Reponse chgPaire(const Requete& r, ServeurDemo& s, bool dotation)
{
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc"), devise = r.champ("devise"), cle = r.champ("iu");
    const QString adminIu = r.champ("admin_iu"), adminNom = r.champ("admin_nom"), userIu = r.champ("user_iu"), userNom = r.champ("user_nom");
    const double montant = r.champ("montant").toDouble();
    // The giver is the administrator in a dotation and the cashier in a restitution; only the
    // giver's balance is checked.
    const QString donneurIu = dotation ? adminIu : userIu;
    if (r.champ("check_funds") == "1") {
        const double solde = chgSoldeDe(s, idm, idSuc, donneurIu, devise);
        // Refused before anything is stored. The answer has a status of its own and the current
        // balance, so the client can tell a lack of funds from an error.
        if (zolt::nombres::depasse(montant, solde, devise)) return Reponse::json(QJsonObject{{"status", "insufficient"}, {"solde", solde}, {"message", "Fonds insuffisants"}});
    }
    QJsonObject base = chgChamps(r, {"idm", "id_suc", "devise", "montant", "date_operation", "heure", "user"});
    // Both rows carry the pair's key as reference, which is how chgDeleteOperation cancels them
    // together.
    base.insert("reference", cle);
    base.insert("status", "0");
    QJsonObject sortie = base, entree = base;
    // The suffix gives the two rows distinct keys derived from the request's: K7 yields K7O for
    // the outgoing row and K7I for the incoming one. Under a single key one would replace the
    // other.
    sortie.insert("iu", cle + "O");
    sortie.insert("sens", "sortie");
    entree.insert("iu", cle + "I");
    entree.insert("sens", "entree");
    // The two rows mirror each other, the holder of one being the contrepartie_iu of the other. A
    // dotation of 200 takes 200 from the administrator and adds 200 to the cashier, so the branch
    // total does not move.
    if (dotation) {
        sortie.insert("caissier_iu", adminIu), sortie.insert("caissier_nom", adminNom), sortie.insert("contrepartie_iu", userIu);
        sortie.insert("type", "DISPATCH_OUT"), sortie.insert("libelle", "Dotation a " + userNom);
        entree.insert("caissier_iu", userIu), entree.insert("caissier_nom", userNom), entree.insert("contrepartie_iu", adminIu);
        entree.insert("type", "DISPATCH_IN"), entree.insert("libelle", "Dotation recue de " + adminNom);
    } else {
        sortie.insert("caissier_iu", userIu), sortie.insert("caissier_nom", userNom), sortie.insert("contrepartie_iu", adminIu);
        sortie.insert("type", "RESTITUTION_OUT"), sortie.insert("libelle", "Restitution a " + adminNom);
        entree.insert("caissier_iu", adminIu), entree.insert("caissier_nom", adminNom), entree.insert("contrepartie_iu", userIu);
        entree.insert("type", "RESTITUTION_IN"), entree.insert("libelle", "Restitution recue de " + userNom);
    }
    // Both rows go in one call, once they are complete.
    stockerLignes(s, "caisse_change", idm, {sortie, entree});
    return chgSucces(QJsonObject{{"message", dotation ? "Dotation enregistrée" : "Restitution enregistrée"}});
}

// The hand-entered movements, each transfer once by its outgoing row, newest first.
Reponse chgGetHistory(const Requete& r, ServeurDemo& s)
{
    const QString idSuc = r.champ("id_suc"), caissier = r.champ("caissier_iu"), recherche = r.champ("search").toLower();
    // The incoming types are absent on purpose: they would show the same transfer a second time.
    // As the outgoing row belongs to the giver, filtering by cashier finds a dotation under the
    // administrator who made it, not under the one who received it.
    static const QStringList types{"INITIAL", "DISPATCH_OUT", "RESTITUTION_OUT"};
    QList<QJsonObject> lignes;
    for (const auto& o : lignesStockees(s, "caisse_change", r.champ("idm"))) {
        if (chgTexte(o.value("status")) != "0" || !chgDansPeriode(o, r)) continue;
        if (!types.contains(chgTexte(o.value("type")).toUpper())) continue;
        if (!idSuc.isEmpty() && chgTexte(o.value("id_suc")) != idSuc) continue;
        if (!caissier.isEmpty() && chgTexte(o.value("caissier_iu")) != caissier) continue;
        // The text is looked for in the label, the cashier's name and the currency joined by
        // spaces, all in lower case.
        if (!recherche.isEmpty() && !(chgTexte(o.value("libelle")) + ' ' + chgTexte(o.value("caissier_nom")) + ' ' + chgTexte(o.value("devise")))
                                             .toLower()
                                             .contains(recherche))
            continue;
        lignes.append(o);
    }
    // Date and time are joined into one text key, and the descending test puts the newest first.
    // Rows with equal keys keep the order in which they were read.
    std::stable_sort(lignes.begin(), lignes.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const QString ka = chgTexte(a.value("date_operation")) + ' ' + chgTexte(a.value("heure"));
        const QString kb = chgTexte(b.value("date_operation")) + ' ' + chgTexte(b.value("heure"));
        return ka > kb;
    });
    QJsonArray data;
    for (const auto& o : lignes) data.append(o);
    return chgDonnees(data);
}

// Cancels by marking rows "1" and storing them again; nothing is removed, so a device that imports
// the ledger learns of the cancellation.
Reponse chgDeleteOperation(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), iu = r.champ("iu"), reference = r.champ("reference");
    QList<QJsonObject> changees;
    for (QJsonObject o : lignesStockees(s, "caisse_change", idm)) {
        // With a reference, all rows that carry it are cancelled, hence both halves of a transfer.
        // Without one, the key designates the row.
        const bool vise = reference.isEmpty() ? chgTexte(o.value("iu")) == iu : chgTexte(o.value("reference")) == reference;
        if (!vise) continue;
        o.insert("status", "1");
        changees.append(o);
    }
    // Rows already cancelled are matched too, so repeating a cancellation answers success; the
    // error is for a key or reference that is not known.
    if (changees.isEmpty()) return Reponse::erreur("Opération introuvable");
    stockerLignes(s, "caisse_change", idm, changees);
    return chgSucces(QJsonObject{{"message", "Opération annulée"}});
}

// Splits the live rows in two: those before the start are summed into an opening balance per
// currency, those of the period are listed. An entry of 100 and an exit of 40 before the start
// open at 60.
Reponse chgGetReport(const Requete& r, ServeurDemo& s)
{
    const QString idSuc = r.champ("id_suc"), caissier = r.champ("caissier_iu"), debut = r.champ("date_debut");
    QMap<QString, double> ouverture;
    QList<QJsonObject> periode;
    for (const auto& o : lignesStockees(s, "caisse_change", r.champ("idm"))) {
        if (chgTexte(o.value("status")) != "0") continue;
        if (!idSuc.isEmpty() && chgTexte(o.value("id_suc")) != idSuc) continue;
        if (!caissier.isEmpty() && chgTexte(o.value("caissier_iu")) != caissier) continue;
        // With no start date nothing sorts before the empty text, so no opening is built and all
        // rows go on to the period test. Rows after the end fall in neither part.
        if (chgTexte(o.value("date_operation")).left(10) < debut) {
            const double m = chgNombre(o.value("montant"));
            ouverture[chgTexte(o.value("devise"))] += chgTexte(o.value("sens")) == "entree" ? m : -m;
        } else if (chgDansPeriode(o, r)) {
            periode.append(o);
        }
    }
    // Oldest first, unlike the history, so that a running balance can be followed from the
    // opening.
    std::stable_sort(periode.begin(), periode.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return chgTexte(a.value("date_operation")) + ' ' + chgTexte(a.value("heure")) < chgTexte(b.value("date_operation")) + ' ' + chgTexte(b.value("heure"));
    });
    QJsonArray mouvements;
    for (const auto& o : periode) mouvements.append(o);
    QJsonArray ouv;
    // A currency appears here only if it has a row before the start of the period.
    for (auto it = ouverture.cbegin(); it != ouverture.cend(); ++it) ouv.append(QJsonObject{{"devise", it.key()}, {"solde", it.value()}});
    return chgSucces(QJsonObject{{"ouverture", ouv}, {"mouvements", mouvements}});
}

// Rows of a table of the period (and branch when given), deleted ones included.
QJsonArray chgDeLaPeriode(ServeurDemo& s, const Requete& r, const QString& table)
{
    const QString idSuc = r.champ("id_suc");
    QJsonArray data;
    for (const auto& o : lignesStockees(s, table, r.champ("idm"))) {
        if (!idSuc.isEmpty() && chgTexte(o.value("id_suc")) != idSuc) continue;
        if (chgDansPeriode(o, r)) data.append(chgServie(o));
    }
    return data;
}

// Rows sent by a device, kept once per key: counts of new and changed rows. The new keys are
// what the store gained; every other kept row (a known key, or a key repeated in the batch)
// changed one, so no batch reads the rows already stored.
Reponse chgSyncExport(const Requete& r, ServeurDemo& s, const QString& table)
{
    const QString idm = r.champ("idm");
    // Text that is not a JSON array gives an empty list, and the call then answers success with
    // both counts at 0.
    const QJsonArray recues = QJsonDocument::fromJson(r.champ("operations").toUtf8()).array();
    QList<QJsonObject> lignes;
    for (const auto& v : recues) {
        QJsonObject o = v.toObject();
        // A row without a key could not be recognised when sent again. It is skipped and counted
        // neither as inserted nor as updated.
        if (chgTexte(o.value("iu")).isEmpty()) continue;
        // The device's own id must not be stored: chgServie would pass it on to other devices for
        // a row that has no id_serveur.
        o.remove("id");
        o.remove("etat");
        // The merchant of the request replaces the one written in the row.
        o.insert("idm", idm);
        lignes.append(o);
    }
    // One commit per batch, not one per row.
    zolt::SqliteDb& db = s.stockage();
    db.exec(QStringLiteral("BEGIN"));
    int inserees = 0;
    try {
        // The count before and the count after frame the write within the transaction. With 10
        // rows stored, a batch of 5 holding 3 new keys, 1 known and 1 repeated ends at 13: 3
        // inserted, 2 updated.
        const int avant = nombreEnregistrements(s, table, idm);
        stockerLignes(s, table, idm, lignes);
        inserees = nombreEnregistrements(s, table, idm) - avant;
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        // Undoes the whole batch before passing the error on, so that no part of it stays and the
        // connection is not left inside a transaction.
        db.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    return chgSucces(QJsonObject{{"inserted", inserees}, {"updated", int(lignes.size()) - inserees}});
}

// Lists the stored staff first, then the cashiers who appear only in the ledger.
Reponse chgGetCaissiers(const Requete& r, ServeurDemo& s)
{
    QJsonArray data;
    // Usernames already listed; it keeps a staff member with movements, or a cashier with several
    // rows, from appearing twice.
    QSet<QString> vus;
    try {
        for (const auto& u : succursales::base(s).query(
                     QStringLiteral("SELECT username, nom, role, id_suc FROM utilisateurs_geres WHERE idm = ? ORDER BY nom"), {r.champ("idm")})) {
            vus.insert(u.value("username").toString());
            data.append(QJsonObject{{"email", u.value("username").toString()},
                                    {"nom", u.value("nom").toString()},
                                    {"role", u.value("role").toString()},
                                    {"id_suc", u.value("id_suc").toString()}});
        }
    } catch (const std::exception&) {
        // No staff stored yet: the cashiers known from the ledger follow.
    }
    // The first row met for a cashier supplies the name and the branch. Cancelled rows count as
    // well, so a cashier whose movements were all cancelled is still listed.
    for (const auto& o : lignesStockees(s, "caisse_change", r.champ("idm"))) {
        const QString e = chgTexte(o.value("caissier_iu"));
        if (e.isEmpty() || vus.contains(e)) continue;
        vus.insert(e);
        // Known only from the ledger: no role is sent, the client reads a plain user.
        data.append(QJsonObject{{"email", e}, {"nom", chgTexte(o.value("caissier_nom"))}, {"id_suc", chgTexte(o.value("id_suc"))}});
    }
    return chgDonnees(data);
}

Reponse chgCaisse(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action");
    // Checked once for all the ledger actions, so the functions below can rely on a merchant being
    // given.
    if (r.champ("idm").isEmpty()) return Reponse::erreur("idm manquant");
    if (action == "get_soldes") return chgGetSoldes(r, s);
    if (action == "add_mouvement") return chgAddMouvement(r, s);
    if (action == "set_initial") return chgSetInitial(r, s);
    // The flag picks the direction: true moves money from administrator to cashier, false the
    // other way.
    if (action == "dispatch") return chgPaire(r, s, true);
    if (action == "restitution") return chgPaire(r, s, false);
    if (action == "get_history") return chgGetHistory(r, s);
    if (action == "delete_operation") return chgDeleteOperation(r, s);
    if (action == "get_report") return chgGetReport(r, s);
    if (action == "get_caissiers") return chgGetCaissiers(r, s);
    // Cancelled rows are sent along so that a device can cancel its own copy.
    if (action == "sync_import") return chgDonnees(chgDeLaPeriode(s, r, "caisse_change"));
    if (action == "sync_export") return chgSyncExport(r, s, "caisse_change");
    return Reponse::erreur("Action inconnue : " + action);
}

// ---- Currencies ----

Reponse chgDevises(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (action == "list") {
        QJsonArray data;
        for (const auto& o : lignesStockees(s, "devises", idm))
            if (chgTexte(o.value("status")) == "0") data.append(chgServie(o));
        return chgDonnees(data);
    }
    if (action == "insert") {
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        // The status is stored as sent; since "list" shows only "0", a currency inserted with
        // another status stays out of it.
        QJsonObject o = chgChamps(r, {"devise", "idm", "status", "iu"});
        if (chgTexte(o.value("iu")).isEmpty()) o.insert("iu", chgCle("DV"));
        o.insert("id_serveur", chgProchainId(s, "devises", idm));
        o.insert("sys", zolt::Horloge::maintenant().toString("yyyy-MM-dd HH:mm:ss"));
        stockerLignes(s, "devises", idm, {o});
        return chgSucces(QJsonObject{{"message", "Devise ajoutée"}});
    }
    if (action == "update" || action == "update_status") {
        // Found by number alone, without the request's idm, then stored under the merchant the
        // search returned.
        auto trouve = chgParIdPartout(s, "devises", r.champ("id"));
        if (!trouve) return Reponse::erreur("Devise introuvable");
        QJsonObject o = trouve->second;
        // Only one field changes per action; the rest of the stored row, its key included, is
        // written back unchanged.
        if (action == "update")
            o.insert("devise", r.champ("devise"));
        else
            o.insert("status", r.champ("status"));
        stockerLignes(s, "devises", trouve->first, {o});
        return chgSucces();
    }
    if (action == "sync_export") {
        // A currency sent with its key is that key's copy, the later write winning; one sent
        // without a key is the merchant's currency of that code, or a new one given a key.
        const QJsonArray recues = QJsonDocument::fromJson(r.champ("devises").toUtf8()).array();
        int inserees = 0, majs = 0;
        for (const auto& v : recues) {
            const QJsonObject recue = v.toObject();
            const QString code = chgTexte(recue.value("devise")), iu = chgTexte(recue.value("iu")).trimmed();
            if (code.isEmpty()) continue;
            QList<QJsonObject> connues;
            // With a key, only the row of that key is looked up, even if another row has the same
            // code. Without one, all the merchant's rows of that code are taken, deleted ones
            // included.
            if (!iu.isEmpty()) {
                if (auto o = ligneStockee(s, "devises", idm, iu)) connues << *o;
            } else {
                for (const auto& o : lignesStockees(s, "devises", idm))
                    if (chgTexte(o.value("devise")) == code) connues << o;
            }
            for (QJsonObject o : connues) {
                o.remove("id");
                o.insert("devise", code);
                // Only the code and the status come from the device; the number and the sys date
                // of the stored row are kept.
                o.insert("status", chgTexte(recue.value("status")));
                stockerLignes(s, "devises", idm, {o});
            }
            // Counts received currencies, not rows: one that updates two stored rows adds 1.
            if (!connues.isEmpty()) {
                ++majs;
                continue;
            }
            // Stored inside the loop so that the next currency sees it: chgProchainId then gives
            // the following number, and a keyless repeat of the same code becomes an update
            // instead of a second row.
            stockerLignes(s, "devises", idm,
                          {QJsonObject{{"devise", code}, {"idm", idm}, {"status", chgTexte(recue.value("status"))}, {"iu", iu.isEmpty() ? chgCle("DV") : iu},
                                       {"id_serveur", chgProchainId(s, "devises", idm)}, {"sys", zolt::Horloge::maintenant().toString("yyyy-MM-dd HH:mm:ss")}}});
            ++inserees;
        }
        return chgSucces(QJsonObject{{"inserted", inserees}, {"updated", majs}});
    }
    if (action == "sync_import") {
        // Every currency of the merchant, deleted ones included, with its key.
        QJsonArray data;
        for (const auto& o : lignesStockees(s, "devises", idm)) data.append(chgServie(o));
        return chgDonnees(data);
    }
    return Reponse::erreur("Action inconnue : " + action);
}

// ---- Currency pairs ----

Reponse chgProduits(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    // One scan serves both actions, over the branch's live pairs. "combination" tells whether
    // another pair has the same two currencies in the same direction; exclude_id leaves out the
    // pair being edited, so saving pair 4 with exclude_id 4 does not clash with itself.
    if (action == "list" || action == "combination") {
        QJsonArray data;
        bool existe = false;
        for (const auto& o : lignesStockees(s, "produits_change", idm)) {
            if (chgTexte(o.value("status")) != "0" || chgTexte(o.value("id_suc")) != r.champ("id_suc")) continue;
            data.append(chgServie(o));
            if (chgTexte(o.value("provenance")) == r.champ("provenance") && chgTexte(o.value("restituer")) == r.champ("restituer") &&
                chgTexte(o.value("id_serveur")) != r.champ("exclude_id"))
                existe = true;
        }
        return action == "list" ? chgDonnees(data) : chgSucces(QJsonObject{{"exists", existe}});
    }
    if (action == "insert") {
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        QJsonObject o = chgChamps(r, {"provenance", "restituer", "taux_achat", "taux_vente", "operation", "type_taux", "idm", "id_suc", "status", "iu"});
        if (chgTexte(o.value("iu")).isEmpty()) o.insert("iu", chgCle("PC"));
        // The number is added here, not taken from the request; clients use it afterwards as id to
        // update the pair.
        o.insert("id_serveur", chgProchainId(s, "produits_change", idm));
        stockerLignes(s, "produits_change", idm, {o});
        return chgSucces(QJsonObject{{"message", "Service ajouté"}});
    }
    if (action == "update" || action == "update_status") {
        auto trouve = chgParIdPartout(s, "produits_change", r.champ("id"));
        if (!trouve) return Reponse::erreur("Service introuvable");
        QJsonObject o = trouve->second;
        // An update rewrites all six fields, so the request has to carry them all, not just the
        // changed ones. The status has its own action and is left alone here.
        const QStringList champs = action == "update" ? QStringList{"provenance", "restituer", "taux_achat", "taux_vente", "operation", "type_taux"}
                                                      : QStringList{"status"};
        for (const auto& c : champs) o.insert(c, r.champ(c));
        stockerLignes(s, "produits_change", trouve->first, {o});
        return chgSucces();
    }
    return Reponse::erreur("Action inconnue : " + action);
}

// ---- Exchange operations ----

Reponse chgOperations(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (action == "insert") {
        const QString iu = r.champ("iu");
        // The key is required, as it is what lets a repeated post be recognised just below.
        if (idm.isEmpty() || iu.isEmpty()) return Reponse::erreur("idm ou iu manquant");
        // A known key answers success without storing again, whatever the status of its row, so a
        // client that missed the first answer can resend.
        for (const auto& o : lignesStockees(s, "operations_changes", idm))
            if (chgTexte(o.value("iu")) == iu) return chgSucces(QJsonObject{{"message", "Opération déjà enregistrée"}});
        QJsonObject o;
        // The fields are kept as sent, the status among them; an operation shows in "list" only
        // when that status is "0".
        for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
            if (it.key() != "action") o.insert(it.key(), it.value());
        o.insert("id_serveur", chgProchainId(s, "operations_changes", idm));
        stockerLignes(s, "operations_changes", idm, {o});
        return chgSucces(QJsonObject{{"message", "Opération enregistrée"}});
    }
    if (action == "list") {
        QJsonArray data;
        // chgDeLaPeriode also returns deleted rows, which the synchronisation needs; they are
        // removed here for display.
        for (const auto& v : chgDeLaPeriode(s, r, "operations_changes"))
            if (chgTexte(v.toObject().value("status")) == "0") data.append(v);
        return chgDonnees(data);
    }
    if (action == "update_status") {
        auto trouve = chgParIdPartout(s, "operations_changes", r.champ("id"));
        if (!trouve) return Reponse::erreur("Opération introuvable");
        QJsonObject o = trouve->second;
        // Only the status changes; amounts and rates of a stored operation have no update action
        // here, though a device can send the row again through sync_export.
        o.insert("status", r.champ("status"));
        stockerLignes(s, "operations_changes", trouve->first, {o});
        return chgSucces();
    }
    if (action == "sync_import") return chgDonnees(chgDeLaPeriode(s, r, "operations_changes"));
    if (action == "sync_export") return chgSyncExport(r, s, "operations_changes");
    return Reponse::erreur("Action inconnue : " + action);
}

// The ledger script is routed action by action, the other three as whole scripts. A new ledger
// action therefore has to be added both to the list here and to chgCaisse, whereas the other
// handlers pick up a new one on their own.
Inscription chgInscription([](ServeurDemo& s) {
    // The expenses area routes this script for its own two calls; every action answers here first.
    for (const char* action : {"get_soldes", "add_mouvement", "set_initial", "dispatch", "restitution", "get_history", "delete_operation",
                               "get_report", "get_caissiers", "sync_import", "sync_export"})
        s.routeAction(chgScriptCaisse, QString::fromLatin1(action), chgCaisse);
    s.route("/zolt/mob/api_devises.php", chgDevises);
    s.route("/zolt/mob/api_produits_change.php", chgProduits);
    s.route("/zolt/mob/api_operations_change.php", chgOperations);
});
}
}
