// Sales history: the sale lines of a period and the deletion of one line.
#include "scripts_factures.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace demo {
namespace {
QString texteDe(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

Reponse historique(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    if (action == QLatin1String("get_ventes")) {
        const QString debut = r.champ(QStringLiteral("start_date")), fin = r.champ(QStringLiteral("end_date"));
        QJsonArray ventes;
        QList<QVariantMap> lignes = lignes_recues::lire(s, QStringLiteral("ventes"), idm);
        std::sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) { return a.value("id").toLongLong() > b.value("id").toLongLong(); });
        for (const auto& v : lignes) {
            const QString jour = texteDe(v.value("date_operation")).left(10);
            if (texteDe(v.value("status")) != QLatin1String("0") || jour < debut || jour > fin) continue;
            if (!suc.isEmpty() && texteDe(v.value("id_suc")) != suc) continue;
            ventes.append(QJsonObject::fromVariantMap(v));
        }
        return Reponse::json({{"status", "success"}, {"ventes", ventes}});
    }
    if (action == QLatin1String("delete_vente")) {
        const QString id = r.champ(QStringLiteral("id"));
        for (auto v : lignes_recues::lire(s, QStringLiteral("ventes"), idm)) {
            if (texteDe(v.value("id")) != id || (!suc.isEmpty() && texteDe(v.value("id_suc")) != suc)) continue;
            v["status"] = "1";
            v["delete_user"] = r.champ(QStringLiteral("delete_user"));
            v["delete_time"] = r.champ(QStringLiteral("delete_time"));
            lignes_recues::stocker(s, QStringLiteral("ventes"), idm, QJsonArray{QJsonObject::fromVariantMap(v)});
            return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Vente supprimée")}});
        }
        return Reponse::erreur(QStringLiteral("Vente introuvable"));
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Inscription inscription([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/api_historique.php"), historique); });
}
}
