/*
 * Manages the open cart, which is the set of rows in ventes with status '3' for one idm, one
 * id_suc and either a user or a table. Adding, editing and removing each run in one transaction:
 * the stock preparation comes first, then the line changes, then the stock recomputation, so that
 * lines and stock move together. Products followed by lot are split into parts, with one line per
 * lot. The reading methods reuse the same cart condition as the writes, so totals, counts and
 * listings cover the same rows. The synchronisation service is notified only after the transaction
 * call has returned.
 */
#include "ventes/panier.h"

#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_store.h"
#include "services/stock_service.h"

#include <QDateTime>
#include <cmath>
#include <stdexcept>

namespace zolt {

namespace {
const QString oui = QStringLiteral("oui");

// Turns a null or invalid value into an empty string, so that comparisons and inserted columns get
// text.
QString panierTexte(const QVariant& v) { return v.isNull() || !v.isValid() ? QString() : v.toString(); }

// The open cart's key: the user's own lines, or a table's.
QString panierCle(const ContextePanier& c)
{
    // A table's cart is found by the table alone, whichever user opened it. A user's cart must
    // leave out table lines, and COALESCE is needed because a NULL tableid would fail a plain
    // comparison with ''.
    return c.parTable() ? QStringLiteral("tableid = ?") : QStringLiteral("facture = ? AND COALESCE(tableid, '') = ''");
}
QString panierValeurCle(const ContextePanier& c) { return c.parTable() ? c.tableid : c.facture; }
// The condition and arguments that select the cart's open lines (of one product).
QString panierOuvert(const ContextePanier& c) { return QStringLiteral("status = '3' AND idm = ? AND id_suc = ? AND ") + panierCle(c); }
// The values follow the order of the question marks in panierOuvert: idm, id_suc, then the cart
// key. A change to one has to be made in the other.
QVariantList panierOuvertArgs(const ContextePanier& c) { return {c.idm, c.idSuc, panierValeurCle(c)}; }
QString panierCondition(const ContextePanier& c) { return QStringLiteral("id_produit = ? AND ") + panierOuvert(c); }
// The product identifier goes first because panierCondition places its marker ahead of the cart's.
QVariantList panierArgs(qint64 id, const ContextePanier& c) { return QVariantList{id} + panierOuvertArgs(c); }

void panierDateDuJour(QVariantMap& l)
{
    // The clock is read once, so month, year and date agree even when midnight passes during the
    // call.
    const QDateTime m = Horloge::maintenant();
    l.insert(QStringLiteral("mois"), m.toString(QStringLiteral("MM")));
    l.insert(QStringLiteral("annee"), m.toString(QStringLiteral("yyyy")));
    l.insert(QStringLiteral("date_operation"), m.toString(QStringLiteral("yyyy-MM-dd")));
}

// Grows a line found in the cart by a pieces, in the line's own unit and at its own prices: its
// quantity sold and every amount follow the pieces in proportion.
QVariantMap panierCroissance(const QVariantMap& ligne, const QVariantMap& produit, double a, bool parTable)
{
    const double p0 = Panier::nombre(ligne.value("qte"));
    const double p1 = p0 + a;
    QVariantMap v;
    v.insert(QStringLiteral("qte"), p1);
    v.insert(QStringLiteral("etat"), QStringLiteral("no"));
    // A table's line counts the units still to send on an order ticket.
    if (parTable) v.insert(QStringLiteral("qte_par_gros"), std::floor(Panier::nombre(ligne.value("qte_par_gros"))) + a);
    if (p0 > 0) {
        // The ratio keeps the line's own unit and any price changed by the editor. For example, a
        // line of 12 pieces sold as 1 pack that receives 6 more gives k = 18 / 12 = 1.5, so 1.5
        // packs, and a tot_pv of 500 becomes 750.
        const double k = p1 / p0;
        // A line with no qte_vente is taken as sold by the piece.
        const double qv0 = ligne.value("qte_vente").isNull() ? p0 : Panier::nombre(ligne.value("qte_vente"));
        v.insert(QStringLiteral("qte_vente"), qv0 * k);
        for (const char* col : {"remise", "tot_pa", "tot_pv", "tva"})
            v.insert(QString::fromLatin1(col), Panier::nombre(ligne.value(col)) * k);
        return v;
    }
    // A line left at zero has no proportion to follow: its own unit price and unit decide.
    const double n = parTable ? Panier::nombre(produit.value("qte_par_gros")) : Panier::nombre(ligne.value("qte_par_gros"));
    // For a table the pack size comes from the product, since the line's own qte_par_gros holds
    // pending units there. With a pack of 12, a "gros" line brought from 0 to 6 pieces sells 0.5
    // pack; without a positive pack size the count stays in pieces.
    const bool gros = panierTexte(ligne.value("unite_vente")) == QLatin1String("gros") && n > 0;
    const double qv = gros ? p1 / n : p1;
    const double pv = Panier::nombre(ligne.value("pv"));
    v.insert(QStringLiteral("qte_vente"), qv);
    v.insert(QStringLiteral("remise"), Panier::nombre(produit.value("remise")) * qv);
    v.insert(QStringLiteral("tot_pa"), Panier::nombre(ligne.value("pa")) * qv);
    v.insert(QStringLiteral("tot_pv"), pv * qv);
    // The product's tva is a percentage of the line's price: a rate of 16 on a price of 200 for
    // 0.5 unit gives 16.
    v.insert(QStringLiteral("tva"), Panier::nombre(produit.value("tva")) * pv / 100 * qv);
    return v;
}
}

ContextePanier ContextePanier::depuis(const PreferencesStore& p)
{
    // The values are matched by position, so their order here must follow what ContextePanier
    // expects.
    return {p.texte(QStringLiteral("idm")), p.texte(QStringLiteral("idsuc")), p.texte(QStringLiteral("id")),
            p.texte(QStringLiteral("nom")), p.texte(QStringLiteral("email"))};
}

DroitsVente DroitsVente::depuis(const PreferencesStore& p)
{
    // A right is granted only by the exact text "oui"; a missing or differently written preference
    // leaves it off.
    DroitsVente d;
    d.sansStock = p.texte(QStringLiteral("vendre_sans_stock")) == oui;
    d.stockInsuffisant = p.texte(QStringLiteral("vente_stock_insuffisant")) == oui;
    d.expiration = p.texte(QStringLiteral("gerer_les_produits_avec_date_expiration")) == oui;
    d.modifierPrix = p.texte(QStringLiteral("modifier_vente")) == oui;
    d.ordreLots = p.texte(QStringLiteral("ordre_lots_vente"), QStringLiteral("croissant"));
    return d;
}

// Uses the stock service's own conversion, so cart and stock read a stored number the same way.
double Panier::nombre(const QVariant& v) { return StockService::_toDouble(v); }

qint64 Panier::identifiant(const QVariant& v)
{
    // Returns -1 when there is no usable identifier, which callers detect with a test for a
    // negative value.
    if (!v.isValid() || v.isNull()) return -1;
    bool ok = false;
    const qint64 i = v.toString().trimmed().toLongLong(&ok);
    if (ok) return i;
    // Accepts a whole number stored as a decimal: "12.0" gives 12, while "12.5" gives -1.
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok && d == double(qint64(d)) ? qint64(d) : -1;
}

// Builds a complete cart line for q pieces at the product's retail price, without touching the
// database. Discount and tax are totals for the line, and tot_pv excludes both: with pv 50, a tva
// of 16 and q = 3, tot_pv is 150 and tva is 24. Both ajouter and modifier start from this line and
// then overwrite what differs.
QVariantMap Panier::ligneDeBase(const QVariantMap& produit, double q, const ContextePanier& c, const DroitsVente& d)
{
    const double pa = nombre(produit.value("pa")), pv = nombre(produit.value("pv"));
    QVariantMap l;
    l.insert(QStringLiteral("produit"), panierTexte(produit.value("produit")));
    l.insert(QStringLiteral("id_produit"), identifiant(produit.value("id")));
    l.insert(QStringLiteral("qte"), q);
    l.insert(QStringLiteral("qte_vente"), q);
    l.insert(QStringLiteral("pa"), pa);
    l.insert(QStringLiteral("pv"), pv);
    panierDateDuJour(l);
    l.insert(QStringLiteral("id_categorie"), panierTexte(produit.value("id_categorie")));
    l.insert(QStringLiteral("facture"), c.facture);
    l.insert(QStringLiteral("remise"), nombre(produit.value("remise")) * q);
    l.insert(QStringLiteral("tva"), nombre(produit.value("tva")) * pv / 100 * q);
    l.insert(QStringLiteral("user"), c.nom);
    l.insert(QStringLiteral("status"), QStringLiteral("3"));
    l.insert(QStringLiteral("idm"), c.idm);
    l.insert(QStringLiteral("id_suc"), c.idSuc);
    l.insert(QStringLiteral("tot_pa"), pa * q);
    l.insert(QStringLiteral("tot_pv"), pv * q);
    l.insert(QStringLiteral("mode_paiement"), QStringLiteral("Cash"));
    l.insert(QStringLiteral("operation"), QStringLiteral("Sortie"));
    l.insert(QStringLiteral("id_user"), c.email);
    l.insert(QStringLiteral("iu"), newIu(c.facture));
    // Normalised by the same function that prepares the barcode for the stock steps, so both work
    // on the same form.
    l.insert(QStringLiteral("barcode"), StockService::bcStr(produit.value("barcode")));
    l.insert(QStringLiteral("nature"), panierTexte(produit.value("nature")));
    l.insert(QStringLiteral("controle_stock"), oui);
    l.insert(QStringLiteral("vendre_sans_stock"), d.sansStock ? oui : QStringLiteral("non"));
    l.insert(QStringLiteral("vente_stock_insuffisant"), d.stockInsuffisant ? oui : QStringLiteral("non"));
    l.insert(QStringLiteral("devise"), panierTexte(produit.value("devise")));
    l.insert(QStringLiteral("qte_par_gros"), nombre(produit.value("qte_par_gros")));
    l.insert(QStringLiteral("unite_vente"), QStringLiteral("detail"));
    l.insert(QStringLiteral("pv_gros"), pv);
    l.insert(QStringLiteral("client"), QString());
    l.insert(QStringLiteral("tel_client"), QString());
    l.insert(QStringLiteral("numero_lot"), QString());
    l.insert(QStringLiteral("date_expiration"), QString());
    if (c.parTable()) {
        l.insert(QStringLiteral("tableid"), c.tableid);
        l.insert(QStringLiteral("serveur"), c.serveur);
        // Replaces the pack size stored above: on a table's line this column counts units not yet
        // sent on an order ticket, and at first that is all of them.
        l.insert(QStringLiteral("qte_par_gros"), q);
        l.insert(QStringLiteral("print_resto"), QStringLiteral("no"));
        l.insert(QStringLiteral("categorie_resto"), panierTexte(produit.value("categorie_resto")));
    }
    return l;
}

// Derives the line of one lot from the shared base. Every amount is computed again from unit
// prices, because the base carries the totals of the whole quantity: 10 pieces at 50 split into 6
// and 4 give lines of 300 and 200.
QVariantMap Panier::lignePourPart(const QVariantMap& base, const QVariantMap& produit, const PartLot& part,
                                  const QString& prefixeIu)
{
    const double a = part.quantite;
    const double pa = nombre(produit.value("pa")), pv = nombre(produit.value("pv"));
    QVariantMap l = base;
    // Each part needs its own iu; copying the base's would give several rows the same one.
    l.insert(QStringLiteral("iu"), newIu(prefixeIu));
    l.insert(QStringLiteral("qte"), a);
    l.insert(QStringLiteral("qte_vente"), a);
    // The presence of tableid in the base is what marks a table's line here.
    if (base.contains(QStringLiteral("tableid"))) l.insert(QStringLiteral("qte_par_gros"), a);
    l.insert(QStringLiteral("remise"), nombre(produit.value("remise")) * a);
    l.insert(QStringLiteral("tot_pa"), pa * a);
    l.insert(QStringLiteral("tot_pv"), pv * a);
    l.insert(QStringLiteral("tva"), nombre(produit.value("tva")) * pv / 100 * a);
    l.insert(QStringLiteral("numero_lot"), part.numeroLot);
    l.insert(QStringLiteral("date_expiration"), part.dateExpiration);
    return l;
}

Panier::Resultat Panier::ajouter(const QVariantMap& produit, double q, const ContextePanier& c, const DroitsVente& d,
                                 const Options& o)
{
    const qint64 id = identifiant(produit.value("id"));
    // Identifier and quantity are checked before the transaction opens, so a refused call writes
    // nothing. The finite test is needed because NaN would pass the comparison with zero.
    if (id < 0) throw std::runtime_error("Identifiant de produit invalide");
    if (!std::isfinite(q) || q <= 0) throw std::runtime_error("Quantité invalide");
    const QString nature = panierTexte(produit.value("nature"));
    const QString bc = StockService::bcStr(produit.value("barcode"));
    // The stock steps work by barcode, so a product without one goes into the cart with no
    // recomputation.
    const bool etapes = d.etapesStock(nature) && !bc.isEmpty();
    const QVariantMap base = ligneDeBase(produit, q, c, d);
    Resultat r;
    bdd().transaction([&](Transaction& t) {
        if (etapes) StockService::ensureReportInitial(t, bc, c.idSuc, c.idm);
        // Has to be read before the loop, which writes lines for this very product and would make
        // the answer true every time.
        r.etaitAuPanier = !t.rawQuery(QStringLiteral("SELECT 1 FROM ventes WHERE ") + panierCondition(c) + QStringLiteral(" LIMIT 1"),
                                      panierArgs(id, c))
                               .isEmpty();
        // Without lots, the whole quantity forms a single part with an empty lot number. It also
        // remains in use when the lot function returns nothing.
        QList<PartLot> parts{{QString(), QString(), q}};
        if (o.lots && d.lotsPour(nature) && !bc.isEmpty()) {
            const QList<PartLot> tirees = o.lots(t, bc, c.idSuc, c.idm, nombre(produit.value("qte")), d.ordreLots, q);
            if (!tirees.isEmpty()) parts = tirees;
        }
        for (const PartLot& part : parts) {
            // The lot is part of the match, so pieces from different lots are never merged into
            // one line. If several lines match, the oldest identifier is the one that grows.
            const Lignes trouvees = t.rawQuery(QStringLiteral("SELECT * FROM ventes WHERE ") + panierCondition(c) +
                                                   QStringLiteral(" AND COALESCE(numero_lot, '') = ? ORDER BY id LIMIT 1"),
                                               panierArgs(id, c) << part.numeroLot);
            if (trouvees.isEmpty()) {
                const QVariantMap l = lignePourPart(base, produit, part, c.facture);
                t.insert(QStringLiteral("ventes"), l, Conflit::Remplacer);
                r.lignes.append(l);
            } else {
                const QVariantMap v = panierCroissance(trouvees.first(), produit, part.quantite, c.parTable());
                t.update(QStringLiteral("ventes"), v, QStringLiteral("id = ?"), {trouvees.first().value("id")});
                // The new values are laid over the row as it was read, so the caller gets the full
                // updated line without a second query.
                QVariantMap l = trouvees.first();
                l.insert(v);
                r.lignes.append(l);
            }
        }
        // Runs after all parts are written, inside the same transaction, so the stock returned
        // takes the new lines into account.
        if (etapes) r.nouveauStock = StockService::recomputeProduit(t, bc, c.idSuc, c.idm);
    });
    if (o.notifier) AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    return r;
}

Panier::ResultatModification Panier::modifier(qint64 idProduit, const QString& nature, const Modification& m,
                                              double stockCourant, const ContextePanier& c, const DroitsVente& d,
                                              const Options& o)
{
    // Refuses bad numbers before the product is even looked up. The overload that does the work
    // checks again, since it can be called directly with a product already loaded.
    if (!std::isfinite(m.quantite) || !std::isfinite(m.prix) || !std::isfinite(m.remise))
        throw std::runtime_error("Quantité invalide");
    const Lignes fiches = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ? LIMIT 1"), {idProduit});
    if (fiches.isEmpty()) throw std::runtime_error("Produit non trouvé");
    return modifier(fiches.first(), idProduit, nature, m, stockCourant, c, d, o);
}

// Replaces all the product's open lines in this cart with the edited quantity, price and discount.
// Unlike ajouter, the quantity is the new total and not an increment, and zero or less takes the
// product out of the cart. The result describes the whole edited quantity, even when it is stored
// as several lot lines.
Panier::ResultatModification Panier::modifier(const QVariantMap& produit, qint64 idProduit, const QString& nature, const Modification& m,
                                              double stockCourant, const ContextePanier& c, const DroitsVente& d, const Options& o)
{
    if (!std::isfinite(m.quantite) || !std::isfinite(m.prix) || !std::isfinite(m.remise))
        throw std::runtime_error("Quantité invalide");
    const double n = nombre(produit.value("qte_par_gros"));
    const bool regleGros = m.gros && n > 0;
    const double q = m.quantite, p = m.prix, rem = m.remise;
    // The editor's quantity is in the chosen unit while stock counts pieces: 2 packs of 12 become
    // 24 pieces. The purchase price is scaled the same way, so 3 per piece becomes 36 per pack and
    // tot_pa is 72 either way.
    const double pieces = regleGros ? q * n : q;
    const double pa = nombre(produit.value("pa")) * (regleGros ? n : 1);
    const QString bc = StockService::bcStr(produit.value("barcode"));

    // The product's base line, then the editor's unit, price and discount.
    QVariantMap l = ligneDeBase(produit, q, c, d);
    // From here the base line's retail figures are overwritten. Its qte_vente is kept, as it
    // already holds the quantity in the chosen unit, whereas qte must be in pieces.
    l.insert(QStringLiteral("id_produit"), idProduit);
    l.insert(QStringLiteral("qte"), pieces);
    l.insert(QStringLiteral("pa"), pa);
    l.insert(QStringLiteral("pv"), p);
    l.insert(QStringLiteral("remise"), q * rem);
    l.insert(QStringLiteral("tva"), nombre(produit.value("tva")) * p / 100 * q);
    l.insert(QStringLiteral("tot_pa"), pa * q);
    l.insert(QStringLiteral("tot_pv"), q * p);
    l.insert(QStringLiteral("nature"), nature);
    l.insert(QStringLiteral("unite_vente"), m.gros ? QStringLiteral("gros") : QStringLiteral("detail"));
    l.insert(QStringLiteral("pv_gros"), p);
    // Puts the pack size back, since the base line of a table holds a pending count here; for a
    // table the transaction below computes the new count.
    l.insert(QStringLiteral("qte_par_gros"), n);

    ResultatModification r;
    if (c.parTable()) l.insert(QStringLiteral("tableid"), c.tableid);
    r.devise = panierTexte(produit.value("devise"));
    // The amount includes tax but not the discount, which is returned apart: 2 units at 500 with a
    // tva of 16 give 1160.
    r.montant = q > 0 ? q * p + l.value("tva").toDouble() : 0;
    r.remise = q > 0 ? q * rem : 0;
    r.pieces = q > 0 ? pieces : 0;
    const bool etapes = d.etapesStock(nature) && !bc.isEmpty();
    const bool lots = d.lotsPour(nature) && !bc.isEmpty();
    bdd().transaction([&](Transaction& t) {
        if (etapes) StockService::ensureReportInitial(t, bc, c.idSuc, c.idm);
        // The editor changes the product's whole cart quantity: every open line of the
        // product gives way to the edited one (or to its parts per lot).
        if (c.parTable()) {
            // The units already sent on an order ticket stay sent: only the rest is pending.
            const Lignes avant = t.rawQuery(QStringLiteral("SELECT SUM(qte) AS s, SUM(qte_par_gros) AS n FROM ventes WHERE ") + panierCondition(c),
                                            panierArgs(idProduit, c));
            // The sent units are the total minus the pending ones, and must be read before the
            // lines are removed. With 10 ordered and 4 pending, 6 were sent: raising the total to
            // 12 leaves 6 pending, and lowering it to 5 leaves 0, not -1.
            const double envoyes = std::max(0.0, nombre(avant.value(0).value("s")) - nombre(avant.value(0).value("n")));
            l.insert(QStringLiteral("qte_par_gros"), std::max(0.0, pieces - envoyes));
        }
        t.remove(QStringLiteral("ventes"), panierCondition(c), panierArgs(idProduit, c));
        if (q <= 0) {
            // out of the cart
        } else if (lots) {
            // The product's recorded quantity is only a fallback. The stock is recomputed after
            // the old lines are gone, so that the lots are shared out without those lines in the
            // cart.
            double stock = nombre(produit.value("qte"));
            if (const auto s = StockService::recomputeProduit(t, bc, c.idSuc, c.idm)) stock = *s;
            QList<PartLot> parts;
            // A lot picked in the editor takes all the pieces; otherwise the lot function decides.
            // If neither yields a part, one line without a lot keeps the quantity from being lost.
            if (m.lot && !m.lot->isEmpty())
                parts = {{*m.lot, m.dateLot, pieces}};
            else if (o.lots)
                parts = o.lots(t, bc, c.idSuc, c.idm, stock, d.ordreLots, pieces);
            if (parts.isEmpty()) parts = {{QString(), QString(), pieces}};
            for (const PartLot& part : parts) {
                // Each lot receives its share of the edited totals, which keeps the editor's price
                // and discount. For 2 packs making 24 pieces, a lot supplying 6 has a share of
                // 0.25: qte is 6, qte_vente is 0.5 and each amount is a quarter.
                const double s = pieces > 0 ? part.quantite / pieces : 0;
                QVariantMap copie = l;
                copie.insert(QStringLiteral("iu"), newIu(c.facture));
                copie.insert(QStringLiteral("qte"), part.quantite);
                for (const char* col : {"qte_vente", "remise", "tot_pa", "tot_pv", "tva"})
                    copie.insert(QString::fromLatin1(col), l.value(col).toDouble() * s);
                copie.insert(QStringLiteral("numero_lot"), part.numeroLot);
                copie.insert(QStringLiteral("date_expiration"), part.dateExpiration);
                t.insert(QStringLiteral("ventes"), copie, Conflit::Remplacer);
            }
        } else {
            t.insert(QStringLiteral("ventes"), l, Conflit::Remplacer);
        }
        if (etapes) r.nouveauStock = StockService::recomputeProduit(t, bc, c.idSuc, c.idm);
    });
    // When nothing was recomputed, for instance for want of a barcode, the caller's own figure is
    // returned. If the stock steps do not apply to this nature, the result stays empty.
    if (!r.nouveauStock && d.etapesStock(nature)) r.nouveauStock = stockCourant;
    if (o.notifier) AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    return r;
}

// Deletes one line by its identifier and returns the recomputed stock, or nothing when no
// recomputation took place.
std::optional<double> Panier::supprimerLigne(const QVariantMap& ligne, const ContextePanier& c, bool notifier)
{
    std::optional<double> stock;
    const QString nature = panierTexte(ligne.value("nature"));
    bdd().transaction([&](Transaction& t) {
        const Lignes fiches = t.rawQuery(QStringLiteral("SELECT barcode FROM produits WHERE id = ? LIMIT 1"),
                                         {identifiant(ligne.value("id_produit"))});
        const QString bc = fiches.isEmpty() ? QString() : StockService::bcStr(fiches.first().value("barcode"));
        // The nature is read from the line and the barcode from the product. If the product no
        // longer exists, the line is still removed, but without the stock steps.
        const bool etapes = !fiches.isEmpty() && nature == QLatin1String("Produit") && !bc.isEmpty();
        if (etapes) StockService::ensureReportInitial(t, bc, c.idSuc, c.idm);
        // Only a line of the user's own open cart can be taken out.
        t.remove(QStringLiteral("ventes"), QStringLiteral("id = ? AND ") + panierOuvert(c), QVariantList{ligne.value("id")} + panierOuvertArgs(c));
        if (etapes) stock = StockService::recomputeProduit(t, bc, c.idSuc, c.idm);
    });
    if (notifier) AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
    return stock;
}

QList<QVariantMap> Panier::lignes(const ContextePanier& c)
{
    // Lines at zero quantity are included here, although nombreLignes leaves them out.
    return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE ") + panierOuvert(c) + QStringLiteral(" ORDER BY id"), panierOuvertArgs(c));
}

// Gives quantity, discount and tax-included amount per product, adding up its lines across lots. A
// product with no open line is absent from the result, so callers must treat a missing key as
// zero.
QHash<qint64, ChiffresProduit> Panier::chiffres(const QList<qint64>& ids, const ContextePanier& c)
{
    QHash<qint64, ChiffresProduit> r;
    if (ids.isEmpty()) return r;
    QStringList marques;
    // The cart's values come first because the cart condition precedes the IN list in the query
    // text, despite the numbering of %1 and %2.
    QVariantList args = panierOuvertArgs(c);
    for (qint64 id : ids) {
        marques << QStringLiteral("?");
        args << QString::number(id);
    }
    const Lignes l = bdd().rawQuery(
        QStringLiteral("SELECT id_produit, SUM(qte) AS n, SUM(remise) AS r, SUM(tot_pv + tva) AS m FROM ventes "
                       "WHERE %2 AND id_produit IN (%1) GROUP BY id_produit")
            .arg(marques.join(','), panierOuvert(c)),
        args);
    for (const auto& g : l) {
        const qint64 id = identifiant(g.value("id_produit"));
        if (id < 0) continue;
        r.insert(id, {nombre(g.value("n")), nombre(g.value("r")), nombre(g.value("m"))});
    }
    return r;
}

QMap<QString, double> Panier::totauxParDevise(const ContextePanier& c)
{
    // Each total is the tax-included amount less the discounts: 1000 plus 160 of tax less 50 gives
    // 1110. Currencies are never added together.
    QMap<QString, double> r;
    // A line without currency is totalled under the empty code rather than spoiling every total.
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT COALESCE(devise, '') AS devise, SUM(tot_pv + tva) - SUM(remise) AS t FROM ventes "
                                                   "WHERE ") + panierOuvert(c) + QStringLiteral(" GROUP BY COALESCE(devise, '')"),
                                    panierOuvertArgs(c));
    for (const auto& g : l) r.insert(panierTexte(g.value("devise")), nombre(g.value("t")));
    return r;
}

