// The transport registers' manual exchanges (push to sync_<table>.php, pull from
// recuperer_<table>.php) for buses, destinations, seats and drivers, and the drivers' own
// online script. The rows are kept once for every road: the synchronisation's store holds the
// copy that the register's pull and the background pulls serve, and the transport scripts'
// table the same copy for the online screens, so what a register pushes is what the online
// screens list.
#include "scripts_registres_transport.h"
#include "scripts_sync.h"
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
};
const Registre registresDemo[] = {{"bus", "bus", "bus"},
                                  {"destination_libelle", "destinations", "data"},
                                  {"sieges_engins", "sieges_engins", "data"},
                                  {"chauffeurs", "chauffeurs", "data"}};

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

// A value as text, a whole number without its decimals ("1" for 1.0).
QString texte(const QVariant& v)
{
    if (v.typeId() == QMetaType::Double && v.toDouble() == double(qint64(v.toDouble()))) return QString::number(qint64(v.toDouble()));
    return v.toString().trimmed();
}

bool supprimee(const QVariantMap& l) { return texte(l.value(QStringLiteral("status"))) == QLatin1String("1"); }

// The transport scripts' table: the row's columns under its key and merchant, every row of the
// key updated, a new row when the key is not there.
void ecrire(zolt::SqliteDb& db, const QString& table, const QVariantMap& ligne, const QString& idm)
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
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE idm = ? AND iu = ?").arg(table, affectations.join(QLatin1Char(','))), args + QVariantList{idm, iu});
        return;
    }
    QStringList marques(noms.size(), QStringLiteral("?"));
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), args);
}

QJsonObject pourLeMagasin(QVariantMap l)
{
    l.remove(QStringLiteral("id"));
    return QJsonObject::fromVariantMap(l);
}

// The (table, merchant) pairs whose two copies were brought together on this server.
QHash<const ServeurDemo*, QSet<QString>>& conciliations()
{
    static QHash<const ServeurDemo*, QSet<QString>> c;
    return c;
}

// The first time the server meets a merchant's table, the copies written before each road met
// the same rule are made one: a row only one of them holds goes into the other, a deleted copy
// in either is the row's copy in both, otherwise the synchronisation's (which every device's
// change reached, whatever the road it took) replaces the online screens'. From then on every
// write goes into both.
void concilier(ServeurDemo& s, const QString& table, const QString& idm)
{
    QSet<QString>& faites = conciliations()[&s];
    if (faites.contains(table + QLatin1Char('|') + idm)) return;
    faites.insert(table + QLatin1Char('|') + idm);
    zolt::SqliteDb& db = base(s, table);
    QSet<QString> vues;
    for (const auto& r : db.query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND COALESCE(iu, '') <> '' ORDER BY id").arg(table), {idm})) {
        const QString iu = r.value(QStringLiteral("iu")).toString();
        if (vues.contains(iu)) continue;
        vues.insert(iu);
        const std::optional<QJsonObject> copie = ligneStockee(s, table, idm, iu);
        if (!copie || (supprimee(r) && !supprimee(copie->toVariantMap()))) stockerLignes(s, table, idm, {pourLeMagasin(r)});
        else ecrire(db, table, copie->toVariantMap(), idm);
    }
    for (const QJsonObject& o : lignesStockees(s, table, idm)) {
        const QString iu = texte(o.value(QStringLiteral("iu")).toVariant());
        if (!iu.isEmpty() && !vues.contains(iu)) ecrire(db, table, o.toVariantMap(), idm);
    }
}

void gardien(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes)
{
    QList<QVariantMap> l;
    for (const QJsonObject& o : lignes) l << o.toVariantMap();
    stocker(s, table, idm, l);
}

// Runs the writes in one transaction, the caller's when one is open.
template <typename F>
void enTransaction(zolt::SqliteDb& db, F&& f)
{
    if (db.dansTransaction()) {
        f();
        return;
    }
    db.exec(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        f();
        db.exec(QStringLiteral("COMMIT"));
    } catch (...) {
        db.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
}

Reponse envoi(const Registre& reg, const Requete& r, ServeurDemo& s)
{
    const QString table = QString::fromLatin1(reg.table), idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QString::fromLatin1(reg.champEnvoi)).toUtf8());
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Données illisibles"));
    QList<QVariantMap> lignes;
    for (const QJsonValue& v : d.array()) lignes << v.toObject().toVariantMap();
    stocker(s, table, idm, lignes);
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 ligne(s) reçue(s)").arg(d.array().size())}});
}

Reponse reception(const Registre& reg, const Requete& r, ServeurDemo& s)
{
    const QString table = QString::fromLatin1(reg.table);
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc"), r.champ(QStringLiteral("idsuc")));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    auto& db = base(s, table);
    // The one copy of each row, the one the background pulls serve.
    enTransaction(db, [&] { concilier(s, table, idm); });
    QJsonArray a;
    for (const QJsonObject& o : lignesDeSuccursale(s, table, idm, suc)) a.append(o);
    return Reponse::json({{"status", "success"}, {QString::fromLatin1(reg.champReception), a}});
}

