// The profile's switches and value settings: what each stores, the side effects of the few that
// do more, and the margin tool over a fixture of products.
#include "components/vue_web.h"
#include "impression/police_recu.h"
#include "outils_profil.h"
#include "plateforme/horloge.h"
#include "profil/marge_commerciale.h"
#include "services/database_service.h"
#include "services/mot_de_passe.h"
#include <QAccessible>
#include <QListWidget>
#include <QMessageBox>
#include <QTimeEdit>

namespace zolt::test {
namespace {

// Adds nothing to AvecProfil and exists to group the settings tests under one name. Marge, further
// down, starts from the same base but adds logins and products of its own.
class Reglages : public AvecProfil {};

// Each key is switched twice, so it goes from unset to "oui" and then to "non". This only works
// for keys that count as off while unset, which is why qte_dans_proforma and auto_sync_active are
// kept out of the list and checked after it.
TEST_F(Reglages, ChaqueInterrupteurEnregistreSaCle)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    for (const char* cle : {"tot_ca", "ventes_credit_actif", "aligner_entete_pied_gauche", "service_abonnement", "envoyer_sms",
                            "vente_gros_detail", "gerer_fournisseur", "gerer_les_produits_avec_date_expiration", "reservation_facture",
                            "personaliser_facture", "fidelite_client", "ne_pas_afficher_total_converti_sur_facture",
                            "vente_stock_insuffisant", "convertir_total_usd", "activer_marge_commercial",
                            "payer_abonnement_date_stricte", "colonne_emplacement_produit", "afficher_qrcode", "afficher_logo",
                            "clients_pre"}) {
        // Every key fails on the same source lines, so the trace is what names the key in a
        // failure report.
        SCOPED_TRACE(cle);
        basculer(profil, cle);
        EXPECT_EQ(prefs().texte(cle), "oui");
        EXPECT_TRUE(interrupteur(profil, cle)->isChecked());
        basculer(profil, cle);
        EXPECT_EQ(prefs().texte(cle), "non");
    }
    // The two that are on while unset store "non" first.
    basculer(profil, "qte_dans_proforma");
    EXPECT_EQ(prefs().texte("qte_dans_proforma"), "non");
    basculer(profil, "auto_sync_active");
    EXPECT_EQ(prefs().texte("auto_sync_active"), "non");
    // This switch does more than store text: it also disarms the kick of the AutoSyncService
    // singleton. The switch back on must arm it again, which leaves the shared service armed at
    // the end of this test.
    EXPECT_FALSE(AutoSyncService::instance().kickArme());
    basculer(profil, "auto_sync_active");
    EXPECT_TRUE(AutoSyncService::instance().kickArme());
}

// The three keys are unset when the page opens, so each section must start hidden and appear as
// soon as its switch is on, without reopening the page.
TEST_F(Reglages, LesSectionsGouverneesApparaissentAvecLeurInterrupteur)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // std::pair decays the literals to const char*, so pairs of names with different lengths share
    // one type and can sit in the same braced list.
    for (const auto& [cle, section] : {std::pair{"fidelite_client", "blocFidelite"}, std::pair{"activer_marge_commercial", "carteMarge"},
                                       std::pair{"personaliser_facture", "carteFacture"}}) {
        EXPECT_FALSE(visible(profil, section)) << section;
        basculer(profil, cle);
        EXPECT_TRUE(visible(profil, section)) << section;
    }
}

// Turning either switch on stores "non" for the other. The test goes local, then server, then
// local again, so the rule is seen in both directions.
TEST_F(Reglages, LaPaireReseauLocalResteExclusive)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    basculer(profil, "reseau_local");
    EXPECT_EQ(prefs().texte("reseau_local"), "oui");
    basculer(profil, "reseau_local_serveur");
    EXPECT_EQ(prefs().texte("reseau_local_serveur"), "oui");
    EXPECT_EQ(prefs().texte("reseau_local"), "non");
    // The switch that loses was not clicked itself, so its display is checked as well as its
    // stored value. The two could otherwise disagree.
    EXPECT_FALSE(interrupteur(profil, "reseau_local")->isChecked());
    basculer(profil, "reseau_local");
    EXPECT_EQ(prefs().texte("reseau_local_serveur"), "non");
    EXPECT_TRUE(interrupteur(profil, "reseau_local")->isChecked());
}