// Counts lines and not products, so one product taken from two lots counts twice.
int Panier::nombreLignes(const ContextePanier& c)
{
    return bdd().db()
        .scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE ") + panierOuvert(c) + QStringLiteral(" AND qte > 0"), panierOuvertArgs(c))
        .toInt();
}

namespace {
// Shared by the whole process and not tied to an idm; it spares later calls the table checks.
bool panierDevisesReparees = false;
}

void Panier::reparerDevises(const PreferencesStore& p)
{
    const QString idm = p.texte(QStringLiteral("idm"));
    // Leaving early does not set the flag, so a call made before login or before the database
    // opens does not use up the repair.
    if (panierDevisesReparees || idm.isEmpty() || !bdd().estOuverte()) return;
    QString devise = p.texte(QStringLiteral("devise")).trimmed();
    if (devise.isEmpty()) devise = QStringLiteral("FC");
    try {
        for (const char* table : {"produits", "ventes", "journaliers"}) {
            // An older schema lacks the column: it is added before it is filled.
            const QString nom = QString::fromLatin1(table);
            const auto colonnes = DatabaseService::colonnesDe(bdd().db(), nom);
            if (colonnes && !colonnes->contains(QStringLiteral("devise"))) {
                bdd().execute(QStringLiteral("ALTER TABLE ") + nom + QStringLiteral(" ADD COLUMN devise TEXT"));
                // The cached column lists were read before the column existed and would still lack
                // it.
                DatabaseService::viderCacheColonnes();
            }
            // Nothing is written when no row needs a currency. The filter on idm leaves other
            // accounts' rows alone.
            if (bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE (devise IS NULL OR devise = '') AND idm = ?")
                                        .arg(QString::fromLatin1(table)),
                                    {idm})
                    .toInt() == 0)
                continue;
            bdd().update(QString::fromLatin1(table), {{QStringLiteral("devise"), devise}},
                         QStringLiteral("(devise IS NULL OR devise = '') AND idm = ?"), {idm});
        }
        // Set only once all three tables are done; after an exception the next call starts over,
        // and tables already filled are skipped.
        panierDevisesReparees = true;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur ajouterColonneDevise: ") + QString::fromUtf8(e.what()));
    }
}

// Makes the next reparerDevises check the tables again, which is needed when the idm or the
// database changes while the program runs.
void Panier::oublierReparationDevises() { panierDevisesReparees = false; }
}
