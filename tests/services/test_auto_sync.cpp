/*
 * Drives the one AutoSyncService instance through written tables, reported failures, kicks and the
 * import badge. A write arms a quiet-period timer, and when that fires a pass may run, but only
 * once the test has called libererMinuteries(). Timers need the event loop, so the cases wait with
 * attendreQue and then patienter, which gives a surplus pass time to show. The badge cases call
 * evaluerImportInitial() by hand after each change of preferences or rows.
 */
#include "fixture.h"
#include "plateforme/horloge.h"
#include "services/auto_sync_service.h"
#include "synchronisation/badge_import.h"
#include "services/database_service.h"
#include <QMainWindow>
#include <QPushButton>

using namespace zolt;

namespace {
class AutoSyncTest : public test::ZoltTest {
protected:
    AutoSyncService& sync() { return AutoSyncService::instance(); }
};
}

TEST_F(AutoSyncTest, WritesToUnknownTablesAreIgnoredAndOthersRunOnePassAfterTheQuietPeriod)
{
    libererMinuteries();
    sync().notifyWrite(QStringLiteral("login"));
    EXPECT_FALSE(sync().debounceArme());
    sync().notifyWrite(QStringLiteral("ventes"));
    sync().notifyWrite(QStringLiteral("clients"));
    // A write that names no table is notified like the two before it; the three together must end
    // in one pass.
    sync().notifyWrite(std::nullopt);
    EXPECT_TRUE(sync().debounceArme());
    EXPECT_EQ(sync().passesEffectuees(), 0);
    ASSERT_TRUE(attendreQue([&] { return sync().passesEffectuees() == 1; }, 10 * AutoSyncService::silenceEcritureMs));
    patienter(300);
    EXPECT_EQ(sync().passesEffectuees(), 1);
}

// The tests' fixture holds the scheduler: a write's quiet-period timer still arms and fires, and
// starts no pass until a case lets the timers fire.
TEST_F(AutoSyncTest, HeldTimersArmAndStartNothingUntilReleased)
{
    sync().notifyWrite(QStringLiteral("ventes"));
    EXPECT_TRUE(sync().debounceArme());
    // The flag drops by itself here, which shows that the timer fired; the zero count below is
    // then due to the hold, not to a timer still pending.
    ASSERT_TRUE(attendreQue([&] { return !sync().debounceArme(); }, 10 * AutoSyncService::silenceEcritureMs));
    patienter(300);
    EXPECT_EQ(sync().passesEffectuees(), 0);
    EXPECT_FALSE(sync().passeEnCours());

    // The first timer is spent, so a new write has to arm another after the release.
    libererMinuteries();
    sync().notifyWrite(QStringLiteral("ventes"));
    ASSERT_TRUE(attendreQue([&] { return sync().passesEffectuees() == 1; }, 10 * AutoSyncService::silenceEcritureMs));
}

TEST_F(AutoSyncTest, AWriteClearsAnOldFailureButNotARecentOne)
{
    // With the clock fixed the ages are exact: a failure 10 s old survives a write, one 31 s old
    // is cleared.
    Horloge::fixer(QDateTime::fromString("2026-12-16T10:00:00", Qt::ISODate));
    sync().signalerEchec(Horloge::msDepuisEpoque() - 10'000);
    sync().notifyWrite(QStringLiteral("ventes"));
    EXPECT_TRUE(sync().dernierEchec().has_value());
    sync().signalerEchec(Horloge::msDepuisEpoque() - 31'000);
    sync().notifyWrite(QStringLiteral("ventes"));
    EXPECT_FALSE(sync().dernierEchec().has_value());
}

TEST_F(AutoSyncTest, StartTakesEffectOnceAndKickStartsTheServiceFirst)
{
    libererMinuteries();
    EXPECT_FALSE(sync().estDemarre());
    sync().kick();
    EXPECT_TRUE(sync().estDemarre());
    EXPECT_TRUE(sync().kickArme());
    sync().start();
    sync().kick();   // cancels the pending kick and arms a single new one
    // Waiting for at least one pass, then checking for exactly one, catches a second pass from the
    // repeated start or the cancelled kick.
    ASSERT_TRUE(attendreQue([&] { return sync().passesEffectuees() >= 1; }, 10 * AutoSyncService::silenceEcritureMs));
    patienter(300);
    EXPECT_EQ(sync().passesEffectuees(), 1);
}

TEST_F(AutoSyncTest, ImportBadgeFollowsTheStoredAccountAndLocalRows)
{
    ouvrirBase();
    QMainWindow hote;
    hote.resize(800, 600);
    BadgeImport badgeImport(&hote);
    auto& p = prefs();
    p.setString("idm", "804215367");
    p.setString("idsuc", "12");

    sync().evaluerImportInitial();
    EXPECT_TRUE(sync().badgeImportVisible());
    auto* badge = hote.findChild<QPushButton*>("badgeImportInitial");
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Importation initiale à faire"));

    struct Cas { const char* nom; std::function<void()> preparer; bool visible; };
    // The cases run in order on shared state, each undoing the previous setting where needed. The
    // sale of branch 99 stays: it doesn't count for branch 12, but once idsuc is removed it alone
    // hides the badge, the clients being deleted.
    const std::vector<Cas> cas = {
        {"mode en ligne", [&] { p.setString("internet_only", "oui"); }, false},
        {"synchronisation coupée", [&] { p.remove("internet_only"); p.setString("auto_sync_active", "non"); }, false},
        {"import déjà fait", [&] { p.remove("auto_sync_active"); p.setBool("import_suc_804215367|12", true); }, false},
        {"rien de fait", [&] { p.remove("import_suc_804215367|12"); }, true},
        {"ventes d'une autre succursale", [&] { bdd().insert("ventes", {{"idm", "804215367"}, {"id_suc", "99"}}); }, true},
        {"clients de la succursale", [&] { bdd().insert("clients", {{"idm", "804215367"}, {"id_suc", "12"}}); }, false},
        {"sans succursale : tout le marchand compte", [&] { bdd().remove("clients"); p.remove("idsuc"); }, false},
        {"sans marchand", [&] { p.remove("idm"); }, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        c.preparer();
        sync().evaluerImportInitial();
        EXPECT_EQ(sync().badgeImportVisible(), c.visible);
    }
    // Merchant 1 has no local rows, so the badge returns and there is something to hide.
    p.setString("idm", "1");
    sync().evaluerImportInitial();
    ASSERT_TRUE(sync().badgeImportVisible());
    sync().masquerBadgeImport();
    EXPECT_FALSE(sync().badgeImportVisible());
    // Deferred deletions are carried out now, so that the search below no longer finds the button.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(hote.findChild<QPushButton*>("badgeImportInitial"), nullptr);
}

TEST_F(AutoSyncTest, EvaluationWithoutADatabaseRemovesTheBadge)
{
    // A merchant is set so that the missing database alone explains the hidden badge.
    prefs().setString("idm", "1");
    sync().evaluerImportInitial();
    EXPECT_FALSE(sync().badgeImportVisible());
}
