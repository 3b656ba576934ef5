// The table orders script of the restaurant's tables and order screens. It works on the same
// row store as the till's script: one open cart per table (`ventes` rows with status "3" keyed by
// `tableid`), which the checkout's script reads too. A line's `iu` is applied once, a ticket
// marking's `cle` once, and a table with open lines is never deleted.
#include "scripts_caisse_resto.h"
#include "scripts_factures.h"
#include "restaurant/rapport_ventes_serveur.h"
#include "serveur_demo.h"
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace demo {

namespace ventes_resto_mobile {

using namespace caisse_resto;

// The most stocked products come first, then the names without regard to case. The sort is stable,
// so products equal on both keep the store's order and the pages cut from this list stay
// consistent with each other.
QList<QVariantMap> produitsEnVente(ServeurDemo& s, const QString& idm, const QString& suc)
{
    QList<QVariantMap> l;
    for (const auto& p : vivantes(s, QStringLiteral("produits"), idm, suc))
        if (texte(p.value("nature")) != QLatin1String("Consommable")) l << p;
    std::stable_sort(l.begin(), l.end(), [](const QVariantMap& a, const QVariantMap& b) {
        const double qa = nombre(a.value("qte")), qb = nombre(b.value("qte"));
        if (qa != qb) return qa > qb;
        return texte(a.value("produit")).compare(texte(b.value("produit")), Qt::CaseInsensitive) < 0;
    });
    return l;
}

// Names beginning with the text first, then barcodes beginning with it, then the other matches.
QList<QVariantMap> rechercher(ServeurDemo& s, const QString& idm, const QString& suc, const QString& texteCherche)
{
    const QString q = texteCherche.toLower();
    QList<QPair<int, QVariantMap>> trouves;
    for (const auto& p : produitsEnVente(s, idm, suc)) {
        // Both sides are lowered, so the search ignores case. A product that matches by name and
        // by barcode appears once, under its better rank.
        const QString nom = texte(p.value("produit")).toLower(), code = texte(p.value("barcode")).toLower();
        if (!nom.contains(q) && !code.contains(q)) continue;
        trouves.append({nom.startsWith(q) ? 1 : code.startsWith(q) ? 2 : 3, p});
    }
    std::stable_sort(trouves.begin(), trouves.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return texte(a.second.value("produit")).compare(texte(b.second.value("produit")), Qt::CaseInsensitive) < 0;
    });
    QList<QVariantMap> r;
    // The cut to 200 comes after the sort, so it is the weakest matches that are dropped.
    for (const auto& t : trouves.mid(0, 200)) r << t.second;
    return r;
}

// A stamp of the branch's tables and open carts: it changes whenever one of them does.
QString version(ServeurDemo& s, const QString& idm, const QString& suc)
{
    // The rows' whole content goes into the hash, so a renamed table, a changed quantity or a line
    // that leaves status "3" gives another stamp. QJsonObject keeps its keys sorted, so an
    // unchanged row gives the same bytes each time. The first 16 hexadecimal digits are kept.
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const auto& t : vivantes(s, QStringLiteral("tbl"), idm, suc)) h.addData(QJsonDocument(QJsonObject::fromVariantMap(t)).toJson(QJsonDocument::Compact));
    // With no branch given, the open lines of all the merchant's branches are counted.
    for (const auto& l : lignes_recues::lire(s, QStringLiteral("ventes"), idm))
        if (texte(l.value("status")) == QLatin1String("3") && (suc.isEmpty() || texte(l.value("id_suc")) == suc))
            h.addData(QJsonDocument(QJsonObject::fromVariantMap(l)).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(h.result().toHex().left(16));
}

// Moves the product's stock by `delta` pieces when it is held to its stock; gives the new stock.
std::optional<double> bougerStock(ServeurDemo& s, const QString& idm, const QString& idProduit, double delta)
{
    // A sale passes a negative `delta` and a return a positive one. There is no floor at zero: 10
    // pieces moved by -12 give -2. An unknown product, or one whose nature isn't "Produit", is
    // left alone and gives no value, so callers leave `new_stock` out of their answer.
    QVariantMap p = produitParId(s, idm, idProduit);
    if (p.isEmpty() || texte(p.value("nature")) != QLatin1String("Produit")) return std::nullopt;
    p["qte"] = nombre(p.value("qte")) + delta;
    ecrire(s, QStringLiteral("produits"), idm, p);
    return nombre(p.value("qte"));
}

// The cart may hold several rows for one product. Both callers rewrite the first row and give the
// others status "1".
QList<QVariantMap> lignesProduit(ServeurDemo& s, const QString& idm, const QString& suc, const QString& tableid, const QString& idProduit)
{
    QList<QVariantMap> r;
    for (const auto& l : panier(s, idm, suc, tableid))
        if (texte(l.value("id_produit")) == idProduit) r << l;
    return r;
}

// The merchant, branch and table are read from the line in `data` and not from the request's own
// fields, which is why `repondre` calls this before it checks `idm`.
Reponse ajouterVente(ServeurDemo& s, const Requete& r)
{
    const QVariantMap d = QJsonDocument::fromJson(r.champ(QStringLiteral("data")).toUtf8()).object().toVariantMap();
    const QString idm = texte(d.value("idm")), suc = texte(d.value("id_suc")), iu = texte(d.value("iu")), tableid = texte(d.value("tableid"));
    if (idm.isEmpty() || iu.isEmpty() || tableid.isEmpty()) return Reponse::erreur(QStringLiteral("Données de vente incomplètes"));
    // The key is only looked up here and is recorded after the rows are written. A sale refused
    // below for lack of stock can therefore be sent again with the same `iu`.
    if (dejaVu(s, QStringLiteral("ligne|") + iu)) return succes({{"message", QStringLiteral("Déjà enregistrée")}});
    const QString idProduit = texte(d.value("id_produit"));
    const QVariantMap produit = produitParId(s, idm, idProduit);
    // Either flag on the line lifts the stock check. Without them, a "Produit" whose stock is 0 or
    // less is refused.
    const bool libre = texte(d.value("vendre_sans_stock")) == QLatin1String("oui") || texte(d.value("vente_stock_insuffisant")) == QLatin1String("oui");
    if (texte(d.value("nature")) == QLatin1String("Produit") && !libre && !produit.isEmpty() && !(nombre(produit.value("qte")) > 0))
        return Reponse::erreur(QStringLiteral("Stock insuffisant pour cette vente."));
    const auto existantes = lignesProduit(s, idm, suc, tableid, idProduit);
    double pieces = 1;
    if (existantes.isEmpty()) {
        ecrire(s, QStringLiteral("ventes"), idm, d);
    } else {
        // One more unit of the line's own unit, at the line's own price and tax, on its stored quantity.
        QVariantMap l = existantes.first();
        const bool gros = texte(l.value("unite_vente")) == QLatin1String("gros");
        // Two meanings share one name: on a product `qte_par_gros` is the pack size, while on a
        // cart line it is the number of pieces still to be printed. The pack size must therefore
        // be read from the product; it counts as at least 1.
        const double parPaquet = gros ? std::max(1.0, nombre(produit.value("qte_par_gros"))) : 1.0;
        pieces = parPaquet;
        const double vendu = nombre(l.value("qte_vente")) + 1, enPieces = nombre(l.value("qte")) + parPaquet;
        const double pvUnite = gros ? nombre(l.value("pv_gros")) : nombre(l.value("pv"));
        // The tax of one unit is drawn from the line itself, so a later change of the product's
        // rate doesn't touch it: 90 for 3 units gives 30. A line with no units gives 0 instead of
        // a division by zero.
        const double tvaUnite = nombre(l.value("qte_vente")) > 0 ? nombre(l.value("tva")) / nombre(l.value("qte_vente")) : 0;
        // Cost is kept per piece, unlike price and tax, which are per unit sold: a `tot_pa` of 600
        // for 12 pieces gives 50, and one more pack of 6 adds 300.
        const double paUnite = nombre(l.value("qte")) > 0 ? nombre(l.value("tot_pa")) / nombre(l.value("qte")) : nombre(l.value("pa"));
        double attente = 0;
        for (const auto& e : existantes) attente += nombre(e.value("qte_par_gros"));
        for (int i = 1; i < existantes.size(); ++i) {
            QVariantMap e = existantes.at(i);
            l["qte"] = nombre(l.value("qte")) + nombre(e.value("qte"));
            e["status"] = QStringLiteral("1");
            ecrire(s, QStringLiteral("ventes"), idm, e);
        }
        l["qte"] = enPieces;
        l["qte_vente"] = vendu;
        // The added unit hasn't been printed, so it joins the pending pieces: 2 pending and a pack
        // of 6 make 8.
        l["qte_par_gros"] = attente + parPaquet;
        // Totals grow by one unit and aren't recomputed: 2 units at 500 with a tax of 180 become
        // 1500 and 270.
        l["tot_pv"] = nombre(l.value("tot_pv")) + pvUnite;
        l["tot_pa"] = nombre(l.value("tot_pa")) + paUnite * parPaquet;
        l["tva"] = nombre(l.value("tva")) + tvaUnite;
        l["date_operation"] = texte(d.value("date_operation"));
        ecrire(s, QStringLiteral("ventes"), idm, l);
    }
    // Recorded only now that the line is stored, so that a key marked as seen stands for a line
    // that was kept.
    premiereFois(s, QStringLiteral("ligne|") + iu);
    QJsonObject plus;
    if (const auto st = bougerStock(s, idm, idProduit, -pieces)) plus.insert(QStringLiteral("new_stock"), *st);
    return succes(plus);
}

// The product's line rewritten from the editor: the pieces already sent stay sent.
Reponse modifierVente(ServeurDemo& s, const Requete& r, const QString& idm, const QString& suc, const QString& tableid)
{
    // The edit gives final figures, not differences: the quantity, price and discount per unit
    // replace what the product's lines held.
    const QString idProduit = r.champ(QStringLiteral("produit_id"));
    const auto existantes = lignesProduit(s, idm, suc, tableid, idProduit);
    if (existantes.isEmpty()) return Reponse::erreur(QStringLiteral("Ligne introuvable."));
    const QVariantMap produit = produitParId(s, idm, idProduit);
    const bool gros = r.champ(QStringLiteral("apply_gros")) == QLatin1String("1");
    const double vendu = nombre(r.champ(QStringLiteral("new_qte"))), prix = nombre(r.champ(QStringLiteral("new_pv")));
    const double remise = nombre(r.champ(QStringLiteral("new_remise")));
    const double parPaquet = gros ? std::max(1.0, nombre(produit.value("qte_par_gros"))) : 1.0;
    const double pieces = vendu * parPaquet;
    // Both sums run over all the product's rows, because the duplicates are closed below and their
    // pieces must still count in the stock and in what was sent.
    double avant = 0, attente = 0;
    for (const auto& e : existantes) {
        avant += nombre(e.value("qte"));
        attente += nombre(e.value("qte_par_gros"));
    }
    // Pieces held less pieces pending gives what the kitchen already has: 5 held with 2 pending
    // means 3 sent.
    const double envoyes = std::max(0.0, avant - attente);
    QVariantMap l = existantes.first();
    for (int i = 1; i < existantes.size(); ++i) {
        QVariantMap e = existantes.at(i);
        e["status"] = QStringLiteral("1");
        ecrire(s, QStringLiteral("ventes"), idm, e);
    }
    const double tauxTva = nombre(produit.value("tva"));
    // A quantity of 0, below 0 or not a number deletes the line by its status, and the row itself
    // stays in the store.
    if (!(vendu > 0)) {
        l["status"] = QStringLiteral("1");
    } else {
        l["qte"] = pieces;
        l["qte_vente"] = vendu;
        l["unite_vente"] = gros ? QStringLiteral("gros") : QStringLiteral("detail");
        // The price goes into the field of the unit in use, the same one `ajouterVente` reads when
        // it adds another unit to this line.
        if (gros) l["pv_gros"] = prix;
        else l["pv"] = prix;
        l["tot_pv"] = prix * vendu;
        // `pa` is a cost per piece, so it is multiplied by pieces, while price, discount and tax
        // follow the units sold. For 2 packs of 6 that is 12 times the cost but 2 times the price.
        l["tot_pa"] = nombre(l.value("pa")) * pieces;
        l["remise"] = remise * vendu;
        l["tva"] = prix * vendu * tauxTva / 100;
        // Only what goes beyond the sent pieces is left to print. With 3 sent, an edit to 7 leaves
        // 4 pending, and an edit to 2 leaves 0 and not -1.
        l["qte_par_gros"] = std::max(0.0, pieces - envoyes);
        // Back to "no", the line counts again in `get_ventes_stats_batch`, which skips the others.
        l["print_resto"] = QStringLiteral("no");
    }
    ecrire(s, QStringLiteral("ventes"), idm, l);
    QJsonObject plus{{"devise", texte(l.value("devise"))},
                     {"new_total_montant", vendu > 0 ? nombre(l.value("tot_pv")) + nombre(l.value("tva")) : 0.0},
                     {"new_total_remise", vendu > 0 ? nombre(l.value("remise")) : 0.0}};
    // The stock moves by the difference between old and new: from 5 pieces to 7 it loses 2, and
    // when the line is removed it gets its 5 back.
    if (const auto st = bougerStock(s, idm, idProduit, avant - (vendu > 0 ? pieces : 0))) plus.insert(QStringLiteral("new_stock"), *st);
    return succes(plus);
}

// The table's lines of one ticket kind with a pending quantity, each with its key and the
// amount of the pending pieces taken pro rata from the line's own total.
Reponse lignesCategorie(ServeurDemo& s, const QString& idm, const QString& suc, const QString& tableid, const QString& categorie)
{
    QJsonArray data;
    for (const auto& l : panier(s, idm, suc, tableid)) {
        if (texte(l.value("categorie_resto")) != categorie) continue;
        const double q = nombre(l.value("qte_par_gros")), qte = nombre(l.value("qte"));
        if (!(q > 0)) continue;
        // With 2 pieces pending out of 5 the share is 0.4, so a line total of 1000 shows 400 on
        // the ticket. Discount and tax are cut the same way. A line without pieces gives its full
        // amounts, which avoids a division by zero.
        const double part = qte > 0 ? q / qte : 1;
        // The `iu` goes out with each line so that the caller can name it again in `imprimes` when
        // it marks the ticket as printed.
        data.append(QJsonObject{{"iu", texte(l.value("iu"))}, {"produit", texte(l.value("produit"))}, {"qte", q}, {"pv", nombre(l.value("pv"))},
                                {"total", nombre(l.value("tot_pv")) * part}, {"remise", nombre(l.value("remise")) * part},
                                {"tva", nombre(l.value("tva")) * part}});
    }
    return succes({{"data", data}});
}

// Lowers only the quantities the printed ticket carried (`imprimes`: line keys and pieces), once per `cle`.
Reponse marquerImpression(ServeurDemo& s, const Requete& r, const QString& idm, const QString& suc, const QString& tableid)
{
    const QString cle = r.champ(QStringLiteral("cle"));
    // A repeat must stop here: lowering the pending pieces a second time would hide pieces added
    // since the ticket. A request without `cle` has no such guard and is applied as it comes.
    if (!cle.isEmpty() && dejaVu(s, QStringLiteral("marque|") + cle)) return succes({{"message", QStringLiteral("Déjà marqué")}});
    QMap<QString, double> imprimes;
    // What counts is whether the field is present, not what it holds. A list that is sent but
    // empty marks no line, while a request without the field clears all the pending pieces of that
    // ticket kind.
    const bool liste = r.champs.contains(QStringLiteral("imprimes"));
    // Quantities given twice for one line key are added together.
    for (const auto& v : QJsonDocument::fromJson(r.champ(QStringLiteral("imprimes")).toUtf8()).array())
        imprimes[v.toObject().value("iu").toString()] += v.toObject().value("qte").toDouble();
    const QString categorie = r.champ(QStringLiteral("categorie"));
    for (auto l : panier(s, idm, suc, tableid)) {
        if (texte(l.value("categorie_resto")) != categorie) continue;
        const QString iu = texte(l.value("iu"));
        if (liste && !imprimes.contains(iu)) continue;
        const double pris = liste ? imprimes.value(iu) : nombre(l.value("qte_par_gros"));
        // Subtracting, rather than setting to 0, keeps what was ordered while the ticket was
        // printing: 5 pending less 3 printed leaves 2 for the next one.
        l["qte_par_gros"] = std::max(0.0, nombre(l.value("qte_par_gros")) - pris);
        l["print_resto"] = QStringLiteral("ok");
        ecrire(s, QStringLiteral("ventes"), idm, l);
    }
    // The key is recorded once the lines are written, so an interrupted marking isn't taken for a
    // finished one.
    if (!cle.isEmpty()) premiereFois(s, QStringLiteral("marque|") + cle);
    return succes();
}

// The last step of the dispatch: `repondre` hands over here the actions it doesn't know, and a
// name unknown here too is answered as an error.
Reponse repondreTables(const Requete& r, ServeurDemo& s, const QString& action, const QString& idm, const QString& suc)
{
    if (action == QLatin1String("get_tables_version")) return succes({{"version", version(s, idm, suc)}});
    if (action == QLatin1String("get_tables")) {
        QJsonArray a;
        for (const auto& t : vivantes(s, QStringLiteral("tbl"), idm, suc)) a.append(tableJson(t));
        return succes({{"data", a}});
    }
    if (action == QLatin1String("get_total_amount")) {
        double t = 0;
        for (const auto& l : panier(s, idm, suc, r.champ(QStringLiteral("table_iu")))) t += ttcLigne(l);
        return succes({{"total", t}});
    }
    if (action == QLatin1String("get_serveurs")) return succes({{"data", versTableau(vivantes(s, QStringLiteral("serveurs"), idm, suc))}});
    if (action == QLatin1String("add_table")) {
        const QString nom = r.champ(QStringLiteral("nom_tbl")), iu = r.champ(QStringLiteral("iu"));
        if (iu.isEmpty()) return Reponse::erreur(QStringLiteral("Clé de table manquante."));
        // The key is tested before the name. A table sent again would otherwise meet its own name
        // in the loop below and be refused as a duplicate.
        if (tableParId(s, idm, iu)) return succes({{"message", QStringLiteral("Table déjà ajoutée")}});
        for (const auto& t : vivantes(s, QStringLiteral("tbl"), idm, suc))
            if (texte(t.value("nom_tbl")) == nom) return Reponse::erreur(QStringLiteral("Table \"") + nom + QStringLiteral("\" existe déjà."));
        ecrire(s, QStringLiteral("tbl"), idm, {{"nom_tbl", nom}, {"iu", iu}, {"idm", idm}, {"id_suc", suc}, {"status", "0"}, {"etat", "ok"}, {"serveur", "no"}});
        return succes();
    }
    return Reponse::erreur(QStringLiteral("Action inconnue"));
}

// Actions that name a table by its row id only: the table is looked for among the merchant's
// tables of every branch the store holds.
Reponse repondreParId(const Requete& r, ServeurDemo& s, const QString& action)
{
    // The row id is the table's `iu`, but the request carries it under another field name when the
    // waiter is changed.
    const QString id = r.champ(action == QLatin1String("update_serveur_table") ? QStringLiteral("table_id") : QStringLiteral("id"));
    const QString idm = r.champ(QStringLiteral("idm"));
    std::optional<QVariantMap> t;
    for (const auto& l : lignes_recues::lire(s, QStringLiteral("tbl"), idm))
        if (texte(l.value("iu")) == id) t = l;
    if (!t) return Reponse::erreur(QStringLiteral("Table introuvable."));
    if (action == QLatin1String("update_table")) (*t)["nom_tbl"] = r.champ(QStringLiteral("nom_tbl"));
    else if (action == QLatin1String("update_serveur_table")) (*t)["serveur"] = r.champ(QStringLiteral("serveur"));
    else {
        // This branch is `delete_table`, the one action left of the three that `repondre` sends
        // here. The branch comes from the table's own row, since the search above wasn't limited
        // to one. The row is kept with status "1".
        if (!panier(s, idm, texte(t->value("id_suc")), id).isEmpty()) return Reponse::erreur(QStringLiteral("Cette table a une commande en cours."));
        (*t)["status"] = QStringLiteral("1");
    }
    ecrire(s, QStringLiteral("tbl"), idm, *t);
    return succes();
}

Reponse repondre(const Requete& r, ServeurDemo& s)
{
    const QString action = r.champ(QStringLiteral("action"));
    // These first actions leave before the common fields are read: a sale carries its merchant
    // inside `data`, and the others name the table by a field other than `table_iu`.
    if (action == QLatin1String("add_vente")) return ajouterVente(s, r);
    if (action == QLatin1String("update_table") || action == QLatin1String("delete_table") || action == QLatin1String("update_serveur_table"))
        return repondreParId(r, s, action);
    const QString idm = r.champ(QStringLiteral("idm")), suc = r.champ(QStringLiteral("id_suc")), tableid = r.champ(QStringLiteral("table_iu"));
    if (idm.isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    if (action == QLatin1String("get_produits")) {
        // Pages count from zero: page 2 of 20 products starts at the 41st. A missing or unreadable
        // size becomes 1, and a page past the end gives an empty list.
        const int page = r.champ(QStringLiteral("page")).toInt(), taille = std::max(1, r.champ(QStringLiteral("pageSize")).toInt());
        return succes({{"data", versTableau(produitsEnVente(s, idm, suc).mid(page * taille, taille))}});
    }
    if (action == QLatin1String("search_produits")) return succes({{"data", versTableau(rechercher(s, idm, suc, r.champ(QStringLiteral("query"))))}});
    if (action == QLatin1String("get_ventes_stats_batch")) {
        const QStringList liste = r.champ(QStringLiteral("ids")).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const QSet<QString> ids(liste.begin(), liste.end());
        QMap<QString, QVariantMap> parProduit;
        for (const auto& l : panier(s, idm, suc, tableid)) {
            const QString id = texte(l.value("id_produit"));
            // Only lines marked "no" are summed: an edit sets that mark and a printed ticket
            // replaces it with "ok". A product with no such line is absent from the answer.
            if (!ids.contains(id) || texte(l.value("print_resto")) != QLatin1String("no")) continue;
            QVariantMap& st = parProduit[id];
            st["id_produit"] = id;
            st["totalCount"] = nombre(st.value("totalCount")) + nombre(l.value("qte"));
            st["remise"] = nombre(st.value("remise")) + nombre(l.value("remise"));
            st["totalMontant"] = nombre(st.value("totalMontant")) + nombre(l.value("tot_pv")) + nombre(l.value("tva"));
        }
        return succes({{"data", versTableau(parProduit.values())}});
    }
    if (action == QLatin1String("get_totals_by_devise")) {
        QJsonObject t;
        for (const auto& l : panier(s, idm, suc, tableid)) {
            const QString d = texte(l.value("devise"));
            t[d] = t.value(d).toDouble() + ttcLigne(l);
        }
        return succes({{"totals", t}});
    }
    if (action == QLatin1String("get_ventes_count")) {
        int n = 0;
        // The comparison adds 1 or 0, so this counts lines and not pieces.
        for (const auto& l : panier(s, idm, suc, tableid)) n += nombre(l.value("qte")) > 0;
        return succes({{"count", n}});
    }
    if (action == QLatin1String("get_ventes_list")) {
        QJsonArray a;
        for (auto l : panier(s, idm, suc, tableid)) {
            // The row key takes the place of `id` because `delete_vente` compares the `vente_id`
            // it receives with `iu`.
            l["id"] = texte(l.value("iu"));
            a.append(QJsonObject::fromVariantMap(l));
        }
        return succes({{"data", a}});
    }
    if (action == QLatin1String("get_ventes_by_categorie")) return lignesCategorie(s, idm, suc, tableid, r.champ(QStringLiteral("categorie")));
    if (action == QLatin1String("update_print_resto")) return marquerImpression(s, r, idm, suc, tableid);
    if (action == QLatin1String("update_vente")) return modifierVente(s, r, idm, suc, tableid);
    if (action == QLatin1String("delete_vente")) {
        for (auto l : panier(s, idm, suc, tableid))
            if (texte(l.value("iu")) == r.champ(QStringLiteral("vente_id"))) {
                // The line is closed by its status and its pieces return to the stock. A key that
                // isn't in the cart changes nothing and still gets a success, so a repeated
                // deletion isn't an error.
                l["status"] = QStringLiteral("1");
                ecrire(s, QStringLiteral("ventes"), idm, l);
                bougerStock(s, idm, texte(l.value("id_produit")), nombre(l.value("qte")));
            }
        return succes();
    }
    return repondreTables(r, s, action, idm, suc);
}

// The paid lines of the branch within [date_debut, date_fin), as the sales-per-waiter report reads them.
zolt::Lignes ventesPayees(ServeurDemo& s, const Requete& r)
{
    const QString suc = r.champ(QStringLiteral("id_suc")), debut = r.champ(QStringLiteral("date_debut")), fin = r.champ(QStringLiteral("date_fin"));
    zolt::Lignes l;
    for (const auto& v : lignes_recues::lire(s, QStringLiteral("ventes"), r.champ(QStringLiteral("idm")))) {
        // The dates are compared as text, which follows the calendar as long as they are written
        // year first with leading zeros. The end is excluded: for the whole of January, `date_fin`
        // is the first of February.
        const QString date = texte(v.value("date_operation"));
        if (texte(v.value("status")) == QLatin1String("0") && texte(v.value("id_suc")) == suc && date >= debut && date < fin) l << v;
    }
    // The stable sort groups the lines by waiter and keeps the store's order within each.
    std::stable_sort(l.begin(), l.end(), [](const QVariantMap& a, const QVariantMap& b) { return texte(a.value("serveur")) < texte(b.value("serveur")); });
    return l;
}

// The summary and the detail below both start from `ventesPayees`, so for the same period they
// rest on the same lines.
Reponse rapportServeurs(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    return succes({{"data", versTableau(zolt::RapportVentesServeur::synthese(ventesPayees(s, r)))}});
}

Reponse ventesServeur(const Requete& r, ServeurDemo& s)
{
    if (r.champ(QStringLiteral("idm")).isEmpty()) return Reponse::erreur(QStringLiteral("Identifiant du marchand manquant."));
    return succes({{"data", versTableau(zolt::RapportVentesServeur::detail(ventesPayees(s, r), r.champ(QStringLiteral("serveur"))))}});
}

// The two reports share one path and are told apart by their action, while the orders script takes
// its whole path and does its own dispatch in `repondre`.
const Inscription inscription([](ServeurDemo& s) {
    s.route(QStringLiteral("/zolt/mob/api_ventes_resto_mobile.php"), repondre);
    s.routeAction(QStringLiteral("/zolt/mob/api_rapport_ventes.php"), QStringLiteral("get_rapport_serveurs"), rapportServeurs);
    s.routeAction(QStringLiteral("/zolt/mob/api_rapport_ventes.php"), QStringLiteral("get_ventes_serveur"), ventesServeur);
});
}
}
