// The way into the parents' space: the answer classes of the parents' exchange, the tab of the
// help sheet, the children screen with its one-time code, and the stored sign-in.
#include "ecole/parent_apprenants_screen.h"
#include "ecole/parent_dashboard.h"
#include "ecole/parent_onglet.h"
#include "outils_parents.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace zolt::test {
namespace {

// Fixture for the tests of this group. It adds one wait function to what EspaceParent gives,
// because the helper struct EcranEnfants is not a fixture and has to be handed its way of waiting.
class AccesParent : public EspaceParent {
protected:
    // Wraps the wait with its default time limit, since a default argument is not part of a
    // function's type and would be lost in a plain std::function. The lambda captures nothing, so
    // it does not depend on the running test.
    const std::function<bool(const std::function<bool()>&)> attente = [](const std::function<bool()>& c) { return attendreQue(c); };
};

TEST_F(AccesParent, LesReponsesSeRangentEnTroisCas)
{
    struct Cas {
        const char* nom;
        bool arrivee;
        QByteArray corps;
        ReponseParent::Nature nature;
        QString message;
    };
    // The first three rows with a status show that only "success" at the top level is a success. A
    // JSON array parses but is not an object, so it counts as a refusal even though its element
    // says success. Braces inside an HTML page, or an object after other text, do not count as an
    // answer: nothing is searched for within the body.
    const std::vector<Cas> cas = {
        {"succès", true, R"({"status":"success","enfants":[]})", ReponseParent::Nature::Succes, {}},
        {"refus avec message", true, R"({"status":"error","message":"Numéro bloqué"})", ReponseParent::Nature::Refus, "Numéro bloqué"},
        {"refus sans message", true, R"({"status":"fail"})", ReponseParent::Nature::Refus, {}},
        {"message nul", true, R"({"status":"error","message":null})", ReponseParent::Nature::Refus, {}},
        {"tableau JSON", true, R"([{"status":"success"}])", ReponseParent::Nature::Refus, {}},
        {"page d'erreur avec accolade", true, "<html>Erreur {500}</html>", ReponseParent::Nature::Exception, {}},
        {"texte avant l'objet", true, "Notice: x {\"status\":\"success\"}", ReponseParent::Nature::Exception, {}},
        {"pas de réponse", false, {}, ReponseParent::Nature::Exception, {}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ReponseApi r;
        r.ok = c.arrivee;
        r.statutHttp = 500;   // the status code is never looked at
        r.corps = c.corps;
        const ReponseParent p = ParentApi::lire(r);
        EXPECT_EQ(p.nature, c.nature);
        EXPECT_EQ(p.message, c.message);
        // The first text stands in for a refusal that brings no message, the second for an answer
        // that never came or could not be read. "Numéro bloqué" passes through unchanged, while a
        // null message gives "Défaut.". The success row also gives "Défaut.", because its message
        // is empty.
        EXPECT_EQ(p.texteEchec("Défaut.", "Connexion."),
                  c.nature == ReponseParent::Nature::Exception ? QString("Connexion.") : c.message.isEmpty() ? QString("Défaut.") : c.message);
    }
}

// The tab inside the help sheet's place: what it accepts and what it opens.
struct OngletOuvert {
    Fenetre f;
    // Name of the last screen opened through a substitute; it stays empty as long as none was
    // opened, which is how the refusals are checked.
    QString ecranOuvert;
    QVariantMap arguments;
    // Counts the calls of the close callback rather than keeping a flag, so that closing twice
    // would show.
    int fermetures = 0;
    // Optional because they can only be built in the constructor body, once the recording function
    // exists. Declared after the window, they are destroyed before it.
    std::optional<SubstitutEcran> enfants, tableau;
    ParentTabView* onglet = nullptr;

    // Puts a calling page in the window, then the substitutes, then the tab. The substitutes come
    // before the tab so that nothing it opens can reach the real screens and their requests.
    OngletOuvert()
    {
        auto* ecran = new QWidget;
        ecran->setObjectName("Appelant");
        f.nav->push(ecran);
        // Makes a factory for a screen name. The name is captured by value since the factory runs
        // long after this constructor; the captured this means the struct has to stay where it was
        // built.
        auto noter = [this](const QString& nom) {
            return [this, nom](const QVariantMap& a) -> QWidget* {
                ecranOuvert = nom;
                arguments = a;
                auto* w = new QWidget;
                w->setObjectName(nom);
                return w;
            };
        };
        enfants.emplace("ParentApprenantsScreen", noter("ParentApprenantsScreen"));
        tableau.emplace("ParentDashboard", noter("ParentDashboard"));
        onglet = new ParentTabView([this] { ++fermetures; }, ecran, ecran);
        onglet->resize(420, 700);
        onglet->show();
    }
};

// Runs each entry through a fresh tab and checks both sides of the decision: a refusal shows its
// message and leaves the tab as it was, an accepted entry closes the tab and opens the children
// screen.
TEST_F(AccesParent, LOngletRefuseUnNumeroOuUnEmailInvalidesEtOuvreLesEnfantsSinon)
{
    struct Cas {
        const char* nom;
        bool email;
        QString saisie;
        QString message;          // the refusal, or empty when accepted
        QString telephone, adresse;   // what the children screen receives
    };
    // Digits are counted, not characters: "+81 234 567" is 11 characters long but holds 8 digits,
    // one short of the minimum of 9. Blanks at the ends are removed and those within a number are
    // kept, while a blank within an email refuses it. The entry not in use reaches the next screen
    // empty.
    const std::vector<Cas> cas = {
        {"8 chiffres avec plus et blancs", false, "+81 234 567", "Entrez un numéro de téléphone valide (min. 9 chiffres).", {}, {}},
        {"10 chiffres entourés d'espaces", false, "  081 234 5678  ", {}, "081 234 5678", ""},
        {"email sans point après @", true, "parent@ecole", "Entrez une adresse email valide.", {}, {}},
        {"email avec blanc", true, "par ent@ecole.cd", "Entrez une adresse email valide.", {}, {}},
        {"email valide", true, "  parent@ecole.cd ", {}, "", "parent@ecole.cd"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A new window for each row, so the close count starts at zero and a message from an
        // earlier row cannot satisfy this one.
        OngletOuvert o;
        // Loading also fills the telephone field from a stored sign-in, as the next test shows, so
        // the entry is typed only once that has ended.
        ASSERT_TRUE(attendreQue([&] { return o.onglet->charge(); }));
        if (c.email) cliquer(o.onglet, "modeEmail");
        EXPECT_EQ(o.onglet->modeEmail(), c.email);
        o.onglet->findChild<QLineEdit*>(c.email ? "_emailCtrl" : "_telCtrl")->setText(c.saisie);
        cliquer(o.onglet, "voirMesEnfants");
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(o.f.aAffiche(c.message)) << o.f.messages().join('|').toStdString();
            EXPECT_EQ(o.fermetures, 0);
            EXPECT_TRUE(o.ecranOuvert.isEmpty());
            continue;
        }
        EXPECT_EQ(o.fermetures, 1);
        EXPECT_EQ(o.f.route(), "ParentApprenantsScreen");
        EXPECT_EQ(o.arguments.value("telephone").toString(), c.telephone);
        EXPECT_EQ(o.arguments.value("email").toString(), c.adresse);
    }
    // The server was never asked: invalid input stays on the device.
    EXPECT_TRUE(appels("check_phone").isEmpty());
}

// A stored sign-in needs both halves, the number and the token. The test goes from number alone,
// to both, to choosing another number, and ends with a second tab that continues the sign-in.
TEST_F(AccesParent, UneConnexionEnregistreeSeContinueEtUnJetonVideNEnEstPasUne)
{
    // The number lies in the plain preferences and the token in the secret store, so either can be
    // there without the other.
    prefs().setString("parent_tel", "0990000001");
    {
        // A telephone without a token is no sign-in.
        OngletOuvert o;
        ASSERT_TRUE(attendreQue([&] { return o.onglet->charge(); }));
        EXPECT_FALSE(trouver(o.onglet, "connexionEnregistree")->isVisibleTo(o.onglet));
        EXPECT_TRUE(o.onglet->findChild<QLineEdit*>("_telCtrl")->text().isEmpty());
    }
    // The write is awaited before the next tab is built; that tab reads the store while loading
    // and might otherwise still find no token.
    attendre(Secrets::ecrire("parent_token", "jeton-1"));
    OngletOuvert o;
    ASSERT_TRUE(attendreQue([&] { return o.onglet->charge(); }));
    EXPECT_TRUE(trouver(o.onglet, "connexionEnregistree")->isVisibleTo(o.onglet));
    EXPECT_TRUE(textes(o.onglet).contains("Vous êtes déjà connecté avec le 0990000001."));
    EXPECT_EQ(o.onglet->findChild<QLineEdit*>("_telCtrl")->text(), "0990000001");
    // Choosing another number only hides the box. The number stays in the field for editing and
    // the stored sign-in is not erased, so giving up here does not sign the parent out.
    cliquer(o.onglet, "autreNumero");
    EXPECT_FALSE(trouver(o.onglet, "connexionEnregistree")->isVisibleTo(o.onglet));
    EXPECT_EQ(o.onglet->findChild<QLineEdit*>("_telCtrl")->text(), "0990000001");
    EXPECT_EQ(attendre(ParentApi::connexionEnregistree()), "0990000001");

    OngletOuvert suite;
    // Waits for the number itself and not just for the end of loading, because continuing passes
    // this number on to the dashboard.
    ASSERT_TRUE(attendreQue([&] { return !suite.onglet->savedTel().isEmpty(); }));
    cliquer(suite.onglet, "continuerConnexion");
    EXPECT_EQ(suite.fermetures, 1);
    EXPECT_EQ(suite.f.route(), "ParentDashboard");
    EXPECT_EQ(suite.arguments.value("telephone").toString(), "0990000001");
    // Continuing needs neither a look-up nor a code. The dashboard is a substitute here, so a
    // request found now would have come from the tab.
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_parent_mobile.php").isEmpty());
}

// The children screen of a telephone, driven to the code dialog.
struct EcranEnfants {
    Fenetre f{1366, 800};
    // Usable while the screen is in the navigator. The tests stop using it once the dashboard has
    // taken its place.
    ParentApprenantsScreen* ecran;
    // The blank page goes in first, so the depth is 2 with the children screen on top. It is still
    // 2 after sign-in only if the dashboard replaces that screen; a plain push would give 3.
    EcranEnfants(const QString& tel, const QString& email)
    {
        f.nav->push(new QWidget);
        ecran = new ParentApprenantsScreen(tel, email);
        f.nav->push(ecran);
    }
    // Clicks and waits until the dialog exists and is visible. The result of the wait is dropped,
    // so a dialog that never comes is returned as null and the callers test for that before using
    // it.
    QDialog* demanderCode(const std::function<bool(const std::function<bool()>&)>& attendreQue)
    {
        cliquer(ecran, "recevoirCode");
        attendreQue([&] { return ecran->dialogueCode() && ecran->dialogueCode()->isVisible(); });
        return ecran->dialogueCode();
    }
};

// Follows a whole sign-in by telephone: the look-up gives a count without names, a short code and
// a wrong code are turned away, and the right code stores the sign-in and opens the dashboard with
// the names.
TEST_F(AccesParent, AvantLeCodeSeulLeNombreDEnfantsPuisLeBonCodeOuvreLeTableauDeBord)
{
    // The first two learners belong to the number typed below in spite of the spellings: "+243 812
    // 345 678", "0812345678" and " 081 234 5678" share the digits 812345678. They also carry it in
    // different fields. The third has another number and must stay out of the count and the list.
    semerApprenant("M77", "000000000001", "Kabila", {{"tel_tutaire", "+243 812 345 678"}, {"tutaire", "Mama Kabila"}});
    semerApprenant("M77", "000000000002", "Lumumba", {{"tel_pere", "0812345678"}});
    semerApprenant("M77", "000000000003", "Autre", {{"tel_mere", "0999999999"}});
    EcranEnfants e(" 081 234 5678", {});
    ASSERT_TRUE(attendreQue([&] { return !e.ecran->loading(); }));
    EXPECT_TRUE(e.ecran->message().isEmpty()) << e.ecran->message().toStdString();
    EXPECT_EQ(e.ecran->nombreEnfants(), 2);
    const QStringList t = textes(e.ecran);
    EXPECT_TRUE(t.contains("2 enfant(s) lié(s) à ce numéro"));
    // No name before the code, on screen or in the answer.
    EXPECT_FALSE(t.join('|').contains("Kabila"));
    const auto recherche = appels("check_phone");
    ASSERT_EQ(recherche.size(), 1);
    EXPECT_EQ(recherche[0].champ("telephone"), "081 234 5678");
    // No sign-in exists yet, so the token field is left out altogether, not sent empty.
    EXPECT_FALSE(recherche[0].champs.contains("token"));
    EXPECT_EQ(e.ecran->findChild<QLineEdit*>("votreNumero")->text(), "081 234 5678");

    QDialog* d = e.demanderCode(attente);
    ASSERT_NE(d, nullptr);
    // The screen counts as sending for as long as the dialog is open, which keeps the button
    // disabled and prevents a second code from being asked for meanwhile.
    EXPECT_TRUE(e.ecran->sending());
    EXPECT_FALSE(e.ecran->findChild<QPushButton*>("recevoirCode")->isEnabled());
    const QString code = serveur().dernierCode("081 234 5678");
    ASSERT_EQ(code.size(), 6);
    // Three characters: nothing is sent.
    d->findChild<QLineEdit*>("code")->setText("123");
    QTest::mouseClick(d->findChild<QPushButton*>("seConnecter"), Qt::LeftButton);
    // There is no condition to wait for when nothing should happen, so a request sent by mistake
    // gets a moment to show up.
    patienter(50);
    EXPECT_TRUE(appels("verify_otp").isEmpty());
    // A wrong code keeps the dialog open with the server's message.
    d->findChild<QLineEdit*>("code")->setText(code.left(5) + QString::number((code.right(1).toInt() + 1) % 10));
    // The code typed here differs from the right one in its last digit only, with 9 turning into
    // 0, so it keeps its six characters and passes the length check.
    QTest::mouseClick(d->findChild<QPushButton*>("seConnecter"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return e.f.aAffiche("Code incorrect ou expiré."); }));
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(d->findChild<QPushButton*>("seConnecter")->isEnabled());
    // A wrong code leaves nothing stored, neither of the two halves of a sign-in.
    EXPECT_TRUE(attendre(ParentApi::connexionEnregistree()).isEmpty());

    d->findChild<QLineEdit*>("code")->setText(code);
    QTest::mouseClick(d->findChild<QPushButton*>("seConnecter"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return e.f.route() == "ParentDashboard"; }));
    // The number is kept as typed, without the outer blanks, while the token goes to the secret
    // store and leaves no trace in the preferences.
    EXPECT_EQ(prefs().texte("parent_tel"), "081 234 5678");
    EXPECT_FALSE(prefs().contient("parent_token"));
    EXPECT_EQ(attendre(ParentApi::jeton()), demo::dernierJetonParent(serveur(), "0812345678"));
    // Two empty strings would also be equal, so the comparison above proves a sign-in only
    // together with this check.
    EXPECT_FALSE(attendre(ParentApi::jeton()).isEmpty());
    // The dashboard replaced the children screen: back leads to the page below.
    EXPECT_EQ(e.f.nav->profondeur(), 2);

