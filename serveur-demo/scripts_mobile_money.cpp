// The mobile-money agent on the server: the merchant's networks and the agent's deposits,
// withdrawals and fee rows. Rows live in the generic row store the synchronisation uses, so the
// pulls and a second device see them.
#include "scripts_sync.h"
#include <QDateTime>
#include <QJsonArray>

namespace demo {
namespace {

QString mmTexte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    return {};
}

Reponse mmSucces(const QJsonObject& plus = {})
{
    QJsonObject o = plus;
    o.insert("status", "success");
    return Reponse::json(o);
}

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
    if (o.contains("id_serveur")) o.insert("id", mmTexte(o.value("id_serveur")));
    o.remove("id_serveur");
    return o;
}

// A row found by its number among every merchant's rows (the update requests carry no `idm`).
std::optional<QPair<QString, QJsonObject>> mmParId(ServeurDemo& s, const QString& table, const QString& id)
{
    lignesStockees(s, table, QString());
    const auto idms = s.stockage().query(QStringLiteral("SELECT DISTINCT idm FROM sync_lignes WHERE tbl = ?"), {table});
    for (const auto& l : idms) {
        const QString idm = l.value("idm").toString();
        for (const auto& o : lignesStockees(s, table, idm))
            if (mmTexte(o.value("id_serveur")) == id) return qMakePair(idm, o);
    }
    return std::nullopt;
}

Reponse mmMiseAJourStatut(const Requete& r, ServeurDemo& s, const QString& table, const QString& introuvable)
{
    auto trouve = mmParId(s, table, r.champ("id"));
    if (!trouve) return Reponse::erreur(introuvable);
    QJsonObject o = trouve->second;
    o.insert("status", r.champ("status"));
    stockerLignes(s, table, trouve->first, {o});
    return mmSucces();
}

Reponse mmResaux(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ("action"), idm = r.champ("idm");
    if (action == "list") {
        QJsonArray data;
        for (const auto& o : lignesStockees(s, "resaux", idm))
            if (mmTexte(o.value("status")) == "0") data.append(mmServie(o));
        return mmSucces(QJsonObject{{"data", data}});
    }
    if (action == "insert") {
        if (idm.isEmpty()) return Reponse::erreur("idm manquant");
        const QString iu = r.champ("iu");
        for (const auto& o : lignesStockees(s, "resaux", idm))
            if (!iu.isEmpty() && mmTexte(o.value("iu")) == iu) return mmSucces(QJsonObject{{"message", "Réseau déjà enregistré"}});
        QJsonObject o{{"libelle", r.champ("libelle")}, {"pourcentage", r.champ("pourcentage")}, {"idm", idm}, {"id_suc", r.champ("id_suc")},
                      {"iu", iu.isEmpty() ? QDateTime::currentDateTime().toString("yyyyMMddHHmmsszzz") : iu}, {"status", r.champ("status")},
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
        for (auto it = r.champs.cbegin(); it != r.champs.cend(); ++it)
            if (it.key() != "action") o.insert(it.key(), it.value());
        o.insert("id_serveur", mmProchainId(s, "operations_mobile_money", idm));
        stockerLignes(s, "operations_mobile_money", idm, {o});
        return mmSucces(QJsonObject{{"message", "Opération enregistrée"}});
    }
    if (action == "list") {
        const QString debut = r.champ("date_debut"), fin = r.champ("date_fin"), idSuc = r.champ("id_suc");
        QJsonArray data;
        for (const auto& o : lignesStockees(s, "operations_mobile_money", idm)) {
            const QString jour = mmTexte(o.value("date_operation")).left(10);
            if (mmTexte(o.value("status")) != "0" || (!idSuc.isEmpty() && mmTexte(o.value("id_suc")) != idSuc)) continue;
            if ((!debut.isEmpty() && jour < debut) || (!fin.isEmpty() && jour > fin)) continue;
            data.append(mmServie(o));
        }
        return mmSucces(QJsonObject{{"data", data}});
    }
    if (action == "update_status") return mmMiseAJourStatut(r, s, "operations_mobile_money", "Opération introuvable");
    return Reponse::erreur("Action inconnue : " + action);
}

Inscription mmInscription([](ServeurDemo& s) {
    s.route("/zolt/mob/api_resaux.php", mmResaux);
    s.route("/zolt/mob/api_operations_mobile_money.php", mmOperations);
});
}
}
