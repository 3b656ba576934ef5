// The crop page: the frame from the window's shape, the 800-pixel PNG of what the frame holds,
// the zoom's limits and the one-shot save.
#include "fixture.h"
#include "medias/image_crop_screen.h"
#include "ouverture_page.h"
#include "pilotage_ecrans.h"
#include "plateforme/dossiers.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPushButton>

namespace zolt::test {
namespace {

// Runs the crop page as its caller does: a picture is written to the fixture's folder, the page is
// opened on top of another one, and the path it hands back is read through the ouverture member
// once the page has closed. Each test waits for two things in order: a positive coteMemorise(),
// which tells that the frame has been laid out, and then ouverture.fini before looking at the
// result. Plain colours let single pixels of the written PNG tell which part of the picture was
// kept.
class Recadrage : public ZoltTest {
protected:
    // fini starts out true, so a test that never opened a page passes this wait at once.
    void TearDown() override
    {
        // The opener resumes once its page is gone: before this fixture goes.
        EXPECT_TRUE(attendreQue([&] { return ouverture.fini; }));
        ZoltTest::TearDown();
    }
    QString image(const QString& nom, QSize taille, QColor couleur = QColor(200, 40, 40))
    {
        QImage i(taille, QImage::Format_RGB32);
        i.fill(couleur);
        const QString chemin = dossier() + "/" + nom;
        i.save(chemin);
        return chemin;
    }
    // Returns as soon as the page is on top, which may be before its first layout; a caller that
    // wants to save must still wait for coteMemorise(). Launching clears the previous result, so
    // an earlier page must have finished first.
    ImageCropScreen* ouvrir(Fenetre& f, const QString& chemin)
    {
        if (!f.courant()) f.nav->push(new QWidget);   // the profile page, as the caller
        ouverture.lancer(ImageCropScreen::ouvrir(f.courant(), chemin));
        EXPECT_TRUE(attendreQue([&] { return f.route() == "ImageCropScreen"; }));
        return qobject_cast<ImageCropScreen*>(f.courant());
    }
    // Counts the files really written, which shows a double save that the returned path alone
    // would hide.
    QStringList ecrits() const { return QDir(Dossiers::temporaire()).entryList({"crop_*.png"}, QDir::Files); }
    OuverturePage ouverture;
};

TEST_F(Recadrage, LaTailleDuPngSuitLaFormeDeLaFenetre)
{
    struct Cas {
        QSize fenetre;
        bool carre;
    };
    // The source is square in each case, so a difference in the output's height can only come from
    // the window: the tall one gives a square frame, the wide ones a frame wider than it is high.
    for (const Cas& c : {Cas{{600, 1000}, true}, Cas{{1366, 800}, false}, Cas{{900, 500}, false}}) {
        Fenetre f(c.fenetre.width(), c.fenetre.height());
        ImageCropScreen* e = ouvrir(f, image("carre.png", {1000, 1000}));
        ASSERT_TRUE(attendreQue([&] { return e->coteMemorise() > 0; }));
        // Keeps a picture of the page for each window width, in the folder named by ZOLT_CAPTURES
        // or, when that is unset, in the test's own folder.
        f.fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(QStringLiteral("recadrage_%1.png").arg(c.fenetre.width())));
        cliquer(e, "validerRecadrage");
        // The wait also keeps the window alive until the opener has resumed, since f is destroyed
        // at the end of each turn.
        ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
        ASSERT_TRUE(ouverture.resultat.has_value());
        EXPECT_TRUE(QFileInfo(*ouverture.resultat).fileName().startsWith("crop_"));
        QImageReader lecteur(*ouverture.resultat);
        EXPECT_EQ(lecteur.format(), "png");
        const QSize taille = lecteur.size();
        EXPECT_EQ(taille.width(), 800) << c.fenetre.width();
        if (c.carre) EXPECT_EQ(taille.height(), 800);
        else EXPECT_LT(taille.height(), 800) << c.fenetre.width();
    }
}

TEST_F(Recadrage, UneImagePaysageNonZoomeeLaisseDesBandesTransparentes)
{
    Fenetre f(600, 1000);
    ImageCropScreen* e = ouvrir(f, image("paysage.png", {1600, 800}));
    ASSERT_TRUE(attendreQue([&] { return e->coteMemorise() > 0; }));
    // Uses the top-bar button, where the other tests click validerRecadrage, so both ways of
    // saving are covered.
    cliquer(e, "validerRecadrageHaut");
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    ASSERT_TRUE(ouverture.resultat.has_value());
    const QImage r(*ouverture.resultat);
    ASSERT_EQ(r.size(), QSize(800, 800));
    // The whole picture is inside the frame: 800 x 400 in the middle, clear above and below.
    EXPECT_EQ(qAlpha(r.pixel(400, 10)), 0);
    EXPECT_EQ(qAlpha(r.pixel(400, 790)), 0);
    EXPECT_EQ(r.pixel(400, 400), qRgb(200, 40, 40));
    EXPECT_EQ(r.pixel(2, 400), qRgb(200, 40, 40));
    // The upper band is (800 - 400) / 2 = 200 pixels high. Rows 195 and 205 stand on either side
    // of its edge, far enough from it for smoothing not to matter.
    EXPECT_EQ(qAlpha(r.pixel(400, 195)), 0);
    EXPECT_EQ(qAlpha(r.pixel(400, 205)), 255);
}

TEST_F(Recadrage, LeZoomEstBorneEtCeQuiEstZoomeEstCeQuiEstEcrit)
{
    Fenetre f(600, 1000);
    // Left half blue, right half green.
    QImage deux(1000, 1000, QImage::Format_RGB32);
    deux.fill(QColor(0, 0, 255));
    for (int y = 0; y < 1000; ++y)
        for (int x = 500; x < 1000; ++x) deux.setPixel(x, y, qRgb(0, 255, 0));
    // PNG keeps the colours exactly, which the pixel comparisons below depend on.
    deux.save(dossier() + "/deux.png");
    ImageCropScreen* e = ouvrir(f, dossier() + "/deux.png");
    ASSERT_TRUE(attendreQue([&] { return e->coteMemorise() > 0; }));
    VueRecadrage* v = e->vue();
    // Both requests lie well outside the limits, and the zoom stops at 5 and at 0.5 instead of
    // ignoring them.
    v->zoomer(50, {0, 0});
    EXPECT_DOUBLE_EQ(v->zoom(), 5.0);
    v->zoomer(0.01, {0, 0});
    EXPECT_DOUBLE_EQ(v->zoom(), 0.5);
    // Zoomed twice at the top-left corner, then moved right as far as it goes: the left edge stays.
    v->zoomer(2, {0, 0});
    // Moving right from the corner would open an empty strip on the left, so the offset is held at
    // zero.
    v->deplacer({500, 0});
    EXPECT_EQ(v->decalage(), QPointF(0, 0));
    cliquer(e, "validerRecadrage");
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    const QImage r(*ouverture.resultat);
    ASSERT_EQ(r.size(), QSize(800, 800));
    // Only the blue half's top quarter is in the frame.
    EXPECT_EQ(r.pixel(10, 10), qRgb(0, 0, 255));
    // At zoom 2 the 800 pixels written cover 500 of the source, so column 790 comes from about
    // column 494, just before the green starts at 500. At zoom 1 this corner would be green.
    EXPECT_EQ(r.pixel(790, 790), qRgb(0, 0, 255));
}

TEST_F(Recadrage, ValiderNAgitQuUneFoisEtAnnulerNeRendRien)
{
    Fenetre f(600, 1000);
    ImageCropScreen* e = ouvrir(f, image("a.png", {500, 500}));
    // The top-bar button waits for the first layout to be drawn.
    EXPECT_FALSE(trouver<QPushButton>(e, "validerRecadrageHaut")->isEnabled());
    ASSERT_TRUE(attendreQue([&] { return e->coteMemorise() > 0; }));
    EXPECT_TRUE(trouver<QPushButton>(e, "validerRecadrageHaut")->isEnabled());
    // Calls the method directly, because a second click would be stopped by the disabled button
    // and would not test the guard inside valider().
    e->valider(e->coteMemorise());
    EXPECT_TRUE(e->enregistrement());
    EXPECT_FALSE(trouver<QPushButton>(e, "validerRecadrage")->isEnabled());
    EXPECT_FALSE(trouver<QPushButton>(e, "annulerRecadrage")->isEnabled());
    e->valider(e->coteMemorise());
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    EXPECT_EQ(ecrits().size(), 1);
    ouvrir(f, image("b.png", {500, 500}));
    // Cancelling needs no measured frame, so there is no wait for the layout here.
    cliquer(f.courant(), "annulerRecadrage");
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    EXPECT_FALSE(ouverture.resultat.has_value());
    EXPECT_EQ(ecrits().size(), 1);
}
}
}

