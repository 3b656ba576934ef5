// The plain web page screen (one error page, a new view on "Réessayer", no page cache) and the
// rule both web screens follow: only https and http pages open inside the program.
#include "outils_web.h"
#include "components/vue_web.h"
#include "web/custom_web_view.h"
#include "web/my_in_app_web_view.h"
#include "web/page_web.h"
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace zolt::test {
namespace {

TEST(AdressesWeb, SeulsLesSchemasDuWebSontAcceptes)
{
    const struct {
        QString adresse;
        bool acceptee;
    } cas[] = {{"https://exemple.cd/zolt/mob/connexion_envoisms.php?secteur=x", true},
               {"http://127.0.0.1:8080/page.php", true},
               {"HTTPS://EXEMPLE.CD/", true},
               {"  https://exemple.cd/a  ", true},
               {"https://exemple.cd/p?secteur=CENTRE DE SANTE&categorie=patients", true},
               {"file:///etc/hostname", false},
               {"javascript:alert(1)", false},
               {"data:text/html,<b>x</b>", false},
               {"ftp://exemple.cd/f", false},
               {"zolt://page", false},
               {"mailto:a@exemple.cd", false},
               {"www.exemple.cd", false},
               {"https://", false},
               {"", false}};
    for (const auto& c : cas) {
        const auto url = web::urlDeLaPage(c.adresse);
        EXPECT_EQ(url.has_value(), c.acceptee) << c.adresse.toStdString();
        // Both sides go through QUrl, so the check also holds for input that QUrl rewrites, such
        // as the upper-case scheme and host or the inner spaces of the secteur value.
        if (url) EXPECT_EQ(url->toString(), QUrl(c.adresse.trimmed()).toString());
    }
}

// The navigation rule, asked as the engine asks it.
class PageEssai : public web::PageWebFiltree {
public:
    using web::PageWebFiltree::PageWebFiltree;
    using web::PageWebFiltree::acceptNavigationRequest;
};

TEST(AdressesWeb, LaPageNeQuittePasLeWeb)
{
    PageEssai page(nullptr);
    const struct {
        QString url;
        // In the main frame a scheme outside the web is expected to be blocked; with
        // cadrePrincipal false, about:blank passes though it is neither http nor https.
        bool cadrePrincipal, suivie;
    } cas[] = {{"https://exemple.cd/suite", true, true},
               {"http://127.0.0.1/suite", true, true},
               {"file:///etc/hostname", true, false},
               {"zolt://page", true, false},
               {"mailto:a@exemple.cd", true, false},
               // A frame inside the page is the page's own business.
               {"about:blank", false, true}};
    for (const auto& c : cas)
        EXPECT_EQ(page.acceptNavigationRequest(QUrl(c.url), QWebEnginePage::NavigationTypeLinkClicked, c.cadrePrincipal), c.suivie)
            << c.url.toStdString();
}

class VueWebSimple : public AvecPagesWeb {
protected:
    MyInAppWebView* ouvrir(const QString& chemin) { return AvecPagesWeb::ouvrir<MyInAppWebView>(chemin); }
    // vue() is null on the error page, so it is tested before the rest. Progress alone would not
    // do, since it may reach 1 on the body of an error answer.
    static bool charge(MyInAppWebView* v) { return v->vue() && v->progression() >= 1 && !v->enErreur(); }
    static bool pageErreurVisible(MyInAppWebView* v)
    {
        // The label is dereferenced even when no error is shown, so the screen must create it in
        // both states; visibility tells them apart, and that needs the window shown by SetUp.
        auto* texte = v->findChild<QLabel*>("texteErreur");
        return texte->isVisible() && texte->text() == "Erreur de chargement de la page";
    }
};

TEST_F(VueWebSimple, ReponsesDuServeur)
{
    const struct {
        QString chemin;
        bool erreur;
    } cas[] = {{"/page.php?titre=Accueil", false},
               {"/page.php?vers=%2Fpage.php%3Ftitre%3DArrivee", false},
               {"/page.php?statut=403", true},
               {"/page.php?statut=404", true},
               {"/page.php?statut=503", true},
               {"/coupee.php", true}};
    for (const auto& c : cas) {
        auto* v = ouvrir(c.chemin);
        // The page of an error answer may load whole before the failure is told: each case
        // waits for its own end state.
        if (c.erreur) {
            ASSERT_TRUE(attendreQue([&] { return v->enErreur(); }, 30000)) << c.chemin.toStdString();
            EXPECT_TRUE(pageErreurVisible(v)) << c.chemin.toStdString();
            EXPECT_EQ(v->vue(), nullptr) << c.chemin.toStdString(); // the web view is gone
        } else {
            // The path tells which title to wait for: the redirect ends on "Arrivee", the plain
            // page on "Accueil". Waiting for it proves that the redirect was followed to its end.
            const QString titre = c.chemin.contains("vers") ? "Arrivee" : "Accueil";
            ASSERT_TRUE(attendreQue([&] { return charge(v) && v->vue()->title() == titre; }, 30000))
                << c.chemin.toStdString() << " " << v->progression() << " " << v->enErreur() << " "
                << (v->vue() ? v->vue()->title().toStdString() : std::string("-"));
            EXPECT_FALSE(pageErreurVisible(v));
            EXPECT_FALSE(v->findChild<QProgressBar*>("progression")->isVisible());
        }
        nav->pop();
    }
}

TEST_F(VueWebSimple, ReessayerRepartDeLAdresseDansUneNouvelleVue)
{
    // Set before the screen opens: the first request takes the counter from 1 to 0 and gets a 503,
    // the second, sent by reessayer, gets the page titled "Revenue".
    pannes = 1;
    auto* v = ouvrir("/instable.php");
    ASSERT_TRUE(attendreQue([&] { return v->enErreur(); }, 30000));
    EXPECT_EQ(v->vue(), nullptr);
    QTest::mouseClick(v->findChild<QPushButton*>("reessayer"), Qt::LeftButton);
    // Read straight after the click, with no wait: the error must be cleared and a new view in
    // place at once.
    EXPECT_FALSE(v->enErreur());
    ASSERT_NE(v->vue(), nullptr);
    ASSERT_TRUE(attendreQue([&] { return charge(v) && v->vue()->title() == "Revenue"; }, 30000));
    EXPECT_FALSE(pageErreurVisible(v));
    // The retry goes back to the address the screen was built with.
    EXPECT_EQ(v->vue()->url().path(), "/instable.php");
}

TEST_F(VueWebSimple, RetourDansLHistoriquePuisFermetureEtAccueil)
{
    auto* v = ouvrir("/page.php?titre=Premiere");
    ASSERT_TRUE(attendreQue([&] { return charge(v) && v->vue()->title() == "Premiere"; }, 30000));
    // The second page becomes a history entry of the same screen, not a new level of nav.
    v->vue()->load(QUrl(serveur().url() + "/page.php?titre=Suite"));
    ASSERT_TRUE(attendreQue([&] { return charge(v) && v->vue()->title() == "Suite"; }, 30000));
    QTest::mouseClick(v->findChild<QToolButton*>("retour"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return v->vue()->title() == "Premiere"; }, 30000));
    EXPECT_EQ(nav->courant(), v);
    // Waits until the history stands at its first entry; a click sooner could be spent on the
    // history and leave the screen open.
    ASSERT_TRUE(attendreQue([&] { return !v->vue()->history()->canGoBack(); }, 30000));
    QTest::mouseClick(v->findChild<QToolButton*>("retour"), Qt::LeftButton);
    EXPECT_EQ(nav->courant(), base);

    // From the error page too, back closes and home leaves only the dashboard.
    v = ouvrir("/page.php?statut=404");
    ASSERT_TRUE(attendreQue([&] { return v->enErreur(); }, 30000));
    // The engine view is gone at this point, as ReponsesDuServeur checks, so retour must close the
    // screen without relying on a page history.
    QTest::mouseClick(v->findChild<QToolButton*>("retour"), Qt::LeftButton);
    EXPECT_EQ(nav->courant(), base);
    verifierAccueilSeul<MyInAppWebView>();
}

TEST_F(VueWebSimple, UneAdresseHorsDuWebMontreLaPageDErreur)
{
    for (const QString adresse : {"file:///etc/hostname", "javascript:alert(1)", "zolt://page"}) {
        // The address is passed as it stands, since ouvrir would prefix the server's URL. The
        // refusal is checked with no wait, so it has to be settled by the time push returns.
        auto* v = new MyInAppWebView(adresse);
        nav->push(v);
        EXPECT_TRUE(v->enErreur()) << adresse.toStdString();
        EXPECT_TRUE(pageErreurVisible(v)) << adresse.toStdString();
        EXPECT_EQ(v->vue(), nullptr);
        // Retrying runs into the same rule: the address is still refused and no view is made.
        QTest::mouseClick(v->findChild<QPushButton*>("reessayer"), Qt::LeftButton);
        EXPECT_TRUE(v->enErreur());
        EXPECT_EQ(v->vue(), nullptr);
        nav->pop();
    }
}

TEST_F(VueWebSimple, PasDeCacheDePages)
{
    auto* v = ouvrir("/page.php");
    ASSERT_NE(v->vue(), nullptr);
    EXPECT_EQ(v->vue()->page()->profile()->httpCacheType(), QWebEngineProfile::NoCache);
    EXPECT_NE(qobject_cast<web::PageWebFiltree*>(v->vue()->page()), nullptr);
    ASSERT_TRUE(attendreQue([&] { return charge(v); }, 30000));
}

TEST_F(VueWebSimple, LeModuleWebOuvreLaVueDemandee)
{
    const QString adresse = serveur().url() + "/page.php?titre=Messagerie";
    // The factory is set through a free function, outside the fixture, and could outlast another
    // test, so it is cleared first.
    enregistrerFabriqueVueWeb({});
    ASSERT_TRUE(ouvrirVueWeb(base, adresse, GenreVueWeb::Simple));
    auto* v = qobject_cast<MyInAppWebView*>(nav->courant());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(attendreQue([&] { return charge(v) && v->vue()->title() == "Messagerie"; }, 30000));
    nav->pop();
    // Without the third argument the same call gives a CustomWebView; the simple screen has to be
    // asked for.
    ASSERT_TRUE(ouvrirVueWeb(base, adresse));
    EXPECT_NE(qobject_cast<CustomWebView*>(nav->courant()), nullptr);
}
}
}
