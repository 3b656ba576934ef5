// The scanner's camera: one code handed back from the camera's pictures, the permission's and the
// camera's failures, the torch, and the camera stopped while the application is in the background.
#include "../medias/camera_factice.h"
#include "capture_console.h"
#include "components/navigateur.h"
#include "fixture.h"
#include "historique/scanner_screen.h"
#include "medias/apercu_camera.h"
#include "medias/decodeur_codes.h"
#include "navigateur_de_test.h"
#include "../medias/ouverture_page.h"
#include "pilotage_ecrans.h"
#include "plateforme/camera.h"
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace zolt::test {
namespace {

// Drives the scanner page through a real navigator with a fake camera in place of the device. A
// test sets the fake's pictures, permission and errors, installs it, opens the page as a caller
// would, then waits for the view or result it expects. The checks read three things: the page's
// view, the calls the fake recorded, and the value the opener got back. Page and stream work
// asynchronously, so nearly every step waits on a condition before it asserts. Tests that open the
// page several times replace the fake and close the page between rounds.
const QSize hdScanner(1280, 720);

// The navigator sits behind a pointer so that TearDown can destroy it, and any page still open,
// while the camera and the opener's record still exist.
class ScannerCamera : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        nav.reset();
        // The opener resumes once its page is gone: before this fixture goes.
        EXPECT_TRUE(attendreQue([&] { return ouverture.fini; }));
        ZoltTest::TearDown();
    }
    // Opens the scanner as a caller does and keeps what it hands back.
    ScannerScreen* ouvrir()
    {
        // The launch only starts the opener, which stays suspended until the page closes. The wait
        // that follows makes sure the page on top is the scanner before a test touches it. The
        // pointer returned is good only while that page is open.
        ouverture.lancer(ScannerScreen::scanner(nav->courant()));
        EXPECT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(nav->courant()) != nullptr; }));
        return qobject_cast<ScannerScreen*>(nav->courant());
    }
    // Visibility is asked relative to the window, so a widget hidden by itself or by a parent view
    // counts as hidden even when the window is not on screen. A missing widget counts as not
    // shown.
    static bool estAffiche(QWidget* w) { return w && w->isVisibleTo(w->window()); }

    std::unique_ptr<Navigateur> nav;
    CameraFactice camera;
    OuverturePage ouverture;
};

TEST_F(ScannerCamera, UnCodeLuParLaCameraEstRenduTelQuelUneSeuleFois)
{
    // The blank first picture must not end the scan; only the second carries a code. Its box
    // starts at 40,40 in a 1280 by 720 picture, and its text has spaces at both ends and a double
    // one inside, so any trimming or collapsing would show in the result.
    camera.images = {imageAvecCodes(hdScanner, {}), imageAvecCodes(hdScanner, {{TypeCode::Qr, "  F2026 -- Client  ", {40, 40, 260, 260}}})};
    camera.installer();
    ScannerScreen* s = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return s->vue() == ScannerScreen::Vue::Camera; }));
    EXPECT_TRUE(estAffiche(trouver(s, "apercuCamera")));
    EXPECT_EQ(trouver<QLabel>(s, "indiceCadre")->text(), "Placez le code dans le cadre");
    // The code far outside the guide square, with its spaces: read and handed back unchanged.
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }, 8000));
    ASSERT_TRUE(ouverture.resultat.has_value());
    EXPECT_EQ(*ouverture.resultat, "  F2026 -- Client  ");
    // One opening for the whole scan: reading a blank picture and then a full one must not reopen
    // the camera.
    EXPECT_EQ(camera.ouvertures.size(), 1);
    EXPECT_EQ(camera.ouvertures.first().value(QStringLiteral("mode")).toString(), "codes");
    EXPECT_TRUE(camera.appels.contains("fermer"));
}

