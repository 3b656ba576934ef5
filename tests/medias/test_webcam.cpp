// The webcam page: its cameras, its waiting limit, the photo written as a real JPEG, and its
// failures worded for this system.
#include "camera_factice.h"
#include "components/registre_ecrans.h"
#include "fixture.h"
#include "medias/webcam_capture_screen.h"
#include "navigateur_de_test.h"
#include "ouverture_page.h"
#include "pilotage_ecrans.h"
#include "plateforme/dossiers.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace zolt::test {
namespace {

// Each case fills camera, installs it, then calls ouvrir(), which stacks the page over a plain
// widget and leaves the pending result in ouverture. The fields of camera stay open to change
// while the page is up, which is how a case makes a silent camera start or a failing one recover.
class Webcam : public ZoltTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up before the window here and goes down after it in TearDown, so
        // the window lives wholly inside it.
        ZoltTest::SetUp();
        fenetre = std::make_unique<Fenetre>(1366, 800);
        fenetre->nav->push(new QWidget);   // the form that opens the webcam
        // The size and the blue of 200 are what the capture case reads back from the written file.
        photo = [] {
            QImage i(1920, 1080, QImage::Format_RGB32);
            i.fill(QColor(30, 120, 200));
            return i;
        }();
    }
    void TearDown() override
    {
        // Some cases end with the webcam page still open. Destroying the window takes that page
        // with it, which is what lets the wait below succeed.
        fenetre.reset();
        // The opener resumes once its page is gone: before this fixture goes.
        EXPECT_TRUE(attendreQue([&] { return ouverture.fini; }));
        ZoltTest::TearDown();
    }
    // Returns as soon as the page is on top, whatever the camera does, so callers wait for pret()
    // or erreur() themselves. The cast gives null if another page is on top.
    WebcamCaptureScreen* ouvrir()
    {
        ouverture.lancer(WebcamCaptureScreen::ouvrir(fenetre->courant()));
        EXPECT_TRUE(attendreQue([&] { return fenetre->route() == "WebcamCaptureScreen"; }));
        return qobject_cast<WebcamCaptureScreen*>(fenetre->courant());
    }
    // isVisibleTo() leaves aside whether the window itself is shown: it tells if the widget is
    // hidden inside it. A null widget counts as not displayed.
    static bool estAffiche(QWidget* w) { return w && w->isVisibleTo(w->window()); }
    // Null as long as the page has no timer of that name, hence the double check in the
    // silent-camera case.
    QTimer* delai(WebcamCaptureScreen* w) { return w->findChild<QTimer*>("delaiWebcam"); }
    // The time-out fires now instead of in twelve seconds.
    void expirer(WebcamCaptureScreen* w)
    {
        // A failed ASSERT leaves this helper only; the calling case goes on.
        ASSERT_TRUE(delai(w)->isActive());
        // Restarts the same timer, so the page's own time-out handling runs. The stored interval
        // becomes 1 ms as well.
        delai(w)->start(1);
    }
    QStringList photosEcrites() const { return QDir(Dossiers::temporaire()).entryList({"webcam_*.jpg"}, QDir::Files); }

    std::unique_ptr<Fenetre> fenetre;
    CameraFactice camera;
    QImage photo;
    OuverturePage ouverture;
};

// The page is built by its name alone, with no window around it; the unique_ptr owns it.
TEST_F(Webcam, LaPageEstDeclareeEtConstruite)
{
    EXPECT_TRUE(ecranDisponible("WebcamCaptureScreen"));
    camera.installer();
    std::unique_ptr<QWidget> w(creerEcran("WebcamCaptureScreen"));
    EXPECT_NE(qobject_cast<WebcamCaptureScreen*>(w.get()), nullptr);
}