    // Signed in, the dashboard's reload names the token and lists the children by name.
    auto* tableau = qobject_cast<ParentDashboard*>(e.f.courant());
    ASSERT_NE(tableau, nullptr);
    ASSERT_TRUE(attendreQue([&] { return !tableau->loading(); }));
    const auto rechargement = appels("check_phone");
    // One look-up came from the children screen before the code and one from the dashboard after
    // it; only the second carries the token.
    ASSERT_EQ(rechargement.size(), 2);
    EXPECT_EQ(rechargement[1].champ("token"), attendre(ParentApi::jeton()));
    EXPECT_TRUE(textes(tableau).contains("Kabila Junior"));
    EXPECT_TRUE(textes(tableau).contains("Lumumba Junior"));
    EXPECT_FALSE(textes(tableau).contains("Autre Junior"));
    EXPECT_EQ(tableau->nomTuteur(), "Mama Kabila");
}

// By email the parent types no number, yet the later screens need one. It is taken from the
// learner's record and appears only once the code is verified.
TEST_F(AccesParent, ParEmailLaVerificationPorteLAdresseEtGardeLeTelephoneDeLaFiche)
{
    semerApprenant("M77", "000000000001", "Kabila", {{"email", "maman@ecole.cd"}, {"tel_mere", "0977 000 111"}});
    EcranEnfants e({}, "maman@ecole.cd");
    ASSERT_TRUE(attendreQue([&] { return !e.ecran->loading(); }));
    EXPECT_TRUE(e.ecran->message().isEmpty()) << e.ecran->message().toStdString();
    EXPECT_TRUE(textes(e.ecran).contains("Connexion gratuite : votre code sera envoyé par email à maman@ecole.cd."));
    QDialog* d = e.demanderCode(attente);
    ASSERT_NE(d, nullptr);
    // Neither the look-up nor the code request reveals the telephone.
    for (const auto& q : serveur().requetesVers("/zolt/mob/api_parent_mobile.php")) EXPECT_FALSE(q.champs.contains("telephone") && !q.champ("telephone").isEmpty());
    EXPECT_TRUE(d->findChild<QLabel*>("texteCode")->text() == "Saisissez le code reçu par email à maman@ecole.cd.");
    // The demo server keeps this code under the address, as the request named no telephone.
    d->findChild<QLineEdit*>("code")->setText(serveur().dernierCode("maman@ecole.cd"));
    QTest::mouseClick(d->findChild<QPushButton*>("seConnecter"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return e.f.route() == "ParentDashboard"; }));
    const auto verif = appels("verify_otp");
    ASSERT_EQ(verif.size(), 1);
    EXPECT_EQ(verif[0].champ("email"), "maman@ecole.cd");
    // Nobody typed this number, so it can only come from the learner's record. It becomes the
    // stored number and the one the dashboard works with.
    EXPECT_EQ(prefs().texte("parent_tel"), "0977 000 111");
    EXPECT_EQ(qobject_cast<ParentDashboard*>(e.f.courant())->telephone(), "0977 000 111");
}

