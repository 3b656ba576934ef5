// Merchant registration in both layouts, and its one-time-code dialog.
#include "comptes/code_inscription_dialog.h"
#include "components/feuille_bas.h"
#include "pilotage_ecrans.h"
#include "plateforme/secrets.h"
#include "comptes/register_windows.h"
#include "comptes/registration_form.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include "services/reglages_installation.h"
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>

namespace zolt::test {
namespace {

// Drives both registration forms and the one-time-code dialog through their widgets, against a
// demo server whose answers can be replaced. The first fixture opens the local database and fills
// a form; its tests then follow a submission from field checks to the request, the answer, and
// what is kept in preferences, secrets and the login table. A sign-up that the server answers with
// a code opens the dialog, and the form stays busy until the dialog ends. The second fixture tests
// the dialog alone: number parsing, the sentence about the sending, the resend countdown, pasting,
// and the text shown for each server failure.
class Inscription : public ZoltTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before the database is opened, so any override added here has
        // to keep this call first.
        ZoltTest::SetUp();
        ouvrirBase();
    }
    // Fills every field that the form requires, so a test that changes one argument knows which
    // field causes a refusal. The default number is valid and goes out as 243812345678.
    static void remplir(QWidget* e, const QString& email, const QString& tel = "0812345678")
    {
        saisir(e, "nom", "  ");   // blanks are accepted and sent as typed
        saisir(e, "entreprise", "Salon Beauté Plus");
        saisir(e, "adresse", "Limete");
        choisir(e, "devise", "FC");
        choisir(e, "secteur", "SALON DE BEAUTE");
        saisir(e, "numeroTelephone", tel);
        saisir(e, "email", email);
        saisir(e, "motDePasse", "mdp-salon");
    }
    static CodeInscriptionDialog* dialogueCode()
    {
        // The search is not limited to one window, and a dialog that exists but is hidden counts
        // as none. Callers can therefore poll this for nullptr until the dialog is really on
        // screen.
        auto* d = trouverPartout<CodeInscriptionDialog>("CodeInscriptionDialog");
        return d && d->isVisible() ? d : nullptr;
    }
};

TEST_F(Inscription, ListesDesSecteursEtDevises)
{
    const QStringList portrait = FormulaireInscription::secteurs(Disposition::Portrait);
    const QStringList bureau = FormulaireInscription::secteurs(Disposition::Bureau);
    ASSERT_EQ(portrait.size(), 38);
    ASSERT_EQ(bureau.size(), 38);
    // The two layouts differ only in the order of entries 25 to 27. The checks below compare the
    // 25 entries before them and the 10 after them (25 + 3 + 10 = 38), so a sector added to one
    // list alone fails here.
    EXPECT_EQ(portrait.mid(25, 3), (QStringList{"ONG", "TRANSPORT ET LOGISTIQUE", "EPARGNE ET CREDIT"}));
    EXPECT_EQ(bureau.mid(25, 3), (QStringList{"EPARGNE ET CREDIT", "ONG", "TRANSPORT ET LOGISTIQUE"}));
    EXPECT_EQ(portrait.mid(0, 25), bureau.mid(0, 25));
    EXPECT_EQ(portrait.mid(28), bureau.mid(28));
    // A set drops duplicates, so 38 distinct values prove that no sector is listed twice. The
    // desktop list holds the same entries, so the result covers it too.
    EXPECT_EQ(QSet<QString>(portrait.begin(), portrait.end()).size(), 38);
    EXPECT_EQ(FormulaireInscription::devises(), (QStringList{"FC", "USD", "EURO", "FCFA"}));
}

TEST_F(Inscription, ChampsObligatoiresEtTelephone)
{
    Fenetre f(600, 900);
    auto* e = new RegistrationForm;
    f.nav->push(e);
    cliquer(e, "sEnregistrer");
    // Each of these seven fields has its own error label named after it. The telephone is left out
    // because its label has another name and a second message for a badly formed number.
    for (const QString nom : {"nom", "entreprise", "adresse", "email", "motDePasse", "devise", "secteur"})
        EXPECT_EQ(trouver<QLabel>(e, "erreur_" + nom)->text(), "Champ obligatoire") << nom.toStdString();
    EXPECT_EQ(trouver<QLabel>(e, "erreurTelephone")->text(), "Champ obligatoire");
    // Everything is now valid except the number, which is too short. The message therefore changes
    // from a missing field to an invalid one, while the name made of two blanks no longer raises
    // an error.
    remplir(e, "salon@x.cd", "08123");
    cliquer(e, "sEnregistrer");
    EXPECT_EQ(trouver<QLabel>(e, "erreurTelephone")->text(), "Numéro invalide");
    EXPECT_TRUE(trouver<QLabel>(e, "erreur_nom")->text().isEmpty());
    // Both submissions were stopped by the form itself, so the server received nothing.
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/signup.php").isEmpty());
}

