// The stock gaps screen, driven through its widgets, and the offer of it when a home screen starts.
#include "outils_stock_tests.h"
#include "scripts_sync.h"
#include "services/stock_reconciliation_service.h"
#include "stock/stock_ecarts_screen.h"
#include "synchronisation/sync_stats_screen.h"
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolButton>

namespace zolt::test {
namespace {

// Seeds stock gaps straight into the local stock_ecarts table, opens the gaps screen in a test
// window, then clicks its widgets as a user would and reads back labels, messages and database
// rows. A test adds its gaps with ecart() before ouvrir(), since the screen reads the table while
// it loads. Decisions go through a confirmation dialog that repondre() answers, after which the
// test waits for the screen to stop being busy before it checks anything. The demo server's stored
// product rows decide whether a take or a recompute succeeds. PropositionEcarts reuses these
// helpers around a bare home page, to check when the gaps are offered and where the offer leads.
class EcranEcarts : public AvecStock {
protected:
    // Null until ouvrir() or ouvrirAccueil() runs; tests also read the displayed messages and the
    // current route through it.
    std::unique_ptr<Fenetre> f;

    void TearDown() override
    {
        // The window goes first, so its screens are destroyed while what the base fixture set up
        // is still there.
        f.reset();
        AvecStock::TearDown();
    }

    // Writes the gap row itself, without any comparison having run, so a test picks both figures
    // freely. No product is created: a decision that works on the product needs produit() called
    // as well.
    void ecart(const QString& barcode, const QString& nom, double local, double serveurQte)
    {
        // The insert below needs the table, which may not exist yet on a fresh database.
        StockReconciliationService::_assurerTable(bdd().db());
        bdd().rawUpdate("INSERT INTO stock_ecarts (idm, id_suc, barcode, produit, local, serveur) VALUES (?, ?, ?, ?, ?, ?)",
                        {idm, idsuc, barcode, nom, local, serveurQte});
    }
    // Reads the table rather than the screen's model, to prove that a decision reached the
    // database. It does not create the table, so ecart() or something else must have done so
    // before.
    QStringList codesEcarts()
    {
        QStringList l;
        for (const auto& e : bdd().rawQuery("SELECT barcode FROM stock_ecarts ORDER BY barcode")) l << e.value("barcode").toString();
        return l;
    }

    // Returns once the first load is over, so the caller can read the model at once. The wait uses
    // EXPECT because a googletest ASSERT cannot be used in a function that returns a value. A
    // second call replaces the window, which invalidates the pointer returned by the first.
    StockEcartsScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new StockEcartsScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    QString texteBouton(QWidget* e, const QString& nom) { return trouver<QPushButton>(e, nom)->text(); }
    // Looks the row up by its barcode role, not by position, because the list has its own order.
    // An unknown barcode fails the test without stopping it.
    void cocher(StockEcartsScreen* e, const QString& barcode, bool oui = true)
    {
        for (int r = 0; r < e->modele()->rowCount(); ++r)
            if (e->modele()->item(r)->data(StockEcartsScreen::RoleBarcode).toString() == barcode) {
                e->modele()->item(r)->setCheckState(oui ? Qt::Checked : Qt::Unchecked);
                return;
            }
        ADD_FAILURE() << "écart absent : " << barcode.toStdString();
    }
    // Answers the confirmation dialog of that name; returns its text.
    QString repondre(const QString& nom, bool oui)
    {
        QDialog* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(nom)) != nullptr; }));
        if (!d) return {};
        // The text is read before the click, as the dialog may be gone once it is answered.
        const QString texte = trouver<QLabel>(d, "texteConfirmation")->text();
        cliquer(d, oui ? "oui" : "non");
        // Lets the events queued by the answer run, so the decision can start before the caller
        // looks at the screen.
        QCoreApplication::processEvents();
        return texte;
    }
};

TEST_F(EcranEcarts, WithoutGapsTheScreenSaysSoAndOffersNoDecision)
{
    StockEcartsScreen* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "texteEcarts")->text(),
              "Aucun écart : le stock calculé sur cet appareil est identique au serveur.");
    EXPECT_FALSE(trouver<QListView>(e, "listeEcarts")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(e, "barreDecisions")->isVisible());
    EXPECT_EQ(trouver<QToolButton>(e, "recalculer")->toolTip(), "Recalculer (compléter le journal puis comparer)");
    photo(e, "ecarts_vide");
}

