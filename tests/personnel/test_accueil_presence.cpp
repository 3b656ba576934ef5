// The "PRESENCE" home: the running clock, the day's code renewed at midnight, the width rule and
// the menu's three doors.
#include "outils_personnel.h"
#include "personnel/presence_qr_dashboard_screen.h"
#include "scripts_personnel.h"
#include <QLabel>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Holds the window of one case and drops it before the base frees the fixed clock, so the home
// screen never runs on the real time during the teardown.
class AccueilPresence : public PersonnelTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        PersonnelTest::TearDown();
    }
    // A second call replaces the window, so a screen returned by an earlier call must no longer be
    // used.
    PresenceQrScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new PresenceQrScreen;
        f->nav->push(e);
        return e;
    }
};
}

TEST_F(AccueilPresence, HorlogeCodeDuJourEtRenouvellement)
{
    // A space and an "&" in the merchant's id check the URL encoding: left as it is, the "&" would
    // cut the idm parameter short. "M 1&x" must become "M%201%26x".
    prefs().setString("idm", "M 1&x");
    prefs().setString("entreprise", "Zolt Demo");
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(23, 59, 59)));
    auto* e = ouvrir();
    EXPECT_EQ(e->titre()->text(), "Zolt Demo");
    EXPECT_FALSE(trouverAffiche(e, "retour"));
    EXPECT_EQ(trouver<QLabel>(e, "horloge")->text(), "23:59:59");
    EXPECT_EQ(trouver<QLabel>(e, "date")->text(), "vendredi 18 décembre 2026");
    const QString jeton = demo::personnel::jetonDuJour(serveur(), "M 1&x", "S1", QDate(2026, 12, 18));
    // The token comes from the server after the screen opens, so the full address is compared only
    // once it has arrived.
    ASSERT_TRUE(attendreQue([&] { return e->texteQr().endsWith("&jeton=" + jeton); }));
    EXPECT_EQ(e->texteQr(), serveur().url() + "/zolt/mob/presence_checkin.php?idm=M%201%26x&suc=S1&date=2026-12-18&jeton=" + jeton);
    EXPECT_EQ(trouver<QLabel>(e, "imageQr")->pixmap().width(), 300);
    // Only the clock moves, by one second past midnight; the open screen must notice the new day
    // by itself.
    Horloge::fixer(QDateTime(QDate(2026, 12, 19), QTime(0, 0, 0)));
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(e, "horloge")->text() == "00:00:00"; }));
    EXPECT_TRUE(e->texteQr().contains("&date=2026-12-19"));
    EXPECT_EQ(trouver<QLabel>(e, "validiteQr")->text(), "QR valable pour le 19/12/2026 — il se met à jour automatiquement chaque jour.");
    // At 599 wide the code shrinks from 300 to 240.
    auto* etroit = ouvrir(599);
    EXPECT_EQ(trouver<QLabel>(etroit, "imageQr")->pixmap().width(), 240);
}

TEST_F(AccueilPresence, MenuScanRapportSelonLeSecteur)
{
    // The sector is written in capitals in one case and in small letters in another; both schools
    // must reach the same report, while "PARKING" gets the workers' one.
    const struct {
        const char* secteur;
        const char* rapport;
    } cas[] = {{"UNIVERSITE", "RapportPresenceEcoleScreen"}, {"ecole", "RapportPresenceEcoleScreen"}, {"PARKING", "PresencesTravailleurScreen"}};
    for (const auto& c : cas) {
        prefs().setString("secteur", c.secteur);
        auto* e = ouvrir();
        entreeMenu(e, "Menu", "scan");
        EXPECT_EQ(f->route(), "PresenceScanTravailleurScreen");
        // Back to the home before the next menu entry, which belongs to that screen.
        f->nav->pop();
        entreeMenu(e, "Menu", "rapport");
        EXPECT_EQ(f->route(), c.rapport) << c.secteur;
        f->nav->pop();
        EXPECT_EQ(f->route(), "PresenceQrScreen");
    }
}