namespace zolt::test {
namespace {

TEST_F(Recadrage, UnEnregistrementImpossibleLeDitEtLaPageResteUtilisable)
{
    Fenetre f(600, 1000);
    ImageCropScreen* e = ouvrir(f, image("a.png", {500, 500}));
    ASSERT_TRUE(attendreQue([&] { return e->coteMemorise() > 0; }));
    // The temporary folder lies under a plain file: nothing can be written there.
    const QByteArray temporaire = qgetenv("TMPDIR");
    QFile bloque(dossier() + "/fichier");
    ASSERT_TRUE(bloque.open(QIODevice::WriteOnly));
    bloque.close();
    qputenv("TMPDIR", (dossier() + "/fichier/tmp").toUtf8());
    cliquer(e, "validerRecadrage");
    // The folder is made writable again only after the attempt has ended; doing it sooner could
    // let the save succeed.
    ASSERT_TRUE(attendreQue([&] { return !e->enregistrement(); }));
    qputenv("TMPDIR", temporaire);
    const QStringList messages = f.messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), "Erreur lors du recadrage : écriture impossible dans le dossier temporaire");
    // A failed save must not close the page: the opener is still waiting and the user's framing
    // would be lost.
    EXPECT_EQ(f.courant(), e);
    EXPECT_TRUE(trouver<QPushButton>(e, "validerRecadrage")->isEnabled());
    // Tried again once the folder can be written.
    cliquer(e, "validerRecadrage");
    ASSERT_TRUE(attendreQue([&] { return ouverture.fini; }));
    ASSERT_TRUE(ouverture.resultat.has_value());
    EXPECT_EQ(QImageReader(*ouverture.resultat).size(), QSize(800, 800));
}
}
}
