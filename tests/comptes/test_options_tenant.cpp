// The tithe option: copied from the sign-in, switched by the merchant, granted by the operator.
#include "fixture.h"
#include "plateforme/secrets.h"
#include "scripts_comptes.h"
#include "scripts_console_operateur.h"
#include "services/jeton_operateur.h"
#include "services/options_tenant.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"

namespace zolt::test {
namespace {

// Follows the two flags of the tithe option between the server and the device. Sign-in copies both
// into the preferences, the merchant switches the active flag locally and on the server, and the
// operator grants the permission on the server with a token. The option counts as active only if
// the permission is there too. Granting returns nothing on success and a text to display on
// failure.
class Dime : public ZoltTest {};

TEST_F(Dime, CopieDepuisLaConnexion)
{
    // Only the exact text "oui" counts. "OUI", the number 1, the text "null", an empty text and a
    // missing key all end as "non", so both keys hold one of two values after a sign-in.
    const struct {
        QVariantMap reponse;
        QString autorisee, active;
    } cas[] = {
        {{{"dime_autorisee", "oui"}, {"dime_active", "oui"}}, "oui", "oui"},
        {{{"dime_autorisee", "OUI"}}, "non", "oui"},
        {{{"dime_active", 1}}, "non", "non"},
        {{{"dime_autorisee", "null"}, {"dime_active", ""}}, "non", "non"},
        {{{"dime_autorisee", QVariant()}}, "non", "non"},
        {{}, "non", "non"},
    };
    for (const auto& c : cas) {
        OptionsTenant::appliquerDepuisConnexion(prefs(), c.reponse);
        EXPECT_EQ(prefs().texte("dime_autorisee"), c.autorisee);
        EXPECT_EQ(prefs().texte("dime_active"), c.active);
    }
    // The active flag alone is not enough: with the permission missing, the option is off.
    prefs().remove("dime_autorisee");
    prefs().setString("dime_active", "oui");
    EXPECT_FALSE(attendre(OptionsTenant::dimeActive()));
}

TEST_F(Dime, ActiverAvecEtSansServeur)
{
    demo::comptes::creer(serveur(), {{"nom", "A"}, {"email", "a@x.cd"}, {"entreprise", "E"}, {"secteur", "CHANGE ET MOBILE MONEY"}}, "mdp-a");
    // The server assigns the idm when the account is created, so it is read back instead of being
    // assumed.
    const QString idm = serveur().stockage().query("SELECT idm FROM comptes").first().value("idm").toString();
    prefs().setString("idm", idm);
    prefs().setString("email", "a@x.cd");
    // The request to the server carries the password, which is taken from the secret store and not
    // from the preferences.
    attendre(Secrets::ecrire("password", "mdp-a"));
    prefs().setString("dime_autorisee", "oui");
    EXPECT_TRUE(attendre(OptionsTenant::activerDime(true)));
    EXPECT_TRUE(attendre(OptionsTenant::dimeActive()));
    EXPECT_EQ(serveur().stockage().scalaire("SELECT dime_active FROM comptes").toString(), "oui");
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_options_tenant.php").last().champ("password"), "mdp-a");

    // The second change is made with the server stopped, so whatever is read afterwards comes from
    // the device alone.
    serveur().arreter();
    EXPECT_FALSE(attendre(OptionsTenant::activerDime(false)));
    EXPECT_EQ(prefs().texte("dime_active"), "non");   // the local choice stands
    EXPECT_FALSE(attendre(OptionsTenant::dimeActive()));
}

TEST_F(Dime, AutorisationParLOperateur)
{
    demo::comptes::creer(serveur(), {{"nom", "A"}, {"email", "a@x.cd"}, {"entreprise", "E"}, {"secteur", "PME"}}, "mdp-a");
    const QString idm = serveur().stockage().query("SELECT idm FROM comptes").first().value("idm").toString();
    // The merchant is named by the argument. Nothing is signed in here, and a new account starts
    // without the permission.
    EXPECT_FALSE(attendre(OptionsTenant::lireAutorisation(idm)));
    // Without the operator's token the server refuses, whatever idm_admin says.
    EXPECT_EQ(attendre(OptionsTenant::autoriserDime(true, idm)), std::optional<QString>("Accès refusé"));
    EXPECT_FALSE(attendre(OptionsTenant::lireAutorisation(idm)));
    // The token comes from the demo server itself, which is why the same call is now accepted. It
    // is kept among the secrets and sent with the request.
    ASSERT_TRUE(attendre(Secrets::ecrire(JetonOperateur::cle(), demo::console::emettreJeton(serveur()))));
    // An empty optional means success; any text is the reason to show.
    EXPECT_EQ(attendre(OptionsTenant::autoriserDime(true, idm)), std::nullopt);
    EXPECT_FALSE(serveur().requetesVers("/zolt/mob/api_options_tenant.php").last().champ("jeton").isEmpty());
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_options_tenant.php").last().champ("idm_admin"), ReglagesInstallation::idmOperateur());
    EXPECT_TRUE(attendre(OptionsTenant::lireAutorisation(idm)));
    EXPECT_FALSE(prefs().contient("dime_autorisee"));   // the merchant gets it with its next sign-in

    EXPECT_EQ(attendre(OptionsTenant::autoriserDime(true, "000000000")), std::optional<QString>("Marchand introuvable."));
    serveur().forcer("/zolt/mob/api_options_tenant.php", demo::Reponse::json({{"status", "error"}}));
    // The answer is an error without a message, so a fixed text is returned.
    EXPECT_EQ(attendre(OptionsTenant::autoriserDime(true, idm)), std::optional<QString>("Réponse inattendue du serveur"));
    serveur().forcer("/zolt/mob/api_options_tenant.php", demo::Reponse::brut("<html>", "text/html"));
    const auto m = attendre(OptionsTenant::autoriserDime(true, idm));
    ASSERT_TRUE(m.has_value());
    EXPECT_TRUE(m->startsWith("Serveur injoignable : ")) << m->toStdString();
    // The permission was granted above, yet the forced page is still what the server sends: an
    // answer that cannot be read counts as no permission.
    EXPECT_FALSE(attendre(OptionsTenant::lireAutorisation(idm)));
}
}
}
