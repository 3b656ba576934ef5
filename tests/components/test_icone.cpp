/*
 * Paints icons and flags onto 48 by 48 transparent images and judges them by their pixels alone.
 * Two images are compared whole to tell shapes apart, while pixel counts show that something, or
 * nothing, was drawn.
 */
#include "components/icone.h"
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace zolt;

namespace {
QImage rendu(const QIcon& i)
{
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this fill, the counts and the comparisons
    // between images would depend on leftover memory.
    img.fill(Qt::transparent);
    QPainter p(&img);
    i.paint(&p, img.rect());
    return img;
}

int pixelsPeints(const QImage& img)
{
    int n = 0;
    // The comparison adds 1 or 0, so faint antialiased edges with an alpha of 64 or less are not
    // counted.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 64;
    return n;
}

// What the icon font draws for a character it does not have: its empty box, or nothing.
QImage caseVide()
{
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(48);
    // Without this, Qt would borrow the character from another installed font, and the reference
    // would show a real glyph.
    f.setStyleStrategy(QFont::NoFontMerging);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("\u4e2d"));
    return img;
}
}

TEST(Icone, NamedIconsPaintTheirOwnShapeNotTheEmptyBox)
{
    const QImage vide = caseVide();
    QList<QImage> vus;
    for (const char* nom : {"visibility", "visibility_off", "person", "store", "history", "arrow_back"}) {
        SCOPED_TRACE(nom);
        ASSERT_TRUE(iconeConnue(QString::fromLatin1(nom)));
        const QImage img = rendu(icone(QString::fromLatin1(nom)));
        EXPECT_GT(pixelsPeints(img), 40);
        EXPECT_NE(img, vide);
        // Each image meets all the earlier ones, so six names give 15 comparisons.
        for (const QImage& autre : vus) EXPECT_NE(img, autre);
        vus.append(img);
    }
}

TEST(Icone, UnknownNameIsReportedAndPaintsNothing)
{
    EXPECT_FALSE(iconeConnue(QStringLiteral("pas_une_icone")));
    EXPECT_EQ(pixelsPeints(rendu(icone(QStringLiteral("pas_une_icone")))), 0);
}

TEST(Icone, FlagsAreInColourAndDifferPerCountry)
{
    auto couleurs = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Black, white and grey have a saturation of 0, so a glyph drawn in such a colour
                // counts nothing here.
                n += c.alpha() > 128 && c.hsvSaturation() > 100;
            }
        return n;
    };
    const QImage rdc = rendu(drapeau(QStringLiteral("CD")));
    const QImage france = rendu(drapeau(QStringLiteral("fr")));
    EXPECT_GT(couleurs(rdc), 100);
    EXPECT_GT(couleurs(france), 100);
    EXPECT_NE(rdc, france);
    // Anything but two letters is the globe icon, in the text colour.
    EXPECT_EQ(rendu(drapeau(QStringLiteral("COD"))), rendu(icone(QStringLiteral("public"))));
    EXPECT_EQ(rendu(drapeau(QString())), rendu(icone(QStringLiteral("public"))));
}
