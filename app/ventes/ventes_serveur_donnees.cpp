/*
 * Reads the product pages and the user's cart figures from the tables produits and ventes, and
 * writes the cart lines. An open cart is the set of ventes rows with status '3' whose idm, id_suc
 * and facture match the preferences idm, idsuc and id. A stocked line is written in one
 * transaction: the initial stock report first, then the line, then the stock rebuilt from what was
 * written. The figures per product are kept in a static cache that the write methods here leave
 * untouched, so their caller must drop the product's entry after a write.
 */
#include "ventes/ventes_serveur_donnees.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/nombres.h"
#include "services/preferences_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "ventes/caisse_service.h"
#include <cmath>

namespace zolt {

namespace {
QString serveurPref(const QString& cle, const QString& repli) { return prefs().texte(cle, repli); }

// The user's open lines of one product.
const QString serveurCondLigne = QStringLiteral("id_produit = ? AND status = '3' AND idm = ? AND id_suc = ? AND facture = ?");

double serveurN(const QVariant& v) { return CaisseService::nnum(v); }

// The columns every till line carries, for q pieces sold at `pv` (a unit of `parUnite` pieces).
QVariantMap serveurLigne(const QVariantMap& produit, double q, double pv, double pa, double remiseUnite, double tvaUnite, double unites)
{
    // Quantity and money are counted apart: qte holds pieces, while tot_pv, tot_pa, remise and tva
    // are multiplied by the units sold. Two packs of 12 at 50 a pack arrive as q = 24, pv = 50 and
    // unites = 2, giving qte 24 and tot_pv 100. Passing the pieces as unites for a pack sale would
    // give 1200.
    const QDateTime maintenant = Horloge::maintenant();
    const bool sansStock = prefs().texte("vendre_sans_stock") == QLatin1String("oui");
    return {{"produit", produit.value("produit")}, {"id_produit", produit.value("id")}, {"qte", q}, {"pa", pa}, {"pv", pv},
            {"mois", maintenant.toString("MM")}, {"annee", maintenant.toString("yyyy")}, {"id_categorie", produit.value("id_categorie")},
            {"facture", serveurPref("id", "no")}, {"date_operation", maintenant.toString("yyyy-MM-dd")}, {"remise", remiseUnite * unites},
            {"tva", tvaUnite * unites}, {"user", serveurPref("nom", "no")}, {"status", "3"}, {"idm", serveurPref("idm", "no")},
            {"id_suc", serveurPref("idsuc", "no")}, {"tot_pa", pa * unites}, {"tot_pv", pv * unites}, {"mode_paiement", "Cash"},
            {"operation", "Sortie"}, {"id_user", serveurPref("email", "no")}, {"iu", newIu(serveurPref("id", "no"))},
            {"barcode", produit.value("barcode")}, {"nature", produit.value("nature")}, {"devise", produit.value("devise")},
            {"qte_par_gros", produit.value("qte_par_gros")}, {"pv_gros", pv}, {"vendre_sans_stock", sansStock ? "oui" : "non"},
            {"etat", "no"}};
}

// The values follow the order of the placeholders idm, id_suc and facture. A query that has an
// id_produit condition must put it before them and bind its value first.
QVariantList serveurUtilisateur() { return {serveurPref("idm", ""), serveurPref("idsuc", ""), serveurPref("id", "")}; }
}

Lignes VentesServeurDonnees::page(const QString& recherche, int offset)
{
    // The conditions and the arguments are built side by side, so each placeholder added to the
    // text needs its value appended in the same order.
    QString sql = QStringLiteral("SELECT * FROM produits WHERE status = '0' AND nature <> 'Consommable' AND idm = ? AND id_suc = ?");
    const QString idm = prefs().texte("idm"), idSuc = prefs().texte("idsuc");
    QVariantList a{idm, idSuc};
    if (!recherche.isEmpty()) {
        // A code a product gave up, typed whole (its old label), finds that product under its code now.
        const QString actuel = StockService::codeActuel(bdd().db(), idSuc, idm, recherche);
        sql += QStringLiteral(" AND (produit LIKE ? OR barcode LIKE ? OR barcode = ?)");
        const QString motif = QLatin1Char('%') + recherche + QLatin1Char('%');
        // When the typed code was not replaced by another, the third value is null. In SQL
        // "barcode = NULL" matches no row, so the clause has no effect and the number of
        // placeholders stays the same.
        a << motif << motif << (actuel != StockService::bcStr(recherche) ? QVariant(actuel) : QVariant());
    }
    // Paging by LIMIT and OFFSET needs a fixed order; without the sort by name, rows could repeat
    // or go missing from one page to the next.
    sql += QStringLiteral(" ORDER BY produit ASC LIMIT ? OFFSET ?");
    a << taillePage << offset;
    return bdd().rawQuery(sql, a);
}

QMap<QString, double> VentesServeurDonnees::totauxParDevise()
{
    // The map sorts by currency, so the amounts come out in the same order at each reading. A line
    // with tot_pv 100, tva 16 and remise 10 counts for 106; a null tva or remise counts as 0. A
    // database error goes up to the caller.
    QMap<QString, double> r;
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT devise, SUM(tot_pv + COALESCE(tva, 0)) - SUM(COALESCE(remise, 0)) AS total FROM ventes "
                                                   "WHERE status = '3' AND idm = ? AND id_suc = ? AND facture = ? GROUP BY devise"),
                                    serveurUtilisateur());
    for (const auto& x : l) r.insert(texteOuVide(x.value("devise")), x.value("total").toDouble());
    return r;
}