// The drivers' stored row of that number (of that merchant when one is given).
std::optional<QVariantMap> chauffeur(zolt::SqliteDb& db, const QString& id, const QString& idm)
{
    const Lignes l = idm.isEmpty() ? db.query(QStringLiteral("SELECT * FROM chauffeurs WHERE id = ?"), {id})
                                   : db.query(QStringLiteral("SELECT * FROM chauffeurs WHERE id = ? AND idm = ?"), {id, idm});
    if (l.isEmpty()) return std::nullopt;
    return l.first();
}

Reponse chauffeurs(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s, QStringLiteral("chauffeurs"));
    const QString action = r.champ(QStringLiteral("action")), idm = r.champ(QStringLiteral("idm"));
    if (action == QLatin1String("get_chauffeurs"))
        return Reponse::json({{"status", "success"},
                              {"data", tableau(db.query(QStringLiteral("SELECT * FROM chauffeurs WHERE status = '0' AND idm = ? AND id_suc = ? ORDER BY sys DESC, id DESC"),
                                                        {idm, r.champ(QStringLiteral("id_suc"))}))}});
    // Every write goes through the rule the other roads meet, into both copies.
    const auto ecrireChauffeur = [&](const QVariantMap& ligne, const QString& marchand) { stocker(s, QStringLiteral("chauffeurs"), marchand, {ligne}); };
    if (action == QLatin1String("add_chauffeur")) {
        if (r.champ(QStringLiteral("nom")).isEmpty() || idm.isEmpty()) return Reponse::erreur(QStringLiteral("Nom et marchand requis"));
        ecrireChauffeur({{"nom", r.champ(QStringLiteral("nom"))}, {"id_suc", r.champ(QStringLiteral("id_suc"))}, {"status", r.champ(QStringLiteral("status"), "0")},
                         {"iu", r.champ(QStringLiteral("iu"))}},
                        idm);
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Chauffeur ajouté")}});
    }
    if (action == QLatin1String("update_chauffeur")) {
        if (std::optional<QVariantMap> c = chauffeur(db, r.champ(QStringLiteral("id")), idm)) {
            c->insert(QStringLiteral("nom"), r.champ(QStringLiteral("nom")));
            c->insert(QStringLiteral("id_suc"), r.champ(QStringLiteral("id_suc")));
            c->insert(QStringLiteral("status"), r.champ(QStringLiteral("status"), "0"));
            ecrireChauffeur(*c, idm);
        }
        return Reponse::json({{"status", "success"}});
    }
    if (action == QLatin1String("update_status")) {
        if (std::optional<QVariantMap> c = chauffeur(db, r.champ(QStringLiteral("id")), QString())) {
            c->insert(QStringLiteral("status"), r.champ(QStringLiteral("status")));
            ecrireChauffeur(*c, c->value(QStringLiteral("idm")).toString());
        }
        return Reponse::json({{"status", "success"}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue : ") + action);
}

Inscription inscription([](ServeurDemo& s) {
    conciliations().remove(&s);
    for (const Registre& reg : registresDemo) {
        s.route(QStringLiteral("/zolt/mob/sync_%1.php").arg(QString::fromLatin1(reg.table)), [&reg](const Requete& r, ServeurDemo& sd) { return envoi(reg, r, sd); });
        s.route(QStringLiteral("/zolt/mob/recuperer_%1.php").arg(QString::fromLatin1(reg.table)),
                [&reg](const Requete& r, ServeurDemo& sd) { return reception(reg, r, sd); });
        confierTable(QString::fromLatin1(reg.table), gardien);
    }
    s.route(QStringLiteral("/zolt/mob/api_chauffeurs.php"), chauffeurs);
});
}

bool tenueUneFois(const QString& table)
{
    for (const Registre& reg : registresDemo)
        if (table == QLatin1String(reg.table)) return true;
    return false;
}

void stocker(ServeurDemo& s, const QString& table, const QString& idm, const QList<QVariantMap>& lignes)
{
    zolt::SqliteDb& db = base(s, table);
    enTransaction(db, [&] {
        concilier(s, table, idm);
        for (QVariantMap l : lignes) {
            for (const char* c : {"id", "_lid", "_base"}) l.remove(QString::fromLatin1(c));
            l.insert(QStringLiteral("idm"), idm);
            const QString iu = texte(l.value(QStringLiteral("iu")));
            // A row without a key is nobody's copy: the online screens' table keeps it as it came.
            if (iu.isEmpty()) {
                ecrire(db, table, l, idm);
                continue;
            }
            l.insert(QStringLiteral("iu"), iu);
            const std::optional<QJsonObject> copie = ligneStockee(s, table, idm, iu);
            const bool supprimeeIci = (copie && supprimee(copie->toVariantMap())) ||
                                      !db.query(QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? AND iu = ? AND status = '1'").arg(table), {idm, iu}).isEmpty();
            if (supprimeeIci && !supprimee(l)) {
                renumeroter(s, table, idm, iu);
                continue;
            }
            ecrire(db, table, l, idm);
            stockerLignes(s, table, idm, {pourLeMagasin(l)});
        }
    });
}
}
