// The catalogue's tools: the movement sheet and its PDF statement, the stock list report, the
// category repair, the copy between branches and the help sheet.
#include "outils_catalogue_tests.h"
#include "catalogue/categories_catalogue.h"
#include "catalogue/copie_catalogue.h"
#include "catalogue/feuille_mouvements.h"
#include "catalogue/fiche_mouvements.h"
#include "catalogue/rapport_stock.h"
#include "plateforme/dossiers.h"
#include "scripts_factures.h"
#include "scripts_succursales.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QListWidget>
#include <QTableWidget>

namespace zolt::test {
namespace {

// Adds to the catalogue fixture a way to record sales, a compact form for statement lines and the
// opening of the movement sheet, shared by the tests below.
class Outils : public AvecCatalogue {
protected:
    // The defaults describe a sale that counts in the statement: a live row of nature "Produit" in
    // the current branch. A test passes in autres the one column that should change this.
    void vente(const QString& bc, double qte, const QString& date, const QVariantMap& autres = {})
    {
        QVariantMap v = {{"produit", "P"}, {"barcode", bc}, {"qte", qte}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc},
                         {"date_operation", date}, {"nature", "Produit"}};
        // insert replaces a key that is already there, so a value in autres wins over the default.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v.insert(it.key(), it.value());
        bdd().insert("ventes", v);
    }
    // Turns each line into "label:balance", which lets one list comparison check order, labels and
    // running balance together. The number is written without trailing zeros: 10.0 gives "10" and
    // 12.5 gives "12.5".
    static QStringList libelles(const Lignes& l)
    {
        QStringList r;
        for (const auto& x : l) r << x.value("libelle").toString() + ":" + QString::number(x.value("solde").toDouble());
        return r;
    }
    // Opens the sheet through the action of a product row, as the screen does. If the wait runs
    // out, the failure is recorded but the function still returns, possibly with a null pointer,
    // so callers check it before use.
    FeuilleMouvements* ouvrirFeuille(ProduitsScreen* p, int ligne = 0)
    {
        p->agir(ligne, "inventorier");
        FeuilleMouvements* fm = nullptr;
        // The sheet is looked up again on each try, and it counts as ready once it has loaded and
        // no reading is running; its lines may be read from then on.
        EXPECT_TRUE(attendreQue([&] { return (fm = f->superpose<FeuilleMouvements>("feuilleMouvements")) && fm->charge() && !fm->enCours(); }));
        return fm;
    }
};

TEST_F(Outils, LignesDuReleveDansLOrdreDuJourAvecLeSoldeReporte)
{
    produit("Riz", "R1", 0);
    // Dated before the period, so it must not appear as a line but make up the carried balance of
    // 10.
    mouvement("R1", "Entree", 10, {{"date_operation", "2026-11-01"}});
    // The three movements of 10 December are inserted in a different order from the one expected
    // below, where the initial report leads and the sale comes last.
    mouvement("R1", "Entree", 5, {{"date_operation", "2026-12-10"}});
    mouvement("R1", "Sortie", 1, {{"date_operation", "2026-12-10"}});
    mouvement("R1", "Report initial", -3, {{"date_operation", "2026-12-10"}, {"motif", "Ajustement"}});
    // An inventory line stores a signed gap, here 2 less than the balance, and not a counted
    // quantity.
    mouvement("R1", "Inventaire", -2, {{"date_operation", "2026-12-12"}});
    // An unknown operation keeps a line with an empty label and leaves the balance unchanged.
    mouvement("R1", "Bizarre", 9, {{"date_operation", "2026-12-12"}});
    // A row with status "1" is left out; the 100 would be obvious in the balance.
    mouvement("R1", "Entree", 100, {{"date_operation", "2026-12-13"}, {"status", "1"}});
    vente("R1", 2, "2026-12-10");
    // These four sales must all be ignored: a status of "1", another nature, a null nature, and a
    // product sold without stock. With 50 each, a single one let through would upset every balance
    // after it.
    vente("R1", 50, "2026-12-11", {{"status", "1"}});
    vente("R1", 50, "2026-12-11", {{"nature", "Service"}});
    vente("R1", 50, "2026-12-11", {{"nature", QVariant()}});
    vente("R1", 50, "2026-12-11", {{"vendre_sans_stock", "oui"}});
    vente("R1", 1, "2026-12-15", {{"status", "3"}});   // an open cart counts; the end date is included
    const auto lu = fiche_mouvements::lireLocal(idm, idsuc, "R1", "2026-12-01", "2026-12-15");
    EXPECT_DOUBLE_EQ(lu.report, 10);
    const Lignes l = fiche_mouvements::construireLignes(lu.sources, lu.report, "2026-12-01");
    // The balance runs 10, then -3 gives 7, +5 gives 12, -1 gives 11, the sale of 2 gives 9, the
    // gap of -2 gives 7, the unknown operation keeps 7 and the last sale gives 6.
    EXPECT_EQ(libelles(l), QStringList({"Solde reporté:10", "Report initial:7", "Entrée:12", "Sortie:11", "Vente:9", "Inventaire (écart):7", ":7",
                                        "Vente:6"}));
    // A negative initial report is shown as a positive quantity in the exit column, with the entry
    // column at 0.
    EXPECT_DOUBLE_EQ(l[1].value("sortie").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l[1].value("entree").toDouble(), 0);
    EXPECT_EQ(l[1].value("motif"), "Ajustement");
    EXPECT_DOUBLE_EQ(l[5].value("sortie").toDouble(), 2);
    // The carried 10 is not an entry: entries are 5, exits 3 + 1 + 2 + 2 + 1 = 9, and 10 + 5 - 9
    // gives the final 6.
    const auto t = fiche_mouvements::totaux(l);
    EXPECT_DOUBLE_EQ(t.entrees, 5);
    EXPECT_DOUBLE_EQ(t.sorties, 9);
    EXPECT_DOUBLE_EQ(t.soldeFinal, 6);
    // An end date before the start: no movement, the carried balance alone.
    const auto inverse = fiche_mouvements::lireLocal(idm, idsuc, "R1", "2026-12-11", "2026-12-01");
    // The balance carried to 11 December is 10 - 3 + 5 - 1 - 2 = 9.
    EXPECT_EQ(libelles(fiche_mouvements::construireLignes(inverse.sources, inverse.report, "2026-12-11")), QStringList({"Solde reporté:9"}));
    // Without a carried balance the first line starts from its own quantity.
    const auto tout = fiche_mouvements::lireLocal(idm, idsuc, "R1", "2020-01-01", "2026-11-30");
    EXPECT_EQ(libelles(fiche_mouvements::construireLignes(tout.sources, tout.report, "2020-01-01")), QStringList({"Entrée:10"}));
}

TEST_F(Outils, FeuilleEtReleveEnPdf)
{
    prefs().setString("entreprise", "Boutique Kasa");
    produit("Riz long", "R1", 0);
    mouvement("R1", "Entree", 10, {{"date_operation", "2026-11-01"}});
    mouvement("R1", "Entree", 5, {{"date_operation", "2026-12-10"}});
    mouvement("R1", "Sortie", 2.5, {{"date_operation", "2026-12-11"}});
    auto* p = ouvrir();
    auto* fm = ouvrirFeuille(p);
    ASSERT_NE(fm, nullptr);
    ASSERT_EQ(libelles(fm->lignes()), QStringList({"Entrée:10", "Entrée:15", "Sortie:12.5"}));
    // A later start: the carried balance comes first; the footer's final balance is the last line's.
    trouver<QLineEdit>(fm, "dateDebut")->setText("2026-12-01");
    cliquer(fm, "actualiser");
    // The sheet already had three lines before the refresh, so the count alone would be true at
    // once; the label of the first line shows that the new period has been read.
    ASSERT_TRUE(attendreQue([&] { return fm->lignes().size() == 3 && fm->lignes()[0].value("libelle") == "Solde reporté" && !fm->enCours(); }));
    auto* table = trouver<QTableWidget>(fm, "tableMouvements");
    // Three lines plus the TOTAL row.
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(table->item(3, 0)->text(), "TOTAL");
    EXPECT_EQ(table->item(3, 2)->text(), "5.00");
    EXPECT_EQ(table->item(3, 3)->text(), "2.50");
    // This cell of the TOTAL row is entries less exits, 5 - 2.5, without the carried 10; the final
    // balance of 12.50 is shown in the label checked below.
    EXPECT_EQ(table->item(3, 4)->text(), "2.50");
    EXPECT_EQ(trouver<QLabel>(fm, "nbMouvements")->text(), "Mouvements: 3");
    EXPECT_EQ(trouver<QLabel>(fm, "soldeFinal")->accessibleName(), "Solde final: 12.50");
    AvecStock::photo(f->fenetre.get(), "feuille_mouvements");

    // The export puts the clock's milliseconds in the file name. The test can work out the same
    // path because its clock does not move before the click.
    const QString chemin = Dossiers::temporaire() + "/releve_stock_" + QString::number(Horloge::msDepuisEpoque()) + ".pdf";
    // A file left by an earlier run could bear the same name and make the existence check pass
    // without an export.
    QFile::remove(chemin);
    cliquer(fm, "exporterPdf");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    cliquer(d, "afficher");
    // The viewer opens after the choice in the dialog, so reaching its route also means that the
    // dialog was answered.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LirePDF"; })) << f->route().toStdString();
    ASSERT_TRUE(QFile::exists(chemin));
    // Keeps a copy for viewing when ZOLT_PHOTOS names a folder; QFile::copy does not replace a
    // file that exists, and its result does not affect the test.
    if (const QString dossier = qEnvironmentVariable("ZOLT_PHOTOS"); !dossier.isEmpty()) QFile::copy(chemin, dossier + "/releve.pdf");
    const QString texte = textePdf(chemin);
    // The end date was never set here: it is the current day of the test clock. Whole quantities
    // are printed without decimals and others with two, hence "5" beside "2.50".
    for (const QString& attendu : {"Boutique Kasa", "Principale", "RELEVE DE STOCK — RIZ LONG", "Periode: du 2026-12-01 au 2026-12-15", "Agent: Kasa Mbuyi",
                                   "Solde reporté", "Total entrees: 5", "Total sorties: 2.50", "Solde final: 12.50"})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();
    // The sheet left the way for the viewer.
    EXPECT_EQ(f->superpose<FeuilleMouvements>("feuilleMouvements"), nullptr);
}

TEST_F(Outils, FeuilleEnLigneDepuisLeServeur)
{
    // The product and its movement are created on the server alone, so the lines checked below
    // cannot come from the local tables.
    prefs().setString("internet_only", "oui");
    produitServeur("Sel", "SL1", 4);
    demo::stock::enregistrerMouvement(serveur(), {{"barcode", "SL1"}, {"operation", "Entree"}, {"qte", 6}, {"idm", idm}, {"id_suc", idsuc},
                                                  {"date_operation", "2026-12-05"}, {"iu", "M1"}, {"status", "0"}});
    auto* p = ouvrir();
    auto* fm = ouvrirFeuille(p);
    ASSERT_NE(fm, nullptr);
    // The server's opening balance (4) is carried; its movement follows.
    EXPECT_EQ(libelles(fm->lignes()), QStringList({"Solde reporté:4", "Entrée:10"}));
}

TEST_F(Outils, RapportStockColonnesParRoleEtTotauxParDevise)
{
    // The values arrive as texts. Beurre has a negative stock and no currency, and the purchase
    // price of Café is not a number.
    const Lignes produits = {
        {{"produit", "Ail"}, {"barcode", "1"}, {"qte", "2"}, {"pa", "1.5"}, {"pv", "2"}, {"devise", "USD"}},
        {{"produit", "Beurre"}, {"barcode", "2"}, {"qte", "-1"}, {"pa", "10"}, {"pv", "8"}, {"devise", ""}},
        {{"produit", "Café"}, {"barcode", "3"}, {"qte", "3"}, {"pa", "x"}, {"pv", "1500"}, {"devise", "USD"}},
    };
    const auto admin = rapport_stock::preparer(produits, true);
    EXPECT_EQ(admin.headers, QStringList({"#", "Produit", "Code-barres", "Stock", "PA", "PV", "Total PA", "Total PV", "Profit", "Devise"}));
    // A negative stock gives negative totals: -1 * 10 = -10 and -1 * 8 = -8, so the profit is -8 -
    // (-10) = 2. The row leaves its currency blank.
    EXPECT_EQ(admin.rows[1], QStringList({"2", "Beurre", "2", "-1.00", "10.00", "8.00", "-10.00", "-8.00", "2.00", ""}));
    ASSERT_EQ(admin.totalRows.size(), 2);
    // The unreadable price counts as 0: 2 * 1.5 + 3 * 0 = 3. Sales are 2 * 2 + 3 * 1500 = 4504,
    // hence a profit of 4501.
    EXPECT_EQ(admin.totalRows[0], QStringList({"", "TOTAL USD", "", "", "", "", "3.00", "4504.00", "4501.00", "USD"}));
    // A blank currency is added up under FC, separately from USD; amounts of two currencies are
    // never summed together here.
    EXPECT_EQ(admin.totalRows[1], QStringList({"", "TOTAL FC", "", "", "", "", "-10.00", "-8.00", "2.00", "FC"}));
    // Without the admin flag the columns PA, Total PA and Profit disappear, and the total row
    // shrinks with them, so its values keep matching the headers.
    const auto vendeur = rapport_stock::preparer(produits, false);
    EXPECT_EQ(vendeur.headers, QStringList({"#", "Produit", "Code-barres", "Stock", "PV", "Total PV", "Devise"}));
    EXPECT_EQ(vendeur.totalRows[0], QStringList({"", "TOTAL USD", "", "", "", "4504.00", "USD"}));
}

TEST_F(Outils, RapportStockDeBoutEnBout)
{
    prefs().setString("entreprise", "Boutique Kasa");
    bdd().insert("succursal", {{"nom_succursal", "Principale"}, {"secteur", "VENTE"}, {"idm", idm}, {"id_suc", idsuc}});
    // Stocks of 3, 0 and -2: the filter chosen below must keep Zinc alone, dropping the negative
    // stock as well as the zero.
    produit("Zinc", "1", 3);
    produit("acier", "2", 0);
    produit("Bois", "3", -2);
    auto* p = ouvrir();
    p->entreeMenu("Rapport Stock");
    QDialog* d = nullptr;
    // An administrator is first asked for the branch and then for the type of report; the second
    // dialog opens once the first has been answered.
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("choixSuccursaleRapport")) != nullptr; }));
    toucherLigne(trouver<QListWidget>(d, "choix"), "Principale");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("typeRapport")) != nullptr; }));
    // A second request while this one runs does nothing.
    toucherLigne(trouver<QListWidget>(d, "choix"), "Produits avec stock > 0");
    ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; })) << f->messages().join("|").toStdString();
    if (const QString dossier = qEnvironmentVariable("ZOLT_PHOTOS"); !dossier.isEmpty()) QFile::copy(p->dernierRapport(), dossier + "/liste_produits.pdf");
    const QString texte = textePdf(p->dernierRapport());
    EXPECT_TRUE(texte.contains("LISTE DES PRODUITS")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("Succursale : Principale"));
    EXPECT_TRUE(texte.contains("Généré le 2026-12-15 10:00:00 par Kasa Mbuyi"));
    EXPECT_TRUE(texte.contains("Zinc"));
    EXPECT_FALSE(texte.contains("acier"));
    EXPECT_FALSE(texte.contains("Bois"));
    EXPECT_TRUE(texte.contains("Page 1 / 1"));
    cliquer(dialogue<QDialog>("DialogueRapportGenere"), "sauvegarder");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LirePDF"; }));
    // The saved name carries the clock's date and time: 15 December 2026 at 10:00:00 becomes
    // 261215_100000.
    EXPECT_TRUE(QFile::exists(Dossiers::norvanta() + "/liste_produits_261215_100000.pdf"));
    // The busy state must end with the report, otherwise the screen would stay occupied after the
    // viewer opens.
    EXPECT_FALSE(p->occupe());
}

