// The account's whole road from an empty home: registration through the desktop layout with
// its one-time code, sign-out, online sign-in, offline sign-in once the server is gone, and a
// wrong password refused; no clear password is left anywhere.
#include "comptes/code_inscription_dialog.h"
#include "demarrage/home_screen.h"
#include "comptes/login_page_windows.h"
#include "capture_console.h"
#include "pilotage_ecrans.h"
#include <QFile>
#include <QDir>
#include "plateforme/secrets.h"
#include "comptes/register_windows.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include <QDirIterator>
#include <QMenu>
#include <QToolButton>

namespace zolt::test {
namespace {

// Typed into both forms, this address is also the key of the later lookups: the demo server's last
// code, the row of the login table and the stored preference.
const QString email = QStringLiteral("boutique.kasa@example.com");
// The last checks of the first test search the program's files for exactly this text, so it has to
// be something that would not turn up there by chance.
const QString motDePasse = QStringLiteral("Tr3s-Secret!");

// The helpers drive the real screens by object name and leave the window on a known route. A
// failed ASSERT inside a helper returns from that helper alone; the calling test goes on with its
// next line.
class Parcours : public ZoltTest {
protected:
    // Starts on the sign-in screen and ends on the dashboard. On the way it leaves an account on
    // the demo server and a row in the local login table, and the later sign-ins rely on both.
    void inscrire(Fenetre& f)
    {
        // The start screen chooses the route by itself some time after it is pushed, so the route
        // is awaited rather than read at once.
        ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("LoginPageWindows"); }));
        cliquer(f.courant(), QStringLiteral("creerCompte"));
        ASSERT_EQ(f.route(), QStringLiteral("RegisterWindows"));
        QWidget* e = f.courant();
        saisir(e, QStringLiteral("nom"), QStringLiteral("Kasa Mbuyi"));
        saisir(e, QStringLiteral("entreprise"), QStringLiteral("Boutique Kasa"));
        saisir(e, QStringLiteral("adresse"), QStringLiteral("12, avenue du Commerce, Gombe"));
        choisir(e, QStringLiteral("devise"), QStringLiteral("USD"));
        choisir(e, QStringLiteral("secteur"), QStringLiteral("VENTE EN GROS ET DETAIL"));
        // Typed in its national form: the leading 0 gives way to 243, so 0812345678 becomes
        // 243812345678, the key used for the server's code below and the value expected in the
        // preferences.
        saisir(e, QStringLiteral("numeroTelephone"), QStringLiteral("0812345678"));
        saisir(e, QStringLiteral("email"), email);
        saisir(e, QStringLiteral("motDePasse"), motDePasse);
        // Enter submits the desktop form.
        QTest::keyClick(trouver<QLineEdit>(e, QStringLiteral("motDePasse")), Qt::Key_Return);
        CodeInscriptionDialog* d = nullptr;
        // The lambda assigns d at each poll, and the null test comes before isVisible() because
        // the dialog does not exist until the form has been accepted.
        ASSERT_TRUE(attendreQue([&] { return (d = trouverPartout<CodeInscriptionDialog>(QStringLiteral("CodeInscriptionDialog"))) && d->isVisible(); }));
        // Read once the dialog is up. The size check stops the helper here if no code was issued,
        // instead of letting it wait fifteen seconds for the dashboard.
        const QString code = serveur().dernierCode(email);
        ASSERT_EQ(code.size(), 6);
        // The same code went to the WhatsApp number, in its international form.
        EXPECT_EQ(serveur().dernierCode(QStringLiteral("243812345678")), code);
        QTest::keyClicks(trouver<QLineEdit>(d, QStringLiteral("code")), code);   // the sixth digit sends it
        ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("Dashboard"); }, 15000)) << f.route().toStdString();
    }

    // Returns right after the click without waiting for the outcome, so the same helper serves the
    // accepted and the refused attempts; the caller waits for what it expects.
    void seConnecter(Fenetre& f, const QString& mdp)
    {
        ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("LoginPageWindows"); }));
        // The cast checks the type behind the route name: it gives null if the current widget is
        // not a PageConnexion, and the fields are then left alone.
        auto* page = qobject_cast<PageConnexion*>(f.courant());
        ASSERT_NE(page, nullptr);
        saisir(page, QStringLiteral("email"), email);
        saisir(page, QStringLiteral("motDePasse"), mdp);
        cliquer(page, QStringLiteral("boutonConnexion"));
    }

    // Sign-out as the user does it: the dashboard's menu, its last entry.
    void seDeconnecter(Fenetre& f)
    {
        ASSERT_EQ(f.route(), QStringLiteral("Dashboard"));
        auto* menu = trouver<QToolButton>(f.courant(), QStringLiteral("menuDashboard"));
        ASSERT_NE(menu, nullptr);
        ASSERT_NE(menu->menu(), nullptr);
        const QList<QAction*> entrees = menu->menu()->actions();
        ASSERT_FALSE(entrees.isEmpty());
        // The entry is found by its position, and its label is checked with EXPECT, so a changed
        // text is reported but the sign-out still takes place.
        QAction* deconnexion = entrees.last();
        EXPECT_EQ(deconnexion->text(), QStringLiteral("Déconnexion"));
        EXPECT_TRUE(deconnexion->isVisible());
        deconnexion->trigger();
        ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("LoginPageWindows"); })) << f.route().toStdString();
    }

    // True when a file under the folder holds the text.
    static bool contient(const QString& dossier, const QString& texte)
    {
        // Walks the folder and its subfolders and compares raw bytes with the UTF-8 form of the
        // text, so a binary database is searched like a text file.
        QDirIterator it(dossier, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(texte.toUtf8())) return true;
        }
        return false;
    }
};

