// The users screen driven through its widgets against the demo server, in both data modes:
// an administrator adds a user, gives it a role and rights, finds it again after a restart,
// imports, exports and deletes users; passwords stay hashes everywhere.
#include <QJsonArray>
#include "components/vue_web.h"
#include "components/whatsapp_phone_field.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include "utilisateurs/horaires_service_screen.h"
#include "marchand_de_test.h"
#include "verif_icones.h"
#include "scripts_utilisateurs.h"
#include "services/mot_de_passe.h"
#include "services/preferences_service.h"
#include "utilisateurs/utilisateurs_service.h"
#include "utilisateurs/user_form.h"
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>

namespace zolt::test {
namespace {

// The fixture holds the test's window and the steps the cases share: open the screen, fill and
// save the form, then read the stored rows back. The form helpers go through the widgets and wait
// on the screen's state, while ligneLogin and ligneServeur read the device table and the demo
// server directly, so a test can compare what is shown with what is stored. An ASSERT inside a
// void helper leaves just that helper: the failure is recorded and the calling test runs on.
class Utilisateurs : public AvecMarchand {
protected:
    // Replacing or resetting this ends the previous window, so a screen pointer obtained from it
    // must be fetched again afterwards; the tests reassign e for that reason.
    std::unique_ptr<Fenetre> f;

    // A value is returned, so EXPECT is used here: the ASSERT macros need a void function. After a
    // timeout the screen is still returned, with the failure recorded.
    GestionUtilisateursScreen* ouvrirEcran(int largeur = 1200)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new GestionUtilisateursScreen;
        f->nav->push(e);
        // Loading is asynchronous. Rows put in the table before this call belong to the first
        // load; a test that adds rows later and wants their cards calls _fetchUsers itself.
        EXPECT_TRUE(attendreQue([e] { return !e->etat().loading; }, 20000));
        return e;
    }

    // Called before redemarrer, so that no screen from before the restart is still alive when the
    // data is read again.
    void fermerEcran() { f.reset(); }

    // Returns null, with a failure recorded, when no form is open; callers check the pointer
    // before using it.
    UserForm* formulaireOuvert(GestionUtilisateursScreen* e)
    {
        UserForm* form = e->formulaire();
        EXPECT_NE(form, nullptr);
        if (form) EXPECT_TRUE(form->feuille()->isVisible());
        return form;
    }

    // The number is typed key by key so that the field's own input handling runs as it does for a
    // user. An empty number just clears the field.
    void saisirTelephone(UserForm* form, const QString& numero)
    {
        auto* tel = trouver<WhatsappPhoneField>(form, "telephone");
        ASSERT_NE(tel, nullptr);
        tel->champ()->clear();
        QTest::keyClicks(tel->champ(), numero);
    }

    // Fills the addition form and saves it; returns when the sheet has closed or a message came.
    void ajouter(GestionUtilisateursScreen* e, const QString& nom, const QString& email, const QString& mdp, const QString& role,
                 const QString& tel = {})
    {
        cliquer(e, "ajouterUtilisateur");
        UserForm* form = formulaireOuvert(e);
        ASSERT_NE(form, nullptr);
        // Rights are set by editing an existing user, so a new one starts with the table's
        // defaults.
        EXPECT_TRUE(form->findChildren<QCheckBox*>().isEmpty()) << "une addition ne montre aucune permission";
        saisir(form, "nom", nom);
        choisir(form, "civilite", "Mme");
        saisir(form, "email", email);
        saisir(form, "motDePasse", mdp);
        // Without a number the field is left untouched, which lets a test add a user who has no
        // phone.
        if (!tel.isEmpty()) saisirTelephone(form, tel);
        choisir(form, "role", role);
        // A QPointer becomes null when the form is destroyed, so the waits below can detect the
        // closing without touching a deleted object.
        QPointer<UserForm> garde(form);
        cliquer(form, "enregistrer");
        // This first wait ends on any message, success or refusal. The second one requires the
        // form to be gone, and prints the messages if it is not, so a refused save fails with its
        // reason.
        ASSERT_TRUE(attendreQue([&] { return !garde || f->messages().size() > 0; }, 20000));
        ASSERT_TRUE(attendreQue([&] { return !garde; }, 20000)) << f->messages().join(" | ").toStdString();
        // Saving starts a reload of the list; a card looked up before it ends could be missing.
        ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }, 20000));
    }

    // The name is built from the e-mail exactly as stored, capitals and blanks included. Null
    // means that no such card is shown, which the deletion test waits for.
    QFrame* carte(GestionUtilisateursScreen* e, const QString& email) { return trouverAffiche<QFrame>(e, "carte_" + email); }

    // Opens the form through the card's own menu, as a user would, and returns null when the card
    // is missing.
    UserForm* modifier(GestionUtilisateursScreen* e, const QString& email)
    {
        QFrame* c = carte(e, email);
        EXPECT_NE(c, nullptr) << email.toStdString();
        if (!c) return nullptr;
        entreeMenu(c, "actionsUtilisateur", "modifier");
        return formulaireOuvert(e);
    }

    // For saves that must succeed: it waits for the form to disappear. Tests that expect a refusal
    // click the button themselves, because the sheet then stays open.
    void enregistrer(GestionUtilisateursScreen* e, UserForm* form)
    {
        QPointer<UserForm> garde(form);
        cliquer(form, "enregistrer");
        ASSERT_TRUE(attendreQue([&] { return !garde; }, 20000)) << f->messages().join(" | ").toStdString();
        ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }, 20000));
    }

    // Searches the whole table, whatever the merchant. With no match it returns an empty map whose
    // values all read as null, so a null password proves something only beside a check that the
    // row exists.
    QVariantMap ligneLogin(const QString& email)
    {
        const auto l = bdd().rawQuery("SELECT * FROM login WHERE email = ?", {email});
        return l.isEmpty() ? QVariantMap() : l.first();
    }

    // Reads the demo server's own record, to check what really arrived there and not just what was
    // sent.
    QVariantMap ligneServeur(const QString& email)
    {
        return demo::utilisateurs::fiche(serveur(), email);
    }
};

