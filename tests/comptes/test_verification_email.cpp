// E-mail confirmation: the daily status, the warning, the three-day dialog and its two stages.
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_comptes.h"
#include "comptes/email_verification_service.h"
#include "services/preferences_service.h"
#include "services/push_service.h"
#include <QDialog>
#include <QLabel>

namespace zolt::test {
namespace {

// Milliseconds, the unit of Horloge::msDepuisEpoque(). A day is 86,400,000, so about 25 days would
// overflow a 32-bit integer; hence qint64.
constexpr qint64 heure = 3'600'000;
constexpr qint64 jour = 24 * heure;

// Each test starts with one unconfirmed account on the demo server, the matching address and idm
// in the preferences, and a clock that moves when the test moves it.
class VerificationEmail : public ZoltTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the following lines already use the server and the
        // preferences.
        ZoltTest::SetUp();
        demo::comptes::creer(serveur(), {{"nom", "A"}, {"email", "a@x.cd"}, {"entreprise", "E"}, {"secteur", "PME"}}, "mdp-a");
        prefs().setString("email", "a@x.cd");
        // The query has no filter: it relies on the account created just above being the one row
        // of the table.
        prefs().setString("idm", serveur().stockage().scalaire("SELECT idm FROM comptes").toString());
        // With the clock fixed, the stored times can be compared for equality with the current
        // time instead of within a margin.
        Horloge::fixer(QDateTime(QDate(2025, 6, 2), QTime(8, 0)));
    }
    // Looks the dialog up afresh at each call and gives null when it is missing or hidden, so a
    // dialog that has been dismissed but not yet deleted does not count as open.
    static QDialog* dialogue()
    {
        auto* d = trouverPartout<QDialog>("DialogueVerificationEmail");
        return d && d->isVisible() ? d : nullptr;
    }
    // Counts the requests to the script without looking at their action.
    int statuts() { return int(serveur().requetesVers(EmailVerificationService::script).size()); }
};

TEST_F(VerificationEmail, PremierDemarrageAvertitEtOuvreLeDialogue)
{
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    attendre(EmailVerificationService::check(ecran));
    EXPECT_EQ(statuts(), 1);
    EXPECT_EQ(prefs().getBool("email_verifie"), false);
    // Both times are written at the first check: one paces the status requests, the other the
    // dialog.
    EXPECT_EQ(prefs().getInt("email_status_ms"), Horloge::msDepuisEpoque());
    EXPECT_EQ(prefs().getInt("email_modal_ms"), Horloge::msDepuisEpoque());
    EXPECT_EQ(prefs().getBool("email_warn_active"), true);
    EXPECT_EQ(prefs().texte("email_warn_message"), EmailVerificationService::texteAvertissement());
    EXPECT_TRUE(EmailVerificationService::texteAvertissement().startsWith(
        "Confirmez votre adresse email pour sécuriser votre compte et pouvoir récupérer votre mot de passe en cas d'oubli. Besoin d'aide ? "));
    ASSERT_TRUE(attendreQue([&] { return dialogue() != nullptr; }));
    EXPECT_EQ(trouver<QLineEdit>(dialogue(), "adresseEmail")->text(), "a@x.cd");
    cliquer(dialogue(), "plusTard");

    // Two hours later: no request, the warning again, no dialog.
    Horloge::avancer(2 * heure);
    // Two hours is inside both the day between status requests and the three days between dialogs,
    // so the warning has to come from what is already stored.
    attendre(EmailVerificationService::check(ecran));
    EXPECT_EQ(statuts(), 1);
    EXPECT_EQ(prefs().getBool("email_warn_active"), true);
    // The dialog opens a little after check() ends, as the wait above shows, so its absence is
    // tested after a pause.
    patienter(50);
    EXPECT_EQ(dialogue(), nullptr);

    // Four days later: the status is asked again and the dialog comes back.
    Horloge::avancer(4 * jour);
    // The clock is now 98 hours past the first check (2 + 96), beyond both the daily and the
    // three-day limits.
    attendre(EmailVerificationService::check(ecran));
    EXPECT_EQ(statuts(), 2);
    ASSERT_TRUE(attendreQue([&] { return dialogue() != nullptr; }));
    cliquer(dialogue(), "plusTard");
}

