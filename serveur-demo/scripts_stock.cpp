// Stock: the stock operations screen's script, the movement uploads and the movement history.
#include "cle_par_marchand.h"
#include "codes_produits.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/iu_util.h"
#include "services/sqlite_db.h"
#include "services/stock_service.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace demo::stock {

namespace {
// The keys enregistrerMouvement copies from a received movement into srv_mouvements. The names are
// pasted into the INSERT's text, so this list decides what may become SQL there; a key outside it
// stays out of the table. Each name here has to be a column of that table, or the INSERT fails.
const QStringList colonnesMouvement = {
    "produit", "id_produit", "operation", "qte", "user", "date_operation", "pa", "pv", "provenance", "destination",
    "barcode", "status", "id_user", "idm", "id_suc", "num", "iu", "type_entree", "qte_gros", "new_qte", "qte_detail",
    "qte_par_gros", "numero_facture", "date_expiration", "numero_lot", "fournisseur", "devise", "motif", "delete_user",
    "delete_time"};
// Shared by movements and products, in both directions: a name listed here is bound as a double
// when written and sent out as a JSON number by versJson. A numeric column left out of it would
// reach the screens as a string.
const QSet<QString> colonnesNombre = {"qte", "pa", "pv", "qte_gros", "new_qte", "qte_detail", "qte_par_gros",
                                      "prix_gros", "remise", "tva", "tot_pa", "tot_pv", "stoc_risque", "point",
                                      "report", "montant"};

// Whole numbers lose their decimals, so a code or an id sent as a number compares equal to its
// stored text: 12345.0 gives "12345", while 2.5 gives "2.5". Null, a missing key, an array or an
// object gives an empty text, which the callers take as "not sent".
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

// A SQL expression to sum over srv_mouvements. An inventory's qte is added as it stands, so it
// holds the signed correction and not the counted stock: Entree 10, Sortie 3 and Inventaire -2 add
// up to 5. An operation not named here counts for 0, so a new kind of movement leaves the stock
// still until it is added.
QString signe()
{
    return QStringLiteral("CASE WHEN operation IN ('Entree','Retour','Report initial','Inventaire') THEN qte "
                          "WHEN operation IN ('Sortie','Perdu','Avarie','Transfert') THEN -qte ELSE 0 END");
}

// Malformed JSON, or JSON that is not an object, gives an empty object: the callers test isEmpty()
// and need no parse error.
QJsonObject lireObjet(const QString& t) { return QJsonDocument::fromJson(t.toUtf8()).object(); }

// The movements the stock's scripts take are kept in the synchronisation's store too, under their
// row key, as the background upload keeps them: the other devices' downloads serve them, and each
// moves its product's figure there once, whichever road brought it first.
void garderPourLesAppareils(ServeurDemo& s, const QString& idm, const QList<QJsonObject>& mouvements)
{
    QList<QJsonObject> gardes;
    // Opening balances are dropped at this door, so none enters the synchronisation's movements
    // from here. The rest keeps its order.
    for (const QJsonObject& m : mouvements)
        if (texte(m.value("operation")) != QLatin1String("Report initial")) gardes << m;
    stockerLignesAvecCle(s, QStringLiteral("entre_sorties"), idm, gardes);
}

// Text that is not a JSON array gives an empty list, so an unreadable upload ends as zero
// movements received.
QJsonArray lireListe(const QString& t) { return QJsonDocument::fromJson(t.toUtf8()).array(); }

}

