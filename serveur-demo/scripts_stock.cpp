// Stock: the stock operations screen's script, the movement uploads and the movement history.
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace demo::stock {

namespace {
const QStringList colonnesMouvement = {
    "produit", "id_produit", "operation", "qte", "user", "date_operation", "pa", "pv", "provenance", "destination",
    "barcode", "status", "id_user", "idm", "id_suc", "num", "iu", "type_entree", "qte_gros", "new_qte", "qte_detail",
    "qte_par_gros", "numero_facture", "date_expiration", "numero_lot", "fournisseur", "devise", "motif", "delete_user",
    "delete_time"};
const QSet<QString> colonnesNombre = {"qte", "pa", "pv", "qte_gros", "new_qte", "qte_detail", "qte_par_gros",
                                      "prix_gros", "remise", "tva", "tot_pa", "tot_pv", "stoc_risque", "point",
                                      "report", "montant"};

QString texte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

double nombre(const QJsonValue& v) { return v.isDouble() ? v.toDouble() : texte(v).trimmed().toDouble(); }

QString signe()
{
    return QStringLiteral("CASE WHEN operation IN ('Entree','Retour','Report initial','Inventaire') THEN qte "
                          "WHEN operation IN ('Sortie','Perdu','Avarie','Transfert') THEN -qte ELSE 0 END");
}

QJsonObject lireObjet(const QString& t) { return QJsonDocument::fromJson(t.toUtf8()).object(); }

// The movements the stock's scripts take are kept in the synchronisation's store too, under their
// row key, as the background upload keeps them: the other devices' downloads serve them, and each
// moves its product's figure there once, whichever road brought it first.
void garderPourLesAppareils(ServeurDemo& s, const QString& idm, const QList<QJsonObject>& mouvements)
{
    QList<QJsonObject> gardes;
    for (const QJsonObject& m : mouvements)
        if (texte(m.value("operation")) != QLatin1String("Report initial")) gardes << m;
    stockerLignesAvecCle(s, QStringLiteral("entre_sorties"), idm, gardes);
}

QJsonArray lireListe(const QString& t) { return QJsonDocument::fromJson(t.toUtf8()).array(); }

}

zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS srv_produits (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, pa REAL DEFAULT 0,"
        " pv REAL DEFAULT 0, prix_gros REAL DEFAULT 0, remise REAL DEFAULT 0, tva REAL DEFAULT 0, id_categorie TEXT,"
        " qte REAL DEFAULT 0, idm TEXT, id_suc TEXT, barcode TEXT, tot_pa REAL DEFAULT 0, tot_pv REAL DEFAULT 0,"
        " stoc_risque REAL DEFAULT 0, nature TEXT, emplacement TEXT, fournisseur TEXT, dateexp TEXT, point REAL DEFAULT 0,"
        " devise TEXT, unite_base TEXT, unite_gros TEXT, status TEXT DEFAULT '0', qte_par_gros REAL DEFAULT 1, iu TEXT,"
        " report REAL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS srv_mouvements (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, id_produit TEXT,"
        " operation TEXT, qte REAL DEFAULT 0, user TEXT, date_operation TEXT, pa REAL DEFAULT 0, pv REAL DEFAULT 0,"
        " provenance TEXT, destination TEXT, barcode TEXT, status TEXT DEFAULT '0', id_user TEXT, idm TEXT, id_suc TEXT,"
        " num TEXT, iu TEXT UNIQUE, type_entree TEXT, qte_gros REAL DEFAULT 0, new_qte REAL DEFAULT 0, qte_detail REAL DEFAULT 0,"
        " qte_par_gros REAL DEFAULT 0, numero_facture TEXT, date_expiration TEXT, numero_lot TEXT, fournisseur TEXT,"
        " devise TEXT, motif TEXT, delete_user TEXT DEFAULT 'no', delete_time TEXT DEFAULT 'no');"
        "CREATE TABLE IF NOT EXISTS srv_fournisseurs (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT, tel TEXT, email TEXT,"
        " adresse TEXT, idm TEXT, id_suc TEXT, iu TEXT UNIQUE, status TEXT DEFAULT '0')"));
    return db;
}