TEST_F(VerificationEmail, AdresseDejaConfirmee)
{
    demo::comptes::modifier(serveur(), "a@x.cd", "email_verifie", "1");
    // A warning is switched on beforehand so that its disappearance can be credited to check().
    PushService::setEmailWarning(true, "x");
    attendre(EmailVerificationService::check(nullptr));
    EXPECT_EQ(prefs().getBool("email_verifie"), true);
    EXPECT_FALSE(prefs().contient("email_warn_active"));
    // Once confirmed, the server is never asked again.
    Horloge::avancer(10 * jour);
    // Ten days exceed both intervals, so the stored confirmation is what prevents a second
    // request.
    attendre(EmailVerificationService::check(nullptr));
    EXPECT_EQ(statuts(), 1);
}

TEST_F(VerificationEmail, ReponsesDuStatut)
{
    // An empty verifie means that the preference must not be written at all, which differs from
    // false. The flag is accepted as the number 1 or the text "0", a null address keeps the stored
    // one, and a reply with status error is ignored even though it carries verifie 1. A body that
    // is not JSON changes nothing either.
    const struct {
        demo::Reponse reponse;
        std::optional<bool> verifie;
        QString email;
    } cas[] = {
        {demo::Reponse::json({{"status", "success"}, {"verifie", 1}, {"email", "nouvelle@x.cd"}}), true, "nouvelle@x.cd"},
        {demo::Reponse::json({{"status", "success"}, {"verifie", "0"}, {"email", QJsonValue()}}), false, "a@x.cd"},
        {demo::Reponse::json({{"status", "error"}, {"verifie", 1}}), std::nullopt, "a@x.cd"},
        {demo::Reponse::brut("<html>", "text/html"), std::nullopt, "a@x.cd"},
    };
    for (const auto& c : cas) {
        // Both removals are needed for a request to leave: a stored confirmation ends the check,
        // and since the clock stands still, the time stored by the previous case would still count
        // as today's.
        prefs().remove("email_verifie");
        prefs().remove("email_status_ms");
        prefs().setInt("email_modal_ms", Horloge::msDepuisEpoque());   // no dialog in this test
        prefs().setString("email", "a@x.cd");
        serveur().forcer(EmailVerificationService::script, c.reponse);
        attendre(EmailVerificationService::check(nullptr));
        EXPECT_EQ(prefs().getBool("email_verifie"), c.verifie);
        EXPECT_EQ(prefs().texte("email"), c.email);
        EXPECT_EQ(prefs().getInt("email_status_ms"), Horloge::msDepuisEpoque());   // stored before asking
    }
}

// The reply carries an address and a confirmation; writing them after sign-out would bring back
// preferences of an account that is no longer signed in.
TEST_F(VerificationEmail, UneReponseArriveeApresLaDeconnexionNeRecreeRien)
{
    auto r = demo::Reponse::json({{"status", "success"}, {"verifie", 1}, {"email", "a@x.cd"}});
    r.delaiMs = 300;
    serveur().forcer(EmailVerificationService::script, r);
    // A QCoro task starts running when it is called, so the check is already under way with the
    // account's data when the preferences are removed below.
    auto tache = EmailVerificationService::check(nullptr);
    // Signed out while the server thinks.
    prefs().remove("email");
    prefs().remove("idm");
    // The task is move-only, hence std::move. Waiting for its end makes sure that the late reply
    // has been handled before the checks.
    attendre(std::move(tache));
    EXPECT_FALSE(prefs().contient("email"));
    EXPECT_FALSE(prefs().contient("email_verifie"));
}