// Follows one user through local mode: addition, change of role, rights and password, then a
// restart after which the cards and the form must show the same values.
TEST_F(Utilisateurs, LocalAjoutRoleEtPermissionsRetrouvesApresRedemarrage)
{
    auto* e = ouvrirEcran();
    EXPECT_EQ(trouver<QLabel>(e, "modeDonnees")->text(), "Local");
    EXPECT_EQ(iconeDe(trouver<QLabel>(e, "iconeModeDonnees")), "storage");
    ajouter(e, "Ilunga Sarah", "sarah@boutique.cd", "S3cret-Sarah", "Appro", "0991234567");
    EXPECT_TRUE(f->aAffiche("Utilisateur ajouté avec succès"));
    ASSERT_NE(carte(e, "sarah@boutique.cd"), nullptr);

    // Only a salted hash of the password is kept; the clear column stays empty.
    QVariantMap l = ligneLogin("sarah@boutique.cd");
    EXPECT_EQ(l.value("role").toString(), "Appro");
    EXPECT_EQ(l.value("idm").toString(), idm);
    EXPECT_EQ(l.value("idsuc").toString(), idsuc);
    EXPECT_EQ(l.value("civilite").toString(), "Mme");
    // The number typed as 0991234567 is stored in international form: the leading 0 gives way to
    // 243, with no plus sign.
    EXPECT_EQ(l.value("tel_agent").toString(), "243991234567");
    // The addition form offered no switch, so this value is a default.
    EXPECT_EQ(l.value("faire_vente").toString(), "oui");
    EXPECT_TRUE(l.value("password").isNull());
    // The hash is salted, so hashing the same password again would not give the same text; it has
    // to be checked with verifier.
    EXPECT_TRUE(MotDePasse::verifier("S3cret-Sarah", l.value("mdp").toString()));
    // The row went to the server without any clear password field, with its hash.
    QJsonArray envoi = dernierEnvoi();
    ASSERT_EQ(envoi.size(), 1);
    EXPECT_FALSE(envoi[0].toObject().contains("password"));
    // Searching the whole serialized text catches the password under whatever key it might be
    // sent.
    EXPECT_FALSE(QJsonDocument(envoi).toJson().contains("S3cret-Sarah"));
    // With a salted hash, equal texts mean that the server received the device's hash itself and
    // did not compute another.
    EXPECT_EQ(ligneServeur("sarah@boutique.cd").value("mdp").toString(), l.value("mdp").toString());

    // The rights: the 20 general switches, with their defaults, then changed.
    UserForm* form = modifier(e, "sarah@boutique.cd");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChildren<QCheckBox*>().size(), 20);
    EXPECT_TRUE(trouver<QCheckBox>(form, "faire_vente")->isChecked());
    EXPECT_FALSE(trouver<QCheckBox>(form, "modifier_vente")->isChecked());
    EXPECT_EQ(trouver<QCheckBox>(form, "acces_caisse")->accessibleName(), "Accès à la caisse (Dépenses, Entrées, Solde)");
    // Two switches go on and one goes off, so both stored values, oui and non, are checked after
    // the save.
    trouver<QCheckBox>(form, "modifier_vente")->setChecked(true);
    trouver<QCheckBox>(form, "acces_caisse")->setChecked(true);
    trouver<QCheckBox>(form, "faire_vente")->setChecked(false);
    // The list shows a longer label than the value it stores: the row below holds PRESENCE,
    // without the part in brackets.
    choisir(form, "role", "PRESENCE (pointage)");
    saisir(form, "motDePasse", "N0uveau-Sarah");
    enregistrer(e, form);
    EXPECT_TRUE(f->aAffiche("Utilisateur modifié avec succès"));
    // The map is a copy made at reading time, so the row must be read again after each save.
    l = ligneLogin("sarah@boutique.cd");
    EXPECT_EQ(l.value("role").toString(), "PRESENCE");
    EXPECT_EQ(l.value("modifier_vente").toString(), "oui");
    EXPECT_EQ(l.value("acces_caisse").toString(), "oui");
    EXPECT_EQ(l.value("faire_vente").toString(), "non");
    EXPECT_TRUE(l.value("password").isNull());
    EXPECT_TRUE(MotDePasse::verifier("N0uveau-Sarah", l.value("mdp").toString()));
    envoi = dernierEnvoi();
    ASSERT_EQ(envoi.size(), 1);
    EXPECT_FALSE(envoi[0].toObject().contains("password"));
    EXPECT_FALSE(QJsonDocument(envoi).toJson().contains("N0uveau-Sarah"));
    EXPECT_EQ(ligneServeur("sarah@boutique.cd").value("modifier_vente").toString(), "oui");

    fermerEcran();
    redemarrer();
    e = ouvrirEcran();
    ASSERT_NE(carte(e, "sarah@boutique.cd"), nullptr);
    EXPECT_EQ(trouver<QLabel>(carte(e, "sarah@boutique.cd"), "role")->text(), "PRESENCE");
    EXPECT_EQ(iconeDe(trouver<QLabel>(carte(e, "sarah@boutique.cd"), "role")), "person");
    // Cards and form draw their icons from the icon font, with no text symbol left.
    EXPECT_EQ(glyphesRestants(e), QStringList());
    // The minimum count keeps the empty list of defects below from passing on a screen where no
    // icon was examined.
    EXPECT_GE(bilanIcones(e).vues, 8);
    EXPECT_EQ(bilanIcones(e).defauts, QStringList());
    form = modifier(e, "sarah@boutique.cd");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(glyphesRestants(form), QStringList());
    EXPECT_GE(bilanIcones(form).vues, 5);
    EXPECT_EQ(bilanIcones(form).defauts, QStringList());
    EXPECT_TRUE(trouver<QCheckBox>(form, "modifier_vente")->isChecked());
    EXPECT_TRUE(trouver<QCheckBox>(form, "acces_caisse")->isChecked());
    EXPECT_FALSE(trouver<QCheckBox>(form, "faire_vente")->isChecked());
    // The stored value is in the item's data; currentText would give the label with its bracketed
    // part.
    EXPECT_EQ(trouver<QComboBox>(form, "role")->currentData().toString(), "PRESENCE");
    EXPECT_EQ(trouver<QComboBox>(form, "civilite")->currentText(), "Mme");
}

