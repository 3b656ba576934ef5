#include "fixture.h"
#include "components/bandeau_ecran.h"
#include "components/ecran_module.h"
#include "components/icone.h"
#include "components/theme_provider.h"
#include "ecrans_secteur/accueil_secteur.h"
#include "ecrans_secteur/barre_finance.h"
#include "ecrans_secteur/outils_ecrans.h"
#include "ecrans_secteur/outils_guichet.h"
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <memory>

using namespace zolt;

namespace {
class SurvolBarre : public test::ZoltTest {
protected:
    void TearDown() override
    {
        ThemeProvider::instance().reinitialiser();
        ThemeProvider::instance().appliquer();
        test::ZoltTest::TearDown();
    }
};

// The button as the user sees it on its bar, the mouse over it or not.
QImage vu(QToolButton* b, bool dessus)
{
    b->setAttribute(Qt::WA_UnderMouse, dessus);
    QEvent e(dessus ? QEvent::Enter : QEvent::Leave);
    QApplication::sendEvent(b, &e);
    return b->parentWidget()->grab(b->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
}

int ecart(QRgb a, QRgb b) { return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)); }

// What lies behind the icon: the commonest colour of the button's middle, where the hover patch
// is (its corners are rounded off into the bar).
QRgb fondDe(const QImage& img)
{
    QHash<QRgb, int> n;
    for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
        for (int x = img.width() / 4; x < img.width() * 3 / 4; ++x) ++n[img.pixel(x, y)];
    QRgb fond = 0;
    int plus = -1;
    for (auto it = n.cbegin(); it != n.cend(); ++it)
        if (it.value() > plus) fond = it.key(), plus = it.value();
    return fond;
}

// The icon's pixels that stand out from what lies behind them, in the middle of the button where
// the icon is (not the edge of a panel the style may draw around it).
int pointsVisibles(const QImage& img)
{
    const QRgb fond = fondDe(img);
    int n = 0;
    for (int y = img.height() / 6; y < img.height() * 5 / 6; ++y)
        for (int x = img.width() / 4; x < img.width() * 3 / 4; ++x) n += ecart(img.pixel(x, y), fond) > 150;
    return n;
}
}

