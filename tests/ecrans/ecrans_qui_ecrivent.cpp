/*
 * Inserts one purchase order and one salon service, then returns a table of cases whose two
 * lambdas run in turn: the first builds a screen, pushes it on the window's navigator and waits
 * until it has loaded where it loads data, the second takes the widget so returned and drives it
 * to its write. The lambdas capture nothing, so a case keeps no tie to the fixture and can be run
 * on any window given to it. Nothing is written by the cases until a caller runs them; only the
 * two seed rows are laid while the table is built.
 */
#include "ecrans_qui_ecrivent.h"
#include "clients/formule.h"
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "clients/client_formulaire.h"
#include "components/feuille_bas.h"
#include "components/registre_ecrans.h"
#include "hopital/chambres_lits_screen.h"
#include "hotel/hotel_chambres_screen.h"
#include "pilotage_ecrans.h"
#include "proforma/historique_bon.h"
#include "salon/vente_service_salon.h"
#include "services/database_service.h"
#include "transport/bus_gestion.h"
#include "tresorerie/gestion_compte.h"
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <gtest/gtest.h>

namespace zolt::test {

// Call it once idm and idsuc are set and before any screen is opened: both seed rows carry these
// ids, and the history and salon cases work on rows that must already be there.
QList<EcranQuiEcrit> AvecEcransQuiEcrivent::ecransQuiEcrivent()
{
    auto& bdd = DatabaseService::instance();
    // The delete case waits for exactly one order in its list, so a second seeded order that the
    // history shows would make that wait fail.
    bdd.insert("bons_commandes", {{"produit", "Ciment"}, {"qte", 3}, {"pa", 12.5}, {"status", "0"}, {"num", "20261201100000"},
                                    {"fournisseur", "Lukala"}, {"idm", idm}, {"id_suc", idsuc}, {"date_operation", "2026-12-01"},
                                    {"iu", "B1"}, {"etat", "ok"}});
    bdd.insert("services_salon", {{"nom_service", "Coupe homme"}, {"categorie", "Coupe"}, {"prix", 20.0}, {"devise", "USD"}, {"idm", idm},
                                    {"id_suc", idsuc}, {"status", "0"}, {"iu", "1700000000001"}});
    // Each entry follows the field order of EcranQuiEcrit. The trailing flag is left out where a
    // row is added, since it defaults to true; only the deletion passes false.
    return {
        {"formule", "formules",
         [](Fenetre& f) -> QWidget* {
             auto* e = new FormuleScreen;
             f.nav->push(e);
             // An opening lambda returns a widget, so it can only use EXPECT: a fatal ASSERT
             // expands to a bare return, which compiles only in a void function. The write lambdas
             // are void and do use ASSERT.
             EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
             return e;
         },
         [](Fenetre& f, QWidget* e) {
             cliquer(e, "ajouter");
             FeuilleBas* s = nullptr;
             // The condition assigns s on each try, so the pointer tested last is the one filled
             // in below. The ASSERT leaves the lambda before a null sheet can be used.
             ASSERT_TRUE(attendreQue([&] { return (s = f.superpose<FeuilleBas>("feuilleAjoutFormule")) != nullptr; }));
             saisir(s, "champDescription", "Abonnement Or");
             saisir(s, "champPrix", "25");
             cliquer(s, "validerFormulaire");
         },
         "La formule n'a pas été enregistrée."},
        {"client", "clients",
         [](Fenetre& f) -> QWidget* {
             auto* e = new GestionClients;
             f.nav->push(e);
             EXPECT_TRUE(attendreQue([e] { return !e->etat().loading; }));
             return e;
         },
         [](Fenetre&, QWidget* w) {
             // This unchecked cast relies on the opening lambda of the same entry returning a
             // GestionClients; change both together.
             auto* e = static_cast<GestionClients*>(w);
             cliquer(e, "ajouterClient");
             // No wait here: the form has to exist as soon as the click returns.
             ASSERT_NE(e->formulaire(), nullptr);
             saisir(e->formulaire(), "nomClient", "Lukaku");
             cliquer(e->formulaire(), "enregistrer");
         },
         "Le client n'a pas été enregistré."},
        {"compte de trésorerie", "compte_tresorerie",
         [](Fenetre& f) -> QWidget* {
             auto* e = new GestionCompteScreen;
             f.nav->push(e);
             EXPECT_TRUE(attendreQue([e] { return e->ouvert() && !e->chargement(); }));
             return e;
         },
         [](Fenetre&, QWidget* w) {
             // The dialogue has to be still open when this call returns, as it is looked up and
             // filled afterwards.
             static_cast<GestionCompteScreen*>(w)->ajouterParDialogue();
             QDialog* d = nullptr;
             ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueNouveauCompte")) != nullptr; }));
             saisir(d, "nomCompte", "Wave");
             cliquer(d, "Enregistrer");
         },
         "Le compte n'a pas été créé."},
        // A deletion that used to fail without a word.
        {"bon de commande supprimé", "bons_commandes",
         [](Fenetre& f) -> QWidget* {
             auto* h = new HistoriqueBonScreen;
             f.nav->push(h);
             EXPECT_TRUE(attendreQue([h] { return h->modele()->toutes().size() == 1; }));
             return h;
         },
         [](Fenetre&, QWidget* w) {
             auto* h = static_cast<HistoriqueBonScreen*>(w);
             // Row 0 is the seeded order, the sole row once the opening wait has seen a size of 1.
             // It is made current before the delete click.
             h->vue()->setCurrentIndex(h->modele()->index(0, 0));
             cliquer(h, "supprimer");
         },
         "Le bon de commande n'a pas été supprimé.", false},
        // Sector screens: a hospital room, a hotel room, a bus, a salon sale.
        {"chambre d'hôpital", "chambresHopital",
         [](Fenetre& f) -> QWidget* {
             // No loading wait for this screen; the write lambda waits for the dialogue instead.
             auto* e = new ChambreHopitalScreen;
             f.nav->push(e);
             return e;
         },
         [](Fenetre&, QWidget* e) {
             cliquer(e, "ajouter");
             QDialog* d = nullptr;
             ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueAjoutChambre")) != nullptr; }));
             saisir(d, "description", "Pédiatrie");
             saisir(d, "code", "P-01");
             saisir(d, "nombre_max", "2");
             saisir(d, "tarif", "25");
             // setText replaces the field's whole text and emits textChanged but not textEdited,
             // unlike typed keys.
             trouver<QLineEdit>(d, "categorie")->setText("VIP");
             cliquer(d, "enregistrer");
         },
         "La chambre n'a pas été ajoutée."},
        {"chambre d'hôtel", "hotel_chambres",
         [](Fenetre& f) -> QWidget* {
             auto* e = new HotelChambresScreen;
             f.nav->push(e);
             EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
             return e;
         },
         [](Fenetre& f, QWidget* e) {
             cliquer(e, "ajouterChambre");
             QWidget* form = nullptr;
             // This form is sought among what is laid over the window, through f, whereas the
             // hospital and bus forms are found as dialogues.
             ASSERT_TRUE(attendreQue([&] { return (form = f.superpose("formulaireChambre")) != nullptr; }));
             saisir(form, "numeroChambre", "101");
             cliquer(form, "enregistrerChambre");
         },
         "La chambre n'a pas été enregistrée."},
        {"bus", "bus",
         [](Fenetre& f) -> QWidget* {
             auto* b = new BusScreen;
             f.nav->push(b);
             EXPECT_TRUE(attendreQue([b] { return !b->chargement(); }));
             return b;
         },
         [](Fenetre&, QWidget* b) {
             cliquer(b, "Ajouter un bus");
             QWidget* d = nullptr;
             ASSERT_TRUE(attendreQue([&] { return (d = dialogue("DialogueBus")) != nullptr; }));
             saisir(d, "Immatriculation", "1234AB01");
             saisir(d, "Places", "45");
             cliquer(d, "Ajouter");
         },
         "Le bus n'a pas été ajouté."},
        {"vente de salon", "ventes",
         [](Fenetre& f) -> QWidget* {
             // The screen is made by its registered name, and qobject_cast gives null if that name
             // yields another class.
             auto* e = qobject_cast<VenteServiceSalonScreen*>(creerEcran("VenteServiceSalonScreen"));
             EXPECT_NE(e, nullptr);
             f.nav->push(e);
             EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
             return e;
         },
         [](Fenetre&, QWidget* w) {
             auto* e = static_cast<VenteServiceSalonScreen*>(w);
             // Opens the sheet directly for the first service shown, without a click on its card;
             // the loading wait of the opening lambda must come first so that the list is filled.
             e->_openBottomSheet(e->affiches().value(0));
             ASSERT_NE(e->feuille(), nullptr);
             saisir(e->feuille(), "champClient", "Amani");
             cliquer(e->feuille(), "boutonEnregistrer");
         },
         "La vente n'a pas été enregistrée."},
    };
}
}