TEST_F(Webcam, UnePhotoEstEcriteEnVraiJpegEtRendue)
{
    camera.images = {photo};
    camera.installer();
    WebcamCaptureScreen* w = ouvrir();
    EXPECT_EQ(trouver<QLabel>(w, "titre")->text(), "Prendre une photo (webcam)");
    ASSERT_TRUE(attendreQue([&] { return w->pret(); }));
    EXPECT_FALSE(delai(w)->isActive());   // running: the time-out is off
    // A stopped QTimer keeps its interval, so the twelve seconds can still be read here.
    EXPECT_EQ(delai(w)->interval(), 12000);
    EXPECT_EQ(camera.ouvertures.first().value(QStringLiteral("mode")).toString(), "photo");
    // One camera: no chooser.
    EXPECT_FALSE(estAffiche(trouver(w, "choixWebcam")));
    EXPECT_FALSE(estAffiche(trouver(w, "demarrageWebcam")));
    // Saved in the ZOLT_CAPTURES folder when that variable is set, otherwise in the test's own
    // folder.
    fenetre->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("webcam.png"));
    cliquer(w, "boutonCapturer");
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    ASSERT_TRUE(ouverture.resultat.has_value());
    const QFileInfo f(*ouverture.resultat);
    EXPECT_TRUE(f.isAbsolute());
    EXPECT_TRUE(f.fileName().startsWith("webcam_")) << f.fileName().toStdString();
    EXPECT_TRUE(f.fileName().endsWith(".jpg"));
    // Really a JPEG, whatever the camera gave, at the camera's full size.
    QImageReader lecteur(*ouverture.resultat);
    // Without this the reader would try the file's suffix first. By content, a PNG written under a
    // .jpg name would be reported as a PNG.
    lecteur.setDecideFormatFromContent(true);
    EXPECT_EQ(lecteur.format(), "jpeg");
    const QImage lue = lecteur.read();
    EXPECT_EQ(lue.size(), QSize(1920, 1080));
    // JPEG does not keep exact values: the blue of 200 may come back a few units off.
    EXPECT_NEAR(qBlue(lue.pixel(100, 100)), 200, 6);
    EXPECT_TRUE(camera.appels.contains("fermer"));
}

TEST_F(Webcam, DeuxCamerasDonnentUnChoixUtilisableSeulementCameraPrete)
{
    // The second name is only blanks, so its label must stop at the number.
    camera.appareils = {{"a", "Intégrée"}, {"b", "  "}};
    camera.images = {photo};
    camera.installer();
    WebcamCaptureScreen* w = ouvrir();
    auto* choix = trouver<QComboBox>(w, "choixWebcam");
    ASSERT_TRUE(attendreQue([&] { return w->pret(); }));
    ASSERT_TRUE(estAffiche(choix));
    ASSERT_EQ(choix->count(), 2);
    EXPECT_EQ(choix->itemText(0), "Webcam 1 (Intégrée)");
    EXPECT_EQ(choix->itemText(1), "Webcam 2");
    EXPECT_TRUE(choix->isEnabled());
    // Choosing the selected one does nothing.
    w->changerAppareil(0);
    // Still the one stream opened with the page.
    EXPECT_EQ(camera.ouvertures.size(), 1);
    // Another one: a new stream for it, chooser and capture off until it runs, a full new delay.
    camera.demarre = false;
    w->changerAppareil(1);
    // An ASSERT, because the next line reads the last opening.
    ASSERT_EQ(camera.ouvertures.size(), 2);
    EXPECT_EQ(camera.ouvertures.last().value(QStringLiteral("appareil")).toString(), "b");
    EXPECT_TRUE(camera.appels.contains("fermer"));
    EXPECT_FALSE(choix->isEnabled());
    EXPECT_FALSE(trouver<QPushButton>(w, "boutonCapturer")->isEnabled());
    EXPECT_TRUE(delai(w)->isActive());
    // Close to the full 12000 ms: the delay starts over for the new camera. The second of margin
    // is for a slow machine.
    EXPECT_GT(delai(w)->remainingTime(), 11000);
    camera.demarre = true;
    ASSERT_TRUE(attendreQue([&] { return w->pret(); }));
    EXPECT_TRUE(choix->isEnabled());
    EXPECT_EQ(w->selection(), 1);
    EXPECT_EQ(choix->currentIndex(), 1);
}

