// After a sale: the day's pushes of the receipt screen and the invoice's data for an online-only
// device.
#include "scripts_factures.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

namespace demo {

namespace scripts_factures {
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS lignes_recues (nom_table TEXT NOT NULL, idm TEXT, cle TEXT NOT NULL, "
                           "donnees TEXT NOT NULL, PRIMARY KEY (nom_table, cle))"));
    return db;
}

QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

double nombre(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok ? d : 0;
}

// A list field of a push: a JSON list of objects, or an error.
bool listeDe(const Requete& r, const QString& champ, QJsonArray& sortie)
{
    const QJsonDocument d = QJsonDocument::fromJson(r.champ(champ).toUtf8());
    if (!d.isArray()) return false;
    sortie = d.array();
    return true;
}

Gestionnaire push(const QString& table, const QString& champ)
{
    return [table, champ](const Requete& r, ServeurDemo& s) {
        const QString idm = r.champ(QStringLiteral("idm"));
        if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
        QJsonArray lignes;
        if (!listeDe(r, champ, lignes)) return Reponse::erreur(QStringLiteral("Liste %1 illisible.").arg(champ));
        lignes_recues::stocker(s, table, idm, lignes);
        // The day's sale lines are the merchant's sales wherever they came from: the other devices'
        // downloads serve them, and each moves its product's figure once, as the background upload's.
        QJsonObject reponse{{"status", "success"}, {"message", QStringLiteral("%1 ligne(s) reçue(s)").arg(lignes.size())}};
        if (table == QLatin1String("ventes")) {
            QList<QJsonObject> ventes;
            for (const QJsonValue& v : std::as_const(lignes)) ventes << v.toObject();
            stockerLignesAvecCle(s, table, idm, ventes);
            // The server's figure of each product they name goes back with them: a count the server
            // works again because of them shows at once on the sender.
            repondreFiguresDesLignes(s, table, idm, ventes, reponse);
        }
        // The invoice's products are the merchant's products: one per code, the server's figure
        // kept, which the answer names to the sender with the key each product is held under.
        if (table == QLatin1String("produits")) {
            QList<QJsonObject> produits;
            for (const QJsonValue& v : std::as_const(lignes)) produits << v.toObject();
            stockerProduitsEtRepondre(s, idm, produits, reponse);
        }
        return Reponse::json(reponse);
    };
}

QVariantMap ligneFacture(const QVariantMap& v)
{
    const double qteVente = nombre(v.value(QStringLiteral("qte_vente")));
    const double qte = qteVente != 0 ? qteVente : nombre(v.value(QStringLiteral("qte")));
    const double pv = nombre(v.value(QStringLiteral("pv")));
    return {{"produit", texte(v.value("produit"))}, {"qte", qte},          {"pv", pv}, {"total", qte * pv}, {"barcode", texte(v.value("barcode"))},
            {"devise", texte(v.value("devise"))},   {"remise", nombre(v.value("remise"))}, {"tva", nombre(v.value("tva"))}};
}

Reponse imprimer(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("action")) != QLatin1String("get_facture_data")) return Reponse::erreur(QStringLiteral("Action inconnue"));
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc")), facture = r.champ(QStringLiteral("facture"));
    QJsonArray produits;
    for (const auto& v : lignes_recues::lire(s, QStringLiteral("ventes"), idm)) {
        if (texte(v.value("facture")) != facture || texte(v.value("id_suc")) != suc || texte(v.value("status")) == QLatin1String("1")) continue;
        produits.append(QJsonObject::fromVariantMap(ligneFacture(v)));
    }
    return Reponse::json({{"status", "success"}, {"produits", produits}});
}