namespace {
// The product columns the scripts read, as the store's rows hold them: text, or a number with the
// default a product row has when its sender left it out.
const QStringList colonnesTexteProduit = {"produit", "id_categorie", "nature", "emplacement", "fournisseur", "dateexp", "devise",
                                          "unite_base", "unite_gros", "iu"};
// A number missing from the sender's row is copied as 0. qte_par_gros is kept out of this list
// because its default is 1. The order of both lists matters: colonnesCopiees and valeursCopiees
// walk them in the same sequence and are matched by position.
const QStringList colonnesNombreProduit = {"pa", "pv", "prix_gros", "remise", "tva", "qte", "tot_pa", "tot_pv", "stoc_risque", "point"};

// The values of a product's columns in a row of the synchronisation's store (`NEW.donnees`).
QStringList valeursCopiees(const QString& ligne = QStringLiteral("NEW"))
{
    // The values stand in the exact order of colonnesCopiees, and a column added to one must be
    // added at the same place in the other. `ligne` is the SQL name of the row read: NEW inside
    // the triggers, the alias l in the first copy.
    QStringList v;
    // A text the sender left out stays NULL, as CAST keeps NULL; the numbers below fall back to 0
    // instead.
    for (const QString& n : colonnesTexteProduit) v << QStringLiteral("CAST(json_extract(%2.donnees, '$.%1') AS TEXT)").arg(n, ligne);
    for (const QString& n : colonnesNombreProduit) v << QStringLiteral("CAST(COALESCE(json_extract(%2.donnees, '$.%1'), 0) AS REAL)").arg(n, ligne);
    // These follow the tail of colonnesCopiees: qte_par_gros, status, then `_base`, which lands in
    // the column `report`. The merchant, branch and barcode come from the store row's own columns
    // and not from its JSON.
    v << QStringLiteral("CAST(COALESCE(json_extract(%1.donnees, '$.qte_par_gros'), 1) AS REAL)").arg(ligne)
      << QStringLiteral("COALESCE(CAST(json_extract(%1.donnees, '$.status') AS TEXT), '0')").arg(ligne)
      << QStringLiteral("CAST(COALESCE(json_extract(%1.donnees, '$._base'), 0) AS REAL)").arg(ligne) << ligne + QStringLiteral(".idm")
      << ligne + QStringLiteral(".id_suc") << ligne + QStringLiteral(".barcode");
    return v;
}

// The columns a copy fills, without `id` and `ligne`. The id belongs to the scripts' table and
// survives each update of the copy; `ligne` is set once, at insertion.
QStringList colonnesCopiees()
{
    QStringList c = colonnesTexteProduit + colonnesNombreProduit;
    c << QStringLiteral("qte_par_gros") << QStringLiteral("status") << QStringLiteral("report") << QStringLiteral("idm") << QStringLiteral("id_suc")
      << QStringLiteral("barcode");
    for (QString& x : c) x = QLatin1Char('"') + x + QLatin1Char('"');
    return c;
}

// The product rows of the synchronisation's store, copied by the store itself into the scripts'
// table of products on every write, whoever writes (an upload, a figure that moves, a purge):
// each copy names its row (`ligne`), so that the products the scripts list, sell, count and
// transfer are the rows the devices download, at the same figure.
QString copieDesProduits()
{
    // Both lists are paired by index to build the UPDATE's assignments, such as "qte" =
    // CAST(COALESCE(json_extract(NEW.donnees, '$.qte'), 0) AS REAL).
    const QStringList c = colonnesCopiees(), v = valeursCopiees();
    QStringList sets;
    for (int i = 0; i < c.size(); ++i) sets << c.at(i) + QStringLiteral(" = ") + v.at(i);
    // The link between both tables is the store's rowid, kept in `ligne`. The unique index still
    // admits many rows without one, since SQLite holds NULLs as distinct: those are the scripts'
    // own products. The update trigger changes an existing copy only and creates none, which is
    // why base() must copy the older rows when it installs these triggers.
    return QStringLiteral(
               "CREATE UNIQUE INDEX IF NOT EXISTS srv_produits_ligne ON srv_produits (ligne);"
               "CREATE INDEX IF NOT EXISTS srv_produits_code ON srv_produits (idm, id_suc, barcode);"
               "CREATE TRIGGER IF NOT EXISTS srv_produits_copie_nouvelle AFTER INSERT ON sync_lignes WHEN NEW.tbl = 'produits' BEGIN "
               "INSERT INTO srv_produits (ligne, %1) VALUES (NEW.rowid, %2); END;"
               "CREATE TRIGGER IF NOT EXISTS srv_produits_copie_changee AFTER UPDATE ON sync_lignes WHEN NEW.tbl = 'produits' BEGIN "
               "UPDATE srv_produits SET %3 WHERE ligne = NEW.rowid; END;"
               "CREATE TRIGGER IF NOT EXISTS srv_produits_copie_partie AFTER DELETE ON sync_lignes WHEN OLD.tbl = 'produits' BEGIN "
               "DELETE FROM srv_produits WHERE ligne = OLD.rowid; END;")
        .arg(c.join(','), v.join(','), sets.join(','));
}

// Besides a blank, the words "no", "0" and "null" stand for a key that was not given. Taken as
// real keys, they would make unrelated products share one row.
bool cleAbsente(const QString& iu)
{
    return iu.trimmed().isEmpty() || iu == QLatin1String("no") || iu == QLatin1String("0") || iu == QLatin1String("null");
}
}