TEST_F(Webcam, SansCameraOuListeEnEchecLaVueDErreurEtReessayer)
{
    // A null echec lets the listing succeed, so the first case fails by an empty list and the
    // second by the listing itself.
    struct Cas {
        QList<AppareilVideo> appareils;
        QString echec;
        QString attendu;
    };
    // The second case does have a camera in its list: the listing failure wins and its reason ends
    // the message.
    for (const Cas& c : {Cas{{}, {}, "Aucune webcam détectée sur cet ordinateur."},
                         Cas{{{"a", "x"}}, "périphérique absent", "Webcam indisponible : périphérique absent"}}) {
        // A fresh camera for each turn, so no failure or recorded opening carries over from the
        // previous one.
        camera = CameraFactice();
        camera.appareils = c.appareils;
        camera.listeEchoue = c.echec;
        camera.installer();
        WebcamCaptureScreen* w = ouvrir();
        ASSERT_TRUE(attendreQue([&] { return !w->erreur().isEmpty(); }));
        EXPECT_EQ(trouver<QLabel>(w, "messageWebcam")->text(), c.attendu);
        EXPECT_TRUE(estAffiche(trouver(w, "vueErreurWebcam")));
        EXPECT_TRUE(estAffiche(trouver(w, "boutonReessayer")));
        // No settings page to open on this system.
        EXPECT_EQ(trouver(w, "boutonOuvrirReglages"), nullptr);
        // A camera plugged in meanwhile: "Réessayer" finds it.
        camera.appareils = {{"a", "Intégrée"}};
        camera.listeEchoue.clear();
        camera.images = {photo};
        cliquer(w, "boutonReessayer");
        ASSERT_TRUE(attendreQue([&] { return w->pret(); }));
        cliquer(w, "boutonCapturer");   // still works after an error
        // The page must be closed before the next turn opens another one.
        ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
        EXPECT_TRUE(ouverture.resultat.has_value());
    }
}

TEST_F(Webcam, UneCameraMuetteDouzeSecondesEstPriseOccupeeOuInterdite)
{
    camera.appareils = {{"a", "Avant"}, {"b", "Arrière"}};
    camera.demarre = false;
    camera.images = {photo};
    camera.installer();
    WebcamCaptureScreen* w = ouvrir();
    // The timer is waited for first, since expirer() requires it to be running.
    ASSERT_TRUE(attendreQue([&] { return delai(w) && delai(w)->isActive(); }));
    EXPECT_TRUE(estAffiche(trouver(w, "demarrageWebcam")));
    EXPECT_FALSE(trouver<QPushButton>(w, "boutonCapturer")->isEnabled());
    expirer(w);
    ASSERT_TRUE(attendreQue([&] { return !w->erreur().isEmpty(); }));
    const QString message = trouver<QLabel>(w, "messageWebcam")->text();
    const QStringList lignes = message.split('\n');
    // split() keeps empty parts, so the blank second line counts among the five.
    ASSERT_EQ(lignes.size(), 5) << message.toStdString();
    EXPECT_EQ(lignes.at(0), "ZOLT n'a pas pu accéder à la caméra.");
    EXPECT_TRUE(lignes.at(1).isEmpty());
    EXPECT_TRUE(message.contains("autre application"));
    EXPECT_TRUE(message.contains("« video »"));
    EXPECT_FALSE(message.contains("Réglages"));
    fenetre->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("webcam_delai.png"));
    // The camera would have started later: the message stays.
    camera.demarre = true;
    // Long enough for a late start to show, if the page still listened for it.
    patienter(150);
    EXPECT_FALSE(w->erreur().isEmpty());
    // "Réessayer" lists again and selects the first camera again.
    w->changerAppareil(1);   // not ready: ignored
    EXPECT_EQ(w->selection(), 0);
    cliquer(w, "boutonReessayer");
    ASSERT_TRUE(attendreQue([&] { return w->pret(); })) << camera.appels.join(",").toStdString();
    EXPECT_EQ(w->selection(), 0);
    EXPECT_EQ(camera.ouvertures.last().value(QStringLiteral("appareil")).toString(), "a");
    cliquer(w, "retour");
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    EXPECT_FALSE(ouverture.resultat.has_value());
    // Leaving by the back button gives no result and leaves no picture behind in the temporary
    // folder.
    EXPECT_TRUE(photosEcrites().isEmpty());
}

