// Picture operations on their values alone: decoding by content, EXIF orientation, nearest-pixel
// scaling, JPEG and PNG, turns, crops, contrast and the transparent background.
#include "services/traitement_image.h"
#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace zolt::test {
namespace {

QByteArray encoderTest(const QImage& image, const char* format)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QImageWriter(&tampon, format).write(image);
    return octets;
}

// A JPEG whose EXIF data asks for the given orientation (1 to 8): an APP1 segment with one
// Orientation entry, put right after the start marker.
QByteArray jpegOriente(const QImage& image, int orientation)
{
    const QByteArray jpeg = encoderTest(image, "jpeg");
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    tiff += QByteArray("\x01\0", 2);                                    // one entry
    tiff += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);                 // Orientation, SHORT, count 1
    tiff += char(orientation) + QByteArray("\0\0\0", 3);                // its value
    tiff += QByteArray("\0\0\0\0", 4);                                  // no next entry list
    const QByteArray exif = QByteArray("Exif\0\0", 6) + tiff;
    const int longueur = exif.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(longueur >> 8);
    segment += char(longueur & 0xFF);
    segment += exif;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Four quadrants of distinct colours: where each one lands says how the picture moved.
QImage quadrants(int l, int h)
{
    QImage i(l, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < l; ++x) i.setPixel(x, y, x < l / 2 ? (y < h / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) : (y < h / 2 ? qRgb(0, 255, 0) : qRgb(255, 255, 0)));
    return i;
}

// The colour family of a pixel after JPEG: which of the four colours it is nearest to.
char famille(QRgb p)
{
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (r > 128 && g > 128) return 'J';
    if (r > 128) return 'R';
    if (g > 128) return 'V';
    if (b > 128) return 'B';
    return '?';
}

// The four corners' families, top-left, top-right, bottom-left, bottom-right.
std::string coins(const QImage& i)
{
    const int l = i.width() - 2, h = i.height() - 2;
    return {famille(i.pixel(1, 1)), famille(i.pixel(l, 1)), famille(i.pixel(1, h)), famille(i.pixel(l, h))};
}

TEST(TraitementImage, DecodeParLeContenuSansSeFierAuNom)
{
    const QImage source = quadrants(40, 20);
    for (const char* format : {"png", "jpeg", "ppm", "bmp"}) {
        const auto d = TraitementImage::decoder(encoderTest(source, format));
        ASSERT_TRUE(d.valide()) << format;
        EXPECT_EQ(d.image.size(), QSize(40, 20)) << format;
        EXPECT_EQ(d.format, QByteArray(format == std::string("jpeg") ? "jpeg" : format)) << format;
    }
    EXPECT_FALSE(TraitementImage::decoder("pas une image").valide());
    EXPECT_FALSE(TraitementImage::decoder({}).valide());
    // A PNG cut short is no picture.
    EXPECT_FALSE(TraitementImage::decoder(encoderTest(source, "png").left(30)).valide());
}

TEST(TraitementImage, LOrientationExifEstLueEtAppliquee)
{
    // Stored 40 x 20: red top-left, green top-right, blue bottom-left, yellow bottom-right.
    const QImage source = quadrants(40, 20);
    struct Cas {
        int exif;
        QSize taille;
        std::string coins;
    };
    for (const Cas& c : {Cas{1, {40, 20}, "RVBJ"}, Cas{2, {40, 20}, "VRJB"}, Cas{3, {40, 20}, "JBVR"}, Cas{4, {40, 20}, "BJRV"},
                         Cas{5, {20, 40}, "RBVJ"}, Cas{6, {20, 40}, "BRJV"}, Cas{7, {20, 40}, "JVBR"}, Cas{8, {20, 40}, "VJRB"}}) {
        const auto d = TraitementImage::decoder(jpegOriente(source, c.exif));
        ASSERT_TRUE(d.valide()) << c.exif;
        // Decoded as stored; turned only when asked.
        EXPECT_EQ(d.image.size(), QSize(40, 20)) << c.exif;
        const QImage tournee = TraitementImage::orienter(d.image, d.orientation);
        EXPECT_EQ(tournee.size(), c.taille) << c.exif;
        EXPECT_EQ(coins(tournee), c.coins) << "orientation EXIF " << c.exif;
    }
}