// Online mode writes to the server and keeps a copy in the local table. The test checks after each
// save which values reach both sides and which stay on the server.
TEST_F(Utilisateurs, EnLigneAjoutPermissionsEtCopieLocale)
{
    // Both preferences are set before the screen is opened, so that its first load already runs in
    // online mode.
    prefs().setString("internet_only", "oui");
    prefs().setString("secteur", "EPARGNE A LA CARTE");
    auto* e = ouvrirEcran();
    EXPECT_EQ(trouver<QLabel>(e, "modeDonnees")->text(), "En ligne");
    EXPECT_EQ(iconeDe(trouver<QLabel>(e, "iconeModeDonnees")), "cloud");
    // The administrator's own account is listed by the server.
    ASSERT_NE(carte(e, "kasa@boutique.cd"), nullptr);
    ASSERT_EQ(e->etat().branches.size(), 1);

    ajouter(e, "Mbala Jo", "jo@boutique.cd", "Jo-Pass-1", "User");
    QVariantMap s = ligneServeur("jo@boutique.cd");
    ASSERT_FALSE(s.isEmpty());
    // The branch is called id_suc on the server and idsuc in the local table; both must hold the
    // administrator's current branch.
    EXPECT_EQ(s.value("id_suc").toString(), idsuc);
    EXPECT_TRUE(MotDePasse::verifier("Jo-Pass-1", s.value("mdp").toString()));
    // The local copy keeps the server's number for the new user, the password only as a hash,
    // and the table's default rights.
    QVariantMap l = ligneLogin("jo@boutique.cd");
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l.value("id_enligne").toString(), s.value("id").toString());
    // Without this check, two missing numbers would compare as equal above and hide a lost link
    // between the copy and the server's row.
    EXPECT_FALSE(l.value("id_enligne").toString().isEmpty());
    EXPECT_EQ(l.value("idsuc").toString(), idsuc);
    EXPECT_TRUE(MotDePasse::verifier("Jo-Pass-1", l.value("mdp").toString()));
    EXPECT_TRUE(l.value("password").isNull());
    EXPECT_EQ(l.value("ec_retrait").toString(), "oui");

    UserForm* form = modifier(e, "jo@boutique.cd");
    ASSERT_NE(form, nullptr);
    // These are the 20 general switches of the local test plus 12 more, ec_retrait and
    // ec_supprimer_membre among them.
    EXPECT_EQ(form->findChildren<QCheckBox*>().size(), 32);
    EXPECT_TRUE(trouver<QCheckBox>(form, "ec_retrait")->isChecked());
    EXPECT_FALSE(trouver<QCheckBox>(form, "ec_supprimer_membre")->isChecked());
    EXPECT_NE(trouver<QComboBox>(form, "succursale"), nullptr);
    // One right of each kind is changed: ec_retrait must reach the server alone, while
    // supprimer_vente, a general right, must reach the local copy too.
    trouver<QCheckBox>(form, "ec_retrait")->setChecked(false);
    trouver<QCheckBox>(form, "supprimer_vente")->setChecked(true);
    enregistrer(e, form);
    s = ligneServeur("jo@boutique.cd");
    EXPECT_EQ(s.value("ec_retrait").toString(), "non");
    EXPECT_EQ(s.value("supprimer_vente").toString(), "oui");
    EXPECT_TRUE(MotDePasse::verifier("Jo-Pass-1", s.value("mdp").toString())) << "un mot de passe vide garde l'ancien";

    // The local copy gets the 20 general rights only, and keeps its password (none was typed).
    l = ligneLogin("jo@boutique.cd");
    ASSERT_FALSE(l.isEmpty());
    EXPECT_EQ(l.value("supprimer_vente").toString(), "oui");
    // The server now says non for this right while the copy still has its default oui, which shows
    // that the switch was not copied.
    EXPECT_EQ(l.value("ec_retrait").toString(), "oui");
    EXPECT_EQ(l.value("id_enligne").toString(), s.value("id").toString());
    EXPECT_TRUE(MotDePasse::verifier("Jo-Pass-1", l.value("mdp").toString()));
    EXPECT_TRUE(l.value("password").isNull());

    // A new password reaches the copy only as a hash.
    form = modifier(e, "jo@boutique.cd");
    ASSERT_NE(form, nullptr);
    saisir(form, "motDePasse", "Jo-Pass-2");
    enregistrer(e, form);
    l = ligneLogin("jo@boutique.cd");
    EXPECT_TRUE(MotDePasse::verifier("Jo-Pass-2", l.value("mdp").toString()));
    EXPECT_TRUE(l.value("password").isNull());
    EXPECT_TRUE(MotDePasse::verifier("Jo-Pass-2", ligneServeur("jo@boutique.cd").value("mdp").toString()));

    fermerEcran();
    redemarrer();
    e = ouvrirEcran();
    ASSERT_NE(carte(e, "jo@boutique.cd"), nullptr);
    // The card shows the branch's name, although the row holds its number.
    EXPECT_EQ(trouver<QLabel>(carte(e, "jo@boutique.cd"), "succursale")->text(), "Principale");
    EXPECT_EQ(iconeDe(trouver<QLabel>(carte(e, "jo@boutique.cd"), "succursale")), "store");
}

