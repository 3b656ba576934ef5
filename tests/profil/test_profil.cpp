// The profile page: how the dashboard reaches it, what it shows by role and sector, its loads
// and the account update it sends to the server.
#include "comptes/location_service.h"
#include "components/icone.h"
#include "ecole/terms.h"
#include "impression/cachet_recu_screen.h"
#include "impression/printer_services_screen.h"
#include "impression/ticket_en_attente.h"
#include "maj/section_mise_a_jour.h"
#include "outils_profil.h"
#include "plateforme/horloge.h"
#include "services/mot_de_passe.h"
#include "tableau_de_bord/dashboard.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include <QCborMap>
#include <QDialog>
#include <QPushButton>

namespace zolt::test {
namespace {

// Runs the profile page against the test server and compares what the user sees with the
// preferences, the credential store, the server's account table and the requests received. Tests
// write their preferences first, then open the page with ouvrirProfil, which returns once the
// loads have ended; a value written later would miss those loads. Network actions end in a message
// that the test waits for before checking the rest. Where nothing should happen, a short fixed
// wait comes before the check.
class Profil : public AvecProfil {};

TEST_F(Profil, LeTableauDeBordDemandeLaConfirmationEtProposeLeTicketPerduUneFois)
{
    // The fixture's SetUp marks the address as confirmed, so this is undone for the dashboard to
    // ask.
    prefs().setBool("email_verifie", false);
    // The clock is fixed before the ticket is written, because the ticket's time is taken from it.
    // With 60000 ms subtracted, the ticket is one minute old when the dashboard reads it.
    Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(18, 0)));
    prefs().setString(cleTicketEnAttente(idm),
                      QStringLiteral(R"({"numero":"F-77","client":"Mbala","date":"05/03/2026","ms":%1})").arg(Horloge::msDepuisEpoque() - 60000));
    Fenetre f;
    f.nav->push(new Dashboard);
    // The new merchant's address is not confirmed yet: the server is asked and the dialog opens.
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueVerificationEmail") != nullptr; }));
    const auto statut = serveur().requetesVers(QStringLiteral("/zolt/mob/api_email_verification.php"));
    ASSERT_EQ(statut.size(), 1);
    EXPECT_EQ(statut.first().champ("action"), "status");
    EXPECT_EQ(statut.first().champ("username"), "kasa@boutique.cd");
    QDialog* question = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (question = dialogue<QDialog>("TicketNonImprimeDialog")) != nullptr; }));
    EXPECT_TRUE(trouver<QLabel>(question, "texteTicketNonImprime")->text().contains("F-77 (Mbala)"));
    // Both dialogs are closed before the dashboard is replaced; left open, they would be found by
    // the checks that expect none.
    question->reject();
    dialogue<QDialog>("DialogueVerificationEmail")->reject();
    patienter(50);

    // A new dashboard in the same run asks neither again (the e-mail once a day, the ticket once).
    f.nav->replace(new Dashboard);
    // An absence cannot be waited for, so the second dashboard gets half a second in which it
    // could have asked.
    patienter(500);
    EXPECT_EQ(dialogue<QDialog>("TicketNonImprimeDialog"), nullptr);
    EXPECT_EQ(dialogue<QDialog>("DialogueVerificationEmail"), nullptr);
    EXPECT_EQ(serveur().requetesVers(QStringLiteral("/zolt/mob/api_email_verification.php")).size(), 1);
}

