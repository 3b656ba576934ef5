/*
 * Reads and changes the open order of one restaurant table, choosing the source at each call from
 * the enLigne flag of the TableCommande it receives. Offline, the work goes to the local database
 * through Panier, the ticket functions or the SQL written here. Online, it goes as a named action
 * to one server script through appeler, which turns a failed or refused exchange into a
 * RefusResto. Product rows of both sources pass through normaliser, so the screens read the same
 * numeric types either way. No order is cached here between calls: idm and idsuc are read again
 * from the preferences and the table comes with the argument.
 */
#include "restaurant/commande_table.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace zolt::restaurant::commande {

namespace {
// Every online operation posts to this one script; the "action" field that appeler puts first
// tells them apart.
const QString scriptCommandes = QStringLiteral("/zolt/mob/api_ventes_resto_mobile.php");

// Read from the preferences at each use rather than kept, so a changed value counts from the next
// query or request.
QString idm() { return prefs().texte(QStringLiteral("idm")); }
QString idSuc() { return prefs().texte(QStringLiteral("idsuc")); }

// The three fields that tie a request to one table. The script knows the table's key as table_iu,
// while the local ventes rows hold it as tableid.
ChampsFormulaire champsTable(const TableCommande& t)
{
    return champsDe("idm", idm(), "id_suc", idSuc(), "table_iu", t.tableid);
}

// A value that is not an array gives no rows, so an answer without "data" reads as an empty list
// and not as an error.
Lignes lignesJson(const QJsonValue& v)
{
    Lignes r;
    for (const auto& x : v.toArray()) r << normaliser(x.toObject().toVariantMap());
    return r;
}

// Fixed notation with a point and six decimals, whatever the device's locale: 1234567.5 goes out
// as "1234567.500000", where the default format of QString::number would give "1.23457e+06".
QString reel(double v) { return QString::number(v, 'f', 6); }

// The live products of the branch on sale, by stock then name.
Lignes produitsLocaux(const QString& filtre, const QVariantList& plus, const QString& ordre, int limite, int decalage)
{
    // The placeholders are positional, so the values must follow the order of the question marks
    // in the final text: idm and id_suc, then those of filtre, then those of ordre, and last the
    // limit and the offset. filtre and ordre are pasted into the SQL as they are, so typed text
    // must come through plus and not through them.
    QVariantList args{idm(), idSuc()};
    args += plus;
    args << limite << decalage;
    Lignes r;
    for (const auto& p : bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE status = '0' AND nature != 'Consommable' AND idm = ? AND id_suc = ?") + filtre +
                                            QStringLiteral(" ORDER BY ") + ordre + QStringLiteral(" LIMIT ? OFFSET ?"),
                                        args))
        r << normaliser(p);
    return r;
}
}

double nombre(const QVariant& v) { return nombres::lireDecimal(v); }

