// Screens that died while a screen reader read them through the real bridge, driven as their
// users drive them: the gym's register reached from its home, the parking screens, a network's
// withdrawal deleted at the mobile-money desk. Each case runs with a reader walking the tree
// without pause (pont.sh); without the bridge there is nothing to catch and the case is skipped.
#include "arbre_accessible.h"
#include "components/registre_ecrans.h"
#include "secteur_test.h"
#include <QAbstractButton>

namespace zolt::test {
namespace {

class PontSecteur : public SecteurTest {
protected:
    void ouvrir(const QString& secteur)
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@zolt.cd"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                         {"nomsuccursale", "Principale"}, {"devise", "FC"}, {"internet_only", "non"}, {"secteur", secteur}},
                        0);
    }
    void SetUp() override
    {
        if (!pont::actif()) GTEST_SKIP() << "sans pont d'accessibilité (plateforme offscreen)";
    }
    void TearDown() override
    {
        pont::surEcran(QStringLiteral("fermeture de la fenêtre après ") + QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        SecteurTest::TearDown();
    }
    void ligne(const QString& table, QVariantMap l)
    {
        if (!l.contains("idm")) l.insert("idm", "M1");
        if (!l.contains("id_suc")) l.insert("id_suc", "S1");
        if (!l.contains("status")) l.insert("status", "0");
        DatabaseService::instance().insert(table, l);
    }
    // Opens a screen by its registered name, the reader walking meanwhile.
    QWidget* afficher(const QString& nom)
    {
        pont::surEcran(nom);
        if (!f) {
            f = std::make_unique<Fenetre>(1366, 800);
            // The window a person works in has the keyboard: focus moves as screens come and go.
            f->fenetre->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(f->fenetre.get()));
        }
        f->nav->push(creerEcran(nom));
        pont::laisserLire(3);
        return f->courant();
    }
    // Presses a visible button by its accessible name or text, as a screen reader's user does.
    bool presser(const QString& texte)
    {
        for (QAbstractButton* b : f->fenetre->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && (b->accessibleName() == texte || sansMarques(b->text()) == texte)) {
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                return true;
            }
        return false;
    }
};

TEST_F(PontSecteur, LeRegistreDeLaSalleDepuisSonAccueil)
{
    ouvrir(QStringLiteral("SALLE DE SPORT"));
    for (int i = 0; i < 60; ++i)
        ligne("abonnes_salle", {{"iu", QStringLiteral("A%1").arg(i)}, {"nom", QStringLiteral("Membre %1").arg(4800 + i)},
                                {"telephone", QStringLiteral("0820%1").arg(i)}, {"montant_acces", 15000}});
    for (int tour = 0; tour < 3; ++tour) {
        afficher(QStringLiteral("DashboardSalleSportScreen"));
        pont::surEcran(QStringLiteral("AbonnesSalleScreen (depuis l'accueil)"));
        ASSERT_TRUE(presser(QStringLiteral("Abonnés")));
        pont::laisserLire(4);
        ASSERT_EQ(f->route(), QStringLiteral("AbonnesSalleScreen"));
        f->fenetre->resize(700, 800);
        f->nav->resize(700, 800);
        pont::laisserLire(2);
        f->fenetre->resize(1366, 800);
        f->nav->resize(1366, 800);
        pont::laisserLire(2);
        f->nav->pop();
        pont::laisserLire(2);
        f->nav->pop();
        pont::laisserLire(1);
    }
}
}
}