TEST_F(Profil, LeMenuDuTableauDeBordOuvreLeProfilEtLeRetourYRevient)
{
    Fenetre f;
    f.nav->push(new Dashboard);
    entreeMenu(f.courant(), "menuDashboard", "Profil");
    ASSERT_EQ(f.route(), "ProfileScreen");
    auto* profil = qobject_cast<ProfileScreen*>(f.courant());
    ASSERT_NE(profil, nullptr);
    // The loading panel covers the page until the loads end.
    EXPECT_TRUE(visible(profil, "chargementProfil"));
    ASSERT_TRUE(attendreQue([profil] { return !profil->etat().chargement; }));
    EXPECT_FALSE(visible(profil, "chargementProfil"));
    EXPECT_NE(trouver<MiseAJourSection>(profil, {}), nullptr);
    for (const char* entree : {"utilisateurs", "logo", "exporter", "importer"}) EXPECT_TRUE(aEntreeMenu(profil, "menuProfil", entree)) << entree;

    entreeMenu(profil, "menuProfil", "utilisateurs");
    ASSERT_EQ(f.route(), "GestionUtilisateursScreen");
    f.nav->pop();
    // The pop brings back the same page object, so the pointer taken earlier still serves.
    ASSERT_EQ(f.courant(), profil);
    // Back on the page, its layout is done again before the card can be hit.
    ASSERT_TRUE(attendreQue([profil] {
        auto* carte = trouver<QAbstractButton>(profil, "imprimantes");
        return carte && carte->isVisible() && !carte->size().isEmpty();
    }));
    cliquer(profil, "imprimantes");
    ASSERT_EQ(f.route(), "PrinterServicesScreen");
    f.nav->pop();
    cliquer(profil, "retour");
    EXPECT_EQ(f.route(), "Dashboard");
    // A depth of 1 shows that the return button removed the profile and did not push a second
    // dashboard over it.
    EXPECT_EQ(f.nav->profondeur(), 1);
}

// What each role and sector sees: the Admin-only fields, entries and buttons, and the blocks of
// the sectors that have their own settings.
TEST_F(Profil, LesSectionsSuiventLeRoleEtLeSecteur)
{
    // presents and absents hold widget names. A widget named in neither list is simply not checked
    // for that row.
    struct Cas {
        const char* role;
        const char* secteur;
        QStringList presents;
        QStringList absents;
    };
    // What is reserved for the administrator. The list is expected whole for "Admin" in the first
    // row and missing for "admin" and "Caissier", so the role is compared with its capitals.
    const QStringList admin = {"champ_zolt", "champ_mdpadmin", "reinitialiser", "interrupteur_personaliser_facture",
                               "interrupteur_conditionner_suppression_commande"};
    // The rows also fix how each sector is compared. "universite" in small letters opens the
    // school block and " hotel " matches despite its spaces, whereas "salle de sport" in small
    // letters does not open the gym block. A common normalisation of all sectors would therefore
    // break a row.
    const Cas cas[] = {
        {"Admin", "VENTE EN GROS ET DETAIL", admin + QStringList{"interrupteur_tot_ca", "interrupteur_clients_pre", "imprimantes"},
         {"blocEcole", "blocGym", "blocCarteEpargne", "interrupteur_hotel_ancienne_config", "interrupteur_gestion_solde_caisse",
          "interrupteur_messagerie_financiere", "cachetRecus", "carteZones", "interrupteur_dime_active", "carteTaux"}},
        {"admin", "VENTE EN GROS ET DETAIL", {"champ_nom", "imprimantes"}, admin},
        {"Caissier", "CHANGE ET MOBILE MONEY", {"interrupteur_gestion_solde_caisse"}, admin + QStringList{"cachetRecus"}},
        {"Admin", "CHANGE ET MOBILE MONEY", {"interrupteur_gestion_solde_caisse", "interrupteur_messagerie_financiere", "cachetRecus"}, {}},
        {"Admin", "AGENCE MOBILE MONEY", {"interrupteur_messagerie_financiere", "cachetRecus"}, {"interrupteur_gestion_solde_caisse"}},
        {"Admin", "ECOLE", {"blocEcole", "interrupteur_ecole_samedi_ouvre", "valeur_ecole_heure_debut"}, {}},
        {"Admin", "universite", {"blocEcole"}, {}},
        {"Admin", "SALLE DE SPORT", {"blocGym", "gym_A"}, {"blocEcole"}},
        {"Admin", "salle de sport", {}, {"blocGym"}},
        {"Admin", "EPARGNE A LA CARTE", {"blocCarteEpargne"}, {"blocGym"}},
        {"Admin", " hotel ", {"interrupteur_hotel_ancienne_config"}, {}},
        {"Admin", "service abonnement ", {"carteZones"}, {"blocEcole"}},
    };
    // Each row gets a window of its own, since role and sector are set before the page loads.
    // SCOPED_TRACE names the row in a failure.
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.role) + " / " + c.secteur);
        prefs().setString("role", c.role);
        prefs().setString("secteur", c.secteur);
        Fenetre f;
        auto* profil = ouvrirProfil(f);
        EXPECT_EQ(aEntreeMenu(profil, "menuProfil", "utilisateurs"), QString(c.role) == "Admin");
        for (const auto& nom : c.presents) EXPECT_TRUE(visible(profil, nom)) << nom.toStdString();
        for (const auto& nom : c.absents) EXPECT_FALSE(visible(profil, nom)) << nom.toStdString();
        // Fields an administrator alone may change are read-only for others; the sector for all.
        const bool estAdmin = QString(c.role) == "Admin";
        EXPECT_EQ(trouver<QLineEdit>(profil, "champ_entreprise")->isReadOnly(), !estAdmin);
        EXPECT_EQ(trouver<QLineEdit>(profil, "champ_nom")->isReadOnly(), false);
        EXPECT_TRUE(trouver<QLineEdit>(profil, "champ_secteur")->isReadOnly());
        // The phone field is closed to others by being disabled, not read-only like the text
        // fields, hence isEnabled here.
        EXPECT_EQ(profil->findChild<WhatsappPhoneField*>()->champ()->isEnabled(), estAdmin);
    }
}