zolt::SqliteDb& base(ServeurDemo& s)
{
    // The other functions reach the database through base(), so the steps below run again on each
    // call and must be harmless when repeated. Their order counts: the tables come first, then the
    // store's rows, then the triggers that watch them, then the product copies.
    auto& db = s.stockage();
    // A movement's key is its merchant's: two merchants' rows of one key are two rows.
    const QString mouvements = QStringLiteral(
        "(id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, id_produit TEXT,"
        " operation TEXT, qte REAL DEFAULT 0, user TEXT, date_operation TEXT, pa REAL DEFAULT 0, pv REAL DEFAULT 0,"
        " provenance TEXT, destination TEXT, barcode TEXT, status TEXT DEFAULT '0', id_user TEXT, idm TEXT, id_suc TEXT,"
        " num TEXT, iu TEXT, type_entree TEXT, qte_gros REAL DEFAULT 0, new_qte REAL DEFAULT 0, qte_detail REAL DEFAULT 0,"
        " qte_par_gros REAL DEFAULT 0, numero_facture TEXT, date_expiration TEXT, numero_lot TEXT, fournisseur TEXT,"
        " devise TEXT, motif TEXT, delete_user TEXT DEFAULT 'no', delete_time TEXT DEFAULT 'no')");
    // The column list is held in one string because both this CREATE and clesParMarchand take it.
    // IF NOT EXISTS leaves an existing table as it is, so adding a column to the string does not
    // by this statement add it to a database already in use.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS srv_mouvements ") + mouvements);
    clesParMarchand(db, QStringLiteral("srv_mouvements"), mouvements, QStringLiteral("iu TEXT UNIQUE"), QStringLiteral("srv_mouvements_cle"),
                    QStringLiteral("iu"), {QStringLiteral("srv_mouvements_effet_du_compte")});
    // A product here is of one of two kinds, told apart by `ligne`: set, the row is a copy of a
    // store row and is rewritten by the triggers; NULL, it belongs to the scripts alone and its
    // quantity is `report` plus its movements.
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS srv_produits (id INTEGER PRIMARY KEY AUTOINCREMENT, produit TEXT, pa REAL DEFAULT 0,"
        " pv REAL DEFAULT 0, prix_gros REAL DEFAULT 0, remise REAL DEFAULT 0, tva REAL DEFAULT 0, id_categorie TEXT,"
        " qte REAL DEFAULT 0, idm TEXT, id_suc TEXT, barcode TEXT, tot_pa REAL DEFAULT 0, tot_pv REAL DEFAULT 0,"
        " stoc_risque REAL DEFAULT 0, nature TEXT, emplacement TEXT, fournisseur TEXT, dateexp TEXT, point REAL DEFAULT 0,"
        " devise TEXT, unite_base TEXT, unite_gros TEXT, status TEXT DEFAULT '0', qte_par_gros REAL DEFAULT 1, iu TEXT,"
        " report REAL DEFAULT 0, ligne INTEGER);"
        "CREATE TABLE IF NOT EXISTS srv_fournisseurs (id INTEGER PRIMARY KEY AUTOINCREMENT, nom TEXT, tel TEXT, email TEXT,"
        " adresse TEXT, idm TEXT, id_suc TEXT, iu TEXT UNIQUE, status TEXT DEFAULT '0')"));
    // The synchronisation's rows first: the products are copied from them.
    lignesStockees(s, QStringLiteral("produits"), QString());
    // A count's movement is kept twice: here, where the history and the catalogue's journal read
    // it, and in the synchronisation's store, whose rule of counts gives it its effect and works it
    // again when a row made before the count reaches the server after it. The copy here follows
    // the store's effect, in the statement that changes it, whatever road changes it.
    db.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS srv_mouvements_effet_du_compte AFTER UPDATE OF effet ON sync_lignes "
                           "WHEN NEW.tbl = 'entre_sorties' AND NEW.effet IS NOT OLD.effet "
                           "AND json_extract(NEW.donnees, '$.releve_compte') IS NOT NULL "
                           "AND json_extract(NEW.donnees, '$.operation') = 'Inventaire' "
                           "AND CAST(json_extract(NEW.donnees, '$.status') AS TEXT) = '0' BEGIN "
                           "UPDATE srv_mouvements SET qte = NEW.effet WHERE iu = NEW.iu AND idm = NEW.idm AND status = '0' "
                           "AND operation = 'Inventaire'; END"));
    // SQLite has no "ADD COLUMN IF NOT EXISTS", so the table's columns are looked through first.
    // This must come before copieDesProduits, whose first statement indexes `ligne`.
    bool ligne = false;
    for (const auto& c : db.query(QStringLiteral("PRAGMA table_info(srv_produits)")))
        if (c.value("name").toString() == QLatin1String("ligne")) ligne = true;
    if (!ligne) db.exec(QStringLiteral("ALTER TABLE srv_produits ADD COLUMN ligne INTEGER"));
    // The presence of this trigger is the mark that the first copy was made. A change to the text
    // of copieDesProduits therefore does not reach a database that already has the trigger: it
    // would have to be dropped first.
    if (db.scalaire(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'srv_produits_copie_nouvelle'")).toInt() == 0) {
        // The copies start here: the product rows stored before are copied once.
        db.pointDeSauvegarde(QStringLiteral("copie_produits"), [&db] {
            // The triggers and the first copy share one savepoint, because the trigger alone marks
            // the copy as done: kept without the copy, it would leave the older products out for
            // good. NOT EXISTS passes over the rows that already have their copy, which the unique
            // index would refuse.
            db.exec(copieDesProduits());
            db.exec(QStringLiteral("INSERT INTO srv_produits (ligne, %1) SELECT l.rowid, %2 FROM sync_lignes l WHERE l.tbl = 'produits' "
                                   "AND NOT EXISTS (SELECT 1 FROM srv_produits p WHERE p.ligne = l.rowid)")
                        .arg(colonnesCopiees().join(','), valeursCopiees(QStringLiteral("l")).join(',')));
        });
    }
    return db;
}