TEST_F(ScannerCamera, LePremierCodeNonVideEstRenduEtLesDetectionsSuivantesIgnorees)
{
    camera.demarre = false;   // no picture: the detections come from the test alone
    camera.installer();
    ScannerScreen* s = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return s->vue() == ScannerScreen::Vue::Camera; }));
    // Becomes null if the page is destroyed, which lets the test check that empty detections did
    // not close it without touching a dead page.
    QPointer<ScannerScreen> garde(s);
    // Counts how often the page announces its end; a second announcement would mean a later
    // detection was not ignored.
    int termines = 0;
    QObject::connect(s, &ScannerScreen::termine, [&] { ++termines; });
    // Codes without text leave the page open and scanning.
    s->surDetection({QString()});
    s->surDetection({});
    // Closing is asynchronous, so the test leaves time for a wrong close to happen before it
    // asserts that none did.
    patienter(50);
    EXPECT_TRUE(garde);
    EXPECT_FALSE(ouverture.fini);
    // The first code with a text, in the reader's order; what comes after is ignored.
    s->surDetection({QString(), "deuxieme", "troisieme"});
    // Sent straight after the accepted detection, before the test waits again, so the page has to
    // refuse it by its own state and not because it is already gone.
    s->surDetection({"autre"});
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    EXPECT_EQ(termines, 1);
    // Of the list empty, deuxieme, troisieme, the empty entry is skipped and deuxieme wins;
    // neither troisieme nor the later autre replaces it.
    EXPECT_EQ(ouverture.resultat, std::optional<QString>("deuxieme"));
}

TEST_F(ScannerCamera, DeuxCodesDansUneImageRendentLePremierDuLecteur)
{
    // Two codes of different types, well apart: the Qr on the left, the Code128 starting at x 700.
    const QImage deux = imageAvecCodes(hdScanner, {{TypeCode::Qr, "gauche", {60, 200, 300, 300}}, {TypeCode::Code128, "DROITE-1", {700, 250, 500, 200}}});
    // The expected answer comes from the decoder itself, so the test demands agreement with the
    // reader's order and does not assume left before right.
    const QStringList lus = DecodeurCodes::lire(deux);
    // Both codes must be readable in this picture; with only one found, the test would prove
    // nothing about order.
    ASSERT_EQ(lus.size(), 2);
    camera.images = {deux};
    camera.installer();
    ouvrir();
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }, 8000));
    EXPECT_EQ(ouverture.resultat, std::optional<QString>(lus.first()));
}

TEST_F(ScannerCamera, QuitterParAnnulerFermerOuRetourNeRendRien)
{
    // Each way out belongs to a different state of the page: going back from the camera view, the
    // close button after a start failure, the cancel button after a refusal. The fake is set up to
    // bring the page to the matching state.
    for (const char* bouton : {"retour", "boutonFermer", "boutonAnnuler"}) {
        camera = CameraFactice();
        camera.demarre = false;
        if (QString(bouton) == "boutonFermer") camera.erreurDemarrage = "occupée";
        if (QString(bouton) == "boutonAnnuler") camera.permission = "refuse";
        camera.installer();
        ScannerScreen* s = ouvrir();
        // Leaving the preparation view means the permission answer has been handled, so the page
        // has settled before the test tries to quit.
        ASSERT_TRUE(attendreQue([&] { return s->vue() != ScannerScreen::Vue::Preparation; }));
        if (QString(bouton) == "retour") {
            nav->pop();
        } else {
            ASSERT_TRUE(attendreQue([&] { return estAffiche(trouver(s, bouton)); })) << bouton;
            cliquer(s, bouton);
        }
        ASSERT_TRUE(attendreQue([&] { return ouverture.fini; })) << bouton;
        // The opener must resume, but with no value: that is how a caller tells a cancelled scan
        // from a code that was read.
        EXPECT_FALSE(ouverture.resultat.has_value()) << bouton;
    }
}