qint64 pid(const QVariant& v)
{
    // The whole trimmed text must be an integer: " 42 " gives 42, while "42.5", "A42" and a null
    // value give 0. Callers use 0 as "no product".
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

Panier::Modification modification(double quantite, double remise, double prix, bool gros)
{
    // Three doubles in a row compile in any order, so a call must keep quantity, discount, price.
    Panier::Modification m;
    m.quantite = quantite;
    m.remise = remise;
    m.prix = prix;
    m.gros = gros;
    return m;
}

QVariantMap normaliser(QVariantMap produit)
{
    // A missing or null field stays as it was and is not turned into 0, so a reader can still tell
    // "absent" from "zero". A numeric column that arrives as text must be added to this list to be
    // converted. The map is a copy; the caller's row is unchanged.
    for (const char* c : {"pv", "pa", "qte", "tva", "prix_gros", "pv_gros", "qte_par_gros", "qte_vente", "remise", "prix"}) {
        const QString k = QString::fromLatin1(c);
        if (produit.contains(k) && !produit.value(k).isNull()) produit.insert(k, nombre(produit.value(k)));
    }
    // An identifier that is present but unreadable becomes 0, which idsAEnvoyer later drops.
    if (produit.contains(QStringLiteral("id")) && !produit.value(QStringLiteral("id")).isNull())
        produit.insert(QStringLiteral("id"), pid(produit.value(QStringLiteral("id"))));
    return produit;
}

QCoro::Task<QJsonObject> appeler(bool enLigne, QString action, ChampsFormulaire champs)
{
    // The checks go from the outside in: device mode, transport, HTTP status, JSON, then the
    // script's own status. Each one relies on the previous one having passed, and the first that
    // fails gives the message shown to the user.
    if (!enLigne) throw RefusResto("Mode hors ligne actif");
    champs.prepend({QStringLiteral("action"), action});
    const ReponseApi r = co_await ApiHttp::postUnique(scriptCommandes, champs, std::chrono::seconds(15));
    if (!r.ok) throw RefusResto(messageConnexion().toStdString());
    if (r.statutHttp != 200) throw RefusResto(("HTTP " + QString::number(r.statutHttp)).toStdString());
    if (!r.jsonValide) throw RefusResto((r.erreurJson.isEmpty() ? QStringLiteral("Réponse illisible") : r.erreurJson).toStdString());
    // An answer without a "status" text fails here too, since the missing value reads as an empty
    // string. A refusal with an empty message becomes "Erreur API", so the exception has a text to
    // show.
    if (r.json.value(QStringLiteral("status")).toString() != QLatin1String("success")) {
        const QString m = r.json.value(QStringLiteral("message")).toString();
        throw RefusResto((m.isEmpty() ? QStringLiteral("Erreur API") : m).toStdString());
    }
    co_return r.json;
}

QCoro::Task<Lignes> page(TableCommande t, int numero)
{
    if (t.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("get_produits"),
                                               champsDe("idm", idm(), "id_suc", idSuc(), "page", QString::number(numero), "pageSize", QString::number(taillePage)));
        co_return lignesJson(r.value(QStringLiteral("data")));
    }
    co_await bdd().database();
    // Pages count from 0: numero 2 skips 2 * 20 = 40 rows and gives the 41st to the 60th. The name
    // breaks ties between products with the same stock.
    co_return produitsLocaux({}, {}, QStringLiteral("qte DESC, produit COLLATE NOCASE ASC"), taillePage, numero * taillePage);
}

QCoro::Task<Lignes> rechercher(TableCommande t, QString texte)
{
    if (t.enLigne) {
        const QJsonObject r = co_await appeler(true, QStringLiteral("search_produits"), champsDe("idm", idm(), "id_suc", idSuc(), "query", texte));
        co_return lignesJson(r.value(QStringLiteral("data")));
    }
    co_await bdd().database();
    const QString bas = texte.toLower();
    // The same text serves two patterns: contient selects the rows, debut ranks them.
    const QString contient = QLatin1Char('%') + bas + QLatin1Char('%'), debut = bas + QLatin1Char('%');
    // A code a product gave up, typed whole (its old label), finds that product under its code now.
    const QString actuel = StockService::codeActuel(bdd().db(), idSuc(), idm(), texte);
    // Left null when the code has no successor. In SQL, "barcode = NULL" is not true for any row,
    // so both tests on suivi drop out without a second version of the query.
    const QVariant suivi = actuel != StockService::bcStr(texte) ? QVariant(actuel) : QVariant();
    // Six values for six placeholders: the first three feed the filter, the last three the
    // ranking. With "co" typed, a product named "Coca" ranks 1, one whose barcode starts with "co"
    // ranks 2, and "Choco", which has it further inside, ranks 3; names order the rows within a
    // rank. At most 200 rows come back, from the first.
    co_return produitsLocaux(QStringLiteral(" AND (LOWER(produit) LIKE ? OR LOWER(barcode) LIKE ? OR barcode = ?)"), {contient, contient, suivi, debut, debut, suivi},
                             QStringLiteral("CASE WHEN LOWER(produit) LIKE ? THEN 1 WHEN LOWER(barcode) LIKE ? OR barcode = ? THEN 2 ELSE 3 END, produit COLLATE NOCASE ASC"),
                             200, 0);
}