// Calls the static formatting functions directly, with no window. The difference is local minus
// server: 3 against 5 gives "-2", and 5.5 against 5 gives "+0.50". Whole numbers show no decimals,
// others show two, and a surplus carries its plus sign.
TEST_F(EcranEcarts, EachGapShowsItsFiguresAndTheSignedDifference)
{
    struct Cas {
        double local, serveur;
        const char* ecart;
        bool orange;
    };
    // Gaps of 2 are orange in both directions, while 0.50 and 0.25 are not: the colour follows the
    // size of the gap, not its sign.
    const std::vector<Cas> cas = {{3, 5, "-2", true}, {5.5, 5, "+0.50", false}, {7, 5, "+2", true}, {5, 5.25, "-0.25", false}};
    for (const auto& c : cas) {
        const QVariantMap l = {{"barcode", 12.0}, {"local", c.local}, {"serveur", c.serveur}};
        EXPECT_TRUE(StockEcartsScreen::detail(l).endsWith(QString(" · Écart ") + c.ecart)) << StockEcartsScreen::detail(l).toStdString();
        EXPECT_EQ(StockEcartsScreen::enOrange(l), c.orange) << c.ecart;
    }
    EXPECT_EQ(StockEcartsScreen::detail({{"barcode", "A1"}, {"local", 5.5}, {"serveur", 5}}),
              "Code A1 · Local 5.50 · Serveur 5 · Écart +0.50");
}

// With nothing checked a decision covers the whole list and the buttons say "(tout)"; checking C2
// narrows the targets to it and the labels to "(1)".
TEST_F(EcranEcarts, TheDecisionsTargetTheCheckedGapsOrElseAllOfThem)
{
    // Inserted out of order, so that finding Avoine first shows the list is sorted.
    ecart("C2", "Beurre", 4, 6);
    ecart("C1", "Avoine", 9, 6);
    ecart("C3", "Café", 2, 1);
    StockEcartsScreen* e = ouvrir();
    ASSERT_EQ(e->modele()->rowCount(), 3);
    EXPECT_EQ(e->modele()->item(0)->text(), "Avoine") << "ordered by product name";
    EXPECT_TRUE(trouver<QLabel>(e, "texteEcarts")->text().startsWith("3 produit(s) dont la quantité calculée ici"));
    EXPECT_EQ(texteBouton(e, "garderLocal"), "Garder mon calcul (tout)");
    EXPECT_EQ(texteBouton(e, "prendreServeur"), "Prendre le serveur (tout)");
    EXPECT_EQ(e->cibles(), (QStringList{"C1", "C2", "C3"}));
    photo(e, "ecarts_1366");

    cocher(e, "C2");
    EXPECT_EQ(texteBouton(e, "garderLocal"), "Garder mon calcul (1)");
    EXPECT_EQ(texteBouton(e, "prendreServeur"), "Prendre le serveur (1)");
    EXPECT_EQ(trouver<QPushButton>(e, "garderLocal")->accessibleName(), "Garder mon calcul (1)");
    EXPECT_EQ(e->cibles(), QStringList{"C2"});

    // Put aside, answered "Annuler": nothing happens; confirmed: only the checked gap goes.
    cliquer(e, "plusTard");
    EXPECT_TRUE(repondre("confirmationRetirer", false).startsWith("1 écart(s) seront retirés de la liste"));
    EXPECT_EQ(codesEcarts(), (QStringList{"C1", "C2", "C3"}));
    cliquer(e, "plusTard");
    repondre("confirmationRetirer", true);
    // Waits for the reload as well as the end of the decision, since the checks below read the
    // refreshed list.
    ASSERT_TRUE(attendreQue([&] { return e->modele()->rowCount() == 2 && !e->occupe(); }));
    EXPECT_EQ(codesEcarts(), (QStringList{"C1", "C3"}));
    EXPECT_TRUE(e->selection().isEmpty()) << "a checked gap that is no longer listed leaves the selection";
    EXPECT_EQ(texteBouton(e, "garderLocal"), "Garder mon calcul (tout)");
}

// Keeping the local figures records an "Inventaire" movement for each product, hence two rows for
// K1 and K2, and empties the list, which hides the decision bar.
TEST_F(EcranEcarts, KeepingConfirmsTheCountThenSettlesAndReloads)
{
    produit("Savon", "K1", 12);
    produit("Sel", "K2", 4);
    ecart("K1", "Savon", 12, 10);
    ecart("K2", "Sel", 4, 3);
    StockEcartsScreen* e = ouvrir();
    cliquer(e, "garderLocal");
    EXPECT_TRUE(repondre("confirmationGarder", true).startsWith("Pour 2 produit(s), la quantité calculée sur cet appareil devient la référence"));
    ASSERT_TRUE(attendreQue([&] { return e->modele()->rowCount() == 0 && !e->occupe(); }));
    EXPECT_TRUE(f->aAffiche("2 produit(s) : votre calcul devient la référence (envoi en cours).")) << f->messages().join('|').toStdString();
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM entre_sorties WHERE operation = 'Inventaire'").value(0).value("n").toInt(), 2);
    EXPECT_FALSE(trouver<QWidget>(e, "barreDecisions")->isVisible());
}

