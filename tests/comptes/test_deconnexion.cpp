// Sign-out: the signed-in record goes, the device settings stay with their types.
#include "comptes/login_page.h"
#include "comptes/login_page_windows.h"
#include "pilotage_ecrans.h"
#include "plateforme/secrets.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "comptes/logout_service.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"

namespace zolt::test {
namespace {

// Signs out through LogoutService::logout and looks at what is left. Each test pushes a plain
// widget onto the navigator of a Fenetre, hands it to logout, waits, then reads the route to see
// which sign-in page replaced it. The first test fills the preferences, the secret store and the
// login table beforehand and checks each of them afterwards; the second repeats the sign-out in
// windows of several sizes.
class Deconnexion : public ZoltTest {};

TEST_F(Deconnexion, GardeLesReglagesDeLAppareilAvecLeurType)
{
    ouvrirBase();
    bdd().execute("INSERT INTO login (nom, email) VALUES ('A', 'a@x.cd')");
    auto& p = prefs();
    p.setString("email", "a@x.cd");
    p.setString("idm", "804215367");
    p.setString("secteur", "PME");
    p.setString("latitude", "-4.3");
    p.setString("imprimante_recu", "Caisse");
    p.setString("internet_only", "oui");
    p.setString("onboarding", "oui");
    // A decimal, an integer and a boolean, so that a sign-out that turned kept values into text
    // would be noticed.
    p.setDouble("cachet_recu_taille", 35.5);
    p.setInt("auto_sync_last_ok_ms", 1700000000123);
    p.setBool("isDarkMode", true);
    p.setString("mdpadmin", "vieux-en-clair");   // left by an older version: a secret never survives as a preference
    attendre(Secrets::ecrire("password", "mdp"));
    attendre(Secrets::ecrire("mdp_admin", ReglagesInstallation::mdpAdminParDefaut()));
    attendre(Secrets::ecrire("mdpadmin", "Adm1"));

    Fenetre f(1200, 800);
    auto* ecran = new QWidget;
    ecran->setObjectName("Dashboard");
    f.nav->push(ecran);
    attendre(LogoutService::logout(ecran));

    EXPECT_EQ(f.route(), "LoginPageWindows");
    for (const QString cle : {"email", "idm", "secteur", "latitude", "imprimante_recu", "mdpadmin"})
        EXPECT_FALSE(p.contient(cle)) << cle.toStdString();
    EXPECT_EQ(p.texte("internet_only"), "oui");
    EXPECT_EQ(p.texte("onboarding"), "oui");
    EXPECT_EQ(p.typeDe("cachet_recu_taille"), PreferencesStore::Type::Reel);
    EXPECT_EQ(p.getDouble("cachet_recu_taille"), 35.5);
    EXPECT_EQ(p.typeDe("auto_sync_last_ok_ms"), PreferencesStore::Type::Entier);
    // This value is far above 2147483647, so it survives only if integers are kept on 64 bits.
    EXPECT_EQ(p.getInt("auto_sync_last_ok_ms"), 1700000000123);
    EXPECT_EQ(p.getBool("isDarkMode"), true);
    EXPECT_FALSE(p.contient("dime_active"));   // a kept key never set stays absent
    EXPECT_EQ(attendre(Secrets::lire("password")), std::nullopt);
    EXPECT_EQ(attendre(Secrets::lire("mdp_admin")), std::nullopt);
    // Unlike password and mdp_admin, this secret outlives the sign-out, although the preference of
    // the same name is removed.
    EXPECT_EQ(attendre(Secrets::lire("mdpadmin")), std::optional<QString>("Adm1"));
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM login").size(), 1);   // offline sign-in stays possible
    EXPECT_FALSE(AutoSyncService::instance().badgeImportVisible());
    EXPECT_EQ(LogoutService::clesConservees().size(), 97);   // the 98 kept keys but mdpadmin, kept in the credential store
}

TEST_F(Deconnexion, DispositionSelonLaFenetre)
{
    const struct {
        int largeur, hauteur;
        QString attendu;
    } cas[] = {{1200, 800, "LoginPageWindows"}, {800, 800, "LoginPage"}, {600, 900, "LoginPage"}};
    for (const auto& c : cas) {
        Fenetre f(c.largeur, c.hauteur);
        auto* ecran = new QWidget;
        f.nav->push(ecran);
        prefs().setString("email", "a@x.cd");
        attendre(LogoutService::logout(ecran));
        EXPECT_EQ(f.route(), c.attendu) << c.largeur << "x" << c.hauteur;
    }
}
}
}
