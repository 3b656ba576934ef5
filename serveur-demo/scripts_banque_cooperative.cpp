// The cooperative bank's scripts: members and savings accounts created on the server and
// downloaded by the branch, and the deposits and their ledger rows uploaded one transaction at
// a time (an upsert, so a row sent again, or sent back deleted, replaces its earlier copy).
#include "scripts_banque_cooperative.h"
#include "services/schema/table_def.h"
#include "services/schema/tables_v1.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace demo::coopec {

namespace {
using zolt::Lignes;

// The store's tables keep the device's columns; members and accounts carry the server's
// number as `id` (the device keeps it in `tmp` and `iu`), uploads keep the device's row number
// as `id_local`.
QString colonnes(const char* table, const QStringList& sauf)
{
    // The pairs go straight into base's CREATE TABLE statements, so a column added to the device's
    // schema reaches a new store without a change here. The table must be one schema::tableV1
    // knows, as its result is dereferenced at once.
    QStringList l;
    for (const auto& c : schema::tableV1(QString::fromLatin1(table))->colonnes)
        if (!sauf.contains(QString::fromLatin1(c.nom))) l << QStringLiteral("%1 %2").arg(QString::fromLatin1(c.nom), QString::fromLatin1(c.type));
    return l.join(QStringLiteral(", "));
}

zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    // One test stands for the four tables of this block, which are created together. A table added
    // later needs its own test, as the catalogues have, or a store that already holds
    // srv_membres_coopec would go without it.
    if (!db.tableExiste(QStringLiteral("srv_membres_coopec"))) {
        db.exec(QStringLiteral("CREATE TABLE srv_membres_coopec (id INTEGER PRIMARY KEY, %1)").arg(colonnes("membres", {"tmp", "image_name"})));
        db.exec(QStringLiteral("CREATE TABLE srv_soldes_epargne_coopec (id INTEGER PRIMARY KEY, %1)").arg(colonnes("solde_epargne", {"iu"})));
        // id_local carries no key, so INSERT OR REPLACE can't recognise an earlier copy by it;
        // recevoir deletes that copy itself.
        db.exec(QStringLiteral("CREATE TABLE srv_operations_coopec (id_local INTEGER, %1)").arg(colonnes("operationsCoopec", {})));
        db.exec(QStringLiteral("CREATE TABLE srv_livre_compta (id_local INTEGER, %1)").arg(colonnes("livre_compta", {})));
    }
    // The catalogues keep the device's columns under the store's own row number.
    for (const char* t : {"credit_produit", "epargne_produit"}) {
        const QString table = QStringLiteral("srv_%1_coopec").arg(QLatin1String(t));
        if (!db.tableExiste(table)) db.exec(QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, %2)").arg(table, colonnes(t, {"id"})));
    }
    return db;
}

QJsonArray tableau(const Lignes& l)
{
    QJsonArray a;
    for (const auto& ligne : l) a.append(QJsonObject::fromVariantMap(ligne));
    return a;
}

// The branch arrives as id_suc but is stored as idsuc. The table name is put in the text because
// SQL can't bind one; the values are bound. No match still answers success, with an empty data
// array.
Reponse lire(const Requete& r, ServeurDemo& s, const QString& table)
{
    const QString idm = r.champ(QStringLiteral("idm")), idsuc = r.champ(QStringLiteral("id_suc"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("idm manquant"));
    const Lignes l = base(s).query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? AND idsuc = ? ORDER BY id").arg(table), {idm, idsuc});
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 lignes").arg(l.size())}, {"data", tableau(l)}});
}

// Writes a row, its columns unknown to the table left out.
void ecrire(zolt::SqliteDb& db, const QString& table, const QVariantMap& ligne)
{
    // The names come from the table itself, so a row may carry fields the store has no column for.
    // The three lists grow together, which keeps each value under its name: {foo, id, nom} on a
    // table without foo gives (id,nom) VALUES (?,?).
    QSet<QString> connues;
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table))) connues.insert(c.value(QStringLiteral("name")).toString());
    QStringList noms, marques;
    QVariantList valeurs;
    for (auto it = ligne.cbegin(); it != ligne.cend(); ++it) {
        if (!connues.contains(it.key())) continue;
        noms << it.key();
        marques << QStringLiteral("?");
        valeurs << it.value();
    }
    // A row whose primary key is already there is replaced whole: a column missing from the new
    // map doesn't keep its old value.
    db.execute(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)").arg(table, noms.join(QLatin1Char(',')), marques.join(QLatin1Char(','))), valeurs);
}

