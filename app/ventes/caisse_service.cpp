/*
 * Keeps the cash register's open cart in the local SQLite database and closes it into a sale. The
 * cart has no table of its own: it is the rows of ventes with status '3' whose facture holds the
 * user's id, and the add, edit, count and validation methods all find it that way, within one idm
 * and id_suc. Adding and editing rewrite those rows and then have the product's stock recomputed
 * in the same transaction. Validation reads the typed amounts, obtains the sale's keys, and in one
 * transaction gives the rows their invoice number and final status. Refusals are thrown as
 * RefusCaisse before a transaction starts. Account, branch and selling rules come from the shared
 * preferences at each call.
 */
#include "ventes/caisse_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/iu_util.h"
#include "services/preferences_service.h"
#include "services/sector_terms.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include "ventes/fidelite_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace zolt {

namespace {
// Preference that holds the pending sale's keys as compact JSON when clesPour is asked to keep
// them; a successful local validation empties it.
constexpr const char* caisseCleEnCours = "caisse_vente_en_cours";
// The keys of a local validation that failed, for its retry within this run: the transaction
// left nothing, so nothing needs them after a restart.
QString& caisseClesEnMemoire()
{
    // Handed out by reference, so callers assign and clear this one string directly; it lives
    // until the process ends.
    static QString cles;
    return cles;
}

// An empty stored value counts as missing. The cart writers pass "no" as the fallback, so a blank
// account field is written and searched as "no", not as an empty text.
QString caissePref(const QString& cle, const QString& repli = {})
{
    const QString v = prefs().texte(cle);
    return v.isEmpty() ? repli : v;
}

// Only the exact text "oui" turns a setting on; an absent value or another spelling counts as off.
bool caisseOui(const QString& cle) { return prefs().texte(cle) == QLatin1String("oui"); }

QString caisseAujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }

// The user's open line of a product: (id_produit as stored or as its text) status 3, branch, user.
const QString caisseCondLigne = QStringLiteral("(id_produit = ?1 OR CAST(id_produit AS TEXT) = CAST(?1 AS TEXT)) AND status = '3' "
                                               "AND idm = ?2 AND id_suc = ?3 AND facture = ?4");

// Lets sector names match their lists whatever their case or outer spaces.
QString caisseNormalise(const QString& s) { return s.trimmed().toUpper(); }

// A scanned product's new cart line, its values in this order.
void caisseInsererLigne(Transaction& t, const QVariantList& valeurs)
{
    // Built once and reused for each scan. The values are matched by position, so adding or moving
    // a column here requires the same change in the list that ajouterLocal passes.
    static const InsertionEnOrdre ligne(QStringLiteral("ventes"),
                                        {"produit", "id_produit", "qte", "pa", "pv", "mois", "annee", "id_categorie", "facture", "client",
                                         "date_operation", "remise", "tva", "user", "status", "idm", "id_suc", "tot_pa", "tot_pv",
                                         "mode_paiement", "tel_client", "operation", "id_user", "iu", "barcode", "nature", "devise",
                                         "qte_par_gros", "unite_vente", "qte_vente", "pv_gros", "vendre_sans_stock", "etat"});
    ligne.inserer(t.db(), valeurs);
}
}

// Reads a stored value as a number, accepting a decimal comma in text: "1,5" is read as 1.5.
// Infinity and NaN become 0, so one bad cell can't spoil a whole total.
double CaisseService::nnum(const QVariant& v)
{
    const bool texte = v.typeId() == QMetaType::QString;
    const double d = StockService::_toDouble(texte ? QVariant(v.toString().replace(QLatin1Char(','), QLatin1Char('.'))) : v);
    return std::isfinite(d) ? d : 0;
}

