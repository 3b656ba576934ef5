// Photos of people: compressed to small JPEG files by the rules of the photo service, and the
// round picker that shows them and takes new ones from a file or the webcam.
#include "camera_factice.h"
#include "fixture.h"
#include "medias/photo_picker_avatar.h"
#include "medias/photo_service.h"
#include "medias/webcam_capture_screen.h"
#include "pilotage_ecrans.h"
#include "services/traitement_image.h"
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace zolt::test {
namespace {

// Checks photo compression by writing pictures of known size and content to the fixture's folder,
// running them through PhotoService::compressFile, and reading back the format and size of what
// comes out. The picker's tests then go one level up: they compare the pixels it draws and count
// the paths it hands to its callback. There the webcam and the file chooser are played by handlers
// registered on the channels, so the picker's own code runs from the request to the compressed
// file. A handler has to be registered before the picker asks for anything.
class Photo : public ZoltTest {
protected:
    QString ecrire(const QString& nom, const QImage& image, const char* format)
    {
        const QString chemin = dossier() + "/" + nom;
        QImageWriter w(chemin, format);
        EXPECT_TRUE(w.write(image)) << nom.toStdString();
        return chemin;
    }
    static QImage uni(int l, int h, QColor c = QColor(40, 160, 90))
    {
        QImage i(l, h, QImage::Format_RGB32);
        i.fill(c);
        return i;
    }
    // What a compressed file is: its format found by content, its size.
    static std::pair<QByteArray, QSize> lu(const QString& chemin)
    {
        // The size is the stored one, before any orientation tag is applied, so a picture that was
        // really turned can be told from one that only carries a tag.
        QImageReader r(chemin);
        r.setDecideFormatFromContent(true);
        r.setAutoTransform(false);
        return {r.format(), r.size()};
    }
};

TEST_F(Photo, LaCompressionSuitLesReglesDeTaille)
{
    struct Cas {
        QSize source;
        int max;
        QSize attendu;
    };
    // The longer side is brought down to the limit and the other follows in proportion: 4000 x
    // 3000 at 600 is scaled by 0.15 to 600 x 450. For 601 x 1800 the height decides, and 601 / 3
    // is rounded to 200. A picture already within the limit, such as 300 x 200, is never enlarged.
    for (const Cas& c : {Cas{{4000, 3000}, 600, {600, 450}}, Cas{{3000, 4000}, 600, {450, 600}}, Cas{{1000, 1000}, 600, {600, 600}},
                         Cas{{600, 600}, 600, {600, 600}}, Cas{{300, 200}, 600, {300, 200}}, Cas{{2500, 1000}, 1100, {1100, 440}},
                         Cas{{601, 1800}, 600, {200, 600}}}) {
        const QString source = ecrire("source.png", uni(c.source.width(), c.source.height()), "png");
        const QString sortie = PhotoService::compressFile(source, c.max);
        EXPECT_NE(sortie, source);
        EXPECT_TRUE(QFileInfo(sortie).fileName().startsWith("apr_")) << sortie.toStdString();
        EXPECT_TRUE(sortie.endsWith(".jpg"));
        EXPECT_EQ(lu(sortie), std::make_pair(QByteArray("jpeg"), c.attendu)) << c.source.width() << "x" << c.source.height();
    }
}

TEST_F(Photo, UneImageSansReductionEstReencodeeALaQualiteDemandee)
{
    // Fine detail makes the quality show in the size.
    QImage bruit(600, 600, QImage::Format_RGB32);
    // The three channels vary at different rates from pixel to pixel; a plain colour would
    // compress to nearly the same size at both qualities.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x) bruit.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x + 3 * y) % 256));
    const QString source = ecrire("bruit.jpg", bruit, "jpeg");
    const QString q70 = PhotoService::compressFile(source);
    // Same limit as the default call, so only the quality can explain the smaller file.
    const QString q20 = PhotoService::compressFile(source, 600, 20);
    EXPECT_EQ(lu(q70), std::make_pair(QByteArray("jpeg"), QSize(600, 600)));
    EXPECT_NE(q70, source);
    EXPECT_LT(QFileInfo(q20).size(), QFileInfo(q70).size());
    // With no reduction needed, returning a plain copy of the source would be an easy shortcut; a
    // different byte count shows that the picture was encoded again.
    EXPECT_NE(QFileInfo(q70).size(), QFileInfo(source).size());
}

TEST_F(Photo, LeContenuDecideDuFormatEtLaTransparenceDevientOpaque)
{
    // Another format in a file named .jpg: decoded by content.
    const QString tiff = ecrire("webcam_1.jpg", uni(1280, 960), "png");
    // The bytes are PNG under a .jpg name. 1280 is the longer side, so the height becomes 960 x
    // 600 / 1280 = 450.
    EXPECT_EQ(lu(PhotoService::compressFile(tiff)), std::make_pair(QByteArray("jpeg"), QSize(600, 450)));
    // A PNG with transparency: an opaque JPEG, the transparent part white.
    QImage transparente(200, 100, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so merely dropping the alpha channel would give a
    // black picture. The check on the grey level below tells the two apart, with some room for
    // JPEG loss.
    transparente.fill(Qt::transparent);
    const QString sortie = PhotoService::compressFile(ecrire("logo.png", transparente, "png"));
    QImageReader r(sortie);
    r.setDecideFormatFromContent(true);
    EXPECT_EQ(r.format(), "jpeg");
    const QImage i = r.read();
    EXPECT_FALSE(i.hasAlphaChannel());
    EXPECT_GT(qGray(i.pixel(50, 50)), 245);
    // Not a picture, or no file: the given path, unchanged.
    QFile texte(dossier() + "/note.jpg");
    ASSERT_TRUE(texte.open(QIODevice::WriteOnly));
    texte.write("bonjour");
    texte.close();
    // Failure is reported by handing back the path received, not by an empty string or an error,
    // so a caller can use the result without testing it.
    EXPECT_EQ(PhotoService::compressFile(texte.fileName()), texte.fileName());
    EXPECT_EQ(PhotoService::compressFile(dossier() + "/absente.png"), dossier() + "/absente.png");
    // No temporary folder to write in: the given file, and nothing written elsewhere.
    const QByteArray temporaire = qgetenv("TMPDIR");
    // A path below a plain file can be neither created nor opened, whatever rights the user
    // running the tests has.
    qputenv("TMPDIR", (texte.fileName() + "/tmp").toUtf8());
    const QString grande = ecrire("grande.png", uni(1200, 900), "png");
    EXPECT_EQ(PhotoService::compressFile(grande), grande);
    qputenv("TMPDIR", temporaire);
    // QDir() is the current directory, where a file would land if the output name were used
    // without its folder.
    EXPECT_TRUE(QDir().entryList({"apr_*"}, QDir::Files).isEmpty());
}

TEST_F(Photo, LOrientationExifEstAppliqueeApresLeChoixDuCote)
{
    // Stored 4000 x 3000 (landscape), to be shown turned a quarter (EXIF 6): the width is the
    // side chosen, then the turned picture is 3000 wide: 600 x 800.
    QByteArray jpeg;
    {
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        QImageWriter(&b, "jpeg").write(uni(4000, 3000));
    }
    // The length is given explicitly because the data contains zero bytes, which would otherwise
    // end the string early.
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 26);
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment's length is written high byte first and counts its own two bytes: 6 + 26
    // bytes of data give 34, stored as 0 then 34.
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    const QString chemin = dossier() + "/tournee.jpg";
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The segment goes right after the two-byte marker that opens a JPEG, where readers look for
    // EXIF data.
    f.write(jpeg.left(2) + segment + exif + jpeg.mid(2));
    f.close();
    // Makes sure the hand-built tag is understood first; otherwise a wrong size below could come
    // from the test's own data.
    ASSERT_EQ(TraitementImage::decoder(jpeg.left(2) + segment + exif + jpeg.mid(2)).orientation, QImageIOHandler::TransformationRotate90);
    // Choosing the longer side after the turn would give 450 x 600 instead, as for the 3000 x 4000
    // case in the size table.
    EXPECT_EQ(lu(PhotoService::compressFile(chemin)), std::make_pair(QByteArray("jpeg"), QSize(600, 800)));
}

TEST_F(Photo, LAvatarMontreLesInitialesOuUnPointDInterrogation)
{
    Fenetre f(800, 600);
    PhotoPickerAvatar vide({}, {}, {}, 46, {}, f.fenetre.get());
    PhotoPickerAvatar question({}, "no", "?", 46, {}, f.fenetre.get());
    PhotoPickerAvatar ab({}, "no", "AB", 46, {}, f.fenetre.get());
    EXPECT_EQ(vide.source(), "initiales");
    // Missing initials are drawn exactly as an explicit question mark.
    EXPECT_EQ(vide.rendu(), question.rendu());
    EXPECT_NE(ab.rendu(), question.rendu());
    // 46 is the radius, so the drawing is 92 pixels on each side.
    EXPECT_EQ(vide.rendu().size(), QSize(92, 92));
    // The pale disc, and the brand-blue badge at the lower right.
    EXPECT_EQ(vide.rendu().pixelColor(20, 46).rgb(), QColor(0xE8, 0xEE, 0xFB).rgb());
    EXPECT_EQ(vide.rendu().pixelColor(92 - 14, 92 - 6).rgb(), QColor(0x00, 0x20, 0x60).rgb());
    // A stored file that is gone: the initials; "no" never names a file.
    // Even with a picture named "no" where relative paths lead.
    const QString ancien = QDir::currentPath();
    // Relative paths now lead to the folder where a real picture called "no" is saved, so a picker
    // that tried to load that name would succeed and show it.
    QDir::setCurrent(dossier());
    ASSERT_TRUE(uni(50, 50).save("no", "PNG"));
    PhotoPickerAvatar nommeNo({}, "no", "AB", 46, {}, f.fenetre.get());
    QDir::setCurrent(ancien);
    EXPECT_EQ(nommeNo.source(), "initiales");
    // The same file given by its full path is accepted: only the bare word is refused, not the
    // picture.
    PhotoPickerAvatar locale({}, dossier() + "/no", "AB", 46, {}, f.fenetre.get());
    EXPECT_EQ(locale.source(), "locale");
    PhotoPickerAvatar absente({}, dossier() + "/partie.jpg", "AB", 46, {}, f.fenetre.get());
    EXPECT_EQ(absente.source(), "initiales");
    EXPECT_EQ(absente.rendu(), ab.rendu());
}

TEST_F(Photo, UnePhotoDeLaWebcamEstCompresseeMontreeEtRendue)
{
    CameraFactice camera;
    camera.images = {uni(1920, 1080, QColor(200, 30, 30))};
    camera.installer();
    Fenetre f(1366, 800);
    auto* formulaire = new QWidget;
    f.nav->push(formulaire);
    QStringList recus;
    // The callback keeps a reference to recus, which is declared before the picker and outlives
    // its use here.
    auto* avatar = new PhotoPickerAvatar({}, "no", "AB", 46, [&](const QString& fichier) { recus << fichier; }, formulaire);
    const QImage avant = avatar->rendu();
    avatar->choisirWebcam();
    ASSERT_TRUE(attendreQue([&] { return f.route() == "WebcamCaptureScreen"; }));
    auto* w = qobject_cast<WebcamCaptureScreen*>(f.courant());
    // The page is on top before it can take a picture, so the click has to wait for pret().
    ASSERT_TRUE(attendreQue([&] { return w->pret(); }));
    cliquer(w, "boutonCapturer");
    ASSERT_TRUE(attendreQue([&] { return recus.size() == 1; }));
    EXPECT_TRUE(QFileInfo(recus.first()).fileName().startsWith("apr_"));
    // 1080 x 600 / 1920 is 337.5, rounded up to 338.
    EXPECT_EQ(lu(recus.first()), std::make_pair(QByteArray("jpeg"), QSize(600, 338)));
    EXPECT_EQ(avatar->source(), "choisie");
    EXPECT_NE(avatar->rendu(), avant);
    EXPECT_GT(qRed(avatar->rendu().pixel(46, 30)), 150);
    // Leaving the webcam page hands nothing.
    avatar->choisirWebcam();
    ASSERT_TRUE(attendreQue([&] { return f.route() == "WebcamCaptureScreen"; }));
    cliquer(f.courant(), "retour");
    ASSERT_TRUE(attendreQue([&] { return f.courant() == formulaire; }));
    // Leaves time for a late callback to arrive; checking at once would pass even if one were
    // still on its way.
    patienter(50);
    EXPECT_EQ(recus.size(), 1);
}

TEST_F(Photo, UnFichierChoisiPuisAnnuleNeDonneQuUnAppel)
{
    Fenetre f(800, 600);
    QStringList recus;
    PhotoPickerAvatar avatar({}, "no", "AB", 46, [&](const QString& fichier) { recus << fichier; }, f.fenetre.get());
    const QString grande = ecrire("grande.png", uni(3000, 1500), "png");
    QCborMap demande;
    // The handler answers with a picture far larger than the size it is asked for, so the
    // reduction to 600 x 300 can only come from the compression that follows.
    Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        demande = a.toMap();
        return ReponseCanal::succes(grande);
    }));
    attendre(avatar.choisirFichier());
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(lu(recus.first()), std::make_pair(QByteArray("jpeg"), QSize(600, 300)));
    EXPECT_EQ(demande.value(QStringLiteral("largeurMax")).toInteger(), 1200);
    EXPECT_EQ(demande.value(QStringLiteral("qualite")).toInteger(), 90);
    // Registering on the same channel replaces the first handler. A successful answer holding a
    // null value stands for a choice that was cancelled, which is not an error.
    Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([](const QString&, const QCborValue&) { return ReponseCanal::succes(QCborValue()); }));
    attendre(avatar.choisirFichier());
    EXPECT_EQ(recus.size(), 1);
    // Called directly, the service reports a cancelled choice as an empty optional, not as an
    // empty path.
    EXPECT_FALSE(PhotoService::pickAndCompress().has_value());
}
}
}
