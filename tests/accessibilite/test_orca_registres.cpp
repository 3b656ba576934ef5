// A long register opened from the keyboard, as a screen reader's user opens it: Orca says its
// title, then the keyboard walks into its first row, whose buttons say which member they act on.
// How long Orca took to say the title is printed for the one who reads the run (a speed is
// measured, never asserted, in a case: a busy machine makes Orca seconds late).
#include "arbre_accessible.h"
#include "components/liste_adaptative.h"
#include "components/registre_ecrans.h"
#include "orca_entendu.h"
#include "salle_sport/abonnes_salle_screen.h"
#include "secteur_test.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace zolt::test {
namespace {

class OrcaRegistre : public SecteurTest, public testing::WithParamInterface<int> {
protected:
    std::unique_ptr<orca::SeulAvecOrca> seul;
    void SetUp() override
    {
        if (!pont::actif()) GTEST_SKIP() << "sans pont d'accessibilité (plateforme offscreen)";
        if (qEnvironmentVariable("ZOLT_PONT_ORCA").isEmpty()) GTEST_SKIP() << "sans Orca (paquet orca absent)";
        ASSERT_TRUE(orca::actif()) << "Orca ne s'est pas mis à l'écoute : " << qEnvironmentVariable("ZOLT_PONT_ORCA").toStdString();
        seul = std::make_unique<orca::SeulAvecOrca>();
    }
    void TearDown() override
    {
        pont::surEcran(QStringLiteral("fermeture de la fenêtre après ") + QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name()));
        SecteurTest::TearDown();
        seul.reset();
    }
    void ouvrirSalle(int membres)
    {
        ZoltTest::SetUp();
        preparerSecteur({{"idm", "M1"}, {"idsuc", "S1"}, {"email", "agent@zolt.cd"}, {"nom", "Kasa Mbuyi"}, {"role", "Admin"},
                         {"nomsuccursale", "Principale"}, {"devise", "FC"}, {"internet_only", "non"}, {"secteur", "SALLE DE SPORT"}},
                        0);
        prefs().setBool(QStringLiteral("email_verifie"), true);
        DatabaseService::instance().transaction([&](Transaction&) {
            for (int i = 1; i <= membres; ++i)
                DatabaseService::instance().insert(QStringLiteral("abonnes_salle"),
                                                   {{"iu", QStringLiteral("R%1").arg(i)}, {"nom", QStringLiteral("Membre %1").arg(i, 4, 10, QLatin1Char('0'))},
                                                    {"telephone", QStringLiteral("0812%1").arg(i, 6, 10, QLatin1Char('0'))}, {"montant_acces", 15000},
                                                    {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        });
    }
    void fenetreActive()
    {
        f = std::make_unique<Fenetre>(1280, 800);
        f->fenetre->setWindowTitle(QStringLiteral("ZOLT"));
        const int avant = int(orca::paroles().size());
        ASSERT_TRUE(pont::rendreActive(f->fenetre.get()));
        orca::attendreParole(QStringLiteral("ZOLT"), avant, 15000);
        orca::attendreSilence();
    }
    QAbstractButton* bouton(const QString& texte) const
    {
        for (QAbstractButton* b : f->fenetre->findChildren<QAbstractButton*>())
            if (b->isVisible() && b->isEnabled() && sansMarques(b->text()) == texte) return b;
        return nullptr;
    }
    static QString nomAccessible(QWidget* w)
    {
        QAccessibleInterface* a = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
        return a ? a->text(QAccessible::Name) : QString();
    }
};

// Space on the home's « Abonnés »: the register's title is heard, then Tab reaches the first
// member's buttons, each said with the member's name, in the rows' order.
TEST_P(OrcaRegistre, SonTitreEstDitPuisTabAtteintSaPremiereRangee)
{
    const int membres = GetParam();
    ouvrirSalle(membres);
    fenetreActive();
    pont::surEcran(QStringLiteral("DashboardSalleSportScreen"));
    f->nav->push(creerEcran(QStringLiteral("DashboardSalleSportScreen")));
    QAbstractButton* carte = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (carte = bouton(QStringLiteral("Abonnés"))) != nullptr; }));
    carte->setFocus(Qt::TabFocusReason);
    orca::attendreParole(nomAccessible(carte), 0, 15000);
    orca::attendreSilence();

    const int depuis = int(orca::paroles().size());
    pont::surEcran(QStringLiteral("AbonnesSalleScreen"));
    QElapsedTimer chrono;
    chrono.start();
    QTest::keyClick(carte, Qt::Key_Space);
    const bool dit = orca::attendreParole(QStringLiteral("Abonnés"), depuis, 40000);
    const qint64 ms = chrono.elapsed();
    ASSERT_TRUE(dit) << "Orca n'a pas dit « Abonnés » ; il a dit : " << orca::ditDepuis(depuis).toStdString();
    std::printf("⏱️ Registre de %d abonnés : Orca dit son titre %lld ms après la touche\n", membres, static_cast<long long>(ms));
    std::fflush(stdout);
    RecordProperty("orca_titre_ms", static_cast<int>(ms));

    auto* ecran = qobject_cast<AbonnesSalleScreen*>(f->courant());
    ASSERT_NE(ecran, nullptr) << f->route().toStdString();
    ASSERT_TRUE(attendreQue([&] { return !ecran->chargement() && ecran->liste()->lignes() == membres; })) << ecran->liste()->lignes();
    // Whatever the register's length, only the rows that fill the view are made as it opens.
    EXPECT_LT(ecran->liste()->lignesConstruites(ecran->liste()->enTable()), 40);
    orca::attendreSilence();

    // Tab from the search field: the first row's buttons, each with its member, in order.
    ecran->recherche()->setFocus(Qt::TabFocusReason);
    orca::attendreSilence();
    QStringList atteints;
    for (int i = 0; i < 12 && atteints.size() < 4; ++i) {
        const int avant = int(orca::paroles().size());
        QWidget* avantTab = QApplication::focusWidget();
        // (A key goes to Orca first, through the bridge, and reaches the window after.)
        QTest::keyClick(f->fenetre.get(), Qt::Key_Tab);
        QWidget* w = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (w = QApplication::focusWidget()) && w != avantTab; }, 5000)) << "Tab reste sur " << nomAccessible(avantTab).toStdString();
        const QString nom = nomAccessible(w);
        if (!ecran->liste()->isAncestorOf(w)) continue;
        EXPECT_TRUE(orca::attendreParole(nom, avant, 15000)) << "Orca n'a pas dit « " << nom.toStdString() << " » ; il a dit : " << orca::ditDepuis(avant).toStdString();
        orca::attendreSilence();
        atteints << nom;
    }
    EXPECT_EQ(atteints, QStringList({QStringLiteral("Encaisser Membre 0001"), QStringLiteral("Historique Membre 0001"), QStringLiteral("QR Membre 0001"),
                                     QStringLiteral("Actions de Membre 0001")}));
}

INSTANTIATE_TEST_SUITE_P(Salle, OrcaRegistre, testing::Values(80, 2000), [](const testing::TestParamInfo<int>& i) { return std::to_string(i.param); });
}
}