// Stricter than nnum: the whole text must be a plain decimal with a point. "12", "12.", ".5" and
// "-3.2" pass; "1,5", "1e3", an empty text or one with spaces give nullopt, so the caller can tell
// a wrong entry from a real 0.
std::optional<double> CaisseService::lireDecimal(const QString& texte)
{
    static const QRegularExpression forme(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (!forme.match(texte).hasMatch()) return std::nullopt;
    const double d = texte.toDouble();
    // A very long run of digits fits the pattern but overflows to infinity.
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// A blank quantity field means one unit, so a scan needs no typing. Otherwise the entry may have
// three decimals and zero is not permitted.
nombres::Saisie CaisseService::quantiteSaisie(const QString& texte)
{
    if (texte.trimmed().isEmpty()) return {true, 1, {}};
    return nombres::lireSaisie(texte, {.decimales = 3, .zeroPermis = false, .montant = false});
}

// Writes the shortest digits that read back as the same double, and marks whole numbers as reals:
// 3 gives "3.0", 2.5 stays "2.5". A text with an exponent is left alone, since a ".0" after it
// would not be a number.
QString CaisseService::reelTexte(double v)
{
    QString t = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += QStringLiteral(".0");
    return t;
}

// The id goes into facture because an open line carries its user's id there until validation puts
// the invoice number in its place. No order is requested, so callers must not rely on the order of
// the rows.
Lignes CaisseService::lignesPanier(const QString& id, const QString& idm, const QString& idsuc)
{
    return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE facture = ? AND status = '3' AND idm = ? AND id_suc = ?"),
                          {id, idm, idsuc});
}

// Counts cart rows, not pieces: one line of 5 units counts as 1.
int CaisseService::compterLignes(const QString& id, const QString& idm, const QString& idsuc)
{
    return bdd()
        .db()
        .scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE status = '3' AND idm = ? AND id_suc = ? AND facture = ?"), {idm, idsuc, id})
        .toInt();
}

// Sums what the lines already hold without recomputing it from price and quantity. With 100 before
// tax, 16 of tax and 10 of discount, ttc is 106; at a rate of 2800 with conversion on, it becomes
// 296800.
TotauxCaisse CaisseService::totaux(const Lignes& lignes, double tauxUsd, bool convertirEnFc)
{
    TotauxCaisse t;
    for (const auto& l : lignes) {
        t.ht += nnum(l.value(QStringLiteral("tot_pv")));
        t.tva += nnum(l.value(QStringLiteral("tva")));
        t.remise += nnum(l.value(QStringLiteral("remise")));
    }
    t.ttc = t.ht + t.tva - t.remise;
    // Conversion comes after the sums and touches all four figures, so ttc remains ht + tva -
    // remise. A zero rate leaves the amounts in their own currency.
    if (tauxUsd > 0 && convertirEnFc) {
        t.ht *= tauxUsd;
        t.tva *= tauxUsd;
        t.remise *= tauxUsd;
        t.ttc *= tauxUsd;
    }
    return t;
}

std::optional<QVariantMap> CaisseService::produitParCode(const QString& code, const QString& idm, const QString& idsuc)
{
    // A code the product gave up (its old label still on the shelf) names the product that holds it
    // now: the line it makes is written under the code it holds now, as every row of it is.
    const QString actuel = StockService::codeActuel(bdd().db(), idsuc, idm, code);
    // When the code has not changed hands the search uses the text as received; otherwise it uses
    // the code the product holds now. Only a product with status '0' in this branch is found.
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE barcode = ? AND idm = ? AND id_suc = ? AND status = '0' LIMIT 1"),
                                    {actuel == StockService::bcStr(code) ? code : actuel, idm, idsuc});
    if (l.isEmpty()) return std::nullopt;
    return l.first();
}

// Tells whether the product already has an open line, by the same row condition that ajouterLocal
// uses to choose between updating and inserting.
bool CaisseService::ligneOuverte(const QVariant& idProduit)
{
    auto& p = prefs();
    return !bdd()
                .rawQuery(QStringLiteral("SELECT id FROM ventes WHERE ") + caisseCondLigne + QStringLiteral(" LIMIT 1"),
                          {texteOuVide(idProduit), p.texte("idm", "no"), p.texte("idsuc", "no"), p.texte("id", "no")})
                .isEmpty();
}

void CaisseService::verifierStockAjout(const QVariantMap& produit, double q)
{
    // Stock is checked only for items whose nature is "Produit", and either of the two settings
    // waives the check.
    const bool stocke = texteOuVide(produit.value("nature")) == QLatin1String("Produit");
    const bool court = caisseOui("vendre_sans_stock") || caisseOui("vente_stock_insuffisant");
    if (!stocke || court) return;
    // The quantity is read again because the product map may date from an earlier search; the
    // map's own figure serves only when the row is no longer found. Asking for exactly what is
    // left passes: stock 3 and q 3 is accepted.
    const Lignes l = bdd().rawQuery(QStringLiteral("SELECT qte FROM produits WHERE id = ? LIMIT 1"), {produit.value("id")});
    const double stock = l.isEmpty() ? nnum(produit.value("qte")) : nnum(l.first().value("qte"));
    if (stock < q) throw RefusCaisse(QStringLiteral("Stock insuffisant pour cette vente."));
}