TEST_F(Inscription, PortraitSansCodeEnregistreLeDossier)
{
    // A server that creates the account at once, without a code.
    QJsonObject reponse{{"status", "success"}, {"id", 5}, {"nom", "  "}, {"email", "salon@x.cd"}, {"idm", 123456789}, {"idsuc", "9"},
                        {"secteur", "SALON DE BEAUTE"}, {"role", "Admin"}, {"taux", 2800.0}};
    serveur().forcer("/zolt/mob/signup.php", demo::Reponse::json(reponse));
    Fenetre f(600, 900);
    f.nav->push(new RegistrationForm);
    remplir(f.courant(), "salon@x.cd");
    cliquer(f.courant(), "sEnregistrer");
    // Reaching the dashboard is the sign that the whole registration has ended; the request,
    // preferences, secrets and table are read only after it.
    ASSERT_TRUE(attendreQue([&] { return f.route() == "Dashboard"; }, 30000));
    const auto envoi = serveur().requetesVers("/zolt/mob/signup.php").last();
    EXPECT_EQ(envoi.champ("nom"), "  ");
    // The number is sent in international form: 0812345678 loses its leading 0 and gains 243 in
    // front, which gives 243812345678. The country code also travels alone in its own field.
    EXPECT_EQ(envoi.champ("telephone"), "243812345678");
    EXPECT_EQ(envoi.champ("code_pays"), "243");
    EXPECT_EQ(envoi.champ("user_login"), "salon@x.cd");
    EXPECT_EQ(envoi.champ("otp"), "1");
    EXPECT_EQ(envoi.champ("device_id"), "");
    auto& p = prefs();
    // The answer gave idm as a JSON number, but it reads back as plain digits.
    EXPECT_EQ(p.texte("idm"), "123456789");
    EXPECT_EQ(p.texte("taux"), "2800");   // a whole JSON number reads back as an integer
    // Neither this key nor the logo is in the server's answer: the registration supplies both
    // values itself.
    EXPECT_EQ(p.texte("zolt"), "oui");
    EXPECT_EQ(p.texte("logo"), "no");
    EXPECT_EQ(p.texte("caissier"), "null");   // missing from the answer
    EXPECT_FALSE(p.contient("acces_caisse"));   // not a key the registration writes
    // The answer carries no password, so the stored one is what was typed in the form. Secrets are
    // read asynchronously, hence the wait around each read.
    EXPECT_EQ(attendre(Secrets::lire("password")), std::optional<QString>("mdp-salon"));
    EXPECT_EQ(attendre(Secrets::lire("mdp_admin")), std::optional<QString>(ReglagesInstallation::mdpAdminParDefaut()));
    const auto ligne = bdd().rawQuery("SELECT * FROM login WHERE email = 'salon@x.cd'").first();
    EXPECT_EQ(ligne.value("zolt").toString(), "oui");
    EXPECT_TRUE(ligne.value("mdp_admin").isNull());   // no administrator password in a table
    // The column is checked with the verifier, not by equality, because it holds a hash of the
    // password and not its text.
    EXPECT_TRUE(MotDePasse::verifier("mdp-salon", ligne.value("mdp").toString()));
}