double recalculer(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode)
{
    auto& db = base(s);
    const double journal = db.scalaire(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM srv_mouvements WHERE idm = ? "
                                                      "AND id_suc = ? AND barcode = ? AND status = '0'")
                                           .arg(signe()),
                                       {idm, idSuc, barcode})
                               .toDouble();
    db.execute(QStringLiteral("UPDATE srv_produits SET qte = ROUND(report + ?1, 4), tot_pa = pa * ROUND(report + ?1, 4),"
                              " tot_pv = pv * ROUND(report + ?1, 4) WHERE idm = ?2 AND id_suc = ?3 AND barcode = ?4"),
               {journal, idm, idSuc, barcode});
    return db.scalaire(QStringLiteral("SELECT qte FROM srv_produits WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                      "ORDER BY id LIMIT 1"),
                       {idm, idSuc, barcode})
        .toDouble();
}

bool enregistrerMouvement(ServeurDemo& s, const QJsonObject& m)
{
    auto& db = base(s);
    const QString iu = texte(m.value("iu"));
    if (texte(m.value("operation")) == QLatin1String("Report initial")) return false;
    if (!iu.isEmpty() && !db.query(QStringLiteral("SELECT 1 FROM srv_mouvements WHERE iu = ?"), {iu}).isEmpty()) {
        // A row sent again carries its later state (a deletion, for instance).
        db.execute(QStringLiteral("UPDATE srv_mouvements SET status = ?, delete_user = ?, delete_time = ? WHERE iu = ?"),
                   {texte(m.value("status")).isEmpty() ? QStringLiteral("0") : texte(m.value("status")),
                    texte(m.value("delete_user")).isEmpty() ? QStringLiteral("no") : texte(m.value("delete_user")),
                    texte(m.value("delete_time")).isEmpty() ? QStringLiteral("no") : texte(m.value("delete_time")), iu});
        recalculer(s, texte(m.value("idm")), texte(m.value("id_suc")), texte(m.value("barcode")));
        return false;
    }
    QStringList cols, marques;
    QVariantList args;
    for (const auto& c : colonnesMouvement) {
        if (!m.contains(c)) continue;
        cols << QLatin1Char('"') + c + QLatin1Char('"');
        marques << QStringLiteral("?");
        if (c == QLatin1String("iu") && iu.isEmpty())
            args << QVariant();
        else
            args << (colonnesNombre.contains(c) ? QVariant(nombre(m.value(c))) : QVariant(texte(m.value(c))));
    }
    if (!m.contains("status")) {
        cols << QStringLiteral("status");
        marques << QStringLiteral("?");
        args << QStringLiteral("0");
    }
    db.execute(QStringLiteral("INSERT INTO srv_mouvements (%1) VALUES (%2)").arg(cols.join(','), marques.join(',')), args);
    recalculer(s, texte(m.value("idm")), texte(m.value("id_suc")), texte(m.value("barcode")));
    return true;
}

QJsonObject versJson(const QVariantMap& ligne)
{
    QJsonObject o;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        if (it.key() == QLatin1String("id"))
            o.insert(it.key(), it.value().toLongLong());
        else if (colonnesNombre.contains(it.key()))
            o.insert(it.key(), it.value().toDouble());
        else
            o.insert(it.key(), it.value().isNull() ? QJsonValue() : QJsonValue(it.value().toString()));
    }
    return o;
}

