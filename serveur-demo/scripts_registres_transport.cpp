// The transport registers' manual exchanges (push to sync_<table>.php, pull from
// recuperer_<table>.php) for buses, destinations, seats and drivers, and the drivers' own
// online script. Rows live in the transport scripts' store tables, so what a register pushes
// is what the online screens list.
#include "scripts_transport.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace demo::registres {

namespace {
using zolt::Lignes;

// Each register's table and the field that carries its rows when pushed and pulled.
struct Registre {
    const char* table;
    const char* champEnvoi;
    const char* champReception;
    // A row deleted here is never made live again by a push (another device's older copy).
    bool suppressionDefinitive;
};
const Registre registresDemo[] = {{"bus", "bus", "bus", false},
                                  {"destination_libelle", "destinations", "data", true},
                                  {"sieges_engins", "sieges_engins", "data", true},
                                  {"chauffeurs", "chauffeurs", "data", true}};

zolt::SqliteDb& base(ServeurDemo& s, const QString& table)
{
    // The transport scripts make their store tables on first use.
    transport::lignesTransport(s, table, QString());
    return s.stockage();
}

QSet<QString> colonnesDe(zolt::SqliteDb& db, const QString& table)
{
    QSet<QString> c;
    for (const auto& l : db.query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) c << l.value(QStringLiteral("name")).toString();
    return c;
}

QJsonArray tableau(const Lignes& l)
{
    QJsonArray a;
    for (const auto& r : l) a.append(QJsonObject::fromVariantMap(r));
    return a;
}

// Inserts the row, or updates the merchant's row of the same key; with `suppressionDefinitive`,
// a stored deleted row stays as it is when the row sent is live.
void ecrire(zolt::SqliteDb& db, const QString& table, const QVariantMap& ligne, const QString& idm, bool suppressionDefinitive)
{
    const QSet<QString> cols = colonnesDe(db, table);
    QVariantMap m;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it)
        if (cols.contains(it.key()) && it.key() != QLatin1String("id")) m.insert(it.key(), it.value());
    m.insert(QStringLiteral("idm"), idm);
    const QString iu = m.value(QStringLiteral("iu")).toString();
    QStringList noms;
    QVariantList args;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        noms << it.key();
        args << it.value();
    }
    if (!iu.isEmpty() && !db.query(QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? AND iu = ?").arg(table), {idm, iu}).isEmpty()) {
        QStringList affectations;
        for (const QString& n : noms) affectations << n + QStringLiteral(" = ?");
        const bool vivante = m.value(QStringLiteral("status")).toString() != QLatin1String("1");
        const QString garde = suppressionDefinitive && vivante ? QStringLiteral(" AND status IS NOT '1'") : QString();
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE idm = ? AND iu = ?%3").arg(table, affectations.join(QLatin1Char(',')), garde), args + QVariantList{idm, iu});
        return;
    }
    QStringList marques(noms.size(), QStringLiteral("?"));
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), args);
}

Reponse envoi(const Registre& reg, const Requete& r, ServeurDemo& s)
{
    const QString table = QString::fromLatin1(reg.table), idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QString::fromLatin1(reg.champEnvoi)).toUtf8());
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Données illisibles"));
    auto& db = base(s, table);
    for (const QJsonValue& v : d.array()) ecrire(db, table, v.toObject().toVariantMap(), idm, reg.suppressionDefinitive);
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 ligne(s) reçue(s)").arg(d.array().size())}});
}

Reponse reception(const Registre& reg, const Requete& r, ServeurDemo& s)
{
    const QString table = QString::fromLatin1(reg.table);
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"), r.champ(QStringLiteral("idsuc")));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    auto& db = base(s, table);
    const Lignes l = db.query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND id_suc = ? ORDER BY id").arg(table), {idm, suc});
    return Reponse::json({{"status", "success"}, {QString::fromLatin1(reg.champReception), tableau(l)}});
}

Reponse chauffeurs(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s, QStringLiteral("chauffeurs"));
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm"));
    if (action == QLatin1String("get_chauffeurs"))
        return Reponse::json({{"status", "success"},
                              {"data", tableau(db.query(QStringLiteral("SELECT * FROM chauffeurs WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY sys DESC, id DESC"),
                                                        {idm, r.champ(QStringLiteral("id_suc"))}))}});
    if (action == QLatin1String("add_chauffeur")) {
        if (r.champ(QStringLiteral("nom")).isEmpty() || idm.isEmpty()) return Reponse::erreur(QStringLiteral("Nom et marchand requis"));
        ecrire(db, QStringLiteral("chauffeurs"),
               {{"nom", r.champ(QStringLiteral("nom"))}, {"id_suc", r.champ(QStringLiteral("id_suc"))}, {"status", r.champ(QStringLiteral("status"), "0")},
                {"iu", r.champ(QStringLiteral("iu"))}},
               idm, true);
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Chauffeur ajouté")}});
    }
    if (action == QLatin1String("update_chauffeur")) {
        db.execute(QStringLiteral("UPDATE chauffeurs SET nom = ?, id_suc = ?, status = ? WHERE id = ? AND idm = ?"),
                   {r.champ(QStringLiteral("nom")), r.champ(QStringLiteral("id_suc")), r.champ(QStringLiteral("status"), "0"), r.champ(QStringLiteral("id")), idm});
        return Reponse::json({{"status", "success"}});
    }
    if (action == QLatin1String("update_status")) {
        db.execute(QStringLiteral("UPDATE chauffeurs SET status = ? WHERE id = ?"), {r.champ(QStringLiteral("status")), r.champ(QStringLiteral("id"))});
        return Reponse::json({{"status", "success"}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
}

Inscription inscription([](ServeurDemo& s) {
    for (const Registre& reg : registresDemo) {
        s.route(QStringLiteral("/zolt/mob/sync_%1.php").arg(QString::fromLatin1(reg.table)), [&reg](const Requete& r, ServeurDemo& sd) { return envoi(reg, r, sd); });
        s.route(QStringLiteral("/zolt/mob/recuperer_%1.php").arg(QString::fromLatin1(reg.table)),
                [&reg](const Requete& r, ServeurDemo& sd) { return reception(reg, r, sd); });
    }
    s.route(QStringLiteral("/zolt/mob/api_chauffeurs.php"), chauffeurs);
});
}
}
