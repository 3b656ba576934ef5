// Products and their references: creation and edition of products, categories, suppliers,
// units, storage locations and cost-price lines, and the per-table uploads of the product forms.
#include "codes_produits.h"
#include "plateforme/horloge.h"
#include "scripts_produits.h"
#include "scripts_stock.h"
#include "scripts_succursales.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace demo::produits {

// Takes the database the stock functions use and adds the tables of this script when they are
// missing, so it can be called on every request. The handlers get their connection here, which
// ensures that the tables exist before their first query.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = stock::base(s);
    // The UNIQUE `iu` columns are what the later ON CONFLICT(iu) and INSERT OR IGNORE statements
    // rest on. Units have no such key and are matched by name instead. Their status is also an
    // integer, hence 0 in their queries where the other tables use '0'.
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS srv_categories (id INTEGER PRIMARY KEY AUTOINCREMENT, categorie TEXT, idm TEXT,"
        " id_enligne TEXT, iu TEXT UNIQUE, status TEXT DEFAULT '0');"
        "CREATE TABLE IF NOT EXISTS srv_unites (id INTEGER PRIMARY KEY AUTOINCREMENT, unite TEXT, contenant TEXT, idm TEXT,"
        " status INTEGER DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS srv_emplacements (id INTEGER PRIMARY KEY AUTOINCREMENT, code TEXT, idm TEXT, id_suc TEXT,"
        " iu TEXT UNIQUE, status TEXT DEFAULT '0');"
        "CREATE TABLE IF NOT EXISTS srv_charges (id INTEGER PRIMARY KEY AUTOINCREMENT, iu TEXT UNIQUE, barcode TEXT, libelle TEXT,"
        " montant REAL, devise TEXT, date_operation TEXT, user TEXT, idm TEXT, id_suc TEXT, status TEXT DEFAULT '0');"
        "CREATE TABLE IF NOT EXISTS srv_propagations (id INTEGER PRIMARY KEY AUTOINCREMENT, idm TEXT, barcode TEXT,"
        " suc_origine TEXT, champs TEXT)"));
    return db;
}