// The phases depend on each other: each starts in the mode the previous one left. They run to
// internet mode with a server, back with an import, back again with a failing import, and finally
// both ways with the server stopped.
TEST_F(Reglages, LeModeInternetDansLesDeuxSensJoignableOuNon)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // Reachable: the upload dialog runs while the device is still in local mode.
    basculer(profil, "internet_only");
    QDialog* envoi = nullptr;
    // The predicate assigns the pointer while it polls, so envoi is set once the wait succeeds.
    // ASSERT ends the test if the dialog never appears, before the pointer is used.
    ASSERT_TRUE(attendreQue([&] { return (envoi = dialogue<QDialog>("DialogueEnvoiSync")) != nullptr; }));
    EXPECT_EQ(prefs().texte("internet_only"), "non");
    EXPECT_FALSE(interrupteur(profil, "internet_only")->isChecked());
    // The mode is expected to change once the dialog is closed, even by reject(): it was still
    // "non" just above and must be "oui" after the message.
    envoi->reject();
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Données locales envoyées en ligne."); }));
    EXPECT_EQ(prefs().texte("internet_only"), "oui");
    EXPECT_TRUE(interrupteur(profil, "internet_only")->isChecked());
    EXPECT_FALSE(serveur().requetesVers("/zolt/mob/ping.php").isEmpty());
    // Back to local mode: the mode changes at once, then the last seven days come back inside
    // the import dialog, which stays until the import has ended.
    Horloge::fixer(QDateTime(QDate(2026, 3, 12), QTime(10, 0)));
    basculer(profil, "internet_only");
    ASSERT_TRUE(attendreQue([&] { return prefs().texte("internet_only") == "non"; }));
    // Returning to local mode must raise this flag. value_or(false) makes a missing key fail the
    // check in the same way as a stored false.
    EXPECT_TRUE(prefs().getBool("stock_rebase_requis").value_or(false));
    QDialog* import = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (import = dialogue<QDialog>("ImportProgressDialog")) != nullptr; }));
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(import, "titreImport")->text() == "Import terminé"; }, 20000));
    // The title reads "Import terminé" after a failed import too, as the next phase shows. The
    // note tells the two apart: hidden here, visible after the failure.
    EXPECT_FALSE(trouver<QLabel>(import, "noteImport")->isVisible());
    // The steps of a period (movements, sales, expenses, journal) send the last seven days.
    QList<demo::Requete> demandes;
    // Several kinds of request share this address and differ by their action field. The sales
    // requests are kept because they carry the dates of the period.
    for (const auto& q : serveur().requetesVers("/zolt/mob/api_dashboard_import.php"))
        if (q.champ("action") == "get_ventes") demandes << q;
    // Must be an ASSERT, because first() on an empty list is not allowed.
    ASSERT_FALSE(demandes.isEmpty());
    // The clock was fixed at 12 March 2026 before the switch, so seven days back gives 5 March
    // whatever the real date is.
    EXPECT_EQ(demandes.first().champ("start_date"), "2026-03-05");
    EXPECT_EQ(demandes.first().champ("end_date"), "2026-03-12");
    // The end of the import alone does not show the success message. It must come only after the
    // dialog is closed with its button.
    EXPECT_FALSE(f.aAffiche("Mode hors ligne activé : les données des 7 derniers jours ont été importées sur cet appareil."));
    cliquer(import, "boutonImport");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Mode hors ligne activé : les données des 7 derniers jours ont été importées sur cet appareil."); }));

    // An import that fails is not reported as done.
    basculer(profil, "internet_only");
    // The import runs on the way from internet to local mode, so the device first has to go back
    // to internet mode before a failing import can be tried.
    ASSERT_TRUE(attendreQue([&] { return (envoi = dialogue<QDialog>("DialogueEnvoiSync")) != nullptr; }));
    envoi->reject();
    ASSERT_TRUE(attendreQue([&] { return prefs().texte("internet_only") == "oui"; }));
    // The answer is a 500 held back for 300 ms. The delay keeps the import running long enough for
    // the reject() below to arrive while it is still in progress.
    demo::Reponse panne = demo::Reponse::brut("panne", "text/plain", 500);
    panne.delaiMs = 300;
    serveur().forcer("/zolt/mob/api_dashboard_import.php", panne);
    basculer(profil, "internet_only");
    ASSERT_TRUE(attendreQue([&] { return (import = dialogue<QDialog>("ImportProgressDialog")) != nullptr; }));
    // Escape closes it only once the import has ended.
    import->reject();
    // Leaves time for a wrongly accepted close to take effect. Checking at once could miss it.
    patienter(50);
    EXPECT_TRUE(import->isVisible());
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(import, "titreImport")->text() == "Import terminé"; }, 20000));
    EXPECT_TRUE(trouver<QLabel>(import, "noteImport")->isVisible());
    import->reject();
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("ImportProgressDialog") == nullptr; }));
    ASSERT_TRUE(attendreQue([&] {
        return f.aAffiche("Mode hors ligne activé, mais la connexion est absente : importez les données plus tard depuis « Données en "
                          "ligne » (onglet Importer).");
    }));
    // A failed import does not undo the change of mode: the device stays in local mode and the
    // user is told to import later.
    EXPECT_EQ(prefs().texte("internet_only"), "non");
    serveur().nePlusForcer("/zolt/mob/api_dashboard_import.php");

    // No server: the mode still changes, with the orange messages.
    prefs().remove("stock_rebase_requis");
    // From here neither direction waits for a dialog: with no server, the mode changes and a
    // message says what was not sent or imported.
    serveur().arreter();
    basculer(profil, "internet_only");
    ASSERT_TRUE(attendreQue([&] { return prefs().texte("internet_only") == "oui"; }));
    ASSERT_TRUE(attendreQue([&] {
        return f.aAffiche("Mode 100% internet activé, mais la connexion est absente : les données locales n'ont pas été envoyées. Pensez à "
                          "« Données en ligne » → Tout envoyer maintenant.");
    }));
    basculer(profil, "internet_only");
    ASSERT_TRUE(attendreQue([&] { return prefs().texte("internet_only") == "non"; }));
    // The flag was removed before the server was stopped, so finding it true here proves that this
    // return to local mode set it again, even without an import.
    EXPECT_TRUE(prefs().getBool("stock_rebase_requis").value_or(false));
    ASSERT_TRUE(attendreQue([&] {
        return f.aAffiche("Mode hors ligne activé, mais la connexion est absente : importez les données plus tard depuis « Données en "
                          "ligne » (onglet Importer).");
    }));
}

