// The catalogue's actions of the products script: pages, search, the facts and the deletion of a
// product, its movements of a period, the copy of a branch's catalogue and the stock list export.
#include "codes_produits.h"
#include "scripts_factures.h"
#include "scripts_stock.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "plateforme/horloge.h"
#include "services/iu_util.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

namespace demo::catalogue {

namespace {
// Answers the catalogue actions from the SQL tables srv_produits and srv_mouvements, joined in
// memory with the sale lines that ventesDe gathers. A handler takes the merchant and branch from
// the request, queries through stock::base and wraps its rows with succes. The deletion facts and
// the movement history both match sales through codeDeLaVente, so a sale sent under a former code
// is credited to the product holding it now. Stock and product writes go through the stock
// helpers, and the registration object at the end binds action names to handlers.
const QString chemin = QStringLiteral("/zolt/mob/api_produits.php");
// Holds two placeholders, so a query built on it binds idm then id_suc before its own values.
// Status '0' leaves out the rows that suppression marks '1'.
const QString vivants = QStringLiteral("idm = ? AND id_suc = ? AND status = '0'");

// The object is taken by value so that the status can be added; a status already set by the caller
// is overwritten.
Reponse succes(QJsonObject o)
{
    o.insert("status", "success");
    return Reponse::json(o);
}

QJsonArray enJson(const zolt::Lignes& l)
{
    QJsonArray a;
    for (const auto& x : l) a.append(stock::versJson(x));
    return a;
}

// A column holding NULL and a key absent from the map both give an empty string, so callers can
// compare the result without a null test.
QString texte(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

qint64 compter(ServeurDemo& s, const QString& sql, const QVariantList& args) { return stock::base(s).scalaire(sql, args).toLongLong(); }

// Sale lines of the branch, as the devices sent them: those the synchronisation's store holds
// first (a device's background upload reaches only the store, and the product's figure counts
// them), then those the scripts received that the store does not hold by key.
QList<QVariantMap> ventesDe(ServeurDemo& s, const QString& idm, const QString& idSuc)
{
    QList<QVariantMap> r;
    QSet<QString> tenues;
    for (const auto& o : lignesDeSuccursale(s, QStringLiteral("ventes"), idm, idSuc)) {
        QVariantMap v = o.toVariantMap();
        v.remove(QStringLiteral("id"));
        // Only filled keys are remembered. A received line without a key is therefore kept below,
        // since it cannot be recognised as a duplicate. With V1 in the store and V1, V2 and a
        // keyless line received, the result holds three lines.
        if (const QString iu = texte(v.value("iu")); !iu.isEmpty()) tenues.insert(iu);
        r.append(v);
    }
    // The received lines are asked for by merchant only, which is why the branch is tested here.
    for (const auto& v : lignes_recues::lire(s, QStringLiteral("ventes"), idm))
        if (texte(v.value("id_suc")) == idSuc && !tenues.contains(texte(v.value("iu")))) r.append(v);
    return r;
}

// The code the product of a sale line holds now: a line sent under a code its product gave up
// is that product's, the product that held the code at the line's moment.
QString codeDeLaVente(zolt::SqliteDb& db, const QString& idm, const QString& idSuc, const QVariantMap& v)
{
    const QString bc = texte(v.value("barcode"));
    return bc.isEmpty() ? bc : codes::codeActuel(db, idm, idSuc, bc, {}, codes::momentDe(QJsonObject::fromVariantMap(v)));
}

// Pages count from 0 and hold 1 to 500 rows: page 2 of size 20 skips 40 rows. Text that is not a
// number reads as 0, which gives a page size of 1 or the first page.
Reponse pages(const Requete& r, ServeurDemo& s)
{
    auto& db = stock::base(s);
    const QString idm = r.champ("idm"), suc = r.champ("id_suc");
    const int taille = qBound(1, r.champ("pageSize", "20").toInt(), 500);
    const int page = qMax(0, r.champ("page", "0").toInt());
    // Counts the whole catalogue with the same filter as the page, so the client can tell how many
    // pages there are.
    const qint64 total = compter(s, QStringLiteral("SELECT COUNT(*) FROM srv_produits WHERE ") + vivants, {idm, suc});
    // The id closes the sort so that products equal in quantity and name keep one fixed order;
    // without it a row could appear on two pages or on none. The offset is computed in 64 bits
    // because a large page number times the size can exceed an int.
    const auto l = db.query(QStringLiteral("SELECT * FROM srv_produits WHERE ") + vivants +
                                QStringLiteral(" ORDER BY qte DESC, produit COLLATE NOCASE ASC, id ASC LIMIT ? OFFSET ?"),
                            {idm, suc, taille, qint64(page) * taille});
    return succes({{"data", enJson(l)}, {"total", total}});
}

// Matches the typed text anywhere in the name or barcode, without regard to case, and returns at
// most 200 live products, best match first. An empty query matches every product that has a name
// or a barcode.
Reponse recherche(const Requete& r, ServeurDemo& s)
{
    const QString q = r.champ("query").toLower();
    const QString contient = '%' + q + '%', debut = q + '%';
    // A code its product gave up finds the product that holds it now.
    const QString tape = r.champ("query").trimmed(), actuel = stock::codeActuel(s, r.champ("idm"), r.champ("id_suc"), tape);
    // When the typed code has no newer one, a null is bound: in SQL a comparison with NULL is
    // never true, so both exact barcode tests drop out.
    const QVariant code = actuel == tape ? QVariant() : QVariant(actuel);
    // Rank 0 is the product found through its former code, 1 a name that starts with the text, 2 a
    // barcode that starts with it, 3 the rest. Typing "co" puts "Coca" first, then a product coded
    // CO12, then "Choco". The eight values must follow the order of the placeholders, filter first
    // and ranking after.
    const auto l = stock::base(s).query(QStringLiteral("SELECT * FROM srv_produits WHERE ") + vivants +
                                            QStringLiteral(" AND (LOWER(produit) LIKE ? OR LOWER(barcode) LIKE ? OR barcode = ?) ORDER BY CASE "
                                                           "WHEN barcode = ? THEN 0 WHEN LOWER(produit) LIKE ? THEN 1 WHEN LOWER(barcode) LIKE ? THEN 2 "
                                                           "ELSE 3 END, produit COLLATE NOCASE LIMIT 200"),
                                        {r.champ("idm"), r.champ("id_suc"), contient, contient, code, code, debut, debut});
    return succes({{"data", enJson(l)}});
}

// The id must belong to the request's merchant and branch, otherwise the map is empty. There is no
// status test, so a row already marked deleted is returned too.
QVariantMap produitParId(ServeurDemo& s, const Requete& r)
{
    return stock::base(s)
        .query(QStringLiteral("SELECT * FROM srv_produits WHERE id = ? AND idm = ? AND id_suc = ?"), {r.champ("id"), r.champ("idm"), r.champ("id_suc")})
        .value(0);
}

// Collects what the client needs to know before deleting a product and changes nothing. An unknown
// id still answers success, with blank facts.
Reponse infos(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), suc = r.champ("id_suc");
    const QVariantMap p = produitParId(s, r);
    const QString bc = texte(p.value("barcode"));
    qint64 ventes = 0;
    bool panier = false;
    auto& db = stock::base(s);
    for (const auto& v : ventesDe(s, idm, suc)) {
        const QString st = texte(v.value("status"));
        const bool memeCode = !bc.isEmpty() && codeDeLaVente(db, idm, suc, v) == bc;
        // A sale counts unless its status is '1' or '3'; status '3' raises the en_panier flag
        // instead.
        if (memeCode && st != QLatin1String("1") && st != QLatin1String("3")) ++ventes;
        // The id is accepted as well as the code, so a product without a barcode can still be
        // found in a cart.
        if (st == QLatin1String("3") && (memeCode || texte(v.value("id_produit")) == r.champ("id"))) panier = true;
    }
    // COALESCE keeps movements whose operation is NULL in the count; a bare comparison would yield
    // NULL and drop them. The opening balance row is not counted as a movement.
    const qint64 mouvements = compter(s, QStringLiteral("SELECT COUNT(*) FROM srv_mouvements WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                                        "AND COALESCE(operation, '') <> 'Report initial'"),
                                      {idm, suc, bc});
    return succes({{"infos", QJsonObject{{"produit", texte(p.value("produit"))},
                                          {"qte", p.value("qte").toDouble()},
                                          {"nature", texte(p.value("nature"))},
                                          {"nb_ventes", ventes},
                                          {"nb_mouvements", mouvements},
                                          {"en_panier", panier}}}});
}

// As on the device: the stock left leaves by one traced movement, then the row is marked deleted.
Reponse suppression(const Requete& r, ServeurDemo& s)
{
    const QString idm = r.champ("idm"), suc = r.champ("id_suc");
    const QVariantMap p = produitParId(s, r);
    if (p.isEmpty()) return Reponse::erreur(QStringLiteral("Produit introuvable"));
    const QString bc = texte(p.value("barcode"));
    const double qte = p.value("qte").toDouble();
    // Services, products without a barcode and products at zero have no stock to trace, so they go
    // straight to the status change.
    if (texte(p.value("nature")) != QLatin1String("Service") && !bc.isEmpty() && qte != 0) {
        const QString cle = QStringLiteral("SUPPR") + QString::number(zolt::Horloge::msDepuisEpoque()) + '_' + bc;
        // The quantity is written positive and the operation carries the direction: a stock of 5
        // leaves as "Sortie" 5, a stock of -3 is cleared by "Entree" 3.
        stock::enregistrerMouvement(s, QJsonObject{{"produit", texte(p.value("produit"))},
                                                   {"id_produit", r.champ("id")},
                                                   {"operation", qte > 0 ? "Sortie" : "Entree"},
                                                   {"qte", qAbs(qte)},
                                                   {"pa", 0},
                                                   {"pv", 0},
                                                   {"user", r.champ("user")},
                                                   {"date_operation", zolt::Horloge::maintenant().date().toString("yyyy-MM-dd")},
                                                   {"barcode", bc},
                                                   {"status", "0"},
                                                   {"idm", idm},
                                                   {"id_suc", suc},
                                                   {"num", cle},
                                                   {"iu", cle},
                                                   {"motif", QStringLiteral("Suppression du produit (stock restant sorti)")}});
    }
    stock::modifierProduit(s, p.value("id").toLongLong(), {{"status", "1"}});
    return succes({{"message", QStringLiteral("Produit supprimé")}});
}

// Gives a movement's signed effect on stock, as an SQL expression. Entree 10, Sortie 3 and Perdu 1
// sum to 6; an operation in neither list counts for 0.
const QString signe = QStringLiteral("CASE WHEN operation IN ('Entree','Retour','Report initial','Inventaire') THEN qte "
                                     "WHEN operation IN ('Sortie','Perdu','Avarie','Transfert') THEN -qte ELSE 0 END");

// Tells whether a sale line took stock from the product coded bc. A missing nature must be tested
// apart, because texte turns it into an empty string that would pass as "not a service". Lines
// sold without stock are left out.
bool venteComptee(zolt::SqliteDb& db, const QString& idm, const QString& idSuc, const QVariantMap& v, const QString& bc)
{
    return codeDeLaVente(db, idm, idSuc, v) == bc && texte(v.value("status")) != QLatin1String("1") && !v.value("nature").isNull() &&
           texte(v.value("nature")) != QLatin1String("Service") && texte(v.value("vendre_sans_stock")) != QLatin1String("oui");
}

// Lists the sales and movements of a period, with the balance carried in at its start. An opening
// of 10, an entry of 5 and a sale of 2 before the start give a report of "13.0000".
Reponse mouvements(const Requete& r, ServeurDemo& s)
{
    auto& db = stock::base(s);
    const QString idm = r.champ("idm"), suc = r.champ("id_suc");
    // Asked under a code its product gave up, the history is that product's, under its code now.
    const QString bc = stock::codeActuel(s, idm, suc, r.champ("barcode"));
    // Days are compared as plain text from here on, which matches calendar order only in the
    // year-month-day form; hence the refusal of anything else.
    const QString debut = r.champ("startDate"), fin = r.champ("endDate");
    if (!QDate::fromString(debut, "yyyy-MM-dd").isValid() || !QDate::fromString(fin, "yyyy-MM-dd").isValid())
        return Reponse::erreur(QStringLiteral("Dates invalides"));
    QJsonArray data;
    double avant = 0;
    for (const auto& v : ventesDe(s, idm, suc)) {
        if (!venteComptee(db, idm, suc, v, bc)) continue;
        // Cuts off the time, so a sale made during the last day still falls within the period.
        const QString jour = texte(v.value("date_operation")).left(10);
        if (jour < debut)
            avant -= v.value("qte").toDouble();
        else if (jour <= fin)
            data.append(QJsonObject{{"date_operation", texte(v.value("date_operation"))}, {"qte", v.value("qte").toDouble()}, {"source", "vente"}});
    }
    for (const auto& m : db.query(QStringLiteral("SELECT date_operation, operation, qte, motif FROM srv_mouvements WHERE idm = ? AND id_suc = ? "
                                                 "AND barcode = ? AND status = '0' AND date_operation BETWEEN ? AND ?"),
                                  {idm, suc, bc, debut, fin})) {
        QJsonObject o = stock::versJson(m);
        o.insert("source", "entre_sorties");
        data.append(o);
    }
    // The server keeps a product's opening balance beside its movements: it is carried in.
    const double journal = db.scalaire(QStringLiteral("SELECT COALESCE(SUM(") + signe +
                                           QStringLiteral("), 0) FROM srv_mouvements WHERE idm = ? AND id_suc = ? AND barcode = ? AND status = '0' "
                                                          "AND date_operation < ?"),
                                       {idm, suc, bc, debut})
                               .toDouble();
    // The product's opening balance: the part of its figure that none of the rows the store holds
    // of its code explains; a row the scripts' table holds alone keeps its own.
    const zolt::Lignes tenu = db.query(QStringLiteral("SELECT ligne, qte, report FROM srv_produits WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                                      "AND status = '0' ORDER BY id LIMIT 1"),
                                       {idm, suc, bc});
    // Starts from the report column; a product whose ligne is filled has its opening recomputed
    // below. With a quantity of 12 and stored effects summing to 9, the opening is 3.
    double ouverture = tenu.isEmpty() ? 0 : tenu.first().value("report").toDouble();
    if (!tenu.isEmpty() && !tenu.first().value("ligne").isNull())
        ouverture = tenu.first().value("qte").toDouble() -
                    db.scalaire(QStringLiteral("SELECT COALESCE(SUM(effet), 0) FROM sync_lignes WHERE idm = ? AND id_suc = ? AND barcode = ? "
                                               "AND tbl IN ('ventes', 'entre_sorties')"),
                                {idm, suc, bc})
                        .toDouble();
    return succes({{"data", data}, {"report", QString::number(ouverture + journal + avant, 'f', 4)}});
}

// Copies to the target branch the live products whose barcode it does not hold yet, one per
// barcode.
Reponse copie(const Requete& r, ServeurDemo& s)
{
    auto& db = stock::base(s);
    const QString idm = r.champ("idm"), source = r.champ("id_suc_source"), cible = r.champ("id_suc_cible");
    if (source == cible) return Reponse::erreur(QStringLiteral("Les succursales doivent être différentes"));
    const QString filtre = QStringLiteral("idm = ? AND id_suc = ? AND status = '0' AND barcode IS NOT NULL AND barcode <> ''");
    // Counts duplicates too, so "ignores" covers them along with codes the target already has. Ten
    // source rows with one duplicate and four codes already present give 5 copied and 5 ignored.
    const qint64 total = compter(s, QStringLiteral("SELECT COUNT(*) FROM srv_produits WHERE ") + filtre, {idm, source});
    // Among rows sharing a barcode the lowest id is the one copied. The target branch is bound
    // last, after the two values of the inner filter.
    const auto lignes = db.query(QStringLiteral("SELECT * FROM srv_produits p WHERE p.id IN (SELECT MIN(id) FROM srv_produits WHERE ") + filtre +
                                     QStringLiteral(" GROUP BY barcode) AND NOT EXISTS (SELECT 1 FROM srv_produits t WHERE t.barcode = p.barcode "
                                                    "AND t.idm = p.idm AND t.id_suc = ? AND t.status = '0') ORDER BY p.id"),
                                 {idm, source, cible});
    const qint64 secondes = zolt::Horloge::msDepuisEpoque() / 1000;
    int copies = 0;
    for (QVariantMap p : lignes) {
        p.insert("id_suc", cible);
        // The copy needs a key of its own, otherwise it would carry that of the source product.
        // The time is read once for the batch, and the barcode, unique within it, varies from copy
        // to copy.
        p.insert("iu", zolt::cleCopieProduit(texte(p.value("barcode")), cible, secondes));
        stock::creerProduit(s, idm, stock::versJson(p));
        ++copies;
    }
    return succes({{"copies", QString::number(copies)}, {"ignores", QString::number(total - copies)}});
}

// The trailing underscore avoids the C++ keyword export. Unlike pages, it sets no row limit; with
// only_stock at "1", products at zero or below are left out.
Reponse export_(const Requete& r, ServeurDemo& s)
{
    const bool stockSeul = r.champ("only_stock") == QLatin1String("1");
    const auto l = stock::base(s).query(QStringLiteral("SELECT produit, barcode, qte, pa, pv, devise FROM srv_produits WHERE ") + vivants +
                                            (stockSeul ? QStringLiteral(" AND qte > 0") : QString()) + QStringLiteral(" ORDER BY produit COLLATE NOCASE ASC"),
                                        {r.champ("idm"), r.champ("id_suc")});
    return succes({{"data", enJson(l)}});
}

// Built during static initialisation; chemin is defined earlier in the same source, so it is ready
// before this object.
Inscription inscription([](ServeurDemo& s) {
    s.routeAction(chemin, QStringLiteral("get_produits"), pages);
    s.routeAction(chemin, QStringLiteral("search_produits"), recherche);
    s.routeAction(chemin, QStringLiteral("infos_suppression"), infos);
    s.routeAction(chemin, QStringLiteral("delete_produit"), suppression);
    s.routeAction(chemin, QStringLiteral("get_mouvements"), mouvements);
    s.routeAction(chemin, QStringLiteral("copier_produits"), copie);
    s.routeAction(chemin, QStringLiteral("export_produits"), export_);
});
}
}
