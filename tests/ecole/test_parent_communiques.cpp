// The school's communiqué publisher and what a parent reads of it, the parent's profile.
#include "components/interrupteur.h"
#include "ecole/communiques_ecole_screen.h"
#include "ecole/parent_communiques_screen.h"
#include "ecole/parent_dashboard.h"
#include "ecole/parent_profil_screen.h"
#include "outils_parents.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace zolt::test {
namespace {

// Fixture with one school, seen from both sides: the school's editor writes to one address of the
// demo server and the parents' screens read from another, over the same seeded rows.
class Communiques : public EspaceParent {
protected:
    void SetUp() override
    {
        // The base goes first, so that the preferences and rows below are laid on top of its start
        // state.
        EspaceParent::SetUp();
        // The editor is built without arguments and takes its school from these two preferences;
        // the S1 below comes back as id_suc in its create request.
        prefs().setString("idm", "M77");
        prefs().setString("idsuc", "S1");
        // Two of the three learners have a guardian's number, so the whole school counts 2. Class
        // C1 holds Kabila and Sans, but Sans has no number, so the class counts 1.
        semerApprenant("M77", "000000000001", "Kabila", {{"tel_tutaire", telParent}, {"section", "SEC1"}, {"classe", "C1"}});
        semerApprenant("M77", "000000000002", "Lumumba", {{"tel_pere", "0977000111"}, {"section", "SEC2"}, {"classe", "C9"}});
        semerApprenant("M77", "000000000003", "Sans", {{"section", "SEC1"}, {"classe", "C1"}});
    }

    // Keeps the order in which the server recorded the requests, which the tests rely on when they
    // take the second or the last one.
    QList<demo::Requete> appelsEcole(const QString& action)
    {
        QList<demo::Requete> r;
        for (const auto& q : serveur().requetesVers("/zolt/mob/api_communiques_ecole.php"))
            if (q.champ("action") == action) r << q;
        return r;
    }

    CommuniquesEcoleScreen* ouvrirEditeur(Fenetre& f)
    {
        auto* e = new CommuniquesEcoleScreen;
        f.nav->push(e);
        // An editor that has not yet begun its count is not counting either, so the wait also asks
        // that both first requests have been sent.
        attendreQue([&] { return !appelsEcole("count_destinataires").isEmpty() && !e->comptage() && !appelsEcole("list_communiques").isEmpty(); });
        return e;
    }