TEST_F(Profil, LeTitreDuBlocEcoleSuitLeSecteur)
{
    // One sector is in capitals and the other in small letters, so the choice of wording is
    // checked in both forms.
    for (const auto& [secteur, titre] : {std::pair{"UNIVERSITE", "Présence & carte d'étudiant (UNIVERSITE)"},
                                         std::pair{"ecole", "Présence & carte d'élève (ECOLE)"}}) {
        prefs().setString("secteur", secteur);
        // The wording held from an earlier screen gives way to the sector the profile loads.
        Terms::setSecteur(QString(secteur) == "ecole" ? "UNIVERSITE" : "ECOLE");
        Fenetre f;
        auto* profil = ouvrirProfil(f);
        EXPECT_EQ(trouver<QLabel>(profil, "titreEcole")->text(), QString::fromUtf8(titre));
        // The loads pass the sector on in capitals: "ecole" in the preferences becomes "ECOLE"
        // here, replacing the opposite sector set before the page opened.
        EXPECT_EQ(Terms::secteur(), QString(secteur).toUpper());
        EXPECT_EQ(trouver<QLabel>(profil, "etiquette_ecole_card_mention")->text(),
                  QString::fromUtf8(QString(secteur) == "ecole" ? "Mention bas de carte d'élève" : "Mention bas de carte d'étudiant"));
    }
}

