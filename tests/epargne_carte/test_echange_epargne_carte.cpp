// The hand exchange of a period with the server from the members screen: the period dialog,
// the count of what was sent or fetched, a cancelled period, and a failure.
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "outils_epargne_carte.h"
#include "pilotage_ecrans.h"
#include "scripts_epargne_carte.h"
#include <QDateEdit>
#include <QDialog>

using namespace zolt;
using namespace zolt::test;

namespace {

class EchangeEpargneCarte : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // An exchange still running may use the screen, so the window outlives it, within 20
        // seconds. The wait ends at once if the screen is already gone.
        if (f) attendreQue([&] { return !ecran || !ecran->synchronisationEnCours(); }, 20000);
        f.reset();
        EpargneCarteTest::TearDown();
    }
    // A QPointer turns null when the screen is destroyed, which lets TearDown test it without
    // touching freed memory.
    QPointer<MembresEpargneCarteScreen> ecran;
    MembresEpargneCarteScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        ecran = new MembresEpargneCarteScreen;
        f->nav->push(ecran);
        EXPECT_TRUE(attendreQue([&] { return ecran->demarre(); }));
        return ecran;
    }
    // Runs one entry of the menu and answers the period dialog.
    void lancer(MembresEpargneCarteScreen* e, const QString& entree, bool valider)
    {
        // The ASSERT lines below leave this helper, not the calling test, which goes on to its own
        // checks after such a failure.
        cliquer(e, "importerExporter");
        ASSERT_TRUE(attendreQue([&] { return f->superpose("SyncEpargneCarteSheet") != nullptr; }));
        cliquer(f->superpose("SyncEpargneCarteSheet"), entree);
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("periodeEpargneCarte") != nullptr; }));
        auto* d = dialogue<QDialog>("periodeEpargneCarte");
        // The proposed period runs from one month before the fixed day up to that day, so these
        // dates depend on the clock set by the base fixture.
        EXPECT_EQ(trouver<QDateEdit>(d, "periodeDu")->date(), QDate(2026, 11, 18));
        EXPECT_EQ(trouver<QDateEdit>(d, "periodeAu")->date(), QDate(2026, 12, 18));
        cliquer(d, valider ? "validerPeriode" : "annulerPeriode");
        // After a cancellation nothing is running and this passes at once; otherwise it waits for
        // the end of the exchange.
        ASSERT_TRUE(attendreQue([&] { return !e->synchronisationEnCours(); }));
    }
};

TEST_F(EchangeEpargneCarte, APeriodIsSentThenFetchedBackWithTheirCounts)
{
    depot(membreEtCarte(), 2);
    auto* e = ouvrir();
    lancer(e, "exporterServeur", true);
    // Four elements: the member, the card, the deposit and the fee taken from it. The last two are
    // the operations counted on the server just below.
    EXPECT_TRUE(f->aAffiche("Export terminé (4 éléments).")) << f->messages().join("|").toStdString();
    EXPECT_EQ(demo::epargne_carte::lignes(serveur(), "operations_epargne_carte", "M1").size(), 2);
    // Placed on the server alone, so it can reach the members list only through the import.
    demo::epargne_carte::ajouterLigne(serveur(), "membres_epargnes_cartes", {{"nom", "Venu"}, {"iu", "S-1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    lancer(e, "importerServeur", true);
    // The four rows already known locally count as fetched along with the new one, making five,
    // yet the list holds two members: known rows are not duplicated.
    EXPECT_TRUE(f->aAffiche("Import terminé (5 éléments).")) << f->messages().join("|").toStdString();
    EXPECT_EQ(e->membres().size(), 2);
}

TEST_F(EchangeEpargneCarte, ACancelledPeriodStartsNothingAndAFailureIsShownInRed)
{
    auto* e = ouvrir();
    serveur().garderRequetes(20);
    lancer(e, "importerServeur", false);
    // Cancelling must leave no trace on either side: no request to the script, no message to the
    // user.
    EXPECT_TRUE(serveur().requetesVers(EpargneCarteService::script).isEmpty());
    EXPECT_TRUE(f->messages().isEmpty());
    // Forced after the cancelled run, so the failure can come only from the second one, whose
    // message must carry the HTTP status.
    serveur().forcer(EpargneCarteService::script, demo::Reponse::json({}, 404));
    lancer(e, "importerServeur", true);
    EXPECT_TRUE(f->aAffiche("Erreur de synchronisation : Exception: HTTP 404")) << f->messages().join("|").toStdString();
}
}