TEST_F(Outils, RapportStockSansProduitEtVendeurSurSaSuccursale)
{
    // With the role "User" the branch is not asked: the first dialog awaited is the type of
    // report, for the user's own branch.
    prefs().setString("role", "User");
    auto* p = ouvrir();
    p->entreeMenu("Rapport Stock");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("typeRapport")) != nullptr; }));
    toucherLigne(trouver<QListWidget>(d, "choix"), "Tous les produits");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Aucun produit trouvé pour cette succursale"); }));
    // Finding no product ends the work early, and this path too must close the progress dialog and
    // release the screen.
    EXPECT_TRUE(attendreQue([&] { return !p->occupe() && dialogue<QDialog>("progresRapport") == nullptr; }));
}

TEST_F(Outils, RapportStockEnLigneParExportDuServeur)
{
    prefs().setString("internet_only", "oui");
    prefs().setString("role", "User");
    // Both products exist on the server alone, and the one with zero stock must be filtered out of
    // the exported list.
    produitServeur("Farine", "F1", 4);
    produitServeur("Vide", "V1", 0);
    auto* p = ouvrir();
    p->entreeMenu("Rapport Stock");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("typeRapport")) != nullptr; }));
    toucherLigne(trouver<QListWidget>(d, "choix"), "Produits avec stock > 0");
    ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("DialogueRapportGenere") != nullptr; })) << f->messages().join("|").toStdString();
    const QString texte = textePdf(p->dernierRapport());
    EXPECT_TRUE(texte.contains("Farine"));
    EXPECT_FALSE(texte.contains("Vide"));
    // The purchase totals stay hidden from this role online as they do locally.
    EXPECT_FALSE(texte.contains("Total PA"));
}