// Each refusal must leave the sheet open with its content, and a refused edit must leave the
// stored row as it was.
TEST_F(Utilisateurs, SaisiesRefuseesSansRienPerdre)
{
    auto* e = ouvrirEcran();
    struct Cas {
        QString nom, email, mdp, tel, sms, message;
    };
    // Each row breaks a single rule and keeps the other required values valid, so the message can
    // come from that rule alone. Values made of blanks count as empty, for the e-mail and for the
    // password.
    const Cas cas[] = {
        {"", "a@b.cd", "x", "", "", "Nom et email sont obligatoires"},
        {"Ami", "   ", "x", "", "", "Nom et email sont obligatoires"},
        {"Ami", "a@b.cd", "  ", "", "", "Mot de passe obligatoire"},
        {"Ami", "a@b.cd", "x", "123", "", "Numéro de téléphone invalide (format WhatsApp attendu)."},
    };
    for (const auto& c : cas) {
        cliquer(e, "ajouterUtilisateur");
        UserForm* form = formulaireOuvert(e);
        ASSERT_NE(form, nullptr);
        saisir(form, "nom", c.nom);
        saisir(form, "email", c.email);
        saisir(form, "motDePasse", c.mdp);
        saisirTelephone(form, c.tel);
        patienter(20);
        // Messages accumulate and the first two cases expect the same text, so the count must
        // grow; looking for the text alone would succeed on the earlier message.
        const qsizetype avant = f->messages().count(c.message);
        cliquer(form, "enregistrer");
        ASSERT_TRUE(attendreQue([&] { return f->messages().count(c.message) > avant; })) << c.message.toStdString();
        // The sheet stays open with what was typed.
        EXPECT_TRUE(form->feuille()->isVisible());
        EXPECT_EQ(trouver<QLineEdit>(form, "nom")->text(), c.nom);
        // The sheet is closed, and the event loop given a moment, before the next round clicks the
        // add button again.
        form->fermer();
        patienter(20);
    }
    // White space cannot be typed in the sender name; a stored one with a blank blocks the save.
    cliquer(e, "ajouterUtilisateur");
    UserForm* form = formulaireOuvert(e);
    saisir(form, "smsSender", "MA BOUTIQUE KASA");
    // Without its blanks the text has 14 characters, MABOUTIQUEKASA, and the field keeps the first
    // 11.
    EXPECT_EQ(trouver<QLineEdit>(form, "smsSender")->text(), "MABOUTIQUEK");
    form->fermer();
    patienter(20);

    // The row is written straight to the table because the field would drop the blank. The name
    // has exactly 11 characters, so its length is allowed and the blank is the sole cause of the
    // refusal.
    bdd().insert("login", {{"nom", "Sms"}, {"email", "sms@b.cd"}, {"idm", idm}, {"role", "User"}, {"sms_sendername", "MA BOUTIQUE"}});
    // The screen was loaded before this row existed, so the list has to be read again for its card
    // to appear.
    e->etat()._fetchUsers();
    ASSERT_TRUE(attendreQue([&] { return carte(e, "sms@b.cd") != nullptr; }));
    form = modifier(e, "sms@b.cd");
    ASSERT_NE(form, nullptr);
    cliquer(form, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Nom expéditeur SMS : 11 caractères max, sans espace."); }));
    EXPECT_TRUE(form->feuille()->isVisible());
    EXPECT_EQ(ligneLogin("sms@b.cd").value("sms_sendername").toString(), "MA BOUTIQUE");
}

// _verifierUnicite is called directly first, then through the form. It gives a message when the
// e-mail or number is taken and an empty optional when nothing opposes the save.
TEST_F(Utilisateurs, UniciteLocaleEtServeur)
{
    ouvrirEcran();
    // Another merchant's account stored on this device still holds its e-mail and number.
    bdd().insert("login", {{"nom", "Autre"}, {"email", "pris@x.cd"}, {"idm", "999"}, {"tel_agent", "+243 99-111 2233"}});
    GestionUtilisateursScreenState& etat = qobject_cast<GestionUtilisateursScreen*>(f->courant())->etat();
    // This ending belongs to a creation. When a user id is passed, the message says instead that
    // no change was saved.
    const QString creation = "Aucun utilisateur n'a été créé.";
    EXPECT_EQ(attendre(etat._verifierUnicite("", "pris@x.cd")).value_or(""),
              "Cette adresse email est déjà utilisée par un autre compte. " + creation);
    // The two spellings are compared as numbers: +243 99-111 2233 without its punctuation and
    // 00243991112233 without its leading 00 both give 243991112233.
    EXPECT_EQ(attendre(etat._verifierUnicite("00243991112233", "neuf@x.cd")).value_or(""),
              "Ce numéro de téléphone est déjà utilisé par un autre compte. " + creation);
    // 45678 is also the end of the administrator's number, 243812345678, yet it is not a match: a
    // short fragment must not block a save.
    EXPECT_FALSE(attendre(etat._verifierUnicite("45678", "neuf@x.cd")));
    const QString id = bdd().rawQuery("SELECT id FROM login WHERE email = 'pris@x.cd'").first().value("id").toString();
    // The id and current e-mail of the edited user are passed, so its own row does not count as a
    // duplicate, even with the number written in its national form.
    EXPECT_FALSE(attendre(etat._verifierUnicite("0991112233", "pris@x.cd", id, "pris@x.cd")));
    // The server knows the administrator's number.
    EXPECT_EQ(attendre(etat._verifierUnicite("+243 812 345 678", "neuf@x.cd")).value_or(""),
              "Ce numéro de téléphone est déjà utilisé par un autre compte. " + creation);

    // The server's answer counts only with the JSON value true; a short number is still sent.
    serveur().forcer("/zolt/mob/api_utilisateurs_mobile.php",
                     demo::Reponse::json({{"status", "success"}, {"username_taken", "true"}, {"tel_taken", 1}}));
    // The text "true" and the number 1 both stand for a taken value here, and neither leads to a
    // refusal.
    EXPECT_FALSE(attendre(etat._verifierUnicite("123", "a@x.cd")));
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_utilisateurs_mobile.php").last().champ("tel_agent"), "123");
    serveur().forcer("/zolt/mob/api_utilisateurs_mobile.php", demo::Reponse::json({{"status", "success"}, {"tel_taken", true}}));
    EXPECT_EQ(attendre(etat._verifierUnicite("", "a@x.cd", "5", "a@x.cd")).value_or(""),
              "Ce numéro de téléphone est déjà utilisé par un autre compte. Aucune modification n'a été enregistrée.");
    serveur().nePlusForcer("/zolt/mob/api_utilisateurs_mobile.php");
    // With the server stopped the check gives no refusal, so a device without a connection can
    // still save. The form test below therefore gets its refusal from the local table.
    serveur().arreter();
    EXPECT_FALSE(attendre(etat._verifierUnicite("", "a@x.cd")));

    // Through the form: the refusal keeps the sheet open and creates nothing.
    auto* e = qobject_cast<GestionUtilisateursScreen*>(f->courant());
    cliquer(e, "ajouterUtilisateur");
    UserForm* form = formulaireOuvert(e);
    saisir(form, "nom", "Double");
    saisir(form, "email", "pris@x.cd");
    saisir(form, "motDePasse", "x");
    cliquer(form, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Cette adresse email est déjà utilisée par un autre compte. " + creation); }, 20000));
    EXPECT_TRUE(form->feuille()->isVisible());
    // The single row is the other merchant's, inserted at the start.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM login WHERE email = 'pris@x.cd'").first().value("n").toInt(), 1);
}

// The forced answer covers three kinds of row: a new user with a clear password, a row without an
// e-mail, and a known user who comes with a ready hash.
TEST_F(Utilisateurs, ImportDuServeurSansMotDePasseEnClair)
{
    // This user exists before the import, so the third received row must update it and not add a
    // second one.
    bdd().insert("login", {{"nom", "Déjà là"}, {"email", "la@x.cd"}, {"idm", idm}, {"role", "User"}});
    auto* e = ouvrirEcran();
    const QString hash = MotDePasse::hacher("Hash-Vient-Serveur");
    QJsonArray data = {QJsonObject{{"username", "neuf@x.cd"}, {"nom", "Neuf"}, {"password", "Clair-Recu-1"}},
                       QJsonObject{{"username", ""}, {"nom", "Sans email"}},
                       QJsonObject{{"username", "la@x.cd"}, {"nom", "Mis à jour"}, {"role", "Appro"}, {"mdp", hash}}};
    serveur().forcer("/zolt/mob/api_utilisateurs_mobile.php", demo::Reponse::json({{"status", "success"}, {"data", data}}));
    entreeMenu(e, "menuUtilisateurs", "import");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("3 utilisateur(s) importé(s)"); }, 20000));
    ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }));
    // Three rows were received and two are in the table: the one without an e-mail is not stored,
    // the known user is updated in place and the new one is added.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM login WHERE idm = ?", {idm}).first().value("n").toInt(), 2);
    const QVariantMap neuf = ligneLogin("neuf@x.cd");
    // The server sent neither role, title nor discount right for this user, so these three values
    // are defaults.
    EXPECT_EQ(neuf.value("role").toString(), "User");
    EXPECT_EQ(neuf.value("civilite").toString(), "Mr.");
    EXPECT_EQ(neuf.value("pourcentage_remise").toString(), "non");
    EXPECT_TRUE(neuf.value("password").isNull());
    // The password received in clear is hashed before it is written, and the clear column stays
    // null.
    EXPECT_TRUE(MotDePasse::verifier("Clair-Recu-1", neuf.value("mdp").toString()));
    const QVariantMap la = ligneLogin("la@x.cd");
    EXPECT_EQ(la.value("nom").toString(), "Mis à jour");
    EXPECT_EQ(la.value("role").toString(), "Appro");
    // A value that is already a hash is stored unchanged; hashing it again would make the user's
    // real password fail.
    EXPECT_EQ(la.value("mdp").toString(), hash);

    // A refusal or an empty list ends the progress and keeps the list.
    const int avant = e->etat().users.size();
    serveur().forcer("/zolt/mob/api_utilisateurs_mobile.php", demo::Reponse::json({{"status", "error"}}));
    entreeMenu(e, "menuUtilisateurs", "import");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur serveur"); }, 20000));
    EXPECT_FALSE(e->etat().loading);
    EXPECT_EQ(e->etat().users.size(), avant);
    serveur().forcer("/zolt/mob/api_utilisateurs_mobile.php", demo::Reponse::json({{"status", "success"}, {"data", QJsonArray()}}));
    entreeMenu(e, "menuUtilisateurs", "import");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Aucun utilisateur trouvé sur le serveur"); }, 20000));
    EXPECT_FALSE(e->etat().loading);
}

