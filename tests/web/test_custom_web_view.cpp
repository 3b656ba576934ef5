// The in-application web page: its title, its error pages by cause, back and home.
#include "outils_web.h"
#include "web/custom_web_view.h"
#include "components/icone.h"
#include "components/vue_web.h"
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QPushButton>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include "web/page_web.h"

namespace zolt::test {
namespace {

TEST(TitreWeb, TitreAffiche)
{
    const struct {
        QString titre, attendu;
    } cas[] = {{"", "Navigation web"},
               {"   ", "Navigation web"},
               {"https://exemple.cd/page", "Navigation web"},
               {"HTTP://X", "Navigation web"},
               {"www.exemple.cd", "Navigation web"},
               {"about:blank", "Navigation web"},
               {"data:text/html,x", "Navigation web"},
               {"  Mentions légales  ", "Mentions légales"}};
    for (const auto& c : cas) EXPECT_EQ(CustomWebView::_displayTitle(c.titre), c.attendu) << c.titre.toStdString();
}

TEST(TitreWeb, PagesDErreur)
{
    const struct {
        int statut;
        QString titre;
        // 500 and 503 share one wording and icon with the number filled in, 404 and 403 have their
        // own, and 400 and 418 fall back to "Erreur (n)".
        QString icone;
    } http[] = {{503, "Erreur serveur (503)", "dns"}, {500, "Erreur serveur (500)", "dns"},
                {404, "Page introuvable (404)", "search_off"}, {403, "Accès refusé (403)", "lock"},
                {400, "Erreur (400)", "warning"}, {418, "Erreur (418)", "warning"}};
    for (const auto& c : http) {
        // The optional is dereferenced without a test, so a status added to the table must be one
        // that erreurHttp turns into an error.
        EXPECT_EQ(CustomWebView::erreurHttp(c.statut)->titre, c.titre);
        EXPECT_EQ(CustomWebView::erreurHttp(c.statut)->icone, c.icone);
        EXPECT_TRUE(iconeConnue(c.icone)) << c.icone.toStdString();
    }
    for (const int code : {-106, -7, -105, -102, -999})
        EXPECT_TRUE(iconeConnue(CustomWebView::erreurReseau(code, code == -105, "").icone)) << code;
    // A redirect or a success gives no value, which keeps the error page away while a 302 is being
    // followed.
    EXPECT_FALSE(CustomWebView::erreurHttp(302).has_value());
    EXPECT_FALSE(CustomWebView::erreurHttp(200).has_value());
    EXPECT_EQ(CustomWebView::erreurReseau(-106, false, "").titre, "Pas de connexion Internet");
    EXPECT_EQ(CustomWebView::erreurReseau(-7, false, "").titre, "Délai dépassé");
    EXPECT_EQ(CustomWebView::erreurReseau(-105, true, "").titre, "Serveur introuvable");
    EXPECT_EQ(CustomWebView::erreurReseau(-102, false, "").titre, "Connexion impossible");
    // For a code without wording of its own the message is the detail text, trimmed: " net::ERR_X
    // " becomes "net::ERR_X", and a blank detail gives the general sentence.
    EXPECT_EQ(CustomWebView::erreurReseau(-999, false, "  ").message, "Une erreur s'est produite.");
    EXPECT_EQ(CustomWebView::erreurReseau(-999, false, " net::ERR_X ").message, "net::ERR_X");
}

class VueWeb : public AvecPagesWeb {
protected:
    // This name hides the base template, so the call must be qualified with the base class; chemin
    // is appended to the test server's address.
    CustomWebView* ouvrir(const QString& chemin) { return AvecPagesWeb::ouvrir<CustomWebView>(chemin); }
    static bool charge(CustomWebView* v) { return v->progression() >= 1; }
    // Labels are found by object name and dereferenced at once, so renaming one in the screen
    // crashes these tests instead of failing a check.
    static QString titre(CustomWebView* v) { return v->findChild<QLabel*>("titre")->text(); }
    static QString titreErreur(CustomWebView* v) { return v->findChild<QLabel*>("titreErreur")->text(); }
};

TEST_F(VueWeb, PageChargeeEtTitre)
{
    auto* v = ouvrir("/page.php?titre=%20%20Mentions%20l%C3%A9gales%20%20");
    ASSERT_TRUE(attendreQue([&] { return charge(v) && titre(v) == "Mentions légales"; }, 30000)) << titre(v).toStdString();
    EXPECT_FALSE(v->enErreur());   // a missing image is no error of the page
    EXPECT_FALSE(v->findChild<QProgressBar*>("progression")->isVisible());
}

TEST_F(VueWeb, ErreursHttpDeLaPagePrincipale)
{
    const struct {
        int statut;
        QString titre;
    } cas[] = {{404, "Page introuvable (404)"}, {403, "Accès refusé (403)"}, {503, "Erreur serveur (503)"}, {400, "Erreur (400)"}};
    for (const auto& c : cas) {
        // For 404 this asks for /page.php?statut=404, which answers a complete HTML page with that
        // status: the error has to come from the status, not from a broken load.
        auto* v = ouvrir(QStringLiteral("/page.php?statut=%1").arg(c.statut));
        ASSERT_TRUE(attendreQue([&] { return v->enErreur(); }, 30000)) << c.statut;
        EXPECT_EQ(titreErreur(v), c.titre);
        nav->pop();
    }
}

TEST_F(VueWeb, RedirectionEtConnexionCoupee)
{
    // The value of vers is percent-encoded so that its own ? and = stay inside it; it decodes to
    // /page.php?titre=Arrivee, which the route sends as the Location of a 302.
    auto* v = ouvrir("/page.php?vers=%2Fpage.php%3Ftitre%3DArrivee");
    ASSERT_TRUE(attendreQue([&] { return charge(v) && titre(v) == "Arrivee"; }, 30000)) << titre(v).toStdString();
    EXPECT_FALSE(v->enErreur());
    nav->pop();

    v = ouvrir("/coupee.php");
    ASSERT_TRUE(attendreQue([&] { return v->enErreur(); }, 30000));
    EXPECT_EQ(titreErreur(v), "Erreur de chargement");
    EXPECT_FALSE(v->findChild<QLabel*>("messageErreur")->text().isEmpty());
}

TEST_F(VueWeb, UneAdresseHorsDuWebEstRefusee)
{
    for (const QString adresse : {"file:///etc/hostname", "javascript:alert(1)", "zolt://page", "www.exemple.cd"}) {
        // Built directly, because ouvrir would put the server's address in front and make the URL
        // an http one.
        auto* v = new CustomWebView(adresse);
        nav->push(v);
        // Checked with no wait: the address must be refused by the time push returns.
        EXPECT_TRUE(v->enErreur()) << adresse.toStdString();
        EXPECT_EQ(titreErreur(v), "Lien invalide");
        EXPECT_EQ(v->findChild<QLabel*>("messageErreur")->text(), "Lien invalide : https://… attendu.");
        EXPECT_TRUE(v->vue()->url().isEmpty()) << adresse.toStdString();
        // "Actualiser" does not load it either, and the screen still closes.
        QTest::mouseClick(v->findChild<QPushButton*>("actualiser"), Qt::LeftButton);
        EXPECT_TRUE(v->enErreur());
        EXPECT_TRUE(v->vue()->url().isEmpty());
        QTest::mouseClick(v->findChild<QToolButton*>("retour"), Qt::LeftButton);
        EXPECT_EQ(nav->courant(), base);
    }
}

TEST_F(VueWeb, ReglagesDeLaPage)
{
    auto* v = ouvrir("/page.php");
    // No plain-HTTP script or frame inside a secure page; the page cache stays on.
    EXPECT_FALSE(v->vue()->settings()->testAttribute(QWebEngineSettings::AllowRunningInsecureContent));
    EXPECT_NE(v->vue()->page()->profile()->httpCacheType(), QWebEngineProfile::NoCache);
    EXPECT_NE(qobject_cast<web::PageWebFiltree*>(v->vue()->page()), nullptr);
    ASSERT_TRUE(attendreQue([&] { return charge(v); }, 30000));
}

TEST_F(VueWeb, ServeurInjoignableEtActualiser)
{
    // The address is taken before the server stops, so it points to a port that was real and no
    // longer answers.
    const QString adresse = serveur().url() + "/page.php?titre=Revenu";
    serveur().arreter();
    auto* v = new CustomWebView(adresse);
    nav->push(v);
    ASSERT_TRUE(attendreQue([&] { return v->enErreur(); }, 30000));
    EXPECT_EQ(titreErreur(v), "Connexion impossible");
    EXPECT_EQ(v->findChild<QLabel*>("messageErreur")->text(), "Le serveur est injoignable pour le moment.");
}

TEST_F(VueWeb, RetourEtAccueil)
{
    auto* v = ouvrir("/page.php?titre=Premiere");
    ASSERT_TRUE(attendreQue([&] { return charge(v) && titre(v) == "Premiere"; }, 30000));
    // Loading in the engine view itself adds a second history entry under the same screen, which
    // the first click on retour has to go back through.
    v->vue()->load(QUrl(serveur().url() + "/page.php?titre=Suite"));
    ASSERT_TRUE(attendreQue([&] { return titre(v) == "Suite" && charge(v); }, 30000));
    QTest::mouseClick(v->findChild<QToolButton*>("retour"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return titre(v) == "Premiere"; }, 30000));
    EXPECT_EQ(nav->courant(), v);
    // The title can change before the history does. Clicking while canGoBack is still true would
    // step back in the page rather than close the screen.
    ASSERT_TRUE(attendreQue([&] { return !v->vue()->history()->canGoBack(); }, 30000));
    QTest::mouseClick(v->findChild<QToolButton*>("retour"), Qt::LeftButton);
    EXPECT_EQ(nav->courant(), base);

    verifierAccueilSeul<CustomWebView>();
}

TEST_F(VueWeb, LaPremierePageChargeLeModuleWeb)
{
    const QString adresse = serveur().url() + "/page.php?titre=Mentions%20l%C3%A9gales";
    // Without a web engine the screen says so and stays.
    enregistrerFabriqueVueWeb([](const QString&) -> QWidget* { return nullptr; });
    // A factory that returns null makes ouvrirVueWeb report false and push nothing, so base stays
    // current.
    EXPECT_FALSE(ouvrirVueWeb(base, adresse));
    EXPECT_EQ(nav->courant(), base);

    // Replaces the null factory, which would otherwise still answer; the opening below must then
    // yield a CustomWebView with no factory supplied by the test.
    enregistrerFabriqueVueWeb({});
    ASSERT_TRUE(ouvrirVueWeb(base, adresse));
    auto* v = qobject_cast<CustomWebView*>(nav->courant());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(attendreQue([&] { return charge(v) && titre(v) == "Mentions légales"; }, 30000)) << titre(v).toStdString();
}
}
}