std::optional<int> VentesServeurDonnees::nombreLignes()
{
    // An empty result differs from 0: the screen then keeps the count it already shows.
    if (prefs().texte("id").isEmpty()) return std::nullopt;
    // This counts rows, not pieces: one line of 12 pieces counts for 1.
    return bdd()
        .db()
        .scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE status = '3' AND idm = ? AND id_suc = ? AND facture = ? AND qte > 0"),
                  serveurUtilisateur())
        .toInt();
}

StatsPanier VentesServeurDonnees::stats(qint64 idProduit)
{
    // The tiles ask for these figures each time they are drawn, so a known product is answered
    // without a query. The entry stays as it is until a write's caller removes it or a grouped
    // refresh overwrites it.
    if (auto it = cache().constFind(idProduit); it != cache().cend()) return *it;
    try {
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT SUM(tot_pv + COALESCE(tva, 0)) AS m, SUM(qte) AS n, SUM(remise) AS r FROM ventes WHERE ")
                                            + serveurCondLigne,
                                        QVariantList{idProduit} + serveurUtilisateur());
        StatsPanier s;
        if (!l.isEmpty()) {
            s.totalMontant = serveurN(l.first().value("m"));
            s.totalCount = serveurN(l.first().value("n"));
            s.remise = serveurN(l.first().value("r"));
        }
        // A product without an open line is cached too, which spares a query at each drawing of
        // its tile.
        cache().insert(idProduit, s);
        return s;
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur stats: ") + QString::fromUtf8(e.what()));
        // After a failure empty figures are returned but not cached, so the next call queries
        // again.
        return {};
    }
}

QHash<qint64, StatsPanier> VentesServeurDonnees::statsGroupees(const QList<qint64>& ids)
{
    // Reads a whole list of products in one query. Products without an open line are absent from
    // the result instead of having zero figures, so a caller merging it into the cache does not
    // erase the entry of a product whose last line has gone.
    QHash<qint64, StatsPanier> r;
    if (ids.isEmpty()) return r;
    try {
        QVariantList a;
        QStringList marques;
        // One placeholder for each identifier: three products give IN (?,?,?).
        for (qint64 id : ids) {
            a << id;
            marques << QStringLiteral("?");
        }
        // The user's values come after the identifiers because the IN list stands first in the
        // query.
        a += serveurUtilisateur();
        const Lignes l = bdd().rawQuery(QStringLiteral("SELECT id_produit, SUM(tot_pv + COALESCE(tva, 0)) AS m, SUM(qte) AS n, SUM(remise) AS r FROM ventes "
                                                       "WHERE id_produit IN (%1) AND status = '3' AND idm = ? AND id_suc = ? AND facture = ? "
                                                       "GROUP BY id_produit")
                                            .arg(marques.join(QLatin1Char(','))),
                                        a);
        for (const auto& x : l) {
            const QVariant v = x.value("id_produit");
            qint64 id = 0;
            // An identifier may come back as an integer or as text, depending on how the row was
            // stored. The text "42" is read as 42; "abc", "0" and other types are left out.
            if (v.typeId() == QMetaType::LongLong) {
                id = v.toLongLong();
            } else if (v.typeId() == QMetaType::QString) {
                bool ok = false;
                id = v.toString().toLongLong(&ok);
                if (!ok || id < 1) continue;
            } else {
                continue;
            }
            r.insert(id, {serveurN(x.value("m")), serveurN(x.value("n")), serveurN(x.value("r"))});
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("Erreur stats groupées: ") + QString::fromUtf8(e.what()));
        // The partial result is dropped, so the caller merges nothing and the cached figures stay
        // as they were.
        return {};
    }
    return r;
}