// The first export runs on an empty table, the second on one old row and one with a proper hash.
TEST_F(Utilisateurs, ExportSansMotDePasseEnClair)
{
    auto* e = ouvrirEcran();
    entreeMenu(e, "menuUtilisateurs", "export");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Aucun utilisateur local à exporter"); }));
    // A row an older version left with clear passwords.
    bdd().insert("login", {{"nom", "Vieux"}, {"email", "vieux@x.cd"}, {"idm", idm}, {"password", "Vieux-Clair"}, {"mdp", "Vieux-Clair"},
                           {"mdp_admin", "Vireo582"}});
    bdd().insert("login", {{"nom", "Neuf"}, {"email", "neuf@x.cd"}, {"idm", idm}, {"mdp", MotDePasse::hacher("n")}});
    entreeMenu(e, "menuUtilisateurs", "export");
    // The list was not reloaded after the two inserts, so the export works from the table and not
    // from the users already loaded on screen.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("2 utilisateur(s) synchronisé(s)"); }, 20000));
    const QJsonArray envoi = dernierEnvoi();
    ASSERT_EQ(envoi.size(), 2);
    const QByteArray texte = QJsonDocument(envoi).toJson();
    EXPECT_FALSE(texte.contains("Vieux-Clair"));
    EXPECT_FALSE(texte.contains("Vireo582"));
    // The row itself is exported, but its mdp column held clear text and not a hash, so the server
    // gets no value for it.
    EXPECT_TRUE(ligneServeur("vieux@x.cd").value("mdp").isNull());
    EXPECT_TRUE(MotDePasse::verifier("n", ligneServeur("neuf@x.cd").value("mdp").toString()));
}