TEST(TraitementImage, LePlusProcheVoisinNInventeAucuneCouleur)
{
    // A checkerboard of one-pixel squares: any smoothing would make greys.
    QImage damier(9, 7, QImage::Format_RGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) damier.setPixel(x, y, (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    for (const QSize taille : {QSize(4, 3), QSize(20, 15), QSize(9, 7), QSize(1, 1)}) {
        const QImage r = TraitementImage::plusProcheVoisin(damier, taille);
        ASSERT_EQ(r.size(), taille);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const QRgb p = r.pixel(x, y);
                EXPECT_TRUE(p == qRgb(0, 0, 0) || p == qRgb(255, 255, 255)) << taille.width() << "x" << taille.height();
            }
    }
    // The same size copies every pixel; a double size repeats each one in a 2 x 2 block.
    EXPECT_EQ(TraitementImage::plusProcheVoisin(damier, {9, 7}), damier.convertToFormat(QImage::Format_RGB32));
    const QImage double_ = TraitementImage::plusProcheVoisin(damier, {18, 14});
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 18; ++x) ASSERT_EQ(double_.pixel(x, y), damier.pixel(x / 2, y / 2)) << x << "," << y;
    // Each target pixel takes the source pixel under its centre.
    QImage rangee(4, 1, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x) rangee.setPixel(x, 0, qRgb(x * 60, 0, 0));
    const QImage moitie = TraitementImage::plusProcheVoisin(rangee, {2, 1});
    EXPECT_EQ(qRed(moitie.pixel(0, 0)), 60);
    EXPECT_EQ(qRed(moitie.pixel(1, 0)), 180);
}

TEST(TraitementImage, UnCoteFixeLAutreSuitLesProportionsArrondi)
{
    EXPECT_EQ(TraitementImage::tailleParLargeur({4000, 3000}, 600), QSize(600, 450));
    EXPECT_EQ(TraitementImage::tailleParHauteur({3000, 4000}, 600), QSize(450, 600));
    EXPECT_EQ(TraitementImage::tailleParLargeur({1000, 333}, 600), QSize(600, 200));   // 199.8
    EXPECT_EQ(TraitementImage::tailleParLargeur({1000, 1}, 600), QSize(600, 1));       // never below one pixel
    EXPECT_EQ(TraitementImage::tailleParHauteur({999, 1000}, 600), QSize(599, 600));   // 599.4
    EXPECT_TRUE(TraitementImage::tailleParLargeur({0, 10}, 600).isEmpty());
}

TEST(TraitementImage, LeJpegEstOpaqueSurBlancEtLePngGardeLaTransparence)
{
    QImage transparente(20, 10, QImage::Format_ARGB32);
    transparente.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 10; ++y) transparente.setPixel(x, y, qRgba(0, 0, 0, 255));
    const QByteArray jpeg = TraitementImage::jpeg(transparente, 90);
    const auto d = TraitementImage::decoder(jpeg);
    ASSERT_TRUE(d.valide());
    EXPECT_EQ(d.format, "jpeg");
    EXPECT_FALSE(d.image.hasAlphaChannel());
    EXPECT_GT(qGray(d.image.pixel(15, 5)), 240);   // the transparent half is white
    EXPECT_LT(qGray(d.image.pixel(4, 5)), 20);
    // A lower quality gives fewer bytes.
    const QImage photo = quadrants(200, 200);
    EXPECT_LT(TraitementImage::jpeg(photo, 10).size(), TraitementImage::jpeg(photo, 95).size());
    const auto png = TraitementImage::decoder(TraitementImage::png(transparente));
    ASSERT_TRUE(png.valide());
    EXPECT_EQ(png.format, "png");
    EXPECT_EQ(qAlpha(png.image.pixel(15, 5)), 0);
    EXPECT_TRUE(TraitementImage::jpeg({}, 90).isEmpty());
}

