// The cooperative's screens as they start: the home's title and day, the members list's top bar
// (back to a new home, one menu entry) and the window the members download keeps up meanwhile.
#include "banque_cooperative/dashboard_coopec_screen.h"
#include "banque_cooperative/membres_coopec_screen.h"
#include "outils_coopec.h"
#include <QDialog>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

using EtatsCoopec = CoopecEcranTest;

TEST_F(EtatsCoopec, TheHomeTitleIsTheCompanyOnceReadAndEmptyWithoutOne)
{
    auto* e = ouvrir<DashboardCoopecScreen>();
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(e, "titreCoopec")->text() == "Coop Lumière"; }));
    f.reset();
    prefs().remove("entreprise");
    e = ouvrir<DashboardCoopecScreen>();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(e->entreprise(), "");
    EXPECT_EQ(trouver<QLabel>(e, "titreCoopec")->text(), "");
}

TEST_F(EtatsCoopec, TheHomeKeepsTheDayItWasOpenedOnAfterMidnightAndARefresh)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(23, 59)));
    operation("T1", 100, "FC", "2026-12-18");
    operation("T2", 7, "FC", "2026-12-19");
    auto* e = ouvrir<DashboardCoopecScreen>();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(e->jour(), "2026-12-18");
    Horloge::avancer(5 * 60 * 1000);
    attendre(e->_refresh());
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    EXPECT_EQ(e->jour(), "2026-12-18");
    EXPECT_EQ(trouver<QLabel>(e, "titreJour")->text(), "Opérations du 2026-12-18");
}

TEST_F(EtatsCoopec, TheMembersBarGoesBackToANewHomeAndOffersOnlyTheDownload)
{
    auto* e = ouvrir<MembresCoopecScreen>();
    auto* bouton = trouver<QToolButton>(e, "menuMembres");
    ASSERT_NE(bouton, nullptr);
    ASSERT_NE(bouton->menu(), nullptr);
    QStringList entrees;
    for (QAction* a : bouton->menu()->actions())
        if (!a->isSeparator()) entrees << a->text();
    EXPECT_EQ(entrees, QStringList{"Actualiser"});
    cliquer(e, "retour");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardCoopecScreen"; }));
    // The list is not kept underneath.
    EXPECT_TRUE(attendreQue([&] { return f->fenetre->findChildren<MembresCoopecScreen*>().isEmpty(); }));
}

TEST_F(EtatsCoopec, TheDownloadWindowStaysUpUntilTheEndWhateverTheOutcome)
{
    auto* e = ouvrir<MembresCoopecScreen>();
    for (const bool panne : {false, true}) {
        demo::Reponse lente = panne ? demo::Reponse::erreur("panne", 500) : demo::Reponse::json({{"status", "success"}, {"data", QJsonArray()}});
        // Long beside the checks made while it is awaited, so that a loaded machine does not end
        // it before them.
        lente.delaiMs = 3000;
        serveur().forcer("/zolt/mob/recuperer_membresCoopec.php", lente);
        e->recevoirMembresEpargne();
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("attenteSynchro")) != nullptr; }));
        EXPECT_EQ(trouver<QLabel>(d, "texteAttente")->text(), "Synchronisation des membres en cours...");
        // Escape does not close it.
        QTest::keyClick(d, Qt::Key_Escape);
        patienter(20);
        EXPECT_TRUE(d->isVisible());
        ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }, 10000)) << panne;
        EXPECT_EQ(dialogue<QDialog>("attenteSynchro"), nullptr) << panne;
    }
}
}
