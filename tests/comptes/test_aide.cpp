// The help sheets: "Comment ça marche" and the floating "Aide & à propos".
#include "comptes/aide_flottant.h"
#include "components/feuille_bas.h"
#include "comptes/login_page_windows.h"
#include "pilotage_ecrans.h"
#include "substitut_ecran.h"
#include "plateforme/canaux.h"
#include "components/comment_ca_marche.h"
#include "services/preferences_service.h"
#include "components/theme_provider.h"
#include <QAction>
#include <QCborMap>
#include <QLabel>
#include <QTabWidget>

namespace zolt::test {
namespace {

class Aide : public ZoltTest {
protected:
    static FeuilleBas* feuille(Fenetre& f, const QString& nom)
    {
        // A closed sheet stays among the window's children for a while. Without this test,
        // reopening a sheet under the same name could return the old one.
        for (auto* s : f.fenetre->findChildren<FeuilleBas*>(nom))
            if (!s->estFermee()) return s;
        return nullptr;
    }
    static QStringList sections(QWidget* w)
    {
        // The titles come back in the order of the widget tree, so comparing the whole list checks
        // the order of the sections as well as their presence.
        QStringList s;
        for (auto* l : w->findChildren<QLabel*>("section")) s.append(l->text());
        return s;
    }
};

TEST_F(Aide, FicheSansPointsNiDestination)
{
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    auto* item = itemCommentCaMarche(ecran);
    EXPECT_EQ(item->data().toString(), "comment_ca_marche");
    // The list of points is empty and the destination is blanks only; both sections must vanish,
    // title included. A destination of "   " therefore counts as none.
    FicheAide fiche{"Produits", "Suivre le stock.", "Un carton de 24.", {}, {}, "   "};
    // Twelve steps take the numbering into two digits, and the checks below expect it to run from
    // "1" to "12".
    for (int i = 1; i <= 12; ++i) fiche.etapes.append(QStringLiteral("Étape %1").arg(i));
    bool fini = false;
    // The coroutine ends when the sheet is closed, so waiting on it here would block the test
    // before it could press the button. The sheet's content is passed by value and lives in the
    // coroutine's frame.
    executerEnBoucle([](QWidget* e, FicheAide fi, bool& fin) -> QCoro::Task<> {
        co_await afficherCommentCaMarche(e, fi);
        fin = true;
    }(ecran, fiche, fini), [](std::exception_ptr) {});
    auto* s = feuille(f, "FeuilleCommentCaMarche");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sections(s), (QStringList{"À QUOI ÇA SERT", "CAS PRATIQUE", "COMMENT FAIRE"}));
    QStringList numeros;
    for (auto* l : s->findChildren<QLabel*>("numeroEtape")) numeros.append(l->text());
    EXPECT_EQ(numeros.size(), 12);
    EXPECT_EQ(numeros.first(), "1");
    EXPECT_EQ(numeros.last(), "12");
    EXPECT_TRUE(trouver<QLabel>(s, "titreFiche")->styleSheet().contains("#002060"));
    EXPECT_TRUE(numeros.size() && s->findChild<QLabel*>("numeroEtape")->styleSheet().contains("color:white"));
    cliquer(s, "jaiCompris");
    // fini turning true shows that the button both closed the sheet and released the caller
    // waiting on it.
    ASSERT_TRUE(attendreQue([&] { return fini; }));
}

TEST_F(Aide, FicheCompleteEnThemeSombre)
{
    // The theme is switched before anything is built, so the sheet takes its colours from the dark
    // theme from the start.
    ThemeProvider::instance().toggleTheme();
    ASSERT_TRUE(ThemeProvider::instance().estSombre());
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    EXPECT_EQ(bleuZolt(ecran), QColor("#8AB4F8"));
    // Not awaited: the sheet already exists when the call returns, and the test closes it itself
    // at the end.
    afficherCommentCaMarche(ecran, {"s", "o", "e", {"a"}, {{"Stock", "Compté par dépôt."}}, "Vers les ventes"});
    auto* s = feuille(f, "FeuilleCommentCaMarche");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(sections(s), (QStringList{"À QUOI ÇA SERT", "CAS PRATIQUE", "COMMENT FAIRE", "À SAVOIR", "OÙ ÇA VOUS MÈNE"}));
    EXPECT_TRUE(s->findChild<QLabel*>("numeroEtape")->styleSheet().contains("#0B1B33"));
    // The search is case sensitive: the title's style holds this blue in lower case, although the
    // same colour is written in upper case above.
    EXPECT_TRUE(trouver<QLabel>(s, "titreFiche")->styleSheet().contains("#8ab4f8"));
    s->fermer();
}

TEST_F(Aide, BoutonFlottantEtFeuilleAPropos)
{
    QStringList liens;
    // This handler stands in for the link service and records each address, so no mail or browser
    // program opens. It holds liens by reference, so the list has to outlive the clicks.
    Canaux::instance().enregistrer(canal::liens, gestionnaireCbor([&liens](const QString&, const QCborValue& a) {
        liens.append(a[QStringLiteral("url")].toString());
        return ReponseCanal::succes(true);
    }));
    // The build is answered as an integer, 412, and must come out as text in the version line.
    Canaux::instance().enregistrer(canal::paquet, gestionnaireCbor([](const QString&, const QCborValue&) {
        return ReponseCanal::succes(QCborMap{{QStringLiteral("version"), QStringLiteral("3.2.0")}, {QStringLiteral("build"), 412}});
    }));
    Fenetre f;
    auto* page = new LoginPageWindows;
    f.nav->push(page);
    auto* fab = trouver<QAbstractButton>(page, "AideFab");
    ASSERT_NE(fab, nullptr);
    EXPECT_EQ(fab->toolTip(), "Aide & à propos");
    QTest::mouseClick(fab, Qt::LeftButton);
    auto* s = feuille(f, "FeuilleAide");
    ASSERT_NE(s, nullptr);
    auto* onglets = trouver<QTabWidget>(s, "ongletsAide");
    EXPECT_EQ(onglets->tabText(0), "À propos");
    EXPECT_EQ(onglets->tabText(1), "Espace Parent");
    EXPECT_EQ(onglets->tabText(2), "Outils");
    // A fixed count: adding or removing a sector chip on the sheet means changing this number.
    EXPECT_EQ(s->findChildren<QLabel*>("puceSecteur").size(), 38);
    // The version is waited for because it comes from the package service and may be filled in
    // after the sheet shows.
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(s, "versionAide")->text() == "Version 3.2.0 (build 412)"; }));
    EXPECT_EQ(trouver<QAbstractButton>(s, "basculerTheme")->accessibleName(), "Passer en mode sombre");

    // Each card closes the sheet before it acts.
    cliquer(s, "envoyerEmail");
    EXPECT_TRUE(s->estFermee());
    ASSERT_EQ(liens.size(), 1);
    EXPECT_EQ(liens.first(), "mailto:contact@norvanta.com?subject=Contact%20ZOLT");

    QTest::mouseClick(fab, Qt::LeftButton);
    // The sheet is looked up again after every opening, since the earlier pointer is that of a
    // closed one.
    s = feuille(f, "FeuilleAide");
    ASSERT_NE(s, nullptr);
    cliquer(s, "ecrireWhatsApp");
    EXPECT_EQ(liens.last(), "https://wa.me/243810000000");

    QTest::mouseClick(fab, Qt::LeftButton);
    s = feuille(f, "FeuilleAide");
    ASSERT_NE(s, nullptr);
    cliquer(s, "basculerTheme");
    EXPECT_TRUE(s->estFermee());
    EXPECT_TRUE(ThemeProvider::instance().estSombre());
    // The choice is also written to the preferences, not just applied to the running theme.
    EXPECT_EQ(prefs().getBool("isDarkMode"), true);
    QTest::mouseClick(fab, Qt::LeftButton);
    s = feuille(f, "FeuilleAide");
    // The label names what the next press will do, not the present state: once dark, it offers the
    // light mode.
    EXPECT_EQ(trouver<QAbstractButton>(s, "basculerTheme")->accessibleName(), "Passer en mode clair");
    s->fermer();
}

