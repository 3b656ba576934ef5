/*
 * Builds the routes that write stock: counting and validating an inventory, moving stock in and
 * out, deleting a movement, deleting a product and creating one. A route joins a name to closures
 * sharing the bench: the first lays what runs 0 to 2 need, semerProduits surrounds it with
 * unrelated rows, the next prepares run k, and the last performs the write and checks the
 * database. Barcodes carry the run's number, so one run's write leaves the figures of another
 * alone. What a preparation hands to its write, such as a session code or an open dialog, travels
 * in a shared pointer captured by both.
 */
#include "route_ecriture.h"
#include "catalogue/produits_donnees.h"
#include "inventaire/inventaire_service.h"
#include "pilotage_ecrans.h"
#include "saisie_mouvement.h"
#include "plateforme/horloge.h"
#include "produits/ajoutproduit.h"
#include "services/stock_service.h"
#include "stock/entree_stock.h"
#include "stock/historique_entrees.h"
#include "stock/mouvement_stock.h"
#include <QDialog>
#include <QLabel>
#include <memory>

namespace zolt::test::ecritures {

namespace {
// A product of the branch with a barcode of its own.
QVariantMap produit(const Banc& b)
{
    return {{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"nature", "Produit"}, {"pa", 2.0}, {"pv", 3.0}, {"qte", 10.0},
            {"devise", "USD"}, {"etat", "ok"}};
}

// Inserts one product of the branch, with its name and barcode; its row id.
qint64 insererProduit(Banc& b, const QString& nom, const QString& barcode, double qte = 10)
{
    // The quantity goes straight into the product's row and no movement is written, so the journal
    // starts empty for this barcode. Routes that expect an opening balance therefore see the one
    // laid by the code they run, not one left by the setup.
    b.db.execute("INSERT INTO produits (idm, id_suc, status, nature, pa, pv, qte, devise, etat, produit, barcode, iu) "
                 "VALUES (?, ?, '0', 'Produit', 2, 3, ?, 'USD', 'ok', ?, ?, ?)",
                 {b.idm, b.idsuc, qte, nom, barcode, QStringLiteral("P") + barcode});
    return b.db.dernierId();
}

// Each product seeded with two movements (its opening balance and an entry), a paid sale line and,
// for one in ten, a line of an open cart.
void semerProduits(Banc& b, int debut, int n)
{
    // The map holds values shared by the whole batch; the list holds SQL expressions worked out
    // for each row number i, so i = 12 gives 'Autre produit 12' and 'AUTRE12'. The inner quotes
    // belong to the SQL text.
    b.semer("produits", debut, n, produit(b), {{"produit", "'Autre produit ' || i"}, {"barcode", "'AUTRE' || i"}});
    // Two movements of 5 are made from this template, which add up to the 10 of produit(): for the
    // seeded products, stock and journal agree.
    const QVariantMap mouvement{{"idm", b.idm}, {"id_suc", b.idsuc}, {"status", "0"}, {"qte", 5.0}, {"pa", 2.0}, {"etat", "ok"},
                                {"date_operation", "2026-12-01"}};
    b.semer("entre_sorties", debut, n, mouvement,
            {{"barcode", "'AUTRE' || i"}, {"operation", "'Report initial'"}, {"num", "'RI' || i"}, {"iu", "'RI' || i"}, {"produit", "'Autre produit ' || i"}});
    // Runs over the same numbers as the batch above; the EN prefix in place of RI keeps num and iu
    // distinct between the two.
    b.semer("entre_sorties", debut, n, mouvement,
            {{"barcode", "'AUTRE' || i"}, {"operation", "'Entree'"}, {"num", "'EN' || i"}, {"iu", "'EN' || i"}, {"produit", "'Autre produit ' || i"}});
    const QVariantMap vente{{"idm", b.idm}, {"id_suc", b.idsuc}, {"qte", 1.0}, {"pv", 3.0}, {"nature", "Produit"}, {"etat", "ok"},
                            {"date_operation", "2026-12-01"}, {"devise", "USD"}};
    // Status is the one column that depends on the row number in a CASE: i = 20 gives '3', an open
    // cart line, and i = 21 gives '0', a paid one.
    b.semer("ventes", debut, n, vente,
            {{"barcode", "'AUTRE' || i"}, {"produit", "'Autre produit ' || i"}, {"iu", "'VA' || i"}, {"facture", "'F' || i"},
             {"status", "CASE WHEN i % 10 = 0 THEN '3' ELSE '0' END"}});
    b.semer("categories", debut, n, {{"idm", b.idm}, {"status", "0"}}, {{"categorie", "'Catégorie ' || i"}, {"iu", "'CAT' || i"}});
}

// The products run k counts: five of its own.
QString codeCompte(int k, int j) { return QStringLiteral("COMPTE%1_%2").arg(k).arg(j); }

// The products run k moves on the stock screen, deletes, or whose movement the history deletes.
QString codeRun(const char* prefixe, int k) { return QStringLiteral("%1%2").arg(QLatin1String(prefixe)).arg(k); }

// Reads the quantity stored on the product's row, not the sum of its movements, so a write that
// adds to the journal without recomputing the product shows up as a wrong figure here.
double stockDe(Banc& b, const QString& barcode)
{
    return b.db.scalaire("SELECT qte FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {b.idm, b.idsuc, barcode}).toDouble();
}

// The stock screen's movement (an entry, or an exit within stock) of the product of each run.
Route routeMouvement(const char* nom, const char* prefixe, const QString& operation, double attendu)
{
    // One screen per call of this function, shared by the closures and reused from run to run, so
    // the entry and exit routes don't meet in the same screen.
    auto ecran = std::make_shared<SaisieMouvement>();
    // The shared pointer lets the preparation hand its dialog to the write; the QPointer inside
    // turns null if the dialog is destroyed, so no dangling address is left between runs.
    auto dialogue = std::make_shared<QPointer<DialogueMouvementStock>>();
    return {nom,
            [prefixe](Banc& b) {
                b.prefs.setString("id", "7");
                b.prefs.setString("email", "kasa@boutique.cd");
                for (int k = 0; k < 3; ++k) insererProduit(b, QStringLiteral("Mouvement %1").arg(codeRun(prefixe, k)), codeRun(prefixe, k));
            },
            semerProduits,
            [ecran, dialogue, prefixe](Banc&, int k) { *dialogue = ecran->ouvrir(codeRun(prefixe, k)); },
            [ecran, dialogue, prefixe, operation, attendu](Banc& b, int k) {
                // The quantity is passed as text, as a user types it. From a stock of 10, 4 gives
                // 14 for an entry and 6 for an exit, which the caller passes as attendu.
                const QString message = SaisieMouvement::enregistrer(*dialogue, operation, "4");
                EXPECT_EQ(message, "✅ Quantité ajoutée avec succès !");
                EXPECT_DOUBLE_EQ(stockDe(b, codeRun(prefixe, k)), attendu);
                // Run 2 is the last one: closing earlier would take away the screen the next
                // preparation opens its dialog on.
                if (k == 2) ecran->fermer();
            }};
}
}

// Collects the routes in the order they are pushed. The shared maps and screens outlive this
// function because the closures in the returned vector hold them.
std::vector<Route> routesStock()
{
    std::vector<Route> r;

    // The inventory's validation: five counted products, each with its gap.
    auto sessions = std::make_shared<QMap<int, QString>>();
    // The map goes from run number to session code: the preparation fills it and the write reads
    // it, since the code is known only once the session is created.
    r.push_back({"inventaire_validation",
                 [](Banc& b) {
                     for (int k = 0; k < 3; ++k)
                         for (int j = 0; j < 5; ++j) insererProduit(b, QStringLiteral("Compté %1").arg(codeCompte(k, j)), codeCompte(k, j));
                 },
                 semerProduits,
                 [sessions](Banc& b, int k) {
                     InventaireService s;
                     // A session code is its creation instant: each run's session has its own.
                     Horloge::avancer(1000);
                     const QString code = Attente::attendre(s.creer("2026-12-18", b.idsuc, QString()));
                     sessions->insert(k, code);
                     // Counts run from 12 to 16 against a stock of 10, so the gaps are 2, 3, 4, 5
                     // and 6. None is zero, which is why the validation must report five.
                     for (int j = 0; j < 5; ++j)
                         Attente::attendre(s.sauverLigne(code, codeCompte(k, j), b.idsuc, QStringLiteral("Compté %1").arg(codeCompte(k, j)),
                                                         12.0 + j, 2.0, 10.0));
                 },
                 [sessions](Banc& b, int k) {
                     InventaireService s;
                     const QVariantMap resultat = Attente::attendre(s.valider(sessions->value(k), b.idsuc));
                     EXPECT_EQ(resultat.value("nb_ecarts").toInt(), 5);
                     // The last product was counted at 12 + 4 = 16: validation replaces the stock
                     // of 10 by the count rather than adding to it.
                     EXPECT_DOUBLE_EQ(stockDe(b, codeCompte(k, 4)), 16);
                 }});

    // The count screen's writes: five counts saved, then its page's stock anchored in the journal
    // (each product's opening balance laid and its stock recomputed, in one transaction), among
    // other sessions and their lines.
    auto comptages = std::make_shared<QMap<int, QString>>();
    r.push_back({"inventaire_comptage",
                 [](Banc& b) {
                     // Multiplying the run by 10 keeps the codes apart: run 0 has PAGE0 to PAGE4,
                     // run 1 has PAGE10 to PAGE14. With k + j, neighbouring runs would share
                     // barcodes.
                     for (int k = 0; k < 3; ++k)
                         for (int j = 0; j < 5; ++j)
                             insererProduit(b, QStringLiteral("Page %1").arg(codeRun("PAGE", k * 10 + j)), codeRun("PAGE", k * 10 + j));
                 },
                 [](Banc& b, int debut, int n) {
                     semerProduits(b, debut, n);
                     b.semer("inventaires", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"statut", "valide"}, {"status", "0"}},
                             {{"code", "'AUTREINV' || i"}, {"iu", "'AUTREINV' || i"}});
                     // A line carries the code of the session seeded with the same number, and its
                     // iu joins session and barcode: i = 3 gives AUTREINV3_AUTRE3.
                     b.semer("inventaire_lignes", debut, n, {{"idm", b.idm}, {"id_suc", b.idsuc}, {"stock_compte", 1.0}, {"stock_theorique", 1.0}},
                             {{"code", "'AUTREINV' || i"}, {"barcode", "'AUTRE' || i"}, {"iu", "'AUTREINV' || i || '_AUTRE' || i"}});
                 },
                 [comptages](Banc& b, int k) {
                     Horloge::avancer(1000);
                     comptages->insert(k, Attente::attendre(InventaireService().creer("2026-12-18", b.idsuc, QString())));
                 },
                 [comptages](Banc& b, int k) {
                     InventaireService s;
                     Lignes page;
                     for (int j = 0; j < 5; ++j) {
                         const QString bc = codeRun("PAGE", k * 10 + j);
                         Attente::attendre(s.sauverLigne(comptages->value(k), bc, b.idsuc, QStringLiteral("Page ") + bc, 12.0 + j, 2.0, 10.0));
                         // A row of the page carries its barcode and nothing else; the stock has
                         // to come back from poserReports.
                         page << QVariantMap{{"barcode", bc}};
                     }
                     const QHash<QString, double> stocks = Attente::attendre(s.poserReports(page, b.idsuc));
                     EXPECT_EQ(stocks.size(), 5);
                     // Still 10 although 16 was just counted: saving a count leaves the stock as
                     // it is until the session is validated.
                     EXPECT_DOUBLE_EQ(stocks.value(codeRun("PAGE", k * 10 + 4)), 10);
                     // The setup wrote no movement for this product, so exactly one opening
                     // balance must exist now; two would count its starting stock twice.
                     EXPECT_EQ(b.db.scalaire("SELECT COUNT(*) FROM entre_sorties WHERE idm = ? AND id_suc = ? AND barcode = ? AND operation = 'Report initial'",
                                             {b.idm, b.idsuc, codeRun("PAGE", k * 10 + 4)})
                                   .toInt(),
                               1);
                 }});

