// Password recovery: its three ways and how each failure reads.
#include "comptes/mot_de_passe_oublie.h"
#include "pilotage_ecrans.h"
#include "scripts_comptes.h"
#include "services/mot_de_passe.h"
#include <QTabWidget>

namespace zolt::test {
namespace {

// Drives the password recovery screen through its three tabs: e-mail, SMS and a request for help.
// In each tab the screen first checks the fields itself, then posts to a single script, and the
// result is read from the messages shown. Most answers are forced to reach a given failure;
// without a forced answer the demo server does the work, changing the password or storing the
// request. A button is disabled while its request runs, so tests that send again wait for it
// first.
class Recuperation : public ZoltTest {
protected:
    MotDePasseOublieScreen* ouvrir(Fenetre& f)
    {
        auto* e = new MotDePasseOublieScreen;
        f.nav->push(e);
        return e;
    }
    // Counts the requests of all three tabs together, since they share one script.
    int envois() { return int(serveur().requetesVers(MotDePasseOublieScreen::script).size()); }
};

TEST_F(Recuperation, ParEmail)
{
    demo::comptes::creer(serveur(), {{"nom", "A"}, {"email", "a@x.cd"}, {"entreprise", "E"}, {"secteur", "PME"}}, "ancien");
    Fenetre f;
    auto* e = ouvrir(f);
    EXPECT_EQ(trouver<QTabWidget>(e, "onglets")->currentIndex(), 0);
    // An address made of blanks counts as empty, so the screen asks for it and sends nothing.
    saisir(e, "adresseEmail", "   ");
    cliquer(e, "recevoirParEmail");
    EXPECT_TRUE(f.messages().contains("Veuillez saisir votre email."));
    EXPECT_EQ(envois(), 0);

    // The blanks around the address are removed before it is sent, as the request below shows.
    saisir(e, "adresseEmail", " a@x.cd ");
    cliquer(e, "recevoirParEmail");
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains("Un nouveau mot de passe a été envoyé à votre adresse email."); }));
    EXPECT_EQ(serveur().requetesVers(MotDePasseOublieScreen::script).last().champ("email"), "a@x.cd");
    // The server only keeps a hash: it sent a new password, which now signs in.
    const QString provisoire = serveur().dernierCode("a@x.cd");
    // This test creates a single account, so the query needs no condition to find its hash.
    const QString h = serveur().stockage().scalaire("SELECT mdp FROM comptes").toString();
    EXPECT_TRUE(MotDePasse::verifier(provisoire, h));
    EXPECT_FALSE(MotDePasse::verifier("ancien", h));

    saisir(e, "adresseEmail", "inconnu@x.cd");
    cliquer(e, "recevoirParEmail");
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains("Aucun compte n'est lié à cette adresse email."); }));
    // An unknown address is reported in orange on the newest message bar; the earlier bars may
    // still be visible, hence the last one.
    EXPECT_EQ(BarreMessage::visibles(f.fenetre.get()).last()->fond(), BarreMessage::orange());
}

TEST_F(Recuperation, ErreursDuServeur)
{
    Fenetre f;
    auto* e = ouvrir(f);
    saisir(e, "adresseEmail", "a@x.cd");
    // Two separate failures: an HTTP error quotes its status, while a page in place of JSON is
    // called an invalid answer.
    const struct {
        demo::Reponse reponse;
        QString message;
    } cas[] = {
        {demo::Reponse::erreur("x", 500), "Erreur : Exception: Serveur indisponible (HTTP 500)."},
        {demo::Reponse::brut("<html>maintenance</html>", "text/html"), "Erreur : Exception: Réponse invalide du serveur. Réessayez plus tard."},
    };
    for (const auto& c : cas) {
        serveur().forcer(MotDePasseOublieScreen::script, c.reponse);
        cliquer(e, "recevoirParEmail");
        ASSERT_TRUE(attendreQue([&] { return f.messages().contains(c.message); })) << c.message.toStdString();
        // The message alone does not show that the screen is ready. The next click would be lost
        // on a disabled button.
        ASSERT_TRUE(attendreQue([&] { return trouver<QAbstractButton>(e, "recevoirParEmail")->isEnabled(); }));
        EXPECT_EQ(trouver<QLineEdit>(e, "adresseEmail")->text(), "a@x.cd");
    }
    serveur().forcer(MotDePasseOublieScreen::script, demo::Reponse::brut("[1]", "application/json"));
    cliquer(e, "recevoirParEmail");
    ASSERT_TRUE(attendreQue([&] { return trouver<QAbstractButton>(e, "recevoirParEmail")->isEnabled(); }));
    // This JSON is valid but is a list and not an object. Only the start of the message is fixed
    // here, so the case stands outside the table.
    EXPECT_TRUE(BarreMessage::textesVisibles(f.fenetre.get()).last().startsWith("Erreur : "));
}