TEST_F(Outils, ReparationDesCategories)
{
    // The repair replaces a category name stored in id_categorie with the id_enligne of that
    // category, here "Boissons" with "41". The second category is named like its own id, so it is
    // counted as found but has nothing to replace.
    bdd().insert("categories", {{"categorie", "Boissons"}, {"id_enligne", "41"}, {"idm", idm}});
    bdd().insert("categories", {{"categorie", "42"}, {"id_enligne", "42"}, {"idm", idm}});
    bdd().insert("categories", {{"categorie", "Pain"}, {"id_enligne", "43"}, {"idm", idm}});
    produit("Eau", "1", 1, "Produit", {}, {{"id_categorie", "Boissons"}, {"etat", "ok"}});
    // Lies in another branch and has status "1", yet it must be repaired: the work covers the
    // whole idm, whatever the branch or status.
    produit("Jus", "2", 1, "Produit", "autre-succursale", {{"id_categorie", "Boissons"}, {"status", "1"}, {"etat", "ok"}});
    // Has the same category name under another idm, so it must stay as it is.
    produit("Autre", "3", 1, "Produit", {}, {{"id_categorie", "Boissons"}, {"idm", "autre"}, {"etat", "ok"}});
    produit("Deja", "4", 1, "Produit", {}, {{"id_categorie", "41"}, {"etat", "ok"}});
    bdd().insert("ventes", {{"produit", "Baguette"}, {"id_categorie", "Pain"}, {"idm", idm}, {"id_suc", idsuc}, {"etat", "ok"}});
    auto* p = ouvrir();
    p->entreeMenu("Actualiser Categorie");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("statistiquesCategories")) != nullptr; }));
    // Three categories are found but two are detailed, since "42" changed nothing. The two
    // products are Eau and Jus.
    EXPECT_EQ(trouver<QLabel>(d, "texteBilan")->text(),
              "Mise à jour des catégories terminée avec succès !\n\n📊 **Statistiques de mise à jour** 📊\n\n"
              "• Nombre de catégories trouvées: 3\n• Produits mis à jour: 2\n• Ventes mises à jour: 1\n\n"
              "🔸 **Détails par catégorie:**\n\n**Boissons:**\n   - Produits: 2\n\n**Pain:**\n   - Ventes: 1\n");
    EXPECT_EQ(trouver<QLabel>(d, "aucuneMiseAJour"), nullptr);
    const auto cat = [](const QString& bc) { return bdd().rawQuery("SELECT id_categorie, etat FROM produits WHERE barcode = ?", {bc}).value(0); };
    EXPECT_EQ(cat("1").value("id_categorie"), "41");
    // A repaired row goes from etat "ok" to "no"; the row that already held "41" was not written
    // and keeps "ok".
    EXPECT_EQ(cat("1").value("etat"), "no");
    EXPECT_EQ(cat("2").value("id_categorie"), "41");
    EXPECT_EQ(cat("3").value("id_categorie"), "Boissons");
    EXPECT_EQ(cat("4").value("etat"), "ok");
    // The repair also leaves an index on each of the two tables it updates.
    EXPECT_EQ(bdd().rawQuery("SELECT name FROM sqlite_master WHERE name IN ('idx_produits_categorie_m', 'idx_ventes_categorie_m')").size(), 2);
    cliquer(d, "ok");
    // A second run finds nothing more to do.
    const auto second = categories_catalogue::reparer(idm);
    EXPECT_EQ(second.produits + second.ventes, 0);
    EXPECT_TRUE(categories_catalogue::texteBilan(second).endsWith("• Ventes mises à jour: 0\n\n"));
}