// Rows of one upload: replaced by their merchant, branch, transaction and device row number.
Reponse recevoir(const Requete& r, ServeurDemo& s, const QString& table, const QString& champ, const QString& cle)
{
    auto& db = base(s);
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(champ).toUtf8());
    if (!doc.isArray()) return Reponse::erreur(QStringLiteral("Données invalides"));
    int n = 0;
    for (const QJsonValue& v : doc.array()) {
        QVariantMap ligne = v.toObject().toVariantMap();
        ligne.insert(QStringLiteral("id_local"), ligne.take(QStringLiteral("id")));
        // The row's own idm and idsuc are compared, not the request's. All four values must match,
        // so resending row 5 of a transaction leaves its row 6, and another branch's row 5, in
        // place.
        db.execute(QStringLiteral("DELETE FROM %1 WHERE idm = ? AND idsuc = ? AND %2 = ? AND id_local = ?").arg(table, cle),
                   {ligne.value(QStringLiteral("idm")), ligne.value(QStringLiteral("idsuc")), ligne.value(cle), ligne.value(QStringLiteral("id_local"))});
        ecrire(db, table, ligne);
        ++n;
    }
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 lignes reçues").arg(n)}});
}

QString tableProduits(const QString& champ)
{
    return champ == QLatin1String("produits_credit") ? QStringLiteral("srv_credit_produit_coopec") : QStringLiteral("srv_epargne_produit_coopec");
}

// The branch must be sent, yet rows are chosen by merchant alone: every branch of a merchant
// receives the same catalogue.
Reponse lireProduits(const Requete& r, ServeurDemo& s, const QString& table)
{
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty() || r.champ(QStringLiteral("id_suc")).isEmpty()) return Reponse::erreur(QStringLiteral("idm ou id_suc manquant"));
    const Lignes l = base(s).query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? ORDER BY id").arg(table), {idm});
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 produits").arg(l.size())}, {"data", tableau(l)}});
}

const Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/recuperer_produits_epargneCoopec.php"),
            [](const Requete& r, ServeurDemo& s) { return lireProduits(r, s, QStringLiteral("srv_epargne_produit_coopec")); });
    s.route(QStringLiteral("/zolt/mob/recuperer_membresCoopec.php"), [](const Requete& r, ServeurDemo& s) { return lire(r, s, QStringLiteral("srv_membres_coopec")); });
    s.route(QStringLiteral("/zolt/mob/recuperer_soldes_epargneCoopec.php"),
            [](const Requete& r, ServeurDemo& s) { return lire(r, s, QStringLiteral("srv_soldes_epargne_coopec")); });
    // The last argument names the column that groups the rows of one transaction in recevoir:
    // idtrans here, id_compta for the ledger.
    s.route(QStringLiteral("/zolt/mob/sync_operations_coopec.php"), [](const Requete& r, ServeurDemo& s) {
        return recevoir(r, s, QStringLiteral("srv_operations_coopec"), QStringLiteral("operations_coopec"), QStringLiteral("idtrans"));
    });
    s.route(QStringLiteral("/zolt/mob/sync_livre_compta.php"), [](const Requete& r, ServeurDemo& s) {
        return recevoir(r, s, QStringLiteral("srv_livre_compta"), QStringLiteral("livre_compta"), QStringLiteral("id_compta"));
    });
});
}