TEST_F(Profil, LOuvertureLitLesPreferencesEtRemplitLesValeursParDefaut)
{
    // All values are written before the page opens. Keys that this test leaves out, such as info
    // or etat, show what the page displays when nothing is stored.
    prefs().setString("entreprise", "Boutique Kasa");
    prefs().setString("devise", "fc");
    prefs().setString("taux", "2850,5");
    prefs().setString("tot_ca", "oui");
    prefs().setString("date_derniere_localisation", "2024-03-05 14:07:33");
    prefs().setString("pays", "RDC");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // A fresh installation stores the default quantity step at once.
    EXPECT_EQ(prefs().texte("quantite_vente"), "one");
    EXPECT_TRUE(trouver<Interrupteur>(profil, "quantite_one")->isChecked());
    EXPECT_TRUE(interrupteur(profil, "tot_ca")->isChecked());
    // This test sets none of the next three preferences: the first two switches start on and the
    // SMS one starts off.
    EXPECT_TRUE(interrupteur(profil, "qte_dans_proforma")->isChecked());
    EXPECT_TRUE(interrupteur(profil, "auto_sync_active")->isChecked());
    EXPECT_FALSE(interrupteur(profil, "envoyer_sms")->isChecked());
    // Missing identity preferences show "null"; the password comes from the credential store.
    EXPECT_EQ(trouver<QLineEdit>(profil, "champ_info")->text(), "null");
    // The fixture's SetUp put this value in the credential store. The field holds the real text
    // and only its display is masked.
    EXPECT_EQ(trouver<QLineEdit>(profil, "champ_password")->text(), "Adm1n-Kasa");
    EXPECT_EQ(trouver<QLineEdit>(profil, "champ_password")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(trouver<QLineEdit>(profil, "champ_taille_entete")->text(), "12.0");
    EXPECT_EQ(trouver<QLabel>(profil, "nomEntreprise")->text(), "Boutique Kasa");
    EXPECT_EQ(trouver<QLabel>(profil, "puceDevise")->accessibleName(), "FC  ·  1 USD = 2850.50 FC");
    EXPECT_EQ(trouver<QLabel>(profil, "position_pays")->text(), "• Pays : RDC");
    EXPECT_EQ(trouver<QLabel>(profil, "position_etat")->text(), "• Province / État : non définie");
    // The stored time is 14:07:33; the page shows day, month and year in that order and drops the
    // seconds.
    EXPECT_EQ(trouver<QLabel>(profil, "position_date_derniere_localisation")->text(), "• Position mise à jour : 05/03/2024 à 14:07");
    EXPECT_EQ(trouver<QLabel>(profil, "statutEmail")->accessibleName(), "Non confirmée");
    // SetUp stored true, so opening the page must have changed it to false. value_or(true) makes a
    // missing key fail as well.
    EXPECT_FALSE(prefs().getBool("email_verifie").value_or(true));
}

TEST_F(Profil, LesTextesDeLEnTeteEtDeLaPosition)
{
    using profil::_formatMaj;
    using profil::_libelleDeviseDefaut;
    // The comma is read as a decimal separator and a rate with a fraction gets two decimals, so
    // "2850,5" gives 2850.50. A whole rate such as "2800" is shown as it is. The currency code is
    // put in capitals.
    EXPECT_EQ(_libelleDeviseDefaut(QStringLiteral("fc"), "2850,5"), "FC  ·  1 USD = 2850.50 FC");
    EXPECT_EQ(_libelleDeviseDefaut(QStringLiteral("USD"), "2800"), "USD  ·  1 USD = 2800 FC");
    // A rate of 1 says nothing useful, so the currency stands alone. EUR gets no rate either, and
    // the text "null" counts as a missing currency.
    EXPECT_EQ(_libelleDeviseDefaut(QStringLiteral("FC"), "1"), "FC");
    EXPECT_EQ(_libelleDeviseDefaut(QStringLiteral("EUR"), "2800"), "EUR");
    EXPECT_EQ(_libelleDeviseDefaut(QStringLiteral("null"), "2800"), "");
    EXPECT_EQ(_libelleDeviseDefaut(std::nullopt, "2800"), "");
    // A zero date, the word "null" and blanks all mean that no update was ever made.
    for (const char* jamais : {"0000-00-00 00:00:00", "null", "  "}) EXPECT_EQ(_formatMaj(jamais), "jamais");
    EXPECT_EQ(_formatMaj("2024-03-05"), "05/03/2024");
    // "9:5" lacks the two-digit hour and minute, so the time is dropped and the date kept. Text
    // that is not a date, like "hier", comes back unchanged.
    EXPECT_EQ(_formatMaj("2024-03-05 9:5"), "05/03/2024");
    EXPECT_EQ(_formatMaj("hier"), "hier");
}

// Every icon of the page is one the icon font draws, so that no empty box stands where an icon
// belongs; the header and e-mail icons follow the state.
TEST_F(Profil, LesIconesDeLaPageSontDessineesParLaPoliceDIcones)
{
    // This sector brings the zones card onto the page, and with it the gererZones icon checked
    // below.
    prefs().setString("secteur", "SERVICE ABONNEMENT");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // Counts the icons met, because the loop would pass without checking anything if no widget
    // carried the property. The minimum of 10 guards against that.
    int icones = 0;
    for (QWidget* w : profil->findChildren<QWidget*>()) {
        const QString nom = w->property("icone").toString();
        if (nom.isEmpty()) continue;
        ++icones;
        EXPECT_TRUE(iconeConnue(nom)) << w->objectName().toStdString() << " " << nom.toStdString();
    }
    EXPECT_GE(icones, 10);
    struct Cas {
        const char* widget;
        const char* icone;
    };
    for (const Cas c : {Cas{"badgeLogo", "edit"}, Cas{"puceRole", "badge"}, Cas{"modifierLogo", "image"}, Cas{"modifier", "save"},
                        Cas{"gererZones", "map"}, Cas{"actualiserPosition", "my_location"}})
        EXPECT_EQ(trouver<QWidget>(profil, c.widget)->property("icone").toString(), c.icone) << c.widget;
    EXPECT_TRUE(trouver<QLabel>(profil, "puceRole")->text().endsWith("Admin"));
}

// "Actualiser ma position": the platform's geolocation (a fake plug-in) gives the coordinates,
// the server records them and answers the place names, which the card then shows.
TEST_F(Profil, ActualiserLaPositionPasseParLaGeolocalisationPuisLeServeur)
{
    // The service is a single object shared by the whole process, so it is reset before the fake
    // plug-in starts to answer.
    LocationService::instance().reinitialiser();
    bool actif = true;
    // The handler captures actif by reference: changing the variable later turns location off
    // without a new registration. No call may come after the test's end, when the variable is
    // gone.
    Canaux::instance().enregistrer(canal::geolocalisation, gestionnaireCbor([&actif](const QString& m, const QCborValue&) {
        if (m == "serviceActif") return ReponseCanal::succes(actif);
        if (m == "permission") return ReponseCanal::succes(QStringLiteral("pendant_utilisation"));
        if (m == "position") return ReponseCanal::succes(QCborMap{{QStringLiteral("latitude"), -4.3217}, {QStringLiteral("longitude"), 15.3125}});
        return ReponseCanal::echec("methode_inconnue", m);
    }));
    demo::Reponse lieux = demo::Reponse::json({{"status", "success"},
                                               {"pays", "RDC"},
                                               {"etat", "Kinshasa"},
                                               {"commune", "Gombe"},
                                               {"ville", "Kinshasa"},
                                               {"date_derniere_localisation", "2026-03-05 09:41:12"}});
    // The 300 ms delay keeps the request open long enough to see the button disabled with its
    // waiting text.
    lieux.delaiMs = 300;
    serveur().forcer("/zolt/mob/api_geolocation.php", lieux);
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    auto* bouton = trouver<QPushButton>(profil, "actualiserPosition");
    EXPECT_EQ(bouton->property("icone").toString(), "my_location");
    cliquer(profil, "actualiserPosition");
    // While the server answers, the button says so and a second press is not possible.
    EXPECT_EQ(bouton->text(), "Actualisation…");
    EXPECT_FALSE(bouton->isEnabled());
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Position actualisée."); }));
    EXPECT_TRUE(bouton->isEnabled());
    EXPECT_EQ(bouton->text(), "Actualiser ma position");
    const auto envois = serveur().requetesVers("/zolt/mob/api_geolocation.php");
    ASSERT_EQ(envois.size(), 1);
    // The coordinates reach the server as text with their four decimals and a point as separator.
    EXPECT_EQ(envois.first().champ("latitude"), "-4.3217");
    EXPECT_EQ(envois.first().champ("longitude"), "15.3125");
    EXPECT_EQ(trouver<QLabel>(profil, "position_pays")->text(), "• Pays : RDC");
    EXPECT_EQ(trouver<QLabel>(profil, "position_etat")->text(), "• Province / État : Kinshasa");
    EXPECT_EQ(trouver<QLabel>(profil, "position_commune")->text(), "• Commune : Gombe");
    EXPECT_EQ(trouver<QLabel>(profil, "position_date_derniere_localisation")->text(), "• Position mise à jour : 05/03/2026 à 09:41");

    // Location off and no coordinates kept: nothing is sent and the names stay.
    actif = false;
    // A known position could come from the service or from the two preferences, so both are
    // cleared. With either left, there might still be something to send.
    LocationService::instance().reinitialiser();
    prefs().remove("latitude");
    prefs().remove("longitude");
    cliquer(profil, "actualiserPosition");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Impossible d'actualiser la position (vérifiez GPS et connexion)."); }));
    // Still the single request of the first press, so the failed attempt stopped before the
    // server.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_geolocation.php").size(), 1);
    EXPECT_EQ(trouver<QLabel>(profil, "position_commune")->text(), "• Commune : Gombe");
    EXPECT_TRUE(bouton->isEnabled());
}

// Saving the identity form: the account on the server and the preferences change together, or
// neither does.
TEST_F(Profil, EnregistrerMetAJourLeCompteEtLesPreferences)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    saisir(profil, "champ_nom", "Kasa Mbuyi Junior");
    saisir(profil, "champ_password", "Nouveau-1");
    saisir(profil, "champ_taux", "2900");
    auto* tel = profil->findChild<WhatsappPhoneField*>()->champ();
    // The number is typed key by key, as a user would do it. The leading 0 gives way to the
    // country code: 0991234567 is sent and stored as 243991234567.
    tel->clear();
    QTest::keyClicks(tel, "0991234567");
    cliquer(profil, "modifier");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Profil mis à jour avec succès"); }));
    const auto envois = serveur().requetesVers("/zolt/mob/signup10.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois.first().champ("action"), "");
    EXPECT_EQ(envois.first().champ("telephone"), "243991234567");
    EXPECT_EQ(envois.first().champ("code_pays"), "243");
    // Reads the account row itself, since a success message would not prove that the server
    // changed it.
    const auto compte = serveur().stockage().query("SELECT nom, telephone, taux, mdp FROM comptes WHERE email = ?", {"kasa@boutique.cd"});
    EXPECT_EQ(compte.first().value("nom").toString(), "Kasa Mbuyi Junior");
    EXPECT_EQ(compte.first().value("telephone").toString(), "243991234567");
    // The column is tested through MotDePasse::verifier, not compared with the typed text.
    EXPECT_TRUE(MotDePasse::verifier("Nouveau-1", compte.first().value("mdp").toString()));
    EXPECT_EQ(prefs().texte("nom"), "Kasa Mbuyi Junior");
    EXPECT_EQ(prefs().texte("telephone"), "243991234567");
    EXPECT_EQ(prefs().texte("taux"), "2900");
    EXPECT_EQ(prefs().texte("idm"), idm);
    // The new password may go only to the credential store; a copy under this key in the
    // preferences would be a regression.
    EXPECT_FALSE(prefs().contient("password"));
    EXPECT_EQ(attendre(Secrets::lire("password")).value_or(""), "Nouveau-1");
    // An administrator's save sends the delete-protection setting again.
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/api_securite_admin.php").size(), 1);
    EXPECT_TRUE(trouver<QPushButton>(profil, "modifier")->isEnabled());
}

TEST_F(Profil, UnEnregistrementRefuseOuEchoueNEcritRien)
{
    struct Cas {
        const char* nom;
        demo::Reponse reponse;
        const char* message;
    };
    // The third answer holds a success inside a JSON array. Only an object is accepted, so this
    // counts as a failure and not as a save.
    const Cas cas[] = {
        {"refus", demo::Reponse::json({{"status", "error"}, {"message", "Compte suspendu."}}), "Compte suspendu."},
        {"http 500", demo::Reponse::brut("panne", "text/plain", 500),
         "Échec de mise à jour des données! Erreur de communication avec le serveur!"},
        {"liste", demo::Reponse::brut(R"([{"status":"success","message":"1"}])", "application/json"),
         "Le serveur a renvoyé une réponse inattendue. Veuillez réessayer."},
    };
    // One window serves the three cases. Their messages differ, so one still on screen from an
    // earlier case cannot satisfy the wait of the next.
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        serveur().forcer("/zolt/mob/signup10.php", c.reponse);
        saisir(profil, "champ_nom", "Autre Nom");
        cliquer(profil, "modifier");
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QString::fromUtf8(c.message)); }));
        // The key was absent at the start and must stay so, while the typed name stays in the
        // field for another try.
        EXPECT_FALSE(prefs().contient("nom"));
        EXPECT_EQ(trouver<QLineEdit>(profil, "champ_nom")->text(), "Autre Nom");
    }
    EXPECT_EQ(serveur().stockage().query("SELECT nom FROM comptes").first().value("nom").toString(), "Kasa Mbuyi");
    // The delete-protection setting follows a successful save only, so none of the three failures
    // may send it.
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_securite_admin.php").isEmpty());
}