// In local mode the e-mail identifies the user, so a change typed in the form is not applied: both
// the stored row and the one sent keep the old address.
TEST_F(Utilisateurs, ModificationLocaleGardeLEmailStockeEtLaSuccursale)
{
    auto* e = ouvrirEcran();
    // Branch 88 is given on purpose, so that a save which wrote the administrator's branch would
    // be noticed.
    bdd().insert("login", {{"nom", "Kalala"}, {"email", "kalala@x.cd"}, {"idm", idm}, {"idsuc", "88"}, {"role", "User"}});
    e->etat()._fetchUsers();
    ASSERT_TRUE(attendreQue([&] { return carte(e, "kalala@x.cd") != nullptr; }));
    UserForm* form = modifier(e, "kalala@x.cd");
    ASSERT_NE(form, nullptr);
    saisir(form, "email", "nouveau@x.cd");
    enregistrer(e, form);
    const QVariantMap l = ligneLogin("kalala@x.cd");
    ASSERT_FALSE(l.isEmpty());
    EXPECT_TRUE(ligneLogin("nouveau@x.cd").isEmpty());
    // The user keeps the branch stored for it, not the administrator's.
    EXPECT_EQ(l.value("idsuc").toString(), "88");
    const QJsonArray envoi = dernierEnvoi();
    ASSERT_EQ(envoi.size(), 1);
    EXPECT_EQ(envoi[0].toObject().value("email").toString(), "kalala@x.cd");
}