void ajouterMembre(ServeurDemo& s, const QVariantMap& ligne) { ecrire(base(s), QStringLiteral("srv_membres_coopec"), ligne); }
void ajouterSolde(ServeurDemo& s, const QVariantMap& ligne) { ecrire(base(s), QStringLiteral("srv_soldes_epargne_coopec"), ligne); }
Lignes operationsRecues(ServeurDemo& s, const QString& idm)
{
    return base(s).query(QStringLiteral("SELECT * FROM srv_operations_coopec WHERE idm = ? ORDER BY id_local"), {idm});
}
// Nothing returned means the upload isn't the cooperative's, while an error means it is but can't
// be taken. The shape is therefore judged before the merchant is checked, leaving the savings
// sector to answer for its own uploads.
std::optional<Reponse> envoiProduitsCoopec(const Requete& r, ServeurDemo& s, const QString& champ)
{
    const QJsonDocument doc = QJsonDocument::fromJson(r.champ(champ).toUtf8());
    // The cooperative's rows are named by `nom`; the savings sector's by `produit`.
    if (!doc.isArray() || doc.array().isEmpty()) return std::nullopt;
    // The first row decides for the whole upload; one with both names is left to the savings
    // sector.
    const QJsonObject premier = doc.array().at(0).toObject();
    if (!premier.contains(QStringLiteral("nom")) || premier.contains(QStringLiteral("produit"))) return std::nullopt;
    const QString idm = r.champ(QStringLiteral("idm"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Marchand manquant"));
    auto& db = base(s);
    const QString table = tableProduits(champ);
    int n = 0;
    // Upserted by key and merchant: a catalogue sent again replaces its earlier copy.
    for (const QJsonValue& v : doc.array()) {
        QVariantMap ligne = v.toObject().toVariantMap();
        // Device row numbers can overlap. If kept, an id of 1 from a second merchant would replace
        // the first merchant's row 1 in the INSERT OR REPLACE, so the store numbers the rows
        // itself.
        ligne.remove(QStringLiteral("id"));
        const QString iu = ligne.value(QStringLiteral("iu")).toString();
        // Skipped rows aren't counted and don't fail the upload: three rows, one of them without
        // iu, answer 2.
        if (iu.isEmpty() || ligne.value(QStringLiteral("idm")).toString() != idm) continue;
        // iu isn't the table's primary key, so the earlier copy has to go first; otherwise both
        // would be served.
        db.execute(QStringLiteral("DELETE FROM %1 WHERE iu = ? AND idm = ?").arg(table), {iu, idm});
        ecrire(db, table, ligne);
        ++n;
    }
    return Reponse::json({{"status", "success"}, {"message", QStringLiteral("%1 produits synchronisés").arg(n)}});
}

std::optional<Reponse> recuperationProduitsCreditCoopec(const Requete& r, ServeurDemo& s)
{
    // A merchant whose credit catalogue came from the cooperative gets it back in that shape.
    const Lignes l = base(s).query(QStringLiteral("SELECT 1 FROM srv_credit_produit_coopec WHERE idm = ? LIMIT 1"), {r.champ(QStringLiteral("idm"))});
    // Tested before lireProduits, so a merchant with no cooperative row goes to the savings sector
    // rather than getting an empty list.
    if (l.isEmpty()) return std::nullopt;
    return lireProduits(r, s, QStringLiteral("srv_credit_produit_coopec"));
}

// Unlike the upload, this keeps the row's id and checks neither iu nor idm; produitsRecus finds
// the row by the idm it carries.
void ajouterProduit(ServeurDemo& s, const QString& champ, const QVariantMap& ligne) { ecrire(base(s), tableProduits(champ), ligne); }
Lignes produitsRecus(ServeurDemo& s, const QString& champ, const QString& idm)
{
    return base(s).query(QStringLiteral("SELECT * FROM %1 WHERE idm = ? ORDER BY id").arg(tableProduits(champ)), {idm});
}

Lignes livreRecu(ServeurDemo& s, const QString& idm) { return base(s).query(QStringLiteral("SELECT * FROM srv_livre_compta WHERE idm = ? ORDER BY id_local"), {idm}); }
}