// Adds q pieces of a product to the user's cart, on its open line if there is one, otherwise on a
// new line. It makes no stock check of its own: verifierStockAjout is the separate step that
// refuses a shortage.
void CaisseService::ajouterLocal(const QVariantMap& produit, double q)
{
    if (!std::isfinite(q)) throw RefusCaisse(QStringLiteral("Quantité invalide"));
    auto& p = prefs();
    const QString id = caissePref("id", "no"), nom = caissePref("nom", "no"), idm = caissePref("idm", "no"),
                  idsuc = caissePref("idsuc", "no"), email = caissePref("email", "no");
    const bool sansStock = caisseOui("vendre_sans_stock");
    const bool stocke = texteOuVide(produit.value("nature")) == QLatin1String("Produit");
    const QString bc = StockService::bcStr(produit.value("barcode"));
    // The stock steps find the product by barcode, so an item without one skips them, as do
    // services and accounts that sell without stock.
    const bool etapesStock = stocke && !sansStock && !bc.isEmpty();
    const QDateTime maintenant = Horloge::maintenant();
    const QString iu = newIu(p.texte("id"));
    journal(QStringLiteral("[CAISSE] _enregistrerVente SQLite → produit=%1 qte=%2 idm=%3 idsuc=%4 facture=%5 vendresansstock=%6")
                .arg(texteOuVide(produit.value("produit")))
                .arg(q)
                .arg(idm, idsuc, id, p.texte("vendre_sans_stock", "no")));
    bdd().transaction([&](Transaction& t) {
        // The cart line changes no product row: the recompute takes the row the first step read.
        StockService::FicheStock fiche;
        if (etapesStock) StockService::ensureReportInitial(t, bc, idsuc, idm, &fiche);
        const Lignes ouvertes = t.rawQuery(QStringLiteral("SELECT * FROM ventes WHERE ") + caisseCondLigne + QStringLiteral(" LIMIT 1"),
                                           {texteOuVide(produit.value("id")), idm, idsuc, id});
        const double taux = nnum(produit.value("tva"));
        if (ouvertes.isEmpty()) {
            const double pv = nnum(produit.value("pv")), pa = nnum(produit.value("pa"));
            // The product's own currency wins; the account's currency fills in when the product
            // has none.
            const QString devise = texteOuVide(produit.value("devise")).isEmpty() ? p.texte("devise") : texteOuVide(produit.value("devise"));
            // The order follows the column list in caisseInsererLigne. A new line always starts as
            // a retail one with no discount, so qte and qte_vente are both q. Its tax is a total
            // for the line: 3 pieces at 200 with a rate of 16 give 96.
            caisseInsererLigne(t, {produit.value("produit"), produit.value("id"), q, pa, pv, maintenant.toString("MM"),
                                   maintenant.toString("yyyy"), produit.value("id_categorie"), id, QVariant(), caisseAujourdhui(), 0.0,
                                   q * pv * taux / 100, nom, QStringLiteral("3"), idm, idsuc, pa * q, pv * q, QStringLiteral("Cash"),
                                   QVariant(), QStringLiteral("Sortie"), email, iu, produit.value("barcode"), produit.value("nature"),
                                   devise, nnum(produit.value("qte_par_gros")), QStringLiteral("detail"), q, pv,
                                   sansStock ? QStringLiteral("oui") : QStringLiteral("non"), QStringLiteral("no")});
        } else {
            // A repeat add keeps the line's own price and unit: an edited price or a wholesale
            // line stays as the cashier set it.
            const QVariantMap& l = ouvertes.first();
            // qte counts pieces even on a wholesale line, while the line's pv and pa are per pack
            // there. With 24 pieces in packs of 12, adding 12 gives n = 36 and unites = 3, and the
            // totals are 3 times the pack price. Multiplying by n instead would charge the pack
            // price for each piece.
            const double n = nnum(l.value("qte")) + q;
            const bool gros = texteOuVide(l.value("unite_vente")) == QLatin1String("gros") && nnum(l.value("qte_par_gros")) > 0;
            const double unites = gros ? n / nnum(l.value("qte_par_gros")) : n;
            const double pv = nnum(l.value("pv")), pa = nnum(l.value("pa"));
            t.update(QStringLiteral("ventes"),
                     {{"qte", n}, {"qte_vente", unites}, {"tot_pv", pv * unites}, {"tot_pa", pa * unites}, {"tva", pv * unites * taux / 100},
                      {"nature", produit.value("nature")}, {"date_operation", caisseAujourdhui()}, {"etat", "no"}},
                     QStringLiteral("id = ?"), {l.value("id")});
        }
        // Comes after the line is written and inside the same transaction, so the line and the
        // recomputed stock are kept or undone together.
        if (etapesStock) StockService::recomputeProduit(t, bc, idsuc, idm, &fiche);
    });
    journal(QStringLiteral("[CAISSE] _enregistrerVente SQLite ✅ vente insérée/màj → rechargement panier"));
    // Called once the transaction has returned, so a line that failed to be written announces
    // nothing.
    AutoSyncService::instance().notifyWrite(QStringLiteral("ventes"));
}