Lignes VentesServeurDonnees::lignesUtilisateur()
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE status = '3' AND idm = ? AND id_suc = ? AND facture = ?"), serveurUtilisateur());
}

bool VentesServeurDonnees::listesEgales(const Lignes& a, const Lignes& b)
{
    // The rows are compared position by position on id and qte, so a changed order or a changed
    // stock makes the lists differ. The other columns are not looked at.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].value("id") != b[i].value("id") || a[i].value("qte") != b[i].value("qte")) return false;
    return true;
}

void VentesServeurDonnees::reparerColonnes()
{
    try {
        const auto colonnes = DatabaseService::colonnesDe(bdd().db(), QStringLiteral("produits"));
        // Without a column list it can't be known what is absent, so the table is left alone.
        if (!colonnes) return;
        const bool gros = !colonnes->contains(QStringLiteral("prix_gros")), remise = !colonnes->contains(QStringLiteral("remise"));
        // The usual case once the columns exist: no transaction is opened.
        if (!gros && !remise) return;
        bdd().transaction([&](Transaction& t) {
            if (gros) {
                t.execute(QStringLiteral("ALTER TABLE produits ADD COLUMN prix_gros REAL DEFAULT 0"));
                // The default of 0 would leave the existing products without a wholesale price, so
                // they start from their retail price pv. This runs only when the column has just
                // been added, and so does not overwrite prices entered later.
                t.execute(QStringLiteral("UPDATE produits SET prix_gros = pv"));
            }
            if (remise) t.execute(QStringLiteral("ALTER TABLE produits ADD COLUMN remise REAL DEFAULT 0"));
        });
        // The cached column lists predate the ALTER TABLE; they are emptied once the transaction
        // has ended, so that later readings see the new columns.
        DatabaseService::viderCacheColonnes();
    } catch (const std::exception& e) {
        // A failure is only logged, so the caller's start-up goes on.
        journal(QStringLiteral("Erreur check columns: ") + QString::fromUtf8(e.what()));
    }
}

QHash<qint64, StatsPanier>& VentesServeurDonnees::cache()
{
    // A static shared by the whole process: the figures outlive the screen that loaded them.
    // Nothing locks it, so it must be used from one thread at a time.
    static QHash<qint64, StatsPanier> c;
    return c;
}

QSet<qint64>& VentesServeurDonnees::enCours()
{
    // The products whose line is being written. Being static, it also holds back a second screen
    // opened while the first one's write is still waiting.
    static QSet<qint64> s;
    return s;
}

void VentesServeurDonnees::resetAllCaches()
{
    cache().clear();
    enCours().clear();
    journal(QStringLiteral("Tous les caches de VentesServeurScreen ont été réinitialisés"));
}

double VentesServeurDonnees::pas()
{
    // A missing or unknown preference gives a step of 1.
    const QString q = prefs().texte("quantite_vente", "one");
    if (q == QLatin1String("zero5")) return 0.5;
    if (q == QLatin1String("zero25")) return 0.25;
    return 1;
}