// The lines of a past invoice (any branch of the merchant, paid or on credit), and the invoice's
// date and client for the lookup by QR code.
Reponse imprimerEncore(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    const QString idm = r.champ(QStringLiteral("idm")), facture = r.champ(QStringLiteral("facture"));
    QList<QVariantMap> lignes;
    for (const auto& v : lignes_recues::lire(s, QStringLiteral("ventes"), idm)) {
        const QString st = texte(v.value("status"));
        if (texte(v.value("facture")) == facture && (st == QLatin1String("0") || st == QLatin1String("5"))) lignes << v;
    }
    if (action == QLatin1String("get_produits_facture")) {
        QJsonArray produits;
        for (const auto& v : lignes) produits.append(QJsonObject::fromVariantMap(ligneFacture(v)));
        return Reponse::json({{"status", "success"}, {"produits", produits}});
    }
    if (action == QLatin1String("get_facture_info")) {
        if (lignes.isEmpty()) return Reponse::erreur(QStringLiteral("Facture introuvable"));
        return Reponse::json({{"status", "success"},
                              {"data", QJsonObject{{"facture", facture}, {"date_operation", texte(lignes.first().value("date_operation"))},
                                                   {"client", texte(lignes.first().value("client"))}}}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_imprimer_encore.php"), imprimerEncore);
    s.route(QStringLiteral("/zolt/mob/sync_produits1ok.php"), push(QStringLiteral("produits"), QStringLiteral("produits")));
    s.route(QStringLiteral("/zolt/mob/sync_ventes.php"), push(QStringLiteral("ventes"), QStringLiteral("ventes")));
    s.route(QStringLiteral("/zolt/mob/sync_journaliers.php"), push(QStringLiteral("journaliers"), QStringLiteral("journaliers")));
    s.route(QStringLiteral("/zolt/mob/sync_tables.php"), push(QStringLiteral("tbl"), QStringLiteral("tables")));
    s.route(QStringLiteral("/zolt/mob/sync_serveurs.php"), push(QStringLiteral("serveurs"), QStringLiteral("serveurs")));
    s.route(QStringLiteral("/zolt/mob/api_imprimer.php"), imprimer);
});
}

void lignes_recues::stocker(ServeurDemo& s, const QString& table, const QString& idm, const QJsonArray& lignes)
{
    auto& db = scripts_factures::base(s);
    // One commit for the whole batch: a hundred thousand lines written one commit each would
    // keep the device waiting on the demo store, not on its own work.
    db.pointDeSauvegarde(QStringLiteral("lignes_recues"), [&] {
        for (const QJsonValue& v : lignes) {
            const QJsonObject o = v.toObject();
            QString cle = o.value(QStringLiteral("iu")).toVariant().toString();
            if (cle.isEmpty() || cle == QLatin1String("null"))
                cle = QStringLiteral("id:") + o.value(QStringLiteral("id")).toVariant().toString() + QLatin1Char(':') +
                      o.value(QStringLiteral("id_suc")).toVariant().toString();
            // A sale's lines share the sale's key and differ by product: a line sent again replaces
            // only itself. Keys are the merchant's own: another merchant's row never replaces it.
            if (table == QLatin1String("ventes")) cle += QLatin1Char('\x1f') + o.value(QStringLiteral("barcode")).toVariant().toString();
            cle = idm + QLatin1Char('\x1f') + cle;
            db.execute(QStringLiteral("INSERT OR REPLACE INTO lignes_recues (nom_table, idm, cle, donnees) VALUES (?, ?, ?, ?)"),
                       {table, idm, cle, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))});
        }
    });
}

void lignes_recues::retirerSousAutreCode(ServeurDemo& s, const QString& idm, const QString& iu, const QString& code)
{
    if (iu.isEmpty() || iu == QLatin1String("null")) return;
    // The line's keys, one per code, all begin with the merchant and the line's key: one range of
    // the store's key.
    const QString debut = idm + QLatin1Char('\x1f') + iu + QLatin1Char('\x1f');
    const QString fin = idm + QLatin1Char('\x1f') + iu + QLatin1Char('\x20');
    scripts_factures::base(s).execute(QStringLiteral("DELETE FROM lignes_recues WHERE nom_table = 'ventes' AND cle >= ? AND cle < ? AND cle <> ?"),
                                      {debut, fin, debut + code});
}

QList<QVariantMap> lignes_recues::lire(ServeurDemo& s, const QString& table, const QString& idm)
{
    QList<QVariantMap> r;
    for (const auto& l : scripts_factures::base(s).query(QStringLiteral("SELECT donnees FROM lignes_recues WHERE nom_table = ? AND idm = ? ORDER BY rowid"), {table, idm}))
        r << QJsonDocument::fromJson(l.value(QStringLiteral("donnees")).toString().toUtf8()).object().toVariantMap();
    return r;
}
}