TEST_F(Inscription, RefusEtErreursDuServeur)
{
    Fenetre f(1200, 800);
    auto* e = new RegisterWindows;
    f.nav->push(e);
    remplir(e, "salon@x.cd");

    // The three failures are tried on the same form without filling it again, so each new
    // submission also shows that the fields outlived the previous refusal. This first answer is a
    // readable refusal, whose own message is shown.
    serveur().forcer("/zolt/mob/signup.php", demo::Reponse::json({{"status", "error"}, {"message", "Email déjà utilisé."}}));
    cliquer(e, "sEnregistrer");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    EXPECT_TRUE(f.messages().contains("Email déjà utilisé."));

    // An HTTP failure gives a general message, and the body of the answer is not what the user
    // reads.
    serveur().forcer("/zolt/mob/signup.php", demo::Reponse::erreur("panne", 500));
    cliquer(e, "sEnregistrer");
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains("Erreur d'inscription"); }));

    // The status is fine here but the body is not JSON, which is a case of its own: besides the
    // message, a sheet opens with a summary of what was entered.
    serveur().forcer("/zolt/mob/signup.php", demo::Reponse::brut("<html>oups</html>", "text/html"));
    cliquer(e, "sEnregistrer");
    ASSERT_TRUE(attendreQue([&] { return f.messages().contains("Erreur de traitement"); }));
    EXPECT_TRUE(f.messages().contains("Inscription non prise en compte"));
    // The sheet is looked for from the window, not from the form. The fatal check after it
    // protects the searches that use the pointer.
    auto* feuille = trouver<FeuilleBas>(f.fenetre.get(), "FeuilleEchecInscription");
    ASSERT_NE(feuille, nullptr);
    EXPECT_NE(trouver<QLabel>(feuille, "texteErreur"), nullptr);   // the desktop layout shows the error
    QStringList details;
    // All detail lines share one object name, so they are collected as a list and not found one by
    // one.
    for (auto* l : feuille->findChildren<QLabel*>("detailEchec")) details.append(l->text());
    EXPECT_TRUE(details.contains("Téléphone : 243812345678"));
    EXPECT_TRUE(details.contains("Devise sélectionnée : FC"));
    // The summary repeats what the user entered, and the password must stay out of every line of
    // it.
    for (const auto& d : details) EXPECT_FALSE(d.contains("mdp-salon"));
    // After three failures no account data is stored, the form is still the current screen and it
    // accepts a new attempt.
    EXPECT_FALSE(prefs().contient("email"));
    EXPECT_EQ(f.route(), "RegisterWindows");
    EXPECT_FALSE(e->occupe());
}

TEST_F(Inscription, CodeAnnuleRienNEstEnregistre)
{
    Fenetre f(1200, 800);
    auto* e = new RegisterWindows;
    f.nav->push(e);
    remplir(e, "salon@x.cd");
    cliquer(e, "sEnregistrer");
    // No answer is forced here, so the demo server follows its own course and asks for a code.
    ASSERT_TRUE(attendreQue([&] { return dialogueCode() != nullptr; }));
    // The form counts as busy for as long as the dialog is open, which is what blocks a second
    // submission below.
    EXPECT_TRUE(e->occupe());
    // Enter on the form while the code dialog is on top does not submit again.
    QTest::keyClick(trouver<QLineEdit>(e, "email"), Qt::Key_Return);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/signup.php").size(), 1);
    auto* d = dialogueCode();
    // The masks keep the length of what they hide: 243812345678 has 12 digits and shows as nine
    // stars and 678, and the five letters of "salon" show as s and four stars.
    EXPECT_EQ(trouver<QLabel>(d, "messageEnvoi")->text(),
              "Code envoyé par WhatsApp au *********678 et par e-mail à s****@x.cd. Il est valable 15 minutes.\n\n"
              "C'est le MÊME code sur WhatsApp et par e-mail : utilisez celui que vous recevez en premier.\n"
              "Pas d'e-mail ? Regardez dans « Spam » ou « Indésirables ».");
    // A wrong code empties the field; the next six digits are sent again.
    const QString bon = serveur().dernierCode("salon@x.cd");
    // The wrong code must never equal the real one by chance: six zeros are used unless the real
    // code is exactly that, and then six ones.
    const QString faux = bon == "000000" ? "111111" : "000000";
    QTest::keyClicks(trouver<QLineEdit>(d, "code"), faux);
    // No button is pressed: the sixth digit starts the check. The wait asks for an error text as
    // well as an idle dialog, so it ends only once a refusal has been shown.
    ASSERT_TRUE(attendreQue([&] { return !d->occupe() && !trouver<QLabel>(d, "erreurCode")->text().isEmpty(); }));
    EXPECT_EQ(trouver<QLabel>(d, "erreurCode")->text(), "Code incorrect. Vérifiez le code reçu.");
    EXPECT_TRUE(trouver<QLineEdit>(d, "code")->text().isEmpty());
    // Six digits set through the accessibility layer are checked as typed ones.
    const auto avant = serveur().requetesVers(CodeInscriptionDialog::script).size();
    QAccessible::queryAccessibleInterface(trouver<QLineEdit>(d, "code"))->setText(QAccessible::Value, faux);
    // The error text left by the first attempt would look the same, so only a request count one
    // above the earlier one proves that the second code was sent.
    ASSERT_TRUE(attendreQue([&] { return !d->occupe() && serveur().requetesVers(CodeInscriptionDialog::script).size() == avant + 1; }));
    ASSERT_TRUE(attendreQue([&] { return trouver<QLineEdit>(d, "code")->text().isEmpty(); }));
    EXPECT_EQ(trouver<QLabel>(d, "erreurCode")->text(), "Code incorrect. Vérifiez le code reçu.");
    cliquer(d, "annuler");
    // Cancelling the dialog also ends the form's submission; until then the form would refuse
    // another try.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    EXPECT_FALSE(prefs().contient("email"));
    EXPECT_EQ(f.route(), "RegisterWindows");
}