void VentesServeurDonnees::ajouterRapide(const QVariantMap& produit)
{
    const double step = pas();
    const bool stocke = texteOuVide(produit.value("nature")) == QLatin1String("Produit");
    const bool sansStock = prefs().texte("vendre_sans_stock") == QLatin1String("oui");
    // Either preference lets the sale exceed the stock, but only vendre_sans_stock also turns off
    // the stock steps below.
    const bool court = sansStock || prefs().texte("vente_stock_insuffisant") == QLatin1String("oui");
    // The stock compared is the one in the map received, not read again from the table: a stock of
    // 0.25 is refused with a step of 0.5 and accepted with a step of 0.25.
    if (stocke && !court && serveurN(produit.value("qte")) < step) throw RefusCaisse(QStringLiteral("Stock insuffisant pour cette vente."));
    const QString bc = StockService::bcStr(produit.value("barcode"));
    const QString idm = serveurPref("idm", "no"), idsuc = serveurPref("idsuc", "no");
    // Selling without stock waives the stock steps, as for every cart writer.
    const bool etapes = stocke && !sansStock;
    bdd().transaction([&](Transaction& t) {
        // The line is read inside the transaction so that the step is added to the quantity as it
        // stands at the time of writing.
        const Lignes l = t.rawQuery(QStringLiteral("SELECT * FROM ventes WHERE ") + serveurCondLigne + QStringLiteral(" LIMIT 1"),
                                    {produit.value("id"), idm, idsuc, serveurPref("id", "no")});
        // The initial report must exist before the line changes the product's movements, and the
        // rebuild must come after the line is written.
        if (etapes) StockService::ensureReportInitial(t, bc, idsuc, idm);
        // A line of 2 with a step of 0.5 becomes 2.5. The totals are then worked out again for the
        // whole 2.5, so the product's price and discount replace those the line had.
        const double q = l.isEmpty() ? step : serveurN(l.first().value("qte")) + step;
        const double pv = serveurN(produit.value("pv"));
        // The tax passed is for one unit: with pv 200, a rate of 16 and q = 2.5 it is 32, and the
        // line gets tva 80 and tot_pv 500.
        QVariantMap v = serveurLigne(produit, q, pv, serveurN(produit.value("pa")), serveurN(produit.value("remise")),
                                     pv * serveurN(produit.value("tva")) / 100, q);
        v.insert("unite_vente", "detail");
        // The client columns are set only on a new row; an update leaves the client already on the
        // line.
        if (l.isEmpty()) {
            const bool produitStocke = stocke;
            v.insert("client", produitStocke ? QVariant() : QVariant(QString()));
            v.insert("tel_client", produitStocke ? QVariant() : QVariant(QString()));
            t.insert(QStringLiteral("ventes"), v);
        } else {
            t.update(QStringLiteral("ventes"), v, QStringLiteral("id = ?"), {l.first().value("id")});
        }
        if (etapes) StockService::recomputeProduit(t, bc, idsuc, idm);
    });
}