// Goes through cancelling, a password that is too short, two entries that differ, then a valid
// one. The same dialog stays open across the refused entries, so the later steps correct its
// fields instead of starting again.
TEST_F(Reglages, LeMotDePasseAdminEstDemandeQuandIlManque)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // Cancelling stores nothing and leaves the switch off.
    basculer(profil, "conditionner_suppression_commande");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueNouveauMdpAdmin")) != nullptr; }));
    cliquer(d, "annulerMdp");
    patienter(100);
    // Tests that the key is absent, which is stricter than reading its value: a stored "non" would
    // fail here.
    EXPECT_FALSE(prefs().contient("conditionner_suppression_commande"));
    EXPECT_FALSE(interrupteur(profil, "conditionner_suppression_commande")->isChecked());

    basculer(profil, "conditionner_suppression_commande");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueNouveauMdpAdmin")) != nullptr; }));
    saisir(d, "nouveauMdp", "abc");
    saisir(d, "confirmerMdp", "abc");
    cliquer(d, "enregistrerMdp");
    EXPECT_EQ(trouver<QLabel>(d, "erreurNouveauMdp")->text(), "4 caractères minimum.");
    // The spaces are deliberate. This first field is not typed again, and it must match "4321"
    // below and be stored as "4321", so outer spaces are dropped before comparing and saving.
    saisir(d, "nouveauMdp", " 4321 ");
    saisir(d, "confirmerMdp", "4322");
    cliquer(d, "enregistrerMdp");
    EXPECT_EQ(trouver<QLabel>(d, "erreurNouveauMdp")->text(), "Les deux saisies diffèrent.");
    saisir(d, "confirmerMdp", "4321");
    cliquer(d, "enregistrerMdp");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Mot de passe Admin exigé pour toute suppression / modification."); }));
    EXPECT_EQ(prefs().texte("conditionner_suppression_commande"), "oui");
    // The password is read back through Secrets, which answers asynchronously, so the test waits
    // for it. value_or turns a missing secret into a failed comparison.
    EXPECT_EQ(attendre(Secrets::lire("mdpadmin")).value_or(""), "4321");
    EXPECT_EQ(trouver<QLineEdit>(profil, "champ_mdpadmin")->text(), "4321");
    EXPECT_TRUE(interrupteur(profil, "conditionner_suppression_commande")->isChecked());

    // With a password set, switching asks nothing.
    basculer(profil, "conditionner_suppression_commande");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Option désactivée."); }));
    // The message awaited below has the same text as the one shown after the password was created.
    // Hiding what is on screen makes sure the wait is met by a new message.
    for (auto* b : BarreMessage::visibles(f.fenetre.get())) b->hide();
    basculer(profil, "conditionner_suppression_commande");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Mot de passe Admin exigé pour toute suppression / modification."); }));
    EXPECT_EQ(prefs().texte("conditionner_suppression_commande"), "oui");
    EXPECT_EQ(dialogue<QDialog>("DialogueNouveauMdpAdmin"), nullptr);
}