// No product row is stored on the demo server here, and the take then ends in the unreachable
// message. The gap must survive in both the list and the table, so the user can try again.
TEST_F(EcranEcarts, AFailedTakeShowsTheErrorAndKeepsTheRows)
{
    produit("Savon", "T1", 12);
    ecart("T1", "Savon", 12, 10);
    StockEcartsScreen* e = ouvrir();
    cliquer(e, "prendreServeur");
    repondre("confirmationServeur", true);
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    EXPECT_TRUE(f->aAffiche("Serveur injoignable : réessayez avec une connexion.")) << f->messages().join('|').toStdString();
    EXPECT_EQ(e->modele()->rowCount(), 1);
    EXPECT_EQ(codesEcarts(), QStringList{"T1"});
}

TEST_F(EcranEcarts, WhileADecisionRunsEveryButtonIsDisabled)
{
    produit("Savon", "W1", 12);
    ecart("W1", "Savon", 12, 10);
    // The server's row shares the barcode W1 and holds 10, the figure the local product must end
    // at instead of its 12.
    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"iu", "SW1"}, {"barcode", "W1"}, {"qte", 10}, {"status", "0"}, {"id_suc", idsuc}}});
    // Holds the server's answer for one second, which leaves time to observe the buttons while the
    // decision is still running.
    demo::Panne lente{demo::Panne::Type::RetenirApres};
    lente.secondes = 1;
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_produits", lente);
    StockEcartsScreen* e = ouvrir();
    cliquer(e, "prendreServeur");
    repondre("confirmationServeur", true);
    // Must be checked right after the answer, before the held reply arrives; otherwise the
    // disabled buttons could no longer be seen.
    ASSERT_TRUE(e->occupe());
    for (const char* b : {"plusTard", "prendreServeur", "garderLocal"}) EXPECT_FALSE(trouver<QPushButton>(e, b)->isEnabled()) << b;
    EXPECT_FALSE(trouver<QToolButton>(e, "recalculer")->isEnabled());
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    EXPECT_TRUE(f->aAffiche("1 produit(s) aligné(s) sur le serveur."));
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE barcode = 'W1'").value(0).value("qte").toDouble(), 10);
    EXPECT_EQ(e->modele()->rowCount(), 0);
    EXPECT_TRUE(trouver<QToolButton>(e, "recalculer")->isEnabled());
}

// The first recompute finds no product row on the server and reports it unreachable. Once R1 is
// stored there at 10 against 12 here, the second one lists a single gap.
TEST_F(EcranEcarts, ARecomputeReportsItsSummaryOrTheUnreachableServer)
{
    produit("Savon", "R1", 12);
    StockEcartsScreen* e = ouvrir();
    QTest::mouseClick(trouver<QToolButton>(e, "recalculer"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    EXPECT_TRUE(f->aAffiche("Serveur injoignable : réessayez avec une connexion.")) << f->messages().join('|').toStdString();

    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"iu", "SR1"}, {"barcode", "R1"}, {"qte", 10}, {"status", "0"}, {"id_suc", idsuc}}});
    QTest::mouseClick(trouver<QToolButton>(e, "recalculer"), Qt::LeftButton);
    // The row count is part of the wait because the new gap shows only once the list has been
    // reloaded.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->modele()->rowCount() == 1; }));
    EXPECT_TRUE(f->aAffiche(StockReconciliationService::dernierResume()));
    EXPECT_TRUE(StockReconciliationService::dernierResume().endsWith("1 écart(s) à décider"));
}

TEST_F(EcranEcarts, TheNarrowLayoutKeepsTheDecisionsReachable)
{
    ecart("N1", "Un produit au nom bien trop long pour tenir sur une seule ligne de la liste étroite", 3, 5);
    StockEcartsScreen* e = ouvrir(420);
    // Lets the layout settle at 420 pixels before any geometry is read.
    QCoreApplication::processEvents();
    auto* texte = trouver<QLabel>(e, "texteEcarts");
    EXPECT_GE(texte->height(), texte->heightForWidth(texte->width())) << "the explanation is shown whole";
    for (const char* b : {"plusTard", "prendreServeur", "garderLocal"}) {
        auto* w = trouver<QPushButton>(e, b);
        EXPECT_TRUE(w->isVisible()) << b;
        // The button's right edge, converted to the screen's coordinates, must not pass the
        // screen's width.
        EXPECT_LE(w->mapTo(e, QPoint(w->width(), 0)).x(), e->width()) << b;
        EXPECT_GE(w->width(), w->sizeHint().width()) << b << ": label cut";
    }
    photo(e, "ecarts_420");
}

