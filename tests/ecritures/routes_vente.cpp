/*
 * Builds the routes that write sales and what hangs on them: carts, checkouts, the cash register,
 * the local server's till, the restaurant, customer debts, the history and synchronisation. A
 * route's setup fixes the shop's preferences and lays rows for runs 0 to 2, a seeding function
 * adds unrelated rows around them, a preparation brings run k to the point just before the write,
 * and the last closure writes and checks the database. Preferences come first because the cart
 * reads its context and rights from them. Checkout screens and the server of the other devices are
 * kept in shared pointers from one closure to the next.
 */
#include "route_ecriture.h"
#include "serveur_des_autres.h"
#include "components/registre_ecrans.h"
#include "historique/suppression_vente.h"
#include "inventaire/lot_service.h"
#include "outils_impression.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/commande_table.h"
#include "restaurant/tickets_resto.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/credit_service.h"
#include "services/journal_pull_service.h"
#include "services/preferences_service.h"
#include "services/refs_pull_service.h"
#include "ventes/appercu_ventes.h"
#include "ventes/caisse_service.h"
#include "ventes/panier.h"
#include "ventes/ventes_serveur_donnees.h"
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

namespace zolt::test::ecritures {

namespace {

// The cashier the roads sell as, in a shop that keeps a file of its customers.
void reglagesBoutique(Banc& b, const QString& secteur = QStringLiteral("VENTE EN GROS ET DETAIL"))
{
    // The user id "7" is the one the cash register route later counts cart lines for. The shop's
    // currency is FC, as are the products of nouveauProduit, so amounts in the routes need no
    // conversion at the rate of 2500.
    b.prefs.setStrings({{"id", "7"}, {"email", "kasa@boutique.cd"}, {"devise", "FC"}, {"taux", "2500"}, {"secteur", secteur}});
    // These three are static calls: what they clear belongs to the process, not to the bench, and
    // would otherwise pass from one route to the next along with the previous shop's values.
    Panier::oublierReparationDevises();
    CaisseService::oublierCles();
    VentesServeurDonnees::resetAllCaches();
}

// Gives the figures the routes count on: 50 in stock, sold at 1000 with no tax or discount, so two
// units make 2000 and leave 48.
qint64 nouveauProduit(Banc& b, const QString& code, double qte = 50)
{
    b.db.execute("INSERT INTO produits (idm, id_suc, status, nature, pa, pv, qte, devise, etat, produit, barcode, tva, remise, id_categorie, iu) "
                 "VALUES (?, ?, 0, 'Produit', 600, 1000, ?, 'FC', 'ok', ?, ?, 0, 0, 'C1', ?)",
                 {b.idm, b.idsuc, qte, QStringLiteral("Article ") + code, code, QStringLiteral("P") + code});
    return b.db.dernierId();
}

// Reads the row anew at each call, so the caller gets the stock as the last write left it. When
// nothing matches, value(0) yields an empty map instead of failing.
QVariantMap fiche(Banc& b, const QString& code)
{
    return b.db.query("SELECT * FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {b.idm, b.idsuc, code}).value(0);
}

// The product run k sells, one per run.
QString codeVente(int k, int j = 0) { return QStringLiteral("VENTE%1_%2").arg(k).arg(j); }

// The draw of a line over the product's lots, as the sales screen gives it to the cart.
TirageLots tirageLocal()
{
    // Works in two steps: the lots still holding stock are read through the caller's transaction,
    // so that its own writes are seen, then the quantity is shared out over them in the order
    // asked for.
    return [](Transaction& t, const QString& bc, const QString& suc, const QString& idm, double stock, const QString& ordre, double q) {
        const QList<LotRestant> lots = LotService::lotsRestants(t, bc, suc, idm, stock);
        // A product without lots gives an empty draw, and the allocation is skipped.
        return lots.isEmpty() ? QList<PartLot>() : LotService::allouer(lots, ordre, q);
    };
}

// Other products of the branch with their two movements, other cashiers' open carts, other
// invoices (paid and on credit), other customers with their payments and points.
void semerBoutique(Banc& b, int debut, int n)
{
    b.semer("produits", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", 0}, {"nature", "Produit"}, {"pa", 600.0}, {"pv", 1000.0}, {"qte", 10.0},
             {"devise", "FC"}, {"etat", "ok"}, {"tva", 0.0}, {"remise", 0.0}, {"id_categorie", "C1"}},
            {{"produit", "'Autre produit ' || i"}, {"barcode", "'AUTRE' || i"}, {"iu", "'PA' || i"}});
    // As in the stock routes, two movements of 5 match the quantity of 10 on the seeded product.
    const QVariantMap mouvement{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"qte", 5.0}, {"pa", 600.0}, {"etat", "ok"},
                                {"date_operation", "2026-12-01"}};
    b.semer("entre_sorties", debut, n, mouvement,
            {{"barcode", "'AUTRE' || i"}, {"operation", "'Report initial'"}, {"num", "'RI' || i"}, {"iu", "'RI' || i"},
             {"produit", "'Autre produit ' || i"}});
    b.semer("entre_sorties", debut, n, mouvement,
            {{"barcode", "'AUTRE' || i"}, {"operation", "'Entrée'"}, {"num", "'EN' || i"}, {"iu", "'EN' || i"}, {"produit", "'Autre produit ' || i"}});
    // Shared by the three batches of sales below. Totals are those of one unit (600 and 1000);
    // status, invoice and iu are left out because they are what tells the batches apart.
    const QVariantMap vente{{"idm", b.idm}, {"id_suc", b.idsuc}, {"qte", 1.0}, {"pa", 600.0}, {"pv", 1000.0}, {"tot_pa", 600.0},
                            {"tot_pv", 1000.0}, {"devise", "FC"}, {"nature", "Produit"}, {"etat", "ok"}, {"date_operation", "2026-12-10"},
                            {"mois", "12"}, {"annee", "2026"}, {"user", "Autre"}, {"unite_vente", "detail"}, {"qte_vente", 1.0}};
    // Another cashier's open cart line, a paid sale, a sale on credit.
    b.semer("ventes", debut, n, vente,
            {{"status", "'3'"}, {"facture", "'U' || i"}, {"iu", "'VP' || i"}, {"barcode", "'AUTRE' || i"}, {"produit", "'Autre produit ' || i"},
             {"id_produit", "'-' || i"}});
    // The three batches run over the same numbers, so the prefixes VP, VF and VC keep their iu
    // distinct. For i = 12, id_produit is '-12', a negative number that matches no row id of a
    // product.
    b.semer("ventes", debut, n, vente,
            {{"status", "'0'"}, {"facture", "'FA' || i"}, {"iu", "'VF' || i"}, {"barcode", "'AUTRE' || i"}, {"produit", "'Autre produit ' || i"},
             {"client", "'Autre client ' || i"}, {"id_produit", "'-' || i"}});
    // The invoice 'FC12' of this credit sale is the one the customer and payment with number 12
    // refer to below, so the seeded debts hang together.
    b.semer("ventes", debut, n, vente,
            {{"status", "'5'"}, {"facture", "'FC' || i"}, {"iu", "'VC' || i"}, {"barcode", "'AUTRE' || i"}, {"produit", "'Autre produit ' || i"},
             {"client", "'Autre client ' || i"}, {"id_produit", "'-' || i"}});
    // The amounts balance: 2000 owed, 1000 paid, 1000 left. One of these customers, 'Autre client
    // 5', is billed by the restaurant's credit route, so renaming them here breaks that route's
    // link to a customer on file.
    b.semer("clients", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"montant", 2000.0}, {"montant_paye", 1000.0}, {"montant_restant", 1000.0},
             {"etat", "ok"}, {"devise", "FC"}},
            {{"client", "'Autre client ' || i"}, {"tel", "'0810' || i"}, {"iu", "'CL' || i"}, {"numero_ticket", "'FC' || i"}});
    // A payment of 1000 on the credit invoice, equal to the montant_paye of the customer with the
    // same number.
    b.semer("journaliers", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"montant", 1000.0}, {"etat", "ok"}, {"devise", "FC"},
             {"date_operation", "2026-12-10"}, {"mode_paiement", "Cash"}},
            {{"client", "'Autre client ' || i"}, {"facture", "'FC' || i"}, {"iu", "'JO' || i"}});
    // Points are attached to the paid invoice 'FA', not to the credit one.
    b.semer("gestion_fidelite", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"type", "Entree"}, {"point", 3.0}, {"etat", "ok"},
             {"date_operation", "2026-12-10"}},
            {{"client", "'Autre client ' || i"}, {"facture", "'FA' || i"}, {"iu", "'GF' || i"}});
}