TEST_F(ScannerCamera, LesRefusDeLaPermissionMontrentLaVueDeRefus)
{
    struct Cas {
        const char* statut;
        bool bloque;
    };
    // A plain refusal can be asked again; the blocked and restricted statuses cannot, so both must
    // report the permission as blocked and hide the button that asks again.
    for (const Cas& c : {Cas{"refuse", false}, Cas{"bloque", true}, Cas{"restreint", true}}) {
        // A fresh fake for each status, so the recorded calls and openings checked below belong to
        // this round alone.
        camera = CameraFactice();
        camera.permission = c.statut;
        camera.installer();
        ScannerScreen* s = ouvrir();
        ASSERT_TRUE(attendreQue([&] { return s->vue() == ScannerScreen::Vue::Refus; })) << c.statut;
        // Asked after the status said no.
        EXPECT_EQ(camera.appels.mid(0, 2), QStringList({"permission", "demanderPermission"})) << c.statut;
        EXPECT_TRUE(camera.ouvertures.isEmpty());
        EXPECT_EQ(s->permissionBloquee(), c.bloque) << c.statut;
        EXPECT_FALSE(estAffiche(trouver(s, "boutonLampe")));
        const QString texte = trouver<QLabel>(s, "texteRefus")->text();
        if (c.bloque) {
            EXPECT_TRUE(texte.startsWith("La permission caméra est bloquée.")) << texte.toStdString();
            EXPECT_FALSE(estAffiche(trouver(s, "boutonAutoriser")));
        } else {
            EXPECT_EQ(texte, "Autorisez l'accès à la caméra pour scanner les codes-barres et QR codes.");
            EXPECT_TRUE(estAffiche(trouver(s, "boutonAutoriser")));
        }
        // No settings page to open on this system.
        EXPECT_EQ(trouver(s, "boutonOuvrirReglages"), nullptr);
        // The picture is kept for viewing and is not asserted on. It goes to the folder named by
        // ZOLT_CAPTURES, or to the test's own folder when that is not set, under a name such as
        // scanner_refus_bloque.png.
        s->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(QStringLiteral("scanner_refus_%1.png").arg(c.statut)));
        nav->pop();
        ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    }
    // Granted on request after a refusal: "Autoriser" asks again and the camera starts.
    camera = CameraFactice();
    camera.permission = "refuse";
    camera.installer();
    ScannerScreen* s = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return s->vue() == ScannerScreen::Vue::Refus; }));
    // Only the answer to a request changes; the plain status still says refuse. The camera can
    // therefore start only if the button really makes a new request.
    camera.permissionDemandee = "accorde";
    cliquer(s, "boutonAutoriser");
    ASSERT_TRUE(attendreQue([&] { return s->vue() == ScannerScreen::Vue::Camera; }));
    // The refusal opened nothing, so this one opening is the one that followed the grant.
    EXPECT_EQ(camera.ouvertures.size(), 1);
}

TEST_F(ScannerCamera, SansServiceDePermissionLaConsoleLeDitEtAutoriserRedemande)
{
    // The permission request itself fails, which is neither a grant nor a refusal. The page must
    // fall back to the refusal view, unblocked, and leave a trace on the console.
    camera.permissionEchoue = true;
    camera.installer();
    // Created before the page opens, so the message written during preparation is captured.
    CaptureConsole console;
    ScannerScreen* s = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return s->vue() == ScannerScreen::Vue::Refus; }));
    EXPECT_TRUE(console.texte().contains("Scanner : erreur de préparation caméra : service de permission absent")) << console.texte().toStdString();
    EXPECT_FALSE(s->permissionBloquee());
    EXPECT_TRUE(estAffiche(trouver(s, "boutonAutoriser")));
    // The refusal view is already showing before the click, so waiting for it alone would succeed
    // at once. Requiring more recorded calls as well proves that the button asked again.
    const auto appels = camera.appels.size();
    cliquer(s, "boutonAutoriser");
    ASSERT_TRUE(attendreQue([&] { return camera.appels.size() > appels && s->vue() == ScannerScreen::Vue::Refus; }));
    // The wedge field still works meanwhile.
    saisir(s, "saisieScanner", "FAC-1");
    QTest::keyClick(trouver<QLineEdit>(s, "saisieScanner"), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    EXPECT_EQ(ouverture.resultat, std::optional<QString>("FAC-1"));
}

