// The shop sales screen's script: product pages and search, the cart's figures, and the cart
// lines added, edited, listed and deleted.
#include "codes_produits.h"
#include "plateforme/horloge.h"
#include "scripts_ventes.h"
#include "scripts_stock.h"
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

namespace demo::ventes {

namespace {
// These names serve twice: `base` builds the table from them and `insererLigne` takes from a
// received line only the keys found here. Column names put into the SQL text therefore come from
// this list and not from a request. A table that already exists isn't altered when a name is
// added.
const QStringList colonnesLigne = {
    "produit", "id_produit", "qte", "pa", "pv", "mois", "annee", "id_categorie", "facture", "client", "date_operation",
    "remise", "tva", "user", "status", "idm", "id_suc", "tot_pa", "tot_pv", "mode_paiement", "tel_client", "operation",
    "id_user", "barcode", "etat", "iu", "devise", "unite_vente", "qte_vente", "qte_par_gros", "date_expiration",
    "numero_lot", "pv_gros", "nature", "vendre_sans_stock", "controle_stock", "vente_stock_insuffisant", "tableid"};
// The subset stored as REAL with a default of 0; the other columns are TEXT. A name here must also
// be in `colonnesLigne`, or it gets no column.
const QSet<QString> colonnesReelles = {"qte", "pa", "pv", "remise", "tva", "tot_pa", "tot_pv", "qte_vente",
                                       "qte_par_gros", "pv_gros"};

// Senders may give an identifier as a number or as text, and both must compare equal: 15 and "15"
// both give "15", while 12.5 gives "12.5". A missing key, a null, a boolean or an object gives an
// empty text.
QString texteJson(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        return d == qint64(d) ? QString::number(qint64(d)) : QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    return {};
}

// Text that isn't a number counts as 0. The conversion takes a decimal point and not a comma, so "
// 3.5 " gives 3.5 and "3,5" gives 0.
double reel(const QString& t)
{
    bool ok = false;
    const double d = t.trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// Inserting a key again replaces its value, so the amounts leave as JSON numbers whatever
// `versJson` made of them, and a NULL amount leaves as 0.
QJsonObject ligneJson(const QVariantMap& l)
{
    QJsonObject o = stock::versJson(l);
    for (const QString& c : colonnesReelles) o.insert(c, l.value(c).toDouble());
    return o;
}

// The three placeholders are bound in this order: merchant, branch, cart. A caller that appends a
// condition must bind its value after them.
QString conditionPanier() { return QStringLiteral("status = '3' AND idm = ? AND id_suc = ? AND facture = ?"); }

// The status is inserted last, so it wins over a "status" key already in the object.
Reponse succes(QJsonObject o = {})
{
    o.insert(QStringLiteral("status"), QStringLiteral("success"));
    return Reponse::json(o);
}

// The stored `qte` is replaced in a copy of each row by the figure computed from movements and
// sale lines. That costs one stock computation per product, which is why both callers limit their
// rows to 200.
QJsonArray produitsJson(ServeurDemo& s, const zolt::Lignes& l)
{
    QJsonArray a;
    for (auto p : l) {
        p["qte"] = stockApresVentes(s, p.value("idm").toString(), p.value("id_suc").toString(), p.value("barcode").toString());
        a.append(stock::versJson(p));
    }
    return a;
}

// A key absent from the object is left out of the statement, so its column takes the table's
// default: 0 for an amount, NULL for a text. A key present with null is written, as 0 or an empty
// text.
void insererLigne(zolt::SqliteDb& db, const QJsonObject& o)
{
    QStringList cols, marques;
    QVariantList args;
    for (const QString& c : colonnesLigne) {
        if (!o.contains(c)) continue;
        cols << QLatin1Char('"') + c + QLatin1Char('"');
        marques << QStringLiteral("?");
        // An amount sent as text is parsed, so "2.5" is stored as 2.5. A number in a text column
        // goes the other way: `id_produit` 15 is stored as "15", the form the queries bind.
        args << (colonnesReelles.contains(c) ? QVariant(o.value(c).isDouble() ? o.value(c).toDouble() : reel(texteJson(o.value(c))))
                                             : QVariant(texteJson(o.value(c))));
    }
    db.execute(QStringLiteral("INSERT INTO srv_ventes (%1) VALUES (%2)").arg(cols.join(','), marques.join(',')), args);
}

// Lines created by `update_vente` need a row key of their own, since `iu` is unique in the table.
// The four random letters tell apart two keys made in the same millisecond.
QString nouvelleCle()
{
    QString c = QStringLiteral("SRV") + QString::number(zolt::Horloge::msDepuisEpoque());
    for (int i = 0; i < 4; ++i) c += QChar('A' + QRandomGenerator::system()->bounded(26));
    return c;
}

// One handler serves the script's actions, chosen by the `action` field. No action runs without a
// merchant, because the queries are confined to one by `idm`.
Reponse apiVentes(const Requete& r, ServeurDemo& s)
{
    auto& db = base(s);
    const QString action = r.champ("action");
    const QString idm = r.champ("idm"), suc = r.champ("id_suc"), facture = r.champ("facture");
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    stock::base(s);
    // The COALESCE keeps products whose `nature` is NULL: a bare comparison with NULL isn't true
    // and would drop them.
    const QString vendables = QStringLiteral("idm = ? AND id_suc = ? AND status = '0' AND COALESCE(nature, '') <> 'Consommable'");

    if (action == QLatin1String("get_produits")) {
        // The size is held between 1 and 200 and a negative page becomes 0. Pages count from zero:
        // page 2 of 20 products skips 40 rows.
        const int taille = qBound(1, r.champ("pageSize", "20").toInt(), 200);
        const int page = qMax(0, r.champ("page").toInt());
        const auto l = db.query(QStringLiteral("SELECT * FROM srv_produits WHERE ") + vendables +
                                    QStringLiteral(" ORDER BY qte DESC, produit COLLATE NOCASE LIMIT ? OFFSET ?"),
                                {idm, suc, taille, page * taille});
        return succes({{"data", produitsJson(s, l)}});
    }
    if (action == QLatin1String("search_produits")) {
        const QString t = r.champ("query").toLower();
        const QString contient = QLatin1Char('%') + t + QLatin1Char('%'), debut = t + QLatin1Char('%');
        // A code scanned from a label its product gave up finds the product that holds it now.
        const QString tape = r.champ("query").trimmed(), actuel = stock::codeActuel(s, idm, suc, tape);
        // When the typed code is already the current one, NULL is bound. An equality with NULL is
        // never true, so the exact match then neither adds a product nor gives rank 0. If the code
        // typed was "A1" and its product now holds "B7", "B7" is bound and that product comes
        // first.
        const QVariant code = actuel == tape ? QVariant() : QVariant(actuel);
        const auto l = db.query(QStringLiteral("SELECT * FROM srv_produits WHERE ") + vendables +
                                    QStringLiteral(" AND (LOWER(produit) LIKE ? OR LOWER(barcode) LIKE ? OR barcode = ?) ORDER BY CASE "
                                                   "WHEN barcode = ? THEN 0 WHEN LOWER(produit) LIKE ? THEN 1 WHEN LOWER(barcode) LIKE ? THEN 2 ELSE 3 END, "
                                                   "produit COLLATE NOCASE LIMIT 200"),
                                {idm, suc, contient, contient, code, code, debut, debut});
        return succes({{"data", produitsJson(s, l)}});
    }
    if (action == QLatin1String("get_totals_by_devise")) {
        // Amounts in different currencies can't be added, so there is one total for each. A line
        // with `tot_pv` 100, `tva` 18 and `remise` 5 adds 113.
        QJsonObject totaux;
        for (const auto& g : db.query(QStringLiteral("SELECT COALESCE(devise, '') AS devise, SUM(tot_pv + tva) - SUM(remise) AS t "
                                                     "FROM srv_ventes WHERE ") + conditionPanier() + QStringLiteral(" GROUP BY 1"),
                                      {idm, suc, facture}))
            totaux.insert(g.value("devise").toString(), g.value("t").toDouble());
        return succes({{"totals", totaux}});
    }
    if (action == QLatin1String("get_ventes_count"))
        return succes({{"count", db.scalaire(QStringLiteral("SELECT COUNT(*) FROM srv_ventes WHERE ") + conditionPanier() +
                                                 QStringLiteral(" AND qte > 0"),
                                             {idm, suc, facture})
                                     .toInt()}});
    if (action == QLatin1String("get_ventes_stats_batch")) {
        QJsonArray data;
        const QStringList ids = r.champ("ids").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            // An aggregate without GROUP BY gives one row even when nothing matches. The HAVING
            // removes it, so a product that isn't in the cart is left out of the answer instead of
            // being shown with zeros.
            const auto g = db.query(QStringLiteral("SELECT SUM(qte) AS n, SUM(remise) AS r, SUM(tot_pv + tva) AS m FROM srv_ventes WHERE ") +
                                        conditionPanier() + QStringLiteral(" AND id_produit = ? HAVING COUNT(*) > 0"),
                                    {idm, suc, facture, id.trimmed()});
            if (g.isEmpty()) continue;
            data.append(QJsonObject{{"id_produit", id.trimmed()}, {"totalCount", g.first().value("n").toDouble()},
                                    {"remise", g.first().value("r").toDouble()}, {"totalMontant", g.first().value("m").toDouble()}});
        }
        return succes({{"data", data}});
    }
    if (action == QLatin1String("get_ventes_list")) {
        QJsonArray data;
        for (const auto& l : db.query(QStringLiteral("SELECT * FROM srv_ventes WHERE ") + conditionPanier() + QStringLiteral(" ORDER BY id"),
                                      {idm, suc, facture}))
            data.append(ligneJson(l));
        return succes({{"data", data}});
    }
    if (action == QLatin1String("add_vente")) {
        const QJsonObject l = QJsonDocument::fromJson(r.champ("data").toUtf8()).object();
        const QString iu = texteJson(l.value("iu"));
        // Unreadable JSON gives an empty object and stops here. The row key is required because it
        // is what recognises a line sent again.
        if (l.isEmpty() || iu.isEmpty()) return Reponse::erreur(QStringLiteral("Ligne de vente invalide"));
        if (texteJson(l.value("idm")) != idm && !texteJson(l.value("idm")).isEmpty())
            return Reponse::erreur(QStringLiteral("Ligne d'un autre marchand"));
        // The branch of the request wins; the line's own is used only when the request names none.
        const QString lsuc = suc.isEmpty() ? texteJson(l.value("id_suc")) : suc;
        // A line sent under a code its product gave up (a screen that listed the product before the
        // change) is that product's: kept, counted and served under the code it holds now.
        const QString envoye = texteJson(l.value("barcode"));
        const QString bc = envoye.isEmpty() ? envoye : stock::codeActuel(s, idm, lsuc, envoye, {}, codes::momentDe(l));
        // A line sent again (a retry after a time-out) is stored once.
        if (db.query(QStringLiteral("SELECT 1 FROM srv_ventes WHERE iu = ?"), {iu}).isEmpty()) {
            QJsonObject o = l;
            // The request's merchant and branch overwrite the line's, so that the cart queries,
            // which filter on these columns, find the row again.
            o.insert("idm", idm);
            if (!suc.isEmpty()) o.insert("id_suc", suc);
            if (bc != envoye) o.insert("barcode", bc);
            insererLigne(db, o);
        }
        // A repeated line gets the same kind of answer as a new one, with the stock as it is now,
        // so the sender needn't tell the two cases apart.
        return succes({{"new_stock", stockApresVentes(s, idm, lsuc, bc)}});
    }
    if (action == QLatin1String("delete_vente")) {
        // The query both checks that the line is an open one of this merchant and branch and keeps
        // its barcode, which can't be read once the row is gone. Nothing is written to the stock:
        // the figure rises because the line no longer counts in `stockApresVentes`.
        const auto l = db.query(QStringLiteral("SELECT barcode FROM srv_ventes WHERE id = ? AND idm = ? AND id_suc = ? AND status = '3'"),
                                {r.champ("vente_id"), idm, suc});
        if (l.isEmpty()) return Reponse::erreur(QStringLiteral("Ligne introuvable"));
        db.execute(QStringLiteral("DELETE FROM srv_ventes WHERE id = ?"), {r.champ("vente_id")});
        return succes({{"new_stock", stockApresVentes(s, idm, suc, l.first().value("barcode").toString())}});
    }
    if (action == QLatin1String("update_vente")) {
        const auto fiches = db.query(QStringLiteral("SELECT * FROM srv_produits WHERE id = ? AND idm = ?"), {r.champ("produit_id"), idm});
        if (fiches.isEmpty()) return Reponse::erreur(QStringLiteral("Produit non trouvé"));
        const QVariantMap p = fiches.first();
        const double q = reel(r.champ("new_qte")), rem = reel(r.champ("new_remise")), pv = reel(r.champ("new_pv"));
        const bool gros = r.champ("apply_gros") == QLatin1String("1");
        const double n = p.value("qte_par_gros").toDouble();
        // `q` counts the units sold and `pieces` what leaves the stock: 3 packs of 12 make 36
        // pieces. With no pack size on the product, a pack counts as one piece.
        const double pieces = gros && n > 0 ? q * n : q;
        const QString nature = p.value("nature").toString(), bc = p.value("barcode").toString();
        const bool sansStock = r.champ("vendre_sans_stock") == QLatin1String("oui");
        const bool controle = nature == QLatin1String("Produit") && !sansStock && r.champ("vente_stock_insuffisant") != QLatin1String("oui");
        // `stockApresVentes` has already taken off what the cart holds, and the edit replaces
        // those lines, so their pieces are added back. With 10 in movements and 4 in the cart the
        // stock reads 6, yet asking for 9 passes because 6 + 4 covers it.
        const double dansPanier = db.scalaire(QStringLiteral("SELECT COALESCE(SUM(qte), 0) FROM srv_ventes WHERE ") + conditionPanier() +
                                                  QStringLiteral(" AND id_produit = ?"),
                                              {idm, suc, facture, r.champ("produit_id")})
                                      .toDouble();
        // The small margin absorbs floating-point rounding on fractional quantities. The test
        // comes before the DELETE, so a refused edit leaves the cart as it was.
        if (controle && pieces > stockApresVentes(s, idm, suc, bc) + dansPanier + 1e-9)
            return Reponse::erreur(QStringLiteral("Stock insuffisant"));
        db.execute(QStringLiteral("DELETE FROM srv_ventes WHERE ") + conditionPanier() + QStringLiteral(" AND id_produit = ?"),
                   {idm, suc, facture, r.champ("produit_id")});
        // The tax is worked out on the price of the unit sold: at a rate of 18, a price of 500 and
        // 2 units, 18 * 500 / 100 * 2 gives 180.
        const double tva = p.value("tva").toDouble() * pv / 100 * q;
        // A quantity of 0, a negative one or unreadable text ends with the product's lines removed
        // and none put back.
        if (q > 0) {
            const QDateTime m = zolt::Horloge::maintenant();
            // The product's cost is per piece, so a pack costs the pack size times as much: 50 a
            // piece in packs of 12 gives 600, and `tot_pa` for 3 packs is 1800.
            const double pa = p.value("pa").toDouble() * (gros && n > 0 ? n : 1);
            insererLigne(db, QJsonObject{{"produit", p.value("produit").toString()}, {"id_produit", r.champ("produit_id")},
                                         {"qte", pieces}, {"qte_vente", q}, {"pa", pa}, {"pv", pv}, {"mois", m.toString("MM")},
                                         {"annee", m.toString("yyyy")}, {"id_categorie", p.value("id_categorie").toString()},
                                         {"facture", facture}, {"date_operation", m.toString("yyyy-MM-dd")}, {"remise", q * rem},
                                         {"tva", tva}, {"status", "3"}, {"idm", idm}, {"id_suc", suc}, {"tot_pa", pa * q},
                                         {"tot_pv", pv * q}, {"mode_paiement", "Cash"}, {"operation", "Sortie"}, {"iu", nouvelleCle()},
                                         {"barcode", bc}, {"nature", nature}, {"devise", p.value("devise").toString()},
                                         {"unite_vente", gros ? "gros" : "detail"}, {"pv_gros", pv}, {"qte_par_gros", n},
                                         {"vendre_sans_stock", sansStock ? "oui" : "non"}});
        }
        return succes({{"devise", p.value("devise").toString()}, {"new_total_montant", q > 0 ? q * pv + tva : 0.0},
                       {"new_total_remise", q > 0 ? q * rem : 0.0}, {"new_stock", stockApresVentes(s, idm, suc, bc)}});
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}
}

// Both the accessor and the schema's set-up: the statements use IF NOT EXISTS, so calling it again
// is harmless. `stock::base` has to run before the trigger is created, since SQLite refuses a
// trigger on a table that doesn't exist.
zolt::SqliteDb& base(ServeurDemo& s)
{
    auto& db = s.stockage();
    QStringList cols;
    for (const QString& c : colonnesLigne)
        cols << QLatin1Char('"') + c + QLatin1Char('"') + (colonnesReelles.contains(c) ? QStringLiteral(" REAL DEFAULT 0") : QStringLiteral(" TEXT"));
    // The record of the products' codes first: the lines follow it.
    stock::base(s);
    // The lines of a code move with their product's change of code, in the change's own
    // transaction, as the product's other rows do: the merchant's entry of the change names it
    // once for every branch. A line sent under the old code afterwards is resolved as it comes.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS srv_ventes (id INTEGER PRIMARY KEY AUTOINCREMENT, %1);"
                           "CREATE UNIQUE INDEX IF NOT EXISTS srv_ventes_iu ON srv_ventes(iu);"
                           "CREATE INDEX IF NOT EXISTS srv_ventes_code ON srv_ventes (idm, barcode, id_suc);"
                           "CREATE TRIGGER IF NOT EXISTS srv_ventes_changement_code AFTER INSERT ON sync_codes "
                           "WHEN COALESCE(NEW.id_suc, '') = '' AND COALESCE(NEW.iu, '') = '' AND NEW.ancien <> '' AND NEW.nouveau <> NEW.ancien BEGIN "
                           "UPDATE srv_ventes SET barcode = NEW.nouveau WHERE idm = NEW.idm AND barcode = NEW.ancien; END;")
                .arg(cols.join(',')));
    return db;
}

double stockApresVentes(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& code)
{
    // The product the code names now: a line or a request under a code its product gave up is
    // that product's.
    const QString barcode = stock::codeActuel(s, idm, idSuc, code);
    // Lines in an open cart count as sold from the moment they are added. With 20 in movements, 5
    // paid and 3 still in a cart, the result is 12.
    const double mouvements = stock::recalculer(s, idm, idSuc, barcode);
    const double vendu = base(s).scalaire(QStringLiteral("SELECT COALESCE(SUM(qte), 0) FROM srv_ventes WHERE idm = ? AND id_suc = ? "
                                                         "AND barcode = ? AND status <> '1' AND nature = 'Produit' "
                                                         "AND COALESCE(vendre_sans_stock, '') <> 'oui'"),
                                          {idm, idSuc, barcode})
                             .toDouble();
    return mouvements - vendu;
}

// The handler is visible only inside this file, so it is reached through the route bound here.
static Inscription inscription([](ServeurDemo& s) { s.route(QStringLiteral("/zolt/mob/api_ventes.php"), apiVentes); });
}
