// The salon's register scripts: hairdressers and services sent by the manual export are merged
// by key, merchant and branch; the download answers the branch's rows under the table's name.
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/schema/tables_v1.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace demo::salon {

namespace {
using zolt::Transaction;

zolt::SqliteDb& baseSalon(ServeurDemo& s)
{
    auto& db = s.stockage();
    if (db.tableExiste(QStringLiteral("coiffeurs")) && db.tableExiste(QStringLiteral("services_salon"))) return db;
    for (const auto& t : schema::tablesV1())
        if (qstrcmp(t.nom, "coiffeurs") == 0 || qstrcmp(t.nom, "services_salon") == 0)
            db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 %2").arg(QString::fromUtf8(t.nom), t.definition()));
    return db;
}

Reponse recevoir(const Requete& r, ServeurDemo& s, const QString& table, const QString& champ)
{
    auto& db = baseSalon(s);
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(champ).toUtf8());
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Liste de lignes attendue."));
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        Transaction t(db, nullptr, Transaction::Marques::Aucune);
        for (const QJsonValue& v : doc.array()) {
            QVariantMap l = v.toObject().toVariantMap();
            l.remove(QStringLiteral("id"));
            const QString iu = l.value(QStringLiteral("iu")).toString();
            if (iu.isEmpty()) continue;
            const QVariantList cle{iu, l.value(QStringLiteral("idm")), l.value(QStringLiteral("id_suc"))};
            if (t.update(table, l, QStringLiteral("iu=? AND idm=? AND id_suc=?"), cle) == 0) t.insert(table, l);
        }
        db.exec(QStringLiteral("COMMIT"));
    } catch (const std::exception& e) {
        db.exec(QStringLiteral("ROLLBACK"));
        return Reponse::erreur(QString::fromUtf8(e.what()));
    }
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Données reçues")}});
}

Reponse envoyer(const Requete& r, ServeurDemo& s, const QString& table, const QString& champ, const QString& cleSuccursale)
{
    auto& db = baseSalon(s);
    QJsonArray a;
    for (const QVariantMap& l : db.query(QStringLiteral("SELECT * FROM %1 WHERE idm=? AND id_suc=? ORDER BY id").arg(table),
                                         {r.champ(QStringLiteral("idm")), r.champ(cleSuccursale)}))
        a.append(QJsonObject::fromVariantMap(l));
    return Reponse::json({{"status", "success"}, {champ, a}});
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/sync_coiffeurs.php"),
            [](const Requete& r, ServeurDemo& sv) { return recevoir(r, sv, QStringLiteral("coiffeurs"), QStringLiteral("coiffeurs")); });
    s.route(QStringLiteral("/zolt/mob/recuperer_coiffeurs.php"), [](const Requete& r, ServeurDemo& sv) {
        return envoyer(r, sv, QStringLiteral("coiffeurs"), QStringLiteral("coiffeurs"), QStringLiteral("idsuc"));
    });
    s.route(QStringLiteral("/zolt/mob/sync_services_salon.php"),
            [](const Requete& r, ServeurDemo& sv) { return recevoir(r, sv, QStringLiteral("services_salon"), QStringLiteral("services")); });
    s.route(QStringLiteral("/zolt/mob/recuperer_services_salon.php"), [](const Requete& r, ServeurDemo& sv) {
        return envoyer(r, sv, QStringLiteral("services_salon"), QStringLiteral("services"), QStringLiteral("id_suc"));
    });
});
}
}