QJsonObject produit(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode)
{
    const auto l = base(s).query(QStringLiteral("SELECT * FROM srv_produits WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                                "AND status = '0' ORDER BY id LIMIT 1"),
                                 {idm, idSuc, barcode});
    return l.isEmpty() ? QJsonObject() : versJson(l.first());
}

namespace {

QJsonArray lignes(const zolt::Lignes& l)
{
    QJsonArray a;
    for (const auto& x : l) a.append(versJson(x));
    return a;
}

Reponse entrees(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm");
    const QString idSuc = r.champ("id_suc");
    if (action == QLatin1String("get_produits")) {
        const QString recherche = QLatin1Char('%') + r.champ("search").toLower() + QLatin1Char('%');
        return Reponse::json(
            {{"status", "success"},
             {"data", lignes(db.query(QStringLiteral("SELECT * FROM srv_produits WHERE idm = ? AND id_suc = ? AND status = '0' "
                                                     "AND nature <> 'Service' AND (LOWER(produit) LIKE ? OR LOWER(barcode) LIKE ?) "
                                                     "ORDER BY produit LIMIT ? OFFSET ?"),
                                      {idm, idSuc, recherche, recherche, r.champ("limit", "30").toInt(),
                                       r.champ("offset", "0").toInt()}))}});
    }
    if (action == QLatin1String("get_entrees_jour") || action == QLatin1String("get_product_count")) {
        const auto l = db.query(QStringLiteral("SELECT m.id_produit, SUM(m.qte) AS totalQte, COUNT(*) AS n FROM srv_mouvements m "
                                               "WHERE m.idm = ? AND m.id_suc = ? AND m.date_operation = ? AND m.status = '0' "
                                               "AND m.operation IN ('Entree','Retour') GROUP BY m.id_produit"),
                                {idm, idSuc, r.champ("date")});
        if (action == QLatin1String("get_product_count")) {
            qint64 n = 0;
            for (const auto& x : l) n += x.value("n").toLongLong();
            return Reponse::json({{"status", "success"}, {"count", n}});
        }
        QJsonArray data;
        for (const auto& x : l)
            data.append(QJsonObject{{"id_produit", x.value("id_produit").toString()}, {"totalQte", x.value("totalQte").toDouble()}});
        return Reponse::json({{"status", "success"}, {"data", data}});
    }
    if (action == QLatin1String("get_fournisseurs")) {
        return Reponse::json(
            {{"status", "success"},
             {"data", lignes(db.query(QStringLiteral("SELECT * FROM srv_fournisseurs WHERE idm = ? AND status = '0' ORDER BY id"),
                                      {idm}))}});
    }
    if (action == QLatin1String("insert_operation")) {
        QJsonObject m = lireObjet(r.champ("data"));
        if (m.isEmpty()) return Reponse::erreur(QStringLiteral("Données manquantes."));
        const QString suc = texte(m.value("id_suc"));
        const QString bc = texte(m.value("barcode"));
        const QJsonObject p = produit(s, texte(m.value("idm")), suc, bc);
        if (p.isEmpty()) return Reponse::erreur(QStringLiteral("Produit introuvable dans cette succursale."));
        m.insert("id_produit", QString::number(p.value("id").toInteger()));
        enregistrerMouvement(s, m);
        garderPourLesAppareils(s, texte(m.value("idm")), {m});
        db.execute(QStringLiteral("UPDATE srv_produits SET pa = ?, pv = ? WHERE id = ?"),
                   {nombre(m.value("pa")), nombre(m.value("pv")), p.value("id").toInteger()});
        return Reponse::json({{"status", "success"}, {"new_qte", recalculer(s, texte(m.value("idm")), suc, bc)}});
    }
    if (action == QLatin1String("insert_transfert")) {
        const QJsonObject t = lireObjet(r.champ("data"));
        const QString m = texte(t.value("idm"));
        const QString prov = texte(t.value("id_suc_prov"));
        const QString dest = texte(t.value("id_suc_dest"));
        const QString bc = texte(t.value("barcode"));
        const QString num = texte(t.value("num"));
        if (prov.isEmpty() || dest.isEmpty() || prov == dest) return Reponse::erreur(QStringLiteral("Succursales invalides."));
        const QJsonObject source = produit(s, m, prov, bc);
        if (source.isEmpty()) return Reponse::erreur(QStringLiteral("Produit introuvable dans la succursale de provenance."));
        if (produit(s, m, dest, bc).isEmpty()) {
            // The receiving branch gets the product sheet, without stock.
            db.execute(QStringLiteral("INSERT INTO srv_produits (produit, pa, pv, prix_gros, remise, tva, id_categorie, qte, idm,"
                                      " id_suc, barcode, nature, devise, unite_base, unite_gros, qte_par_gros, status)"
                                      " SELECT produit, pa, pv, prix_gros, remise, tva, id_categorie, 0, idm, ?, barcode, nature,"
                                      " devise, unite_base, unite_gros, qte_par_gros, '0' FROM srv_produits WHERE id = ?"),
                       {dest, source.value("id").toInteger()});
        }
        const QJsonObject cible = produit(s, m, dest, bc);
        QJsonObject sortie = t;
        sortie.insert("operation", "Transfert");
        sortie.insert("id_suc", prov);
        sortie.insert("id_produit", QString::number(source.value("id").toInteger()));
        sortie.insert("destination", dest);
        sortie.insert("provenance", prov);
        QJsonObject entree = sortie;
        entree.insert("operation", "Entree");
        entree.insert("id_suc", dest);
        entree.insert("id_produit", QString::number(cible.value("id").toInteger()));
        entree.insert("num", num + QLatin1Char('D'));
        entree.insert("iu", texte(t.value("iu")) + QLatin1Char('D'));
        enregistrerMouvement(s, sortie);
        enregistrerMouvement(s, entree);
        garderPourLesAppareils(s, m, {sortie, entree});
        return Reponse::json({{"status", "success"}, {"new_qte_prov", recalculer(s, m, prov, bc)},
                              {"new_qte_dest", recalculer(s, m, dest, bc)}});
    }
    if (action == QLatin1String("rapport_operations")) {
        static const QHash<QString, QString> types = {{"Entrées Stock", "Entree"}, {"Sorties Stock", "Sortie"},
                                                      {"Transferts Stock", "Transfert"}, {"Stock Perdu", "Perdu"},
                                                      {"Stock Avarie", "Avarie"}};
        QString sql = QStringLiteral("SELECT e.produit, e.qte, e.pa, (e.qte * e.pa) AS tot_pa, e.operation, e.qte_gros, e.motif,"
                                     " e.user, e.date_operation, p.devise, e.id_suc, e.id_suc AS succursale,"
                                     " e.destination AS destination_nom FROM srv_mouvements e LEFT JOIN (SELECT barcode, devise"
                                     " FROM srv_produits GROUP BY barcode) p ON p.barcode = e.barcode WHERE e.status = '0'"
                                     " AND e.idm = ? AND date(e.date_operation) BETWEEN date(?) AND date(?)");
        QVariantList args = {idm, r.champ("start_date"), r.champ("end_date")};
        if (!idSuc.isEmpty()) {
            sql += QStringLiteral(" AND e.id_suc = ?");
            args << idSuc;
        }
        if (types.contains(r.champ("type"))) {
            sql += QStringLiteral(" AND e.operation = ?");
            args << types.value(r.champ("type"));
        }
        sql += QStringLiteral(" ORDER BY e.date_operation DESC LIMIT 5001");
        return Reponse::json({{"status", "success"}, {"data", lignes(db.query(sql, args))}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse syncEntrees(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonArray liste = lireListe(r.champ("entrees"));
    int recus = 0;
    QList<QJsonObject> mouvements;
    for (const auto& v : liste) {
        QJsonObject m = v.toObject();
        if (texte(m.value("idm")).isEmpty()) m.insert("idm", idm);
        if (enregistrerMouvement(s, m)) ++recus;
        mouvements << m;
    }
    garderPourLesAppareils(s, idm, mouvements);
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 opération(s) reçue(s)").arg(recus)}});
}

Reponse historique(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    if (action == QLatin1String("get_list")) {
        QString sql = QStringLiteral("SELECT e.*, p.devise AS pdevise, e.id_suc AS succursale FROM srv_mouvements e LEFT JOIN"
                                     " (SELECT barcode, MAX(devise) AS devise FROM srv_produits GROUP BY barcode) p"
                                     " ON p.barcode = e.barcode WHERE e.status = '0' AND e.operation <> 'Report initial'"
                                     " AND e.idm = ? AND date(e.date_operation) BETWEEN date(?) AND date(?)");
        QVariantList args = {r.champ("idm"), r.champ("startDate"), r.champ("endDate")};
        if (!r.champ("id_suc").isEmpty()) {
            sql += QStringLiteral(" AND e.id_suc = ?");
            args << r.champ("id_suc");
        }
        sql += QStringLiteral(" ORDER BY e.date_operation DESC");
        return Reponse::json({{"status", "success"}, {"data", lignes(db.query(sql, args))}});
    }
    if (action == QLatin1String("get_details")) {
        const auto l = db.query(QStringLiteral("SELECT * FROM srv_mouvements WHERE id = ?"), {r.champ("id")});
        if (l.isEmpty()) return Reponse::erreur(QStringLiteral("Enregistrement introuvable."));
        return Reponse::json({{"status", "success"}, {"data", versJson(l.first())}});
    }
    if (action == QLatin1String("delete")) {
        const auto l = db.query(QStringLiteral("SELECT * FROM srv_mouvements WHERE id = ? AND idm = ?"), {r.champ("id"), r.champ("idm")});
        if (l.isEmpty()) return Reponse::erreur(QStringLiteral("Enregistrement introuvable."));
        const auto m = l.first();
        QStringList nums = {m.value("num").toString()};
        if (m.value("operation") == QLatin1String("Transfert")) nums << m.value("num").toString() + QLatin1Char('D');
        if (m.value("operation") == QLatin1String("Entree") && m.value("num").toString().endsWith(QLatin1Char('D')))
            nums << m.value("num").toString().chopped(1);
        for (const auto& n : nums) {
            for (const auto& x : db.query(QStringLiteral("SELECT id, id_suc, barcode FROM srv_mouvements WHERE idm = ? AND num = ? "
                                                         "AND barcode = ? AND status = '0'"),
                                          {r.champ("idm"), n, m.value("barcode")})) {
                db.execute(QStringLiteral("UPDATE srv_mouvements SET status = '1', delete_user = ?, delete_time = ? WHERE id = ?"),
                           {r.champ("nomuser"), r.champ("delete_time"), x.value("id")});
                recalculer(s, r.champ("idm"), x.value("id_suc").toString(), x.value("barcode").toString());
                // The deletion reaches the other devices, and the figure they download, as the
                // row's later state.
                const QString iu = db.scalaire(QStringLiteral("SELECT iu FROM srv_mouvements WHERE id = ?"), {x.value("id")}).toString();
                if (auto copie = ligneStockee(s, QStringLiteral("entre_sorties"), r.champ("idm"), iu)) {
                    copie->insert("status", "1");
                    copie->insert("delete_user", r.champ("nomuser"));
                    copie->insert("delete_time", r.champ("delete_time"));
                    garderPourLesAppareils(s, r.champ("idm"), {*copie});
                }
            }
        }
        return Reponse::json({{"status", "success"}, {"message", QStringLiteral("Supprimé")}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_entrees.php"), entrees);
    s.route(QStringLiteral("/zolt/mob/sync_entrees.php"), syncEntrees);
    s.route(QStringLiteral("/zolt/mob/api_historique_entree.php"), historique);
});
}
}
