// The mobile-money agent on the server: the merchant's networks and the agent's deposits,
// withdrawals and fee rows, and the payments the gateway received, as the merchant lists them.
// Rows live in the generic row store the synchronisation uses, so the pulls and a second device
// see them.
#include "plateforme/horloge.h"
#include "scripts_sync.h"
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include "services/sqlite_db.h"
#include <QJsonArray>
#include <QSet>

namespace demo {
namespace {

// Gives one text form to values that may be stored as text or as a number, so that ids, keys and
// statuses compare equal either way: "12" and 12 both give "12". A fraction keeps 17 significant
// digits, enough to read the same double back. Other kinds, such as null or a boolean, give an
// empty text.
QString mmTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

// The status is inserted after the caller's fields, so it replaces a status key they might hold.
Reponse mmSucces(const QJsonObject& plus = {})
{
    QJsonObject o = plus;
    o.insert("status", "success");
    return Reponse::json(o);
}

// Numbers are counted per merchant and per table: rows 3 and 7 give 8, and an empty table gives 1.
// A row without a readable number counts as 0. Nothing is reserved, so the caller has to store its
// row before asking again.
int mmProchainId(ServeurDemo& s, const QString& table, const QString& idm)
{
    int n = 0;
    for (const auto& o : lignesStockees(s, table, idm)) n = qMax(n, mmTexte(o.value("id_serveur")).toInt());
    return n + 1;
}

// A stored row as the clients read it: the server's row number as `id`, sent as text the way
// the real server's rows arrive.
QJsonObject mmServie(QJsonObject o)
{
    // The internal id_serveur leaves the answer under the name id. The writing paths do the
    // reverse and drop id before storing, so that the number has one home in the store.
    if (o.contains("id_serveur")) o.insert("id", mmTexte(o.value("id_serveur")));
    o.remove("id_serveur");
    return o;
}

// A row found by its number among every merchant's rows (the update requests carry no `idm`).
std::optional<QPair<QString, QJsonObject>> mmParId(ServeurDemo& s, const QString& table, const QString& id)
{
    lignesStockees(s, table, QString());
    // Rows are read merchant by merchant, so the merchants that have rows in this table are listed
    // first. The merchant is returned with the row because the caller needs it to store the row
    // again.
    const auto idms = s.stockage().query(QStringLiteral("SELECT DISTINCT idm FROM sync_lignes WHERE tbl = ?"), {table});
    for (const auto& l : idms) {
        const QString idm = l.value("idm").toString();
        for (const auto& o : lignesStockees(s, table, idm))
            if (mmTexte(o.value("id_serveur")) == id) return qMakePair(idm, o);
    }
    return std::nullopt;
}

// Shared by the tables whose status stands alone. The whole row found is stored again with only
// its status changed; an operation goes through mmStatutOperation instead, since other rows follow
// it.
Reponse mmMiseAJourStatut(const Requete& r, ServeurDemo& s, const QString& table, const QString& introuvable)
{
    auto trouve = mmParId(s, table, r.champ("id"));
    if (!trouve) return Reponse::erreur(introuvable);
    QJsonObject o = trouve->second;
    o.insert("status", r.champ("status"));
    stockerLignes(s, table, trouve->first, {o});
    return mmSucces();
}

// An operation's status, and with it that of a withdrawal's fee row and of the cash-ledger
// movements of both keys, written together.
Reponse mmStatutOperation(const Requete& r, ServeurDemo& s)
{
    auto trouve = mmParId(s, "operations_mobile_money", r.champ("id"));
    if (!trouve) return Reponse::erreur("Opération introuvable");
    const QString idm = trouve->first, statut = r.champ("status"), iu = mmTexte(trouve->second.value("iu"));
    QList<QJsonObject> operations;
    // Gathers the keys whose cash movements must follow. For a withdrawal with key A and a fee row
    // with key B whose iu_retrait is A, the set ends as A and B, so movements that refer to either
    // one change status.
    QSet<QString> cles{iu};
    for (QJsonObject o : lignesStockees(s, "operations_mobile_money", idm)) {
        const bool meme = mmTexte(o.value("id_serveur")) == r.champ("id");
        // An operation without a key has no fee rows to find. Without the first test, each row
        // lacking an iu_retrait would match the empty key and change status too.
        const bool frais = !iu.isEmpty() && mmTexte(o.value("iu_retrait")) == iu;
        if (!meme && !frais) continue;
        if (frais) cles.insert(mmTexte(o.value("iu")));
        o.insert("status", statut);
        o.remove("id");
        operations.append(o);
    }
    QList<QJsonObject> mouvements;
    for (QJsonObject o : lignesStockees(s, "caisse_change", idm)) {
        // Same guard for the cash ledger: with no key on the operation, movements without a
        // reference must not be taken for its own.
        if (iu.isEmpty() || !cles.contains(mmTexte(o.value("reference")))) continue;
        o.insert("status", statut);
        o.remove("id");
        mouvements.append(o);
    }
    zolt::SqliteDb& db = s.stockage();
    // The savepoint makes the two writes one unit, so a reader never sees the operation changed
    // and its cash movements not. Both lists are fully built before it opens. Unlike BEGIN, a
    // savepoint can also be opened inside a transaction already running.
    db.exec(QStringLiteral("SAVEPOINT mm_statut"));
    stockerLignes(s, "operations_mobile_money", idm, operations);
    stockerLignes(s, "caisse_change", idm, mouvements);
    db.exec(QStringLiteral("RELEASE mm_statut"));
    return mmSucces();
}

Reponse mmResaux(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (action == "list") {
        QJsonArray data;
        // Only status 0 is live; a network with another status stays in the store but is no longer
        // listed.
        for (const auto& o : lignesStockees(s, "resaux", idm))
            if (mmTexte(o.value("status")) == "0") data.append(mmServie(o));
        return mmSucces(QJsonObject{{"data", data}});
    }
    if (action == "insert") {
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        const QString iu = r.champ("iu");
        // A repeated key answers success with no write, so a client that resends after a lost
        // reply does not see an error. A request without a key skips this test and is always
        // added.
        for (const auto& o : lignesStockees(s, "resaux", idm))
            if (!iu.isEmpty() && mmTexte(o.value("iu")) == iu) return mmSucces(QJsonObject{{"message", "Réseau déjà enregistré"}});
        QJsonObject o{{"libelle", r.champ("libelle")}, {"pourcentage", r.champ("pourcentage")}, {"idm", idm}, {"id_suc", r.champ("id_suc")},
                      {"iu", iu.isEmpty() ? zolt::Horloge::maintenant().toString("yyyyMMddHHmmsszzz") : iu}, {"status", r.champ("status")},
                      {"id_serveur", mmProchainId(s, "resaux", idm)}};
        stockerLignes(s, "resaux", idm, {o});
        return mmSucces(QJsonObject{{"message", "Réseau ajouté"}});
    }
    if (action == "update") {
        auto trouve = mmParId(s, "resaux", r.champ("id"));
        if (!trouve) return Reponse::erreur("Réseau introuvable");
        QJsonObject o = trouve->second;
        o.insert("libelle", r.champ("libelle"));
        o.insert("pourcentage", r.champ("pourcentage"));
        // The update carries a single percentage, so a separate withdrawal percentage left on the
        // row is dropped rather than kept beside the new value.
        o.remove("pourcentage_retrait");
        stockerLignes(s, "resaux", trouve->first, {o});
        return mmSucces();
    }
    if (action == "update_status") return mmMiseAJourStatut(r, s, "resaux", "Réseau introuvable");
    return Reponse::erreur("Action inconnue : " + action);
}

Reponse mmOperations(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (action == "insert") {
        const QString iu = r.champ("iu");
        if (idm.isEmpty() || iu.isEmpty()) return Reponse::erreur("idm ou iu manquant");
        // A key already stored is a repeated request: the row is not written twice.
        for (const auto& o : lignesStockees(s, "operations_mobile_money", idm))
            if (mmTexte(o.value("iu")) == iu) return mmSucces(QJsonObject{{"message", "Opération déjà enregistrée"}});
        QJsonObject o;
        // The fields are copied as sent, without a fixed list, so a new client field is stored
        // with no change here. Only action is left out, as it belongs to the request. Copied
        // values are all text, which is why readers go through mmTexte.
        for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
            if (it.key() != "action") o.insert(it.key(), it.value());
        // Set after the copy so that the server's number replaces an id_serveur the request may
        // have carried.
        o.insert("id_serveur", mmProchainId(s, "operations_mobile_money", idm));
        stockerLignes(s, "operations_mobile_money", idm, {o});
        return mmSucces(QJsonObject{{"message", "Opération enregistrée"}});
    }
    if (action == "list") {
        const QString debut = r.champ("date_debut"), fin = r.champ("date_fin"), idSuc = r.champ("id_suc");
        QJsonArray data;
        for (const auto& o : lignesStockees(s, "operations_mobile_money", idm)) {
            // The first ten characters are the day of a yyyy-MM-dd date, a form whose text order
            // is also its time order. The bounds can then be compared as text, and both end days
            // are included.
            const QString jour = mmTexte(o.value("date_operation")).left(10);
            if (mmTexte(o.value("status")) != "0" || (!idSuc.isEmpty() && mmTexte(o.value("id_suc")) != idSuc)) continue;
            // Each bound counts only when given, so a request without dates lists all live
            // operations.
            if ((!debut.isEmpty() && jour < debut) || (!fin.isEmpty() && jour > fin)) continue;
            data.append(mmServie(o));
        }
        return mmSucces(QJsonObject{{"data", data}});
    }
    if (action == "update_status") return mmStatutOperation(r, s);
    if (action == "sync_import") {
        const QString debut = r.champ("date_debut"), fin = r.champ("date_fin"), idSuc = r.champ("id_suc");
        QJsonArray data;
        for (const auto& o : lignesStockees(s, "operations_mobile_money", idm)) {
            const QString jour = mmTexte(o.value("date_operation")).left(10);
            // Differs from list in two ways. The status is not looked at, so the device also
            // receives rows that are no longer live. The bounds are applied even when empty: with
            // no date_fin, a dated row compares greater than the empty text and is skipped.
            if ((!idSuc.isEmpty() && mmTexte(o.value("id_suc")) != idSuc) || jour < debut || jour > fin) continue;
            data.append(mmServie(o));
        }
        return mmSucces(QJsonObject{{"data", data}});
    }
    if (action == "sync_export") {
        // Rows are matched by key: a known key is updated (its server number kept), a new one added.
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        QHash<QString, QJsonObject> connues;
        for (const auto& o : lignesStockees(s, "operations_mobile_money", idm)) connues.insert(mmTexte(o.value("iu")), o);
        // The next number is read once and then counted up locally, because the new rows are
        // stored only after the loop. Asking the store again for each row would give them all the
        // same number.
        int inserees = 0, majs = 0, prochain = mmProchainId(s, "operations_mobile_money", idm);
        QList<QJsonObject> lignes;
        // Text that is not a JSON array parses to an empty one, so the answer is then a success
        // with both counts at 0.
        for (const auto& v : QJsonDocument::fromJson(r.champ("operations").toUtf8()).array()) {
            QJsonObject o = v.toObject();
            const QString iu = mmTexte(o.value("iu"));
            // A row without a key cannot be matched later, so it is skipped and enters neither
            // count.
            if (iu.isEmpty()) continue;
            // The sender's own id and etat are not stored, and idm is forced to the request's
            // merchant whatever the row says.
            o.remove("id");
            o.remove("etat");
            o.insert("idm", idm);
            if (connues.contains(iu)) {
                o.insert("id_serveur", connues.value(iu).value("id_serveur"));
                ++majs;
            } else {
                o.insert("id_serveur", prochain++);
                ++inserees;
            }
            // Recording the row at once covers a key sent twice in one batch: the first is
            // inserted with, say, number 8, and the second finds it, reuses 8 and counts as an
            // update.
            connues.insert(iu, o);
            lignes.append(o);
        }
        stockerLignes(s, "operations_mobile_money", idm, lignes);
        return mmSucces(QJsonObject{{"inserted", inserees}, {"updated", majs}});
    }
    return Reponse::erreur("Action inconnue : " + action);
}

// ---- Payments received through the gateway ----

// The gateway's payments of the merchant as the received-transactions screen reads them. The
// request's reference "FS" + yyyyMMddHHmmss gives the time; the status checks so far give the
// code: "0" paid, "1" refused, "2" still pending.
QList<QJsonObject> mmPaiementsRecus(ServeurDemo& s, const QString& idm)
{
    zolt::SqliteDb& db = s.stockage();
    // The gateway's tables are not created here, so their presence is checked in sqlite_master
    // before they are queried. No payments table means an empty list; no settings table leaves the
    // threshold at 2.
    const auto existe = [&](const char* table) {
        return db.scalaire(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {QString::fromLatin1(table)}).toInt() > 0;
    };
    if (!existe("passerelle_paiements")) return {};
    int seuil = 2;
    if (existe("passerelle_reglages")) {
        const auto l = db.query(QStringLiteral("SELECT valeur FROM passerelle_reglages WHERE cle = 'verifications'"));
        if (!l.isEmpty()) seuil = l.first().value("valeur").toInt();
    }
    QList<QJsonObject> r;
    for (const auto& l : db.query(QStringLiteral("SELECT id, verifications, donnees FROM passerelle_paiements ORDER BY rowid DESC"))) {
        const QJsonObject d = QJsonDocument::fromJson(l.value("donnees").toByteArray()).object();
        if (mmTexte(d.value("idm")) != idm) continue;
        const int n = l.value("verifications").toInt();
        // The sign of the threshold chooses the outcome and its size the number of checks needed.
        // With 2, a payment checked once is "2" and checked twice is "0". With -3, it is "2" until
        // the third check, then "1". With 0 it stays "2".
        const QString code = seuil > 0 && n >= seuil ? "0" : seuil < 0 && n >= -seuil ? "1" : "2";
        const QString reference = mmTexte(d.value("produit"));
        // Skips the two-letter prefix and reads the fourteen digits after it. A reference in
        // another form gives an invalid time and an empty sys.
        const QDateTime quand = QDateTime::fromString(reference.mid(2, 14), "yyyyMMddHHmmss");
        // CDF becomes FC here, so the currency list, the filter and the totals of mmTransactions
        // all work on the shown name.
        const QString devise = mmTexte(d.value("CurrencyCode")) == "CDF" ? QStringLiteral("FC") : mmTexte(d.value("CurrencyCode"));
        r.append(QJsonObject{{"sys", quand.isValid() ? quand.toString("yyyy-MM-dd HH:mm:ss") : QString()},
                             {"entreprise", mmTexte(d.value("nomClient"))},
                             {"libelle", QStringLiteral("Paiement ") + reference},
                             {"telephone", mmTexte(d.value("Telephone"))},
                             {"reseau", ""},
                             {"modePaiement", mmTexte(d.value("modePaiement"))},
                             {"montant", d.value("Amount").toDouble()},
                             {"devise", devise},
                             {"code", code},
                             {"transactionid", l.value("id").toString()},
                             {"id_suc", mmTexte(d.value("idsuc"))}});
    }
    return r;
}

Reponse mmTransactions(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur("idm manquant");
    // Currencies come from all the merchant's payments, whatever their period or code, each once
    // and in alphabetical order.
    if (action == "get_devises") {
        QStringList devises;
        for (const auto& t : mmPaiementsRecus(s, idm))
            if (!devises.contains(t.value("devise").toString())) devises << t.value("devise").toString();
        devises.sort();
        return mmSucces(QJsonObject{{"data", QJsonArray::fromStringList(devises)}});
    }
    if (action == "list") {
        const QString debut = r.champ("date_debut"), fin = r.champ("date_fin"), idSuc = r.champ("id_suc"), code = r.champ("code"), devise = r.champ("devise");
        QJsonArray data;
        QMap<QString, double> totaux;
        for (const auto& t : mmPaiementsRecus(s, idm)) {
            const QString jour = t.value("sys").toString().left(10);
            // A payment whose time could not be read has an empty day, which sorts before any
            // date, so it drops out as soon as a start date is given.
            if (jour < debut || jour > fin) continue;
            if (!idSuc.isEmpty() && t.value("id_suc").toString() != idSuc) continue;
            // "1" asks for the payments that did not go through: refused or never confirmed.
            if (code == "0" && t.value("code").toString() != "0") continue;
            // Code values other than "0" and "1", an empty one included, leave both tests false
            // and so list payments of every outcome.
            if (code == "1" && t.value("code").toString() == "0") continue;
            if (!devise.isEmpty() && t.value("devise").toString() != devise) continue;
            data.append(t);
            // Summed after all the filters, so the totals cover exactly the rows listed. Amounts
            // in different currencies are never added together, and the map returns the currencies
            // in sorted order.
            totaux[t.value("devise").toString()] += t.value("montant").toDouble();
        }
        QJsonArray tot;
        for (auto it = totaux.cbegin(); it != totaux.cend(); ++it) tot.append(QJsonObject{{"devise", it.key()}, {"total", it.value()}});
        return mmSucces(QJsonObject{{"data", data}, {"totaux", tot}});
    }
    return Reponse::erreur("Action inconnue : " + action);
}

Inscription mmInscription([](ServeurDemo& s) {
    s.route("/zolt/mob/api_resaux.php", mmResaux);
    s.route("/zolt/mob/api_operations_mobile_money.php", mmOperations);
    s.route("/zolt/mob/api_transactions_mobile_money.php", mmTransactions);
});
}
}
