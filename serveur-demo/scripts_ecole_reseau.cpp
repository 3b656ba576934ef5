// The download of a branch's learners by the learners screens of a school's local network: the
// learners the merchant's devices uploaded for that branch, every status included.
#include "scripts_sync.h"
#include "serveur_demo.h"
#include <QJsonArray>

namespace demo {
namespace {

QString texteReseau(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    return {};
}

Reponse recupererApprenants(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty() || suc.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand ou de la succursale manquant."));
    QJsonArray data;
    for (const QJsonObject& o : lignesStockees(s, QStringLiteral("apprenants"), idm))
        if (texteReseau(o.value(QStringLiteral("id_suc"))) == suc) data.append(o);
    if (data.isEmpty()) return Reponse::erreur(QStringLiteral("Aucun apprenant trouvé"));
    return Reponse::json(QJsonObject{{QStringLiteral("status"), QStringLiteral("success")}, {QStringLiteral("data"), data}});
}

Inscription inscriptionEcoleReseau([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/recuperer_apprenants.php"), recupererApprenants); });
}
}