    // The stock screen's entry and exit: the opening balance, the movement, the prices and the
    // recompute in one transaction, then the branch's pending movements uploaded.
    r.push_back(routeMouvement("stock_entree", "ENTREE", "Entree", 14));
    r.push_back(routeMouvement("stock_sortie", "SORTIE", "Sortie", 6));

    // The history's deletion of a movement: the stock recomputed without it.
    auto mouvements = std::make_shared<QMap<int, MouvementHistorique>>();
    r.push_back({"stock_historique_suppression",
                 [](Banc& b) {
                     for (int k = 0; k < 3; ++k) insererProduit(b, QStringLiteral("Historique %1").arg(k), codeRun("HISTO", k));
                 },
                 semerProduits,
                 [mouvements](Banc& b, int k) {
                     // The movement was written as every writer does: after the product's opening balance.
                     const QString bc = codeRun("HISTO", k);
                     // The order matters: the opening balance takes up the stock of 10 first, then
                     // the entry of 4 brings the journal to 14.
                     StockService::ensureReportInitial(b.db, bc, b.idsuc, b.idm);
                     b.db.execute("INSERT INTO entre_sorties (idm, id_suc, barcode, produit, operation, qte, status, date_operation, num, iu, etat) "
                                  "VALUES (?, ?, ?, 'Historique', 'Entree', 4, '0', '2026-12-17', ?, ?, 'ok')",
                                  {b.idm, b.idsuc, bc, "NUM" + bc, "IU" + bc});
                     const QVariantMap l = b.db.query("SELECT * FROM entre_sorties WHERE idm = ? AND id_suc = ? AND iu = ?", {b.idm, b.idsuc, "IU" + bc}).value(0);
                     mouvements->insert(k, MouvementHistorique::depuis(l));
                     // Brings the stored stock to 14 before the deletion. Without this step it
                     // would still read 10, and the check for 10 afterwards would pass even if the
                     // deletion changed nothing.
                     StockService::recomputeProduit(b.db, bc, b.idsuc, b.idm);
                 },
                 [mouvements](Banc& b, int k) {
                     HistoriqueEntrees::supprimerLocalement(mouvements->value(k), QStringLiteral("Kasa Mbuyi"), QStringLiteral("2026-12-18 à 10:00"));
                     EXPECT_DOUBLE_EQ(stockDe(b, codeRun("HISTO", k)), 10);
                 }});