    // Waits for a publication to end, its reloads included.
    void publier(CommuniquesEcoleScreen* e, const QString& message)
    {
        e->findChild<QPlainTextEdit*>("message")->setPlainText(message);
        cliquer(e, "publier");
        // The result of the wait is dropped, so a publication that never ends shows in the checks
        // of the calling test.
        attendreQue([&] { return !e->publication(); }, 10000);
    }
};

// Takes one communiqué from the editor to its readers: counting the recipients, the checks before
// sending, the publication to one learner, then the list of that learner's parent and of another
// parent.
TEST_F(Communiques, LEcoleCompteSesDestinatairesPublieEtLeParentLeLit)
{
    Fenetre f(1366, 800);
    CommuniquesEcoleScreen* e = ouvrirEditeur(f);
    // The whole school: four empty targets; two guardians have a number.
    const auto compte = appelsEcole("count_destinataires");
    ASSERT_EQ(compte.size(), 1);
    for (const char* c : {"cible_section", "cible_optiona", "cible_classe", "cible_matricule"}) EXPECT_EQ(compte[0].champ(c), "") << c;
    EXPECT_EQ(e->nombreDestinataires(), 2);
    EXPECT_EQ(trouver<QLabel>(e, "destinataires")->text(), "2 destinataire(s)");
    // With nothing typed, the characters left equal the limit. Only the first 32 characters of the
    // label are compared, which covers both numbers.
    EXPECT_EQ(trouver<QLabel>(e, "caracteresRestants")->text().left(32), "SMS : 154 caractères max (154 re");

    // A class: one burst of changes, one count.
    e->cibleChoisie(QString("SEC1"), std::nullopt, std::nullopt);
    e->cibleChoisie(QString("SEC1"), std::nullopt, QString("C1"));
    // One count from the opening and one for the two changes above, which came too close together
    // to be counted apart.
    ASSERT_TRUE(attendreQue([&] { return appelsEcole("count_destinataires").size() == 2 && !e->comptage(); }));
    // Leaves time for a late second count; without this pause the check below could pass before
    // one is sent.
    patienter(600);
    EXPECT_EQ(appelsEcole("count_destinataires").size(), 2);
    // The single request carries the last choice, not the section alone.
    EXPECT_EQ(appelsEcole("count_destinataires")[1].champ("cible_classe"), "C1");
    EXPECT_EQ(e->nombreDestinataires(), 1);

    // Checks before sending.
    cliquer(e, "publier");
    // The message is checked before the target. Once a message is typed, the missing matricule is
    // the next thing asked for, and neither refusal sends anything.
    EXPECT_TRUE(f.aAffiche("Saisissez le message du communiqué."));
    cliquer(e, "modeApprenant");
    EXPECT_EQ(e->cibles(), (QStringList{"", "", "", ""}));   // the group codes went with the group mode
    e->findChild<QPlainTextEdit*>("message")->setPlainText("Réunion");
    cliquer(e, "publier");
    EXPECT_TRUE(f.aAffiche("Indiquez le matricule de l'apprenant."));
    EXPECT_TRUE(appelsEcole("create_communique").isEmpty());

    // One learner's guardians.
    saisir(e, "matricule", "000000000001");
    // The outer blanks of the title and of the message are there to be removed, as the request
    // below shows.
    trouver<QLineEdit>(e, "titre")->setText("  Réunion des parents  ");
    publier(e, "  Réunion samedi à 9 h.  ");
    const auto creation = appelsEcole("create_communique");
    ASSERT_EQ(creation.size(), 1);
    EXPECT_EQ(creation[0].champ("type"), "individuel");
    EXPECT_EQ(creation[0].champ("titre"), "Réunion des parents");
    EXPECT_EQ(creation[0].champ("message"), "Réunion samedi à 9 h.");
    // The SMS switch was not touched, so sending by SMS is what happens by default.
    EXPECT_EQ(creation[0].champ("send_sms"), "1");
    EXPECT_EQ(creation[0].champ("cible_matricule"), "000000000001");
    EXPECT_EQ(creation[0].champ("id_suc"), "S1");
    EXPECT_TRUE(f.aAffiche("Communiqué publié. SMS envoyé à 1 tuteur(s). · Notification envoyée à 1 parent(s).")) << f.messages().join('|').toStdString();
    EXPECT_TRUE(trouver<QLineEdit>(e, "titre")->text().isEmpty());
    EXPECT_TRUE(e->findChild<QPlainTextEdit*>("message")->toPlainText().isEmpty());
    // Title and message are cleared after a publication but the target stays, so another
    // communiqué for the same learner needs no new matricule.
    EXPECT_EQ(trouver<QLineEdit>(e, "matricule")->text(), "000000000001");
    ASSERT_EQ(e->publies().size(), 1);
    EXPECT_EQ(trouver<QLabel>(e, "tagSms")->text(), "SMS: 1");

    // The parent of that learner reads it; the other parent does not.
    connecter(telParent);
    auto* lecture = new ParentCommuniquesScreen(telParent, "M77", "Complexe Lumière");
    f.nav->push(lecture);
    ASSERT_TRUE(attendreQue([&] { return !lecture->loading(); }));
    ASSERT_EQ(lecture->communiques().size(), 1);
    EXPECT_EQ(trouver<QLabel>(lecture, "titreCommunique")->text(), "Réunion des parents");
    // The text is compared through the accessible name of the label, where it stands as it was
    // sent.
    EXPECT_EQ(trouver<QLabel>(lecture, "messageCommunique")->accessibleName(), "Réunion samedi à 9 h.");
    const auto lu = appels("get_communiques");
    ASSERT_EQ(lu.size(), 1);
    EXPECT_EQ(lu[0].champ("idm"), "M77");
    EXPECT_EQ(lu[0].champ("token"), attendre(ParentApi::jeton()));
    f.nav->pop();
    // Changes the stored sign-in before the next screen is built, since that screen loads with the
    // token it finds there.
    connecter("0977000111");
    auto* autre = new ParentCommuniquesScreen("0977000111", "M77", "Complexe Lumière");
    f.nav->push(autre);
    ASSERT_TRUE(attendreQue([&] { return !autre->loading(); }));
    // This parent's child is Lumumba, who was not the target. The result is an empty list with its
    // own notice, not an error.
    EXPECT_TRUE(autre->communiques().isEmpty());
    EXPECT_TRUE(trouver(autre, "aucunCommunique")->isVisible());
}

// Publishes without SMS, then tries to delete twice: cancelling sends no request, and a refusal by
// the server shows its reason and leaves the communiqué in the list.
TEST_F(Communiques, UneSuppressionAnnuleeNEnvoieRienEtUnRefusDitPourquoi)
{
    Fenetre f(1366, 800);
    CommuniquesEcoleScreen* e = ouvrirEditeur(f);
    trouver<Interrupteur>(e, "envoyerSms")->setChecked(false);
    publier(e, "Congé vendredi");
    EXPECT_EQ(appelsEcole("create_communique").last().champ("send_sms"), "0");
    ASSERT_EQ(e->publies().size(), 1);
    // Nothing was typed as title, so the editor's list shows a general word in its place. Without
    // SMS the tag is missing altogether instead of showing zero.
    EXPECT_EQ(trouver<QLabel>(e, "titreCommunique")->text(), "Communiqué");
    EXPECT_EQ(trouver<QLabel>(e, "tagSms"), nullptr);

    // Answers the confirmation dialog, which appears only some time after the click. A failed
    // assertion in here leaves the lambda only, so the test itself goes on.
    auto repondre = [&](const char* bouton) {
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialogueSuppressionCommunique") != nullptr; }));
        QTest::mouseClick(dialogue<QDialog>("dialogueSuppressionCommunique")->findChild<QPushButton*>(bouton), Qt::LeftButton);
    };
    cliquer(e, "supprimerCommunique");
    repondre("annuler");
    // Time for a delete request sent in spite of the cancellation to reach the server.
    patienter(100);
    EXPECT_TRUE(appelsEcole("delete_communique").isEmpty());

    // Replaces this one action only; the list and the other actions keep their normal answers.
    serveur().routeAction("/zolt/mob/api_communiques_ecole.php", "delete_communique", [](const demo::Requete&, demo::ServeurDemo&) {
        return demo::Reponse::erreur("Suppression réservée à l'auteur.");
    });
    cliquer(e, "supprimerCommunique");
    repondre("supprimer");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Suppression réservée à l'auteur."); }));
    EXPECT_EQ(e->publies().size(), 1);
}

// Checks what the parent's list shows when the answer is refused, incomplete or missing, and what
// fills in for a communiqué with gaps.
TEST_F(Communiques, LaListeDuParentDitSesEchecsEtSesTitresParDefaut)
{
    connecter(telParent);
    struct Cas {
        const char* nom;
        demo::Reponse reponse;
        QString erreur;
        int cartes;
    };
    // A success without data is no empty list but a failure, with the same text as a cut
    // connection. In the last row the title is a single blank, which counts as none: the school's
    // name takes its place, and no date label is made.
    const std::vector<Cas> cas = {
        {"refus", demo::Reponse::erreur("Accès refusé."), "Accès refusé.", 0},
        {"refus sans message", demo::Reponse::json({{"status", "non"}}), "Erreur.", 0},
        {"data absente", demo::Reponse::json({{"status", "success"}}), "Connexion impossible.", 0},
        {"coupure", demo::Reponse::coupure(), "Connexion impossible.", 0},
        {"sans titre ni date", demo::Reponse::json({{"status", "success"}, {"data", QJsonArray{QJsonObject{{"titre", " "}, {"message", "Bonjour"}}}}}), "", 1},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Set before the screen exists, because the screen loads as soon as it is opened.
        serveur().forcer("/zolt/mob/api_parent_mobile.php", c.reponse);
        Fenetre f(1366, 800);
        auto* s = new ParentCommuniquesScreen(telParent, "M77", "Complexe Lumière");
        f.nav->push(s);
        ASSERT_TRUE(attendreQue([&] { return !s->loading(); }, 30000));
        EXPECT_EQ(s->erreur(), c.erreur);
        EXPECT_EQ(s->findChildren<QFrame*>("carteCommunique").size(), c.cartes);
        if (c.cartes) {
            EXPECT_EQ(trouver<QLabel>(s, "titreCommunique")->text(), "Complexe Lumière");
            EXPECT_EQ(trouver<QLabel>(s, "dateCommunique"), nullptr);
        }
        serveur().nePlusForcer("/zolt/mob/api_parent_mobile.php");
    }
}

// Tries the profile with a blank name, then with a refusing server, then with a normal one. Only
// the last returns to the dashboard, which has to show the new name.
TEST_F(Communiques, LeProfilSEnregistreNettoyeEtLeTableauSuitLeNom)
{
    connecter(telParent);
    Fenetre f(1366, 800);
    auto* tableau = new ParentDashboard(telParent);
    f.nav->push(tableau);
    ASSERT_TRUE(attendreQue([&] { return !tableau->loading(); }));
    entreeMenu(tableau, "Menu", "Profil");
    auto* profil = qobject_cast<ParentProfilScreen*>(f.courant());
    ASSERT_NE(profil, nullptr);
    ASSERT_TRUE(attendreQue([&] { return !profil->loading(); }));
    EXPECT_EQ(trouver<QLineEdit>(profil, "telephoneTuteur")->text(), telParent);
    EXPECT_TRUE(trouver<QLineEdit>(profil, "telephoneTuteur")->isReadOnly());
    // Blanks alone count as no name and are refused on the device, as the missing request shows.
    trouver<QLineEdit>(profil, "nomTuteur")->setText("   ");
    cliquer(profil, "enregistrer");
    EXPECT_EQ(profil->statut(), "Veuillez saisir votre nom.");
    EXPECT_TRUE(appels("save_profil").isEmpty());
    // A refusal without a message falls back on the screen's own text, and the profile stays open
    // for another try.
    serveur().forcer("/zolt/mob/api_parent_mobile.php", demo::Reponse::json({{"status", "error"}}));
    trouver<QLineEdit>(profil, "nomTuteur")->setText("Maman Kabila");
    cliquer(profil, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return !profil->saving(); }));
    EXPECT_EQ(profil->statut(), "Enregistrement impossible.");
    serveur().nePlusForcer("/zolt/mob/api_parent_mobile.php");
    trouver<QLineEdit>(profil, "nomTuteur")->setText("  Maman Kabila ");
    trouver<QLineEdit>(profil, "emailTuteur")->setText("");
    cliquer(profil, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f.courant() == tableau; }));
    const auto envoi = appels("save_profil");
    // The refused attempt and the accepted one; the blank name was never sent. The second carries
    // the name without its outer blanks and an empty email, which is allowed.
    ASSERT_EQ(envoi.size(), 2);
    EXPECT_EQ(envoi[1].champ("nom"), "Maman Kabila");
    EXPECT_EQ(envoi[1].champ("email"), "");
    EXPECT_TRUE(f.aAffiche("Profil enregistré."));
    // Waits for the name and for the end of the reload together, as the dashboard reads its rows
    // again after the profile closes.
    ASSERT_TRUE(attendreQue([&] { return tableau->nomTuteur() == "Maman Kabila" && !tableau->loading(); }));
    EXPECT_EQ(trouver<QLabel>(tableau, "sousTitreEcran")->text(), "Espace Parent • Maman Kabila");
}
}
}