TEST_F(Outils, CopieLocaleUneLigneParCodeBarre)
{
    const QString cible = "suc-cible";
    produit("Eau", "E1", 12, "Produit", {}, {{"tot_pa", 24.0}, {"iu", "VEKa"}, {"emplacement", "A1"}});
    produit("Eau bis", "E1", 3);   // a second row of the barcode: the lowest id is copied
    produit("Sans code", "", 1);
    produit("Supprimé", "S1", 1, "Produit", {}, {{"status", "1"}});
    produit("Déjà là", "D1", 4);
    // A live row with this barcode in the target makes the copy skip it.
    produit("Déjà là", "D1", 0, "Produit", cible);
    produit("Ancienne copie", "A1", 2);
    // The target's copy has status "1", so it does not count as present and the product is copied
    // again.
    produit("Ancienne copie", "A1", 0, "Produit", cible, {{"status", "1"}});
    // The last argument is a time in seconds, which ends up in the iu of each copy.
    const auto r = copie_catalogue::copier(idm, idsuc, cible, 1765792800);
    EXPECT_EQ(r.source, 4);   // live rows with a barcode, both rows of E1 included
    EXPECT_EQ(r.copies, 2);
    // The two skipped rows are the second E1 and D1, which gives 4 = 2 + 2. The row without a
    // barcode and the one with status "1" are not counted at all.
    EXPECT_EQ(r.ignores, 2);
    const Lignes copies = bdd().rawQuery("SELECT * FROM produits WHERE id_suc = ? AND status = '0' AND barcode IN ('E1', 'A1') ORDER BY barcode", {cible});
    ASSERT_EQ(copies.size(), 2);
    // Sorted by barcode, A1 comes first and E1 second.
    const QVariantMap& eau = copies[1];
    EXPECT_EQ(eau.value("produit"), "Eau");
    // The copy describes the product without its stock: quantity and purchase total restart at 0,
    // while other columns such as emplacement follow.
    EXPECT_DOUBLE_EQ(eau.value("qte").toDouble(), 0);
    EXPECT_DOUBLE_EQ(eau.value("tot_pa").toDouble(), 0);
    EXPECT_EQ(eau.value("emplacement"), "A1");
    EXPECT_EQ(eau.value("etat"), "no");
    EXPECT_EQ(eau.value("idm"), idm);
    // The iu is new, built from CP, the barcode, the target, the given time and four characters
    // from A-Z and 0-9; the source's "VEKa" is not reused.
    EXPECT_TRUE(QRegularExpression("^CPE1_suc-cible_1765792800_[A-Z0-9]{4}$").match(eau.value("iu").toString()).hasMatch()) << eau.value("iu").toString().toStdString();
    EXPECT_NE(eau.value("iu"), copies[0].value("iu"));
    // With no stock brought along, the copy records no stock movement in the target either.
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM entre_sorties WHERE id_suc = ?", {cible}).isEmpty());
    // Again right after: nothing copied, everything skipped.
    const auto encore = copie_catalogue::copier(idm, idsuc, cible, 1765792801);
    EXPECT_EQ(encore.copies, 0);
    // All four source rows are skipped now: both E1 rows, D1 and A1.
    EXPECT_EQ(encore.ignores, 4);
}