// One continuous scenario in which each stage uses what the former left behind: registration
// creates the account and the local row, the online sign-in needs the server, and the offline one
// needs that row once the server has stopped. The stages cannot be reordered.
TEST_F(Parcours, InscriptionConnexionsEnLigneEtHorsLigneSansMotDePasseEnClair)
{
    ouvrirBase();
    Fenetre f;
    f.nav->push(new HomeScreen);

    inscrire(f);
    auto& p = prefs();
    EXPECT_EQ(p.texte(QStringLiteral("email")), email);
    EXPECT_EQ(p.texte(QStringLiteral("secteur")), QStringLiteral("VENTE EN GROS ET DETAIL"));
    EXPECT_EQ(p.texte(QStringLiteral("role")), QStringLiteral("Admin"));
    EXPECT_EQ(p.texte(QStringLiteral("telephone")), QStringLiteral("243812345678"));
    EXPECT_EQ(p.texte(QStringLiteral("logo")), QStringLiteral("no"));
    // Kept for comparison: both the online and the offline sign-in must bring back this same
    // identifier.
    const QString idm = p.texte(QStringLiteral("idm"));
    EXPECT_EQ(idm.size(), 9);
    EXPECT_FALSE(p.contient(QStringLiteral("password")));
    EXPECT_FALSE(p.contient(QStringLiteral("mdp_admin")));
    // The password belongs in the secret store, not in the preferences checked just above.
    // Comparing with an optional tells a missing secret from an empty one.
    EXPECT_EQ(attendre(Secrets::lire(QStringLiteral("password"))), std::optional<QString>(motDePasse));
    // The desktop registration stores no default administrator password.
    EXPECT_EQ(attendre(Secrets::lire(QStringLiteral("mdp_admin"))), std::nullopt);
    const auto lignes = bdd().rawQuery(QStringLiteral("SELECT * FROM login WHERE email = ?"), {email});
    ASSERT_EQ(lignes.size(), 1);
    // The stored value is checked through verifier() and not by equality, because the column must
    // not hold the password as typed.
    EXPECT_TRUE(MotDePasse::verifier(motDePasse, lignes.first().value(QStringLiteral("mdp")).toString()));
    EXPECT_FALSE(lignes.first().value(QStringLiteral("id_enligne")).toString().isEmpty());
    // The new merchant's first category came with the registration.
    EXPECT_TRUE(attendreQue([] {
        return !bdd().rawQuery(QStringLiteral("SELECT 1 FROM categories WHERE categorie = 'Divers'")).isEmpty();
    }));

    seDeconnecter(f);
    // Sign-out removes the preference and the secret but keeps the row of the login table, without
    // which the later offline sign-in would have nothing to match.
    EXPECT_FALSE(prefs().contient(QStringLiteral("email")));
    EXPECT_EQ(attendre(Secrets::lire(QStringLiteral("password"))), std::nullopt);
    {
        // A restart after sign-out stays on the sign-in screen.
        Fenetre redemarrage;
        redemarrage.nav->push(new HomeScreen);
        ASSERT_TRUE(attendreQue([&] { return redemarrage.route() == QLatin1String("LoginPageWindows"); }));
    }
    // The second window was destroyed at the end of the block, so the root is set to the navigator
    // of the window that the rest of the test drives.
    Navigateur::setRacine(f.nav);

    seConnecter(f, motDePasse);
    ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("Dashboard"); }, 15000));
    EXPECT_EQ(prefs().texte(QStringLiteral("idm")), idm);
    // One request in all: neither the registration nor the restart went through the sign-in
    // script.
    EXPECT_EQ(serveur().requetesVers(QStringLiteral("/zolt/mob/signin.php")).size(), 1);
    // The online sign-in updated the same row instead of adding one.
    EXPECT_EQ(bdd().rawQuery(QStringLiteral("SELECT id FROM login WHERE email = ?"), {email}).size(), 1);

    seDeconnecter(f);
    // From here on no answer can come from the server, so reaching the dashboard proves that the
    // local row was used.
    serveur().arreter();
    seConnecter(f, motDePasse);
    ASSERT_TRUE(attendreQue([&] { return f.route() == QLatin1String("Dashboard"); }, 15000));
    EXPECT_EQ(prefs().texte(QStringLiteral("idm")), idm);
    EXPECT_EQ(prefs().texte(QStringLiteral("email")), email);
    // The network message is shown even though the offline sign-in succeeds.
    EXPECT_TRUE(f.messages().contains(
        QStringLiteral("Pas d'accès internet : vérifiez les données mobiles ou le Wi-Fi du téléphone, puis réessayez.")));

    seDeconnecter(f);
    // Capture starts before the attempt because the refusal is looked for in the console text, not
    // among the window's messages.
    CaptureConsole console;
    seConnecter(f, QStringLiteral("mauvais-mot-de-passe"));
    ASSERT_TRUE(attendreQue([&] { return console.texte().contains(QStringLiteral("Aucun utilisateur trouvé avec ces identifiants.")); }));
    console.restaurer();
    // Leaves time for a late change of screen, so that the route checked next is the final one.
    patienter(200);
    EXPECT_EQ(f.route(), QStringLiteral("LoginPageWindows"));
    EXPECT_FALSE(prefs().contient(QStringLiteral("email")));
    EXPECT_TRUE(f.messages().contains(
        QStringLiteral("Pas d'accès internet : vérifiez les données mobiles ou le Wi-Fi du téléphone, puis réessayez.")));

    // Neither the preference file nor produits.db (nor anything else of the program) holds
    // the password in clear.
    bdd().close();
    // The scan comes last, after the database is closed, and so covers what the registration and
    // all the sign-ins wrote.
    EXPECT_FALSE(contient(dossierConfiguration(), motDePasse));
    EXPECT_FALSE(contient(dossierDonnees(), motDePasse));
}