void VentesServeurDonnees::remplacerLigne(qint64 idProduit, bool gros, double quantite, double remise, double prix, double qtePanier)
{
    // Checked before the transaction opens: a comparison with NaN is false, so such a quantity
    // would pass the stock test below.
    if (!std::isfinite(quantite) || !std::isfinite(prix) || !std::isfinite(remise)) throw RefusCaisse(QStringLiteral("Quantité invalide"));
    const bool sansStock = prefs().texte("vendre_sans_stock") == QLatin1String("oui");
    const bool court = sansStock || prefs().texte("vente_stock_insuffisant") == QLatin1String("oui");
    const QString idm = serveurPref("idm", "no"), idsuc = serveurPref("idsuc", "no"), id = serveurPref("id", "no");
    bdd().transaction([&](Transaction& t) {
        const Lignes prods = t.rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ? LIMIT 1"), {idProduit});
        // The product may have been deleted since the edit; the cart is then left unchanged and no
        // error is raised.
        if (prods.isEmpty()) return;
        const QVariantMap& pr = prods.first();
        const double parPaquet = serveurN(pr.value("qte_par_gros"));
        // Without a pack size above 0 the sale falls back to single pieces, whatever was asked.
        const bool enGros = gros && parPaquet > 0;
        // Three packs of 12 make a base of 36 pieces. With a pa of 5 a piece the pack costs 60, so
        // tot_pa is 60 x 3 = 180.
        const double base = enGros ? quantite * parPaquet : quantite;
        const double coutUnite = enGros ? serveurN(pr.value("pa")) * parPaquet : serveurN(pr.value("pa"));
        const bool stocke = texteOuVide(pr.value("nature")) == QLatin1String("Produit");
        // The cart quantity is added back because the edited line replaces the old one: with a
        // stock of 10 and 4 in the cart, 14 pieces pass and 15 are refused. The 1e-9 absorbs
        // rounding in fractional quantities. The refusal comes before the first write.
        if (stocke && !court && base > serveurN(pr.value("qte")) + qtePanier + 1e-9)
            throw RefusCaisse(QStringLiteral("Quantité dépasse le stock disponible"));
        const QString bc = StockService::bcStr(pr.value("barcode"));
        const bool etapes = stocke && !sansStock;
        if (etapes) StockService::ensureReportInitial(t, bc, idsuc, idm);
        // Removes all the open lines of this product for the user, so at most one remains
        // afterwards.
        t.remove(QStringLiteral("ventes"), serveurCondLigne, {pr.value("id"), idm, idsuc, id});
        // With 0 or less the work stops at the removal, and the stock is still rebuilt below.
        if (quantite > 0) {
            const double taux = serveurN(pr.value("tva"));
            QVariantMap v = serveurLigne(pr, base, prix, coutUnite, remise, taux > 0 ? prix * taux / 100 : 0, quantite);
            // qte_vente keeps the quantity as sold, while qte holds the pieces: 2 packs of 12 give
            // qte_vente 2 and qte 24.
            v.insert("qte_vente", quantite);
            v.insert("unite_vente", enGros ? "gros" : "detail");
            v.insert("client", stocke ? QVariant(QStringLiteral(" ")) : QVariant());
            v.insert("tel_client", stocke ? QVariant(QString()) : QVariant());
            t.insert(QStringLiteral("ventes"), v);
        }
        if (etapes) StockService::recomputeProduit(t, bc, idsuc, idm);
    });
}

void VentesServeurDonnees::supprimerLigne(const QVariantMap& ligne)
{
    bdd().transaction([&](Transaction& t) {
        const Lignes prods = t.rawQuery(QStringLiteral("SELECT barcode, idm, id_suc FROM produits WHERE id = ? LIMIT 1"), {ligne.value("id_produit")});
        if (prods.isEmpty()) return;
        const QString bc = StockService::bcStr(prods.first().value("barcode"));
        // The branch comes from the product's own row, not from the preferences, so the stock
        // rebuilt is that of the branch holding the product.
        const QString idm = texteOuVide(prods.first().value("idm")), idsuc = texteOuVide(prods.first().value("id_suc"));
        // Wider than the "Produit" test of the other writes: here any nature but "Service" has its
        // stock rebuilt, provided there is a barcode to find it by.
        const bool etapes = texteOuVide(ligne.value("nature")) != QLatin1String("Service") && !bc.isEmpty();
        if (etapes) StockService::ensureReportInitial(t, bc, idsuc, idm);
        t.remove(QStringLiteral("ventes"), QStringLiteral("id = ?"), {ligne.value("id")});
        if (etapes) StockService::recomputeProduit(t, bc, idsuc, idm);
    });
}

VentesServeurDonnees::Sciage VentesServeurDonnees::sciage(const QString& cote1, const QString& cote2, const QString& metre, double pv, bool carburant)
{
    auto lire = [](const QString& t) { return nombres::lireNombreStrict(t); };
    // The mean of the two sides less 5, rounded up: 30 and 32 give 31 - 5 = 26.
    const double d = std::ceil((lire(cote1) + lire(cote2)) / 2 - 5);
    Sciage s;
    // With d = 26 and a length of 4: 676 x 7854 x 4 / 100000000 = 0.212 m3. At a pv of 300 that
    // makes 63.71, or 68.71 with the fuel, a flat 5 that does not depend on the volume.
    s.volume = d * d * 7854 * lire(metre) / 100000000;
    s.total = s.volume * pv + (carburant ? 5 : 0);
    // One figure that is not finite resets both, so that the dialog shows zeros.
    if (!std::isfinite(s.volume) || !std::isfinite(s.total)) return {};
    return s;
}
}