TEST_F(Profil, UnServeurMuetDonneLErreurDeCommunicationApresTrenteSecondes)
{
    demo::Reponse lente = demo::Reponse::json({{"status", "success"}, {"message", "1"}});
    // The answer would be a success but comes three seconds after the client's limit, so an error
    // message can only come from the timeout. Deriving the delay from delaiCompteMs keeps this
    // true if the limit changes.
    lente.delaiMs = profil::delaiCompteMs + 3000;
    serveur().forcer("/zolt/mob/signup10.php", lente);
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    cliquer(profil, "modifier");
    // A second press while the save runs does nothing.
    EXPECT_FALSE(trouver<QPushButton>(profil, "modifier")->isEnabled());
    // Either wording is accepted. The wait has a limit of its own, ten seconds past the client's,
    // because the message cannot appear earlier than that limit.
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Échec de mise à jour des données! Erreur de communication avec le serveur!") ||
                                         f.aAffiche("Erreur de communication avec le serveur. Vérifiez votre connexion et réessayez."); },
                            profil::delaiCompteMs + 10000));
    EXPECT_FALSE(prefs().contient("nom"));
    // The timeout must give the button back, or the user could not try again.
    EXPECT_TRUE(trouver<QPushButton>(profil, "modifier")->isEnabled());
}

