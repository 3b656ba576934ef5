/*
 * Runs the catalogue's SQL on the local database: counting, paging and searching live products,
 * bringing older tables up to the expected columns, and deleting a product. Rows are not removed:
 * a deletion sets status to "1", and the counts, pages and searches keep only status "0". A local
 * deletion goes in two calls, faitsSuppression to read what the user must be told, then
 * supprimerLocalement with those same facts to write the movement, the status and the new stock in
 * one transaction. A deletion made by the server goes through supprimeEnLigne instead, which
 * writes no stock movement.
 */
#include "catalogue/produits_donnees.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/fusion_lignes.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QDate>
#include <QSet>

namespace zolt::produits_donnees {

namespace {
// Its two placeholders come first in the statements that use it, so the bound list must begin with
// idm then id_suc; the LIMIT and OFFSET values of page() follow them.
const QString filtreVivants = QStringLiteral("status = '0' AND idm = ? AND id_suc = ?");

QSet<QString> pdColonnes(const QString& table)
{
    QSet<QString> noms;
    for (const auto& l : bdd().rawQuery(QStringLiteral("PRAGMA table_info(") + table + QLatin1Char(')')))
        noms.insert(texteOuVide(l.value(QStringLiteral("name"))));
    return noms;
}

QString pdErreur(const std::exception& e) { return QString::fromUtf8(e.what()); }

// A column added to an older table; an existing one is never changed.
void pdAjouterColonne(const QString& table, const QString& colonne, const QString& type, bool silencieux)
{
    // SQLite has no "ADD COLUMN IF NOT EXISTS": the statement is simply tried, and on an
    // up-to-date table it fails with "duplicate column name". That failure is the normal case and
    // is not logged; `silencieux` hides the other failures too.
    try {
        bdd().execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + colonne + QLatin1Char(' ') + type +
                      QLatin1Char(';'));
    } catch (const std::exception& e) {
        const QString texte = pdErreur(e);
        if (!silencieux && !texte.contains(QLatin1String("duplicate column name"))) journal(texte);
    }
}
}

int compterProduits(const QString& idm, const QString& idSuc)
{
    // COUNT without GROUP BY gives one row even when nothing matches, so an empty branch reads 0.
    return bdd()
        .rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM produits WHERE ") + filtreVivants, {idm, idSuc})
        .value(0)
        .value(QStringLiteral("n"))
        .toInt();
}

Lignes page(const QString& idm, const QString& idSuc, int numero, int taille)
{
    // The page number starts at 0: page 2 of 20 rows skips 40. Ending the sort on the id gives
    // rows of equal stock and name a fixed order, without which one could show on two pages or on
    // none. The product is computed on 64 bits so that a large page number does not overflow.
    return bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE ") + filtreVivants +
                              QStringLiteral(" ORDER BY qte DESC, produit COLLATE NOCASE ASC, id ASC LIMIT ? OFFSET ?"),
                          {idm, idSuc, taille, qint64(numero) * taille});
}

Lignes rechercher(const QString& idm, const QString& idSuc, const QString& texte)
{
    // LIKE already folds ASCII case, which is all SQLite's LOWER() folds, so the lowered text
    // matches the columns as they are. The matches are ranked on their ids, names and barcodes
    // alone (read from the catalogue index), and only the chosen rows are read whole: ranking
    // whole rows made each keystroke in a large branch copy every matching row.
    const QString q = texte.toLower();
    // For "sav" these are "%sav%", which decides whether a product matches, and "sav%", which
    // decides its rank.
    const QString contient = QLatin1Char('%') + q + QLatin1Char('%'), debut = q + QLatin1Char('%');
    // A code a product gave up, typed whole (its old label), finds that product under its code now.
    const QString actuel = StockService::codeActuel(bdd().db(), idSuc, idm, texte);
    // A null is bound when the typed code has no successor: in SQL "barcode = NULL" is never true,
    // so both tests on ?5 drop out and the search stays a plain LIKE.
    const QVariant suivi = actuel != StockService::bcStr(texte) ? QVariant(actuel) : QVariant();
    // The parameters are numbered because ?3, ?4 and ?5 each serve more than once. With "co",
    // "Coca" ranks 1 by its name, a barcode "co12" ranks 2 and "Chocolat" ranks 3; a product
    // reached through its old code ranks 2 unless its name also begins with the text. SQLite's
    // CROSS JOIN keeps the short list of ids as the outer loop, and the sort is repeated outside
    // because a join does not promise to keep the inner order.
    return bdd().rawQuery(
        QStringLiteral("SELECT p.* FROM (SELECT id, CASE WHEN produit LIKE ?4 THEN 1 WHEN barcode LIKE ?4 OR barcode = ?5 THEN 2 ELSE 3 END AS rang,"
                       " produit AS nom FROM produits WHERE status = '0' AND idm = ?1 AND id_suc = ?2 AND (produit LIKE ?3 OR barcode LIKE ?3 OR barcode = ?5)"
                       " ORDER BY rang, nom COLLATE NOCASE ASC, id LIMIT ") +
            QString::number(limiteRecherche) +
            QStringLiteral(") k CROSS JOIN produits p ON p.id = k.id ORDER BY k.rang, k.nom COLLATE NOCASE ASC, k.id"),
        {idm, idSuc, contient, debut, suivi});
}

