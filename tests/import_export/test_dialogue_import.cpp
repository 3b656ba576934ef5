// The import progress dialog: each step's outcome, the retry of a failed step followed by the
// stock rebuild, the cancel that lets the running step end, the step time limit, and a retried
// sales page that counts its lines once.
#include "outils_import.h"
#include "profil/dialogue_import_periode.h"
#include "pilotage_ecrans.h"
#include "services/auto_sync_service.h"
#include "services/journal_pull_service.h"
#include "services/stock_service.h"
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {
class DialogueImport : public ImportTest {
protected:
    ImportProgressDialog* ouvrir(const QString& secteur = {})
    {
        auto* d = new ImportProgressDialog(DashboardImportService::_buildSteps(secteur),
                                           DashboardImportService::contexte(QDate(2026, 1, 1), QDate(2026, 12, 31)), nullptr);
        d->setAttribute(Qt::WA_DeleteOnClose, false);
        d->open();
        _dialogue = d;
        return d;
    }
    void TearDown() override
    {
        // The dialog's own work ends before the case does.
        if (_dialogue) {
            attendreQue([&] { return !_dialogue || _dialogue->etat().termine || !_dialogue->isVisible(); }, 20000);
            attendreQue([&] { return !_dialogue || !_dialogue->etat().relance; }, 20000);
            delete _dialogue.data();
        }
        attendre(DashboardImportService::prendreTour());
        ImportTest::TearDown();
    }
    static QString texte(QWidget* d, const char* nom) { return trouver<QLabel>(d, nom)->text(); }
    static bool fini(ImportProgressDialog* d) { return attendreQue([&] { return d->etat().termine && !d->etat().relance; }, 20000); }
    void unePageDeVentesReessayee(bool passeDAbord);
    QPointer<ImportProgressDialog> _dialogue;
};
}

TEST_F(DialogueImport, ARunWhereEveryStepSucceedsEndsGreenWithTheFullCount)
{
    auto* d = ouvrir();
    ASSERT_TRUE(fini(d));
    EXPECT_EQ(texte(d, "titreImport"), "Import terminé");
    EXPECT_EQ(trouver<QLabel>(d, "marqueImport")->property("icone").toString(), "check_circle");
    EXPECT_EQ(trouver<QProgressBar>(d, "barreImport")->value(), trouver<QProgressBar>(d, "barreImport")->maximum());
    EXPECT_EQ(trouver<QProgressBar>(d, "barreImport")->property("couleur").toString(), "#002060");
    EXPECT_EQ(texte(d, "compteImport"), "19 / 19 étapes");
    EXPECT_EQ(d->etat().resultats.size(), 19u);
    for (int i = 0; i < 19; ++i) EXPECT_NE(d->findChild<QWidget*>(QStringLiteral("etape_%1").arg(i)), nullptr) << i;
    EXPECT_FALSE(trouver<QLabel>(d, "noteImport")->isVisible());
    auto* bouton = trouver<QPushButton>(d, "boutonImport");
    EXPECT_EQ(bouton->text(), "Fermer");
    EXPECT_TRUE(bouton->isEnabled());
    // Neither Escape nor a click outside closed it while it ran; "Fermer" does.
    cliquer(d, "boutonImport");
    EXPECT_FALSE(d->isVisible());
}

TEST_F(DialogueImport, AFailedSalesStepTurnsOrangeAndItsRetryRebuildsTheStockAfterIt)
{
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_ventes", {demo::Panne::Type::StatutErreur});
    auto* d = ouvrir();
    ASSERT_TRUE(fini(d));
    EXPECT_EQ(trouver<QLabel>(d, "marqueImport")->property("icone").toString(), "warning");
    EXPECT_NE(trouver<QProgressBar>(d, "barreImport")->property("couleur").toString(), "#002060");
    QWidget* ventes = d->findChild<QWidget*>("etape_3");
    ASSERT_NE(ventes, nullptr);
    EXPECT_EQ(trouver<QLabel>(ventes, "libelleEtape")->text(), "Ventes");
    EXPECT_EQ(trouver<QLabel>(ventes, "messageEtape")->text(), "base du serveur indisponible");
    EXPECT_TRUE(trouver<QLabel>(d, "noteImport")->isVisible());
    EXPECT_EQ(texte(d, "noteImport"), "Certaines étapes ont échoué. Utilisez « Réessayer » sur chacune, ou vérifiez votre connexion.");
    EXPECT_EQ(d->findChild<QPushButton*>("reessayer_2"), nullptr) << "only failed steps offer a retry";

    demo::Panne lente{demo::Panne::Type::RetenirApres};
    lente.secondes = 1;
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_ventes", lente);
    serveur().oublierRequetes();
    cliquer(d, "reessayer_3");
    // While it runs, its entry spins and nothing else can be pressed.
    ASSERT_TRUE(attendreQue([&] { return d->etat().relance == 3; }));
    EXPECT_FALSE(trouver<QPushButton>(d, "boutonImport")->isEnabled());
    EXPECT_EQ(d->findChild<QPushButton*>("reessayer_3"), nullptr);
    d->reject();
    EXPECT_TRUE(d->isVisible());
    ASSERT_TRUE(fini(d));
    EXPECT_EQ(actions(), QStringList{"get_ventes"});
    EXPECT_TRUE(d->etat().resultats[3].ok);
    EXPECT_TRUE(d->etat().resultats[18].ok);
    EXPECT_EQ(trouver<QLabel>(d, "marqueImport")->property("icone").toString(), "check_circle");
    EXPECT_EQ(trouver<QProgressBar>(d, "barreImport")->property("couleur").toString(), "#002060");
    EXPECT_FALSE(trouver<QLabel>(d, "noteImport")->isVisible());
    EXPECT_TRUE(trouver<QPushButton>(d, "boutonImport")->isEnabled());
}

