/*
 * Checks how preferences behave when they are read back, refused by the disk or stored in an
 * unreadable file. The tests go through the store itself, the service singleton around it and the
 * push service that keeps its warning there. Resetting the singleton stands for a restart: what is
 * read afterwards has to come from the file.
 */
#include "fixture.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include <QDir>
#include <QFile>

using namespace zolt;

namespace {
class PreferencesTest : public test::ZoltTest {};
}

TEST_F(PreferencesTest, ValuesKeepTheirTypeAcrossARestartAndAWrongTypeReadsAsAbsent)
{
    auto& p = prefs();
    p.setString("secteur", "RESTAURANT");
    p.setInt("ticket_largeur_mm", 58);
    p.setDouble("taux", 2850.5);
    p.setBool("isDarkMode", true);
    p.setStringList("recents", {"a", "b"});
    PreferencesService::instance().reinitialiser();
    auto& relu = prefs();
    EXPECT_EQ(relu.getString("secteur"), "RESTAURANT");
    EXPECT_EQ(relu.getInt("ticket_largeur_mm"), 58);
    EXPECT_EQ(relu.getDouble("taux"), 2850.5);
    EXPECT_EQ(relu.getBool("isDarkMode"), true);
    EXPECT_EQ(relu.getStringList("recents"), (QStringList{"a", "b"}));
    // A value isn't converted to the type asked for: 58 isn't read as "58", nor 2850.5 cut down to
    // 2850.
    EXPECT_FALSE(relu.getString("ticket_largeur_mm").has_value());
    EXPECT_FALSE(relu.getInt("taux").has_value());
    EXPECT_FALSE(relu.getBool("secteur").has_value());
}

TEST_F(PreferencesTest, WrapperAnswersNothingOnANumberAndOnboardingNeedsExactOui)
{
    prefs().setInt("email", 5);
    EXPECT_FALSE(PreferencesService::instance().getString("email").has_value());
    // Case, wording and a trailing space each make the answer no; an absent key does too, as
    // checked after the loop.
    for (const char* v : {"OUI", "yes", "oui "}) {
        prefs().setString("onboarding", v);
        EXPECT_FALSE(PreferencesService::instance().isOnboardingDone()) << v;
    }
    prefs().remove("onboarding");
    EXPECT_FALSE(PreferencesService::instance().isOnboardingDone());
    PreferencesService::instance().setOnboardingDone();
    EXPECT_TRUE(PreferencesService::instance().isOnboardingDone());
}

TEST_F(PreferencesTest, AFailedWriteChangesNothingAndLosesNothing)
{
    // The store's folder is a file: the atomic replacement cannot happen.
    QFile bloquant(dossier() + "/bloquant");
    ASSERT_TRUE(bloquant.open(QIODevice::WriteOnly));
    bloquant.close();
    PreferencesStore p(dossier() + "/bloquant/preferences.json");
    // The failure is reported by the return value, and the value must not linger in memory, where
    // it would look saved until the next start.
    EXPECT_FALSE(p.setString("cle", "valeur"));
    EXPECT_FALSE(p.contient("cle"));
    EXPECT_FALSE(p.setStrings({{"a", "1"}, {"b", "2"}}));
    EXPECT_TRUE(p.cles().isEmpty());

    prefs().setString("gardee", "1");
    prefs().setInt("secteur", 3);
    EXPECT_TRUE(prefs().setStrings({{"secteur", "PARKING"}, {"idsuc", "77"}}));
    // A second store on the same path sees only what reached the disk, so this proves that the
    // batch kept the key it didn't name.
    PreferencesStore copie(prefs().chemin());
    copie.charger();
    EXPECT_EQ(copie.getString("gardee"), "1");
    EXPECT_EQ(copie.getString("secteur"), "PARKING");   // a text now, the number replaced
    EXPECT_EQ(copie.getString("idsuc"), "77");
}

TEST_F(PreferencesTest, UnreadableFileFailsInitAndALaterInitRetries)
{
    const QString chemin = PreferencesService::cheminParDefaut();
    QDir().mkpath(dossierConfiguration());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{pas du json");
    f.close();
    // The reset makes the init below read the broken file instead of keeping a store already
    // loaded.
    PreferencesService::instance().reinitialiser();
    EXPECT_THROW(PreferencesService::instance().init(), std::runtime_error);
    EXPECT_FALSE(PreferencesService::instance().getString("x").has_value());
    // After a failed init, reads answer nothing and writes are refused, both without throwing.
    EXPECT_FALSE(PreferencesService::instance().setString("x", "y"));
    QFile::remove(chemin);
    EXPECT_NO_THROW(PreferencesService::instance().init());
    EXPECT_TRUE(PreferencesService::instance().setString("x", "y"));
}

TEST_F(PreferencesTest, EmailWarningIsStoredAndCountedOrRemoved)
{
    PushService::setEmailWarning(true, "Vérifiez votre adresse");
    EXPECT_EQ(prefs().getBool("email_warn_active"), true);
    EXPECT_EQ(prefs().getString("email_warn_message"), "Vérifiez votre adresse");
    EXPECT_EQ(PushService::unread(), 1);
    PushService::setEmailWarning(false);
    // Turning the warning off removes both keys instead of storing false, and the unread count
    // falls back to 0.
    EXPECT_FALSE(prefs().contient("email_warn_active"));
    EXPECT_FALSE(prefs().contient("email_warn_message"));
    EXPECT_EQ(PushService::unread(), 0);
}
