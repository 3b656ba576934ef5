// The rental items' and contracts' manual exchanges: the rows sent up, merged by key, and the
// branch's rows read back (the contracts of a period of operation days). The store's rows keep
// their own numbers. The background upload's rows come into the same tables, and every row kept
// here is the synchronisation store's copy of its key: one copy for every road.
#include "scripts_factures.h"
#include "scripts_sync.h"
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

// One row, merged by key, merchant and branch into the store's table; the sender's number is not
// kept. The row as it then stands is the synchronisation store's copy of its key, which the
// background pulls serve: the server keeps one copy of each item and contract for every road.
void garder(ServeurDemo& s, const QString& table, const QString& idm, const QString& suc, const QVariantMap& recu)
{
    auto& db = base(s);
    QSet<QString> cols;
    for (const auto& l : db.query(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table))) cols << l.value(QStringLiteral("name")).toString();
    cols.remove(QStringLiteral("id"));
    QVariantMap m;
    for (auto it = recu.begin(); it != recu.end(); ++it)
        if (cols.contains(it.key())) m.insert(it.key(), it.value());
    m.insert(QStringLiteral("idm"), idm);
    if (!m.contains(QStringLiteral("id_suc"))) m.insert(QStringLiteral("id_suc"), suc);
    const QVariantList cle{m.value(QStringLiteral("iu")).toString(), idm, m.value(QStringLiteral("id_suc")).toString()};
    db.execute(QStringLiteral("DELETE FROM %1 WHERE iu = ? AND idm = ? AND id_suc = ?").arg(table), cle);
    QStringList noms, marques;
    QVariantList valeurs;
    for (auto it = m.begin(); it != m.end(); ++it) {
        noms << it.key();
        marques << QStringLiteral("?");
        valeurs << it.value();
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, noms.join(','), marques.join(',')), valeurs);
    if (!cle.first().toString().isEmpty()) stockerLignes(s, table, idm, {QJsonObject::fromVariantMap(m)});
}

// Rows of a table merged by key, merchant and branch.
Reponse recevoir(const Requete& r, ServeurDemo& s, const QString& table, const QString& unite)
{
    auto& db = base(s);
    const QString idm = r.champ(QStringLiteral("idm"));
    const QString suc = r.champ(QStringLiteral("idsuc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(table).toUtf8());
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste %1 illisible.").arg(table));
    db.pointDeSauvegarde(QStringLiteral("sync_") + table, [&] {
        for (const QJsonValue& v : d.array()) garder(s, table, idm, suc, v.toObject().toVariantMap());
    });
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 %2 reçu(s)").arg(d.array().size()).arg(unite)}});
}

// The items and contracts the background upload took, inside its transaction: kept as the
// manual exchange keeps them.
void gardien(ServeurDemo& s, const QString& table, const QString& idm, const QList<QJsonObject>& lignes)
{
    for (const QJsonObject& o : lignes) garder(s, table, idm, QString(), o.toVariantMap());
}

Reponse syncLocItems(const Requete& r, ServeurDemo& s) { return recevoir(r, s, QStringLiteral("loc_items"), QStringLiteral("article(s)")); }
Reponse syncLocContrats(const Requete& r, ServeurDemo& s) { return recevoir(r, s, QStringLiteral("loc_contrats"), QStringLiteral("contrat(s)")); }

QJsonArray enJson(const zolt::Lignes& lignes)
{
    QJsonArray data;
    for (const auto& l : lignes) {
        QJsonObject o = QJsonObject::fromVariantMap(l);
        for (const char* c : {"iu", "idm", "id_suc"}) o.insert(QLatin1String(c), l.value(QString::fromLatin1(c)).toString());
        data.append(o);
    }
    return data;
}

Reponse recupererLocItems(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonArray data = enJson(base(s).query(QStringLiteral("SELECT * FROM loc_items WHERE idm = ? AND id_suc = ? ORDER BY id"), {idm, r.champ(QStringLiteral("id_suc"))}));
    return Reponse::json({{"status", "success"}, {"data", data}, {"message", QStringLiteral("%1 article(s)").arg(data.size())}});
}

Reponse recupererLocContrats(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonArray data = enJson(base(s).query(
        QStringLiteral("SELECT * FROM loc_contrats WHERE idm = ? AND id_suc = ? AND date_operation BETWEEN ? AND ? ORDER BY id"),
        {idm, r.champ(QStringLiteral("id_suc")), r.champ(QStringLiteral("date_debut")), r.champ(QStringLiteral("date_fin"))}));
    return Reponse::json({{"status", "success"}, {"data", data}, {"message", QStringLiteral("%1 contrat(s)").arg(data.size())}});
}

// The goods for rent: the branch's whole list, kept as received.
Reponse syncBiens(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(QStringLiteral("biens")).toUtf8());
    if (!d.isArray()) return Reponse::erreur(QStringLiteral("Liste biens illisible."));
    lignes_recues::stocker(s, QStringLiteral("biens"), idm, d.array());
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 bien(s) reçu(s)").arg(d.array().size())}});
}

const Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/sync_loc_items.php"), syncLocItems);
    s.route(QStringLiteral("/zolt/mob/recuperer_loc_items.php"), recupererLocItems);
    s.route(QStringLiteral("/zolt/mob/sync_loc_contrats.php"), syncLocContrats);
    s.route(QStringLiteral("/zolt/mob/sync_biens.php"), syncBiens);
    s.route(QStringLiteral("/zolt/mob/recuperer_loc_contrats.php"), recupererLocContrats);
    confierTable(QStringLiteral("loc_items"), gardien);
    confierTable(QStringLiteral("loc_contrats"), gardien);
});
}
}