// This fixture opens no database, since the dialog is built directly from a server answer and
// needs no form around it.
class DialogueCode : public ZoltTest {};

TEST_F(DialogueCode, EntiersEtTexteDEnvoi)
{
    // Whole numbers are accepted as text or as JSON numbers. A fraction, a word or a missing value
    // gives the fallback, here 60, while a negative number is returned as it is: -5 stays -5.
    EXPECT_EQ(CodeInscriptionDialog::_entier(QJsonValue("90"), 60), 90);
    EXPECT_EQ(CodeInscriptionDialog::_entier(QJsonValue(90.5), 60), 60);
    EXPECT_EQ(CodeInscriptionDialog::_entier(QJsonValue("quatre"), 60), 60);
    EXPECT_EQ(CodeInscriptionDialog::_entier(QJsonValue(), 60), 60);
    EXPECT_EQ(CodeInscriptionDialog::_entier(QJsonValue(-5), 60), -5);
    // Only the channels marked true are named, so the e-mail is left out. The validity may come as
    // text, here "10".
    EXPECT_EQ(CodeInscriptionDialog::_messageEnvoi({{"whatsapp", true}, {"email", false}, {"telephone_masque", "***678"}, {"expire_minutes", "10"}}),
              "Code envoyé par WhatsApp au ***678. Il est valable 10 minutes.");
    // The text "true" is not the boolean true, so no channel counts as used and the server's own
    // message is shown. With no message either, as in the next check, a fixed sentence takes its
    // place.
    EXPECT_EQ(CodeInscriptionDialog::_messageEnvoi({{"whatsapp", "true"}, {"message", "Vérifiez vos messages."}}), "Vérifiez vos messages.");
    EXPECT_EQ(CodeInscriptionDialog::_messageEnvoi({}), "Un code de vérification vous a été envoyé.");
}