TEST_F(Profil, LesChampsObligatoiresEtLeMotDePasseCourt)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    saisir(profil, "champ_nom", "");
    saisir(profil, "champ_password", "12345");
    cliquer(profil, "modifier");
    // Read straight after the click: the fields are checked locally, before any request. Both
    // errors show together, so the check does not stop at the first bad field.
    EXPECT_EQ(trouver<QLabel>(profil, "erreur_nom")->text(), "Veuillez entrer votre nom");
    EXPECT_EQ(trouver<QLabel>(profil, "erreur_password")->text(), "Le mot de passe doit contenir au moins 6 caractères");
    saisir(profil, "champ_nom", "Kasa");
    // Six characters is the shortest password accepted; the five of "12345" were refused above.
    saisir(profil, "champ_password", "123456");
    patienter(100);
    // Correcting the fields sends nothing by itself; a new press on the button is needed.
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/signup10.php").isEmpty());
    cliquer(profil, "modifier");
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/signup10.php").isEmpty(); }));
    EXPECT_TRUE(trouver<QLabel>(profil, "erreur_password")->isHidden());
    // The save ends here, not in whatever runs next in this process.
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Profil mis à jour avec succès"); }));
}

TEST_F(Profil, UneAdresseNonSecuriseeNeRecoitPasLeMotDePasse)
{
    // Tests the address rule alone, without sending a request. https passes for a remote host,
    // plain http only for the local machine, by number or by name. The scheme counts too: ftp is
    // refused even towards the local machine.
    EXPECT_TRUE(ApiHttp::adresseSure(QUrl("https://zolt.example/zolt/mob/signup10.php")));
    EXPECT_TRUE(ApiHttp::adresseSure(QUrl("http://127.0.0.1:8765/x")));
    EXPECT_TRUE(ApiHttp::adresseSure(QUrl("http://localhost/x")));
    EXPECT_FALSE(ApiHttp::adresseSure(QUrl("http://192.0.2.10/zolt/mob/signup10.php")));
    EXPECT_FALSE(ApiHttp::adresseSure(QUrl("ftp://127.0.0.1/x")));
}