int compter(Banc& b, const QString& sql, const QVariantList& args) { return b.db.scalaire(sql, args).toInt(); }

// The checkout of the user's cart, opened as the sales screen opens it, kept between the runs.
struct Caisse {
    // The preparation opens the screen and the write uses it, then resets the pointer, so each run
    // gets a checkout of its own that loads the cart of that run.
    std::unique_ptr<AppercuVentes> ecran;
};

// Creates the screen by its registered name, as its class is reached through the registry. An
// unknown name or another type gives null, which the routes catch with their assertion before
// using the screen.
AppercuVentes* ouvrirAppercu(Caisse& c)
{
    c.ecran.reset(qobject_cast<AppercuVentes*>(creerEcranDisponible(QStringLiteral("AppercuVentes"))));
    if (!c.ecran) return nullptr;
    c.ecran->resize(1366, 800);
    // The screen loads the cart asynchronously; a payment entered before the end of loading would
    // work on a cart not yet there. For the same reason, the cart's lines must be written before
    // this function is called.
    Attente::attendreQue([&c] { return c.ecran->chargementTermine(); });
    return c.ecran.get();
}

// Two lines of run k's products in the user's cart, written as the sales screen writes them.
void panierDeDeux(Banc& b, int k)
{
    // Context and rights are taken from the preferences at the time of the call, so
    // reglagesBoutique must have run before.
    const ContextePanier c = ContextePanier::depuis(b.prefs);
    const DroitsVente d = DroitsVente::depuis(b.prefs);
    // Two products, two units each at 1000: the cart is worth 4000, the amount the checkout routes
    // pay in full or in part.
    for (int j = 0; j < 2; ++j) Panier::ajouter(fiche(b, codeVente(k, j)), 2, c, d);
}

// ---- Restaurant ---------------------------------------------------------------------------------

// The table of run k, its dish and its drink.
QString tableRun(int k) { return QStringLiteral("TR%1").arg(k); }
QString platRun(int k) { return QStringLiteral("PLAT%1").arg(k); }
QString boissonRun(int k) { return QStringLiteral("BOISSON%1").arg(k); }

// Each run gets a table, a dish and a drink of its own. The sector is set to RESTAURANT before any
// row is laid, through the same function that clears the caches.
void preparerResto(Banc& b)
{
    reglagesBoutique(b, QStringLiteral("RESTAURANT"));
    // Products refer to a category by its id_enligne, '4' for the kitchen and '5' for drinks, and
    // not by the row's own id.
    b.db.execute("INSERT INTO categories (categorie, id_enligne, idm, status) VALUES ('CUISINE', '4', ?, '0'), ('BOISSON', '5', ?, '0')",
                 {b.idm, b.idm});
    for (int k = 0; k < 3; ++k) {
        // The table starts with the server 'Jean'. Collecting the bill must turn that into 'no',
        // so the starting value has to be something else for the check to mean anything.
        b.db.execute("INSERT INTO tbl (nom_tbl, idm, id_suc, status, etat, serveur, iu) VALUES (?, ?, ?, '0', 'ok', 'Jean', ?)",
                     {QStringLiteral("Table %1").arg(k), b.idm, b.idsuc, tableRun(k)});
        // The dish goes to category 4 and the drink to 5: a table that orders both has one line
        // for the kitchen and one that isn't.
        for (const auto& [code, categorie] : {QPair<QString, QString>{platRun(k), "4"}, {boissonRun(k), "5"}}) {
            nouveauProduit(b, code);
            // nouveauProduit files its products under 'C1', so the category is corrected once the
            // row exists.
            b.db.execute("UPDATE produits SET id_categorie = ? WHERE idm = ? AND id_suc = ? AND barcode = ?", {categorie, b.idm, b.idsuc, code});
        }
    }
}