TEST_F(ScannerCamera, UneCameraQuiNeDemarrePasMontreSaVueDErreurEtReessaye)
{
    struct Cas {
        // What the fake reports when the camera starts; null stands for a start without error.
        QString erreur;
        QString permission;
        QString attendu;
    };
    // The first case shows the camera's own message unchanged. The second reports a single space,
    // which counts as no message and gives the general advice instead. The third fails earlier, at
    // the permission step, yet must land in the error view and not in the refusal view.
    for (const Cas& c : {Cas{"Périphérique occupé", "accorde", "Périphérique occupé"},
                         Cas{" ", "accorde", "Impossible de démarrer la caméra. Fermez les autres applications qui l'utilisent puis réessayez."},
                         Cas{{}, "aucune_camera", "Aucune caméra détectée sur cet ordinateur."}}) {
        camera = CameraFactice();
        camera.erreurDemarrage = c.erreur;
        camera.permission = c.permission;
        camera.installer();
        ScannerScreen* s = ouvrir();
        ASSERT_TRUE(attendreQue([&] { return s->vue() == ScannerScreen::Vue::ErreurCamera; })) << c.attendu.toStdString();
        EXPECT_EQ(trouver<QLabel>(s, "messageErreurCamera")->text(), c.attendu);
        if (c.permission == "aucune_camera") s->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("scanner_erreur.png"));
        EXPECT_TRUE(estAffiche(trouver(s, "boutonReessayer")));
        EXPECT_TRUE(estAffiche(trouver(s, "boutonFermer")));
        // Mended: "Réessayer" stops and starts the camera (or asks again without one).
        camera.erreurDemarrage.clear();
        camera.permission = "accorde";
        camera.images = {imageAvecCodes(hdScanner, {})};
        // Taken before the click so that the check below measures only the stop made by the retry.
        const auto arrets = camera.appels.count("arreter");
        cliquer(s, "boutonReessayer");
        ASSERT_TRUE(attendreQue([&] { return s->vue() == ScannerScreen::Vue::Camera && s->flux() && s->flux()->actif(); })) << c.attendu.toStdString();
        if (c.permission == "accorde") {
            EXPECT_EQ(camera.appels.count("arreter"), arrets + 1);
            // The failed start had already opened the camera, so a total of one means the retry
            // restarts the same opening and does not add a second.
            EXPECT_EQ(camera.ouvertures.size(), 1);
        } else {
            EXPECT_EQ(camera.ouvertures.size(), 1);   // opened only once a camera was there
        }
        // The page must be closed and its opener finished before the next round, which reuses the
        // same record and replaces the fake.
        nav->pop();
        ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    }
}

TEST_F(ScannerCamera, LaLampeBasculeSansJamaisAfficherDErreur)
{
    camera.images = {imageAvecCodes(hdScanner, {})};
    camera.installer();
    ScannerScreen* s = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return s->flux() && s->flux()->actif(); }));
    auto* lampe = trouver<QToolButton>(s, "boutonLampe");
    ASSERT_TRUE(estAffiche(lampe));
    EXPECT_EQ(lampe->toolTip(), "Lampe");
    // Without a torch: nothing said, still scanning.
    cliquer(s, "boutonLampe");
    // The request does reach the camera even though it has no torch, so the silence checked next
    // is not due to a button that does nothing.
    EXPECT_TRUE(camera.appels.contains("lampe"));
    EXPECT_EQ(s->vue(), ScannerScreen::Vue::Camera);
    EXPECT_TRUE(trouver<QLabel>(s, "erreurScanner")->text().isEmpty());
    EXPECT_TRUE(s->flux()->actif());
    camera.avecLampe = true;
    cliquer(s, "boutonLampe");
    cliquer(s, "boutonLampe");
    // Three clicks were made, but the one without a torch does not count.
    EXPECT_EQ(camera.lampe, 2);
}