TEST_F(Outils, DialogueDeCopieEtMessages)
{
    bdd().insert("succursal", {{"nom_succursal", "Principale"}, {"secteur", "VENTE"}, {"idm", idm}, {"id_suc", idsuc}});
    bdd().insert("succursal", {{"nom_succursal", "Dépôt"}, {"secteur", "GROS"}, {"idm", idm}, {"id_suc", "depot"}});
    produit("Sucre", "SU", 5, "Produit", "depot");
    auto* p = ouvrir();
    // The current branch starts empty, so the row counts in the cases come from the copies alone.
    ASSERT_TRUE(p->produits().isEmpty());
    struct Cas {
        QString source, cible, message;
        int lignesApres;
    };
    // The order matters: the second case needs an empty source, and the third one fills that same
    // branch with a product.
    const QList<Cas> cas = {
        {"Principale (VENTE)", "Principale (VENTE)", "Les succursales doivent être différentes", 0},
        {"Principale (VENTE)", "Dépôt (GROS)", "Aucun produit trouvé dans la succursale source", 0},
        {"Dépôt (GROS)", "Principale (VENTE)", "Copie terminée : 1 produit(s) copié(s), 0 déjà présent(s) (ignorés)", 1},
    };
    for (const auto& c : cas) {
        p->entreeMenu("Copier");
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("copieProduits")) != nullptr; }));
        // Nothing has been chosen yet, so the copy cannot be confirmed.
        EXPECT_FALSE(trouver<QPushButton>(d, "confirmer")->isEnabled());
        choisir(d, "provenance", c.source);
        choisir(d, "cible", c.cible);
        cliquer(d, "confirmer");
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << f->messages().join("|").toStdString();
        // The dialog closes and the copy ends after a refusal as well as after a success, which
        // lets the next turn open a new dialog.
        EXPECT_TRUE(attendreQue([&] { return dialogue<QDialog>("copieProduits") == nullptr && !p->copieEnCours(); }));
        // Copying into the current branch reloads the list.
        EXPECT_TRUE(attendreQue([&] { return p->produits().size() == c.lignesApres && !p->chargement(); }));
    }
}