TEST_F(Aide, SansApplicationDeMessagerieLaFeuilleSeFermeSeulement)
{
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    showAideSheet(ecran, false, [] {});
    auto* s = feuille(f, "FeuilleAide");
    ASSERT_NE(s, nullptr);
    cliquer(s, "envoyerEmail");   // no link service: nothing else happens
    EXPECT_TRUE(s->estFermee());
    // The caller is still the current screen: a missing link service must neither keep the sheet
    // open nor navigate.
    EXPECT_EQ(f.route(), ecran->objectName());
}

TEST_F(Aide, OngletsParentEtOutils)
{
    // Spaces are accepted in a phone number but not in an email address. "08123" is too short, and
    // "parent@ecole" fails for want of a dot in its domain.
    EXPECT_TRUE(identifiantParentValide("0812 345 678"));
    EXPECT_TRUE(identifiantParentValide("parent@ecole.cd"));
    EXPECT_FALSE(identifiantParentValide("08123"));
    EXPECT_FALSE(identifiantParentValide("parent@ecole"));
    EXPECT_FALSE(identifiantParentValide("par ent@ecole.cd"));

    Fenetre f;
    auto* ecran = new QWidget;
    ecran->setObjectName("Appelant");
    f.nav->push(ecran);
    // The parents' tab is the parents' space's own (its cases live with that area's tests): the
    // sheet shows it as its second tab, and its way in closes the sheet.
    QVariantMap ouvertAvec;
    // The optional lets the test choose when the substitute screen is put in place and withdrawn,
    // instead of leaving that to the end of the scope.
    std::optional<SubstitutEcran> enfants;
    enfants.emplace("ParentApprenantsScreen", [&ouvertAvec](const QVariantMap& a) -> QWidget* {
        ouvertAvec = a;
        auto* w = new QWidget;
        w->setObjectName("ParentApprenantsScreen");
        return w;
    });
    showAideSheet(ecran, false, [] {});
    auto* s = feuille(f, "FeuilleAide");
    ASSERT_NE(s, nullptr);
    trouver<QTabWidget>(s, "ongletsAide")->setCurrentIndex(1);
    auto* parent = trouver<QWidget>(s, "_ParentTabView");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(trouver<QTabWidget>(s, "ongletsAide")->currentWidget(), parent);
    saisir(parent, "_telCtrl", "0812 345 678");
    cliquer(parent, "voirMesEnfants");
    EXPECT_TRUE(s->estFermee());
    EXPECT_EQ(f.route(), "ParentApprenantsScreen");
    // The number reaches the next screen as typed, spaces included, so the screen that receives it
    // cannot count on bare digits.
    EXPECT_EQ(ouvertAvec.value("telephone").toString(), "0812 345 678");
    // Back to the caller, so that the second sheet opens over the same screen as the first.
    f.nav->pop();
    enfants.reset();

    std::optional<SubstitutEcran> notavo;
    notavo.emplace("NotavoScreen");
    showAideSheet(ecran, false, [] {});
    s = feuille(f, "FeuilleAide");
    ASSERT_NE(s, nullptr);
    auto* outils = trouver<QWidget>(s, "_OutilsTabView");
    trouver<QTabWidget>(s, "ongletsAide")->setCurrentIndex(2);
    // The texts of this tab are checked through all its labels at once, so the test does not
    // depend on their order or object names.
    QStringList textes;
    for (auto* l : outils->findChildren<QLabel*>()) textes.append(l->text());
    EXPECT_TRUE(textes.contains("Outils ZOLT"));
    EXPECT_TRUE(textes.contains("Des utilitaires pratiques, directement dans l'application."));
    cliquer(outils, "outilNotavoScreen");
    EXPECT_TRUE(s->estFermee());
    EXPECT_EQ(f.route(), "NotavoScreen");
    notavo.reset();
}
}
}
