// The rental items' manual exchange: the branch's whole register sent up, merged by key, and the
// branch's register read back. The store's rows keep their own numbers.
#include "scripts_transport.h"
#include "serveur_demo.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace demo::location {

namespace {

zolt::SqliteDb& base(ServeurDemo& s)
{
    transport::lignesTransport(s, QStringLiteral("loc_items"), {});   // makes the store's tables
    return s.stockage();
}

Reponse syncLocItems(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString idm = r.champ(QStringLiteral("idm"));
    const QString suc = r.champ(QStringLiteral("idsuc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("loc_items")).toUtf8());
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste loc_items illisible."));
    QSet<QString> cols;
    for (const auto& l : db.query(QStringLiteral("SELECT name FROM pragma_table_info('loc_items')"))) cols << l.value(QStringLiteral("name")).toString();
    cols.remove(QStringLiteral("id"));
    db.pointDeSauvegarde(QStringLiteral("sync_loc_items"), [&] {
        for (const QJsonValue& v : d.array()) {
            QVariantMap m;
            const QVariantMap recu = v.toObject().toVariantMap();
            for (auto it = recu.begin(); it != recu.end(); ++it)
                if (cols.contains(it.key())) m.insert(it.key(), it.value());
            m.insert(QStringLiteral("idm"), idm);
            if (!m.contains(QStringLiteral("id_suc"))) m.insert(QStringLiteral("id_suc"), suc);
            const QVariantList cle{m.value(QStringLiteral("iu")).toString(), idm, m.value(QStringLiteral("id_suc")).toString()};
            db.execute(QStringLiteral("DELETE FROM loc_items WHERE iu = ? AND idm = ? AND id_suc = ?"), cle);
            QStringList noms, marques;
            QVariantList valeurs;
            for (auto it = m.begin(); it != m.end(); ++it) {
                noms << it.key();
                marques << QStringLiteral("?");
                valeurs << it.value();
            }
            db.execute(QStringLiteral("INSERT INTO loc_items (%1) VALUES (%2)").arg(noms.join(','), marques.join(',')), valeurs);
        }
    });
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 article(s) reçu(s)").arg(d.array().size())}});
}

Reponse recupererLocItems(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    QJsonArray data;
    for (const auto& l : base(s).query(QStringLiteral("SELECT * FROM loc_items WHERE idm = ? AND id_suc = ? ORDER BY id"), {idm, r.champ(QStringLiteral("id_suc"))})) {
        QJsonObject o = QJsonObject::fromVariantMap(l);
        for (const char* c : {"iu", "idm", "id_suc"}) o.insert(QLatin1String(c), l.value(QString::fromLatin1(c)).toString());
        data.append(o);
    }
    return Reponse::json({{"status", "success"}, {"data", data}, {"message", QStringLiteral("%1 article(s)").arg(data.size())}});
}

const Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/sync_loc_items.php"), syncLocItems);
    s.route(QStringLiteral("/zolt/mob/recuperer_loc_items.php"), recupererLocItems);
});
}
}
