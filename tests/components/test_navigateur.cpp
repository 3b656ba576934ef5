#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace zolt {
namespace {

// A screen of two pages, each with its title: « Chargement » shown first, « Erreur » behind it.
// The error page's title comes first among the screen's labels, as it is made first.
struct EcranAPages {
    QWidget* ecran = new QWidget;
    QStackedWidget* pages = nullptr;
    QLabel* titreErreur = nullptr;
    QLabel* titreChargement = nullptr;
    EcranAPages()
    {
        ecran->setObjectName(QStringLiteral("EcranAPages"));
        auto* l = new QVBoxLayout(ecran);
        pages = new QStackedWidget(ecran);
        l->addWidget(pages);
        auto* erreur = new QWidget(pages);
        titreErreur = new QLabel(QStringLiteral("Erreur"), erreur);
        titreErreur->setObjectName(QStringLiteral("titreErreur"));
        auto* chargement = new QWidget(pages);
        titreChargement = new QLabel(QStringLiteral("Chargement"), chargement);
        titreChargement->setObjectName(QStringLiteral("titreChargement"));
        pages->addWidget(erreur);
        pages->addWidget(chargement);
        pages->setCurrentWidget(chargement);
    }
};

TEST(TitreAffiche, LeTitreDUnePageNonMontreeNeNommePasLEcran)
{
    EcranAPages e;
    std::unique_ptr<QWidget> garde(e.ecran);
    EXPECT_EQ(titreAffiche(e.ecran), QStringLiteral("Chargement"));
    e.pages->setCurrentIndex(0);
    EXPECT_EQ(titreAffiche(e.ecran), QStringLiteral("Erreur"));
    // A title hidden by its screen (a mode that does not show it) names nothing either.
    e.titreErreur->hide();
    EXPECT_EQ(titreAffiche(e.ecran), QString());
}

class NavigateurNomme : public testing::Test {
protected:
    QWidget fenetre;
    Navigateur* nav = new Navigateur(&fenetre);
    void SetUp() override
    {
        fenetre.resize(600, 400);
        nav->resize(600, 400);
        fenetre.show();
    }
};

// The name follows the page shown: pushed on its loading page, the screen is named by it; the
// error page shown, by the error's title; and by nothing when the page shown has no title.
TEST_F(NavigateurNomme, LeNomSuitLaPageMontree)
{
    EcranAPages e;
    nav->push(e.ecran);
    EXPECT_EQ(e.ecran->accessibleName(), QStringLiteral("Chargement"));
    e.pages->setCurrentIndex(0);
    EXPECT_EQ(e.ecran->accessibleName(), QStringLiteral("Erreur"));
    e.pages->addWidget(new QWidget);
    e.pages->setCurrentIndex(2);
    EXPECT_EQ(e.ecran->accessibleName(), QString());
    // A mode shown without a page change: the screen asks to be named again.
    e.pages->setCurrentIndex(0);
    e.titreErreur->setText(QStringLiteral("Erreur de connexion"));
    Navigateur::renommer(e.ecran);
    EXPECT_EQ(e.ecran->accessibleName(), QStringLiteral("Erreur de connexion"));
}

// A name the screen gave itself stays whatever page shows.
TEST_F(NavigateurNomme, UnNomDonneParLEcranReste)
{
    EcranAPages e;
    e.ecran->setAccessibleName(QStringLiteral("Paiement"));
    nav->push(e.ecran);
    e.pages->setCurrentIndex(0);
    EXPECT_EQ(e.ecran->accessibleName(), QStringLiteral("Paiement"));
}

// A sheet is named by the title it shows, whatever its title label is called, or by its heading.
TEST_F(NavigateurNomme, UneFeuilleEstNommeeParLeTitreQuElleMontre)
{
    auto* ecran = new QWidget;
    nav->push(ecran);
    struct Cas {
        const char* nomTitre;
        const char* titre;
    };
    for (const Cas& c : {Cas{"titreFeuille", "Choisir un mode"}, Cas{"titreFormulaire", "Ajouter utilisateur"}, Cas{"entete", "Historique des paiements"}}) {
        SCOPED_TRACE(c.nomTitre);
        auto* f = new FeuilleBas(ecran, 0.5, QStringLiteral("FeuilleEssai"));
        auto* l = new QVBoxLayout(f->panneau());
        // An icon and a caption hidden in this mode come first; neither names the sheet.
        auto* icone = new QLabel(f->panneau());
        icone->setPixmap(QPixmap(16, 16));
        l->addWidget(icone);
        auto* cache = new QLabel(QStringLiteral("Mode avancé"), f->panneau());
        cache->setObjectName(QStringLiteral("titreAvance"));
        cache->hide();
        l->addWidget(cache);
        auto* t = new QLabel(QString::fromUtf8(c.titre), f->panneau());
        t->setObjectName(QString::fromUtf8(c.nomTitre));
        l->addWidget(t);
        f->ouvrir();
        EXPECT_EQ(f->accessibleName(), QString::fromUtf8(c.titre));
        delete f;
    }
}
// Closed, a screen gives the keyboard back to the control that opened it, even while the window is
// not the active one: the application then knows no focus widget, the window still does.
TEST_F(NavigateurNomme, LeClavierRevientSurLeBoutonQuiAOuvertMemeFenetreInactive)
{
    for (const bool active : {true, false}) {
        SCOPED_TRACE(active ? "fenêtre active" : "fenêtre inactive");
        auto* accueil = new QWidget;
        accueil->setAccessibleName(QStringLiteral("Accueil"));
        auto* l = new QVBoxLayout(accueil);
        auto* premier = new QPushButton(QStringLiteral("Abonnés"), accueil);
        auto* second = new QPushButton(QStringLiteral("Tarifs"), accueil);
        l->addWidget(premier);
        l->addWidget(second);
        nav->pushAndRemoveAll(accueil);
        QWidget autre;
        if (active) {
            fenetre.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&fenetre));
        } else {
            autre.show();
            autre.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&autre));
            ASSERT_EQ(QApplication::focusWidget(), nullptr);
        }
        second->setFocus(Qt::OtherFocusReason);
        nav->push(new QWidget);
        nav->pop();
        EXPECT_EQ(fenetre.focusWidget(), second);
    }
}
}
}