TEST_F(Outils, CopieEnLigneParLeServeur)
{
    prefs().setString("internet_only", "oui");
    const QString depot = demo::succursales::ajouter(serveur(), idm, "Dépôt", "VENTE EN GROS ET DETAIL");
    // H1 is already in both branches and must be skipped; SA is missing from the second one and
    // must be copied.
    produitServeur("Huile", "H1", 9);
    produitServeur("Huile", "H1", 1, depot);
    produitServeur("Savon", "SA", 2);
    auto* p = ouvrir();
    ASSERT_GE(p->succursales().size(), 2);
    p->_copyProductsBetweenSuccursals(idsuc, depot);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Copie terminée : 1 produit(s) copié(s), 1 déjà présent(s) (ignorés)"); }))
        << f->messages().join("|").toStdString();
    // Reads the server's own table, since online the copy is made there.
    const auto copie = demo::stock::base(serveur()).query("SELECT qte, iu FROM srv_produits WHERE id_suc = ? AND barcode = 'SA'", {depot});
    ASSERT_EQ(copie.size(), 1);
    EXPECT_DOUBLE_EQ(copie[0].value("qte").toDouble(), 0);
    // The server builds the iu on the same pattern as the local copy: CP, barcode, target.
    EXPECT_TRUE(copie[0].value("iu").toString().startsWith("CPSA_" + depot + "_"));
}