    // A product deleted from the catalogue: what its dialog says of it, then its stock taken out
    // of the journal by one movement and its row marked deleted.
    auto ids = std::make_shared<QMap<int, qint64>>();
    r.push_back({"catalogue_suppression_produit",
                 [ids](Banc& b) {
                     // Row ids are kept because the deletion takes both the id and the barcode,
                     // and the final check looks the row up by id.
                     for (int k = 0; k < 3; ++k) ids->insert(k, insererProduit(b, QStringLiteral("Supprimé %1").arg(k), codeRun("SUPPR", k)));
                 },
                 semerProduits,
                 {},
                 [ids](Banc& b, int k) {
                     const QString bc = codeRun("SUPPR", k);
                     const qint64 id = ids->value(k);
                     // The facts are read first and handed to the deletion below. No cart line was
                     // written for this product, so en_panier must be false.
                     const QVariantMap faits = produits_donnees::faitsSuppression(id, bc, b.idm, b.idsuc);
                     EXPECT_FALSE(faits.value("en_panier").toBool());
                     produits_donnees::supprimerLocalement(id, bc, faits, b.idm, b.idsuc, "Kasa Mbuyi", "kasa@boutique.cd");
                     EXPECT_DOUBLE_EQ(stockDe(b, bc), 0);
                     // The row stays in the table: deletion is a change of status from '0' to '1',
                     // and the product can still be read by its id.
                     EXPECT_EQ(b.db.scalaire("SELECT status FROM produits WHERE id = ?", {id}).toString(), "1");
                 }});

