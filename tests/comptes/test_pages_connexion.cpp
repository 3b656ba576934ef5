// The two sign-in screens driven through their widgets.
#include "components/feuille_bas.h"
#include "comptes/login_page.h"
#include "comptes/login_page_windows.h"
#include "pilotage_ecrans.h"
#include "plateforme/secrets.h"
#include "comptes/register_windows.h"
#include "scripts_comptes.h"
#include "comptes/connexion_service.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"
#include <QListWidget>
#include <QToolButton>

namespace zolt::test {
namespace {

// Drives the portrait and desktop sign-in pages inside a real window, with a demo server and an
// open local database. A sign-in goes from the typed fields to the request, then to the
// preferences, the secrets and the login table, and ends on the dashboard. With the server
// stopped, the saved login row is used instead. The other tests cover what surrounds this path:
// address suggestions, the password eye, the Enter key, and moving to recovery or registration and
// back. Requests are counted to prove that nothing was sent, or that it was sent once.
class PagesConnexion : public ZoltTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, then the database, which the suggestions and the saved
        // logins need.
        ZoltTest::SetUp();
        ouvrirBase();
    }
    QJsonObject compte(const QString& email, const QString& mdp)
    {
        // Returns the account as the demo server describes it, so a test can reuse the object as a
        // sign-in answer or read the number it was given.
        return demo::comptes::creer(serveur(), {{"nom", "Kasa"}, {"email", email}, {"entreprise", "Boutique"}, {"secteur", "PME"},
                                                {"devise", "USD"}, {"telephone", "243812345678"}},
                                    mdp);
    }
    // The number of sign-in requests received so far, successful or not.
    static int connexions(demo::ServeurDemo& s) { return int(s.requetesVers("/zolt/mob/signin.php").size()); }
};

TEST_F(PagesConnexion, ChampsVidesRienNEstEnvoye)
{
    Fenetre f;
    auto* page = new LoginPage;
    f.nav->push(page);
    saisir(page, "email", "a@x.cd");
    // Only the address is filled in. The page reports the missing password itself and never enters
    // its loading state.
    cliquer(page, "boutonConnexion");
    EXPECT_TRUE(f.messages().contains("Tous les champs sont requis"));
    EXPECT_FALSE(page->chargement());
    EXPECT_EQ(connexions(serveur()), 0);
}

TEST_F(PagesConnexion, SuggestionsDAdresses)
{
    // One address is inserted twice on purpose, to show how the list treats duplicates.
    for (const QString e : {"alice@x.cd", "bob@y.cd", "alice@x.cd"}) bdd().execute("INSERT INTO login (email) VALUES (?)", {e});
    Fenetre f;
    auto* page = new LoginPageWindows;
    f.nav->push(page);
    auto* liste = trouver<QListWidget>(page, "suggestions");
    auto* email = trouver<QLineEdit>(page, "email");
    QTest::keyClicks(email, "%");
    EXPECT_TRUE(liste->isVisible());
    // No stored address contains a percent sign, so the typed one acts as a wildcard that matches
    // all three rows.
    EXPECT_EQ(liste->count(), 3);   // every address, one stored twice listed twice
    email->setText("b");
    EXPECT_EQ(liste->count(), 1);
    email->setText("zzz");
    EXPECT_FALSE(liste->isVisible());
    email->setText("bo");
    // An item view receives mouse events on its viewport, so the click is sent there, at the
    // centre of the first row.
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(liste->item(0)).center());
    EXPECT_EQ(email->text(), "bob@y.cd");
    EXPECT_FALSE(liste->isVisible());
    // An empty field hides the list; it does not show every address.
    email->clear();
    EXPECT_FALSE(liste->isVisible());
}