// Replaces the line's quantity, price and discount, where ajouterLocal adds to them. k counts
// packs when the wholesale price applies and pieces otherwise; prix is for one such unit, while
// remise is per piece. A result of zero or less takes the line out of the cart.
void CaisseService::modifierLocal(const QString& idProduit, bool gros, double k, double remise, double prix, double stockEditeur,
                                  double qtePrecedente)
{
    // NaN must stop here: its comparisons are all false, so it would pass both the stock check and
    // the removal test further down.
    if (!std::isfinite(k) || !std::isfinite(remise) || !std::isfinite(prix)) throw RefusCaisse(QStringLiteral("Quantité invalide"));
    auto& p = prefs();
    const QString id = caissePref("id", "no"), nom = caissePref("nom", "no"), idm = caissePref("idm", "no"),
                  idsuc = caissePref("idsuc", "no"), email = caissePref("email", "no");
    bool entier = false;
    const qint64 n = idProduit.toLongLong(&entier);
    // An id that reads as a whole number is bound as an integer, otherwise as text, since SQLite
    // can treat the two as different values.
    const Lignes prods = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE id = ? LIMIT 1"), {entier ? QVariant(n) : QVariant(idProduit)});
    if (prods.isEmpty()) throw RefusCaisse(QStringLiteral("Produit non trouvé."));
    const QVariantMap pr = prods.first();
    const double parPaquet = nnum(pr.value("qte_par_gros"));
    const double stock = nnum(pr.value("qte"));
    const bool sansStock = caisseOui("vendre_sans_stock");
    const bool court = sansStock || caisseOui("vente_stock_insuffisant");
    // Wholesale needs a known pack size; without one the edit falls back to retail and k counts
    // pieces.
    const bool enGros = gros && parPaquet > 0;
    // For 3 packs of 12, Q is 36 pieces. With a unit cost of 5, LP is 60 per pack, so tot_pa = 60
    // * 3 = 180, the same as 36 * 5.
    const double Q = enGros ? k * parPaquet : k;
    double LP = enGros ? nnum(pr.value("pa")) * parPaquet : nnum(pr.value("pa"));
    double P = prix;
    if (enGros && Q <= 0) P = LP = 0;
    const double taux = nnum(pr.value("tva"));
    const bool stocke = texteOuVide(pr.value("nature")) == QLatin1String("Produit");
    if (enGros)
        journal(QStringLiteral("*************** Prix de gros activé %1 %2 %3 %4").arg(stockEditeur).arg(Q).arg(stockEditeur + Q).arg(qtePrecedente));
    else
        journal(QStringLiteral("*************** Prix de gros desactivé ********************"));
    // The line's former quantity is added back to the stock before comparing, since the edit
    // replaces it. With 4 in stock and 3 already on the line, 7 is accepted and 8 refused. The
    // tiny margin keeps rounding in decimal quantities from refusing an exact fit. The stock is
    // the one just read; stockEditeur only goes to the log.
    if (stocke && !court && Q > stock + qtePrecedente + 1e-9)
        throw RefusCaisse(QStringLiteral("Stock insuffisant pour cette vente. ") + reelTexte(stock + qtePrecedente));
    const QString bc = StockService::bcStr(pr.value("barcode"));
    // The stock steps follow the cart writers' rule: only selling without stock waives them.
    const bool etapesStock = stocke && !sansStock && !bc.isEmpty();
    // The stock steps use the idm and id_suc stored on the product row, while the cart line is
    // found and written under those of the preferences.
    const QString prIdm = texteOuVide(pr.value("idm")), prSuc = texteOuVide(pr.value("id_suc"));
    const QDateTime maintenant = Horloge::maintenant();
    // These columns are rewritten on both paths, update and insert. qte and the discount are based
    // on pieces (Q); qte_vente, the tax and the totals are based on the selling unit (k). Mixing
    // the two bases would multiply amounts by the pack size.
    QVariantMap valeurs{{"qte", Q},
                        {"pa", LP},
                        {"pv", P},
                        {"remise", Q * remise},
                        {"tva", taux > 0 ? P * taux / 100 * k : 0.0},
                        {"tot_pa", LP * k},
                        {"tot_pv", P * k},
                        {"unite_vente", enGros ? "gros" : "detail"},
                        {"qte_vente", k},
                        {"pv_gros", P},
                        {"nature", pr.value("nature")},
                        {"date_operation", caisseAujourdhui()},
                        {"etat", "no"}};
    bdd().transaction([&](Transaction& t) {
        if (etapesStock) StockService::ensureReportInitial(t, bc, prSuc, prIdm);
        const Lignes ouvertes = t.rawQuery(QStringLiteral("SELECT id FROM ventes WHERE ") + caisseCondLigne + QStringLiteral(" LIMIT 1"),
                                           {texteOuVide(pr.value("id")), idm, idsuc, id});
        // A line that has left the cart in the meantime is created again, with the identity
        // columns that an update leaves untouched, such as iu, facture and user.
        if (ouvertes.isEmpty()) {
            QVariantMap l = valeurs;
            l.insert({{"produit", pr.value("produit")}, {"id_produit", pr.value("id")}, {"mois", maintenant.toString("MM")},
                      {"annee", maintenant.toString("yyyy")}, {"id_categorie", pr.value("id_categorie")}, {"facture", id}, {"client", ""},
                      {"user", nom}, {"status", "3"}, {"idm", idm}, {"id_suc", idsuc}, {"mode_paiement", "Cash"}, {"tel_client", ""},
                      {"operation", "Sortie"}, {"id_user", email}, {"iu", newIu(p.texte("id"))}, {"barcode", pr.value("barcode")},
                      {"devise", pr.value("devise")}, {"qte_par_gros", pr.value("qte_par_gros")},
                      {"vendre_sans_stock", sansStock ? "oui" : "non"}});
            t.insert(QStringLiteral("ventes"), l);
        } else {
            t.update(QStringLiteral("ventes"), valeurs, QStringLiteral("id = ?"), {ouvertes.first().value("id")});
        }
        // Removal by the full condition, not by one id, clears each open row of this product for
        // the user. It precedes the recompute so that the stock is computed from the final cart.
        if (Q <= 0) t.remove(QStringLiteral("ventes"), caisseCondLigne, {texteOuVide(pr.value("id")), idm, idsuc, id});
        if (etapesStock) StockService::recomputeProduit(t, bc, prSuc, prIdm);
    });
    supprimerLignesVides();
}

// Sweeps the current user's open lines that have no quantity: null, blank, zero or negative. Text
// that doesn't start with a number goes too, because SQLite casts it to 0. Without an idm nothing
// is deleted.
int CaisseService::supprimerLignesVides()
{
    const QString idm = prefs().texte("idm");
    if (idm.isEmpty()) return 0;
    return bdd()
        .db()
        .execute(QStringLiteral("DELETE FROM ventes WHERE status = '3' AND facture = ? AND idm = ? AND id_suc = ? "
                                "AND (qte IS NULL OR TRIM(CAST(qte AS TEXT)) = '' OR CAST(qte AS REAL) <= 0)"),
                 {prefs().texte("id"), idm, prefs().texte("idsuc")});
}