TEST_F(DialogueCode, ComptesAReboursEtCollage)
{
    Fenetre f;
    auto* d = new CodeInscriptionDialog({{"ref", "R1"}, {"delai_renvoi", "90"}}, f.fenetre.get());
    d->show();
    // The delay came as the text "90" and starts the countdown at 90 seconds. The resend button
    // shows that number and stays disabled while it runs.
    EXPECT_EQ(d->secondesRestantes(), 90);
    auto* renvoyer = trouver<QPushButton>(d, "renvoyerCode");
    EXPECT_EQ(renvoyer->text(), "Renvoyer le code (90 s)");
    EXPECT_EQ(renvoyer->property("icone").toString(), "refresh");
    EXPECT_FALSE(renvoyer->isEnabled());
    delete d;

    d = new CodeInscriptionDialog({{"ref", "R1"}, {"delai_renvoi", 0}}, f.fenetre.get());
    d->show();
    // With a delay of 0 there is no countdown, so the button becomes available and its label loses
    // the seconds.
    ASSERT_TRUE(attendreQue([&] { return trouver<QPushButton>(d, "renvoyerCode")->isEnabled(); }));
    EXPECT_EQ(trouver<QPushButton>(d, "renvoyerCode")->text(), "Renvoyer le code");

    // Five digits in the clipboard: nothing to paste.
    QGuiApplication::clipboard()->setText("Votre code : 12 345");
    QTest::mouseClick(trouver<QAbstractButton>(d, "collerCode"), Qt::LeftButton);
    EXPECT_EQ(trouver<QLabel>(d, "erreurCode")->text(), "Aucun code à 6 chiffres dans le presse-papiers.");
    // Six digits split by a space among words: pasted and sent at once.
    QGuiApplication::clipboard()->setText("ZOLT : votre code est 123 4567 (valable 15 min)");
    QTest::mouseClick(trouver<QAbstractButton>(d, "collerCode"), Qt::LeftButton);
    // From "123 4567" the first six digits are taken across the space and the seventh is left out,
    // which gives 123456. The 15 of the validity plays no part.
    EXPECT_EQ(trouver<QLineEdit>(d, "code")->text(), "123456");
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers(CodeInscriptionDialog::script).isEmpty(); }));
    const auto envoi = serveur().requetesVers(CodeInscriptionDialog::script).first();
    EXPECT_EQ(envoi.champ("action"), "verifier");
    EXPECT_EQ(envoi.champ("code"), "123456");
    EXPECT_EQ(envoi.champ("ref"), "R1");
    ASSERT_TRUE(attendreQue([&] { return !d->occupe(); }));
    // The reference R1 was made up for this test and the demo server has no registration under it,
    // so even a well-formed code gets this refusal.
    EXPECT_EQ(trouver<QLabel>(d, "erreurCode")->text(), "Inscription introuvable ou expirée. Recommencez l'inscription.");
    delete d;
}

TEST_F(DialogueCode, RenvoiEtErreursDuServeur)
{
    Fenetre f;
    auto* d = new CodeInscriptionDialog({{"ref", "R1"}, {"delai_renvoi", 0}}, f.fenetre.get());
    d->show();
    // One row for each kind of bad answer: a refusal without a message, an HTTP error whose status
    // is quoted, valid JSON that is not an object, and a body that is not JSON at all.
    const struct {
        demo::Reponse reponse;
        QString erreur;
    } cas[] = {
        {demo::Reponse::json({{"status", "error"}, {"code", "attendre"}, {"attendre", 42}}), "Envoi impossible."},
        {demo::Reponse::erreur("x", 500), "Le serveur ne répond pas correctement (500). Réessayez."},
        {demo::Reponse::brut("[1, 2]", "application/json"), "Réponse inattendue du serveur. Réessayez."},
        {demo::Reponse::brut("<html>", "text/html"), "Pas de connexion au serveur. Vérifiez votre connexion internet, puis réessayez."},
    };
    for (const auto& c : cas) {
        serveur().forcer(CodeInscriptionDialog::script, c.reponse);
        // The first answer starts a countdown of 42 seconds, so each round clears what the
        // previous one left.
        d->_lancerMinuteur(0);
        attendre(d->_renvoyer());
        EXPECT_EQ(trouver<QLabel>(d, "erreurCode")->text(), c.erreur);
    }
    // The last three rows carry no delay, so the countdown stays at the 0 set at the start of the
    // round.
    EXPECT_EQ(d->secondesRestantes(), 0);
    serveur().forcer(CodeInscriptionDialog::script, demo::Reponse::json({{"status", "error"}, {"code", "attendre"}, {"attendre", 42}}));
    attendre(d->_renvoyer());
    // The server's refusal says how long to wait, and the dialog adopts that value for its
    // countdown.
    EXPECT_EQ(d->secondesRestantes(), 42);
    serveur().forcer(CodeInscriptionDialog::script,
                     demo::Reponse::json({{"status", "otp_envoye"}, {"email", true}, {"email_masque", "a***@x.cd"}, {"delai_renvoi", 30}}));
    d->_lancerMinuteur(0);
    attendre(d->_renvoyer());
    EXPECT_EQ(d->secondesRestantes(), 30);
    // Only the e-mail is marked as used, and the answer gives no validity, so the sentence falls
    // back to 15 minutes. The comparison covers only the start because hints may follow.
    EXPECT_TRUE(trouver<QLabel>(d, "messageEnvoi")->text().startsWith("Code envoyé par e-mail à a***@x.cd. Il est valable 15 minutes."));
    delete d;
}
}
}