void reparerSchema(const QString& idm, const QString& devise)
{
    // Prices for wholesale and discounts, added together: products that existed before the
    // wholesale price sell wholesale at their own price.
    try {
        // Each group of repairs has its own try, so a failure in one is logged and the following
        // groups still run.
        const QSet<QString> colonnes = pdColonnes(QStringLiteral("produits"));
        const bool sansGros = !colonnes.contains(QStringLiteral("prix_gros")), sansRemise = !colonnes.contains(QStringLiteral("remise"));
        if (sansGros || sansRemise) {
            // The new column and the copy of the prices are committed together. If prix_gros were
            // kept without the copy, the next run would find the column present, skip the UPDATE
            // and leave the older products with a wholesale price of 0.
            bdd().transaction([&](Transaction& t) {
                if (sansGros) {
                    t.execute(QStringLiteral("ALTER TABLE produits ADD COLUMN prix_gros REAL DEFAULT 0"));
                    // Tied to the creation of the column: run at another time, it would overwrite
                    // the wholesale prices entered since.
                    t.execute(QStringLiteral("UPDATE produits SET prix_gros = pv"));
                }
                if (sansRemise) t.execute(QStringLiteral("ALTER TABLE produits ADD COLUMN remise REAL DEFAULT 0"));
            });
            DatabaseService::viderCacheColonnes();
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("checkAndAddColumns : ") + pdErreur(e));
    }

    try {
        for (const QString table : {QStringLiteral("produits"), QStringLiteral("ventes"), QStringLiteral("journaliers")}) {
            if (!pdColonnes(table).contains(QStringLiteral("devise"))) {
                bdd().execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN devise TEXT"));
                DatabaseService::viderCacheColonnes();
            }
            // Only this merchant's rows: another merchant's rows on the device keep their own
            // currency for when that merchant signs in again.
            bdd().update(table, {{QStringLiteral("devise"), devise.isEmpty() ? QStringLiteral("FC") : devise}},
                         QStringLiteral("(devise IS NULL OR devise = '') AND idm = ?"), {idm});
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur ajout colonne devise: ") + pdErreur(e));
    }

    // fournisseur and point come up again in the list further down; they exist by then, and that
    // second attempt ends on the duplicate-column error, which is passed over.
    pdAjouterColonne(QStringLiteral("produits"), QStringLiteral("fournisseur"), QStringLiteral("TEXT"), true);
    pdAjouterColonne(QStringLiteral("produits"), QStringLiteral("point"), QStringLiteral("REAL"), true);
    try {
        if (bdd().rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'gestion_fidelite'")).isEmpty())
            bdd().execute(QStringLiteral(
                "CREATE TABLE gestion_fidelite (id INTEGER PRIMARY KEY AUTOINCREMENT, client TEXT, date_operation TEXT, facture TEXT,"
                " status TEXT, iu TEXT, type TEXT, user TEXT, etat TEXT, telephone TEXT, point REAL, idm TEXT, id_suc TEXT)"));
    } catch (const std::exception& e) {
        journal(QStringLiteral("checkAndCreateFidelite : ") + pdErreur(e));
    }
    // Serves a loyalty table created before it had this column; on the one created just above, the
    // attempt fails as a duplicate and stays silent.
    pdAjouterColonne(QStringLiteral("gestion_fidelite"), QStringLiteral("telephone"), QStringLiteral("TEXT"), true);
    for (const auto& [nom, type] : {std::pair{"unite_base", "TEXT"}, {"emplacement", "TEXT"}, {"fournisseur", "TEXT"},
                                    {"unite_gros", "TEXT"}, {"qte_par_gros", "REAL"}, {"point", "REAL"}})
        pdAjouterColonne(QStringLiteral("produits"), QString::fromUtf8(nom), QString::fromUtf8(type), false);
    DatabaseService::viderCacheColonnes();
}

// Only reads. The caller passes the barcode already in canonical form, since it is compared as it
// is with the stored ones; the product row itself is found by its id.
QVariantMap faitsSuppression(qint64 id, const QString& barcode, const QString& idm, const QString& idSuc)
{
    const QVariantMap p = bdd().rawQuery(QStringLiteral("SELECT produit, qte, nature FROM produits WHERE id = ? LIMIT 1"), {id}).value(0);
    const auto nombre = [](const Lignes& l) { return l.value(0).value(QStringLiteral("n")).toLongLong(); };
    // Rows of status '3' are the open cart lines, tested apart below. A row whose status is NULL
    // is not counted either, because NOT IN then gives NULL.
    const qint64 ventes = nombre(bdd().rawQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM ventes WHERE idm = ? AND id_suc = ? AND barcode = ? "
                       "AND CAST(status AS TEXT) NOT IN ('1', '3')"),
        {idm, idSuc, barcode}));
    // COALESCE keeps the movements without an operation in the count: a bare comparison with NULL
    // would drop them. The opening balance is not counted as a movement.
    const qint64 mouvements = nombre(bdd().rawQuery(
        QStringLiteral("SELECT COUNT(*) AS n FROM entre_sorties WHERE idm = ? AND id_suc = ? AND barcode = ? "
                       "AND COALESCE(operation, '') <> 'Report initial'"),
        {idm, idSuc, barcode}));
    // An open cart line of the product, by its barcode or by its row id, each through its own
    // index (the two columns hold text, so the plain comparisons read what casts would).
    const bool panier = nombre(bdd().rawQuery(
                            QStringLiteral("SELECT EXISTS (SELECT 1 FROM ventes WHERE idm = ?1 AND id_suc = ?2 AND barcode = ?3 AND status = '3') "
                                           "OR EXISTS (SELECT 1 FROM ventes WHERE idm = ?1 AND id_suc = ?2 AND status = '3' AND id_produit = ?4) AS n"),
                            {idm, idSuc, barcode, QString::number(id)})) > 0;
    // The screen reads these same keys from the server's answer when it works online, so a key
    // renamed here must be renamed there too.
    return {{QStringLiteral("produit"), texteOuVide(p.value(QStringLiteral("produit")))},
            {QStringLiteral("qte"), StockService::_toDouble(p.value(QStringLiteral("qte")))},
            {QStringLiteral("nature"), texteOuVide(p.value(QStringLiteral("nature")))},
            {QStringLiteral("nb_ventes"), ventes},
            {QStringLiteral("nb_mouvements"), mouvements},
            {QStringLiteral("en_panier"), panier}};
}