// Turns the typed amounts into numbers and stops at the first field that can't be read, with a
// message naming that field in refus. A caller must test refus before it relies on the numbers.
// Empty fields count as zero.
CaisseService::MontantsSaisis CaisseService::montantsSaisis(const VenteCaisse& v)
{
    MontantsSaisis m;
    const nombres::ReglesSaisie regles{.videVautZero = true};
    const bool deuxMonnaies = v.payeEnUsd && v.tauxUsd > 0;
    const nombres::Saisie recu = nombres::lireSaisieMontant(v.montantRecu, deuxMonnaies ? QStringLiteral("USD") : v.devise, regles);
    if (!recu) {
        m.refus = QStringLiteral("Montant reçu : ") + recu.erreur;
        return m;
    }
    m.recu = recu.valeur;
    if (deuxMonnaies) {
        const nombres::Saisie fc = nombres::lireSaisieMontant(v.montantRecuFc, QStringLiteral("FC"), regles);
        if (!fc) {
            m.refus = QStringLiteral("Montant reçu FC : ") + fc.erreur;
            return m;
        }
        // The two amounts are joined in FC: 10 USD at 2800 plus 5000 FC give 33000. The second
        // field is read only in this mode, so text left in it otherwise has no effect.
        m.recu = v.tauxUsd * recu.valeur + fc.valeur;
    }
    const nombres::Saisie remise = nombres::lireSaisieMontant(v.remise, v.devise, regles);
    if (!remise) {
        m.refus = QStringLiteral("Remise : ") + remise.erreur;
        return m;
    }
    m.remise = remise.valeur;
    return m;
}

// This and remiseSaisie reparse all the fields and drop the refusal message; validerLocal calls
// montantsSaisis itself so that it can report it.
double CaisseService::montantRecu(const VenteCaisse& v) { return montantsSaisis(v).recu; }

double CaisseService::remiseSaisie(const VenteCaisse& v) { return montantsSaisis(v).remise; }

// Sectors whose sales are also recorded on a customer account. The names must match in full; a
// sector in neither this list nor the health list closes its sale without touching clients.
bool CaisseService::secteurClient(const QString& secteur)
{
    static const QSet<QString> s{"PRESSING", "IMPRIMERIE", "CYBERCAFE ET BUREAUTIQUE", "VENTE EN GROS ET DETAIL", "PHARMACIE",
                                 "BAR ET TERASSE", "HOTEL", "APPARTEMENTS", "LOCATION DES BIENS", "PHOTOGRAPHIE",
                                 "CENTRE DE FORMATION", "SALON DE BEAUTE", "AGENCE DE VOYAGE", "AGENCE DE FRET"};
    return s.contains(caisseNormalise(secteur));
}

bool CaisseService::secteurSante(const QString& secteur)
{
    static const QSet<QString> s{"CENTRE DE SANTE", "HOPITAL", "CLINIQUE", "CABINET MEDICAL"};
    return s.contains(caisseNormalise(secteur));
}