TEST(TraitementImage, TourneEtRecadre)
{
    const QImage source = quadrants(40, 20);
    struct Cas {
        int quarts;
        QSize taille;
        std::string coins;
    };
    for (const Cas& c : {Cas{1, {20, 40}, "BRJV"}, Cas{-1, {20, 40}, "VJRB"}, Cas{2, {40, 20}, "JBVR"}, Cas{4, {40, 20}, "RVBJ"}, Cas{5, {20, 40}, "BRJV"}}) {
        const QImage r = TraitementImage::tourner(source, c.quarts);
        EXPECT_EQ(r.size(), c.taille) << c.quarts;
        EXPECT_EQ(coins(r), c.coins) << c.quarts;
    }
    const QImage haut = TraitementImage::recadrer(source, QRect(20, 0, 20, 10));
    EXPECT_EQ(haut.size(), QSize(20, 10));
    EXPECT_EQ(famille(haut.pixel(10, 5)), 'V');
    // Clipped to the picture; outside it, nothing.
    EXPECT_EQ(TraitementImage::recadrer(source, QRect(30, 10, 50, 50)).size(), QSize(10, 10));
    EXPECT_TRUE(TraitementImage::recadrer(source, QRect(100, 100, 5, 5)).isNull());
}

TEST(TraitementImage, LeContrasteEtireAutourDuGrisMoyenSansToucherALAlpha)
{
    QImage i(3, 1, QImage::Format_ARGB32);
    i.setPixel(0, 0, qRgba(60, 130, 200, 200));
    i.setPixel(1, 0, qRgba(10, 250, 0, 255));
    i.setPixel(2, 0, qRgba(200, 30, 150, 0));
    struct Cas {
        double k;
        QRgb attendu;
    };
    // c becomes 0.5 + (c - 0.5) * k, limited to 0..1; k limited to 0..2.
    for (const Cas& c : {Cas{1.0, qRgba(60, 130, 200, 200)}, Cas{1.5, qRgba(26, 131, 236, 200)}, Cas{0.5, qRgba(94, 129, 164, 200)},
                         Cas{0.0, qRgba(128, 128, 128, 200)}, Cas{-3.0, qRgba(128, 128, 128, 200)}}) {
        const QImage r = TraitementImage::contraste(i, c.k);
        EXPECT_EQ(r.pixel(0, 0), c.attendu) << "k=" << c.k << " " << std::hex << r.pixel(0, 0);
        EXPECT_EQ(qAlpha(r.pixel(2, 0)), 0) << c.k;
    }
    EXPECT_EQ(TraitementImage::contraste(i, 2.0).pixel(1, 0), qRgba(0, 255, 0, 255));
    EXPECT_EQ(TraitementImage::contraste(i, 2.2), TraitementImage::contraste(i, 2.0));
}

TEST(TraitementImage, LeFondPlusClairQueLeSeuilDevientTransparent)
{
    QImage i(4, 1, QImage::Format_RGB32);
    i.setPixel(0, 0, qRgb(200, 200, 200));   // exactly the threshold: stays
    i.setPixel(1, 0, qRgb(201, 201, 201));   // just above: goes
    i.setPixel(2, 0, qRgb(20, 20, 120));     // ink
    i.setPixel(3, 0, qRgb(255, 255, 255));   // paper
    const QImage r = TraitementImage::fondTransparent(i, 200);
    EXPECT_EQ(qAlpha(r.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(r.pixel(1, 0)), 0);
    EXPECT_EQ(r.pixel(2, 0), qRgba(20, 20, 120, 255));
    EXPECT_EQ(qAlpha(r.pixel(3, 0)), 0);
    // A higher threshold keeps the light grey; a lower one drops lighter strokes too.
    EXPECT_EQ(qAlpha(TraitementImage::fondTransparent(i, 250).pixel(1, 0)), 255);
    EXPECT_EQ(qAlpha(TraitementImage::fondTransparent(i, 20).pixel(2, 0)), 0);
}
}
}