QCoro::Task<std::optional<QVariantMap>> parCode(TableCommande t, QString code)
{
    if (t.enLigne) {
        Lignes l;
        // Online, a refused or failed search is logged and gives the same empty result as an
        // unknown code, so the caller gets no exception from it.
        try {
            l = co_await rechercher(t, code);
        } catch (const std::exception& e) {
            journal(QStringLiteral("Recherche par code : ") + QString::fromUtf8(e.what()));
            co_return std::nullopt;
        }
        // The search may also return rows that match in another way, so an identical barcode is
        // looked for first, letter case included. Without one, the first row in the server's order
        // is taken.
        for (const auto& p : l)
            if (texteOuVide(p.value(QStringLiteral("barcode"))) == code) co_return p;
        if (l.isEmpty()) co_return std::nullopt;
        co_return l.first();
    }
    co_await bdd().database();
    // A code the product gave up (a menu card or label printed before its change) names the product
    // that holds it now; the table's line is written under the code it holds now.
    const QString actuel = StockService::codeActuel(bdd().db(), idSuc(), idm(), code);
    // When the code has no successor, the text is searched as it was received and not in the form
    // bcStr gives it.
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE barcode = ? AND idm = ? AND id_suc = ? LIMIT 1"),
                                    {actuel == StockService::bcStr(code) ? code : actuel, idm(), idSuc()});
    if (l.isEmpty()) co_return std::nullopt;
    co_return normaliser(l.first());
}

QList<qint64> idsAEnvoyer(const QList<qint64>& ids)
{
    QList<qint64> r;
    QSet<qint64> vus;
    // Zero and negative identifiers go because pid gives 0 for an unreadable one. Example: 5, 0,
    // 5, 3, -1 becomes 5, 3.
    for (qint64 id : ids)
        if (id > 0 && !vus.contains(id)) {
            vus.insert(id);
            r << id;
        }
    return r;
}

QCoro::Task<QHash<qint64, ChiffresProduit>> chiffres(TableCommande t, QList<qint64> ids)
{
    QHash<qint64, ChiffresProduit> r;
    ids = idsAEnvoyer(ids);
    // Nothing left to ask for: this avoids a useless request online and an empty IN list in the
    // local query.
    if (ids.isEmpty()) co_return r;
    if (t.enLigne) {
        QStringList textes;
        for (qint64 id : ids) textes << QString::number(id);
        ChampsFormulaire c = champsTable(t);
        c.append({QStringLiteral("ids"), textes.join(QLatin1Char(','))});
        const QJsonObject o = co_await appeler(true, QStringLiteral("get_ventes_stats_batch"), c);
        // A product the answer does not mention gets no entry in the hash, so callers must read a
        // missing key as nothing on the table.
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) {
            const QVariantMap m = v.toObject().toVariantMap();
            const qint64 id = pid(m.value(QStringLiteral("id_produit")));
            if (id != 0) r.insert(id, {nombre(m.value(QStringLiteral("totalCount"))), nombre(m.value(QStringLiteral("remise"))), nombre(m.value(QStringLiteral("totalMontant")))});
        }
        co_return r;
    }
    co_await bdd().database();
    QStringList marques;
    // The table's key comes first because its placeholder stands before the IN list. Three
    // products make "?,?,?" and four values in all.
    QVariantList args{t.tableid};
    for (qint64 id : ids) {
        marques << QStringLiteral("?");
        args << id;
    }
    // Several pending lines of one product are added together: lines of 2 and 1 units give n = 3.
    // The amount includes tax, since tot_pv does not hold it and tva is added.
    for (const auto& g : bdd().rawQuery(QStringLiteral("SELECT id_produit, SUM(qte) AS n, SUM(remise) AS r, SUM(tot_pv + tva) AS m FROM ventes WHERE status = 3 "
                                                       "AND tableid = ? AND print_resto = 'no' AND id_produit IN (%1) GROUP BY id_produit")
                                            .arg(marques.join(QLatin1Char(','))),
                                        args)) {
        const qint64 id = pid(g.value(QStringLiteral("id_produit")));
        // Same order as in the online branch: units, discount, amount. The initialiser is
        // positional, so both places must change together if the fields of ChiffresProduit do.
        if (id != 0) r.insert(id, {nombre(g.value(QStringLiteral("n"))), nombre(g.value(QStringLiteral("r"))), nombre(g.value(QStringLiteral("m")))});
    }
    co_return r;
}