// Goes through base() so that the tables the lookup reads exist, even when this is the first stock
// call made on the server.
QString codeActuel(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode, const QString& cle, const QString& moment)
{
    return codes::codeActuel(base(s), idm, idSuc, barcode, cle, moment);
}

// Brings a product's quantity up to date and returns it. For a product of the scripts alone the
// figure is worked out here; for a copy the UPDATE matches nothing and the figure the store gave
// it is read back.
double recalculer(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& code)
{
    auto& db = base(s);
    const QString barcode = codes::codeActuel(db, idm, idSuc, code);
    // A row the scripts' table holds of its own (no row of the synchronisation's store behind it)
    // keeps its quantity as its opening balance plus its movements here; a copy holds the figure.
    const double journal = db.scalaire(QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM srv_mouvements WHERE idm = ? "
                                                      "AND id_suc = ? AND barcode = ? AND status = '0'")
                                           .arg(signe()),
                                       {idm, idSuc, barcode})
                               .toDouble();
    // With a report of 10 and movements of +5 and -3, the quantity becomes 12, and at a pa of 2
    // tot_pa becomes 24. The rounding to 4 decimals keeps the small errors of floating-point sums
    // out of the figure. The numbered ?1 lets one bound value serve three times.
    db.execute(QStringLiteral("UPDATE srv_produits SET qte = ROUND(report + ?1, 4), tot_pa = pa * ROUND(report + ?1, 4),"
                              " tot_pv = pv * ROUND(report + ?1, 4) WHERE idm = ?2 AND id_suc = ?3 AND barcode = ?4 AND ligne IS NULL"),
               {journal, idm, idSuc, barcode});
    return db.scalaire(QStringLiteral("SELECT qte FROM srv_produits WHERE idm = ? AND id_suc = ? AND barcode = ? ORDER BY id LIMIT 1"),
                       {idm, idSuc, barcode})
        .toDouble();
}

// Writes a product into the synchronisation's store and returns the id of its copy in
// srv_produits, which the triggers have made by then. The scripts' table is not written directly.
// When `reponse` is given, the store's answer is added to it.
qint64 ecrireProduit(ServeurDemo& s, const QString& idm, QJsonObject ligne, QJsonObject* reponse)
{
    auto& db = base(s);
    // A row that names its merchant keeps it; the caller's `idm` only fills a blank.
    if (texte(ligne.value("idm")).isEmpty()) ligne.insert("idm", idm);
    const QString suc = texte(ligne.value("id_suc"));
    // Sent under a code its product gave up, the row is that product's: by its key when it has
    // one, else by the code's holder now.
    const QString envoye = zolt::StockService::bcStr(ligne.value("barcode").toVariant());
    const QString bc = envoye.isEmpty() ? envoye : codes::codeActuel(db, idm, suc, envoye, cleAbsente(texte(ligne.value("iu"))) ? QString() : texte(ligne.value("iu")));
    if (bc != envoye) ligne.insert("barcode", bc);
    // Used on both sides of the write: before, to find the key already held for this code, and
    // after, to find the id of a row written without a key. It looks at copies only, so a product
    // of the scripts alone does not lend its key.
    const auto premier = [&] {
        return db.query(QStringLiteral("SELECT id, iu FROM srv_produits WHERE idm = ? AND id_suc = ? AND barcode = ? AND ligne IS NOT NULL "
                                       "ORDER BY id LIMIT 1"),
                        {idm, suc, bc});
    };
    QString iu = texte(ligne.value("iu"));
    // Without a key the code names the product: the row the store holds of it, under its key.
    if (cleAbsente(iu) && !bc.isEmpty()) {
        // Taking over the held row's key sends the write down the keyed path below, onto that same
        // product.
        const zolt::Lignes tenu = premier();
        if (!tenu.isEmpty() && !cleAbsente(tenu.first().value("iu").toString())) {
            iu = tenu.first().value("iu").toString();
            ligne.insert("iu", iu);
        }
    }
    // Still no key: the code is new to the store, or the row that holds it has none either. The id
    // is then looked up by code, and 0 means no copy was found.
    if (cleAbsente(iu)) {
        stockerLignes(s, QStringLiteral("produits"), idm, {ligne});
        return premier().value(0).value("id").toLongLong();
    }
    QJsonObject r;
    stockerProduitsEtRepondre(s, idm, {ligne}, r);
    // The store's answer may name another key than the one sent; the id must be looked up under
    // that one. One product was sent, so the loop has at most its own entry to take, and with an
    // empty list the sent key stands.
    for (const auto& v : r.value("cles").toArray()) iu = texte(v.toObject().value("iu"));
    if (reponse)
        for (const char* champ : {"figures", "cles"}) {
            // The entries are appended to those already in the caller's answer, so several
            // products written in one request add up instead of replacing one another. An empty
            // list adds no field.
            QJsonArray a = reponse->value(QLatin1String(champ)).toArray();
            for (const auto& v : r.value(QLatin1String(champ)).toArray()) a.append(v);
            if (!a.isEmpty()) reponse->insert(QLatin1String(champ), a);
        }
    return db.scalaire(QStringLiteral("SELECT p.id FROM sync_lignes l JOIN srv_produits p ON p.ligne = l.rowid WHERE l.tbl = 'produits' "
                                      "AND l.idm = ? AND l.iu = ?"),
                       {idm, iu})
        .toLongLong();
}