TEST_F(Profil, LaCiviliteSeChoisitDansSonDialogue)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    auto* champ = trouver<QLineEdit>(profil, "champ_civilite");
    // The fixture's cliquer handles buttons only, and this is a text field, so the test scrolls to
    // it and sends the mouse click itself.
    montrer(champ);
    QTest::mouseClick(champ, Qt::LeftButton);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueCivilite")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), "Civilité");
    QTest::mouseClick(trouver<QPushButton>(d, "civilite_Mme"), Qt::LeftButton);
    // The text is waited for, because the choice may reach the field only after the dialog has
    // closed.
    ASSERT_TRUE(attendreQue([&] { return champ->text() == "Mme"; }));
    // Closing without a choice keeps it; nothing is stored before the save.
    montrer(champ);
    QTest::mouseClick(champ, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueCivilite")) != nullptr; }));
    d->reject();
    patienter(50);
    EXPECT_EQ(champ->text(), "Mme");
    // The title is part of the form: it stays in the field until the form is saved, so no
    // preference exists yet.
    EXPECT_FALSE(prefs().contient("civilite"));
}

TEST_F(Profil, LesEntreesVersLesEcransVoisins)
{
    {
        prefs().setString("secteur", "SERVICE ABONNEMENT");
        Fenetre f;
        // An empty page lies under the profile, so the depth is 2. It is still 2 after the reset
        // screen opens, which tells a replacement from a push, which would give 3.
        f.nav->push(new QWidget);
        auto* profil = ouvrirProfil(f);
        cliquer(profil, "gererZones");
        EXPECT_EQ(f.route(), "ZonesAbonnesScreen");
        f.nav->pop();
        trouver<Interrupteur>(profil, "gererParZone")->click();
        // This switch is stored as soon as it is clicked, unlike the form fields, which wait for
        // the save button.
        EXPECT_EQ(prefs().texte("gerer_par_zone"), "oui");
        // The reset screen takes the profile's place.
        cliquer(profil, "reinitialiser");
        EXPECT_EQ(f.route(), "RestaurerPage");
        EXPECT_EQ(f.nav->profondeur(), 2);
    }
    // The first window is already destroyed here. The page opened next loads the new sector and
    // the messaging preference, so both are set before it.
    prefs().setString("secteur", "CHANGE ET MOBILE MONEY");
    prefs().setString("messagerie_financiere", "oui");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    cliquer(profil, "genererMessagerie");
    EXPECT_EQ(f.route(), "MessagerieFinanciereScreen");
    f.nav->pop();
    cliquer(profil, "cachetRecus");
    EXPECT_EQ(f.route(), "CachetRecuScreen");
}
}
}