TEST_F(AccesParent, LesEchecsDeLaRechercheDonnentLeurTexteEtRessayerRelance)
{
    // The value "no" counts as no telephone. The learner is found by the address but has no number
    // to sign in with, which is what the third row checks.
    semerApprenant("M77", "000000000001", "Kabila", {{"email", "sans.tel@ecole.cd"}, {"tel_tutaire", "no"}});
    struct Cas {
        const char* nom;
        QString tel, email;
        // When empty, the demo server answers from the seeded rows; otherwise this answer is given
        // in its place.
        std::optional<demo::Reponse> forcee;
        QString attendu;
    };
    // A refusal without a message gets a text that depends on the way in, by number or by email,
    // and a status such as "non" is a refusal too. An HTML page and a cut connection give the same
    // connection text.
    const std::vector<Cas> cas = {
        {"aucun enfant", "0811111111", {}, std::nullopt,
         "Aucun apprenant n'est lié à ce numéro. Vérifiez que c'est bien le numéro communiqué à l'école (tuteur, père ou mère)."},
        {"aucun enfant par email", {}, "x@y.cd", std::nullopt,
         "Aucun apprenant n'est lié à cet email. Vérifiez que c'est bien l'adresse communiquée à l'école."},
        {"email sans téléphone", {}, "sans.tel@ecole.cd", std::nullopt,
         "Aucun numéro de téléphone n'est associé à cet email dans la fiche de l'apprenant. Contactez l'école ou connectez-vous par téléphone."},
        {"refus sans message", "0811111111", {}, demo::Reponse::json({{"status", "error"}}), "Numéro non reconnu."},
        {"refus par email", {}, "x@y.cd", demo::Reponse::json({{"status", "non"}}), "Email non reconnu."},
        {"refus avec message", "0811111111", {}, demo::Reponse::erreur("Trop d'essais."), "Trop d'essais."},
        {"page d'erreur", "0811111111", {}, demo::Reponse::brut("<html>502</html>", "text/html", 502),
         "Connexion impossible. Vérifiez votre accès Internet."},
        {"coupure", "0811111111", {}, demo::Reponse::coupure(), "Connexion impossible. Vérifiez votre accès Internet."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Forced before the screen is built, because the screen starts its look-up without a
        // click.
        if (c.forcee) serveur().forcer("/zolt/mob/api_parent_mobile.php", *c.forcee);
        EcranEnfants e(c.tel, c.email);
        ASSERT_TRUE(attendreQue([&] { return !e.ecran->loading(); }, 30000));
        EXPECT_EQ(e.ecran->message(), c.attendu);
        EXPECT_TRUE(trouver<QLabel>(e.ecran, "messageErreur")->isVisible());
        EXPECT_EQ(trouver<QLabel>(e.ecran, "messageErreur")->text(), c.attendu);
        // Lifted before the retry, so that the second look-up reaches the seeded rows and ends
        // with the "no learner" text instead of the forced one.
        serveur().nePlusForcer("/zolt/mob/api_parent_mobile.php");
        if (c.forcee) {
            // "Réessayer" runs the look-up again, which now finds nothing.
            cliquer(e.ecran, "reessayer");
            ASSERT_TRUE(attendreQue([&] { return !e.ecran->loading(); }));
            EXPECT_NE(e.ecran->message(), c.attendu);
        }
    }
}

// A failed code request must not leave the screen locked: after a refusal, a cut connection and a
// cancelled dialog, the button can be used again.
TEST_F(AccesParent, UnEchecDeLaDemandeDeCodeSeSignaleEtLaisseRedemander)
{
    semerApprenant("M77", "000000000001", "Kabila", {{"tel_tutaire", "0812345678"}});
    EcranEnfants e("0812345678", {});
    ASSERT_TRUE(attendreQue([&] { return !e.ecran->loading(); }));
    // Forced only after the look-up has ended, so it is the code request that fails.
    serveur().forcer("/zolt/mob/api_parent_mobile.php", demo::Reponse::json({{"status", "error"}}));
    cliquer(e.ecran, "recevoirCode");
    ASSERT_TRUE(attendreQue([&] { return !e.ecran->sending(); }));
    EXPECT_TRUE(e.f.aAffiche("Échec de l'envoi du code."));
    EXPECT_EQ(e.ecran->dialogueCode(), nullptr);
    serveur().forcer("/zolt/mob/api_parent_mobile.php", demo::Reponse::coupure());
    cliquer(e.ecran, "recevoirCode");
    ASSERT_TRUE(attendreQue([&] { return !e.ecran->sending(); }, 30000));
    EXPECT_TRUE(e.f.aAffiche("Connexion impossible. Réessayez."));
    serveur().nePlusForcer("/zolt/mob/api_parent_mobile.php");
    // "Annuler" ends the dialog and a new code may be asked for.
    QDialog* d = e.demanderCode(attente);
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->findChild<QPushButton*>("annuler"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return !e.ecran->sending(); }));
    EXPECT_TRUE(e.ecran->findChild<QPushButton*>("recevoirCode")->isEnabled());
    // The refused request, the cut one and the one that opened the dialog; the server records
    // requests even when their answer is forced or cut.
    EXPECT_EQ(appels("request_otp").size(), 3);
}
}
}