TEST_F(Utilisateurs, SuppressionConfirmeeEtAdministrateurProtege)
{
    bdd().insert("login", {{"nom", "Chef"}, {"email", "chef@x.cd"}, {"idm", idm}, {"role", "Admin"}});
    bdd().insert("login", {{"nom", "Vendeur"}, {"email", "vendeur@x.cd"}, {"idm", idm}, {"role", "User"}});
    auto* e = ouvrirEcran();
    EXPECT_FALSE(aEntreeMenu(carte(e, "chef@x.cd"), "actionsUtilisateur", "supprimer"));
    // The menu offers no deletion for an administrator, so the method is called directly to check
    // that it refuses by itself.
    attendre(e->_deleteUser(e->etat().users.first()));
    EXPECT_TRUE(f->aAffiche("Impossible de supprimer un administrateur"));

    entreeMenu(carte(e, "vendeur@x.cd"), "actionsUtilisateur", "supprimer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueSuppression")) != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(d, "question")->text(), "Supprimer Vendeur ?");
    cliquer(d, "annuler");
    // The pause gives a deletion started in spite of the cancel time to reach the table before it
    // is read.
    patienter(50);
    EXPECT_FALSE(ligneLogin("vendeur@x.cd").isEmpty());

    entreeMenu(carte(e, "vendeur@x.cd"), "actionsUtilisateur", "supprimer");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueSuppression")) != nullptr; }));
    // Earlier requests are forgotten so that the loop at the end looks just at those made from the
    // confirmation on.
    serveur().oublierRequetes();
    cliquer(d, "supprimer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Utilisateur supprimé avec succès"); }));
    // The success message may come before the list is refreshed, so the card's disappearance and
    // the end of the busy state are awaited separately.
    ASSERT_TRUE(attendreQue([&] { return carte(e, "vendeur@x.cd") == nullptr && !e->etat().busy; }));
    EXPECT_TRUE(ligneLogin("vendeur@x.cd").isEmpty());
    // A local deletion does not reach the server.
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_utilisateurs_mobile.php")) EXPECT_NE(r.champ("action"), "delete");
}

TEST_F(Utilisateurs, RechercheCompteEtColonnes)
{
    bdd().insert("login", {{"nom", "Zoé"}, {"email", "zoe@x.cd"}, {"idm", idm}, {"role", "Admin"}});
    bdd().insert("login", {{"nom", "Yann"}, {"email", "yann@x.cd"}, {"idm", idm}, {"role", "User"}});
    // This user belongs to another merchant and must be neither listed nor counted: three rows are
    // inserted and the counter says two.
    bdd().insert("login", {{"nom", "Adèle"}, {"email", "adele@x.cd"}, {"idm", "999"}, {"role", "User"}});
    auto* e = ouvrirEcran(1200);
    auto* compte = trouver<QLabel>(e, "compteUtilisateurs");
    EXPECT_EQ(compte->text(), "2 utilisateurs");
    EXPECT_EQ(e->colonnes(), 2);
    // Neither the name nor the e-mail of the remaining user contains this text, so the match is on
    // the role Admin, without regard to case.
    saisir(e, "rechercheUtilisateur", "ADM");
    EXPECT_EQ(compte->text(), "1 utilisateur");
    EXPECT_NE(carte(e, "zoe@x.cd"), nullptr);
    saisir(e, "rechercheUtilisateur", "personne");
    // The counter uses the singular for zero as well as for one.
    EXPECT_EQ(compte->text(), "0 utilisateur");
    EXPECT_TRUE(trouver<QLabel>(e, "aucunUtilisateur")->isVisible());
    cliquer(e, "effacerRecherche");
    EXPECT_EQ(compte->text(), "2 utilisateurs");

    // One column up to 700 pixels of width, two above.
    fermerEcran();
    f = std::make_unique<Fenetre>(900, 800);
    e = new GestionUtilisateursScreen;
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }, 20000));
    auto* corps = trouver<QWidget>(e, "corps");
    // The limit applies to the body's width, not the window's, so the window shrinks by the
    // excess. If the body were 860 wide, the window would become 900 - 160 = 740 and the body 700.
    f->fenetre->resize(900 - (corps->width() - 700), 800);
    // The navigator is resized by hand to follow the window, and the new layout is then awaited,
    // because the body may not have its new width at once.
    f->nav->resize(f->fenetre->size());
    ASSERT_TRUE(attendreQue([&] { return corps->width() == 700; }));
    EXPECT_EQ(e->colonnes(), 1);
    // One more pixel takes the body from 700 to 701, which checks both sides of the limit exactly.
    f->fenetre->resize(f->fenetre->width() + 1, 800);
    f->nav->resize(f->fenetre->size());
    ASSERT_TRUE(attendreQue([&] { return corps->width() == 701; }));
    EXPECT_EQ(e->colonnes(), 2);
}