// Other tables of the branch with their open orders, other categories, and the shop's rows.
void semerResto(Banc& b, int debut, int n)
{
    // Builds on the shop's rows, so the restaurant routes run among the same sales, customers and
    // payments as the others.
    semerBoutique(b, debut, n);
    // Starting from 100 keeps the seeded id_enligne clear of the '4' and '5' used by the runs; the
    // cast stores them as text like those two.
    b.semer("categories", debut, n, {{"idm", b.idm}, {"status", "0"}, {"etat", "ok"}},
            {{"categorie", "'Catégorie ' || i"}, {"id_enligne", "CAST(100 + i AS TEXT)"}, {"iu", "'CA' || i"}});
    b.semer("tbl", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"etat", "ok"}, {"serveur", "Paul"}},
            {{"nom_tbl", "'Autre table ' || i"}, {"iu", "'TB' || i"}});
    // Each open order is tied to the table seeded with the same number through tableid, 'TB12' for
    // i = 12. The VT prefix keeps these lines apart from the three batches of semerBoutique, and
    // print_resto 'no' leaves them waiting for the kitchen.
    b.semer("ventes", debut, n,
            {{"idm", b.idm}, {"id_suc", b.idsuc}, {"qte", 2.0}, {"pa", 600.0}, {"pv", 1000.0}, {"tot_pa", 1200.0}, {"tot_pv", 2000.0},
             {"devise", "FC"}, {"nature", "Produit"}, {"etat", "ok"}, {"date_operation", "2026-12-18"}, {"status", "3"}, {"facture", "8"},
             {"id_categorie", "4"}, {"categorie_resto", "CUISINE"}, {"qte_par_gros", 2.0}, {"serveur", "Paul"}, {"print_resto", "no"}},
            {{"tableid", "'TB' || i"}, {"iu", "'VT' || i"}, {"barcode", "'AUTRE' || i"}, {"produit", "'Autre produit ' || i"}, {"id_produit", "'-' || i"}});
}

// Names the same table as the row laid by preparerResto, with its iu, its label and its server; a
// different iu would attach the order to a table that doesn't exist.
restaurant::TableCommande tableCommande(int k) { return {tableRun(k), QStringLiteral("Table %1").arg(k), QStringLiteral("Jean"), false}; }

// The table's dish twice and its drink once, tapped on the till.
void commandeDeTable(Banc& b, int k)
{
    // The product is read again before each tap, so the second tap on the dish sees the stock left
    // by the first. The three taps end in two lines, as the dish's second unit joins its first,
    // for a bill of 3 x 1000 = 3000.
    for (const QString& code : {platRun(k), platRun(k), boissonRun(k)}) restaurant::ajouterUnite(fiche(b, code), tableRun(k), "Jean");
}

// Counts lines with status '3'. The result is 1 after one product is ordered and 0 once the bill
// has been collected, which makes it serve both the order and the payment routes.
int lignesOuvertesDeTable(Banc& b, int k)
{
    return compter(b, "SELECT COUNT(*) FROM ventes WHERE idm = ? AND id_suc = ? AND status = '3' AND tableid = ?", {b.idm, b.idsuc, tableRun(k)});
}

// ---- Customers ----------------------------------------------------------------------------------

QString debiteur(int k) { return QStringLiteral("Débiteur %1").arg(k); }
// Index 0 is the older invoice and 1 the newer, by the dates dettesDuRun gives them; for run 0
// they are FD0_0 and FD0_1.
QString factureDette(int k, int j) { return QStringLiteral("FD%1_%2").arg(k).arg(j); }

// Run k's customer owes two invoices on credit of 2,500 FC each.
void dettesDuRun(Banc& b, int k)
{
    // The customer's total is written by hand and must equal the sum of the invoices below, 2 x
    // 2500 = 5000. If one changes without the other, the remaining debt the routes expect is no
    // longer right.
    b.db.execute("INSERT INTO clients (client, tel, idm, id_suc, status, montant, montant_paye, montant_restant, status_commande, iu, etat) "
                 "VALUES (?, '0822', ?, ?, '0', 5000, 0, 5000, 'encours', ?, 'ok')",
                 {debiteur(k), b.idm, b.idsuc, QStringLiteral("CD%1").arg(k)});
    // Dates are 2026-12-01 for the first invoice and 2026-12-02 for the second. This difference is
    // what gives "oldest first" a definite order.
    for (int j = 0; j < 2; ++j)
        b.db.execute("INSERT INTO ventes (produit, id_produit, qte, pa, pv, tot_pa, tot_pv, facture, client, date_operation, status, idm, id_suc, "
                     "iu, barcode, nature, devise, etat) VALUES ('Article', '-1', 1, 1000, 2500, 1000, 2500, ?, ?, ?, '5', ?, ?, ?, 'AUTRE1', "
                     "'Produit', 'FC', 'ok')",
                     {factureDette(k, j), debiteur(k), QStringLiteral("2026-12-0%1").arg(j + 1), b.idm, b.idsuc,
                      QStringLiteral("VD%1_%2").arg(k).arg(j)});
}

// Finds the customer by name without the branch, which is enough because the run's number makes
// the name unique.
double resteDuDebiteur(Banc& b, int k)
{
    return b.db.scalaire("SELECT montant_restant FROM clients WHERE idm = ? AND client = ?", {b.idm, debiteur(k)}).toDouble();
}

// ---- Rows received from the server ----------------------------------------------------------


QString codeRecu(int k) { return QStringLiteral("RECU%1").arg(k); }

// What other devices recorded for run k: two sales and an entry of a product new here, a sale
// this device already holds (changed since), and the product's sheet.
void envoisDesAutres(Banc& b, demo::ServeurDemo& s, int k)
{
    const QString bc = codeRecu(k);
    // Builds a sale as the server would send it, with the total following the quantity: 3 units
    // give 3000. It captures by reference and is called only inside this function.
    auto vente = [&](const QString& iu, double qte) {
        return QJsonObject{{"iu", iu}, {"barcode", bc}, {"qte", qte}, {"pv", 1000}, {"pa", 600}, {"tot_pv", 1000 * qte}, {"produit", "Reçu " + bc},
                           {"status", "0"}, {"id_suc", b.idsuc}, {"facture", "FR" + iu}, {"devise", "FC"}, {"nature", "Produit"},
                           {"date_operation", "2026-12-18"}};
    };
    demo::stockerLignes(s, "produits", b.idm,
                        {QJsonObject{{"iu", "P" + bc}, {"barcode", bc}, {"produit", "Reçu " + bc}, {"qte", 7}, {"pv", 1000}, {"pa", 600},
                                     {"status", "0"}, {"id_suc", b.idsuc}, {"nature", "Produit"}, {"devise", "FC"}}});
    // The line ending in _0 bears the iu of a sale the device already holds with quantity 1, and
    // arrives with 3. The other two are unknown to it, so one reception has to handle both a
    // change and two additions.
    demo::stockerLignes(s, "ventes", b.idm,
                        {vente(QStringLiteral("RV%1_1").arg(k), 1), vente(QStringLiteral("RV%1_2").arg(k), 2), vente(QStringLiteral("RV%1_0").arg(k), 3)});
    demo::stockerLignes(s, "entre_sorties", b.idm,
                        {QJsonObject{{"iu", QStringLiteral("RE%1").arg(k)}, {"barcode", bc}, {"qte", 10}, {"pa", 600}, {"operation", "Entree"},
                                     {"status", "0"}, {"id_suc", b.idsuc}, {"num", QStringLiteral("RE%1").arg(k)}, {"produit", "Reçu " + bc},
                                     {"date_operation", "2026-12-18"}}});
}
}

