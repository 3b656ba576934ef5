// The catalogue screen: pages of twenty, the paging line, search, the two layouts, the actions of
// each role, the stock signal, the schema repairs and the online calls to the products script.
#include "outils_catalogue_tests.h"
#include "catalogue/produits_donnees.h"
#include "services/push_service.h"

namespace zolt::test {
namespace {

class Catalogue : public AvecCatalogue {};

TEST_F(Catalogue, PagesDeVingtDansLOrdreDuStockPuisDuNom)
{
    // Three stock levels above the rest put Article 00, 01 and 02 first (100, 99, 98). The others
    // tie at 5 and fall back on the name, so Article 03 comes fourth. Only 46 rows count: these 45
    // plus zèbre. Ancien is left out by its status of 1, Ailleurs by its branch.
    for (int i = 0; i < 45; ++i) produit(QString("Article %1").arg(i, 2, 10, QChar('0')), QString("B%1").arg(i), i < 3 ? 100 - i : 5);
    produit("zèbre", "Z1", 5);
    produit("Ancien", "Z2", 5, "Produit", {}, {{"status", "1"}});
    produit("Ailleurs", "Z3", 5, "Produit", "autre-succursale");
    // A short window: twenty rows overflow it by more than the 200 pixels that fetch the next page.
    auto* p = ouvrir(1366, 480);
    ASSERT_EQ(p->produits().size(), 20);
    EXPECT_EQ(p->totalProduits(), 46);
    EXPECT_EQ(p->nombreProduits(), 46);
    EXPECT_EQ(trouver<QLabel>(p, "sousTitre")->text(), "46 enregistré·s");
    EXPECT_EQ(noms(p->produits()).mid(0, 4), QStringList({"Article 00", "Article 01", "Article 02", "Article 03"}));
    EXPECT_EQ(trouver<QLabel>(p, "libellePage")->text(), "Page 1");
    EXPECT_EQ(trouver<QLabel>(p, "compteLignes")->text(), "20 sur 46");
    EXPECT_FALSE(trouver<QToolButton>(p, "pagePrecedente")->isEnabled());

    // Next adds a page to the rows already loaded instead of replacing them: 20, then 40, then 46.
    // The wait also covers chargementSuite, so the next click does not fall inside a running
    // fetch.
    cliquer(p, "pageSuivante");
    ASSERT_TRUE(attendreQue([&] { return p->produits().size() == 40 && !p->chargementSuite(); }));
    cliquer(p, "pageSuivante");
    ASSERT_TRUE(attendreQue([&] { return p->produits().size() == 46 && !p->chargementSuite(); }));
    EXPECT_EQ(p->produits().last().value("produit"), "zèbre");
    EXPECT_EQ(trouver<QLabel>(p, "libellePage")->text(), "Page 3");
    // A short page does not end the list. The third page brought six rows and the flag is still
    // up; it drops only after a further request that has nothing left to bring, and that request
    // leaves the page number at 3.
    EXPECT_TRUE(p->encorePlus());
    cliquer(p, "pageSuivante");
    ASSERT_TRUE(attendreQue([&] { return !p->encorePlus(); }));
    EXPECT_EQ(p->pageCourante(), 3);
    EXPECT_FALSE(trouver<QToolButton>(p, "pageSuivante")->isEnabled());

    // Scrolling to the end fetches the next page by itself.
    cliquer(p, "pagePrecedente");
    // Previous does not drop the last page alone: from 46 rows the list falls straight back to its
    // first 20.
    ASSERT_TRUE(attendreQue([&] { return p->produits().size() == 20 && !p->chargement(); }));
    auto* barre = trouver<QTableView>(p, "tableProduits")->verticalScrollBar();
    barre->setValue(barre->maximum());
    // At least 40 rather than exactly 40, so the test does not depend on the scroll fetch stopping
    // after a single page.
    ASSERT_TRUE(attendreQue([&] { return p->produits().size() >= 40 && !p->chargementSuite(); }));

    // Back: the list starts again from its first page.
    cliquer(p, "pagePrecedente");
    ASSERT_TRUE(attendreQue([&] { return p->produits().size() == 20 && !p->chargement(); }));
    EXPECT_EQ(trouver<QLabel>(p, "libellePage")->text(), "Page 1");
    EXPECT_TRUE(p->encorePlus());
}

TEST_F(Catalogue, BrancheVideEtVingtProduitsExactement)
{
    // Opened before any product exists, so an empty first page is enough to know that nothing
    // follows.
    auto* vide = ouvrir();
    EXPECT_FALSE(vide->encorePlus());
    EXPECT_EQ(vide->totalProduits(), 0);
    EXPECT_EQ(vide->nombreProduits(), 0);
    EXPECT_TRUE(trouverAffiche<QLabel>(vide, "aucunProduit")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(vide, "pagination")->isVisible());

    for (int i = 0; i < 20; ++i) produit(QString("P%1").arg(i), QString("C%1").arg(i), 1);
    auto* p = ouvrir(1366, 480);
    // Twenty rows fill the page exactly, which cannot be told apart from a list that goes on. It
    // takes one more request, coming back empty, to lower the flag, and that empty page is not
    // counted in the label.
    EXPECT_EQ(trouver<QLabel>(p, "compteLignes")->text(), "20 sur 20");
    cliquer(p, "pageSuivante");
    ASSERT_TRUE(attendreQue([&] { return !p->encorePlus(); }));
    EXPECT_EQ(p->produits().size(), 20);
    EXPECT_EQ(trouver<QLabel>(p, "libellePage")->text(), "Page 1");
}

TEST_F(Catalogue, LeCompteSuitLaPageEtSuitChaqueRechargement)
{
    for (int i = 0; i < 3; ++i) produit(QString("Article %1").arg(i), QString("B%1").arg(i), 1);
    auto* p = ouvrir();
    EXPECT_EQ(p->totalProduits(), 3);
    // These rows go straight into the database, so the screen knows nothing of them until the
    // reload below.
    for (int i = 3; i < 25; ++i) produit(QString("Article %1").arg(i), QString("B%1").arg(i), 1);
    attendre(p->_loadInitialData(true));
    // The count runs apart from the page: awaiting the load does not mean the total is up to date,
    // hence this second wait.
    ASSERT_TRUE(attendreQue([&] { return !p->comptageEnCours(); }));
    EXPECT_EQ(p->totalProduits(), 25);
    EXPECT_EQ(p->nombreProduits(), 25);
    EXPECT_EQ(trouver<QLabel>(p, "sousTitre")->text(), "25 enregistré·s");
    // The number of loaded rows is read from the screen and not written as 20, because a window
    // tall enough may already have fetched the second page.
    EXPECT_EQ(trouver<QLabel>(p, "compteLignes")->text(), QString::number(p->produits().size()) + " sur 25");

    // A count asked while one is pending runs once more: the one that ends sees the branch as it is now.
    p->_compterApresPage();
    // The row goes in between the two requests. A first count that has already read the table
    // would end on 25; only the second run is sure to see 26.
    produit("Article 25", "B25", 1);
    p->_compterApresPage();
    ASSERT_TRUE(attendreQue([&] { return !p->comptageEnCours(); }));
    EXPECT_EQ(p->totalProduits(), 26);
}

TEST_F(Catalogue, RechercheParNomPuisCodeBarrePuisLeReste)
{
    produit("Savon eau douce", "111", 1);
    produit("Eau minérale", "222", 1);
    produit("Biscuit", "eau-99", 1);
    produit("Jus d'eau", "333", 1);
    produit("Pain", "444", 1);
    produit("Eau supprimée", "555", 1, "Produit", {}, {{"status", "1"}});
    const Lignes r = produits_donnees::rechercher(idm, idsuc, "EAU");
    // Three ranks, whatever the case: a name that begins with the text (Eau minérale), then a
    // barcode that begins with it (eau-99, Biscuit), then the text found elsewhere, sorted by name
    // (Jus d'eau before Savon eau douce). The product with status 1 never comes up.
    EXPECT_EQ(noms(r), QStringList({"Eau minérale", "Biscuit", "Jus d'eau", "Savon eau douce"}));
    // Wildcards of LIKE stay wildcards; nothing of the text reaches the statement itself.
    EXPECT_EQ(produits_donnees::rechercher(idm, idsuc, "p_in").size(), 1);
    // The percent sign alone matches the five live products, and the underscore above stands for
    // the a of Pain.
    EXPECT_EQ(produits_donnees::rechercher(idm, idsuc, "%").size(), 5);
    // The quote is searched for as plain text. Were it pasted into the statement, the OR would
    // hold for every row and the result would not be empty.
    EXPECT_TRUE(produits_donnees::rechercher(idm, idsuc, "x' OR '1'='1").isEmpty());

    auto* p = ouvrir();
    saisir(p, "recherche", "eau");
    ASSERT_TRUE(attendreQue([&] { return p->recherche() && !p->chargement(); }));
    // produitsAffiches gives what the view shows, here the four matches, while the pages loaded
    // earlier are kept aside. That is why clearing the search can show all five again without a
    // wait on chargement.
    EXPECT_EQ(p->produitsAffiches().size(), 4);
    EXPECT_FALSE(trouver<QWidget>(p, "pagination")->isVisible());
    // The clear button brings back the loaded pages at once.
    trouver<QLineEdit>(p, "recherche")->findChild<QAction*>("effacerRecherche")->trigger();
    ASSERT_TRUE(attendreQue([&] { return !p->recherche(); }));
    EXPECT_EQ(p->produitsAffiches().size(), 5);

    // A search without result: the empty page, no footer, no paging line.
    saisir(p, "recherche", "introuvable");
    ASSERT_TRUE(attendreQue([&] { return p->recherche() && !p->chargement(); }));
    EXPECT_TRUE(trouverAffiche<QLabel>(p, "aucunProduit")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(p, "pagination")->isVisible());
}

// A code a product gave up (its change made here or received), typed whole, finds that product
// under the code it holds now, ranked with the barcodes; once another product takes that code, it
// names the one that holds it.
TEST_F(Catalogue, UnCodeQuitteTrouveLeProduitSousSonCodeDeMaintenant)
{
    const qint64 savon = produit("Savon", "111", 1, "Produit", {}, {{"iu", "PR-SAVON"}});
    // Holds 111 in the middle of its barcode, so it matches only in the last rank. Savon coming
    // before it shows that a code given up ranks above a mere fragment.
    produit("Lait", "91119", 1);
    StockService::suivreChangementDeCode(bdd().db(), idsuc, idm, savon, "111", "222");
    // The searches below mean something only if the change of code really reached the row, hence a
    // check that stops the test.
    ASSERT_EQ(bdd().db().scalaire("SELECT barcode FROM produits WHERE id = ?", {savon}).toString(), "222");
    EXPECT_EQ(noms(produits_donnees::rechercher(idm, idsuc, "111")), QStringList({"Savon", "Lait"}));
    EXPECT_EQ(noms(produits_donnees::rechercher(idm, idsuc, "222")), QStringList({"Savon"}));
    // A piece of the old code is no code given up.
    EXPECT_EQ(noms(produits_donnees::rechercher(idm, idsuc, "11")), QStringList({"Lait"}));
    // Once Cire holds 111, the old link to Savon no longer counts: the search gives the present
    // holder, and Savon disappears from the result.
    produit("Cire", "111", 1);
    EXPECT_EQ(noms(produits_donnees::rechercher(idm, idsuc, "111")), QStringList({"Cire", "Lait"}));
}

TEST_F(Catalogue, LaRechercheGardeLesDeuxCentsMieuxRangesAvecLeursLignesEntieres)
{
    // More matches than a search shows: those whose name or barcode begins with the text come
    // first even though their names sort last, and every row comes whole.
    for (int i = 0; i < 205; ++i) produit(QString("Bidon d'eau %1").arg(i, 3, 10, QChar('0')), QString("B%1").arg(i), 1);
    produit("Zèbre eau", "EAU-7", 1, "Produit", {}, {{"pv", 7.5}});
    produit("Eau plate", "9", 1, "Produit", {}, {{"pv", 4.25}});
    // The lower-case initial checks that the sort ignores case: by character code this name would
    // come after Eau plate.
    produit("eau gazeuse", "8", 1);
    const Lignes r = produits_donnees::rechercher(idm, idsuc, "Eau");
    ASSERT_EQ(r.size(), produits_donnees::limiteRecherche);
    EXPECT_EQ(noms(r.mid(0, 4)), QStringList({"eau gazeuse", "Eau plate", "Zèbre eau", "Bidon d'eau 000"}));
    // The three leaders leave 197 places, filled by Bidon d'eau 000 to 196. The last eight of the
    // 205 fall outside the limit.
    EXPECT_EQ(r.last().value("produit"), "Bidon d'eau 196");
    EXPECT_DOUBLE_EQ(r.at(1).value("pv").toDouble(), 4.25);
    EXPECT_EQ(r.at(2).value("barcode"), "EAU-7");
    EXPECT_DOUBLE_EQ(r.at(2).value("pv").toDouble(), 7.5);
}

TEST_F(Catalogue, UneLettreTapeeEtEffaceeEnMoinsDeUneDemiSecondeNeChercheRien)
{
    produit("Eau", "1", 1);
    auto* p = ouvrir();
    saisir(p, "recherche", "e");
    trouver<QLineEdit>(p, "recherche")->clear();
    // Longer than the half second the search waits after typing, so a search left pending by the
    // letter would have had time to start and be seen.
    patienter(800);
    EXPECT_FALSE(p->recherche());
    EXPECT_EQ(p->produitsAffiches().size(), 1);
}

TEST_F(Catalogue, TableDesHuitCentVingtPixelsCartesEnDessous)
{
    produit("Eau minérale naturelle en bouteille de un litre et demi", "6001234567890", 24, "Produit", {}, {{"pv", 1500.0}});
    produit("Coupe homme", "S1", 0, "Service");
    for (int i = 0; i < 25; ++i) produit(QString("Article %1").arg(i), QString("A%1").arg(i), i);
    auto* grand = ouvrir(1366);
    // A row is chosen and the events are run before the picture is taken, so that it shows the
    // selection as drawn.
    trouver<QTableView>(grand, "tableProduits")->setCurrentIndex(grand->modele()->index(0, 1));
    QCoreApplication::processEvents();
    AvecStock::photo(f->fenetre.get(), "catalogue_1366");
    auto* cartes = ouvrir(600);
    trouver<QListView>(cartes, "cartesProduits")->setCurrentIndex(cartes->modele()->index(1, 1));
    QCoreApplication::processEvents();
    AvecStock::photo(f->fenetre.get(), "catalogue_600");
    EXPECT_TRUE(trouver<QListView>(cartes, "cartesProduits")->isVisible());
    // The limit belongs to the table: 820 pixels still gives rows and columns, 819 gives cards.
    auto* large = ouvrir(820);
    EXPECT_TRUE(large->enTable());
    EXPECT_TRUE(trouver<QTableView>(large, "tableProduits")->isVisible());
    auto* etroit = ouvrir(819);
    EXPECT_FALSE(etroit->enTable());
    EXPECT_TRUE(trouver<QListView>(etroit, "cartesProduits")->isVisible());
    // The cards read the very model that modele() returns, so row indexes and actions taken from
    // it hold for this layout too.
    EXPECT_EQ(etroit->modele(), static_cast<ModeleProduits*>(trouver<QListView>(etroit, "cartesProduits")->model()));
}

TEST_F(Catalogue, SecteurDeSanteParleDeServices)
{
    // Written before the screen opens, since the title and the column header are read right after
    // opening.
    prefs().setString("secteur", "CLINIQUE");
    produit("Consultation", "C1", 0, "Service");
    auto* p = ouvrir();
    EXPECT_EQ(trouver<QLabel>(p, "titre")->text(), "Services");
    EXPECT_EQ(p->modele()->headerData(ModeleProduits::ColProduit, Qt::Horizontal, Qt::DisplayRole), "Service");
    // A service has no stock to show: the cell holds a dash, not the 0 it was inserted with.
    EXPECT_EQ(p->modele()->index(0, ModeleProduits::ColStock).data(), "—");
}

TEST_F(Catalogue, ActionsSelonLeRole)
{
    struct Cas {
        QString role;
        QStringList article, service;
        bool inventaire;
    };
    // Counting stock applies to goods only, so even Admin has no inventorier on a service. Appro
    // loses that row action and the deletion but keeps the Inventaire menu entry. An empty role
    // gets what User gets, the narrowest set.
    const QList<Cas> cas = {
        {"Admin", {"modifier", "inventorier", "etiquette", "supprimer"}, {"modifier", "etiquette", "supprimer"}, true},
        {"Appro", {"modifier", "etiquette"}, {"modifier", "etiquette"}, true},
        {"User", {"etiquette"}, {"etiquette"}, false},
        {"", {"etiquette"}, {"etiquette"}, false},
    };
    // The stocks of 9 and 0 fix the order, so row 0 is the article and row 1 the service in the
    // checks below.
    produit("Article", "A1", 9);
    produit("Service", "S1", 0, "Service");
    for (const auto& c : cas) {
        prefs().setString("role", c.role);
        auto* p = ouvrir();
        ASSERT_EQ(p->produits().size(), 2);
        const auto nomsActions = [&](int r) {
            QStringList n;
            for (const auto& a : p->modele()->actions(r)) n << a.nom;
            return n;
        };
        EXPECT_EQ(nomsActions(0), c.article) << c.role.toStdString();
        EXPECT_EQ(nomsActions(1), c.service) << c.role.toStdString();
        // An entry may be absent or merely hidden, and both count as not offered. The order of the
        // two tests matters: findChild returns null for an absent action, so isVisible can be
        // asked only once the entry is known to exist.
        EXPECT_EQ(aEntreeMenu(p, "menuProduits", "Inventaire") && trouver<QToolButton>(p, "menuProduits")->menu()->findChild<QAction*>("Inventaire")->isVisible(),
                  c.inventaire)
            << c.role.toStdString();
        // The chosen row's buttons, outside the view, follow the same rule.
        trouver<QTableView>(p, "tableProduits")->setCurrentIndex(p->modele()->index(0, 1));
        QCoreApplication::processEvents();
        for (const QString& a : {"modifier", "inventorier", "etiquette", "supprimer"})
            EXPECT_EQ(trouver<QToolButton>(p, "ligne_" + a) != nullptr, c.article.contains(a)) << a.toStdString();
    }
}

TEST_F(Catalogue, LeSignalDeStockRechargeAuPlusUneFoisParDixSecondes)
{
    produit("Eau", "1", 1);
    auto* p = ouvrir();
    // Adds a product, raises the signal and tells whether the list changed within a second and a
    // half. The size is taken after the insertion but before the signal, so only a reload can make
    // it differ. A stock of 50 puts the new row ahead of Eau.
    const auto recharge = [&] {
        produit(QString("Nouveau %1").arg(p->produits().size()), QString("N%1").arg(p->produits().size()), 50);
        const int avant = int(p->produits().size());
        PushService::stockSignal().incrementer();
        return attendreQue([&] { return int(p->produits().size()) != avant && !p->chargement(); }, 1500);
    };
    EXPECT_TRUE(recharge());
    Horloge::avancer(5000);
    EXPECT_FALSE(recharge());   // within 10 s of the last reload
    Horloge::avancer(6000);
    // 5 + 6 = 11 seconds since the reload that was accepted. The signal refused in between did not
    // start the ten seconds again, otherwise this one would be refused too.
    EXPECT_TRUE(recharge());
    // Enough time passes for a reload to be allowed again, so the refusal below can come only from
    // the search in progress.
    Horloge::avancer(11000);
    saisir(p, "recherche", "zz");
    ASSERT_TRUE(attendreQue([&] { return p->recherche() && !p->chargement(); }));
    EXPECT_FALSE(recharge());
}

TEST_F(Catalogue, LesReparationsDonnentLaDeviseAuxSeulesLignesDuMarchand)
{
    // Without this preference the repair falls back on FC. It has to be removed before ouvrir,
    // because opening the screen is what runs the repairs here.
    prefs().remove("devise");
    produit("Sans devise", "1", 1, "Produit", {}, {{"devise", ""}});
    // Its currency is missing as well, but it belongs to another merchant: the repair must leave
    // it null.
    produit("Autre marchand", "2", 1, "Produit", {}, {{"devise", QVariant()}, {"idm", "autre"}});
    ouvrir();
    const auto devise = [](const QString& bc) { return bdd().rawQuery("SELECT devise, etat FROM produits WHERE barcode = ?", {bc}).value(0); };
    EXPECT_EQ(devise("1").value("devise"), "FC");
    EXPECT_EQ(devise("1").value("etat"), "no");
    EXPECT_TRUE(devise("2").value("devise").isNull());
}

TEST_F(Catalogue, EnLignePagesRechercheEtCompteDuServeur)
{
    prefs().setString("internet_only", "oui");
    for (int i = 0; i < 25; ++i) produitServeur(QString("Srv %1").arg(i, 2, 10, QChar('0')), QString("S%1").arg(i), 1);
    // The stock of 0 places it after the 25 others, so it arrives with the second page and makes
    // the total 26.
    produitServeur("Eau du serveur", "E1", 0);
    // Exists only in the local database. Its absence from the list shows that the rows come from
    // the server and are not mixed with local ones.
    produit("Local seulement", "L1", 1);
    // Short enough that the end of the first page is not already within scrolling reach, which fetches the next one.
    auto* p = ouvrir(1366, 480);
    EXPECT_EQ(p->produits().size(), 20);
    EXPECT_EQ(p->totalProduits(), 26);
    EXPECT_EQ(p->nombreProduits(), 26);
    EXPECT_FALSE(noms(p->produits()).contains("Local seulement"));
    cliquer(p, "pageSuivante");
    ASSERT_TRUE(attendreQue([&] { return p->produits().size() == 26 && !p->chargementSuite(); }));
    saisir(p, "recherche", "eau");
    ASSERT_TRUE(attendreQue([&] { return p->recherche() && !p->chargement(); }));
    EXPECT_EQ(noms(p->produitsAffiches()), QStringList({"Eau du serveur"}));
}

TEST_F(Catalogue, EnLigneLesErreursDuScriptSontDitesALUtilisateur)
{
    prefs().setString("internet_only", "oui");
    struct Cas {
        demo::Reponse reponse;
        QString message;
    };
    // Three ways to fail: an error without a message, which gets a default wording, an error whose
    // message is passed on as it is, and an HTTP failure whose body is not JSON, reported by its
    // status code.
    const QList<Cas> cas = {
        {demo::Reponse::json({{"status", "error"}}), "Erreur: Erreur API"},
        {demo::Reponse::json({{"status", "error"}, {"message", "Marchand inconnu"}}), "Erreur: Marchand inconnu"},
        {demo::Reponse::brut("panne", "text/plain", 500), "Erreur: HTTP 500"},
    };
    for (const auto& c : cas) {
        serveur().forcer("/zolt/mob/api_produits.php", c.reponse);
        auto* p = ouvrir();
        EXPECT_TRUE(attendreQue([&] { return f->aAffiche(c.message); })) << f->messages().join("|").toStdString();
        EXPECT_TRUE(p->produits().isEmpty());
    }
}

TEST_F(Catalogue, LeMenuOuvreLesEcransDuCatalogue)
{
    auto* p = ouvrir();
    const QStringList attendus = {"comment_ca_marche", "Inventaire", "StockLots", "Rapport Stock", "Copier", "Importer", "ImporterExcel",
                                  "Exporter", "Unite", "Actualiser Categorie"};
    QStringList presents;
    for (QAction* a : trouver<QToolButton>(p, "menuProduits")->menu()->actions())
        if (!a->isSeparator()) presents << a->objectName();
    // Compared as a whole and in order: an entry added, removed or moved in the menu must be
    // changed in the list above too.
    EXPECT_EQ(presents, attendus);
    const QList<std::pair<QString, QString>> ecrans = {{"Importer", "SyncStatsScreen"}, {"Exporter", "SyncStatsScreen"},
                                                       {"Inventaire", "InventaireScreen"}, {"StockLots", "StockLotsScreen"}};
    for (const auto& [entree, ecran] : ecrans) {
        entreeMenu(p, "menuProduits", entree);
        EXPECT_EQ(f->route(), ecran) << entree.toStdString();
        // Each screen is closed before the next turn, because the next entry is chosen from the
        // catalogue's own menu.
        f->nav->pop();
        QCoreApplication::processEvents();
    }
    entreeMenu(p, "menuProduits", "Unite");
    EXPECT_EQ(f->route(), "GestionUniteMesureScreen");
    f->nav->pop();
    // Back from the spreadsheet import, the list starts again from its first page.
    entreeMenu(p, "menuProduits", "ImporterExcel");
    EXPECT_EQ(f->route(), "ImportProduitsScreen");
    // Inserted while the import screen covers the catalogue, so only a reload on the way back can
    // make it appear.
    produit("Importé", "IMP1", 3);
    f->nav->pop();
    EXPECT_TRUE(attendreQue([&] { return noms(p->produits()).contains("Importé") && !p->chargement(); }));
}
}
}