// Creates a product with no stock, whatever figure its sheet carries: one sent with a qte of 40
// starts at 0, and movements alone raise it.
qint64 creerProduit(ServeurDemo& s, const QString& idm, QJsonObject ligne)
{
    // These name the scripts' table's own columns or state and have no place in the store's row;
    // the opening balance goes there under `_base`, set just below.
    for (const char* c : {"id", "report", "etat", "ligne"}) ligne.remove(QLatin1String(c));
    for (const char* c : {"qte", "tot_pa", "tot_pv", "_base"}) ligne.insert(QLatin1String(c), 0.0);
    if (texte(ligne.value("status")).isEmpty()) ligne.insert("status", "0");
    // A fresh key sends the row down the keyed path of ecrireProduit, where its id is found by key
    // and not by code.
    if (cleAbsente(texte(ligne.value("iu")))) ligne.insert("iu", zolt::newIu(QStringLiteral("SRV")));
    return ecrireProduit(s, idm, ligne);
}

// Changes a product's fields but not its quantity. Returns false when the id is unknown or when
// the store row behind the copy is gone.
bool modifierProduit(ServeurDemo& s, qint64 id, const QJsonObject& champs)
{
    auto& db = base(s);
    const zolt::Lignes p = db.query(QStringLiteral("SELECT ligne FROM srv_produits WHERE id = ?"), {id});
    if (p.isEmpty()) return false;
    // No store row stands behind this product, so the table is written directly. For a copy the
    // change has to go to the store, since the next write there would overwrite it here.
    if (p.first().value("ligne").isNull()) {
        // A row of the scripts' table alone: its columns, as they are.
        static const QSet<QString> colonnes = [] {
            QSet<QString> c;
            for (const QString& n : colonnesTexteProduit + colonnesNombreProduit) c.insert(n);
            for (const char* n : {"qte_par_gros", "status", "barcode", "id_suc"}) c.insert(QLatin1String(n));
            c.remove(QStringLiteral("qte"));
            return c;
        }();
        // A field's name is pasted into the SQL, which is why it must first be found in the set
        // above; the others are skipped without an error. `qte` is taken out of that set because
        // it is worked out from the movements.
        for (auto it = champs.begin(); it != champs.end(); ++it)
            if (colonnes.contains(it.key()))
                db.execute(QStringLiteral("UPDATE srv_produits SET \"%1\" = ? WHERE id = ?").arg(it.key()),
                           {colonnesNombre.contains(it.key()) ? QVariant(nombre(it.value())) : QVariant(texte(it.value())), id});
        // Runs after the loop so that the totals follow the new prices; a total sent among the
        // fields is replaced here.
        db.execute(QStringLiteral("UPDATE srv_produits SET tot_pa = pa * qte, tot_pv = pv * qte WHERE id = ?"), {id});
        return true;
    }
    const zolt::Lignes l =
        db.query(QStringLiteral("SELECT idm, donnees FROM sync_lignes WHERE rowid = ? AND tbl = 'produits'"), {p.first().value("ligne")});
    if (l.isEmpty()) return false;
    // The whole JSON is read, merged and written back, so the fields not named in `champs` keep
    // their values.
    QJsonObject o = lireObjet(l.first().value("donnees").toString());
    const QString ancien = zolt::StockService::bcStr(o.value("barcode").toVariant());
    // The quantity, the id and the opening base are ignored even when sent: a screen holding an
    // old figure cannot put it back by changing a price.
    for (auto it = champs.begin(); it != champs.end(); ++it)
        if (it.key() != QLatin1String("qte") && it.key() != QLatin1String("id") && it.key() != QLatin1String("_base")) o.insert(it.key(), it.value());
    // Moved to another code, the product takes its figure with it: the opening stock it came with
    // would count the old code's rows again.
    if (zolt::StockService::bcStr(o.value("barcode").toVariant()) != ancien) o.remove("_base");
    // The totals are worked from the quantity the store holds: 4 units at a pa of 2.5 give a
    // tot_pa of 10.
    const double q = nombre(o.value("qte"));
    o.insert("tot_pa", nombre(o.value("pa")) * q);
    o.insert("tot_pv", nombre(o.value("pv")) * q);
    // Written under the merchant of the stored row; the update trigger then carries the change to
    // the copy in srv_produits.
    stockerLignes(s, QStringLiteral("produits"), l.first().value("idm").toString(), {o});
    return true;
}