class PropositionEcarts : public EcranEcarts {
protected:
    // Set by ouvrirAccueil(), which must run before this is passed to proposerEcartsStock().
    QWidget* accueil = nullptr;
    void ouvrirAccueil()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        accueil = new QWidget;
        // The object name is what route() is compared with to tell that the home page is still the
        // current one.
        accueil->setObjectName("Accueil");
        f->nav->push(accueil);
    }
    // Searches afresh at each call and gives null when no offer is displayed, so it serves to
    // check absence too.
    QDialog* proposition() { return dialogue<QDialog>("propositionEcarts"); }
};

// Sets neither role nor mode, so it relies on the fixture's starting preferences being ones that
// receive the offer.
TEST_F(PropositionEcarts, AnAdministratorIsOfferedTheGapsOncePerRun)
{
    ecart("P1", "Savon", 1, 2);
    ouvrirAccueil();
    proposerEcartsStock(accueil);
    ASSERT_TRUE(attendreQue([&] { return proposition() != nullptr; }));
    EXPECT_EQ(proposition()->windowTitle(), "Écarts de stock à vérifier");
    EXPECT_TRUE(trouver<QLabel>(proposition(), "texteConfirmation")->text().contains(" 1 produit(s) ont encore une quantité différente"));
    EXPECT_EQ(trouver<QPushButton>(proposition(), "non")->text(), "Plus tard");
    repondre("propositionEcarts", false);
    EXPECT_EQ(f->route(), "Accueil");

    // Later homes of the same run do not ask again, even after "Plus tard".
    proposerEcartsStock(accueil);
    // An absence cannot be waited for, so the offer gets a fixed delay in which it could have
    // appeared.
    patienter(200);
    EXPECT_EQ(proposition(), nullptr);

    // The next run asks again; "Voir les écarts" opens the list.
    reinitialiserPropositionEcartsStock();
    // Resetting the offer stands in for a restart of the application within the same test process.
    proposerEcartsStock(accueil);
    repondre("propositionEcarts", true);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "StockEcartsScreen"; }));
}

TEST_F(PropositionEcarts, NoOfferWithoutGapsOutsideLocalModeOrForAnotherRole)
{
    struct Cas {
        const char* nom;
        const char* role;
        const char* internetOnly;
        bool ecart;
    };
    // Each case breaks one condition and keeps the others met. The lowercase "admin" is refused,
    // so the role is compared with its exact case.
    const std::vector<Cas> cas = {{"utilisateur", "User", "non", true},
                                  {"rôle en minuscules", "admin", "non", true},
                                  {"en ligne", "Admin", "oui", true},
                                  {"sans écart", "Admin", "non", false}};
    ouvrirAccueil();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        StockReconciliationService::_assurerTable(bdd().db());
        // Empties the table at each turn, or the gap of an earlier case would still be there for
        // "sans écart".
        bdd().rawUpdate("DELETE FROM stock_ecarts WHERE 1");
        if (c.ecart) ecart("Q1", "Savon", 1, 2);
        prefs().setString("role", c.role);
        prefs().setString("internet_only", c.internetOnly);
        proposerEcartsStock(accueil);
        patienter(200);
        EXPECT_EQ(proposition(), nullptr);
    }
    // None of them used up the run's offer.
    prefs().setString("role", "Admin");
    prefs().setString("internet_only", "non");
    ecart("Q1", "Savon", 1, 2);
    proposerEcartsStock(accueil);
    EXPECT_TRUE(attendreQue([&] { return proposition() != nullptr; }));
    // Answers the offer so that no dialog is left open when the window is destroyed.
    repondre("propositionEcarts", false);
}

TEST_F(PropositionEcarts, TheSynchronisationScreensStockCardOpensTheGaps)
{
    ecart("S1", "Savon", 1, 2);
    ouvrirAccueil();
    auto* sync = new SyncStatsScreen(0);
    f->nav->push(sync);
    QPushButton* voir = nullptr;
    // The button may not be displayed yet, so the search is repeated; the null test comes first
    // and protects the isEnabled() call. Waiting for it to be enabled matters because a disabled
    // button ignores the click.
    ASSERT_TRUE(attendreQue([&] { return (voir = trouverAffiche<QPushButton>(sync, "ouvrirEcarts")) && voir->isEnabled(); }));
    QTest::mouseClick(voir, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "StockEcartsScreen"; }));
}
}
}