QCoro::Task<QMap<QString, double>> totaux(TableCommande t)
{
    QMap<QString, double> r;
    if (t.enLigne) {
        const QJsonObject o = co_await appeler(true, QStringLiteral("get_totals_by_devise"), champsTable(t));
        const QJsonObject m = o.value(QStringLiteral("totals")).toObject();
        // Keyed by currency, since amounts of different currencies are not added up. nombre
        // accepts an amount sent as a number or as text, so "1250,5" reads as 1250.5.
        for (auto it = m.begin(); it != m.end(); ++it) r.insert(it.key(), nombre(it.value().toVariant()));
        co_return r;
    }
    co_await bdd().database();
    co_return Panier::totauxParDevise(contexteTable(t.tableid, t.serveur));
}

QCoro::Task<int> nombreLignes(TableCommande t)
{
    if (t.enLigne) {
        const QJsonObject o = co_await appeler(true, QStringLiteral("get_ventes_count"), champsTable(t));
        co_return int(nombre(o.value(QStringLiteral("count")).toVariant()));
    }
    co_await bdd().database();
    co_return Panier::nombreLignes(contexteTable(t.tableid, t.serveur));
}

void purger(const TableCommande& t)
{
    if (!t.enLigne) purgerLignesVides(t.tableid);
}