TEST_F(Reglages, LaDimeSeGardeSurLAppareilSansServeur)
{
    prefs().setString("dime_autorisee", "oui");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // Stopped only once the page is open, so the switch, and not the loading of the page, is what
    // meets the unreachable server.
    serveur().arreter();
    basculer(profil, "dime_active");
    ASSERT_TRUE(attendreQue([&] {
        return f.aAffiche("Réglage enregistré sur cet appareil (serveur injoignable : il repartira à la prochaine sauvegarde du profil).");
    }));
    EXPECT_EQ(prefs().texte("dime_active"), "oui");
    // The failed send must not roll the switch back; the choice stays on the device and on screen.
    EXPECT_TRUE(interrupteur(profil, "dime_active")->isChecked());
}

// These switches act as a group of choices: they share the key quantite_vente, which stores the
// name of the chosen step instead of "oui" or "non". Clicking the active one again must leave it
// on, so that a step is always chosen.
TEST_F(Reglages, LaQuantiteParDefautGardeToujoursUnPas)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    trouver<Interrupteur>(profil, "quantite_zero5")->click();
    EXPECT_EQ(prefs().texte("quantite_vente"), "zero5");
    EXPECT_FALSE(trouver<Interrupteur>(profil, "quantite_one")->isChecked());
    trouver<Interrupteur>(profil, "quantite_zero5")->click();
    EXPECT_EQ(prefs().texte("quantite_vente"), "zero5");
    EXPECT_TRUE(trouver<Interrupteur>(profil, "quantite_zero5")->isChecked());
}

TEST_F(Reglages, LesPairesDeFideliteSEnregistrentEnTapant)
{
    // Set before the page opens, because the loyalty section stays hidden while this switch is
    // off.
    prefs().setString("fidelite_client", "oui");
    prefs().setString("devise", "USD");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    saisir(profil, "valeur_points_fidelite", "5");
    saisir(profil, "valeur_montant_points", "10");
    patienter(50);
    // No save button has been clicked: filling in the two fields is enough to store both values,
    // after the short wait above.
    EXPECT_EQ(prefs().texte("points_fidelite"), "5");
    EXPECT_EQ(prefs().texte("montant_points"), "10");
    EXPECT_TRUE(f.aAffiche("Paramètres de cumule des points de fidélité sauvegardés"));
    EXPECT_EQ(trouver<QLabel>(profil, "equivalence")->text(), "Équivalence: 5 point(s) = 10 USD");
    // The spending pair waits for both of its own fields.
    saisir(profil, "valeur_points_fidelite_utilisation", "");
    // One filled field of the pair stores nothing. Once the other receives 7, both keys are
    // written, so 7 points never go with a missing amount.
    saisir(profil, "valeur_montant_points_utilisation", "3");
    patienter(50);
    EXPECT_FALSE(prefs().contient("montant_points_utilisation"));
    saisir(profil, "valeur_points_fidelite_utilisation", "7");
    patienter(50);
    EXPECT_EQ(prefs().texte("points_fidelite_utilisation"), "7");
    EXPECT_EQ(prefs().texte("montant_points_utilisation"), "3");
    saisir(profil, "valeur_nombre_jour_point", "30");
    patienter(50);
    EXPECT_EQ(prefs().texte("nombre_jour_point"), "30");
    // A value set through the accessibility layer is saved as a typed one.
    QAccessible::queryAccessibleInterface(trouver<QLineEdit>(profil, "valeur_nombre_jour_point"))->setText(QAccessible::Value, "45");
    // No key press takes place on this path, so saving must follow the change of text and not the
    // keyboard. The first field set this way saves alone, while this one belongs to a pair.
    QAccessible::queryAccessibleInterface(trouver<QLineEdit>(profil, "valeur_montant_points"))->setText(QAccessible::Value, "12");
    patienter(50);
    EXPECT_EQ(prefs().texte("nombre_jour_point"), "45");
    EXPECT_EQ(prefs().texte("montant_points"), "12");
}