TEST_F(Webcam, UneCaptureEchoueeLeDitEnRougeEtLaPageResteUtilisable)
{
    camera.images = {photo};
    camera.captureEchoue = "tampon vide";
    camera.installer();
    WebcamCaptureScreen* w = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return w->pret(); }));
    cliquer(w, "boutonCapturer");
    ASSERT_TRUE(attendreQue([&] { return fenetre->aAffiche("Capture échouée : tampon vide"); }));
    EXPECT_EQ(BarreMessage::visibles(fenetre->fenetre.get()).last()->fond(), BarreMessage::rouge());
    // The capture flag has to drop after a failure, or the next press would be ignored as a second
    // one.
    EXPECT_FALSE(w->enCapture());
    EXPECT_TRUE(trouver<QPushButton>(w, "boutonCapturer")->isEnabled());
    EXPECT_TRUE(photosEcrites().isEmpty());
    // Tried again once the camera gives a picture: two presses write one file.
    camera.captureEchoue.clear();
    cliquer(w, "boutonCapturer");
    // Called directly, past the button's state, while the first capture is under way: it must be
    // ignored.
    w->capturer();
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    EXPECT_EQ(photosEcrites().size(), 1);
}

TEST_F(Webcam, AnnulerNeRendRien)
{
    camera.appareils = {};
    camera.installer();
    WebcamCaptureScreen* w = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return estAffiche(trouver(w, "boutonAnnuler")); }));
    cliquer(w, "boutonAnnuler");
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    EXPECT_FALSE(ouverture.resultat.has_value());
}

// The number shown is the index plus one: index 2 gives "Webcam 3". The name is trimmed, and its
// brackets are left out when nothing remains.
TEST(WebcamLibelle, LeLibelleNumeroteEtNommeLAppareil)
{
    EXPECT_EQ(WebcamCaptureScreen::libelleAppareil(0, {"x", "FaceTime HD"}), "Webcam 1 (FaceTime HD)");
    EXPECT_EQ(WebcamCaptureScreen::libelleAppareil(2, {"x", "  "}), "Webcam 3");
    EXPECT_EQ(WebcamCaptureScreen::libelleAppareil(1, {"x", " USB "}), "Webcam 2 (USB)");
}
}
}

namespace zolt::test {
namespace {

// The temporary folder is made impossible to create between the page being ready and the press, so
// that only the writing fails.
TEST_F(Webcam, UnePhotoQuiNePeutEtreEcriteLeDitEtRienNEstRendu)
{
    camera.images = {photo};
    camera.installer();
    WebcamCaptureScreen* w = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return w->pret(); }));
    const QByteArray temporaire = qgetenv("TMPDIR");
    // A plain file stands where a parent folder is needed: "fichier/tmp" cannot be created below
    // it, whatever the user's rights.
    QFile bloque(dossier() + "/fichier");
    ASSERT_TRUE(bloque.open(QIODevice::WriteOnly));
    bloque.close();
    qputenv("TMPDIR", (dossier() + "/fichier/tmp").toUtf8());
    cliquer(w, "boutonCapturer");
    ASSERT_TRUE(attendreQue([&] { return !fenetre->messages().isEmpty(); }));
    // The variable belongs to the whole process, so it is put back before the remaining checks.
    qputenv("TMPDIR", temporaire);
    EXPECT_EQ(fenetre->messages().first(), "Capture échouée : écriture impossible dans le dossier temporaire");
    EXPECT_FALSE(w->enCapture());
    // The opener is still waiting: a failed write neither closes the page nor hands back a path.
    EXPECT_FALSE(ouverture.fini);
    EXPECT_EQ(fenetre->courant(), w);
}
}
}