QCoro::Task<std::optional<double>> ajouter(TableCommande t, QVariantMap produit)
{
    if (!t.enLigne) {
        co_await bdd().database();
        // The cart receives a copy completed with its restaurant category. The discount is set to
        // 0 so that one carried by the product row does not pass to the new unit.
        QVariantMap p = produit;
        p.insert(QStringLiteral("categorie_resto"), categorieResto(produit));
        p.insert(QStringLiteral("remise"), 0.0);
        const ContextePanier c = contexteTable(t.tableid, t.serveur);
        // A line sold by the pack grows by one pack: its pieces, at the line's own pack price.
        double pieces = 1;
        const qint64 id = pid(produit.value(QStringLiteral("id")));
        // The product's open line on this table, the oldest if there are several, tells whether a
        // tap means one piece or one pack.
        const Lignes ligne = bdd().rawQuery(QStringLiteral("SELECT unite_vente FROM ventes WHERE id_produit = ? AND status = '3' AND tableid = ? AND idm = ? "
                                                           "AND id_suc = ? ORDER BY id LIMIT 1"),
                                            {id, t.tableid, c.idm, c.idSuc});
        // Example: on a line sold in packs of 12, one tap adds 12 pieces. The pack size comes from
        // the product row given, then from the local products table; if neither holds a value
        // above 0, the tap adds a single piece.
        if (!ligne.isEmpty() && texteOuVide(ligne.first().value(QStringLiteral("unite_vente"))) == QLatin1String("gros")) {
            // The pack of the product as listed: a client device's products live on the serving device.
            double paquet = nombre(produit.value(QStringLiteral("qte_par_gros")));
            // Written as a negation so that a value that is not a number takes the fallback too.
            // With no product found, value(0) gives an empty map and the size reads as 0.
            if (!(paquet > 0))
                paquet = nombre(bdd().rawQuery(QStringLiteral("SELECT qte_par_gros FROM produits WHERE id = ? LIMIT 1"), {id}).value(0).value(QStringLiteral("qte_par_gros")));
            if (paquet > 0) pieces = paquet;
        }
        co_return Panier::ajouter(p, pieces, c, DroitsVente::depuis(prefs())).nouveauStock;
    }
    const auto& pr = prefs();
    const QDateTime maintenant = Horloge::maintenant();
    const double pv = nombre(produit.value(QStringLiteral("pv"))), pa = nombre(produit.value(QStringLiteral("pa")));
    const QString id = pr.texte(QStringLiteral("id"));
    // Only categorie_resto gets the "no" fallback; id_categorie is sent below as the product holds
    // it, empty or not.
    QString categorie = texteOuVide(produit.value(QStringLiteral("id_categorie")));
    if (categorie.isEmpty()) categorie = QStringLiteral("no");
    // Online, the complete sale line is built here and sent as one object, for a single unit.
    QJsonObject l;
    auto mettre = [&l](const char* k, const QJsonValue& v) { l.insert(QString::fromLatin1(k), v); };
    mettre("produit", texteOuVide(produit.value(QStringLiteral("produit"))));
    mettre("id_produit", pid(produit.value(QStringLiteral("id"))));
    mettre("devise", texteOuVide(produit.value(QStringLiteral("devise"))));
    mettre("pa", pa);
    mettre("pv", pv);
    mettre("mois", maintenant.toString(QStringLiteral("MM")));
    mettre("annee", maintenant.toString(QStringLiteral("yyyy")));
    mettre("id_categorie", QJsonValue::fromVariant(produit.value(QStringLiteral("id_categorie"))));
    mettre("categorie_resto", categorie);
    mettre("facture", id);
    mettre("date_operation", maintenant.toString(QStringLiteral("yyyy-MM-dd")));
    // The tax amount of one unit, not the rate: a price of 2000 with a rate of 16 gives 320.
    mettre("tva", pv * nombre(produit.value(QStringLiteral("tva"))) / 100);
    mettre("user", pr.texte(QStringLiteral("nom")));
    // Status 3 with print_resto "no" below is what the local queries of chiffres read as an open
    // line not yet printed.
    mettre("status", QStringLiteral("3"));
    mettre("idm", idm());
    mettre("id_suc", idSuc());
    mettre("mode_paiement", QStringLiteral("Cash"));
    mettre("operation", QStringLiteral("Sortie"));
    mettre("id_user", pr.texte(QStringLiteral("email")));
    mettre("barcode", texteOuVide(produit.value(QStringLiteral("barcode"))));
    mettre("controle_stock", QStringLiteral("oui"));
    mettre("vente_stock_insuffisant", pr.texte(QStringLiteral("vente_stock_insuffisant"), QStringLiteral("non")));
    mettre("tableid", t.tableid);
    mettre("print_resto", QStringLiteral("no"));
    // A fresh key for each call, by which the line can be named later, as the ticket marking does
    // with its iu values.
    mettre("iu", newIu(id));
    mettre("serveur", t.serveur);
    mettre("nature", texteOuVide(produit.value(QStringLiteral("nature"))));
    mettre("remise", 0.0);
    mettre("qte", 1.0);
    // With a quantity of 1, the totals equal the unit prices. tot_pv leaves the tax out, as that
    // is sent apart in tva.
    mettre("tot_pa", pa);
    mettre("tot_pv", pv);
    mettre("client", QString());
    mettre("tel_client", QString());
    // The unit goes out as a retail sale: a pack of one piece, whose pack price is the piece
    // price.
    mettre("qte_par_gros", 1.0);
    mettre("unite_vente", QStringLiteral("detail"));
    mettre("qte_vente", 1.0);
    mettre("pv_gros", pv);
    mettre("vendre_sans_stock", pr.texte(QStringLiteral("vendre_sans_stock"), QStringLiteral("no")));
    // No table fields are added beside "data", because the line itself already carries idm, id_suc
    // and tableid.
    const QJsonObject r = co_await appeler(true, QStringLiteral("add_vente"), champsDe("data", QString::fromUtf8(QJsonDocument(l).toJson(QJsonDocument::Compact))));
    // No new_stock means the stock is unknown, which must stay distinct from a stock of 0; the
    // caller then has no figure to display.
    if (!r.contains(QStringLiteral("new_stock"))) co_return std::nullopt;
    co_return nombre(r.value(QStringLiteral("new_stock")).toVariant());
}