TEST_F(DialogueImport, CancelClosesAtOnceLetsTheRunningStepEndAndStartsNoOther)
{
    ventesServeur(3);
    demo::Panne lente{demo::Panne::Type::RetenirApres};
    lente.secondes = 1;
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_entrees", lente);
    auto* d = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return texte(d, "enCoursImport") == "En cours : Entrées stock"; }));
    cliquer(d, "boutonImport");
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(d->etat().annule);
    // The step under way ends in the background; the next never starts.
    attendre(DashboardImportService::prendreTour());
    patienter(200);
    EXPECT_EQ(demandes("get_entrees").size(), 1);
    EXPECT_TRUE(demandes("get_ventes").isEmpty());
    EXPECT_EQ(lignes("ventes"), 0);
}

TEST_F(DialogueImport, AStepPastItsTimeLimitIsRedAndTheNextStepStarts)
{
    // Far apart, so that a loaded machine neither ends the slow step in time nor the next one late.
    DashboardImportService::setDelaiEtape(std::chrono::milliseconds(2000));
    demo::Panne lente{demo::Panne::Type::RetenirApres};
    lente.secondes = 8;
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_categories", lente);
    auto* d = ouvrir();
    ASSERT_TRUE(fini(d));
    EXPECT_FALSE(d->etat().resultats[0].ok);
    EXPECT_EQ(d->etat().resultats[0].message, DashboardImportService::messageDelai);
    EXPECT_TRUE(d->etat().resultats[1].ok);
    EXPECT_EQ(demandes("get_produits").size(), 1);
}

// A product of this device waiting to go up, the server's at 50 after 5,000 sale lines of 2 of the
// import's period: the third page of the sales is answered HTTP 500, « Ventes » shows « Réessayer »
// and the user presses it. Every line counts once in the server's figure, whatever step brought it:
// the product reads 50 after the retry, a second import, a download and a start. With `passeDAbord`
// the background pass sends the product before the dialog opens, with this device's opening stock
// (12), which does not agree with the server's figure and the rows it holds: the server's figure
// stands, here and on the server.
void DialogueImport::unePageDeVentesReessayee(bool passeDAbord)
{
    bdd().insert("produits", {{"produit", "Riz"}, {"barcode", "12"}, {"qte", 12}, {"pa", 1}, {"pv", 2}, {"idm", "M1"}, {"id_suc", "S1"},
                              {"status", "0"}, {"nature", "Produit"}, {"iu", "PR12"}});
    ASSERT_EQ(lignes("produits", "etat = 'no'"), 1);
    const int n = 5000;
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", "PR12"}, {"barcode", "12"}, {"produit", "Riz"}, {"qte", 50 + 2 * n}, {"pa", 1}, {"pv", 2},
                                     {"status", "0"}, {"nature", "Produit"}, {"idm", "M1"}, {"id_suc", "S1"}}});
    QList<QJsonObject> ventes;
    for (int i = 0; i < n; ++i)
        ventes << QJsonObject{{"iu", QStringLiteral("V%1").arg(i)}, {"barcode", "12"}, {"qte", 2}, {"pv", 2}, {"produit", "Riz"}, {"nature", "Produit"},
                              {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-06-01"}, {"facture", QStringLiteral("F%1").arg(i)}};
    demo::stockerLignes(serveur(), "ventes", "M1", ventes);
    const auto figureDuServeur = [this] { return demo::ligneStockee(serveur(), "produits", "M1", "PR12").value_or(QJsonObject{}).value("qte").toDouble(-1); };
    ASSERT_EQ(figureDuServeur(), 50);
    const auto stock = [this] { return ligne("SELECT qte FROM produits WHERE barcode = '12'").value("qte").toDouble(); };
    if (passeDAbord) {
        attendre(AutoSyncService::instance().syncNow(true, true));
        ASSERT_EQ(lignes("produits", "etat = 'no'"), 0) << "the pass sends the product";
        EXPECT_DOUBLE_EQ(figureDuServeur(), 50);
    }

    demo::Panne panne{demo::Panne::Type::Erreur500Apres};
    panne.sauter = 2;
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_ventes", panne);
    auto* d = ouvrir();
    ASSERT_TRUE(fini(d));
    ASSERT_FALSE(d->etat().resultats[3].ok);
    EXPECT_EQ(lignes("ventes"), 4000);
    EXPECT_DOUBLE_EQ(stock(), 50);
    cliquer(d, "reessayer_3");
    ASSERT_TRUE(fini(d));
    EXPECT_TRUE(d->etat().resultats[3].ok);
    EXPECT_EQ(lignes("ventes"), n);
    EXPECT_DOUBLE_EQ(stock(), 50);

    // Imported again, downloaded, started again: nothing moves.
    EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, {})));
    EXPECT_DOUBLE_EQ(stock(), 50);
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_DOUBLE_EQ(stock(), 50);
    EXPECT_TRUE(StockService::autoGuerison(bdd().db(), "M1", "S1").execute);
    EXPECT_DOUBLE_EQ(stock(), 50);
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(bdd().db(), "12", "S1", "M1", false), 50);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 50);
}

TEST_F(DialogueImport, ARetriedSalesPageCountsItsLinesOnceInTheServersFigure)
{
    unePageDeVentesReessayee(false);
}

TEST_F(DialogueImport, ARetriedSalesPageAfterTheProductWentUpKeepsTheServersFigure)
{
    unePageDeVentesReessayee(true);
}
