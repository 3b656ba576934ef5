// The camera's pictures and the reading of codes from them: the channel's stream, the reader
// away from the interface thread, and the host's camera playing a folder of pictures.
#include "camera_factice.h"
#include "fixture.h"
#include "medias/decodeur_codes.h"
#include "plateforme/camera.h"
#include "plugins/plugins.h"
#include <QDir>
#include <QSignalSpy>
#include <QThread>

namespace zolt::test {
namespace {

const QSize hd(1280, 720);

class Camera : public ZoltTest {};

TEST_F(Camera, LeLecteurTrouveChaqueCodeDeLImageEntiere)
{
    struct Cas {
        const char* nom;
        QImage image;
        QStringList attendus;
    };
    const QList<Cas> cas{
        {"QR au centre", imageAvecCodes(hd, {{TypeCode::Qr, "F20260315143012 -- Boutique", {490, 210, 300, 300}}}), {"F20260315143012 -- Boutique"}},
        // Far from the guide square in the middle: read all the same.
        {"QR dans un coin", imageAvecCodes(hd, {{TypeCode::Qr, "coin", {20, 20, 200, 200}}}), {"coin"}},
        {"Code 128", imageAvecCodes(hd, {{TypeCode::Code128, "TCK-00042", {340, 260, 600, 200}}}), {"TCK-00042"}},
        {"EAN-13", imageAvecCodes(hd, {{TypeCode::Ean13, "4006381333931", {390, 260, 500, 200}}}), {"4006381333931"}},
        {"image vide", imageAvecCodes(hd, {}), {}},
        {"image noire", [] { QImage i(hd, QImage::Format_RGB32); i.fill(Qt::black); return i; }(), {}},
    };
    for (const Cas& c : cas) EXPECT_EQ(DecodeurCodes::lire(c.image), c.attendus) << c.nom;
    // Two codes in one picture: both, each with its own text.
    const QStringList deux = DecodeurCodes::lire(imageAvecCodes(hd, {{TypeCode::Qr, "premier", {60, 200, 300, 300}}, {TypeCode::Qr, "second", {900, 200, 300, 300}}}));
    EXPECT_EQ(QSet<QString>(deux.begin(), deux.end()), (QSet<QString>{"premier", "second"}));
    EXPECT_TRUE(DecodeurCodes::lire({}).isEmpty());
}

TEST_F(Camera, LeLecteurTravailleHorsDuFilDeLInterfaceEtSauteLesImagesEnTrop)
{
    DecodeurCodes decodeur;
    QSignalSpy detections(&decodeur, &DecodeurCodes::detection);
    const QImage a = imageAvecCodes(hd, {{TypeCode::Qr, "A", {490, 210, 300, 300}}});
    const QImage b = imageAvecCodes(hd, {{TypeCode::Qr, "B", {490, 210, 300, 300}}});
    // While one picture is read the interface goes on; of those that come meanwhile only the last waits.
    decodeur.soumettre(a);
    EXPECT_TRUE(decodeur.occupe());
    for (int i = 0; i < 5; ++i) decodeur.soumettre(imageAvecCodes(hd, {}));
    decodeur.soumettre(b);
    ASSERT_TRUE(attendreQue([&] { return detections.size() == 2 && !decodeur.occupe(); })) << detections.size() << " " << decodeur.occupe();
    EXPECT_EQ(detections.at(0).at(0).toStringList(), QStringList{"A"});
    EXPECT_EQ(detections.at(1).at(0).toStringList(), QStringList{"B"});
    // The same code again is not reported again; a picture without code is not reported.
    decodeur.soumettre(b);
    decodeur.soumettre(imageAvecCodes(hd, {}));
    ASSERT_TRUE(attendreQue([&] { return !decodeur.occupe(); }));
    patienter(50);
    EXPECT_EQ(detections.size(), 2);
}

TEST_F(Camera, LeFluxDonneLesImagesDuServiceEtSonErreur)
{
    CameraFactice camera;
    camera.images = {imageAvecCodes({64, 48}, {}), [] { QImage i(64, 48, QImage::Format_RGB32); i.fill(Qt::red); return i; }()};
    camera.installer();
    FluxCamera flux("cam0", FluxCamera::Mode::Codes);
    QSignalSpy demarre(&flux, &FluxCamera::demarre);
    QSignalSpy images(&flux, &FluxCamera::image);
    ASSERT_TRUE(flux.ouvrir());
    ASSERT_EQ(camera.ouvertures.size(), 1);
    EXPECT_EQ(camera.ouvertures.first().value(QStringLiteral("mode")).toString(), "codes");
    EXPECT_EQ(camera.ouvertures.first().value(QStringLiteral("appareil")).toString(), "cam0");
    ASSERT_TRUE(attendreQue([&] { return images.size() >= 3; }));
    EXPECT_EQ(demarre.size(), 1);
    EXPECT_TRUE(flux.actif());
    // The pictures cross the channel unchanged.
    const QSet<QRgb> couleurs{images.at(0).at(0).value<QImage>().pixel(5, 5), images.at(1).at(0).value<QImage>().pixel(5, 5)};
    EXPECT_EQ(couleurs, (QSet<QRgb>{qRgb(255, 255, 255), qRgb(255, 0, 0)}));
    // Stopped: no more pictures; started again: they come back and it says it runs again.
    flux.arreter();
    EXPECT_FALSE(flux.actif());
    const auto avant = images.size();
    patienter(150);
    EXPECT_EQ(images.size(), avant);
    flux.demarrer();
    ASSERT_TRUE(attendreQue([&] { return images.size() > avant; }));
    EXPECT_EQ(demarre.size(), 2);
    // A fault while running: reported once, with the service's words.
    QSignalSpy erreurs(&flux, &FluxCamera::erreur);
    camera.erreurDemarrage = "Périphérique occupé";
    ASSERT_TRUE(attendreQue([&] { return erreurs.size() == 1; }));
    patienter(120);
    EXPECT_EQ(erreurs.size(), 1);
    EXPECT_EQ(erreurs.first().first().toString(), "Périphérique occupé");
    EXPECT_FALSE(flux.actif());
}

TEST_F(Camera, SansServiceLeFluxNeSOuvrePasEtLeDit)
{
    FluxCamera flux({}, FluxCamera::Mode::Photo);
    QSignalSpy erreurs(&flux, &FluxCamera::erreur);
    EXPECT_FALSE(flux.ouvrir());
    EXPECT_EQ(erreurs.size(), 1);
    QString raison;
    EXPECT_FALSE(flux.capturer(&raison));
    EXPECT_FALSE(raison.isEmpty());
    EXPECT_FALSE(camera::appareils(&raison));
    EXPECT_FALSE(camera::permission(false).ok);
}

TEST_F(Camera, LaCameraDeLHoteJoueLesImagesDUnDossier)
{
    const QString dossierImages = dossier() + "/camera";
    QDir().mkpath(dossierImages);
    // A QR code, then a blank picture; the names give the order, the extension plays no part.
    ASSERT_TRUE(imageAvecCodes({640, 480}, {{TypeCode::Qr, "HOTE-42", {170, 90, 300, 300}}}).save(dossierImages + "/1.png"));
    ASSERT_TRUE(imageAvecCodes({640, 480}, {}).save(dossierImages + "/2.dat", "PNG"));
    qputenv("ZOLT_CAMERA_IMAGES", dossierImages.toUtf8());
    hote::enregistrerPlugins(Canaux::instance());
    QString raison;
    const auto appareils = camera::appareils(&raison);
    ASSERT_TRUE(appareils) << raison.toStdString();
    ASSERT_EQ(appareils->size(), 1);
    EXPECT_EQ(appareils->first().nom, "Images de camera");
    EXPECT_EQ(camera::permission(false).valeur.toString(), "accorde");
    {
        FluxCamera flux(appareils->first().id, FluxCamera::Mode::Codes);
        DecodeurCodes decodeur;
        QObject::connect(&flux, &FluxCamera::image, &decodeur, &DecodeurCodes::soumettre);
        QSignalSpy detections(&decodeur, &DecodeurCodes::detection);
        QSignalSpy images(&flux, &FluxCamera::image);
        ASSERT_TRUE(flux.ouvrir());
        ASSERT_TRUE(attendreQue([&] { return detections.size() >= 1; }, 8000));
        EXPECT_EQ(detections.first().first().toStringList(), QStringList{"HOTE-42"});
        EXPECT_EQ(images.first().first().value<QImage>().size(), QSize(640, 480));
        // Pictures have no torch: pressing it changes nothing.
        flux.basculerLampe();
        EXPECT_TRUE(flux.actif());
        const auto capture = flux.capturer(&raison);
        ASSERT_TRUE(capture) << raison.toStdString();
        EXPECT_EQ(capture->size(), QSize(640, 480));
    }
    // A folder without pictures is a computer without camera.
    QDir(dossierImages).removeRecursively();
    QDir().mkpath(dossierImages);
    FluxCamera vide({}, FluxCamera::Mode::Codes);
    QSignalSpy erreurs(&vide, &FluxCamera::erreur);
    EXPECT_FALSE(vide.ouvrir());
    ASSERT_EQ(erreurs.size(), 1);
    EXPECT_EQ(erreurs.first().first().toString(), "Aucune caméra détectée sur cet ordinateur.");
    qunsetenv("ZOLT_CAMERA_IMAGES");
}
}
}

namespace zolt::test {
namespace {

TEST_F(Camera, LaCameraDeLHoteSansDossierDImagesInterrogeLesEntreesVideo)
{
    qunsetenv("ZOLT_CAMERA_IMAGES");
    hote::enregistrerPlugins(Canaux::instance());
    QString raison;
    const auto appareils = camera::appareils(&raison);
    ASSERT_TRUE(appareils) << raison.toStdString();
    // Granted exactly when a video input exists; without one, opening says there is no camera.
    const QString permission = camera::permission(true).valeur.toString();
    EXPECT_EQ(permission, appareils->isEmpty() ? "aucune_camera" : "accorde");
    if (appareils->isEmpty()) {
        FluxCamera flux({}, FluxCamera::Mode::Codes);
        QSignalSpy erreurs(&flux, &FluxCamera::erreur);
        EXPECT_FALSE(flux.ouvrir());
        ASSERT_EQ(erreurs.size(), 1);
        EXPECT_EQ(erreurs.first().first().toString(), "Aucune caméra détectée sur cet ordinateur.");
    }
}
}
}