QCoro::Task<std::optional<double>> modifier(TableCommande t, QVariantMap produit, Panier::Modification m)
{
    const qint64 id = pid(produit.value(QStringLiteral("id")));
    if (!t.enLigne) {
        co_await bdd().database();
        co_return Panier::modifier(id, texteOuVide(produit.value(QStringLiteral("nature"))), m, nombre(produit.value(QStringLiteral("qte"))),
                                   contexteTable(t.tableid, t.serveur), DroitsVente::depuis(prefs()))
            .nouveauStock;
    }
    // The three values go through reel so that large or fractional numbers reach the script in
    // plain notation, for example a price of 2500.5 as "2500.500000".
    ChampsFormulaire c = champsDe("produit_id", QString::number(id), "new_qte", reel(m.quantite), "new_remise", reel(m.remise), "new_pv", reel(m.prix));
    c += champsTable(t);
    c.append({QStringLiteral("apply_gros"), m.gros ? QStringLiteral("1") : QStringLiteral("0")});
    const QJsonObject r = co_await appeler(true, QStringLiteral("update_vente"), c);
    if (!r.contains(QStringLiteral("new_stock"))) co_return std::nullopt;
    co_return nombre(r.value(QStringLiteral("new_stock")).toVariant());
}

QCoro::Task<> supprimer(TableCommande t, QVariantMap ligne)
{
    if (!t.enLigne) {
        co_await bdd().database();
        Panier::supprimerLigne(ligne, contexteTable(t.tableid, t.serveur));
        co_return;
    }
    // Here id is that of the sale line, not of the product, so the map must come from lignes and
    // not from a product list.
    ChampsFormulaire c = champsDe("vente_id", texteOuVide(ligne.value(QStringLiteral("id"))));
    c += champsTable(t);
    c.append({QStringLiteral("nature"), texteOuVide(ligne.value(QStringLiteral("nature")))});
    // The answer holds nothing to read, but the wait matters: a refusal by the server still
    // reaches the caller as a RefusResto.
    co_await appeler(true, QStringLiteral("delete_vente"), c);
}

QCoro::Task<Lignes> lignes(TableCommande t)
{
    if (t.enLigne) {
        const QJsonObject o = co_await appeler(true, QStringLiteral("get_ventes_list"), champsTable(t));
        Lignes r;
        // These rows keep the types the server sent, without normaliser, so a reader should pass
        // their amounts through nombre.
        for (const auto& v : o.value(QStringLiteral("data")).toArray()) r << v.toObject().toVariantMap();
        co_return r;
    }
    co_await bdd().database();
    co_return Panier::lignes(contexteTable(t.tableid, t.serveur));
}