namespace {
QString texte(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    return {};
}

// Turns rows into an array of objects, one key for each selected column, so the column list of a
// query is also the shape of the answer.
QJsonArray lignes(const zolt::Lignes& l)
{
    QJsonArray a;
    for (const auto& x : l) a.append(stock::versJson(x));
    return a;
}

// Gives a flat array of texts for the lists where the receiver needs only the names or codes, not
// whole rows.
QJsonArray colonne(const zolt::Lignes& l, const QString& c)
{
    QJsonArray a;
    for (const auto& x : l) a.append(x.value(c).toString());
    return a;
}

// The status goes in last and so replaces any "status" the caller's object held.
Reponse succes(const QJsonObject& plus = {})
{
    QJsonObject o = plus;
    o.insert("status", "success");
    return Reponse::json(o);
}

// The list of columns a request may set on a product. The sheet and the columns sent for all
// branches are both filtered through it, and a key outside it is dropped without an error. A new
// product column has to be added here to be saved from a sheet.
const QStringList colonnesProduit = {"produit", "pa", "pv", "prix_gros", "remise", "tva", "id_categorie", "qte", "idm",
                                     "id_suc", "barcode", "tot_pa", "tot_pv", "stoc_risque", "nature", "emplacement",
                                     "fournisseur", "dateexp", "point", "devise", "unite_base", "unite_gros", "status",
                                     "qte_par_gros", "iu"};

// The columns a product's sheet sets on the server's side (identifiers kept as text: a barcode sent
// as the number 12.0 is the barcode "12").
QJsonObject colonnesDeFiche(const QJsonObject& p)
{
    QJsonObject o;
    for (const auto& c : colonnesProduit) {
        // A column missing from the sheet stays out of the result, so an edit touches only what
        // was sent. The quantity is left out on purpose of its own rule: a sheet does not set
        // stock, which is entered through movements.
        if (!p.contains(c) || c == QLatin1String("qte")) continue;
        const QJsonValue v = p.value(c);
        const bool identifiant = c == QLatin1String("barcode") || c == QLatin1String("iu") || c == QLatin1String("idm")
                                 || c == QLatin1String("id_suc") || c == QLatin1String("id_categorie");
        // A null identifier stays null instead of becoming an empty text; the other columns keep
        // the type they were sent with.
        o.insert(c, identifiant && !v.isNull() ? QJsonValue(texte(v)) : v);
    }
    return o;
}

// The ids of the product rows of the merchant's code, in a branch or in every branch but one.
QList<qint64> produitsDuCode(zolt::SqliteDb& db, const QString& idm, const QString& bc, const QString& suc = {}, bool autres = false)
{
    QList<qint64> r;
    // Three forms of the query: no branch condition when `suc` is empty, the one branch when it is
    // given, every branch but that one when `autres` is set. Status is not looked at, so deleted
    // products are returned too.
    const QString sql = QStringLiteral("SELECT id FROM srv_produits WHERE idm = ? AND barcode = ?") +
                        (suc.isEmpty() && !autres ? QString() : autres ? QStringLiteral(" AND id_suc <> ?") : QStringLiteral(" AND id_suc = ?")) +
                        QStringLiteral(" ORDER BY id");
    QVariantList args{idm, bc};
    // This condition must stay the exact opposite of the one that leaves out the branch clause
    // above, or the number of arguments no longer matches the question marks.
    if (!suc.isEmpty() || autres) args << suc;
    for (const auto& l : db.query(sql, args)) r << l.value("id").toLongLong();
    return r;
}

// A product's sheet edited on the server: the branch's product of that code takes its columns,
// its key and its figure kept; a code the branch does not hold yet gets a new product.
qint64 enregistrerFiche(ServeurDemo& s, const QJsonObject& p, const QString& idm, const QString& idSuc)
{
    QJsonObject o = colonnesDeFiche(p);
    // The sheet's own merchant and branch win; the parameters only fill them in when empty. The
    // search for the held product below therefore uses the completed values, not the parameters.
    if (texte(o.value("idm")).isEmpty()) o.insert("idm", idm);
    if (texte(o.value("id_suc")).isEmpty()) o.insert("id_suc", idSuc);
    const QString m = texte(o.value("idm")), suc = texte(o.value("id_suc")), bc = texte(o.value("barcode"));
    // Deleted products are found here as well, so adding a product under the code of a deleted one
    // writes over that row instead of creating a second product with the same code in the branch.
    const QList<qint64> tenus = produitsDuCode(base(s), m, bc, suc);
    if (tenus.isEmpty()) return stock::creerProduit(s, m, o);
    // Without this the sender's key would replace the one the product is known by. When several
    // rows hold the code, the one with the lowest id is taken.
    o.remove("iu");
    stock::modifierProduit(s, tenus.first(), o);
    return tenus.first();
}

// The merchant's product of a code moved to another code in every branch, with its history: the
// movement and sale lines the devices download move with it, each numbered again so that every
// device that holds one receives it again by its key under the new code, and the products after
// them, so that each product's figure still counts every row of its code numbered before it. The
// scripts' own movements follow too. The change is recorded for good, before the products move:
// each product of the code (its key in its branch) gave up the old code for the new one at this
// change number, and the merchant's own entry stands for the branches that held none, so that a
// row sent under the old code afterwards lands on the product that holds the key now. All of it
// or nothing.
void changerCode(ServeurDemo& s, const QString& idm, const QString& ancien, const QString& nouveau)
{
    auto& db = base(s);
    // Without this return, a change to the same code would number all its rows again and make
    // devices download them for nothing.
    if (ancien == nouveau) return;
    db.pointDeSauvegarde(QStringLiteral("changer_barcode"), [&] {
        // The keys are listed before the update below, because afterwards no row carries the old
        // code and those just moved could not be told from rows already under the new one.
        const zolt::Lignes lignes = db.query(QStringLiteral("SELECT tbl, iu FROM sync_lignes WHERE idm = ? AND tbl IN ('entre_sorties', 'ventes') "
                                                            "AND barcode = ?"),
                                             {idm, ancien});
        // Each row keeps the number of its state: the figures laid before the move counted it
        // there, and a device that receives it under the new code weighs it by that number.
        db.execute(QStringLiteral("UPDATE sync_lignes SET donnees = json_set(donnees, '$.barcode', ?1), barcode = ?1, num_etat = COALESCE(num_etat, num) "
                                  "WHERE idm = ?2 AND tbl IN ('entre_sorties', 'ventes') AND barcode = ?3"),
                   {nouveau, idm, ancien});
        // This comes after the update that saves the number in `num_etat`: a new number replaces
        // `num`, and the earlier one would be lost if the two steps were swapped.
        for (const auto& l : lignes) renumeroter(s, l.value("tbl").toString(), idm, l.value("iu").toString());
        // What rows of the old code moved while no product held it goes with them.
        db.execute(QStringLiteral("UPDATE sync_effets_sans_produit SET barcode = ? WHERE idm = ? AND barcode = ?"), {nouveau, idm, ancien});
        // The change stands after every row numbered so far: the rows just moved among them.
        const qint64 num = db.scalaire(QStringLiteral("SELECT COALESCE(MAX(n), 0) FROM sync_compteur")).toLongLong();
        const QString quand = zolt::Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The empty branch and empty key mark the merchant's own entry. It shares its number and
        // time with the entries of the products below, so all of them describe one change.
        codes::noter(db, idm, {}, {}, ancien, nouveau, num, quand);
        // The products are listed while they still hold the old code. The same list serves twice,
        // first to record each one's key and branch, then to move it.
        const QList<qint64> tenus = produitsDuCode(db, idm, ancien);
        for (qint64 id : tenus) {
            const zolt::Lignes p = db.query(QStringLiteral("SELECT id_suc, iu FROM srv_produits WHERE id = ?"), {id});
            if (!p.isEmpty())
                codes::noter(db, idm, p.first().value("id_suc").toString(), p.first().value("iu").toString(), ancien, nouveau, num, quand);
        }
        // Products go through the stock module's own function, one at a time, whereas the script's
        // movements and cost lines are rewritten directly in their tables.
        for (qint64 id : tenus) stock::modifierProduit(s, id, {{"barcode", nouveau}});
        db.execute(QStringLiteral("UPDATE srv_mouvements SET barcode = ? WHERE idm = ? AND barcode = ?"), {nouveau, idm, ancien});
        db.execute(QStringLiteral("UPDATE srv_charges SET barcode = ? WHERE idm = ? AND barcode = ?"), {nouveau, idm, ancien});
    });
}

// Answers the reading actions of both the creation page and the edition page. The two hand over
// any action that begins with "get_" before testing their own, so a new one with that prefix must
// be added here or it is never reached.
Reponse listes(const Requete& r, ServeurDemo& s, const QString& action)
{
    auto& db = base(s);
    const QString idm = r.champ("idm");
    if (action == QLatin1String("get_categories"))
        return succes({{"data", lignes(db.query("SELECT * FROM srv_categories WHERE idm = ? AND status = '0' ORDER BY id", {idm}))}});
    // Storage locations belong to a branch, while the other lists here are shared by the whole
    // merchant. Only live entries are returned.
    if (action == QLatin1String("get_emplacements"))
        return succes({{"data", colonne(db.query("SELECT code FROM srv_emplacements WHERE idm = ? AND id_suc = ? AND status = '0' "
                                                 "ORDER BY id", {idm, r.champ("id_suc")}), "code")}});
    if (action == QLatin1String("get_fournisseurs"))
        return succes({{"data", colonne(db.query("SELECT nom FROM srv_fournisseurs WHERE idm = ? AND status = '0' ORDER BY id", {idm}), "nom")}});
    if (action == QLatin1String("get_unites"))
        return succes({{"data", lignes(db.query("SELECT id, unite, contenant FROM srv_unites WHERE idm = ? AND status = 0 ORDER BY unite", {idm}))}});
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse ajoutProduit(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm"), idSuc = r.champ("id_suc");
    if (action.startsWith(QLatin1String("get_"))) return listes(r, s, action);
    // Looks only for a deleted product under the code. The `supprime` object gives the id that
    // "restore_product" expects; a plain success means there is nothing to restore, not that the
    // code is free.
    if (action == QLatin1String("check_product_exists")) {
        const auto l = db.query("SELECT id, produit FROM srv_produits WHERE idm = ? AND id_suc = ? AND barcode = ? AND status = '1' "
                                "ORDER BY id LIMIT 1", {idm, idSuc, r.champ("barcode")});
        if (l.isEmpty()) return succes();
        return succes({{"supprime", QJsonObject{{"id", l[0].value("id").toLongLong()}, {"produit", l[0].value("produit").toString()}}}});
    }
    if (action == QLatin1String("restore_product")) {
        // The query ties the id to the merchant before anything is written, as `modifierProduit`
        // receives only the id. The order of the two tests matters: when the first finds no row,
        // the second is not run.
        if (db.query("SELECT 1 FROM srv_produits WHERE id = ? AND idm = ?", {r.champ("id"), idm}).isEmpty()
            || !stock::modifierProduit(s, r.champ("id").toLongLong(), {{"status", "0"}}))
            return Reponse::erreur(QStringLiteral("Produit introuvable."));
        return succes();
    }
    if (action == QLatin1String("add_product")) {
        QJsonObject p = QJsonDocument::fromJson(r.champ("data").toUtf8()).object();
        // Merchant and branch are read from the sheet itself here, not from the request's fields.
        const QString m = texte(p.value("idm")), suc = texte(p.value("id_suc")), bc = texte(p.value("barcode"));
        if (bc.isEmpty() || texte(p.value("produit")).trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Données du produit incomplètes."));
        // Only live products of the same branch refuse the code. A deleted one lets the request
        // through, and its row is then reused by `enregistrerFiche`.
        if (!db.query("SELECT 1 FROM srv_produits WHERE idm = ? AND id_suc = ? AND status = '0' AND barcode = ?", {m, suc, bc}).isEmpty())
            return Reponse::erreur(QStringLiteral("Code-barres déjà utilisé"));
        // SQLite's built-in UPPER changes ASCII letters only: "riz" and "RIZ" are the same name,
        // while "thé" and "THÉ" remain two.
        if (!db.query("SELECT 1 FROM srv_produits WHERE idm = ? AND id_suc = ? AND status = '0' AND UPPER(produit) = UPPER(?)",
                      {m, suc, texte(p.value("produit"))}).isEmpty())
            return Reponse::erreur(QStringLiteral("Produit déjà existant"));
        const qint64 id = enregistrerFiche(s, p, m, suc);
        QString mouvement = QStringLiteral("0");
        const QJsonObject mv = QJsonDocument::fromJson(r.champ("mouvement").toUtf8()).object();
        // The opening stock is optional and comes as a movement, since the sheet's quantity is
        // ignored. The answer's `mouvement` is "1" when an entry was recorded and "0" otherwise.
        if (!mv.isEmpty()) {
            QJsonObject e = mv;
            e.insert("operation", "Entree");
            // The identifiers are replaced by those of the product just saved, so the entry cannot
            // land on another product, branch or merchant whatever the movement sent.
            e.insert("id_produit", QString::number(id));
            e.insert("barcode", bc);
            e.insert("idm", m);
            e.insert("id_suc", suc);
            e.insert("produit", texte(p.value("produit")));
            stock::enregistrerMouvement(s, e);
            mouvement = QStringLiteral("1");
        }
        return succes({{"id", id}, {"mouvement", mouvement}});
    }
    if (action == QLatin1String("add_mouvement")) {
        QJsonObject e = QJsonDocument::fromJson(r.champ("data").toUtf8()).object();
        if (e.isEmpty()) return Reponse::erreur(QStringLiteral("Mouvement manquant."));
        // The page records entries only: an operation named by the sender is replaced, while the
        // other fields go on as they came.
        e.insert("operation", "Entree");
        stock::enregistrerMouvement(s, e);
        return succes();
    }
    if (action == QLatin1String("add_categorie")) {
        const QString iu = r.champ("iu");
        // The one key fills both `id_enligne` and `iu`. A request sent again with the same key is
        // ignored by the insert and still answered with success, leaving the first name in place.
        db.execute("INSERT OR IGNORE INTO srv_categories (categorie, idm, id_enligne, iu, status) VALUES (?, ?, ?, ?, '0')",
                   {r.champ("categorie"), idm, iu, iu});
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse produitUpdate(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm");
    if (action.startsWith(QLatin1String("get_"))) return listes(r, s, action);
    if (action == QLatin1String("stock_produit")) {
        const QJsonObject p = stock::produit(s, idm, r.champ("id_suc"), r.champ("barcode"));
        if (p.isEmpty()) return Reponse::erreur(QStringLiteral("Produit introuvable."));
        return succes({{"qte", p.value("qte")}});
    }
    if (action == QLatin1String("changer_barcode")) {
        if (r.champ("ancien").isEmpty() || r.champ("nouveau").isEmpty()) return Reponse::erreur(QStringLiteral("Code-barres manquant."));
        // Asked under a code the product gave up since (a device not told yet, a request sent again
        // after a lost answer), the change is the product's: from the code it holds now, and done
        // already when that is the new one.
        const QString ancien = stock::codeActuel(s, idm, {}, r.champ("ancien")), nouveau = r.champ("nouveau");
        // A repeated request ends here with a success, without moving or numbering anything again.
        if (ancien == nouveau) return succes();
        // Any product of the merchant under the new code refuses the change, in whichever branch
        // and even if deleted, because the move covers all branches and would mix the histories of
        // two products.
        if (!db.query("SELECT 1 FROM srv_produits WHERE idm = ? AND barcode = ?", {idm, nouveau}).isEmpty())
            return Reponse::erreur(QStringLiteral("Code-barres déjà utilisé par un autre produit."));
        changerCode(s, idm, ancien, nouveau);
        return succes();
    }
    if (action == QLatin1String("update_produit_v2")) {
        const QJsonObject data = QJsonDocument::fromJson(r.champ("data").toUtf8()).object();
        const QString suc = r.champ("id_suc");
        // The sheet of a product under a code it gave up since is that product's sheet, under the
        // code it holds now; a change asked from the old code starts from that one.
        const QString ancien = stock::codeActuel(s, idm, suc, r.champ("barcode"));
        // A new code equal to the one sent means that no change is asked. If the device sends "A"
        // for a product that now holds "B", both codes become "B" and only the sheet is saved; if
        // it sends "C" as the new code, the move is from "B" to "C".
        const QString nouveau = r.champ("nouveau_barcode") == r.champ("barcode") ? ancien : r.champ("nouveau_barcode");
        if (ancien != nouveau) {
            if (!db.query("SELECT 1 FROM srv_produits WHERE idm = ? AND barcode = ?", {idm, nouveau}).isEmpty())
                return Reponse::erreur(QStringLiteral("Code-barres déjà utilisé par un autre produit."));
            // The move must come before the sheet is saved: `enregistrerFiche` searches under the
            // new code and would create a second product if none held it yet.
            changerCode(s, idm, ancien, nouveau);
        }
        QJsonObject p = data;
        // The request's merchant and branch and the code settled above replace whatever the sheet
        // carries, so all three agree with the product just looked up.
        p.insert("idm", idm);
        p.insert("id_suc", suc);
        p.insert("barcode", nouveau);
        enregistrerFiche(s, p, idm, suc);
        const QJsonObject toutes = QJsonDocument::fromJson(r.champ("champs_toutes").toUtf8()).object();
        QJsonObject ailleurs;
        for (auto it = toutes.begin(); it != toutes.end(); ++it) {
            // The code has already been moved in every branch, and a quantity belongs to its own
            // branch. Unknown columns are skipped here, whereas "propager_champs" refuses the
            // whole request for them.
            if (!colonnesProduit.contains(it.key()) || it.key() == QLatin1String("barcode") || it.key() == QLatin1String("qte")) continue;
            // Numbers stay numbers; anything else is turned to text, so a null becomes an empty
            // text.
            ailleurs.insert(it.key(), it.value().isDouble() ? it.value() : QJsonValue(texte(it.value())));
        }
        // The branch of the request is left out, having received its sheet above.
        if (!ailleurs.isEmpty())
            for (qint64 id : produitsDuCode(db, idm, nouveau, suc, true)) stock::modifierProduit(s, id, ailleurs);
        // Tells the device which of the two happened, judged on the code the product really held
        // and not on the one it sent.
        return succes({{"action", ancien != nouveau ? "barcode_et_fiche" : "fiche"}});
    }
    if (action == QLatin1String("propager_champs")) {
        // Only the name and the prices are the same in every branch; any other column refuses
        // the whole request, so that a device cannot rewrite stock or keys elsewhere.
        static const QStringList propageables = {"produit", "pa", "pv", "prix_gros", "remise", "tva"};
        const QJsonDocument doc = QJsonDocument::fromJson(r.champ("champs").toUtf8());
        if (idm.isEmpty() || r.champ("barcode").isEmpty() || !doc.isObject() || doc.object().isEmpty())
            return Reponse::erreur(QStringLiteral("Requête de propagation incomplète."));
        const QJsonObject champs = doc.object();
        // All the keys are checked before the first write, so one refused column leaves every
        // branch as it was.
        for (auto it = champs.begin(); it != champs.end(); ++it)
            if (!propageables.contains(it.key())) return Reponse::erreur(QStringLiteral("Champ non propageable : ") + it.key());
        const QString code = stock::codeActuel(s, idm, r.champ("suc_origine"), r.champ("barcode"));
        // The record of the request and the products it changes share one savepoint, so neither
        // stands without the other. The columns are recorded as the raw text received, under the
        // code the product holds now.
        db.pointDeSauvegarde(QStringLiteral("propagation"), [&] {
            db.execute("INSERT INTO srv_propagations (idm, barcode, suc_origine, champs) VALUES (?, ?, ?, ?)",
                       {idm, code, r.champ("suc_origine"), r.champ("champs")});
            QJsonObject valeurs;
            // The name is kept as text and the five others are stored as numbers, so a price sent
            // as "1500" becomes 1500.
            for (auto it = champs.begin(); it != champs.end(); ++it)
                valeurs.insert(it.key(), it.key() == QLatin1String("produit") ? QJsonValue(texte(it.value())) : QJsonValue(it.value().toVariant().toDouble()));
            for (qint64 id : produitsDuCode(db, idm, code, r.champ("suc_origine"), true)) stock::modifierProduit(s, id, valeurs);
        });
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse apiProduits(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm");
    // Branches are read through their own module's database, and the id is sent as text under the
    // name `id_suc` that the other requests use.
    if (action == QLatin1String("get_succursales")) {
        QJsonArray data;
        for (const auto& l : succursales::base(s).query("SELECT id, nom_succursal FROM succursales_gerees WHERE idm = ? ORDER BY id", {idm}))
            data.append(QJsonObject{{"id_suc", l.value("id").toString()}, {"nom_succursal", l.value("nom_succursal").toString()}});
        return succes({{"data", data}});
    }
    // A product's cost lines are its own under the code it holds now.
    const QString code = r.champ("barcode").isEmpty() ? QString() : stock::codeActuel(s, idm, r.champ("id_suc"), r.champ("barcode"));
    if (action == QLatin1String("charges_lister"))
        return succes({{"data", lignes(db.query("SELECT iu, libelle, montant FROM srv_charges WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                                "AND status = '0' ORDER BY id", {idm, r.champ("id_suc"), code}))}});
    // The list sent is the full state of the product's cost lines. If the server holds keys 1 and
    // 2 and receives 2 and 3, then 1 is retired, 2 is updated and 3 is added; an empty list
    // retires them all.
    if (action == QLatin1String("charges_enregistrer")) {
        const QJsonArray l = QJsonDocument::fromJson(r.champ("data").toUtf8()).array();
        QStringList gardes;
        for (const auto& v : l) gardes << texte(v.toObject().value("iu"));
        for (const auto& x : db.query("SELECT iu FROM srv_charges WHERE idm = ? AND id_suc = ? AND barcode = ? AND status = '0'",
                                      {idm, r.champ("id_suc"), code}))
            if (!gardes.contains(x.value("iu").toString()))
                db.execute("UPDATE srv_charges SET status = '1' WHERE iu = ?", {x.value("iu")});
        for (const auto& v : l) {
            const QJsonObject o = v.toObject();
            // On a known key only the label, the amount and the status change; the code, currency,
            // date and user stay those of the first insert. Setting the status back to '0' brings
            // back a line retired earlier.
            db.execute("INSERT INTO srv_charges (iu, barcode, libelle, montant, devise, date_operation, user, idm, id_suc, status) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '0') ON CONFLICT(iu) DO UPDATE SET libelle = excluded.libelle, "
                       "montant = excluded.montant, status = '0'",
                       {texte(o.value("iu")), code, texte(o.value("libelle")), o.value("montant").toDouble(),
                        texte(o.value("devise")), texte(o.value("date_operation")), texte(o.value("user")), idm, r.champ("id_suc")});
        }
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse fournisseurs(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm");
    if (action == QLatin1String("get_list"))
        return succes({{"data", lignes(db.query("SELECT id, nom, tel, email, adresse FROM srv_fournisseurs WHERE idm = ? AND status = '0' "
                                                "ORDER BY id", {idm}))}});
    if (action == QLatin1String("add")) {
        if (r.champ("nom").trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Le nom est obligatoire."));
        // The name must match exactly, and only among live suppliers, so the name of a deleted one
        // can be used again.
        if (!db.query("SELECT 1 FROM srv_fournisseurs WHERE idm = ? AND nom = ? AND status = '0'", {idm, r.champ("nom")}).isEmpty())
            return Reponse::erreur(QStringLiteral("Un fournisseur avec ce nom existe déjà."));
        db.execute("INSERT OR IGNORE INTO srv_fournisseurs (nom, tel, email, adresse, idm, id_suc, iu, status) VALUES (?, ?, ?, ?, ?, ?, ?, '0')",
                   {r.champ("nom"), r.champ("tel"), r.champ("email"), r.champ("adresse"), idm, r.champ("id_suc"), r.champ("iu")});
        return succes();
    }
    if (action == QLatin1String("update")) {
        // The number of changed rows serves as the existence test. SQLite counts a matched row
        // even when its values stay the same, so saving an unchanged supplier is not an error. The
        // merchant in the condition keeps the edit to his own suppliers.
        if (db.execute("UPDATE srv_fournisseurs SET nom = ?, tel = ?, email = ?, adresse = ? WHERE id = ? AND idm = ?",
                       {r.champ("nom"), r.champ("tel"), r.champ("email"), r.champ("adresse"), r.champ("id"), idm}) == 0)
            return Reponse::erreur(QStringLiteral("Fournisseur introuvable."));
        return succes();
    }
    if (action == QLatin1String("delete")) {
        // The row stays with status '1' and leaves the lists. An id that matches nothing is
        // answered with success too, so the request can be repeated.
        db.execute("UPDATE srv_fournisseurs SET status = '1' WHERE id = ? AND idm = ?", {r.champ("id"), idm});
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse unites(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm");
    if (action == QLatin1String("get"))
        return succes({{"data", lignes(db.query("SELECT id, unite, contenant FROM srv_unites WHERE idm = ? AND status = 0 ORDER BY unite", {idm}))}});
    if (action == QLatin1String("count"))
        return succes({{"count", db.scalaire("SELECT COUNT(*) FROM srv_unites WHERE idm = ? AND status = 0", {idm}).toLongLong()}});
    if (action == QLatin1String("add")) {
        // The name identifies a unit for its merchant: adding a known one only replaces its
        // content, and no second row appears.
        const auto l = db.query("SELECT id FROM srv_unites WHERE idm = ? AND unite = ?", {idm, r.champ("unite")});
        if (l.isEmpty())
            db.execute("INSERT INTO srv_unites (unite, contenant, idm, status) VALUES (?, ?, ?, 0)", {r.champ("unite"), r.champ("contenant"), idm});
        else
            db.execute("UPDATE srv_unites SET contenant = ? WHERE id = ?", {r.champ("contenant"), l[0].value("id")});
        return succes();
    }
    if (action == QLatin1String("delete")) {
        db.execute("UPDATE srv_unites SET status = 1 WHERE id = ?", {r.champ("id")});
        return succes();
    }
    // Unlike "get", this returns retired units as well, with their status, so that a device can
    // learn of a removal and not only of what remains.
    if (action == QLatin1String("sync"))
        return succes({{"data", lignes(db.query("SELECT unite, contenant, status FROM srv_unites WHERE idm = ? ORDER BY id", {idm}))}});
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

Reponse emplacements(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm"), suc = r.champ("id_suc");
    if (action == QLatin1String("get_list"))
        return succes({{"data", lignes(db.query("SELECT id, code FROM srv_emplacements WHERE idm = ? AND id_suc = ? AND status = '0' ORDER BY id",
                                                {idm, suc}))}});
    if (action == QLatin1String("add")) {
        if (r.champ("code").trimmed().isEmpty()) return Reponse::erreur(QStringLiteral("Code manquant."));
        // The same code may exist in two branches, or again after a deletion; only a live one in
        // this branch refuses it.
        if (!db.query("SELECT 1 FROM srv_emplacements WHERE idm = ? AND id_suc = ? AND code = ? AND status = '0'", {idm, suc, r.champ("code")}).isEmpty())
            return Reponse::erreur(QStringLiteral("Cet emplacement existe déjà"));
        db.execute("INSERT OR IGNORE INTO srv_emplacements (code, idm, id_suc, iu, status) VALUES (?, ?, ?, ?, '0')",
                   {r.champ("code"), idm, suc, r.champ("iu")});
        return succes();
    }
    if (action == QLatin1String("delete")) {
        db.execute("UPDATE srv_emplacements SET status = '1' WHERE id = ? AND idm = ?", {r.champ("id"), idm});
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Takes a device's storage locations row by row. Text that is not a JSON array gives an empty
// list, and the answer is then a success with nothing written.
Reponse syncEmplacements(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    for (const auto& v : QJsonDocument::fromJson(r.champ("emplacements").toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        // A known key takes only the new code and status, its merchant and branch staying as first
        // stored. The status sent may be a deletion, and an empty one counts as live.
        db.execute("INSERT INTO srv_emplacements (code, idm, id_suc, iu, status) VALUES (?, ?, ?, ?, ?) "
                   "ON CONFLICT(iu) DO UPDATE SET code = excluded.code, status = excluded.status",
                   {texte(o.value("code")), texte(o.value("idm")), texte(o.value("id_suc")), texte(o.value("iu")),
                    texte(o.value("status")).isEmpty() ? QStringLiteral("0") : texte(o.value("status"))});
    }
    return succes({{"message", QStringLiteral("Emplacements reçus")}});
}

// Retired locations are returned along with the live ones, their status telling them apart, so a
// deletion reaches the other devices.
Reponse recupererEmplacements(const Requete& r, ServeurDemo& s)
{
    return succes({{"emplacements", lignes(base(s).query("SELECT code, idm, id_suc, iu, status FROM srv_emplacements WHERE idm = ? "
                                                         "AND id_suc = ? ORDER BY id", {r.champ("idm"), r.champ("id_suc")}))}});
}

Reponse syncCategories(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    for (const auto& v : QJsonDocument::fromJson(r.champ("categories").toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        // A row without its own key is matched by its `id_enligne`. A category created by
        // "add_categorie" carries the same value in both columns, so either field leads back to
        // that row instead of adding another.
        const QString iu = texte(o.value("iu")).isEmpty() ? texte(o.value("id_enligne")) : texte(o.value("iu"));
        // The row's merchant is used when present and the request's otherwise. On a known key,
        // only the name and status change.
        db.execute("INSERT INTO srv_categories (categorie, idm, id_enligne, iu, status) VALUES (?, ?, ?, ?, ?) "
                   "ON CONFLICT(iu) DO UPDATE SET categorie = excluded.categorie, status = excluded.status",
                   {texte(o.value("categorie")), texte(o.value("idm")).isEmpty() ? r.champ("idm") : texte(o.value("idm")),
                    texte(o.value("id_enligne")), iu, texte(o.value("status")).isEmpty() ? QStringLiteral("0") : texte(o.value("status"))});
    }
    return succes({{"message", QStringLiteral("Catégories reçues")}});
}

Reponse syncProduits(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    // Each row as the background upload stores it: the product the server holds under the code
    // keeps its key and its figure, whatever key and quantity the sender holds.
    QJsonObject reponse{{"message", QStringLiteral("Produits reçus")}};
    for (const auto& v : QJsonDocument::fromJson(r.champ("produits").toUtf8()).array()) {
        QJsonObject p = v.toObject();
        // The request's branch, spelled `idsuc` here, only fills in rows that name none, so one
        // upload can carry products of several branches. The merchant, in contrast, is passed on
        // from the request for all of them.
        if (texte(p.value("id_suc")).isEmpty()) p.insert("id_suc", r.champ("idsuc"));
        // The answer is handed over by address with each row, so what the stock module adds to it
        // is sent back once the whole list has been handled.
        stock::ecrireProduit(s, idm, p, &reponse);
    }
    return succes(reponse);
}

// Static initialisation builds this object with the function that binds each path to its handler.
// A new handler must be listed here to be reachable.
Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_ajout_produit.php"), ajoutProduit);
    s.route(QStringLiteral("/zolt/mob/api_produit_update.php"), produitUpdate);
    s.route(QStringLiteral("/zolt/mob/api_produits.php"), apiProduits);
    s.route(QStringLiteral("/zolt/mob/api_fournisseurs.php"), fournisseurs);
    s.route(QStringLiteral("/zolt/mob/api_unites.php"), unites);
    s.route(QStringLiteral("/zolt/mob/api_emplacement.php"), emplacements);
    s.route(QStringLiteral("/zolt/mob/sync_emplacements.php"), syncEmplacements);
    s.route(QStringLiteral("/zolt/mob/recuperer_emplacements.php"), recupererEmplacements);
    s.route(QStringLiteral("/zolt/mob/sync_categories.php"), syncCategories);
    s.route(QStringLiteral("/zolt/mob/sync_produits.php"), syncProduits);
});
}
}