TEST_F(Reglages, LesPointsParProduitTouchentToutesLesSuccursales)
{
    prefs().setString("fidelite_client", "oui");
    auto& base = DatabaseService::instance();
    // Three rows of this merchant: live in this branch, live in another branch, and one with
    // status 1. With the other merchant's row added below, only the first two may be changed.
    for (const auto& [suc, status] : {std::pair{idsuc, 0}, std::pair{QString("autre"), 0}, std::pair{idsuc, 1}})
        base.insert("produits", {{"idm", idm}, {"id_suc", suc}, {"status", status}, {"designation", "P"}, {"point", 0}});
    base.insert("produits", {{"idm", "autre-marchand"}, {"id_suc", idsuc}, {"status", 0}, {"point", 0}});
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // Points must be a whole number above 0: zero, a fraction and plain text all get the same
    // refusal.
    for (const char* faux : {"0", "2.5", "x"}) {
        saisir(profil, "valeur_points_produit", faux);
        cliquer(profil, "appliquerPointsProduit");
        EXPECT_TRUE(f.aAffiche("Le nombre de points doit être supérieur à 0")) << faux;
    }
    saisir(profil, "valeur_points_produit", "3");
    cliquer(profil, "appliquerPointsProduit");
    EXPECT_TRUE(f.aAffiche("2 produits mis à jour avec 3 points"));
    EXPECT_EQ(trouver<QLineEdit>(profil, "valeur_points_produit")->text(), "");
    // Ordering by id gives the rows in the order they were inserted, so indexes 0 to 3 match the
    // fixture above.
    const auto lignes = base.rawQuery("SELECT idm, status, point, etat FROM produits ORDER BY id");
    EXPECT_EQ(lignes[0].value("point").toInt(), 3);
    // The update also sets etat to "no" on the rows it changes, as the margin tool does.
    EXPECT_EQ(lignes[0].value("etat").toString(), "no");
    EXPECT_EQ(lignes[1].value("point").toInt(), 3);
    EXPECT_EQ(lignes[2].value("point").toInt(), 0);
    EXPECT_EQ(lignes[3].value("point").toInt(), 0);
}

TEST_F(Reglages, LePrefixeEtLeTitreDeFactureOntLeursLimites)
{
    prefs().setString("personaliser_facture", "oui");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    auto* initial = trouver<QLineEdit>(profil, "valeur_valeur_initial_facture");
    EXPECT_EQ(initial->maxLength(), 4);
    EXPECT_EQ(trouver<QLineEdit>(profil, "valeur_mention_facture_personalise")->maxLength(), 25);
    saisir(profil, "valeur_valeur_initial_facture", " FA ");
    cliquer(profil, "valeur_valeur_initial_facture_enregistrer");
    // The entry " FA " has exactly the four characters allowed, and the two outer spaces are
    // removed on saving.
    EXPECT_EQ(prefs().texte("valeur_initial_facture"), "FA");
    EXPECT_TRUE(f.aAffiche("Valeur initiale sauvegardée: FA"));
    saisir(profil, "valeur_valeur_initial_facture", "");
    cliquer(profil, "valeur_valeur_initial_facture_enregistrer");
    EXPECT_TRUE(prefs().contient("valeur_initial_facture"));
    // The fallback "x" would come back if the key were missing, so this tells a stored value from
    // an absent one.
    EXPECT_EQ(prefs().texte("valeur_initial_facture", "x"), "");
    saisir(profil, "valeur_mention_facture_personalise", "FACTURE DE VENTE");
    cliquer(profil, "valeur_mention_facture_personalise_enregistrer");
    EXPECT_EQ(prefs().texte("mention_facture_personalise"), "FACTURE DE VENTE");
}

TEST_F(Reglages, LesHeuresDEcoleSeChoisissentSurVingtQuatreHeures)
{
    // Hours and minutes without a leading zero are accepted. The outer parentheses keep the commas
    // of the expected pair from splitting the macro's arguments.
    EXPECT_EQ(profil::_parseHHmm("7:5", 8), (QPair<int, int>{7, 5}));
    // Text that is not a time gives the hour passed as second argument, with 0 minutes.
    EXPECT_EQ(profil::_parseHHmm("midi", 16), (QPair<int, int>{16, 0}));
    prefs().setString("secteur", "ECOLE");
    prefs().setString("ecole_heure_debut", "7:5");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    montrer(trouver<QLineEdit>(profil, "valeur_ecole_heure_debut"));
    QTest::mouseClick(trouver<QLineEdit>(profil, "valeur_ecole_heure_debut"), Qt::LeftButton);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueHeure")) != nullptr; }));
    auto* choix = trouver<QTimeEdit>(d, "choixHeure");
    // The dialog starts from the stored value, so "7:5" must appear as 07:05. What it saves is
    // padded, as "07:30" shows below.
    EXPECT_EQ(choix->time(), QTime(7, 5));
    EXPECT_EQ(choix->displayFormat(), "HH:mm");
    choix->setTime(QTime(7, 30));
    cliquer(d, "validerHeure");
    ASSERT_TRUE(attendreQue([&] { return prefs().texte("ecole_heure_debut") == "07:30"; }));
    EXPECT_EQ(trouver<QLineEdit>(profil, "valeur_ecole_heure_debut")->text(), "07:30");
}

