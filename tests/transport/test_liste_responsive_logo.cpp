// The list frame's two forms, and the one logo download of the homes.
#include "components/liste_responsive.h"
#include "outils_transport.h"
#include "services/logo_telechargement.h"
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>

using namespace zolt;
using namespace zolt::test;

// The list fills the frame up to 760 pixels, then stays 760 wide with the spare width split in
// two. At 1366 pixels that leaves (1366 - 760) / 2 = 303 on the left.
TEST(ListeResponsive, PleineLargeurJusquA760PuisColonneCentree)
{
    struct Cas {
        int largeur;
        QRect attendu;
    };
    // 762 is the first width above the limit whose margins come out whole, one pixel on each side.
    // 761 would leave a single pixel that cannot be shared equally.
    const Cas cas[] = {{400, {0, 0, 400, 300}}, {760, {0, 0, 760, 300}}, {762, {1, 0, 760, 300}}, {1366, {303, 0, 760, 300}}};
    auto* liste = new QListWidget;
    ListeResponsive cadre(liste);
    cadre.show();
    for (const Cas& c : cas) {
        cadre.resize(c.largeur, 300);
        QCoreApplication::processEvents();
        // QRect::right() is left + width - 1, which is why the margin check that follows subtracts
        // one more pixel.
        EXPECT_EQ(liste->geometry(), c.attendu) << c.largeur;
        // Equal margins on both sides of the column.
        EXPECT_EQ(liste->geometry().left(), c.largeur - liste->geometry().right() - 1) << c.largeur;
    }
    // The frame adds nothing of its own: the view keeps its scrolling and its margins.
    EXPECT_EQ(cadre.findChildren<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly).size(), 0);
    EXPECT_EQ(liste->parentWidget(), &cadre);
}

namespace {
// The QBuffer writes straight into b, so the encoded bytes are there to return once save() is
// done.
QByteArray imagePng(QColor couleur)
{
    QImage i(8, 8, QImage::Format_RGB32);
    i.fill(couleur);
    QByteArray b;
    QBuffer tampon(&b);
    tampon.open(QIODevice::WriteOnly);
    i.save(&tampon, "PNG");
    return b;
}

class LogoTest : public TransportTest {
protected:
    QString img() const { return dossier() + "/img"; }
    QStringList fichiers() const { return QDir(img()).entryList(QDir::Files, QDir::Name); }
    void servir(const QString& chemin, const demo::Reponse& r)
    {
        serveur().route(chemin, [r](const demo::Requete&, demo::ServeurDemo&) { return r; });
    }
    QString adresse(const QString& chemin) const { return const_cast<LogoTest*>(this)->serveur().url() + chemin; }
};
}

// Three failing downloads must each raise ErreurLogo and leave both old files in place. Only the
// complete image that follows may replace them.
TEST_F(LogoTest, LAncienLogoNePartQuUneFoisLeNouveauRecuEntier)
{
    QDir().mkpath(img());
    QFile ancien(img() + "/logo.jpg");
    ASSERT_TRUE(ancien.open(QIODevice::WriteOnly));
    ancien.write(imagePng(Qt::red));
    ancien.close();
    // This file stays empty because the test looks at directory entries, not contents. Its
    // upper-case name checks that the replacement also finds logos spelled in another case.
    QFile autre(img() + "/Logo.JPEG");
    ASSERT_TRUE(autre.open(QIODevice::WriteOnly));
    autre.close();

    servir("/logos/page.png", demo::Reponse::brut("<html>pas une image</html>", "text/html"));
    servir("/logos/absent.png", demo::Reponse::brut("introuvable", "text/plain", 404));
    servir("/logos/coupe.png", demo::Reponse::coupure());
    struct Cas {
        const char* chemin;
        const char* debut;
    };
    const Cas refus[] = {{"/logos/page.png", "le fichier reçu n'est pas une image"}, {"/logos/absent.png", "Échec du téléchargement: 404"}, {"/logos/coupe.png", ""}};
    // m starts empty in each round, so a download that ends without throwing ErreurLogo is caught
    // by the isEmpty check.
    for (const Cas& c : refus) {
        QString m;
        try {
            attendre(telechargerLogo(img(), adresse(QString::fromLatin1(c.chemin))));
        } catch (const ErreurLogo& e) {
            m = e.message();
        }
        EXPECT_FALSE(m.isEmpty()) << c.chemin;
        EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.debut))) << m.toStdString();
        EXPECT_EQ(fichiers(), (QStringList{"Logo.JPEG", "logo.jpg"})) << c.chemin;
    }
    // A whole image takes the place of every logo, under the address's extension.
    servir("/logos/neuf.png", demo::Reponse::brut(imagePng(Qt::blue), "image/png"));
    // The returned path takes .png from the address, although the logos it replaces ended in .jpg
    // and .JPEG.
    EXPECT_EQ(attendre(telechargerLogo(img(), adresse("/logos/neuf.png"))), img() + "/logo.png");
    EXPECT_EQ(fichiers(), QStringList{"logo.png"});
    EXPECT_EQ(fichierLogo(img()), img() + "/logo.png");
    // No address: nothing downloaded, nothing removed.
    EXPECT_EQ(attendre(telechargerLogo(img(), "  ")), QString());
    EXPECT_EQ(fichiers(), QStringList{"logo.png"});
}