QVariantMap mouvementSuppression(const QVariantMap& faits, qint64 id, const QString& barcode, const QString& idm,
                                 const QString& idSuc, const QString& nom, const QString& email, qint64 ms)
{
    // The sign chooses the direction and the quantity is its absolute value: a stock of 8 gives a
    // "Sortie" of 8, a stock of -3 an "Entree" of 3, and either brings the product to 0. A stock
    // of 0 would give an entry of 0, which supprimerLocalement avoids by not calling.
    const double stock = StockService::_toDouble(faits.value(QStringLiteral("qte")));
    // One key fills both num and iu: 1700000000000 ms and barcode 123 give
    // "SUPPR1700000000000_123".
    const QString cle = QStringLiteral("SUPPR") + QString::number(ms) + QLatin1Char('_') + barcode;
    QVariantMap m = StockService::champsVidesMouvement();
    // Inserting a map replaces the keys already present, so these values win over the blank fields
    // laid down first.
    m.insert({{QStringLiteral("produit"), texteOuVide(faits.value(QStringLiteral("produit")))},
              {QStringLiteral("id_produit"), QString::number(id)},
              {QStringLiteral("operation"), stock > 0 ? QStringLiteral("Sortie") : QStringLiteral("Entree")},
              {QStringLiteral("qte"), qAbs(stock)},
              {QStringLiteral("pa"), 0.0},
              {QStringLiteral("pv"), 0.0},
              {QStringLiteral("user"), nom},
              {QStringLiteral("id_user"), email},
              {QStringLiteral("date_operation"), Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd"))},
              {QStringLiteral("provenance"), QString()},
              {QStringLiteral("destination"), QString()},
              {QStringLiteral("barcode"), barcode},
              {QStringLiteral("status"), QStringLiteral("0")},
              {QStringLiteral("idm"), idm},
              {QStringLiteral("id_suc"), idSuc},
              {QStringLiteral("num"), cle},
              {QStringLiteral("iu"), cle},
              {QStringLiteral("etat"), QStringLiteral("no")},
              {QStringLiteral("motif"), QStringLiteral("Suppression du produit (stock restant sorti)")}});
    for (const char* vide : {"type_entree", "numero_facture", "fournisseur", "devise", "numero_lot", "date_expiration"})
        m.insert(QString::fromUtf8(vide), QString());
    for (const char* zero : {"qte_gros", "qte_detail", "qte_par_gros", "new_qte"}) m.insert(QString::fromUtf8(zero), 0.0);
    return m;
}

void supprimerLocalement(qint64 id, const QString& barcode, const QVariantMap& faits, const QString& idm, const QString& idSuc,
                         const QString& nom, const QString& email)
{
    // The quantity comes from `faits` and is not read again, so `faits` must be those of this very
    // product.
    const double stock = StockService::_toDouble(faits.value(QStringLiteral("qte")));
    const bool article = texteOuVide(faits.value(QStringLiteral("nature"))) != QLatin1String("Service");
    bdd().transaction([&](Transaction& t) {
        if (article && !barcode.isEmpty() && stock != 0) {
            StockService::ensureReportInitial(t, barcode, idSuc, idm);
            t.insert(QStringLiteral("entre_sorties"),
                     mouvementSuppression(faits, id, barcode, idm, idSuc, nom, email, Horloge::msDepuisEpoque()));
        }
        // etat 'no' marks the row as waiting to be sent, so the deletion goes up at the next
        // synchronisation; supprimeEnLigne writes 'ok' where the server already knows.
        t.execute(QStringLiteral("UPDATE produits SET status = '1', etat = 'no' WHERE id = ?"), {id});
        // Comes after the movement and in the same transaction, so the stock is worked out with
        // the exit included, and a failure here undoes the movement and the status as well.
        if (!barcode.isEmpty()) StockService::recomputeProduit(t, barcode, idSuc, idm);
    });
    AutoSyncService::instance().notifyWrite(QStringLiteral("entre_sorties"));
    AutoSyncService::instance().notifyWrite(QStringLiteral("produits"));
}

int supprimeEnLigne(const QString& barcode, const QString& idm, const QString& idSuc)
{
    // The barcode is the only thing the copy is looked up by, so without one nothing is written.
    if (barcode.isEmpty()) return 0;
    int ecrites = 0;
    bdd().transaction([&](Transaction& t) {
        FusionLignes f(t.db(), QStringLiteral("produits"));
        const QList<QPair<QString, QVariant>> vivante{{QStringLiteral("idm"), idm}, {QStringLiteral("id_suc"), idSuc}, {QStringLiteral("status"), QStringLiteral("0")}};
        // Each pass deletes one live copy: the next finds the following one, if an earlier program
        // left two.
        while (const auto copie = f.chercher(vivante, barcode)) {
            // A waiting copy changes only its status and keeps its etat, so it remains to be sent.
            // The other branch writes 'ok' as well, and stops the loop if its update is refused:
            // the row would still be live and the next pass would find it again without end.
            if (copie->enAttente)
                t.update(QStringLiteral("produits"), {{QStringLiteral("status"), QStringLiteral("1")}}, QStringLiteral("id = ?"), {copie->id});
            else if (!f.mettreAJour(copie->id, {{QStringLiteral("status"), QStringLiteral("1")}, {QStringLiteral("etat"), QStringLiteral("ok")}}))
                break;
            ++ecrites;
        }
    });
    return ecrites;
}
}