TEST_F(Reglages, UneNouvelleTailleDePoliceSertAuProchainRecu)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    montrer(trouver<QLineEdit>(profil, "champ_taille_entete"));
    QTest::mouseClick(trouver<QLineEdit>(profil, "champ_taille_entete"), Qt::LeftButton);
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueTaillePolice")) != nullptr; }));
    auto* liste = trouver<QListWidget>(d, "listeTailles");
    // The ends are 5.0 and 40.0, and 40 − 5 + 1 = 36 fits steps of 1. ASSERT is needed because
    // item(35) would be null in a shorter list.
    ASSERT_EQ(liste->count(), 36);
    EXPECT_EQ(liste->item(0)->text(), "5.0");
    EXPECT_EQ(liste->item(35)->text(), "40.0");
    toucherLigne(liste, "14.0");
    ASSERT_TRUE(attendreQue([&] { return prefs().texte("taille_entete") == "14.0"; }));
    EXPECT_EQ(trouver<QLineEdit>(profil, "champ_taille_entete")->text(), "14.0");
    // The printing layer reads the settings again before each print.
    PoliceRecu::charger();
    EXPECT_DOUBLE_EQ(PoliceRecu::instance().reglageEntete(), 14.0);
}

TEST_F(Reglages, LeManuelSuitLeSecteur)
{
    const QString base = ApiHttp::urlServeur();
    // The lower-case "restaurant" and the padded " hotel " show that case and outer spaces do not
    // matter. The last entry gets index.php instead of a manual.
    const std::pair<const char*, const char*> cas[] = {
        {"UNIVERSITE", "/zolt/manuel_ecole.html"}, {"restaurant", "/zolt/manuel_restaurant.html"},
        {" hotel ", "/zolt/manuel_hotel.html"},    {"AGENCE DE FRET", "/zolt/manuel_transport.html"},
        {"PHARMACIE", "/zolt/manuel_commerce.html"}, {"EPARGNE ET CREDIT", "/zolt/index.php"},
    };
    for (const auto& [secteur, chemin] : cas) EXPECT_EQ(profil::_urlTutoriel(secteur), base + chemin) << secteur;
    // Every manual the page can open is on the server.
    for (const char* chemin : {"/zolt/manuel_ecole.html", "/zolt/manuel_hotel.html", "/zolt/index.php"}) {
        const auto r = attendre(ApiHttp::instance().get(chemin));
        EXPECT_EQ(r.statutHttp, 200) << chemin;
        EXPECT_TRUE(r.corps.contains("<h1>")) << chemin;
    }
}

TEST_F(Reglages, LaCarteDuManuelOuvreLaPageSimpleSurLeManuelDuSecteur)
{
    QList<std::pair<GenreVueWeb, QString>> pages;
    // Records what the page asks for and returns a plain widget, so no real web view is needed.
    // The lambda refers to the local list, so it must not be called after this test has ended.
    enregistrerFabriqueVueWebParGenre([&pages](GenreVueWeb genre, const QString& adresse) -> QWidget* {
        pages.append({genre, adresse});
        auto* w = new QWidget;
        w->setObjectName("PageWeb");
        return w;
    });
    Fenetre f;
    auto* ecran = ouvrirProfil(f);
    cliquer(ecran, "tutoriel");
    // Comes before the ASSERT below, because a failed ASSERT returns from the test at once and
    // would skip it.
    enregistrerFabriqueVueWeb({});
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(pages[0].first, GenreVueWeb::Simple);
    // The expected address is computed with the same function the mapping test covers, from the
    // sector the screen itself holds. This test therefore checks the link from card to page, not
    // the table of manuals.
    EXPECT_EQ(pages[0].second, profil::_urlTutoriel(ecran->etat().champ("secteur")));
    EXPECT_EQ(f.courant()->objectName(), "PageWeb");
}

TEST_F(Reglages, LesMentionsDeCarteEtLeModeleDeSalle)
{
    prefs().setString("secteur", "SALLE DE SPORT");
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    // No model has been stored yet, so B is the default choice.
    EXPECT_TRUE(trouver<QRadioButton>(profil, "gym_B")->isChecked());
    trouver<QRadioButton>(profil, "gym_C")->click();
    EXPECT_EQ(prefs().texte("gym_checkin_model"), "C");
    auto* mention = trouver<QPlainTextEdit>(profil, "valeur_carte_service_mention");
    mention->setPlainText(" Carte personnelle ");
    // Saved as the text changes, with its outer spaces kept, unlike the invoice prefix, which is
    // trimmed.
    EXPECT_EQ(prefs().texte("carte_service_mention"), " Carte personnelle ");
    // 90 characters go in and 80 are stored: the rest is cut off, not refused.
    mention->setPlainText(QString(90, 'x'));
    EXPECT_EQ(prefs().texte("carte_service_mention").size(), 80);
}