TEST_F(PagesConnexion, OeilEtMotDePasseMasqueApresUnEchec)
{
    Fenetre f;
    auto* page = new LoginPage;
    f.nav->push(page);
    auto* mdp = trouver<QLineEdit>(page, "motDePasse");
    auto* oeil = trouver<QToolButton>(page, "afficherMotDePasse");
    EXPECT_EQ(mdp->echoMode(), QLineEdit::Password);
    EXPECT_EQ(oeil->property("icone").toString(), "visibility_off");
    QTest::mouseClick(oeil, Qt::LeftButton);
    EXPECT_EQ(mdp->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(oeil->property("icone").toString(), "visibility");
    // The second click hides the password again, which is the state expected after the failure.
    QTest::mouseClick(oeil, Qt::LeftButton);
    saisir(page, "email", "x@x.cd");
    saisir(page, "motDePasse", "faux");
    cliquer(page, "boutonConnexion");
    // Both conditions are needed: an idle page alone would not show that the request had left.
    ASSERT_TRUE(attendreQue([&] { return !page->chargement() && connexions(serveur()) == 1; }));
    EXPECT_EQ(mdp->echoMode(), QLineEdit::Password);
    // The typed password stays in its field after a refusal, so it can be corrected, but it
    // remains masked.
    EXPECT_EQ(mdp->text(), "faux");
}

TEST_F(PagesConnexion, PortraitEnLigneDefautsEtReferences)
{
    // The account object is kept because its number is compared with the saved row further down.
    const QJsonObject c = compte("k@x.cd", "mdp-k");
    // An answer without the till rights: the portrait layout gives their defaults.
    QJsonObject reponse = c;
    reponse.remove("acces_caisse");
    reponse.remove("faire_vente");
    reponse.insert("status", "success");
    reponse.insert("mdp", "mdp-k");
    reponse.insert("mdpadmin", "Adm-serveur");
    serveur().forcer("/zolt/mob/signin.php", demo::Reponse::json(reponse));
    // Only the latitude is stored, so the request shows both cases: a known value is sent and a
    // missing one goes out empty.
    prefs().setString("latitude", "-4.3");
    Fenetre f(600, 900);
    auto* page = new LoginPage;
    f.nav->push(page);
    saisir(page, "email", " k@x.cd");
    saisir(page, "motDePasse", "mdp-k");
    cliquer(page, "boutonConnexion");
    // The preferences, secrets and tables are checked only once the dashboard is the current
    // route.
    ASSERT_TRUE(attendreQue([&] { return f.route() == "Dashboard"; }, 30000));
    const auto envoi = serveur().requetesVers("/zolt/mob/signin.php").last();
    EXPECT_EQ(envoi.champ("email"), " k@x.cd");   // sent as typed
    EXPECT_EQ(envoi.champ("latitude"), "-4.3");
    EXPECT_EQ(envoi.champ("longitude"), "");
    auto& p = prefs();
    EXPECT_EQ(p.texte("acces_caisse"), "non");
    EXPECT_EQ(p.texte("faire_vente"), "oui");
    EXPECT_EQ(p.texte("vendre_sans_stock"), "non");
    EXPECT_EQ(p.texte("caissier"), "non");   // a new merchant is its own administrator, not a cashier
    // The status belongs to the exchange with the server and is not copied into the preferences
    // with the account's fields.
    EXPECT_FALSE(p.contient("status"));
    // Two secrets with nearly the same name: this one takes the value from the server's answer,
    // while the next holds the installation's default.
    EXPECT_EQ(attendre(Secrets::lire("mdpadmin")), std::optional<QString>("Adm-serveur"));
    EXPECT_EQ(attendre(Secrets::lire("mdp_admin")), std::optional<QString>(ReglagesInstallation::mdpAdminParDefaut()));
    // The row is found under the address without the leading blank that was typed and sent.
    const auto ligne = bdd().rawQuery("SELECT * FROM login WHERE email = 'k@x.cd'").first();
    EXPECT_EQ(ligne.value("zolt").toString(), "oui");
    EXPECT_EQ(ligne.value("id_enligne").toString(), QString::number(c.value("id").toInt()));
    EXPECT_TRUE(ligne.value("mdp_admin").isNull());
    // The portrait layout seeds the categories and the cash-desk labels.
    ASSERT_TRUE(attendreQue([] { return bdd().rawQuery("SELECT * FROM libelle_caisse").size() == 2; }));
    ASSERT_TRUE(attendreQue([] { return !bdd().rawQuery("SELECT * FROM categories WHERE categorie = 'Divers'").isEmpty(); }));
}

TEST_F(PagesConnexion, HorsLigneLeMotDePasseAdminDeLAppareilReste)
{
    // This runs before the insert because the row below names columns that the call makes sure
    // exist.
    ConnexionService::assurerColonnesLogin();
    // This row plays the part of an earlier online sign-in: the password is stored hashed, and the
    // number to find again is 42, apart from the idm, which is 1.
    bdd().execute("INSERT INTO login (nom, email, mdp, idm, id_enligne, mdp_admin, role) VALUES ('K', 'k@x.cd', ?, '1', '42', ?, 'Admin')",
                  {MotDePasse::hacher("mdp-k"), ReglagesInstallation::mdpAdminParDefaut()});
    // The device's own administrator password differs from the default in the row, so the check
    // after sign-in shows which one was kept.
    attendre(Secrets::ecrire("mdpadmin", "Adm-perso"));
    prefs().setString("conditionner_suppression_commande", "oui");
    serveur().arreter();
    // Both layouts are run against the same row and the same secrets, each in a window of its own
    // size.
    for (const bool portrait : {true, false}) {
        Fenetre f(portrait ? 600 : 1200, portrait ? 900 : 800);
        QWidget* page = creerPageConnexion(portrait);
        f.nav->push(page);
        saisir(page, "email", "k@x.cd");
        saisir(page, "motDePasse", "mdp-k");
        cliquer(page, "boutonConnexion");
        ASSERT_TRUE(attendreQue([&] { return f.route() == "Dashboard"; }, 30000));
        EXPECT_EQ(prefs().texte("id"), "42");   // the user's number, not the last message
        // The row has no value for this key. The portrait page stores the text "null" for it,
        // while the desktop page writes "oui".
        EXPECT_EQ(prefs().texte("zolt"), portrait ? "null" : "oui");
        EXPECT_EQ(attendre(Secrets::lire("mdpadmin")), std::optional<QString>("Adm-perso"));
        EXPECT_EQ(prefs().texte("conditionner_suppression_commande"), "oui");
        // The address is cleared so that the second round does not start with the first one's
        // sign-in.
        prefs().remove("email");
    }
}

TEST_F(PagesConnexion, EntreeSurLaPageDeBureau)
{
    compte("k@x.cd", "mdp-k");
    Fenetre f;
    auto* page = new LoginPageWindows;
    f.nav->push(page);
    // The fields are filled before leaving the page, so an Enter that did reach it would send a
    // request and be noticed.
    saisir(page, "email", "k@x.cd");
    saisir(page, "motDePasse", "faux");
    // While the registration is on top, Enter does nothing here.
    cliquer(page, "creerCompte");
    ASSERT_EQ(f.route(), "RegisterWindows");
    serveur().forcer("/zolt/mob/signin.php", [] {
        // Long beside the checks made while it is awaited, so that a loaded machine does not end
        // it before them.
        auto r = demo::Reponse::json({{"status", "error"}, {"message", "lent"}});
        r.delaiMs = 4000;
        return r;
    }());
    QTest::keyClick(trouver<QLineEdit>(page, "email"), Qt::Key_Return);
    // A request that must not happen cannot be waited for, so the test leaves it some time to
    // appear and then counts.
    patienter(100);
    EXPECT_EQ(connexions(serveur()), 0);
    f.nav->pop();
    ASSERT_EQ(f.route(), "LoginPageWindows");
    // Enter in a field of a sheet laid over the page belongs to the sheet.
    {
        // The sheet is a child of the page, so a key pressed in its field could also reach the
        // page's own handling of Enter.
        auto* feuille = new FeuilleBas(page, 0.5, "feuilleTest");
        auto* champ = new QLineEdit(feuille->panneau());
        feuille->ouvrir();
        champ->show();
        champ->setFocus();
        QTest::keyClick(champ, Qt::Key_Return);
        patienter(100);
        EXPECT_EQ(connexions(serveur()), 0);
        // The sheet has to be gone before the next Enter, which is meant for the page.
        delete feuille;
    }
    // Enter signs in; a second Enter during the sign-in does nothing.
    QTest::keyClick(f.fenetre.get(), Qt::Key_Enter, Qt::KeypadModifier);
    ASSERT_TRUE(attendreQue([&] { return connexions(serveur()) == 1; }));
    // The delayed answer keeps the page loading here, so the second Enter falls within the first
    // sign-in.
    EXPECT_TRUE(page->chargement());
    QTest::keyClick(trouver<QLineEdit>(page, "motDePasse"), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return !page->chargement(); }));
    // The answer has arrived and there is still one request, so the second Enter was ignored and
    // not queued.
    EXPECT_EQ(connexions(serveur()), 1);
    EXPECT_TRUE(f.messages().contains("lent"));
}

TEST_F(PagesConnexion, MotDePasseOublieEtRetour)
{
    Fenetre f;
    auto* page = new LoginPage;
    f.nav->push(page);
    saisir(page, "email", "k@x.cd");
    cliquer(page, "motDePasseOublie");
    ASSERT_EQ(f.route(), "MotDePasseOublieScreen");
    // The button belongs to the recovery screen, which is now the current one. The sign-in page
    // stays underneath, so the pointer to it remains valid.
    cliquer(f.courant(), "retourConnexion");
    ASSERT_EQ(f.route(), "LoginPage");
    // The same page comes back, not a new one, so the address typed before is still there.
    EXPECT_EQ(trouver<QLineEdit>(page, "email")->text(), "k@x.cd");
    cliquer(page, "creerCompte");
    // The portrait page leads to the portrait form, while the same button on the desktop page
    // opens the desktop one.
    EXPECT_EQ(f.route(), "RegistrationForm");
}
}
}