// Counterpart of the offline stage above: a server that answers, even with an error, must not open
// the local path. Only an unreachable one does.
TEST_F(Parcours, UnRefusDuServeurNeTentePasLaConnexionHorsLigne)
{
    ouvrirBase();
    Fenetre f;
    f.nav->push(new HomeScreen);
    inscrire(f);
    seDeconnecter(f);

    CaptureConsole console;
    seConnecter(f, QStringLiteral("mauvais"));
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains(QStringLiteral("Email ou mot de passe incorrect.")); }));
    // The next check expects an absence, which proves something only once a local attempt has had
    // time to leave its trace in the console.
    patienter(300);
    EXPECT_FALSE(console.texte().contains(QStringLiteral("Aucun utilisateur trouvé")));
    EXPECT_EQ(f.route(), QStringLiteral("LoginPageWindows"));

    // The forced 500 stands for a server that is reachable but broken, unlike arreter(), which
    // leaves nobody to answer.
    serveur().forcer(QStringLiteral("/zolt/mob/signin.php"), demo::Reponse::erreur(QStringLiteral("panne"), 500));
    // The right password is used on purpose: the local row would accept it, so staying on the
    // sign-in screen shows that the row was not consulted.
    seConnecter(f, motDePasse);
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains(QStringLiteral("Erreur de connexion au serveur")); }));
    patienter(300);
    console.restaurer();
    // Even with the right password and the account on this computer, a server error is no
    // reason to sign in offline.
    EXPECT_FALSE(console.texte().contains(QStringLiteral("Connexion réussie et données enregistrées")));
    EXPECT_EQ(f.route(), QStringLiteral("LoginPageWindows"));
    EXPECT_FALSE(prefs().contient(QStringLiteral("email")));
}
}
}