TEST_F(VerificationEmail, DialogueEnvoiEtConfirmation)
{
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    bool ferme = false;
    // The screen and the flag are passed as parameters, not captured: parameters are kept in the
    // coroutine's frame, whereas captures live in the lambda object, a temporary that is gone
    // before the dialog closes.
    executerEnBoucle([](QWidget* e, bool& fin) -> QCoro::Task<> {
        co_await EmailVerificationService::showVerifyDialog(e, "a@x.cd");
        // Reached when the dialog's task ends, which is how the test learns that the confirmation
        // closed it.
        fin = true;
    }(ecran, ferme), [](std::exception_ptr) {});
    ASSERT_TRUE(attendreQue([&] { return dialogue() != nullptr; }));
    QDialog* d = dialogue();
    auto* message = trouver<QLabel>(d, "message");
    saisir(d, "adresseEmail", "pas-une-adresse");
    cliquer(d, "envoyerCode");
    EXPECT_EQ(message->text(), "Saisissez une adresse email valide.");
    // A malformed address is refused in the dialog itself, before any request.
    EXPECT_EQ(serveur().requetesVers(EmailVerificationService::script).size(), 0);

    // The surrounding spaces are dropped: the message, the server's code and the stored address
    // all use the trimmed form.
    saisir(d, "adresseEmail", " confirme@x.cd ");
    cliquer(d, "envoyerCode");
    ASSERT_TRUE(attendreQue([&] { return trouver<QLineEdit>(d, "codeEmail")->isVisible(); }));
    EXPECT_EQ(message->text(), "Code envoyé à confirme@x.cd.");
    // The address is locked once its code is sent, so the code entered next belongs to the address
    // shown.
    EXPECT_FALSE(trouver<QLineEdit>(d, "adresseEmail")->isEnabled());
    EXPECT_TRUE(trouver<QAbstractButton>(d, "renvoyer")->isVisible());

    saisir(d, "codeEmail", "   ");
    cliquer(d, "confirmer");
    EXPECT_EQ(message->text(), "Saisissez le code reçu par email.");
    saisir(d, "codeEmail", "999999x");
    cliquer(d, "confirmer");
    ASSERT_TRUE(attendreQue([&] { return message->text() == "Code incorrect ou expiré."; }));
    // Compared with "not true" because the preference may be either absent or false at this point.
    EXPECT_NE(prefs().getBool("email_verifie"), true);

    PushService::setEmailWarning(true, "x");
    saisir(d, "codeEmail", serveur().dernierCode("confirme@x.cd"));
    cliquer(d, "confirmer");
    ASSERT_TRUE(attendreQue([&] { return ferme; }));
    EXPECT_EQ(prefs().getBool("email_verifie"), true);
    EXPECT_EQ(prefs().texte("email"), "confirme@x.cd");
    EXPECT_FALSE(prefs().contient("email_warn_active"));
    EXPECT_TRUE(f.messages().contains("Adresse email confirmée. Merci !"));
}

TEST_F(VerificationEmail, EchecReseauDansLeDialogue)
{
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    // The returned task is dropped on purpose: the coroutine goes on without it, and the test
    // follows the dialog on screen.
    EmailVerificationService::showVerifyDialog(ecran, "a@x.cd");
    ASSERT_TRUE(attendreQue([&] { return dialogue() != nullptr; }));
    // Stopped after the dialog has opened, so that the failure falls on the sending of the code.
    serveur().arreter();
    cliquer(dialogue(), "envoyerCode");
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(dialogue(), "message")->text() == "Connexion impossible. Réessayez."; }));
    EXPECT_TRUE(f.messages().contains("Erreur réseau"));
    EXPECT_TRUE(trouver<QLineEdit>(dialogue(), "adresseEmail")->isEnabled());   // still at the address stage
    cliquer(dialogue(), "plusTard");
}
}
}