// The margin tool over a fixture: live products of this branch only, purchase prices above 0.
class Marge : public AvecProfil {
protected:
    // The base must be set up first, since the settings, the database and idm are used right
    // after. The three logins are this merchant's administrator, its cashier and the administrator
    // of another merchant; only the first may confirm a margin.
    void SetUp() override
    {
        AvecProfil::SetUp();
        prefs().setString("activer_marge_commercial", "oui");
        DatabaseService::instance().insert("login", {{"email", "kasa@boutique.cd"}, {"role", "Admin"}, {"idm", idm},
                                                     {"mdp", MotDePasse::hacher("Adm1n-Kasa")}});
        DatabaseService::instance().insert("login", {{"email", "caisse@boutique.cd"}, {"role", "Caissier"}, {"idm", idm},
                                                     {"mdp", MotDePasse::hacher("Caisse-1")}});
        DatabaseService::instance().insert("login", {{"email", "autre@ailleurs.cd"}, {"role", "Admin"}, {"idm", "999"},
                                                     {"mdp", MotDePasse::hacher("Ailleurs-1")}});
    }
    // Inserts a product with a known starting state: price 5, total 5 × qte and etat "ok". A row
    // the tool left alone can then be recognised. The purchase price is a QVariant so that it can
    // also be null.
    qint64 produit(const QVariant& pa, double qte, const QString& suc, int status = 0)
    {
        return DatabaseService::instance().insert(
            "produits", {{"idm", idm}, {"id_suc", suc}, {"status", status}, {"pa", pa}, {"qte", qte}, {"pv", 5.0}, {"tot_pv", 5.0 * qte}, {"etat", "ok"}});
    }
    // Reads a product back after an update. The id must exist, as first() needs at least one row.
    QVariantMap ligne(qint64 id)
    {
        return DatabaseService::instance().rawQuery("SELECT pv, tot_pv, etat FROM produits WHERE id = ?", {id}).first();
    }
};

TEST_F(Marge, LaMargeRecalculeLesPrixDeLaSuccursaleSeulement)
{
    const qint64 a = produit(1000.0, 3, idsuc);
    const qint64 gratuit = produit(0.0, 2, idsuc);
    const qint64 vide = produit(QVariant(), 2, idsuc);
    const qint64 ailleurs = produit(1000.0, 3, "autre");
    const qint64 supprime = produit(1000.0, 3, idsuc, 1);
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    for (const auto& [saisie, message] : {std::pair{"0", "Le pourcentage de marge doit être supérieur à 0"},
                                          std::pair{"abc", "Veuillez saisir une valeur numérique valide"},
                                          std::pair{"", "Veuillez saisir un pourcentage de marge"}}) {
        saisir(profil, "valeur_marge", saisie);
        cliquer(profil, "appliquerMarge");
        // The init capture copies message, because C++17 does not let a lambda capture a
        // structured binding directly.
        EXPECT_TRUE(attendreQue([&, message = message] { return f.aAffiche(QString::fromUtf8(message)); })) << saisie;
    }
    // The space and the percent sign are accepted, and the value is read as 20.
    saisir(profil, "valeur_marge", "20 %");
    cliquer(profil, "appliquerMarge");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueMarge")) != nullptr; }));
    EXPECT_TRUE(trouver<QLabel>(d, "texteMarge")->text().contains("Nouveau PV = PA + (PA × 20.00%)"));
    // A staff member's password, or another merchant's administrator, does not open it.
    for (const char* faux : {"Caisse-1", "Ailleurs-1"}) {
        saisir(d, "mdpMarge", faux);
        cliquer(d, "confirmerMarge");
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Mot de passe administrateur incorrect"); }));
        EXPECT_TRUE(d->isVisible());
        // Both wrong passwords give the same message, so the first one is cleared to make the
        // second attempt show its own.
        for (auto* b : BarreMessage::visibles(f.fenetre.get())) b->hide();
    }
    // After two refusals the price must still be the starting 5, so nothing is written before the
    // password is accepted.
    EXPECT_EQ(ligne(a).value("pv").toDouble(), 5.0);
    saisir(d, "mdpMarge", "Adm1n-Kasa");
    cliquer(d, "confirmerMarge");
    QMessageBox* resultat = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (resultat = dialogue<QMessageBox>("ResultatMarge")) != nullptr; }));
    EXPECT_TRUE(resultat->text().startsWith("1 produits ont été mis à jour avec une marge de 20.00%."));
    // 1000 + 1000 × 20 / 100 = 1200, and the total follows with the quantity of 3: 1200 × 3 =
    // 3600.
    EXPECT_DOUBLE_EQ(ligne(a).value("pv").toDouble(), 1200.0);
    EXPECT_DOUBLE_EQ(ligne(a).value("tot_pv").toDouble(), 3600.0);
    EXPECT_EQ(ligne(a).value("etat").toString(), "no");
    // One row for each reason to be skipped: a purchase price of 0, no purchase price, another
    // branch, and status 1. Each must keep both its price and its etat.
    for (qint64 autre : {gratuit, vide, ailleurs, supprime}) {
        EXPECT_DOUBLE_EQ(ligne(autre).value("pv").toDouble(), 5.0) << autre;
        EXPECT_EQ(ligne(autre).value("etat").toString(), "ok") << autre;
    }
    // The entry is stored as typed, sign included, and not as the number read from it.
    EXPECT_EQ(prefs().texte("valeur_marge_commercial"), "20 %");
    EXPECT_TRUE(trouver<QLabel>(profil, "margeActuelle")->text().endsWith("Marge actuelle appliqué est 20 %%"));
    resultat->accept();
}