TEST_F(Recuperation, ParSms)
{
    Fenetre f;
    auto* e = ouvrir(f);
    trouver<QTabWidget>(e, "onglets")->setCurrentIndex(1);
    cliquer(e, "recevoirParSms");
    EXPECT_TRUE(f.messages().contains("Veuillez saisir votre numéro."));
    saisir(e, "telephoneSms", "0812345678");
    serveur().forcer(MotDePasseOublieScreen::script, demo::Reponse::json({{"status", "success"}, {"solde", 12}}));
    cliquer(e, "recevoirParSms");
    // The remaining balance is quoted only if the answer gives one; without it, as in the next
    // answer, the message stops after its first sentence.
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains("SMS envoyé. Il reste 12 SMS."); }));
    serveur().forcer(MotDePasseOublieScreen::script, demo::Reponse::json({{"status", "success"}}));
    cliquer(e, "recevoirParSms");
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains("SMS envoyé."); }));
    serveur().forcer(MotDePasseOublieScreen::script, demo::Reponse::json({{"status", "error"}}));
    cliquer(e, "recevoirParSms");
    // The refusal carries no message, so the screen supplies its own.
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains("Numéro non reconnu."); }));
}

TEST_F(Recuperation, DemandeDAide)
{
    Fenetre f;
    auto* e = ouvrir(f);
    trouver<QTabWidget>(e, "onglets")->setCurrentIndex(2);
    saisir(e, "nomComplet", "Kasa Mbuyi");
    // The telephone is still empty, and a name alone is not enough to send the request.
    cliquer(e, "envoyerDemande");
    EXPECT_TRUE(f.messages().contains("Nom et téléphone sont obligatoires."));
    saisir(e, "telephoneDemande", "0812345678");
    serveur().forcer(MotDePasseOublieScreen::script, demo::Reponse::json({{"status", "error"}}));
    cliquer(e, "envoyerDemande");
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains("Demande envoyée."); }));
    ASSERT_TRUE(attendreQue([&] { return trouver<QAbstractButton>(e, "envoyerDemande")->isEnabled(); }));
    EXPECT_EQ(trouver<QLineEdit>(e, "nomComplet")->text(), "Kasa Mbuyi");   // kept after a refusal
    // Lifting the forced answer lets the demo server handle the next request and store it.
    serveur().nePlusForcer(MotDePasseOublieScreen::script);
    cliquer(e, "envoyerDemande");
    // The fields are emptied only after an accepted request, so an empty name shows that it went
    // through.
    ASSERT_TRUE(attendreQue([&] { return trouver<QLineEdit>(e, "nomComplet")->text().isEmpty(); }));
    EXPECT_TRUE(trouver<QLineEdit>(e, "telephoneDemande")->text().isEmpty());
    const auto envoi = serveur().requetesVers(MotDePasseOublieScreen::script).last();
    EXPECT_EQ(envoi.champ("action"), "request_help");
    // The company was never filled in. It is optional, and it is sent as an empty field.
    EXPECT_EQ(envoi.champ("entreprise"), "");
    // Two requests were sent, but the first met the forced refusal, so one row is stored.
    EXPECT_EQ(serveur().stockage().scalaire("SELECT COUNT(*) FROM demandes_aide").toInt(), 1);
}
TEST_F(Recuperation, ColonneCentreeOuPleineLargeur)
{
    // From a width of 720 the column is fixed at 520. Below that it takes the window's width less
    // 18: 719 gives 701 and 600 gives 582.
    const struct {
        int largeur, colonne;
    } cas[] = {{1366, 520}, {720, 520}, {719, 719 - 18}, {600, 600 - 18}};
    for (const auto& c : cas) {
        Fenetre f(c.largeur, 800);
        auto* e = ouvrir(f);
        // The layout is applied when events are processed; without this the widths would be read
        // too early.
        QCoreApplication::processEvents();
        auto* colonne = trouver(e, QStringLiteral("colonne"));
        ASSERT_NE(colonne, nullptr);
        EXPECT_EQ(colonne->width(), c.colonne) << c.largeur;
        // Centres are whole numbers, so halving an odd width can move them by one pixel.
        EXPECT_NEAR(colonne->geometry().center().x(), e->width() / 2, 1) << c.largeur;
    }
}
}
}