namespace {
// The order screen's reading of the kind's pending units on the server, and its marking of
// what was printed, once by the ticket's key.
PreparationTicket preparationEnLigne(TableCommande t, Ticket genre)
{
    // The captures live in the callable and not in the coroutine's frame, so the callable must
    // outlive the task it returns. Copies of t and genre keep it independent of the screen that
    // started the print.
    return [t, genre]() -> QCoro::Task<CommandeTicket> {
        ChampsFormulaire c = champsTable(t);
        c.append({QStringLiteral("categorie"), codeTicket(genre)});
        const QJsonObject o = co_await appeler(true, QStringLiteral("get_ventes_by_categorie"), c);
        const QJsonArray data = o.value(QStringLiteral("data")).toArray();
        // Thrown before a ticket exists, with its own type so that "nothing to print" can be told
        // apart from a failure.
        if (data.isEmpty()) throw AucuneCommande(("Aucune commande " + codeTicket(genre)).toStdString());
        CommandeTicket ticket = nouveauTicket(genre, t.tableid, t.nomTable, t.serveur, false);
        // Made once per prepared ticket and sent back with the marking, so that the script can
        // recognise a marking it receives again for the same ticket.
        ticket.cle = newIu(QStringLiteral("T"));
        for (const auto& v : data) {
            const QVariantMap l = v.toObject().toVariantMap();
            const double q = nombre(l.value(QStringLiteral("qte"))), pv = nombre(l.value(QStringLiteral("pv")));
            const double total = nombre(l.value(QStringLiteral("total")));
            // A missing or zero total is worked out again from the line: 3 units at 1500 give
            // 4500.
            ajouterArticle(ticket, texteOuVide(l.value(QStringLiteral("produit"))), q, pv, total != 0 ? total : q * pv);
            ticket.remise += nombre(l.value(QStringLiteral("remise")));
            ticket.tva += nombre(l.value(QStringLiteral("tva")));
            // Keeps the quantity as read, not just the line's key. If a line of 2 grows to 3 while
            // the ticket prints, the marking still reports 2 and the third unit can stay pending.
            ticket.prisesEnLigne.append({texteOuVide(l.value(QStringLiteral("iu"))), q});
        }
        co_return ticket;
    };
}

MarquageTicket marquageEnLigne(TableCommande t, Ticket genre)
{
    return [t, genre](CommandeTicket c) -> QCoro::Task<> {
        // Built from what the ticket recorded rather than from a new reading, which could include
        // units added since and absent from the paper.
        QJsonArray imprimes;
        for (const auto& [iu, q] : c.prisesEnLigne) imprimes.append(QJsonObject{{QStringLiteral("iu"), iu}, {QStringLiteral("qte"), q}});
        ChampsFormulaire champs = champsTable(t);
        champs.append({QStringLiteral("categorie"), codeTicket(genre)});
        champs.append({QStringLiteral("imprimes"), QString::fromUtf8(QJsonDocument(imprimes).toJson(QJsonDocument::Compact))});
        champs.append({QStringLiteral("cle"), c.cle});
        // A failed marking is logged and goes no further, so the print does not end in an error
        // for it; the units may then still be pending on the server.
        try {
            co_await appeler(true, QStringLiteral("update_print_resto"), champs);
        } catch (const std::exception& e) {
            journal(QStringLiteral("update_print_resto (online) : ") + QString::fromUtf8(e.what()));
        }
    };
}
}

QCoro::Task<> imprimerTicket(TableCommande t, Ticket genre)
{
    // The two sources differ just in how a ticket is read and how it is marked. Both steps are
    // handed as callables to the function of the same name in the enclosing namespace; its
    // qualified call keeps this overload set out of the lookup.
    PreparationTicket preparer;
    MarquageTicket marquer;
    if (t.enLigne) {
        preparer = preparationEnLigne(t, genre);
        marquer = marquageEnLigne(t, genre);
    } else {
        preparer = [t, genre]() -> QCoro::Task<CommandeTicket> { co_return preparerTicketParCode(genre, t.tableid, t.nomTable, t.serveur); };
        // The local marking is synchronous; the coroutine form gives it the same signature as the
        // online one.
        marquer = [](CommandeTicket c) -> QCoro::Task<> {
            marquerTicket(c);
            co_return;
        };
    }
    // Built before the wait: g++ 12 may destroy twice a temporary made inside a co_await expression.
    QCoro::Task<> tache = restaurant::imprimerTicket(genre, std::move(preparer), std::move(marquer));
    co_await std::move(tache);
}

QCoro::Task<QByteArray> addition(TableCommande t)
{
    if (!t.enLigne) {
        co_await bdd().database();
        co_return additionPdf(t.tableid, t.nomTable, t.serveur);
    }
    Lignes l = co_await lignes(t);
    // The bill is built from the "total" field of each row, which is set here to the line's amount
    // before tax, replacing any value the server sent under that name.
    for (auto& x : l) x.insert(QStringLiteral("total"), x.value(QStringLiteral("tot_pv")));
    co_return additionPdf(l, t.nomTable, t.serveur);
}
}
