// The administrator-password guard: its two settings, the dialog and the server's copy.
#include "pilotage_ecrans.h"
#include "plateforme/secrets.h"
#include "scripts_comptes.h"
#include "comptes/admin_guard.h"
#include "services/api_http.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QLabel>
#include <QTimer>

namespace zolt::test {
namespace {

class GardeAdmin : public ZoltTest {
protected:
    QString mdpAdmin() { return attendre(AdminGuard::mdpDepuis(prefs())); }
    // The switch is kept as a preference and the password as a secret. An empty optional erases
    // the secret, which is a different case from storing an empty string.
    void reglages(const QString& exiger, const std::optional<QString>& mdp)
    {
        prefs().setString("conditionner_suppression_commande", exiger);
        if (mdp) attendre(Secrets::ecrire("mdpadmin", *mdp));
        else attendre(Secrets::effacer("mdpadmin"));
    }
    static QDialog* dialogue() { return trouverPartout<QDialog>("DialogueAutorisationAdmin"); }
};

TEST_F(GardeAdmin, CopieDepuisLeCompte)
{
    // The rows run in order on one store, each starting from what the previous one left. Row 1
    // stores "Adm1", trimmed from "  Adm1 "; rows 2 to 4 bring a missing, "null" or blank
    // password, so "Adm1" stays. Row 5 takes mdp_admin as there is no mdpadmin, row 6 does so
    // because mdpadmin is an invalid variant, and in row 7 mdpadmin wins over mdp_admin. The empty
    // account of row 8 leaves "Prioritaire" in place but still sets the switch to "non".
    // Reordering the rows changes the expected values.
    const struct {
        QVariantMap compte;
        QString exigerAttendu;
        QString mdpAttendu;
    } cas[] = {
        {{{"exiger_mdp_suppression", "oui"}, {"mdpadmin", "  Adm1 "}}, "oui", "Adm1"},
        {{{"exiger_mdp_suppression", "1"}}, "non", "Adm1"},
        {{{"exiger_mdp_suppression", "null"}, {"mdpadmin", "null"}}, "non", "Adm1"},
        {{{"exiger_mdp_suppression", ""}, {"mdpadmin", "   "}}, "non", "Adm1"},
        {{{"mdp_admin", "Depuis-la-ligne"}}, "non", "Depuis-la-ligne"},
        {{{"mdpadmin", QVariant()}, {"mdp_admin", "Repli"}}, "non", "Repli"},
        {{{"mdpadmin", "Prioritaire"}, {"mdp_admin", "Ignore"}}, "non", "Prioritaire"},
        {{}, "non", "Prioritaire"},
    };
    for (const auto& c : cas) {
        attendre(AdminGuard::appliquerDepuisConnexion(prefs(), c.compte));
        EXPECT_EQ(prefs().texte("conditionner_suppression_commande"), c.exigerAttendu);
        EXPECT_EQ(mdpAdmin(), c.mdpAttendu);
    }
    EXPECT_FALSE(prefs().contient("mdpadmin"));   // never a preference
}

TEST_F(GardeAdmin, ActifSeulementAvecLeReglageEtUnMotDePasse)
{
    // The switch counts when it is exactly "oui": "OUI" leaves the guard off. The passwords "no",
    // "null" and "" are treated like an erased one, so a switch left on without a usable password
    // asks for nothing.
    const struct {
        QString exiger;
        std::optional<QString> mdp;
        bool actif;
    } cas[] = {{"oui", "Adm1", true}, {"oui", "no", false}, {"oui", "null", false}, {"oui", "", false},
               {"oui", std::nullopt, false}, {"non", "Adm1", false}, {"OUI", "Adm1", false}};
    for (const auto& c : cas) {
        reglages(c.exiger, c.mdp);
        EXPECT_EQ(attendre(AdminGuard::actif()), c.actif) << c.exiger.toStdString() << " " << c.mdp.value_or("<aucun>").toStdString();
    }
    // Off: no dialog, the action goes on.
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    reglages("oui", "no");
    EXPECT_TRUE(attendre(AdminGuard::autoriser(ecran, "modifier la quantité, le prix ou la remise d'une ligne du panier")));
    EXPECT_EQ(dialogue(), nullptr);
}

TEST_F(GardeAdmin, Correspondance)
{
    // The typed text is trimmed, then compared with its case: "  Adm1  " passes and "adm1" does
    // not. Matching either password is enough. An empty password matches nothing, so "" against
    // two empty ones is refused instead of being taken as equal.
    const struct {
        QString saisi, admin, utilisateur;
        bool attendu;
    } cas[] = {{"Adm1", "Adm1", "", true},     {"  Adm1  ", "Adm1", "", true}, {"adm1", "Adm1", "", false},
               {"Moi", "Adm1", "Moi", true},   {"", "", "", false},            {"   ", "Adm1", "", false},
               {"Moi", "", "Moi", true},       {"x", "", "", false}};
    for (const auto& c : cas) EXPECT_EQ(AdminGuard::_correspond(c.saisi, c.admin, c.utilisateur), c.attendu) << c.saisi.toStdString();
}

// Runs the action on the dialog as soon as it shows.
void quandDialogue(std::function<void(QDialog*)> action)
{
    // The tests wait on the guard's answer, so they cannot touch the dialog after making the call.
    // A timer ticking every 10 ms in the event loop does it for them, which means it has to be
    // armed before the call that opens the dialog.
    auto* minuterie = new QTimer;
    minuterie->setInterval(10);
    QObject::connect(minuterie, &QTimer::timeout, [minuterie, action] {
        auto* d = trouverPartout<QDialog>("DialogueAutorisationAdmin");
        if (!d || !d->isVisible()) return;
        // Stopped before the action, so that a tick arriving while the action handles events
        // cannot run it a second time. deleteLater is used because the timer is still inside its
        // own signal.
        minuterie->stop();
        minuterie->deleteLater();
        action(d);
    });
    minuterie->start();
}

// Answers the dialog once it shows: types the text, then Valider or Enter.
void repondre(const QString& texte, bool parEntree)
{
    // Text and flag are captured by value: the action runs long after repondre has returned.
    quandDialogue([texte, parEntree](QDialog* d) {
        auto* champ = trouver<QLineEdit>(d, "mdpAdmin");
        QTest::keyClicks(champ, texte);
        if (parEntree) QTest::keyClick(champ, Qt::Key_Return);
        else QTest::mouseClick(trouver<QAbstractButton>(d, "valider"), Qt::LeftButton);
    });
}

TEST_F(GardeAdmin, DialogueValiderEtEntree)
{
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    reglages("oui", "Adm1");
    // The role matters below: with "User", the stored "MonMdp" must be refused even though it is
    // the account's own password.
    prefs().setString("role", "User");
    attendre(Secrets::ecrire("password", "MonMdp"));

    // Enter with a wrong password: closed and refused, no message.
    repondre("faux", true);
    EXPECT_FALSE(attendre(AdminGuard::autoriser(ecran, "changer la date de la facture F-12")));
    EXPECT_FALSE(f.messages().contains("Mot de passe incorrect"));

    // Valider with a wrong password keeps the dialog open with the message; the right one passes.
    bool fini = false, resultat = false;
    // Started without waiting, so the test itself can answer the dialog twice. The lambda takes
    // its state as parameters and has no captures, because the temporary closure is gone once the
    // coroutine suspends, while parameters live in its frame. The two references stay valid as
    // fini and resultat last until the end of the test.
    executerEnBoucle([](QWidget* e, bool& f, bool& r) -> QCoro::Task<> {
        r = co_await AdminGuard::autoriser(e, "");
        f = true;
    }(ecran, fini, resultat), [](std::exception_ptr) {});
    ASSERT_TRUE(attendreQue([&] { return dialogue() && dialogue()->isVisible(); }));
    // An empty action text gives this general sentence.
    EXPECT_EQ(trouver<QLabel>(dialogue(), "raison")->text(), "Cette action exige le mot de passe Admin.");
    auto* champ = trouver<QLineEdit>(dialogue(), "mdpAdmin");
    QTest::keyClicks(champ, "MonMdp");   // a User's own password does not count
    QTest::mouseClick(trouver<QAbstractButton>(dialogue(), "valider"), Qt::LeftButton);
    EXPECT_TRUE(f.messages().contains("Mot de passe incorrect"));
    EXPECT_TRUE(dialogue()->isVisible());
    // setText replaces the refused "MonMdp" still in the field, where more key clicks would add to
    // it. The spaces around "Adm1" are trimmed before the comparison.
    champ->setText(" Adm1 ");
    QTest::mouseClick(trouver<QAbstractButton>(dialogue(), "valider"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_TRUE(resultat);
}

TEST_F(GardeAdmin, UnAdminPeutDonnerSonPropreMotDePasse)
{
    Fenetre f;
    auto* ecran = new QWidget;
    f.nav->push(ecran);
    attendre(Secrets::ecrire("password", "MonMdp"));
    // With no administrator password stored, the account's own password is the one left that could
    // pass, so the role alone decides: the same "MonMdp" gives true for "Admin" and false for
    // "User".
    reglages("non", std::nullopt);
    for (const QString role : {"Admin", "User"}) {
        prefs().setString("role", role);
        repondre("MonMdp", true);
        // verifier asks whatever the switch says, even with no administrator password.
        EXPECT_EQ(attendre(AdminGuard::verifier(ecran, "modifier ou retirer une ligne du panier")), role == "Admin") << role.toStdString();
    }
    // Annuler refuses.
    quandDialogue([](QDialog* d) { QTest::mouseClick(trouver<QAbstractButton>(d, "annuler"), Qt::LeftButton); });
    EXPECT_FALSE(attendre(AdminGuard::verifier(ecran, "x")));
}

TEST_F(GardeAdmin, EcranDisparuRefuse)
{
    reglages("oui", "Adm1");
    // The QPointer turns null when the widget is deleted. The guard is on at this point, so the
    // refusal has to come from the missing screen, before a dialog is built on it.
    QPointer<QWidget> ecran = new QWidget;
    delete ecran.data();
    EXPECT_FALSE(attendre(AdminGuard::autoriser(ecran, "x")));
    EXPECT_EQ(dialogue(), nullptr);
}

TEST_F(GardeAdmin, EnregistrerGardeLeReglageLocalEtInformeLeServeur)
{
    demo::comptes::creer(serveur(), {{"nom", "A"}, {"email", "a@x.cd"}, {"entreprise", "E"}, {"secteur", "PME"}}, "mdp-a");
    // The device takes the id the server gave the account, with the same email and password, so
    // both sides speak of one account.
    const QString idm = serveur().stockage().query("SELECT idm FROM comptes").first().value("idm").toString();
    prefs().setString("idm", idm);
    prefs().setString("email", "a@x.cd");
    attendre(Secrets::ecrire("password", "mdp-a"));
    EXPECT_TRUE(attendre(AdminGuard::enregistrer(true, "  Adm-9 ")));
    EXPECT_EQ(prefs().texte("conditionner_suppression_commande"), "oui");
    EXPECT_EQ(mdpAdmin(), "Adm-9");
    // The password travels trimmed, as it is stored locally: "  Adm-9 " leaves as "Adm-9". The
    // switch is sent as "oui", not as a boolean.
    const auto envoye = serveur().requetesVers("/zolt/mob/api_securite_admin.php").last();
    EXPECT_EQ(envoye.champ("mdpadmin"), "Adm-9");
    EXPECT_EQ(envoye.champ("exiger"), "oui");
    // A second device gets both with its sign-in.
    const ReponseApi r = attendre(ApiHttp::instance().post("/zolt/mob/signin.php", {{"email", "a@x.cd"}, {"mdp", "mdp-a"}}));
    EXPECT_EQ(r.json.value("mdpadmin").toString(), "Adm-9");
    EXPECT_EQ(r.json.value("exiger_mdp_suppression").toString(), "oui");

    // Without the server the device keeps the new setting and answers false.
    serveur().arreter();
    // The local write is not undone, so false here means that the server was not told, not that
    // nothing changed.
    EXPECT_FALSE(attendre(AdminGuard::enregistrer(false, "Adm-10")));
    EXPECT_EQ(prefs().texte("conditionner_suppression_commande"), "non");
    EXPECT_EQ(mdpAdmin(), "Adm-10");
}
}
}