    // A new product saved by its form with an opening stock: the product and its opening entry.
    struct Formulaire {
        // Owns the window between runs; fermer destroys it at a chosen moment instead of leaving
        // that to the end of the closures.
        std::unique_ptr<Fenetre> fenetre;
        void fermer() { fenetre.reset(); }
    };
    auto formulaire = std::make_shared<Formulaire>();
    r.push_back({"produit_nouveau_avec_stock",
                 [](Banc& b) {
                     b.prefs.setString("id", "7");
                     b.prefs.setString("devise", "USD");
                     // Must exist before the form is opened, as the write picks 'Boissons' from
                     // the form's category field.
                     b.db.execute("INSERT INTO categories (categorie, id_enligne, idm, status, iu) VALUES ('Boissons', 'A20261201000000L', ?, '0', 'BOISSONS')",
                                  {b.idm});
                 },
                 semerProduits,
                 [formulaire](Banc&, int) {
                     // The window and its form are built in run 0 and serve the later runs, so
                     // those measure a save on a form already open.
                     if (formulaire->fenetre) return;
                     formulaire->fenetre = std::make_unique<Fenetre>(1366, 800);
                     auto* e = new AjouterProduitScreen;
                     formulaire->fenetre->nav->push(e);
                     EXPECT_TRUE(Attente::attendreQue([e] { return e->demarre(); }));
                 },
                 [formulaire](Banc& b, int k) {
                     // The current screen is looked up afresh in each run. The cast gives null if
                     // another screen is showing, and the assertion then ends the run before any
                     // field is touched.
                     auto* e = formulaire->fenetre ? qobject_cast<AjouterProduitScreen*>(formulaire->fenetre->courant()) : nullptr;
                     ASSERT_NE(e, nullptr);
                     const QString bc = codeRun("NOUVEAU", k);
                     saisir(e, "nom", QStringLiteral("Nouveau produit %1").arg(k));
                     saisir(e, "coutRevient", "2");
                     saisir(e, "prixVente", "3");
                     choisir(e, "nature", "Produit");
                     saisir(e, "quantite", "24");
                     saisir(e, "barcode", bc);
                     choisir(e, "categorie", "Boissons");
                     cliquer(e, "enregistrer");
                     // The save finishes after the click returns; the message and the journal can
                     // be checked only once the form says it is no longer saving.
                     EXPECT_TRUE(Attente::attendreQue([e] { return !e->enregistrement(); }));
                     EXPECT_TRUE(formulaire->fenetre->aAffiche("✅ Produit ajouté avec succès !")) << formulaire->fenetre->messages().join(" | ").toStdString();
                     // Sums the journal rather than reading the product's quantity, which proves
                     // that the opening stock of 24 was written as a movement.
                     EXPECT_DOUBLE_EQ(StockService::sommeJournal(b.db, bc, b.idsuc, b.idm, false), 24);
                     if (k == 2) formulaire->fermer();
                 }});
    return r;
}
}
