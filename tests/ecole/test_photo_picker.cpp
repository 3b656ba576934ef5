// The learner's photo control: pictures reduced for storing, and what the control shows from
// the picked file, the web address, the stored file or the initials.
#include "medias/photo_picker_avatar.h"
#include "medias/photo_service.h"
#include "outils_ecole.h"
#include "plateforme/canaux.h"
#include <QImage>
#include <QBuffer>
#include <QImageReader>
#include <QMenu>

namespace zolt::test {
namespace {

// Adds a picture maker to the school fixture, so tests can ask for any size without shipping
// sample files.
class PhotoPicker : public AvecEcole {
protected:
    // Writes a solid red picture into the fixture's folder and returns its path. QImage::save
    // picks the format from the suffix in nom, so a name without a known suffix would write
    // nothing.
    QString image(const QString& nom, int l, int h)
    {
        QImage i(l, h, QImage::Format_RGB32);
        i.fill(Qt::red);
        const QString chemin = dossier() + "/" + nom;
        i.save(chemin);
        return chemin;
    }
};

TEST_F(PhotoPicker, UneImageEstReduiteAuPlusGrandCoteEnJpeg)
{
    struct Cas {
        int l, h, max;
        QSize attendu;
    };
    // The longest side is brought down to max and the ratio kept: 2000x1000 at 600 is scaled by
    // 0.3 to 600x300, and 900x1800 at 1200 by 2/3 to 600x1200. 300x200 already fits in 600 and is
    // not enlarged.
    for (const Cas& c : {Cas{2000, 1000, 600, {600, 300}}, Cas{300, 200, 600, {300, 200}}, Cas{900, 1800, 1200, {600, 1200}}}) {
        const QString sortie = PhotoService::compressFile(image("grande.png", c.l, c.h), c.max);
        EXPECT_TRUE(QFileInfo(sortie).fileName().startsWith("apr_")) << sortie.toStdString();
        QImageReader r(sortie);
        EXPECT_EQ(r.format(), "jpeg");
        EXPECT_EQ(r.size(), c.attendu);
    }
    // A text file with a picture's suffix cannot be decoded, and compressFile then gives back the
    // path it received instead of an empty one.
    const QString illisible = dossier() + "/pas_une_image.jpg";
    QFile f(illisible);
    f.open(QIODevice::WriteOnly);
    f.write("texte");
    f.close();
    EXPECT_EQ(PhotoService::compressFile(illisible), illisible);
}

TEST_F(PhotoPicker, LeControleMontreLaMeilleureSourceEtRendLeFichierChoisi)
{
    Fenetre f(1366, 800);
    PhotoPickerAvatar initiales({}, "no", {}, 40, {}, f.fenetre.get());
    EXPECT_EQ(initiales.source(), "initiales");
    PhotoPickerAvatar locale({}, image("locale.png", 50, 50), "AB", 40, {}, f.fenetre.get());
    EXPECT_EQ(locale.source(), "locale");
    QImage png(20, 20, QImage::Format_RGB32);
    png.fill(Qt::blue);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    png.save(&tampon, "PNG");
    // The handler holds its own copy of the bytes, because it runs later, when the control asks
    // for the picture.
    serveur().route("/zolt/images_apprenants/p.png", [octets](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut(octets, "image/png"); });
    PhotoPickerAvatar web(serveur().url() + "/zolt/images_apprenants/p.png", "no", "AB", 40, {}, f.fenetre.get());
    // The web picture arrives through the event loop, so this source is waited for, unlike the two
    // above, which are known right after construction.
    EXPECT_TRUE(attendreQue([&] { return web.source() == "web"; }));
    // A file picked: made small and handed on.
    QStringList recus;
    PhotoPickerAvatar choix({}, "no", "AB", 40, [&](const QString& fichier) { recus << fichier; }, f.fenetre.get());
    const QString grande = image("choisie.png", 3000, 1500);
    // The handler stands in for the system's file dialog and answers with the large picture's path
    // at once.
    Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([&](const QString&, const QCborValue&) { return ReponseCanal::succes(grande); }));
    attendre(choix.choisirFichier());
    ASSERT_EQ(recus.size(), 1);
    // 3000x1500 comes out as 600x300, so the callback received the reduced copy and not the file
    // picked.
    EXPECT_EQ(QImageReader(recus[0]).size(), QSize(600, 300));
    EXPECT_EQ(choix.source(), "choisie");
    // Cancelling hands nothing.
    Canaux::instance().enregistrer(canal::fichiers, gestionnaireCbor([](const QString&, const QCborValue&) { return ReponseCanal::succes(QString()); }));
    attendre(choix.choisirFichier());
    // An empty path is how the channel reports a cancelled choice; the count stays at the one file
    // received before.
    EXPECT_EQ(recus.size(), 1);
    ASSERT_NE(choix.menu(), nullptr);
    EXPECT_NE(choix.menu()->findChild<QAction*>("Webcam"), nullptr);
    EXPECT_NE(choix.menu()->findChild<QAction*>("Fichier image"), nullptr);
}
}
}