// The buttons are absent for this role, and the methods behind them also refuse when called
// directly, so the restriction does not rest on hidden widgets alone.
TEST_F(Utilisateurs, RoleNonAdministrateurVoitSeulementLaListe)
{
    prefs().setString("role", "User");
    bdd().insert("login", {{"nom", "Yann"}, {"email", "yann@x.cd"}, {"idm", idm}, {"role", "User"}});
    auto* e = ouvrirEcran();
    EXPECT_EQ(trouver<QWidget>(e, "menuUtilisateurs"), nullptr);
    EXPECT_EQ(trouver<QWidget>(e, "ajouterUtilisateur"), nullptr);
    EXPECT_EQ(trouver<QWidget>(carte(e, "yann@x.cd"), "actionsUtilisateur"), nullptr);
    // Locating a user changes nothing in the list, and it stays available to this role.
    EXPECT_NE(trouver<QWidget>(carte(e, "yann@x.cd"), "localiser"), nullptr);
    e->_showAddModal();
    EXPECT_TRUE(f->aAffiche("Seul un Admin peut ajouter des utilisateurs"));
    e->_showEditModal(e->etat().users.first());
    EXPECT_TRUE(f->aAffiche("Seul un Admin peut modifier des utilisateurs"));
    EXPECT_EQ(e->formulaire(), nullptr);
}

TEST_F(Utilisateurs, LocaliserSurLaCarteEtHorairesDeService)
{
    QString ouverte;
    // A plain widget takes the place of the web view and the requested address is noted, so no
    // page is loaded. The lambda keeps a reference to the local variable ouverte, so it must be
    // removed before the test ends.
    enregistrerFabriqueVueWeb([&ouverte](const QString& adresse) -> QWidget* {
        ouverte = adresse;
        auto* w = new QWidget;
        w->setObjectName("CustomWebView");
        return w;
    });
    bdd().insert("login", {{"nom", "Sans position"}, {"email", "sans@x.cd"}, {"idm", idm}, {"role", "User"}});
    // The position comes from the server's list, matched on the e-mail whatever its case.
    bdd().insert("login", {{"nom", "Posé"}, {"email", "Pose@X.cd "}, {"idm", idm}, {"role", "User"}});
    // The server holds the e-mail in lower case, while the local row has capitals and a trailing
    // blank; the two must still be paired for the card to get its position.
    demo::utilisateurs::enregistrer(serveur(), idm,
                                    {{"username", "pose@x.cd"}, {"nom", "Posé"}, {"latitude", "-4.3"}, {"longitude", "15.3"},
                                     {"date_derniere_localisation", "2024-03-05 14:07:09"}});
    auto* e = ouvrirEcran();
    QFrame* pose = carte(e, "Pose@X.cd ");
    ASSERT_NE(pose, nullptr);
    // The server's 2024-03-05 14:07:09 is shown day first, and the seconds are dropped.
    EXPECT_EQ(trouver<QLabel>(pose, "position")->text(), "Position mise à jour le 05/03/2024 à 14:07");
    EXPECT_EQ(iconeDe(trouver<QLabel>(pose, "position")), "location_on");
    EXPECT_EQ(trouver<QLabel>(carte(e, "sans@x.cd"), "position")->text(), "Position jamais enregistrée");
    cliquer(carte(e, "sans@x.cd"), "localiser");
    EXPECT_TRUE(f->aAffiche("Position non disponible pour cet utilisateur."));
    // Without a position a message is shown and the web view is not created.
    EXPECT_TRUE(ouverte.isEmpty());
    cliquer(pose, "localiser");
    EXPECT_EQ(f->route(), "CustomWebView");
    // Latitude comes before longitude, and the name follows in brackets as percent-encoded UTF-8,
    // where é becomes %C3%A9.
    EXPECT_TRUE(ouverte.contains("/maps?q=-4.3,15.3(Pos%C3%A9)&t=k&z=16")) << ouverte.toStdString();
    // An empty function removes the test's factory, which would otherwise outlive the variable it
    // refers to.
    enregistrerFabriqueVueWeb({});
    // Going back to the users screen is needed before its menu can be used for the service hours.
    f->nav->pop();

    entreeMenu(e, "menuUtilisateurs", "horaires");
    EXPECT_EQ(f->route(), "HorairesServiceScreen");
    cliquer(f->courant(), "retour");
    EXPECT_EQ(f->route(), "GestionUtilisateursScreen");
}
}
}