// The "⋮" of a bar (a sector's home, a screen's bar, a desk screen's bar) keeps its white dots
// seen under the mouse and pressed: the hover shows a patch that differs from the bar, a shade of
// it rather than a light panel, and the dots stand out from it, in the light and the dark mode.
TEST_F(SurvolBarre, TheBarsMenuDotsStayVisibleUnderTheMouse)
{
    ouvrirBase();
    struct Cas {
        const char* quoi;
        std::function<std::pair<std::unique_ptr<QWidget>, QToolButton*>()> faire;
    };
    const QList<Cas> cas{
        {"accueil d'un secteur",
         [] {
             auto ecran = std::make_unique<QWidget>();
             accueil::barre(ecran.get(), {.nom = QStringLiteral("barreEssai"), .fond = QStringLiteral("#1E3A8A"),
                                          .styleEnfants = QStringLiteral(" #barreEssai QLabel{color:white;}"),
                                          .titre = {QStringLiteral("Salle"), QStringLiteral("titreEssai"), {}}, .nomBoutonMenu = QStringLiteral("menuEssai")});
             QToolButton* b = ecran->findChild<QToolButton*>(QStringLiteral("menuEssai"));
             return std::pair{std::move(ecran), b};
         }},
        {"barre d'un écran",
         [] {
             auto ecran = std::make_unique<QWidget>();
             auto* l = new QVBoxLayout(ecran.get());
             const BandeauEcran bandeau = bandeauEcran(ecran.get(), QStringLiteral("Titre"), [] {});
             l->addWidget(bandeau.barre);
             l->addStretch();
             menuBandeau(bandeau);
             QToolButton* b = bandeau.barre->findChild<QToolButton*>(QStringLiteral("Menu"));
             return std::pair{std::move(ecran), b};
         }},
        {"flèche de retour d'un écran",
         [] {
             auto ecran = std::make_unique<QWidget>();
             auto* l = new QVBoxLayout(ecran.get());
             const BandeauEcran bandeau = bandeauEcran(ecran.get(), QStringLiteral("Titre"), [] {});
             l->addWidget(bandeau.barre);
             l->addStretch();
             QToolButton* b = bandeau.barre->findChild<QToolButton*>(QStringLiteral("Retour"));
             return std::pair{std::move(ecran), b};
         }},
        {"barre d'un écran de guichet",
         [] {
             auto ecran = std::make_unique<EcranModule>(QStringLiteral("EcranEssai"), QStringLiteral("Guichet"));
             guichet::menuBarre(ecran.get(), QStringLiteral("menuGuichet"));
             QToolButton* b = ecran->findChild<QToolButton*>(QStringLiteral("boutonMenu"));
             return std::pair<std::unique_ptr<QWidget>, QToolButton*>{std::move(ecran), b};
         }},
        {"barre des membres d'une coopérative",
         [] {
             auto ecran = std::make_unique<QWidget>();
             auto* l = new QVBoxLayout(ecran.get());
             QFrame* barre = barre_finance::barre(ecran.get(), QStringLiteral("Membres"), [] {});
             QToolButton* b = barre_finance::boutonBarre(barre, QStringLiteral("more_vert"), QStringLiteral("Menu"), QStringLiteral("menuMembres"));
             ouvrirMenuAuClic(b);
             l->addWidget(barre);
             l->addStretch();
             return std::pair{std::move(ecran), b};
         }},
        {"bouton de menu posé sur une barre sombre",
         [] {
             auto ecran = std::make_unique<QWidget>();
             auto* l = new QVBoxLayout(ecran.get());
             auto* barre = new QFrame(ecran.get());
             barre->setObjectName(QStringLiteral("barreSombre"));
             barre->setStyleSheet(QStringLiteral("#barreSombre{background:#0D47A1;}"));
             auto* lb = new QHBoxLayout(barre);
             QMenu* menu = nullptr;
             QToolButton* b = outils_ecrans::boutonMenu(barre, &menu);
             lb->addStretch();
             lb->addWidget(b);
             l->addWidget(barre);
             l->addStretch();
             return std::pair{std::move(ecran), b};
         }},
    };
    const QDir captures(qEnvironmentVariable("ZOLT_CAPTURES", dossier()));
    for (const bool sombre : {false, true}) {
        if (sombre != ThemeProvider::instance().estSombre()) ThemeProvider::instance().toggleTheme();
        for (const Cas& c : cas) {
            SCOPED_TRACE(std::string(c.quoi) + (sombre ? " (sombre)" : " (clair)"));
            auto [ecran, b] = c.faire();
            ASSERT_TRUE(b);
            ecran->resize(640, 400);
            ecran->show();
            QApplication::processEvents();
            const QImage repos = vu(b, false), dessus = vu(b, true);
            dessus.scaled(dessus.size() * 8).save(captures.filePath(QStringLiteral("survol %1%2.png").arg(QString::fromUtf8(c.quoi), sombre ? "_sombre" : "_clair")));
            const int auRepos = pointsVisibles(repos);
            EXPECT_GE(auRepos, 12) << "les points se voient au repos";
            EXPECT_TRUE(repos != dessus) << "le survol se voit";
            EXPECT_GE(pointsVisibles(dessus), std::max(12, auRepos / 2)) << "les points se voient sous la souris";
            // The hover patch is a shade of the bar, not the style's light panel.
            EXPECT_LT(qGray(fondDe(dessus)), 160) << std::hex << fondDe(dessus);
            // Pressed (its menu opening), the mouse gone onto the menu.
            b->setDown(true);
            const QImage enfonce = vu(b, false);
            b->setDown(false);
            enfonce.scaled(enfonce.size() * 8).save(captures.filePath(QStringLiteral("enfoncé %1%2.png").arg(QString::fromUtf8(c.quoi), sombre ? "_sombre" : "_clair")));
            EXPECT_GE(pointsVisibles(enfonce), std::max(12, auRepos / 2)) << "les points se voient bouton enfoncé";
            EXPECT_LT(qGray(fondDe(enfonce)), 160) << std::hex << fondDe(enfonce);
        }
    }
}
