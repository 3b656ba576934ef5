// The card-savings home: its figures and savings per currency, the notice of a restricted view,
// the quick actions and menu by role, the figures grid by width, the reload on return and the
// logo download.
#include "epargne_carte/ecrans_epargne_carte.h"
#include "outils_epargne_carte.h"
#include "pilotage_ecrans.h"
#include "plateforme/dossiers.h"
#include "services/nombres.h"
#include <QDir>
#include <QFile>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {

class AccueilEpargneCarte : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window goes first, while the fixed clock and the base fixture its screen was opened
        // under are still in place.
        f.reset();
        EpargneCarteTest::TearDown();
    }
    DashboardEpargneCarteScreen* ouvrir(int largeur = 1366)
    {
        // Assigning f destroys any earlier window, so a screen pointer from a previous call must
        // not be used again.
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new DashboardEpargneCarteScreen;
        f->nav->push(e);
        // Waits for the start and for the end of loading; figures read sooner could belong to an
        // unfinished load.
        EXPECT_TRUE(attendreQue([&] { return e->demarre() && !e->chargement(); }));
        return e;
    }
};

TEST_F(AccueilEpargneCarte, FiguresAndSavingsPerCurrencyFollowTheBooks)
{
    const QString c = membreEtCarte("Kasa", 500, "FC");
    depot(c, 3);
    // A card without currency forms a group of its own, shown with a dash both as heading and as
    // unit.
    const QString u = membreEtCarte("Bola", 2, "");
    depot(u, 5, 2, "");
    auto* e = ouvrir();
    EXPECT_EQ(e->chiffres(), (QStringList{"2", "2", "2", "2"}));
    // The first deposit on a card leaves one stake to the fees. Three boxes of 500 bring 1500 and
    // keep 1000; five boxes of 2 bring 10 and keep 8.
    EXPECT_EQ(e->lignesEpargne(), (QStringList{"—|" + nombres::montantDeuxDecimales(8) + " —", "FC|" + nombres::montantDeuxDecimales(1000) + " FC"}));
    EXPECT_FALSE(trouver<QWidget>(e, "noticePortee")->isVisible());
    EXPECT_EQ(trouver<QLabel>(e, "titreEpargneCarte")->text(), "Épargne à la carte");
    // The capture goes to the folder named by ZOLT_CAPTURES when that variable is set, otherwise
    // to the test's own folder.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_epargne_carte_1366.png"));
}

TEST_F(AccueilEpargneCarte, ARestrictedUserSeesTheNoticeAndHisOwnFigures)
{
    depot(membreEtCarte("Autre", 500, "FC"), 3);
    prefs().setString("email", "moi@ec.cd");
    prefs().setString("ec_voir_tous_membres", "non");
    prefs().setString("ec_voir_toutes_operations", "non");
    auto* e = ouvrir();
    EXPECT_TRUE(trouver<QWidget>(e, "noticePortee")->isVisible());
    EXPECT_EQ(trouver<QLabel>(e, "mentionPortee")->text(), "Vue limitée à vos membres et à vos opérations.");
    EXPECT_EQ(e->chiffres(), (QStringList{"0", "0", "0", "0"}));
    EXPECT_EQ(e->lignesEpargne(), (QStringList{"Aucune épargne enregistrée."}));
}

TEST_F(AccueilEpargneCarte, TheMenuAndQuickActionsFollowTheRole)
{
    // With a branch name stored the title shows it; the first test, which stores none, gets the
    // general title.
    prefs().setString("nomsuccursale", "Agence Lac");
    auto* e = ouvrir();
    EXPECT_EQ(trouver<QLabel>(e, "titreEpargneCarte")->text(), "Agence Lac");
    EXPECT_FALSE(trouver<QWidget>(e, "actionDepenses")->isVisible());
    EXPECT_EQ(e->entreesMenu(), (QStringList{"Membres", "-", "Dépenses", "-", "Profil", "Télécharger le logo", "Annonces", "Fichiers Sauvegardés",
                                             "Nous contacter", "Déconnexion"}));
    // The second screen is built after the role changes, so its menu and actions are those of the
    // new role.
    f.reset();
    prefs().setString("role", "ADMIN");
    e = ouvrir();
    EXPECT_TRUE(trouver<QWidget>(e, "actionDepenses")->isVisible());
    // Skips "Membres" and its separator, then takes four entries: for the Admin the three
    // management entries follow "Dépenses" directly.
    EXPECT_EQ(e->entreesMenu().mid(2, 4), (QStringList{"Dépenses", "Succursales", "Travailleurs", "Transactions Mobile Money"}));
}

TEST_F(AccueilEpargneCarte, ANarrowWindowLaysTheFiguresInTwoRows)
{
    auto* e = ouvrir(600);
    EXPECT_EQ(e->colonnesGrille(), 2);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("accueil_epargne_carte_600.png"));
    f->fenetre->resize(1366, 800);
    // The navigator is given the new size by hand along with the window, then a short wait lets
    // the layout events run before the columns are counted again.
    f->nav->setGeometry(0, 0, 1366, 800);
    patienter(20);
    EXPECT_EQ(e->colonnesGrille(), 4);
}

TEST_F(AccueilEpargneCarte, ReturningFromTheMembersUpdatesTheFigures)
{
    auto* e = ouvrir();
    cliquer(e, "boutonMembres");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "MembresEpargneCarteScreen"; }));
    // Added while the members screen covers the home, so the first figure can reach 1 only if the
    // home reloads when it is uncovered.
    membreEtCarte();
    patienter(100);
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return e->chiffres().value(0) == "1" && !e->chargement(); }));
}

TEST_F(AccueilEpargneCarte, TheLogoIsDownloadedOrItsAbsenceSaid)
{
    auto* e = ouvrir();
    // No logo is stored yet, so the message is expected at once, with no job to wait for.
    e->_onMenu("logo");
    EXPECT_TRUE(f->aAffiche("Aucun logo configuré"));
    // The address points at the test server but at a file it lacks, which drives the download into
    // its error path.
    prefs().setString("logo", serveur().url() + "/fichiers/absent.JPEG");
    e->_onMenu("logo");
    ASSERT_TRUE(attendreQue([&] { return e->travaux() == 0; }, 35000));
    EXPECT_TRUE(f->messages().join("|").contains("Erreur lors du téléchargement du logo : ")) << f->messages().join("|").toStdString();
    // A failed download must not leave a file behind, which could later pass for a valid logo.
    EXPECT_FALSE(QFile::exists(Dossiers::donnees() + "/img/logo.jpeg"));
}
}