TEST_F(Outils, FicheDAideSelonLeRole)
{
    struct Cas {
        QString role;
        int etapes;
        bool reserve;
    };
    // Roles are compared with their exact case: "admin" gets the same sheet as "User" or an empty
    // role, with six steps and the inventory marked as reserved.
    for (const auto& c : QList<Cas>{{"Admin", 7, false}, {"Appro", 7, false}, {"User", 6, true}, {"", 6, true}, {"admin", 6, true}}) {
        prefs().setString("role", c.role);
        auto* p = ouvrir();
        const FicheAide fiche = p->_construireFiche();
        EXPECT_EQ(fiche.sousTitre, "Produits / Stock");
        EXPECT_EQ(fiche.etapes.size(), c.etapes) << c.role.toStdString();
        // The closing step is the same for all roles, so the step that some roles lack is an
        // earlier one.
        EXPECT_EQ(fiche.etapes.last(), "Le menu à trois points regroupe tout le reste : inventaire complet, stock par lots, rapport du stock restant.");
        // An ASSERT, because points[11] is read just below.
        ASSERT_EQ(fiche.points.size(), 14);
        EXPECT_EQ(fiche.points[11].titre, "Inventaire physique");
        EXPECT_EQ(fiche.points[11].texte.startsWith("Cette fonction est réservée"), c.reserve) << c.role.toStdString();
        // Two blank lines mean three paragraphs.
        EXPECT_EQ(fiche.points[0].texte.count("\n\n"), 2);
        EXPECT_EQ(fiche.exemple.count("\n\n"), 2);
    }
}
}
}