TEST_F(Marge, DeuxCentCinquanteProduitsEnTroisGroupes)
{
    for (int i = 0; i < 250; ++i) produit(100.0 + i, 1, idsuc);
    const auto bilan = attendre(MargeCommerciale::appliquer(&DatabaseService::instance(), idm, idsuc, 12.5));
    // 250 rows in three groups fits groups of 100, 100 and 50. The last, incomplete group must be
    // written too, which the count of 250 confirms.
    EXPECT_EQ(bilan.groupes, 3);
    EXPECT_EQ(bilan.misAJour, 250);
    // Purchase prices run from 100 to 349, so the highest selling price is 349 × 1.125 = 392.625.
    EXPECT_DOUBLE_EQ(DatabaseService::instance().rawQuery("SELECT MAX(pv) AS m FROM produits").first().value("m").toDouble(), 349.0 * 1.125);
    // The dot is the decimal sign. A comma ends the number, so "7,5" is read as 7.
    EXPECT_EQ(MargeCommerciale::lireMarge("7,5"), 7.0);
    EXPECT_EQ(MargeCommerciale::lireMarge("12.5%"), 12.5);
    // Text without a number gives an empty result, which the caller can tell apart from a margin
    // of 0.
    EXPECT_FALSE(MargeCommerciale::lireMarge("abc"));
}

// The update copies the write-ahead log itself, off the interface thread; the connection's own
// copies come back after it, whether it ends well or on an unreadable quantity.
TEST_F(Marge, LesCopiesDuJournalReviennentApresLaMiseAJour)
{
    auto& base = DatabaseService::instance();
    for (int i = 0; i < 120; ++i) produit(100.0, 1, idsuc);
    EXPECT_FALSE(base.db().copiesJournalSuspendues());
    // The task is kept without waiting for it, so that the state in the middle of the update can
    // be observed. The call already runs up to its first wait.
    auto tache = MargeCommerciale::appliquer(&base, idm, idsuc, 10);
    // The first group is written before the update first waits.
    EXPECT_TRUE(base.db().copiesJournalSuspendues());
    // The task is moved into the wait and must not be used afterwards.
    const auto bilan = attendre(std::move(tache));
    EXPECT_EQ(bilan.misAJour, 120);
    EXPECT_FALSE(base.db().copiesJournalSuspendues());
    produit(100.0, 1, idsuc);
    // MAX(id) picks the product just added. Its null quantity leaves no total to compute, so the
    // update throws, and the copies must be resumed on that path as well.
    base.db().execute("UPDATE produits SET qte = NULL WHERE id = (SELECT MAX(id) FROM produits)");
    EXPECT_ANY_THROW(attendre(MargeCommerciale::appliquer(&base, idm, idsuc, 10)));
    EXPECT_FALSE(base.db().copiesJournalSuspendues());
}

// The fixture creates logins but no products, so the right password leads to an update of zero
// rows. The margin must then not be stored, since it would be shown as applied although no price
// uses it.
TEST_F(Marge, UneSuccursaleSansProduitNeStockePasLaMarge)
{
    Fenetre f;
    auto* profil = ouvrirProfil(f);
    saisir(profil, "valeur_marge", "15");
    cliquer(profil, "appliquerMarge");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueMarge")) != nullptr; }));
    saisir(d, "mdpMarge", "Adm1n-Kasa");
    cliquer(d, "confirmerMarge");
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Aucun produit à mettre à jour"); }));
    EXPECT_FALSE(prefs().contient("valeur_marge_commercial"));
}
}
}
