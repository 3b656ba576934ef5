// What Orca says as the program's window opens and its start-up runs: the start-up screen is
// named by what it shows, so a start that goes well is never said to be an error. Runs in the
// bridge slices (pont.sh) with Orca beside the program; skipped without them.
#include "arbre_accessible.h"
#include "components/navigateur.h"
#include "demarrage/app_initializer.h"
#include "demarrage/application.h"
#include "fixture.h"
#include "orca_entendu.h"
#include "secteur_sous_orca.h"
#include <QMainWindow>

namespace zolt::test {
namespace {

class OrcaDemarrage : public ZoltTest {
protected:
    std::unique_ptr<orca::SeulAvecOrca> seul;
    std::unique_ptr<QMainWindow> fenetre;
    void SetUp() override
    {
        exigerOrca();
        if (IsSkipped() || HasFatalFailure()) return;
        ZoltTest::SetUp();
        seul = std::make_unique<orca::SeulAvecOrca>();
    }
    void TearDown() override
    {
        pont::surEcran(QStringLiteral("fermeture de la fenêtre après le démarrage"));
        fenetre.reset();
        ZoltTest::TearDown();
        seul.reset();
    }
    Navigateur* nav() const { return fenetre->findChild<Navigateur*>(); }
};

// Started as the host starts it: the program's screens made, then the window shown and made
// active; Orca says the window and what has the keyboard in it, the start-up screen. While the
// start goes well, that is never the error page's title.
TEST_F(OrcaDemarrage, UnDemarrageQuiReussitNEstPasDitErreur)
{
    fenetre = std::make_unique<QMainWindow>();
    fenetre->resize(1280, 800);
    const int depuis = int(orca::paroles().size());
    pont::surEcran(QStringLiteral("AppInitializer"));
    Application::demarrer(*fenetre, {QStringLiteral("zolt")});
    ASSERT_TRUE(nav());
    EXPECT_EQ(nav()->nomCourant(), QStringLiteral("AppInitializer"));
    ASSERT_TRUE(pont::rendreActive(fenetre.get()));
    EXPECT_TRUE(orca::attendreParole(QStringLiteral("ZOLT"), depuis)) << orca::ditDepuis(depuis).toStdString();
    // Through the whole start-up, until the screen after it shows and Orca has caught up.
    const auto apresLeDemarrage = [&] {
        return attendreQue([&] { return nav()->nomCourant() != QStringLiteral("AppInitializer") && nav()->nomCourant() != QStringLiteral("SplashScreen"); },
                           orca::plafondMs);
    };
    ASSERT_TRUE(apresLeDemarrage()) << nav()->nomCourant().toStdString();
    pont::surEcran(nav()->nomCourant());
    orca::attendreSilence();
    for (const QString& p : orca::paroles().mid(depuis)) EXPECT_FALSE(p.contains(QStringLiteral("Erreur"))) << "Orca a dit : " << orca::ditDepuis(depuis).toStdString();

    // The start-up screen coming into the active window (as when the program starts over after
    // its data is reset) takes the keyboard at once, and Orca says what has it then.
    const int encore = int(orca::paroles().size());
    pont::surEcran(QStringLiteral("AppInitializer"));
    nav()->pushAndRemoveAll(new AppInitializer);
    ASSERT_TRUE(apresLeDemarrage()) << nav()->nomCourant().toStdString();
    pont::surEcran(nav()->nomCourant());
    // Its first words are waited for, then all it has to say of the screen; an Orca that no
    // longer hears the program says nothing more, and is not waited for again.
    attendreQue([&] { return orca::paroles().size() > encore || !orca::sourd().isEmpty(); }, orca::plafondMs);
    orca::attendreSilence();
    const QStringList dit = orca::paroles().mid(encore);
    for (const QString& p : dit) EXPECT_FALSE(p.contains(QStringLiteral("Erreur"))) << "Orca a dit : " << orca::ditDepuis(encore).toStdString();
    // It did speak: the screen after the start-up, which takes the keyboard.
    EXPECT_FALSE(dit.isEmpty()) << "Orca n'a rien dit du démarrage " << orca::sourd().toStdString();
}
}
}