// Gives the cart its invoice number and the row keys of its sale. Asked again for the same cart,
// after a failed attempt for instance, it returns the same set, so a retry doesn't produce a
// second invoice number. garder chooses between the preferences, which outlast a restart, and
// memory.
ClesVente CaisseService::clesPour(const Lignes& panier, bool garder)
{
    QStringList cles;
    for (const auto& l : panier) cles << texteOuVide(l.value("iu"));
    // Sorted because the cart rows come in no fixed order. The signature changes when a line is
    // added or removed, but not when one is edited, since an edit keeps the line's iu.
    cles.sort();
    const QString signature = cles.join(QLatin1Char('|'));
    QString gardees = prefs().texte(QString::fromLatin1(caisseCleEnCours));
    if (gardees.isEmpty()) gardees = caisseClesEnMemoire();
    const QJsonObject garde = QJsonDocument::fromJson(gardees.toUtf8()).object();
    ClesVente c;
    // Kept keys serve only the cart they were made for. Unreadable JSON yields an empty object and
    // leads to new keys, and an empty signature is refused because it identifies no cart.
    if (!garde.isEmpty() && garde.value("lignes").toString() == signature && !signature.isEmpty()) {
        c.facture = garde.value("facture").toString();
        c.base = garde.value("base").toString();
        c.remise = garde.value("remise").toString();
        c.client = garde.value("client").toString();
        c.journal = garde.value("journal").toString();
        c.fidelite = garde.value("fidelite").toString();
        c.patient = garde.value("patient").toString();
        c.consultation = garde.value("consultation").toString();
        c.stamp = garde.value("stamp").toString();
        // Tells the caller that these keys come from an earlier attempt.
        c.reprise = true;
        return c;
    }
    const QString id = prefs().texte("id");
    const QString idsuc = prefs().texte("idsuc");
    QDateTime instant = Horloge::maintenant();
    // An invoice number already used in the branch gives way to the next free one, looked up
    // through the numbers' own index.
    for (int i = 0; i < 86400; ++i, instant = instant.addSecs(1)) {
        // Numbers are precise to the second, so the search moves on one second at a time: if the
        // one for 10:15:30 is taken, 10:15:31 is tried, for up to 86400 steps, a day's worth. The
        // number can therefore run slightly ahead of the clock.
        const QString f = QStringLiteral("FS") + instant.toString(QStringLiteral("yyyyMMddHHmmss"));
        if (bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM ventes WHERE facture = ? AND id_suc = ?"), {f, idsuc}).toInt() == 0) break;
    }
    // Taken from the instant the search stopped at, not from the clock, so the stamp, the invoice
    // and the base all agree.
    c.stamp = instant.toString(QStringLiteral("yyyyMMddHHmmss"));
    c.facture = QStringLiteral("FS") + c.stamp;
    c.base = QStringLiteral("C") + id + c.stamp;
    // Each row key draws its own suffix on the shared base, so the discount, customer, payment and
    // loyalty rows of one sale can be told apart.
    c.remise = c.base + rand4();
    c.client = c.base + rand4();
    c.journal = c.base + rand4();
    c.fidelite = c.base + rand4();
    c.patient = QStringLiteral("PZLT") + id + c.stamp;
    c.consultation = QStringLiteral("IUhOP") + id + c.stamp;
    const QJsonObject o{{"lignes", signature}, {"facture", c.facture}, {"base", c.base}, {"remise", c.remise}, {"client", c.client},
                        {"journal", c.journal}, {"fidelite", c.fidelite}, {"patient", c.patient}, {"consultation", c.consultation},
                        {"stamp", c.stamp}};
    const QString texte = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (garder)
        prefs().setString(QString::fromLatin1(caisseCleEnCours), texte);
    else
        caisseClesEnMemoire() = texte;
    return c;
}

void CaisseService::oublierCles()
{
    caisseClesEnMemoire().clear();
    prefs().remove(QString::fromLatin1(caisseCleEnCours));
}

// Unlike oublierCles, this doesn't write the preferences: it clears the memory copy and returns
// the key with an empty value, for the caller to add to its own setStrings. Until that write,
// clesPour can still find the stored keys.
QPair<QString, QString> CaisseService::oubliDesCles()
{
    caisseClesEnMemoire().clear();
    return {QString::fromLatin1(caisseCleEnCours), QString()};
}

void CaisseService::ecrirePreferencesVente(const QString& facture, const VenteCaisse& v)
{
    prefs().setStrings({{"facture", facture}, {"client", v.client}, {"modepai", v.modePaiement}, {"tel_client", v.telephone}});
}

// Closes the user's cart and returns the invoice number. The checks come first, then a single
// transaction, then the preferences for the print screen; if the transaction throws, the cart
// stays open and the keys remain in memory for another try.
QString CaisseService::validerLocal(const VenteCaisse& v)
{
    auto& p = prefs();
    const QString idm = p.texte("idm"), idsuc = p.texte("idsuc"), secteur = p.texte("secteur"), id = p.texte("id");
    const QString nom = p.texte("nom"), email = p.texte("email"), clientsPre = p.texte("clients_pre");
    const QString devise = v.devise;
    // A typing slip in an amount is refused before anything is written.
    const MontantsSaisis saisis = montantsSaisis(v);
    if (!saisis.refus.isEmpty()) throw RefusCaisse(saisis.refus);
    const double T = v.totalTtc, D = saisis.remise, P = saisis.recu;
    // With a total of 100, a discount of 10 and 60 received, net is 90 and reste is 30. The 0.01
    // margin keeps a rounding difference from making a debt. Status "5" marks a part payment in a
    // sector that sells on credit; other sales close with "0", and an overpayment leaves reste at
    // 0.
    const double net = T - D;
    const bool partiel = P < net - 0.01;
    const double reste = partiel ? net - P : 0;
    const bool credit = secteurVendACredit(secteur);
    const QString statut = partiel && credit ? QStringLiteral("5") : QStringLiteral("0");
    const QString nomClient = v.client;
    const bool sante = secteurSante(secteur);
    const bool avecClient = !sante && secteurClient(secteur);

    // A refusal comes before anything is written.
    int clientsConnus = 0;
    if (avecClient) {
        // Customers are counted across the whole idm, not just the branch. When clients_pre is
        // "oui", an unknown name refuses the sale instead of creating an account.
        clientsConnus = bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM clients WHERE status = '0' AND client = ? AND idm = ?"),
                                            {nomClient, idm}).toInt();
        if (clientsPre == QLatin1String("oui") && clientsConnus == 0) throw RefusCaisse(QStringLiteral("Le client n'existe pas"));
    }
    const Lignes panier = lignesPanier(id, idm, idsuc);
    // Nothing to sell: no invoice, discount line or customer amount is made for an empty cart.
    if (panier.isEmpty()) throw RefusCaisse(QStringLiteral("Le panier est vide."));
    // One transaction records the whole sale: the keys need no durable copy before it (a retry in
    // this run finds them in memory), and the hand-over below is the validation's only write of
    // the preferences.
    const ClesVente c = clesPour(panier, false);
    // Month and year come from the stamp, so they match the invoice number even on a retry; the
    // operation date and hour come from the current clock.
    const QDateTime instant = QDateTime::fromString(c.stamp, QStringLiteral("yyyyMMddHHmmss"));
    const QString aujourdhui = caisseAujourdhui();
    const QString heure = Horloge::maintenant().toString(QStringLiteral("HH:mm"));
    bool mouvements = false;

    bdd().transaction([&](Transaction& t) {
        if (D > 0)
            t.insert(QStringLiteral("ventes"),
                     {{"produit", "Remise"}, {"id_produit", "R88SIR1"}, {"qte", 0}, {"pa", 0}, {"pv", 0}, {"tva", 0}, {"tot_pa", 0}, {"tot_pv", 0},
                      {"remise", D}, {"mois", instant.toString("MM")}, {"annee", instant.toString("yyyy")}, {"id_categorie", "IDC9040"},
                      {"facture", c.facture}, {"client", nomClient}, {"tel_client", ""}, {"date_operation", aujourdhui}, {"heure", heure},
                      {"user", nom}, {"id_user", email}, {"status", statut}, {"mode_paiement", "Cash"}, {"operation", "Sortie"},
                      {"iu", c.remise}, {"barcode", "BC9030SQ"}, {"nature", "Remise"}, {"devise", devise}, {"idm", idm}, {"id_suc", idsuc},
                      {"etat", "no"}});
        // In health sectors the goods become stock outputs, the cart lines are deleted, and one
        // consultation line plus a patient row stand for the sale.
        if (sante) {
            QStringList noms;
            QStringList codes;
            const qint64 ms = Horloge::msDepuisEpoque();
            for (const auto& l : panier) {
                noms << texteOuVide(l.value("produit"));
                const QString bc = StockService::bcStr(l.value("barcode"));
                // Services, items without a barcode and lines without a quantity move no stock,
                // but their names were added above and still appear on the consultation line.
                if (texteOuVide(l.value("nature")) == QLatin1String("Service") || bc.isEmpty() || nnum(l.value("qte")) <= 0) continue;
                StockService::ensureReportInitial(t, bc, idsuc, idm);
                const QString num = QStringLiteral("CONS_%1_%2").arg(ms).arg(bc);
                // The insert that follows overrides these default fields wherever both maps have
                // the same key.
                QVariantMap m = StockService::champsVidesMouvement();
                m.insert({{"produit", l.value("produit")}, {"pa", l.value("pa")}, {"pv", l.value("pv")}, {"qte", l.value("qte")},
                          {"id_produit", l.value("id_produit").isNull() ? QVariant(0) : l.value("id_produit")}, {"devise", l.value("devise")},
                          {"numero_lot", texteOuVide(l.value("numero_lot"))}, {"date_expiration", texteOuVide(l.value("date_expiration"))},
                          {"barcode", bc}, {"status", "0"}, {"date_operation", aujourdhui}, {"num", num}, {"iu", num + QLatin1Char('_') + rand4()},
                          {"user", caissePref("nom", "no")}, {"id_user", caissePref("nom", "no")}, {"operation", "Sortie"}, {"etat", "no"},
                          {"motif", "Consommation consultation (caisse)"}, {"idm", idm}, {"id_suc", idsuc}});
                t.insert(QStringLiteral("entre_sorties"), m);
                // A barcode present on several lines is listed once, so its stock is recomputed a
                // single time.
                if (!codes.contains(bc)) codes << bc;
                mouvements = true;
            }
            t.remove(QStringLiteral("ventes"), QStringLiteral("status = '3' AND facture = ? AND idm = ? AND id_suc = ?"), {id, idm, idsuc});
            // Done only after the outputs are in and the cart lines gone, so the recompute doesn't
            // meet the same goods in both places.
            for (const QString& bc : codes) StockService::recomputeProduit(t, bc, idsuc, idm);
            // The price is the amount received, not the total; the patient row below holds both,
            // and its derniere_consultation repeats this line's id_produit to link the two.
            t.insert(QStringLiteral("ventes"),
                     {{"produit", noms.join(QLatin1Char(','))}, {"id_produit", c.consultation}, {"qte", 1}, {"pa", 0}, {"remise", 0}, {"tva", 0},
                      {"tot_pa", 0}, {"pv", P}, {"tot_pv", P}, {"mois", instant.toString("MM")}, {"annee", instant.toString("yyyy")},
                      {"id_categorie", "CONSULTATION"}, {"nature", "CONSULTATION"}, {"date_operation", aujourdhui}, {"heure", heure},
                      {"user", caissePref("nom", "no")}, {"id_user", caissePref("email", "no")}, {"status", "0"},
                      {"mode_paiement", v.modePaiement}, {"client", nomClient}, {"tel_client", v.telephone}, {"facture", c.facture},
                      {"operation", "Sortie"}, {"iu", c.stamp + rand4()}, {"barcode", c.stamp}, {"devise", devise}, {"idm", idm},
                      {"id_suc", idsuc}, {"etat", "no"}});
            t.insert(QStringLiteral("patients"),
                     {{"nom", nomClient}, {"prenom", " "}, {"genre", " "}, {"email", " "}, {"groupe_sanguin", " "}, {"date_debut", " "},
                      {"date_sortie", " "}, {"tutaire", " "}, {"tel_tutaire", " "}, {"date_naissance", ""}, {"adresse", ""}, {"historique", ""},
                      {"telephone", v.telephone}, {"total_facture", T}, {"total_paye", P}, {"total_paye_hospit", 0}, {"total_hospit", 0},
                      {"code_chambre", "no"}, {"code_lit", "no"}, {"iu_hospital", "no"}, {"nbre_jours", "0"}, {"type", "Ambulatoire"},
                      {"derniere_consultation", c.consultation}, {"iu", c.patient}, {"status", 0}, {"idm", idm}, {"id_suc", idsuc}});
        } else if (avecClient) {
            if (clientsConnus > 0) {
                // One customer of that name within the merchant: the first row is the account.
                const Lignes l = t.rawQuery(QStringLiteral("SELECT id, montant, montant_paye FROM clients WHERE status = '0' AND client = ? "
                                                           "AND idm = ? ORDER BY id LIMIT 1"),
                                            {nomClient, idm});
                // The account accumulates: with 500 billed and 300 paid before, a net of 90 with
                // 60 received gives 590, 360 and 230 remaining.
                const double montant = nnum(l.first().value("montant")) + net;
                const double paye = nnum(l.first().value("montant_paye")) + P;
                t.update(QStringLiteral("clients"),
                         {{"date_depot", aujourdhui}, {"montant", montant}, {"montant_paye", paye}, {"montant_restant", montant - paye},
                          {"status_commande", "encours"}, {"numero_ticket", c.facture}, {"date_retrait", ""}, {"description", ""},
                          {"status", "0"}, {"etat", "no"}},
                         QStringLiteral("id = ?"), {l.first().value("id")});
                journal(QStringLiteral("Ce nom de client est déjà enregistré."));
            } else {
                // A new customer who pays exactly the net starts with zeros, as nothing is left to
                // follow. Otherwise the net, the payment and the rest are stored: 90, 60 and 30 in
                // the example above. This is a strict equality, without the 0.01 margin used for
                // partiel.
                const bool exact = P == net;
                t.insert(QStringLiteral("clients"),
                         {{"client", nomClient}, {"tel", v.telephone}, {"email", "inconnu"}, {"adresse", "inconnu"}, {"date_depot", aujourdhui},
                          {"montant", exact ? 0.0 : net}, {"montant_paye", exact ? 0.0 : P}, {"montant_restant", reste},
                          {"status_commande", "encours"}, {"numero_ticket", c.facture}, {"date_retrait", ""}, {"description", ""},
                          {"status", "0"}, {"iu", c.client}, {"idm", idm}, {"id_suc", idsuc}, {"etat", "no"}});
                journal(QStringLiteral("Client enregistré avec succès."));
            }
        }
        QVariantMap etat{{"status", statut}, {"mode_paiement", v.modePaiement}, {"client", nomClient}, {"tel_client", v.telephone},
                         {"facture", c.facture}, {"etat", "no"}};
        // The hour is stamped only on a sale closed with status "0"; one left on credit gets none
        // here.
        if (statut == QLatin1String("0")) etat.insert("heure", heure);
        // The cart's lines are closed OR FAIL (mode_paiement is NOT NULL): a failure undoes the sale.
        t.updateOuEchec(QStringLiteral("ventes"), etat, QStringLiteral("status = '3' AND facture = ? AND idm = ? AND id_suc = ?"), {id, idm, idsuc});
        // For a sale on credit, the amount received now is recorded as a payment against the
        // invoice.
        if (statut == QLatin1String("5"))
            t.insert(QStringLiteral("journaliers"),
                     {{"client", nomClient}, {"date_operation", aujourdhui}, {"montant", P}, {"facture", c.facture}, {"status", "0"},
                      {"iu", c.journal}, {"devise", devise}, {"idm", idm}, {"id_suc", idsuc}, {"iduser", id}, {"user", nom},
                      {"mode_paiement", v.modePaiement}, {"etat", "no"}});
        // The loyalty entry shares the transaction, so points can't be earned on a sale that was
        // undone.
        if (v.gagnerPoints)
            FideliteService::insererEntreeLocale(t, nomClient, aujourdhui, c.facture, c.fidelite, nom, v.telephone, v.points);
    });
    // The hand-over for the print screen, then the uploads, once the sale is kept: one write,
    // which also lets the kept keys go.
    QList<QPair<QString, QString>> remise{{"facture", c.facture}, {"client", v.client}, {"modepai", v.modePaiement}, {"tel_client", v.telephone},
                                          {QString::fromLatin1(caisseCleEnCours), QString()}};
    if (sante) remise.append({QStringLiteral("iup"), c.patient});
    if (v.gagnerPoints) remise += FideliteService::valeursRemise(v.points, aujourdhui, v.soldeApresPoints);
    // Written after the transaction, so the print screen is never handed an invoice that was
    // rolled back.
    p.setStrings(remise);
    // Reached only on success; the next cart then starts with fresh keys.
    caisseClesEnMemoire().clear();
    auto& sync = AutoSyncService::instance();
    // These tables are announced whether or not this sale wrote to each of them; entre_sorties is
    // announced only when a stock output was made.
    for (const char* table : {"ventes", "clients", "journaliers", "patients", "gestion_fidelite"}) sync.notifyWrite(QString::fromLatin1(table));
    if (mouvements) sync.notifyWrite(QStringLiteral("entre_sorties"));
    return c.facture;
}
}