// The routes share setups where they can, produitsParRun above all, but each route that needs a
// screen or a server has its own shared object, so none depends on what an earlier one left open.
std::vector<Route> routesVente()
{
    std::vector<Route> r;
    // Six products in all, VENTE0_0 to VENTE2_1. Routes that sell a single product per run use the
    // one ending in _0; the second serves the carts of two lines.
    auto produitsParRun = [](Banc& b) {
        reglagesBoutique(b);
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 2; ++j) nouveauProduit(b, codeVente(k, j));
    };

    // A product tapped or scanned on the sales screen: its cart line.
    r.push_back({"vente_panier_ajout", produitsParRun, semerBoutique, {},
                 [](Banc& b, int k) {
                     // The lot draw is supplied even though these products have no lots: the draw
                     // then comes back empty and the line is an ordinary one.
                     Panier::Options o;
                     o.lots = tirageLocal();
                     const auto res = Panier::ajouter(fiche(b, codeVente(k)), 1, ContextePanier::depuis(b.prefs), DroitsVente::depuis(b.prefs), o);
                     EXPECT_EQ(res.lignes.size(), 1);
                     // One unit out of 50 leaves 49. If no new stock is returned, value_or gives
                     // -1 and the check fails plainly.
                     EXPECT_EQ(res.nouveauStock.value_or(-1), 49);
                 }});

    // The same tap where expiry dates are kept: the line is drawn from the product's lots.
    r.push_back({"vente_panier_ajout_lots",
                 [produitsParRun](Banc& b) {
                     produitsParRun(b);
                     b.prefs.setString("gerer_les_produits_avec_date_expiration", "oui");
                     // Two lots of 25 make up the 50 in stock. Lot L0 expires on 2027-01-01 and L1
                     // on 2027-02-01.
                     for (int k = 0; k < 3; ++k)
                         for (int lot = 0; lot < 2; ++lot)
                             b.db.execute("INSERT INTO entre_sorties (idm, id_suc, status, qte, pa, etat, date_operation, barcode, operation, num, iu, "
                                          "produit, numero_lot, date_expiration) VALUES (?, ?, '0', 25, 600, 'ok', '2026-12-01', ?, 'Entree', ?, ?, ?, ?, ?)",
                                          {b.idm, b.idsuc, codeVente(k), QStringLiteral("LOT%1_%2").arg(k).arg(lot), QStringLiteral("LOT%1_%2").arg(k).arg(lot),
                                           QStringLiteral("Article ") + codeVente(k), QStringLiteral("L%1").arg(lot), QStringLiteral("2027-0%1-01").arg(lot + 1)});
                 },
                 semerBoutique, {},
                 [](Banc& b, int k) {
                     Panier::Options o;
                     o.lots = tirageLocal();
                     const auto res = Panier::ajouter(fiche(b, codeVente(k)), 1, ContextePanier::depuis(b.prefs), DroitsVente::depuis(b.prefs), o);
                     // Asserted rather than expected, because first() on an empty list is
                     // undefined. One unit fits within the 25 of L0, so the draw has no reason to
                     // split it into two lines.
                     ASSERT_EQ(res.lignes.size(), 1);
                     EXPECT_EQ(res.lignes.first().value("numero_lot").toString(), "L0");
                 }});

    // The line editor of the sales screen: quantity, discount and price of a cart line.
    r.push_back({"vente_panier_modification", produitsParRun, semerBoutique,
                 [](Banc& b, int k) { Panier::ajouter(fiche(b, codeVente(k)), 1, ContextePanier::depuis(b.prefs), DroitsVente::depuis(b.prefs)); },
                 [](Banc& b, int k) {
                     const QVariantMap p = fiche(b, codeVente(k));
                     Panier::Options o;
                     o.lots = tirageLocal();
                     // The 49 passed in is the stock after the preparation took one unit.
                     const auto res = Panier::modifier(p.value("id").toLongLong(), "Produit", Panier::Modification{3, 10, 1200, false, std::nullopt, {}},
                                                       49, ContextePanier::depuis(b.prefs), DroitsVente::depuis(b.prefs), o);
                     // 3 x 1200 = 3600: the discount of 10 is not taken off the amount returned
                     // here.
                     EXPECT_DOUBLE_EQ(res.montant, 3600);
                     // The unit already in the cart is counted back before the new quantity
                     // leaves: 49 + 1 - 3 = 47, which is also 50 - 3.
                     EXPECT_EQ(res.nouveauStock.value_or(-1), 47);
                 }});

    // The checkout's payment sheet: the whole amount paid by a new customer.
    auto caisse = std::make_shared<Caisse>();
    r.push_back({"vente_validation", produitsParRun, semerBoutique,
                 [caisse](Banc& b, int k) {
                     // The cart is written first, since the checkout loads it when it opens.
                     panierDeDeux(b, k);
                     ouvrirAppercu(*caisse);
                 },
                 [caisse](Banc& b, int k) {
                     AppercuVentes* e = caisse->ecran.get();
                     ASSERT_NE(e, nullptr);
                     // Equals the whole cart of 4000, so the two sales must end with status '0',
                     // paid, and not '5'.
                     e->saisie().montant = QStringLiteral("4000");
                     e->saisie().deviseMontant = QStringLiteral("FC");
                     const QString client = QStringLiteral("Client du run %1").arg(k);
                     EXPECT_TRUE(Attente::attendre(e->_handleSave(client, "0812345678")));
                     // The invoice number is read from the screen, so this check has to come
                     // before the screen is destroyed.
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE facture = ? AND id_suc = ? AND status = '0'", {e->numeroFacture(), b.idsuc}), 2);
                     caisse->ecran.reset();
                 }});

    // The same sheet, part paid by a customer on file: the rest is the customer's debt.
    auto credit = std::make_shared<Caisse>();
    r.push_back({"vente_a_credit",
                 [produitsParRun](Banc& b) {
                     produitsParRun(b);
                     // The customer earns the points of the products sold.
                     b.prefs.setStrings({{"fidelite_client", "oui"}, {"points_fidelite", "1"}, {"montant_points", "1000"}});
                     // The pattern reaches the products of the runs and leaves the seeded 'AUTRE'
                     // ones without this value.
                     b.db.execute("UPDATE produits SET point = 2 WHERE idm = ? AND id_suc = ? AND barcode LIKE 'VENTE%'", {b.idm, b.idsuc});
                     // Starts with no debt at all, so that what is owed later comes from the runs
                     // alone.
                     b.db.execute("INSERT INTO clients (client, tel, idm, id_suc, status, montant, montant_paye, montant_restant, iu) "
                                  "VALUES ('Client fidèle', '0899', ?, ?, '0', 0, 0, 0, 'CLFID')",
                                  {b.idm, b.idsuc});
                 },
                 semerBoutique,
                 [credit](Banc& b, int k) {
                     panierDeDeux(b, k);
                     ouvrirAppercu(*credit);
                 },
                 [credit](Banc& b, int k) {
                     AppercuVentes* e = credit->ecran.get();
                     ASSERT_NE(e, nullptr);
                     // 1000 out of 4000 leaves 3000 on credit, which is why both lines must end
                     // with status '5'.
                     e->saisie().montant = QStringLiteral("1000");
                     e->saisie().deviseMontant = QStringLiteral("FC");
                     EXPECT_TRUE(Attente::attendre(e->_handleSave("Client fidèle", "0899")));
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE facture = ? AND id_suc = ? AND status = '5'", {e->numeroFacture(), b.idsuc}), 2);
                     // The same customer buys in each run and nothing is undone between them, so
                     // there is one points entry per run: 1, 2, then 3. This count holds only if
                     // the runs go in order from 0.
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM gestion_fidelite WHERE client = 'Client fidèle' AND type = 'Entree'", {}), k + 1);
                     // The debt piles up in the same way: 3000 after run 0, 6000 after run 1, 9000
                     // after run 2.
                     EXPECT_DOUBLE_EQ(b.db.scalaire("SELECT montant_restant FROM clients WHERE idm = ? AND client = 'Client fidèle'", {b.idm}).toDouble(), 3000.0 * (k + 1));
                     credit->ecran.reset();
                 }});

    // The desktop cash register: a scanned code, a line edited, the sale validated.
    r.push_back({"caisse_ajout", produitsParRun, semerBoutique, {},
                 [](Banc& b, int k) {
                     const auto p = CaisseService::produitParCode(codeVente(k), b.idm, b.idsuc);
                     // An unknown code gives an empty optional, and the dereferences below would
                     // then be undefined; the assertion stops the run first.
                     ASSERT_TRUE(p.has_value());
                     CaisseService::verifierStockAjout(*p, 1);
                     CaisseService::ajouterLocal(*p, 1);
                     // The cart of user "7" is never validated in this route, so it keeps the
                     // lines of earlier runs and grows by one each time.
                     EXPECT_EQ(CaisseService::compterLignes("7", b.idm, b.idsuc), k + 1);
                 }});
    r.push_back({"caisse_modification", produitsParRun, semerBoutique,
                 [](Banc& b, int k) { CaisseService::ajouterLocal(*CaisseService::produitParCode(codeVente(k), b.idm, b.idsuc), 1); },
                 [](Banc& b, int k) {
                     const QVariantMap p = fiche(b, codeVente(k));
                     // Quantity 4 at 1000, with the stock of 49 left by the preparation and the 1
                     // unit the line held until now.
                     CaisseService::modifierLocal(p.value("id").toString(), false, 4, 0, 1000, 49, 1);
                     // The new quantity replaces the old: adding to it would give 5.
                     EXPECT_DOUBLE_EQ(b.db.scalaire("SELECT qte FROM ventes WHERE idm = ? AND id_suc = ? AND status = '3' AND barcode = ?",
                                                    {b.idm, b.idsuc, codeVente(k)})
                                          .toDouble(),
                                      4);
                 }});
    r.push_back({"caisse_validation", produitsParRun, semerBoutique,
                 [](Banc& b, int k) {
                     // Two lines of two units at 1000 make the 4000 given as totalTtc in the write
                     // below.
                     for (int j = 0; j < 2; ++j) CaisseService::ajouterLocal(*CaisseService::produitParCode(codeVente(k, j), b.idm, b.idsuc), 2);
                 },
                 [](Banc& b, int k) {
                     // 3000 received against 4000 leaves 1000 owed, so the sale is filed as credit
                     // (status '5') while the money received makes one row in journaliers. The
                     // amount received is text, as typed at the register, and the total is a
                     // number.
                     VenteCaisse v;
                     v.client = QStringLiteral("Client caisse %1").arg(k);
                     v.telephone = "0811";
                     v.montantRecu = "3000";
                     v.totalTtc = 4000;
                     v.devise = "FC";
                     const QString facture = CaisseService::validerLocal(v);
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE facture = ? AND id_suc = ? AND status = '5'", {facture, b.idsuc}), 2);
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM journaliers WHERE idm = ? AND status = '0' AND date_operation = '2026-12-18' AND facture = ?", {b.idm, facture}), 1);
                 }});

    // ---- The local-network server device's till ----------------------------------------------
    auto tillServeur = [produitsParRun](Banc& b) {
        // produitsParRun sets the default sector on its way, so the second call must come after it
        // to leave BOUTIQUE in place.
        produitsParRun(b);
        reglagesBoutique(b, QStringLiteral("BOUTIQUE"));
    };
    r.push_back({"serveur_local_ajout", tillServeur, semerBoutique, {},
                 [](Banc& b, int k) {
                     // The statistics are asked for by product id, not by barcode, hence the
                     // product's row is read once more for the check.
                     VentesServeurDonnees::ajouterRapide(fiche(b, codeVente(k)));
                     EXPECT_DOUBLE_EQ(VentesServeurDonnees::stats(fiche(b, codeVente(k)).value("id").toLongLong()).totalCount, 1);
                 }});
    r.push_back({"serveur_local_modification", tillServeur, semerBoutique,
                 [](Banc& b, int k) { VentesServeurDonnees::ajouterRapide(fiche(b, codeVente(k))); },
                 [](Banc& b, int k) {
                     const qint64 id = fiche(b, codeVente(k)).value("id").toLongLong();
                     // 3 x 1100 = 3300 takes the place of the line of 1000; the total would be
                     // 4300 if the new line were added beside the old one.
                     VentesServeurDonnees::remplacerLigne(id, false, 3, 0, 1100, 1);
                     EXPECT_DOUBLE_EQ(VentesServeurDonnees::stats(id).totalMontant, 3300);
                 }});
    auto caisseServeur = std::make_shared<Caisse>();
    r.push_back({"serveur_local_validation", tillServeur, semerBoutique,
                 [caisseServeur](Banc& b, int k) {
                     // One unit of each product here, where the other checkout routes sell two.
                     // The screen is opened after both lines exist.
                     for (int j = 0; j < 2; ++j) VentesServeurDonnees::ajouterRapide(fiche(b, codeVente(k, j)));
                     ouvrirAppercu(*caisseServeur);
                 },
                 [caisseServeur](Banc& b, int) {
                     AppercuVentes* e = caisseServeur->ecran.get();
                     ASSERT_NE(e, nullptr);
                     // No customer, no telephone and no amount typed: a sale left at its defaults
                     // must still go through and come out as paid, with status '0'.
                     EXPECT_TRUE(Attente::attendre(e->_handleSave(QString(), QString())));
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE facture = ? AND id_suc = ? AND status = '0'", {e->numeroFacture(), b.idsuc}), 2);
                     caisseServeur->ecran.reset();
                 }});

    // ---- The restaurant's desktop till ------------------------------------------------------------
    r.push_back({"resto_caisse_commande", preparerResto, semerResto, {},
                 [](Banc& b, int k) {
                     restaurant::ajouterUnite(fiche(b, platRun(k)), tableRun(k), "Jean");
                     EXPECT_EQ(lignesOuvertesDeTable(b, k), 1);
                 }});
    // commandeDeTable has the signature of a preparation and is passed as it is: it places the
    // order, and the write then sends it to the kitchen.
    r.push_back({"resto_caisse_cuisine", preparerResto, semerResto, commandeDeTable,
                 [](Banc& b, int k) {
                     // Created before the printing call so that it is in place when the print
                     // dialog is requested; one ticket must ask for it exactly once.
                     FauxDialogue dialogue;
                     Attente::attendre(restaurant::imprimerTicket(restaurant::Ticket::Cuisine, tableRun(k), QStringLiteral("Table %1").arg(k), "Jean", false));
                     EXPECT_EQ(dialogue.ouvertures().size(), 1);
                     // One of the table's two open lines is marked as printed: the dish. The drink
                     // belongs to another category and must keep its mark.
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE idm = ? AND id_suc = ? AND status = '3' AND tableid = ? AND print_resto = 'ok'",
                                       {b.idm, b.idsuc, tableRun(k)}),
                               1);
                 }});
    // The till's "Valider la Vente": the bill paid in full by a walk-in guest, by a guest who
    // gives a telephone only, and part paid by a customer on file.
    auto encaissement = [](const QString& client, const QString& telephone, double recu) {
        // Captures by value because client and telephone are references to arguments that are gone
        // by the time the returned closure runs.
        return [=](Banc& b, int k) {
            restaurant::Encaissement e;
            e.tableid = tableRun(k);
            e.nomTable = QStringLiteral("Table %1").arg(k);
            e.serveur = "Jean";
            e.client = client;
            e.telephone = telephone;
            e.recu = recu;
            e.devise = "FC";
            e.taux = 2500;
            const auto res = restaurant::encaisser(e);
            // The order is worth 3000, so anything less is credit: 3000 received gives false and
            // 2000 gives true.
            EXPECT_EQ(res.credit, recu < 3000);
            EXPECT_EQ(lignesOuvertesDeTable(b, k), 0);
            // Both lines of the order move to the invoice, with the status that goes with the
            // outcome, '5' for credit and '0' for paid.
            EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE facture = ? AND id_suc = ? AND status = ?", {res.facture, b.idsuc, res.credit ? "5" : "0"}),
                      2);
            // The table is released along with the payment: its server goes from 'Jean' to 'no'.
            EXPECT_EQ(b.db.scalaire("SELECT serveur FROM tbl WHERE idm = ? AND id_suc = ? AND iu = ?", {b.idm, b.idsuc, tableRun(k)}).toString(), "no");
        };
    };
    r.push_back({"resto_caisse_encaissement", preparerResto, semerResto, commandeDeTable, encaissement(QString(), QString(), 3000)});
    r.push_back({"resto_caisse_encaissement_telephone", preparerResto, semerResto, commandeDeTable, encaissement(QString(), "0810999", 3000)});
    // The customer is one of those seeded by semerBoutique, so number 5 has to be within the
    // seeded range. The three runs bill the same customer, each leaving 1000 unpaid.
    r.push_back({"resto_caisse_credit", preparerResto, semerResto, commandeDeTable, encaissement("Autre client 5", "0810", 2000)});

    // ---- The table service: the per-table order screen and its checkout ------------------------
    r.push_back({"resto_table_commande", preparerResto, semerResto, {},
                 [](Banc& b, int k) {
                     // The product's row goes through normaliser first, and the result is what the
                     // table service adds to the order.
                     Attente::attendre(restaurant::commande::ajouter(tableCommande(k), restaurant::commande::normaliser(fiche(b, boissonRun(k)))));
                     EXPECT_EQ(lignesOuvertesDeTable(b, k), 1);
                 }});
    r.push_back({"resto_table_cuisine", preparerResto, semerResto, commandeDeTable,
                 [](Banc& b, int k) {
                     FauxDialogue dialogue;
                     // Same check as for the desktop till, reached through the table service's own
                     // printing function, so both ways must leave the same mark on the lines.
                     Attente::attendre(restaurant::commande::imprimerTicket(tableCommande(k), restaurant::Ticket::Cuisine));
                     EXPECT_EQ(dialogue.ouvertures().size(), 1);
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE idm = ? AND id_suc = ? AND status = '3' AND tableid = ? AND print_resto = 'ok'",
                                       {b.idm, b.idsuc, tableRun(k)}),
                               1);
                 }});
    auto addition = std::make_shared<Caisse>();
    r.push_back({"resto_table_encaissement", preparerResto, semerResto,
                 [addition](Banc& b, int k) {
                     commandeDeTable(b, k);
                     // What the order screen's "Valider" hands to the checkout.
                     b.prefs.setStrings({{"serveur", "Jean"}, {"iu", tableRun(k)}, {"tab", QStringLiteral("Table %1").arg(k)}});
                     // Opened last: both the order and the preferences naming the table must be in
                     // place before the screen loads.
                     ouvrirAppercu(*addition);
                 },
                 [addition](Banc& b, int k) {
                     AppercuVentes* e = addition->ecran.get();
                     ASSERT_NE(e, nullptr);
                     // The full bill of dish twice and drink once, 3 x 1000.
                     e->saisie().montant = QStringLiteral("3000");
                     e->saisie().deviseMontant = QStringLiteral("FC");
                     EXPECT_TRUE(Attente::attendre(e->_handleSave("Client table", "0812")));
                     // The lines are still in the table but no longer have status '3', so the
                     // order counts as closed.
                     EXPECT_EQ(lignesOuvertesDeTable(b, k), 0);
                     EXPECT_EQ(b.db.scalaire("SELECT serveur FROM tbl WHERE idm = ? AND id_suc = ? AND iu = ?", {b.idm, b.idsuc, tableRun(k)}).toString(), "no");
                     addition->ecran.reset();
                 }});

    // ---- Customers and their debts --------------------------------------------------------------
    // "Payer" on a customer's card: the amount goes to the oldest invoices first.
    r.push_back({"client_paiement_dette", [](Banc& b) { reglagesBoutique(b); }, semerBoutique, dettesDuRun,
                 [](Banc& b, int k) {
                     // No invoice is named, so 3000 is spread by age: FD0_0 is settled with 2500
                     // and the remaining 500 goes to FD0_1. The customer still owes 5000 - 3000 =
                     // 2000. A new payment key is made for each call.
                     const QVariantMap rep = Attente::attendre(
                         CreditService().payer(debiteur(k), "FC", std::nullopt, "Cash", 3000, CreditService::nouvelleClePaiement()));
                     EXPECT_EQ(rep.value("status").toString(), "success");
                     EXPECT_DOUBLE_EQ(resteDuDebiteur(b, k), 2000);
                 }});
    // The payment of one chosen invoice of the customer's credit invoices.
    r.push_back({"facture_paiement", [](Banc& b) { reglagesBoutique(b); }, semerBoutique, dettesDuRun,
                 [](Banc& b, int k) {
                     // Names the newer invoice, although the older one is unpaid: were the payment
                     // spread by age instead, this invoice would keep its status '5' and the count
                     // below would be 0.
                     const QVariantMap rep = Attente::attendre(
                         CreditService().payer(debiteur(k), "FC", factureDette(k, 1), "Cash", 2500, CreditService::nouvelleClePaiement()));
                     EXPECT_EQ(rep.value("status").toString(), "success");
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE facture = ? AND id_suc = ? AND status = '0'", {factureDette(k, 1), b.idsuc}), 1);
                 }});
    // "Clôturer": the whole debt written off.
    r.push_back({"client_annulation_dettes", [](Banc& b) { reglagesBoutique(b); }, semerBoutique, dettesDuRun,
                 [](Banc& b, int k) {
                     // Clears what dettesDuRun created, from 5000 to 0, without any payment being
                     // entered by this route.
                     Attente::attendre(CreditService().annulerToutesLesDettes(debiteur(k)));
                     EXPECT_DOUBLE_EQ(resteDuDebiteur(b, k), 0);
                 }});

    // ---- The sales history: a receipt's line deleted, its stock given back ----------------------
    auto ligneSupprimee = std::make_shared<QMap<int, qint64>>();
    // Rent payments of other receipts.
    auto semerHistorique = [](Banc& b, int debut, int n) {
        // The rent payments share the invoice numbers 'FA' of the seeded paid sales and not the
        // 'FH' of the runs, so deleting a run's line has other receipts to pass over.
        semerBoutique(b, debut, n);
        b.semer("paiementloyer", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"prix", 100.0}, {"paye", 100.0}, {"etat", "ok"}},
                {{"facture", "'FA' || i"}, {"client", "'Autre client ' || i"}, {"iu", "'PL' || i"}});
    };
    r.push_back({"historique_suppression", produitsParRun, semerHistorique,
                 [ligneSupprimee](Banc& b, int k) {
                     // Written directly as a paid sale of two units. Its id_produit is the
                     // product's real row id, unlike the negative ones of the seeded sales, so the
                     // deletion can find the product to give the stock to.
                     b.db.execute("INSERT INTO ventes (produit, id_produit, qte, pa, pv, tot_pa, tot_pv, facture, date_operation, status, idm, id_suc, "
                                  "iu, barcode, nature, devise, etat) VALUES ('Article', ?, 2, 600, 1000, 1200, 2000, ?, '2026-12-17', '0', ?, ?, ?, ?, "
                                  "'Produit', 'FC', 'ok')",
                                  {fiche(b, codeVente(k)).value("id"), QStringLiteral("FH%1").arg(k), b.idm, b.idsuc, QStringLiteral("VH%1").arg(k),
                                   codeVente(k)});
                     // Taken right after the insert, since it names the latest row added; the
                     // deletion is asked for by this id.
                     ligneSupprimee->insert(k, b.db.dernierId());
                 },
                 [ligneSupprimee](Banc& b, int k) {
                     const QString m = SuppressionVente::supprimerLocale(DatabaseService::instance(), ligneSupprimee->value(k), b.idm, b.idsuc, "Kasa Mbuyi");
                     // The text is compared in full, so a change of wording in the deletion has to
                     // be carried over here.
                     EXPECT_EQ(m, "Vente supprimée avec succès et stock mis à jour.");
                 }});

    // ---- Rows received from the server and rows sent to it ----------------------------------------
    auto autres = std::make_shared<ServeurDesAutres>();
    r.push_back({"sync_reception_journal",
                 [autres](Banc& b) {
                     reglagesBoutique(b);
                     // Started once in the setup and used by all three runs; it is stopped in the
                     // last one.
                     autres->demarrer();
                 },
                 semerBoutique,
                 [autres](Banc& b, int k) {
                     // A sale of run k's product this device received earlier, the server's copy since changed.
                     b.db.execute("INSERT INTO ventes (produit, qte, pv, tot_pv, facture, date_operation, status, idm, id_suc, iu, barcode, nature, "
                                  "devise, etat) VALUES ('Reçu', 1, 1000, 1000, 'FR', '2026-12-18', '0', ?, ?, ?, ?, 'Produit', 'FC', 'ok')",
                                  {b.idm, b.idsuc, QStringLiteral("RV%1_0").arg(k), codeRecu(k)});
                     // Sent after the local copy is laid, so the reception finds the sale with the
                     // same iu already present.
                     envoisDesAutres(b, *autres->serveur, k);
                 },
                 [autres](Banc& b, int k) {
                     const QStringList touches = Attente::attendre(JournalPullService::instance().pullDelta(true));
                     EXPECT_TRUE(touches.contains(codeRecu(k))) << touches.join(',').toStdString();
                     // The local sale and two new ones make 3. A count of 4 would mean that the
                     // changed sale had been inserted a second time instead of being recognised by
                     // its iu.
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE idm = ? AND id_suc = ? AND barcode = ? AND status = '0'",
                                       {b.idm, b.idsuc, codeRecu(k)}),
                               3);
                     if (k == 2) autres->arreter();
                 },
                 /* passeDEnvoi */ false, /* recoit */ true, {"services/journal_pull_service.cpp"}});
    // A server of its own, so that stopping the journal route's server has no effect here.
    auto autresRefs = std::make_shared<ServeurDesAutres>();
    r.push_back({"sync_reception_references",
                 [autresRefs](Banc& b) {
                     reglagesBoutique(b);
                     autresRefs->demarrer();
                 },
                 semerResto,
                 [autresRefs](Banc& b, int k) {
                     // A customer this device holds, changed on another device, and one new here.
                     b.db.execute("INSERT INTO clients (client, tel, idm, id_suc, status, iu, etat) VALUES (?, '0833', ?, ?, '0', ?, 'ok')",
                                  {QStringLiteral("Client reçu %1").arg(k), b.idm, b.idsuc, QStringLiteral("CR%1_0").arg(k)});
                     // The first customer has the iu of the row just inserted and a new telephone,
                     // 0899 for 0833; the second exists only on the server. The pull must update
                     // one and insert the other.
                     demo::stockerLignes(*autresRefs->serveur, "clients", b.idm,
                                         {QJsonObject{{"iu", QStringLiteral("CR%1_0").arg(k)}, {"client", QStringLiteral("Client reçu %1").arg(k)},
                                                      {"tel", "0899"}, {"id_suc", b.idsuc}, {"status", "0"}},
                                          QJsonObject{{"iu", QStringLiteral("CR%1_1").arg(k)}, {"client", QStringLiteral("Client neuf %1").arg(k)},
                                                      {"tel", "0898"}, {"id_suc", b.idsuc}, {"status", "0"}}});
                     demo::stockerLignes(*autresRefs->serveur, "journaliers", b.idm,
                                         {QJsonObject{{"iu", QStringLiteral("JR%1").arg(k)}, {"client", QStringLiteral("Client reçu %1").arg(k)},
                                                      {"montant", 500}, {"facture", "FR1"}, {"id_suc", b.idsuc}, {"status", "0"},
                                                      {"date_operation", "2026-12-18"}}});
                     // The service is a single instance that lives on between runs, so its state
                     // is reset before each pull.
                     RefsPullService::instance().reinitialiser();
                 },
                 [autresRefs](Banc& b, int k) {
                     // Two customers and one payment make 3. It is a minimum because the server
                     // still holds the rows stored for earlier runs, which may come along again.
                     EXPECT_GE(Attente::attendre(RefsPullService::instance().pull()), 3);
                     // The telephone is the first column selected and the one compared: 0899 shows
                     // that the server's value replaced the 0833 held here.
                     EXPECT_EQ(b.db.scalaire("SELECT tel, status FROM clients WHERE idm = ? AND client = ?", {b.idm, QStringLiteral("Client reçu %1").arg(k)})
                                   .toString(),
                               "0899");
                     if (k == 2) autresRefs->arreter();
                 },
                 /* passeDEnvoi */ false, /* recoit */ true, {"services/refs_pull_service.cpp"}});
    // The upload pass: run k's sale and its customer go up and are marked sent.
    r.push_back({"sync_envoi_marquage", produitsParRun, semerResto,
                 [](Banc& b, int k) {
                     // The value 'no' in etat marks these rows as not yet sent. Most other inserts
                     // in these routes write 'ok', which keeps them out of what this pass has to
                     // upload.
                     for (int j = 0; j < 2; ++j)
                         b.db.execute("INSERT INTO ventes (produit, qte, pv, tot_pv, facture, date_operation, status, idm, id_suc, iu, barcode, nature, "
                                      "devise, etat) VALUES ('Article', 1, 1000, 1000, ?, '2026-12-18', '0', ?, ?, ?, ?, 'Produit', 'FC', 'no')",
                                      {QStringLiteral("FE%1").arg(k), b.idm, b.idsuc, QStringLiteral("VE%1_%2").arg(k).arg(j), codeVente(k, j)});
                     // The customer is pending too, so the pass has rows of two tables to send.
                     b.db.execute("INSERT INTO clients (client, tel, idm, id_suc, status, iu, etat) VALUES (?, '0844', ?, ?, '0', ?, 'no')",
                                  {QStringLiteral("Client envoyé %1").arg(k), b.idm, b.idsuc, QStringLiteral("CE%1").arg(k)});
                 },
                 [](Banc& b, int k) {
                     Attente::attendre(AutoSyncService::instance().syncNow(true, true));
                     // Both lines must have gone from 'no' to 'ok'; counting by the run's own
                     // invoice keeps the seeded sales, already 'ok', out of the figure.
                     EXPECT_EQ(compter(b, "SELECT COUNT(*) FROM ventes WHERE facture = ? AND id_suc = ? AND etat = 'ok'", {QStringLiteral("FE%1").arg(k), b.idsuc}), 2);
                 },
                 /* passeDEnvoi */ true});
    return r;
}
}
