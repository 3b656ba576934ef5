// The in-application web page: its title, its error pages by cause, back and home.
#include "fixture.h"
#include "components/navigateur.h"
#include "web/custom_web_view.h"
#include "components/icone.h"
#include "web/vues_web.h"
#include "components/vue_web.h"
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>
#include <QWebEngineHistory>
#include <QWebEngineView>

namespace {
// As root, the web engine runs without its sandbox; the program's plug-in does the same.
const bool prepare = [] {
    zolt::web::preparerMoteur();
    return true;
}();
}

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
        QString icone;
    } http[] = {{503, "Erreur serveur (503)", "dns"}, {500, "Erreur serveur (500)", "dns"},
                {404, "Page introuvable (404)", "search_off"}, {403, "Accès refusé (403)", "lock"},
                {400, "Erreur (400)", "warning"}, {418, "Erreur (418)", "warning"}};
    for (const auto& c : http) {
        EXPECT_EQ(CustomWebView::erreurHttp(c.statut)->titre, c.titre);
        EXPECT_EQ(CustomWebView::erreurHttp(c.statut)->icone, c.icone);
        EXPECT_TRUE(iconeConnue(c.icone)) << c.icone.toStdString();
    }
    for (const int code : {-106, -7, -105, -102, -999})
        EXPECT_TRUE(iconeConnue(CustomWebView::erreurReseau(code, code == -105, "").icone)) << code;
    EXPECT_FALSE(CustomWebView::erreurHttp(302).has_value());
    EXPECT_FALSE(CustomWebView::erreurHttp(200).has_value());
    EXPECT_EQ(CustomWebView::erreurReseau(-106, false, "").titre, "Pas de connexion Internet");
    EXPECT_EQ(CustomWebView::erreurReseau(-7, false, "").titre, "Délai dépassé");
    EXPECT_EQ(CustomWebView::erreurReseau(-105, true, "").titre, "Serveur introuvable");
    EXPECT_EQ(CustomWebView::erreurReseau(-102, false, "").titre, "Connexion impossible");
    EXPECT_EQ(CustomWebView::erreurReseau(-999, false, "  ").message, "Une erreur s'est produite.");
    EXPECT_EQ(CustomWebView::erreurReseau(-999, false, " net::ERR_X ").message, "net::ERR_X");
}

class VueWeb : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        serveur().route("/page.php", [](const demo::Requete& r, demo::ServeurDemo&) {
            const QString statut = r.champ("statut", "200");
            const QByteArray corps = "<html><head><title>" + r.champ("titre", "Page").toUtf8() +
                                     "</title></head><body><img src='/absente.png'><a id='lien' href='/page.php?titre=Suite'>suite</a>"
                                     "</body></html>";
            return demo::Reponse::brut(corps, "text/html; charset=utf-8", statut.toInt());
        });
        fenetre = std::make_unique<QWidget>();
        fenetre->resize(1000, 700);
        nav = new Navigateur(fenetre.get());
        nav->resize(1000, 700);
        fenetre->show();
        base = new QWidget;
        base->setObjectName("Appelant");
        nav->push(base);
    }
    void TearDown() override
    {
        fenetre.reset();
        ZoltTest::TearDown();
    }
    CustomWebView* ouvrir(const QString& chemin)
    {
        auto* v = new CustomWebView(serveur().url() + chemin);
        nav->push(v);
        return v;
    }
    static bool charge(CustomWebView* v) { return v->progression() >= 1; }
    static QString titre(CustomWebView* v) { return v->findChild<QLabel*>("titre")->text(); }
    static QString titreErreur(CustomWebView* v) { return v->findChild<QLabel*>("titreErreur")->text(); }

    std::unique_ptr<QWidget> fenetre;
    Navigateur* nav = nullptr;
    QWidget* base = nullptr;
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
        auto* v = ouvrir(QStringLiteral("/page.php?statut=%1").arg(c.statut));
        ASSERT_TRUE(attendreQue([&] { return v->enErreur(); }, 30000)) << c.statut;
        EXPECT_EQ(titreErreur(v), c.titre);
        nav->pop();
    }
}

TEST_F(VueWeb, ServeurInjoignableEtActualiser)
{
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
    v->vue()->load(QUrl(serveur().url() + "/page.php?titre=Suite"));
    ASSERT_TRUE(attendreQue([&] { return titre(v) == "Suite" && charge(v); }, 30000));
    QTest::mouseClick(v->findChild<QToolButton*>("retour"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return titre(v) == "Premiere"; }, 30000));
    EXPECT_EQ(nav->courant(), v);
    ASSERT_TRUE(attendreQue([&] { return !v->vue()->history()->canGoBack(); }, 30000));
    QTest::mouseClick(v->findChild<QToolButton*>("retour"), Qt::LeftButton);
    EXPECT_EQ(nav->courant(), base);

    v = ouvrir("/page.php");
    QTest::mouseClick(v->findChild<QToolButton*>("accueil"), Qt::LeftButton);
    EXPECT_EQ(nav->profondeur(), 1);
    EXPECT_EQ(nav->nomCourant(), "Dashboard");
}

TEST_F(VueWeb, LaPremierePageChargeLeModuleWeb)
{
    const QString adresse = serveur().url() + "/page.php?titre=Mentions%20l%C3%A9gales";
    // Without a web engine the screen says so and stays.
    enregistrerFabriqueVueWeb([](const QString&) -> QWidget* { return nullptr; });
    EXPECT_FALSE(ouvrirVueWeb(base, adresse));
    EXPECT_EQ(nav->courant(), base);

    enregistrerFabriqueVueWeb({});
    ASSERT_TRUE(ouvrirVueWeb(base, adresse));
    auto* v = qobject_cast<CustomWebView*>(nav->courant());
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(attendreQue([&] { return charge(v) && titre(v) == "Mentions légales"; }, 30000)) << titre(v).toStdString();
}
}
}