TEST_F(ScannerCamera, LArrierePlanArreteLaCameraEtLeRetourLaRelance)
{
    camera.images = {imageAvecCodes(hdScanner, {})};
    camera.installer();
    ScannerScreen* s = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return s->flux() && s->flux()->actif(); }));
    // Losing the focus is enough to stop the camera, just as being hidden or suspended is.
    for (const Qt::ApplicationState etat : {Qt::ApplicationInactive, Qt::ApplicationHidden, Qt::ApplicationSuspended}) {
        const auto arrets = camera.appels.count("arreter");
        // The signal is emitted by hand, and the stop and restart are checked right after it
        // without waiting: the page has to react inside the signal. Only the stream becoming
        // active again is waited for.
        emit qGuiApp->applicationStateChanged(etat);
        EXPECT_EQ(camera.appels.count("arreter"), arrets + 1) << etat;
        EXPECT_FALSE(camera.enMarche);
        emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_TRUE(camera.enMarche) << etat;
        ASSERT_TRUE(attendreQue([&] { return s->flux()->actif(); }));
    }
    nav->pop();
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    // Neither while the refusal view is shown.
    camera = CameraFactice();
    camera.permission = "refuse";
    camera.installer();
    ScannerScreen* r = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return r->vue() == ScannerScreen::Vue::Refus; }));
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // With no camera running there is nothing to stop, and coming back to the foreground must not
    // start one that was never allowed.
    EXPECT_FALSE(camera.appels.contains("arreter"));
    EXPECT_FALSE(camera.appels.contains("demarrer"));
}

TEST_F(ScannerCamera, LaVueCameraAssombritToutSaufLeCadreCentral)
{
    // A plain white picture makes the shading measurable: an untouched pixel stays at 255 and a
    // half dimmed one falls to about 127.
    camera.images = {[] { QImage i(hdScanner, QImage::Format_RGB32); i.fill(Qt::white); return i; }()};
    camera.installer();
    ScannerScreen* s = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return s->flux() && s->flux()->actif(); }));
    auto* apercu = trouver<ApercuCamera>(s, "apercuCamera");
    // An active stream does not yet mean a picture has reached the preview, and the pixels read
    // below need one.
    ASSERT_TRUE(attendreQue([&] { return !apercu->image().isNull(); }));
    const QImage rendu = apercu->grab().toImage();
    const QRect cadre = apercu->cadre();
    EXPECT_EQ(cadre.size(), QSize(250, 250));
    // The tolerance of one covers integer rounding. In a preview 400 wide, a centred square of 250
    // starts at 75 and ends at 324, so its centre is 199 where half the width is 200.
    EXPECT_NEAR(cadre.center().x(), apercu->width() / 2, 1);
    EXPECT_NEAR(cadre.center().y(), apercu->height() / 2, 1);
    // White inside the square, half dimmed outside it, the outline white.
    EXPECT_EQ(qGray(rendu.pixel(cadre.center())), 255);
    // One point near the preview's corner and two just 10 pixels beyond the square, to its left
    // and below it, so the shading is checked right up to the edge as well as far away.
    for (const QPoint p : {QPoint(5, 5), QPoint(cadre.left() - 10, cadre.center().y()), QPoint(cadre.center().x(), cadre.bottom() + 10)})
        EXPECT_NEAR(qGray(rendu.pixel(p)), 127, 3) << p.x() << "," << p.y();
    EXPECT_EQ(qGray(rendu.pixel(cadre.left() + 1, cadre.center().y())), 255);
    s->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("scanner_camera.png"));
}
}
}