// Records one movement in both places: srv_mouvements for the history, the synchronisation's store
// for the devices. Returns true only when a new row was inserted; a movement already known, or an
// opening balance, gives false, which syncEntrees relies on to count.
bool enregistrerMouvement(ServeurDemo& s, const QJsonObject& recu)
{
    auto& db = base(s);
    // A movement sent under a code its product gave up (« Exporter » or a day's push from a device
    // that had not yet received the change) is that product's: kept, counted and served under the
    // code the product holds now.
    QJsonObject m = recu;
    if (const QString bc = texte(m.value("barcode")); !bc.isEmpty()) {
        const QString actuel = codes::codeActuel(db, texte(m.value("idm")), texte(m.value("id_suc")), bc, {}, codes::momentDe(m));
        if (actuel != bc) m.insert("barcode", actuel);
    }
    const QString iu = texte(m.value("iu"));
    // The opening balance already stands in the product's `report`, and signe() would add this
    // movement to it: a report of 10 with such a row of 10 would show 20.
    if (texte(m.value("operation")) == QLatin1String("Report initial")) return false;
    const QString idm = texte(m.value("idm"));
    // The key makes a repeated upload harmless: a movement sent twice is counted once. Without a
    // key there is nothing to compare, and each sending makes a row.
    if (!iu.isEmpty() && !db.query(QStringLiteral("SELECT 1 FROM srv_mouvements WHERE idm = ? AND iu = ?"), {idm, iu}).isEmpty()) {
        // A row sent again carries its later state (a deletion, for instance; a count's record
        // naming the rows of its minute made since its first upload, which the store joins to the
        // record it holds).
        db.execute(QStringLiteral("UPDATE srv_mouvements SET status = ?, delete_user = ?, delete_time = ? WHERE idm = ? AND iu = ?"),
                   {texte(m.value("status")).isEmpty() ? QStringLiteral("0") : texte(m.value("status")),
                    texte(m.value("delete_user")).isEmpty() ? QStringLiteral("no") : texte(m.value("delete_user")),
                    texte(m.value("delete_time")).isEmpty() ? QStringLiteral("no") : texte(m.value("delete_time")), idm, iu});
        // The store's own record is taken up and only the state fields present in the new sending
        // are laid over it, so its quantity, prices and product stay as first kept. When the store
        // holds none, the received row is stored whole.
        std::optional<QJsonObject> copie = ligneStockee(s, QStringLiteral("entre_sorties"), idm, iu);
        if (copie) {
            copie->remove("id");
            for (const char* c : {"status", "delete_user", "delete_time", "releve_compte"})
                if (m.contains(QLatin1String(c))) copie->insert(QLatin1String(c), m.value(QLatin1String(c)));
        }
        garderPourLesAppareils(s, idm, {copie ? *copie : m});
        // A deletion takes the row out of the sum, as only movements of status '0' count, so the
        // quantity is worked again here too.
        recalculer(s, idm, texte(m.value("id_suc")), texte(m.value("barcode")));
        return false;
    }
    // The three lists grow together: a column, its mark and its value are added in the same turn,
    // or the values would slide onto the wrong columns.
    QStringList cols, marques;
    QVariantList args;
    for (const auto& c : colonnesMouvement) {
        // A key not sent is left out of the INSERT, so the table's default applies instead of an
        // empty text or a zero.
        if (!m.contains(c)) continue;
        cols << QLatin1Char('"') + c + QLatin1Char('"');
        marques << QStringLiteral("?");
        // A missing key is stored as NULL: a unique index in SQLite admits many NULLs but a single
        // empty text for the same merchant.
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
    // The row goes in here before it goes to the store. For a count, the store's effect is carried
    // back by a trigger that updates srv_mouvements by key, and it would find nothing to update if
    // the store were written first.
    db.execute(QStringLiteral("INSERT INTO srv_mouvements (%1) VALUES (%2)").arg(cols.join(','), marques.join(',')), args);
    QJsonObject garde = m;
    // The JSON has no column default to lean on. The trigger on counts compares its status with
    // '0', and a missing one would not match.
    if (!garde.contains("status")) garde.insert("status", "0");
    garderPourLesAppareils(s, texte(m.value("idm")), {garde});
    // Comes last, once both places hold the movement, so that the figure includes it.
    recalculer(s, texte(m.value("idm")), texte(m.value("id_suc")), texte(m.value("barcode")));
    return true;
}

// Turns a database row into what the screens read: `id` as an integer, the names in colonnesNombre
// as numbers, the rest as text or null. The type depends on the column's name alone, so a computed
// column needs a listed alias, such as tot_pa, to come out as a number. A NULL in a numeric column
// becomes 0.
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

// Finds an active product of one branch by its code, even one it has since given up. An empty
// object means there is none. When several rows share the code, the oldest id is taken.
QJsonObject produit(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& code)
{
    const QString barcode = codes::codeActuel(base(s), idm, idSuc, code);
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

// One address serves several operations, chosen by the `action` field; an action not known here
// answers with an error.
Reponse entrees(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm");
    const QString idSuc = r.champ("id_suc");
    if (action == QLatin1String("get_produits")) {
        // Name and code are compared in lower case on both sides. An empty search becomes "%%",
        // which matches any name or code, so the same query also serves the plain list, page by
        // page.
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
        // Both actions share the query, and this one adds up the rows of each group: it counts the
        // day's entries and returns, not distinct products. Three rows of one product and two of
        // another give 5.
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
        // A missing field, broken JSON and an empty object all end here.
        if (m.isEmpty()) return Reponse::erreur(QStringLiteral("Données manquantes."));
        const QString suc = texte(m.value("id_suc"));
        const QString bc = codes::codeActuel(db, texte(m.value("idm")), suc, texte(m.value("barcode")), {}, codes::momentDe(m));
        m.insert("barcode", bc);
        const QJsonObject p = produit(s, texte(m.value("idm")), suc, bc);
        if (p.isEmpty()) return Reponse::erreur(QStringLiteral("Produit introuvable dans cette succursale."));
        // The id kept with the movement is that of the product found here, whatever id the screen
        // sent.
        m.insert("id_produit", QString::number(p.value("id").toInteger()));
        // The result is not looked at: for a movement already recorded, the answer still carries
        // the current figure and not an error.
        enregistrerMouvement(s, m);
        // The product takes the movement's prices. This follows the recording because
        // modifierProduit reads the row afresh and works the totals on the quantity already moved.
        modifierProduit(s, p.value("id").toInteger(), {{"pa", nombre(m.value("pa"))}, {"pv", nombre(m.value("pv"))}});
        return Reponse::json({{"status", "success"}, {"new_qte", recalculer(s, texte(m.value("idm")), suc, bc)}});
    }
    if (action == QLatin1String("insert_transfert")) {
        const QJsonObject t = lireObjet(r.champ("data"));
        const QString m = texte(t.value("idm"));
        const QString prov = texte(t.value("id_suc_prov"));
        const QString dest = texte(t.value("id_suc_dest"));
        // A transfer typed under a code its product gave up moves the product that holds it now.
        const QString bc = codes::codeActuel(db, m, prov, texte(t.value("barcode")), {}, codes::momentDe(t));
        const QString num = texte(t.value("num"));
        // Both branches must be named and differ; within one branch the exit and the entry would
        // cancel out.
        if (prov.isEmpty() || dest.isEmpty() || prov == dest) return Reponse::erreur(QStringLiteral("Succursales invalides."));
        const QJsonObject source = produit(s, m, prov, bc);
        if (source.isEmpty()) return Reponse::erreur(QStringLiteral("Produit introuvable dans la succursale de provenance."));
        if (produit(s, m, dest, bc).isEmpty()) {
            // The receiving branch gets the product sheet, without stock: the transfer's entry
            // makes its figure.
            QJsonObject fiche;
            // Only the descriptive columns and prices are taken over. The key is left out on
            // purpose of the list, so creerProduit gives the new sheet its own: under the source's
            // key it would be the source's row.
            for (const char* c : {"produit", "pa", "pv", "prix_gros", "remise", "tva", "id_categorie", "idm", "barcode", "nature", "devise",
                                  "unite_base", "unite_gros", "qte_par_gros"})
                if (source.contains(QLatin1String(c))) fiche.insert(QLatin1String(c), source.value(QLatin1String(c)));
            fiche.insert("id_suc", dest);
            creerProduit(s, m, fiche);
        }
        // Read after the possible creation, so that the entry can carry the id of the receiving
        // branch's product.
        const QJsonObject cible = produit(s, m, dest, bc);
        // A transfer is kept as two movements built from the same request. Moving 4 units from a
        // branch holding 10 to one holding none leaves 6 and 4.
        QJsonObject sortie = t;
        sortie.insert("barcode", bc);
        sortie.insert("operation", "Transfert");
        sortie.insert("id_suc", prov);
        sortie.insert("id_produit", QString::number(source.value("id").toInteger()));
        sortie.insert("destination", dest);
        sortie.insert("provenance", prov);
        QJsonObject entree = sortie;
        entree.insert("operation", "Entree");
        entree.insert("id_suc", dest);
        entree.insert("id_produit", QString::number(cible.value("id").toInteger()));
        // The suffix ties the two halves together: "T5" leaves, "T5D" arrives. The deletion in the
        // history relies on this spelling to find the other half, so both places must change
        // together.
        entree.insert("num", num + QLatin1Char('D'));
        // The entry needs its own key; under the exit's key enregistrerMouvement would take it for
        // the same movement sent again and record only one half.
        entree.insert("iu", texte(t.value("iu")) + QLatin1Char('D'));
        enregistrerMouvement(s, sortie);
        enregistrerMouvement(s, entree);
        return Reponse::json({{"status", "success"}, {"new_qte_prov", recalculer(s, m, prov, bc)},
                              {"new_qte_dest", recalculer(s, m, dest, bc)}});
    }
    if (action == QLatin1String("rapport_operations")) {
        // Maps the labels the report screen sends to the stored operations. A label not found here
        // sets no filter, so the report then covers all operations.
        static const QHash<QString, QString> types = {{"Entrées Stock", "Entree"}, {"Sorties Stock", "Sortie"},
                                                      {"Transferts Stock", "Transfert"}, {"Stock Perdu", "Perdu"},
                                                      {"Stock Avarie", "Avarie"}};
        // Grouping the products by barcode leaves one row per code; joined directly, a movement
        // would be repeated for each branch that holds its product. The LEFT JOIN keeps movements
        // whose product is no longer listed.
        QString sql = QStringLiteral("SELECT e.produit, e.qte, e.pa, (e.qte * e.pa) AS tot_pa, e.operation, e.qte_gros, e.motif,"
                                     " e.user, e.date_operation, p.devise, e.id_suc, e.id_suc AS succursale,"
                                     " e.destination AS destination_nom FROM srv_mouvements e LEFT JOIN (SELECT barcode, devise"
                                     " FROM srv_produits GROUP BY barcode) p ON p.barcode = e.barcode WHERE e.status = '0'"
                                     " AND e.idm = ? AND date(e.date_operation) BETWEEN date(?) AND date(?)");
        // The values follow the order of the question marks, so each optional filter below adds
        // its SQL and its value together. Without a branch, the report spans all of the merchant's
        // branches.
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

// Takes a batch of movements and answers with the count of new ones and the products' figures. The
// figures are asked for after the whole batch, so they include its last movement.
Reponse syncEntrees(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm");
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    const QJsonArray liste = lireListe(r.champ("entrees"));
    int recus = 0;
    QList<QJsonObject> recues;
    for (const auto& v : liste) {
        QJsonObject m = v.toObject();
        if (texte(m.value("idm")).isEmpty()) m.insert("idm", idm);
        // Only new rows raise the count, but each row received goes into the list for the figures.
        // With three movements of which one was already known, the message says 2 while the
        // figures are asked for all three, so a device that missed the first answer still gets
        // them.
        if (enregistrerMouvement(s, m)) ++recus;
        recues << m;
    }
    // The server's figure of each product the movements name, as the background upload answers
    // it: a count the server works again because of them shows at once on the sender.
    QJsonObject reponse{{"status", "success"}, {"message", QStringLiteral("%1 opération(s) reçue(s)").arg(recus)}};
    repondreFiguresDesLignes(s, QStringLiteral("entre_sorties"), idm, recues, reponse);
    return Reponse::json(reponse);
}

Reponse historique(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    if (action == QLatin1String("get_list")) {
        // The product's currency comes out as `pdevise` because e.* already brings the movement's
        // own `devise`. BETWEEN includes both the first and the last day.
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
        // The row must belong to the merchant who asks, not merely exist.
        const auto l = db.query(QStringLiteral("SELECT * FROM srv_mouvements WHERE id = ? AND idm = ?"), {r.champ("id"), r.champ("idm")});
        if (l.isEmpty()) return Reponse::erreur(QStringLiteral("Enregistrement introuvable."));
        const auto m = l.first();
        // Deleting either half of a transfer deletes both: from "T5" the search adds "T5D", and
        // from an entry numbered "T5D" it adds "T5". Removing one half alone would make stock
        // appear or vanish between the branches.
        QStringList nums = {m.value("num").toString()};
        if (m.value("operation") == QLatin1String("Transfert")) nums << m.value("num").toString() + QLatin1Char('D');
        if (m.value("operation") == QLatin1String("Entree") && m.value("num").toString().endsWith(QLatin1Char('D')))
            nums << m.value("num").toString().chopped(1);
        for (const auto& n : nums) {
            // The barcode limits the deletion to this product when a number covers several. Rows
            // already deleted are passed over, so they keep the name and time of their first
            // deletion.
            for (const auto& x : db.query(QStringLiteral("SELECT id, id_suc, barcode FROM srv_mouvements WHERE idm = ? AND num = ? "
                                                         "AND barcode = ? AND status = '0'"),
                                          {r.champ("idm"), n, m.value("barcode")})) {
                // The row stays in the table with status '1': it leaves the lists and the sums,
                // which read status '0' only.
                db.execute(QStringLiteral("UPDATE srv_mouvements SET status = '1', delete_user = ?, delete_time = ? WHERE id = ?"),
                           {r.champ("nomuser"), r.champ("delete_time"), x.value("id")});
                // Uses the branch of the row found and not that of the row clicked, since the two
                // halves of a transfer lie in different branches.
                recalculer(s, r.champ("idm"), x.value("id_suc").toString(), x.value("barcode").toString());
                // The deletion reaches the other devices, and the figure they download, as the
                // row's later state.
                const QString iu = db.scalaire(QStringLiteral("SELECT iu FROM srv_mouvements WHERE id = ?"), {x.value("id")}).toString();
                // A movement the store does not hold is deleted here alone. Otherwise its whole
                // record goes back with the new state, so the deletion travels with the same key
                // as the movement.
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

// An object at namespace scope: it is built when the program starts, so no other code has to name
// these handlers. A new address for the stock screens is added in this list.
Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_entrees.php"), entrees);
    s.route(QStringLiteral("/zolt/mob/sync_entrees.php"), syncEntrees);
    s.route(QStringLiteral("/zolt/mob/api_historique_entree.php"), historique);
});
}
}
