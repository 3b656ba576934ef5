// The stays screen, its check-in and its check-out, driven through their widgets, locally and online.
#include "hotel/hotel_sejours_screen.h"
#include "components/registre_ecrans.h"
#include "outils_hotel.h"
#include "pilotage_ecrans.h"
#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace zolt;
using namespace zolt::test;

namespace {
// Drives the list of running and closed stays, the check-in form, the check-out dialog and the
// vouchers from a clock fixed at 10 March 2025, 09:30. A test puts stays in with entrer, opens the
// screen with ouvrir, and reaches the check-out of a card with checkout, by its position in the
// list. cartes, boutons and issues turn widgets into text for comparison, while sejour reads back
// what was stored. Two derived fixtures add a failing server and a long list.
class SejoursHotel : public HotelDeuxModes {
protected:
    // Replaced by each call to ouvrir and released at the start of TearDown.
    std::unique_ptr<Fenetre> f;
    HotelService h;
    void SetUp() override
    {
        HotelDeuxModes::SetUp();
        Horloge::fixer(t("2025-03-10T09:30:00"));
        // Both rooms start free. Stays find their room's key by number, so the rooms come before
        // them.
        attendre(h.saveChambre({{"numero", "101"}}));
        attendre(h.saveChambre({{"numero", "202"}}));
        attendre(h.saveTarif({{"libelle", "Standard"}, {"mode", "nuitee"}, {"prix", 40.0}, {"devise", "FC"}}));
    }
    void TearDown() override
    {
        // The window is destroyed while the base fixture still stands, since its screens work on
        // that fixture's data.
        f.reset();
        HotelDeuxModes::TearDown();
    }
    // An empty reservation opens the plain list; a filled one makes the screen bring up the
    // check-in form for that arrival.
    HotelSejoursScreen* ouvrir(int largeur = 1366, const QVariantMap& reservation = {})
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = static_cast<HotelSejoursScreen*>(creerEcran("HotelSejoursScreen", {{"reservation", reservation}}));
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // A running stay of two planned nights from the given entry, at 40 FC a night.
    QString entrer(const char* numero, const char* client, const char* entree, const char* sortie, double acompte = 0,
                   const char* societe = "")
    {
        // The deposit is passed twice, as acompte and as montant_paye, so the check-out counts it
        // as money already received.
        return attendre(h.checkinSejour({{"chambre_numero", numero}, {"client_nom", client}, {"client_tel", "0990001122"},
                                         {"societe", societe}, {"date_entree", entree}, {"date_sortie_prevue", sortie},
                                         {"mode_tarif", "nuitee"}, {"prix_unitaire", 40.0}, {"devise", "FC"}, {"acompte", acompte},
                                         {"montant_paye", acompte}},
                                        chambre(h, numero).value("iu").toString(), {}));
    }
    void capture(QWidget* e, const QString& nom)
    {
        QCoreApplication::processEvents();
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom + (GetParam() ? "_enligne.png" : ".png")));
    }
    // The same reading serves both tabs: the default name finds the running cards,
    // carteSejourCloture the closed ones.
    static QStringList cartes(QWidget* e, const char* nom = "carteSejour")
    {
        QStringList l;
        for (auto* c : e->findChildren<QWidget*>(nom)) l << c->accessibleName() + " | " + c->accessibleDescription();
        return l;
    }
    // The rows of the check-out dialog carry their label and amount together in their accessible
    // name.
    static QString texte(QWidget* dans, const char* nom) { return trouver<QWidget>(dans, nom)->accessibleName(); }
    // The index follows the order on screen, newest entry first. The dialog returned stays valid
    // until one of its buttons closes it.
    QDialog* checkout(HotelSejoursScreen* e, int carte = 0)
    {
        e->findChildren<QToolButton*>("departSejour").at(carte)->click();
        EXPECT_TRUE(attendreQue([] { return dialogue("DialogueCheckout") != nullptr; }));
        return dialogue<QDialog>("DialogueCheckout");
    }
    // Qt writes a literal ampersand in a button text as "&&", which is turned back to one so that
    // tests compare what the user sees.
    static QStringList boutons(QDialog* d)
    {
        QStringList l;
        for (auto* b : d->findChildren<QPushButton*>()) l << b->text().replace("&&", "&");
        return l;
    }
    // Reads the settlement rows, which say either what is left to pay or what was paid in excess.
    static QStringList issues(QDialog* d)
    {
        QStringList l;
        for (auto* w : d->findChildren<QWidget*>("ligneIssue")) l << w->accessibleName();
        return l;
    }
    // Looks within one status and gives an empty map when the stay isn't there, so tests use it to
    // prove absence as well as presence.
    QVariantMap sejour(const QString& statut, const QString& iu)
    {
        for (const auto& s : attendre(h.getSejours(statut)))
            if (s.value("iu").toString() == iu) return s;
        return {};
    }
};
}

// Two running stays and one closed stay check the cards, the overrun, the search on both tabs and
// the role needed to cancel.
TEST_P(SejoursHotel, ListesRechercheDepassementEtMontantDesSejoursClotures)
{
    // Due out on 9 March at 12:00 and still there at 09:30 the next day: 21.5 hours over count as
    // one more night, 40 FC.
    entrer("101", "Amani Kasongo", "2025-03-07T12:00:00.000", "2025-03-09T12:00:00.000", 0, "Kivu SARL");
    entrer("202", "Bola Mbuyi", "2025-03-09T12:00:00.000", "2025-03-12T12:00:00.000");
    const QString ferme = attendre(h.checkinSejour({{"chambre_numero", "101"}, {"client_nom", "Chantal Ilunga"},
                                                    {"date_entree", "2025-03-01T12:00:00.000"}, {"date_sortie_prevue", "2025-03-02T12:00:00.000"},
                                                    {"mode_tarif", "nuitee"}, {"prix_unitaire", 10000.0}, {"devise", "FC"}},
                                                   {}, {}));
    // Closed with 3 units at 10000 and a discount of 40000, so 30000 - 40000 would be negative;
    // the card must show 0.
    attendre(h.checkoutSejour(sejourEnCours(h, ferme), {}, 40000, 3));
    // Written with a capital here, which also counts as the administrator role.
    prefs().setString("role", "Admin");
    auto* e = ouvrir();
    // The stay past its planned exit shows its overrun; the other does not.
    EXPECT_EQ(cartes(e), (QStringList{"Bola Mbuyi · Ch. 202 | Depuis 2025-03-09 · nuitee · 40,00 FC",
                                      "Amani Kasongo · Ch. 101 | Depuis 2025-03-07 · nuitee · 40,00 FC\nSociété : Kivu SARL\n"
                                      "⚠ Dépassé de +1 nuitee (+40,00 FC)"}));
    EXPECT_EQ(trouver<QPushButton>(e, "ongletEnCours")->text(), "En cours (2)");
    EXPECT_EQ(trouver<QPushButton>(e, "ongletClotures")->text(), "Clôturés (1)");
    auto menus = e->findChildren<QToolButton*>("actionsSejour");
    ASSERT_EQ(menus.size(), 2);
    EXPECT_NE(menus.at(0)->menu()->findChild<QAction*>("annuler"), nullptr);
    capture(e, "sejours_1366");

    // The closed stay is in room 101 too, but the filter runs on the open tab and finds one.
    saisir(e, "rechercheSejours", "101");
    EXPECT_EQ(e->_filtrer().size(), 1);
    // The company is searched as well, whatever the case.
    saisir(e, "rechercheSejours", "kivu");
    EXPECT_EQ(e->_filtrer().size(), 1);
    // The tab shows the full count, which a search doesn't reduce.
    EXPECT_EQ(trouver<QPushButton>(e, "ongletEnCours")->text(), "En cours (2)");
    // The text stays typed while the tab changes, and it matches the closed stay's room as well.
    saisir(e, "rechercheSejours", "101");
    cliquer(e, "ongletClotures");
    // A discount above the room amount gives 0, never a negative amount.
    EXPECT_EQ(cartes(e, "carteSejourCloture"),
              QStringList{"Chantal Ilunga · Ch. 101 | 2025-03-01 → 2025-03-10 · 3 nuitee\nToucher pour la fiche client"});
    EXPECT_EQ(trouver<QLabel>(e, "montantSejour")->text(), "0,00 FC");
    // A tap on a card opens the client file over the screen.
    QTest::mouseClick(trouver<QWidget>(e, "carteSejourCloture"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([this, e] { return f->courant() != e; }));
    f->nav->pop();
    ASSERT_TRUE(attendreQue([this, e] { return f->courant() == e; }));
    // The screen comes back on the closed tab it was left on, where the check-in button has no
    // place.
    EXPECT_FALSE(trouver<QWidget>(e, "checkin")->isVisible());
    saisir(e, "rechercheSejours", "personne");
    EXPECT_EQ(trouver<QLabel>(e, "aucunSejour")->text(), "Aucun séjour clôturé.");

    // Any other role has no cancellation.
    prefs().setString("role", "caissier");
    // The reload builds the menus again under the new role.
    attendre(e->_load());
    cliquer(e, "ongletEnCours");
    // The last search matched nobody; without clearing it there would be no card, and at(0) below
    // would fail.
    trouver<QLineEdit>(e, "rechercheSejours")->clear();
    EXPECT_EQ(e->findChildren<QToolButton*>("actionsSejour").at(0)->menu()->findChild<QAction*>("annuler"), nullptr);
}

// An administrator cancels a running stay. The room is released and nothing is billed.
TEST_P(SejoursHotel, LAnnulationParLAdminLibereLaChambreSansFacturer)
{
    const QString iu = entrer("101", "Amani Kasongo", "2025-03-09T12:00:00.000", "2025-03-11T12:00:00.000");
    prefs().setString("role", "admin");
    auto* e = ouvrir(700);
    capture(e, "sejours_700");
    e->findChildren<QToolButton*>("actionsSejour").at(0)->menu()->findChild<QAction*>("annuler")->trigger();
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue("DialogueConfirmation"), "texteConfirmation")->text(),
              "Annuler le séjour de Amani Kasongo (Ch. 101) et libérer la chambre, SANS facturer ?\n\n"
              "Action réservée à l'Admin (correction / récupération de chambre).");
    cliquer(dialogue("DialogueConfirmation"), "accepterConfirmation");
    ASSERT_TRUE(attendreQue([this] { return f->aAffiche("Séjour annulé, chambre libérée."); }));
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->enCours().isEmpty(); }));
    // A cancelled stay isn't a closed one, so it leaves the running list without entering the
    // other.
    EXPECT_TRUE(e->cloturesListe().isEmpty());
    EXPECT_EQ(chambre(h, "101").value("statut"), "libre");
    EXPECT_TRUE(sejour("en_cours", iu).isEmpty());
}

// A reservation is turned into a stay: the form is filled from it, refuses a taken room, then
// collects the balance on arrival.
TEST_P(SejoursHotel, LArriveeDUneReservationOuvreLeCheckInEtEncaisseLeResteALArrivee)
{
    attendre(h.saveReservation({{"chambre_numero", "202"}, {"client_nom", "Amani Kasongo"}, {"client_tel", "0990001122"},
                                {"date_debut", "2025-03-10T00:00:00.000"}, {"date_fin", "2025-03-12T00:00:00.000"}, {"acompte", 50.0},
                                {"devise", "FC"}, {"prix_unitaire", 40.0}, {"mode_tarif", "nuitee"}}));
    // Another reservation of room 101 overlapping today: the live line and the button refuse it.
    attendre(h.saveReservation({{"chambre_numero", "101"}, {"client_nom", "Bola Mbuyi"}, {"date_debut", "2025-03-11T00:00:00.000"},
                                {"date_fin", "2025-03-13T00:00:00.000"}, {"devise", "FC"}, {"mode_tarif", "nuitee"}}));
    // The row is read back from the service so that the screen gets it with its key, as the list
    // would hand it over.
    QVariantMap r;
    for (const auto& x : attendre(h.getReservations()))
        if (x.value("client_nom") == "Amani Kasongo") r = x;
    auto* e = ouvrir(700, r);
    ASSERT_TRUE(attendreQue([this] { return f->superpose("formulaireCheckin") != nullptr; }));
    QWidget* form = f->superpose("formulaireCheckin");
    EXPECT_EQ(trouver<QComboBox>(form, "chambreCheckin")->currentText(), "202 · chambre · libre");
    EXPECT_EQ(trouver<QLineEdit>(form, "nomClientCheckin")->text(), "Amani Kasongo");
    // The nights are worked out from the reservation's dates: 10 to 12 March gives 2.
    EXPECT_EQ(trouver<QLabel>(form, "quantiteCheckin")->text(), "2");
    EXPECT_EQ(trouver<QLabel>(form, "sortieCheckin")->text(), "Sortie prévue : 12/03/2025");
    // Room 202 is held by this very reservation over the same dates, yet counts as available: the
    // arrival doesn't conflict with itself.
    EXPECT_EQ(trouver<QLabel>(form, "disponibiliteCheckin")->text(), "✔ Chambre disponible sur cette période.");
    // Two nights at 40 make 80 FC, and the deposit of 50 leaves 30.
    EXPECT_TRUE(trouver<QLabel>(form, "recapCheckin")->text().contains("Acompte versé : 50,00 FC<br><b>Reste à payer : 30,00 FC"));
    // The stay would run from the 10th to the 12th and the other reservation starts on the 11th,
    // so one night is shared.
    choisir(form, "chambreCheckin", "101 · chambre · libre");
    EXPECT_EQ(trouver<QLabel>(form, "disponibiliteCheckin")->text(), "✖ Occupée : Réservation Bola Mbuyi");
    EXPECT_EQ(trouver<QPushButton>(form, "confirmerCheckin")->text(), "Chambre déjà occupée");
    // The confirm button is announced with whatever it shows.
    const auto annonce = [form] { return QAccessible::queryAccessibleInterface(trouver<QPushButton>(form, "confirmerCheckin"))->text(QAccessible::Name); };
    EXPECT_EQ(annonce(), "Chambre déjà occupée");
    EXPECT_FALSE(trouver<QPushButton>(form, "confirmerCheckin")->isEnabled());
    choisir(form, "chambreCheckin", "202 · chambre · libre");
    // Paying on arrival changes what the button does, so both its text and its announced name have
    // to follow.
    choisir(form, "timingCheckin", "À l'arrivée");
    EXPECT_EQ(trouver<QPushButton>(form, "confirmerCheckin")->text(), "Check-in + encaisser");
    EXPECT_EQ(annonce(), "Check-in + encaisser");
    cliquer(form, "identiteCheckin");
    saisir(form, "identite_plaque", " KIN 123 ");
    capture(e, "checkin_700");
    cliquer(form, "confirmerCheckin");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->enCours().size() == 1; }));

    const QVariantMap s = e->enCours().at(0);
    EXPECT_EQ(s.value("chambre_numero"), "202");
    // The 50 of the deposit and the 30 collected now add up to 80, while acompte keeps the deposit
    // alone.
    EXPECT_DOUBLE_EQ(hotel::reel(s.value("montant_paye")), 80);
    EXPECT_DOUBLE_EQ(hotel::reel(s.value("acompte")), 50);
    EXPECT_EQ(s.value("paiement_timing"), "checkin");
    // The plate was typed with spaces and is stored trimmed. Identity fields left blank are absent
    // from the text.
    EXPECT_EQ(s.value("infos_json"), R"({"client_type":"particulier","plaque":"KIN 123"})");
    // The exit is counted from the actual arrival at 09:30, not from the reservation's midnight.
    EXPECT_EQ(s.value("date_sortie_prevue").toString().left(19), "2025-03-12T09:30:00");
    EXPECT_EQ(chambre(h, "202").value("statut"), "occupee");
    // The reservation that became a stay is no longer pending; the one left is for room 101.
    EXPECT_TRUE(attendre(h.getReservations()).size() == 1);
    const auto& recu = e->dernierRecu();
    ASSERT_EQ(recu.lignes.size(), 1);
    // The receipt covers the 30 FC received now, not the 80 FC of the stay.
    EXPECT_DOUBLE_EQ(recu.lignes.at(0).value("montant").toDouble(), 30);
    EXPECT_NE(recu.numero, s.value("iu").toString());
    EXPECT_EQ(recu.note, "Paiement a l'arrivee (base sejour).\nTotal base: 80,00 FC\nAcompte deja verse: 50,00 FC\n"
                         "Encaisse: 30,00 FC\nEventuel depassement facture a la sortie.");
}

// Checks the dialog's figures as the discount changes, then that closing stores and prints the
// same figures.
TEST_P(SejoursHotel, LeCheckOutFactureLesUnitesAfficheesAvecLaRemiseEtEncaisseLeReste)
{
    // Two planned nights at 40 FC with a deposit of 50, leaving after one night.
    const QString iu = entrer("101", "Amani Kasongo", "2025-03-09T12:00:00.000", "2025-03-11T12:00:00.000", 50);
    auto* e = ouvrir();
    QDialog* d = checkout(e);
    // From 9 March 12:00 to 09:30 the next day is one night in fact, but the two planned nights
    // are billed: leaving early doesn't lower the charge.
    EXPECT_EQ(trouver<QLabel>(d, "dureeFacturee")->text(), "Durée facturée : 2 nuitee");
    EXPECT_EQ(texte(d, "ligneChambre"), "Chambre : 80,00 FC");
    EXPECT_EQ(texte(d, "ligneDejaPaye"), "Déjà payé (FC) : - 50,00 FC");
    // 80 FC for the room less the 50 already paid.
    EXPECT_EQ(issues(d), QStringList{"RESTE À PAYER : 30,00 FC"});
    // Not an administrator: no release without collecting.
    EXPECT_EQ(boutons(d), (QStringList{"Fermer", "Encaisser & libérer"}));
    // A discount of 35 is more than the 30 still due. The balance stops at 0, and with nothing to
    // collect the button just releases the room.
    saisir(d, "remiseCheckout", "35");
    EXPECT_EQ(issues(d), QStringList{"RESTE À PAYER : 0.00 FC"});
    EXPECT_EQ(boutons(d), (QStringList{"Fermer", "Libérer"}));
    // Typing again replaces the discount instead of adding to it: 30 - 10 = 20.
    saisir(d, "remiseCheckout", "10");
    EXPECT_EQ(texte(d, "ligneRemise"), "Remise : - 10,00 FC");
    EXPECT_EQ(issues(d), QStringList{"RESTE À PAYER : 20,00 FC"});
    capture(d, "checkout");
    // The clock passes a unit boundary while the dialog is open: the units shown are billed.
    Horloge::fixer(t("2025-03-11T13:00:00"));
    // At 49 hours a new count would give a third night. The stored units must still be the 2 that
    // were on screen.
    cliquer(d, "encaisserCheckout");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->enCours().isEmpty(); }));
    const QVariantMap s = sejour("cloture", iu);
    EXPECT_DOUBLE_EQ(hotel::reel(s.value("nb_unites")), 2);
    EXPECT_DOUBLE_EQ(hotel::reel(s.value("remise")), 10);
    EXPECT_EQ(chambre(h, "101").value("statut"), "libre");
    const auto& recu = e->dernierRecu();
    // One line, in the stay's currency, for the 20 FC received at the desk.
    ASSERT_EQ(recu.lignes.size(), 1);
    EXPECT_DOUBLE_EQ(recu.lignes.at(0).value("montant").toDouble(), 20);
    EXPECT_EQ(recu.lignes.at(0).value("devise"), "FC");
    EXPECT_NE(recu.numero, iu);
    // The note gives the real duration of one night as it was when the dialog opened, not after
    // the clock moved.
    EXPECT_EQ(recu.note, "Solde au depart.\nDuree reelle: 1 nuitee\nRemise accordee: 10,00 FC\nEncaisse: 20,00 FC");
}

// The voucher estimates a stay over its planned period, before the check-out fixes the final
// amount. One deposit is below the estimate and the other above it.
TEST_P(SejoursHotel, LeBonDeSejourEstimeLaPeriodePrevueMoinsLAcompte)
{
    const QString iu = entrer("101", "Amani Kasongo", "2025-03-09T12:00:00.000", "2025-03-12T12:00:00.000", 50);
    entrer("202", "Bola Mbuyi", "2025-03-08T12:00:00.000", "2025-03-09T12:00:00.000", 90);
    auto* e = ouvrir();
    // Triggers the voucher action of a card by its position. Amani entered on the 9th and is card
    // 0; Bola, on the 8th, is card 1.
    const auto bon = [e](int carte) {
        e->findChildren<QToolButton*>("actionsSejour").at(carte)->menu()->findChild<QAction*>("bon")->trigger();
    };
    // Newest entry first.
    bon(0);
    ASSERT_TRUE(attendreQue([e] { return e->dernierRecu().titre == "BON DE SÉJOUR"; }));
    // Three planned nights at 40 make 120, less 50 already paid leaves 70.
    EXPECT_EQ(e->dernierRecu().note, "Sejour estime: 120,00 FC (3 x nuitee)\nAcompte verse: 50,00 FC\nRESTE ESTIME: 70,00 FC\n"
                                     "Estimation (sortie prevue le 12/03/2025). Montant definitif au check-out (+ consommations).");
    ASSERT_EQ(e->dernierRecu().lignes.size(), 1);
    // The line carries the whole estimate of 120; the deposit is taken off in the note alone.
    EXPECT_DOUBLE_EQ(e->dernierRecu().lignes.at(0).value("montant").toDouble(), 120);
    // No money changes hands, so the voucher bears the stay's own key and no payment mode.
    EXPECT_EQ(e->dernierRecu().numero, iu);
    EXPECT_TRUE(e->dernierRecu().modePaiement.isEmpty());
    f->nav->pop();
    ASSERT_TRUE(attendreQue([this, e] { return f->courant() == e; }));
    // One night at 40 against a deposit of 90: the rest stops at 0 instead of going to -50.
    bon(1);
    // Both vouchers have the same title, so the wait looks at the note to tell the second from the
    // first.
    ASSERT_TRUE(attendreQue([e] { return e->dernierRecu().note.contains("RESTE ESTIME: 0,00 FC"); }));
}

// 100 FC were paid for two nights worth 80, so 20 are to be given back. The dialog is first closed
// without effect, then used to refund.
TEST_P(SejoursHotel, UnTropPercuSeRembourseEtFermerNeChangeRien)
{
    const QString iu = entrer("101", "Amani Kasongo", "2025-03-09T12:00:00.000", "2025-03-11T12:00:00.000", 100);
    auto* e = ouvrir();
    QDialog* d = checkout(e);
    EXPECT_EQ(issues(d), QStringList{"TROP-PERÇU (départ anticipé) : 20,00 FC"});
    EXPECT_EQ(boutons(d), (QStringList{"Fermer", "Ne rien rembourser", "Rembourser & libérer"}));
    cliquer(d, "fermerCheckout");
    // Closing should change nothing, so there is no result to wait for, just time for an unwanted
    // write to show.
    patienter(50);
    EXPECT_FALSE(sejourEnCours(h, iu).isEmpty());

    // A new dialog is opened, and d has to be taken again because the earlier one was closed.
    d = checkout(e);
    cliquer(d, "rembourserCheckout");
    ASSERT_TRUE(attendreQue([this] { return f->aAffiche("Remboursé 20,00 FC (sortie caisse) · chambre libérée."); }));
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->enCours().isEmpty(); }));
    EXPECT_EQ(e->dernierRecu().titre, "REÇU DE REMBOURSEMENT");
    EXPECT_EQ(e->dernierRecu().modePaiement, "Cash");
    EXPECT_EQ(e->dernierRecu().note, "Remboursement pour depart anticipe.\nDuree reelle facturee: 1 nuitee\n"
                                     "Deja paye: 100,00 FC\nRembourse: 20,00 FC");
    EXPECT_FALSE(sejour("cloture", iu).isEmpty());
}

// The server refusing the check-out's writes, then answering again.
class SejoursHotelServeur : public SejoursHotel {};

// A refused check-out offers a retry, and the retry completes the same stay once the server
// answers.
TEST_P(SejoursHotelServeur, UnCheckOutEnLigneQuiEchoueSeRenvoieAvecLesMemesCles)
{
    const QString iu = entrer("101", "Amani Kasongo", "2025-03-09T12:00:00.000", "2025-03-11T12:00:00.000");
    auto* e = ouvrir();
    QDialog* d = checkout(e);
    // Set after the list and the dialog have loaded, so it is the check-out itself that meets the
    // refusal.
    serveur().forcer("/zolt/mob/api_hotel_mobile.php", demo::Reponse::erreur("Base indisponible"));
    cliquer(d, "encaisserCheckout");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
    QDialog* echec = dialogue<QDialog>("DialogueConfirmation");
    EXPECT_EQ(trouver<QLabel>(echec, "texteConfirmation")->text(), "Erreur : Base indisponible");
    EXPECT_EQ(trouver<QPushButton>(echec, "accepterConfirmation")->text(), "Réessayer");
    // The server has to answer again before the retry is clicked, or the second attempt would be
    // refused as well.
    serveur().nePlusForcer("/zolt/mob/api_hotel_mobile.php");
    EXPECT_FALSE(sejourEnCours(h, iu).isEmpty());
    cliquer(echec, "accepterConfirmation");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->enCours().isEmpty(); }));
    EXPECT_FALSE(sejour("cloture", iu).isEmpty());
    // Two nights at 40 with no deposit: the receipt after the retry shows the full 80.
    EXPECT_DOUBLE_EQ(e->dernierRecu().lignes.value(0).value("montant").toDouble(), 80);
}

// A branch of many closed stays: the list builds its cards a batch at a time as it is scrolled.
class SejoursNombreux : public SejoursHotel {
protected:
    void SetUp() override
    {
        SejoursHotel::SetUp();
        // Rows are written straight into the database in one transaction, which avoids a hundred
        // check-ins and check-outs. Even numbers go to room 202 and odd ones to 101, and entry
        // days run from 1 to 28 January: number 27 gets room 101 and the 28th.
        bdd().transaction([](Transaction& t) {
            for (int i = 0; i < 100; ++i)
                t.db().execute("INSERT INTO hotel_sejours (chambre_numero, client_nom, client_tel, date_entree, date_sortie_prevue, date_sortie_reelle, "
                               "mode_tarif, prix_unitaire, devise, nb_unites, statut, idm, id_suc, iu, status) VALUES (?, ?, '0990', ?, ?, ?, "
                               "'nuitee', 40, 'FC', 2, 'cloture', 'M1', 'S1', ?, '0')",
                               {i % 2 ? "101" : "202", QStringLiteral("Client %1").arg(i), QStringLiteral("2025-01-%1T12:00:00.000").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                QStringLiteral("2025-02-01T12:00:00.000"), QStringLiteral("2025-02-01T11:00:00.000"), QStringLiteral("HSE%1").arg(i)});
        });
    }
    // A scroll area holds its content inside a viewport, so it is two parents above the list. The
    // cast gives null if that nesting changes, and the test asserts on it.
    static QScrollArea* defilement(QWidget* e) { return qobject_cast<QScrollArea*>(trouver<QWidget>(e, "listeSejours")->parentWidget()->parentWidget()); }
};

// The counts cover all the stays from the start, while the cards are built as scrolling asks for
// them.
TEST_P(SejoursNombreux, LesCartesViennentParLotsEtLaRechercheLesParcourtToutes)
{
    auto* e = ouvrir();
    cliquer(e, "ongletClotures");
    EXPECT_EQ(trouver<QPushButton>(e, "ongletClotures")->text(), "Clôturés (100)");
    // affichees counts the stays that pass the filter, built or not; the number of cards is one
    // batch.
    EXPECT_EQ(e->affichees(), 100);
    EXPECT_EQ(e->findChildren<QWidget*>("carteSejourCloture").size(), HotelSejoursScreen::lotCartes);
    // Scrolled to its end, the list brings the next batches until every stay has its card.
    QScrollArea* defil = defilement(e);
    ASSERT_NE(defil, nullptr);
    // Handling events first brings the scroll range up to date, and handling them after the move
    // lets the next batch be built. The limit of ten rounds makes a list that stops growing fail
    // the test instead of hanging it.
    for (int i = 0; i < 10 && e->cartesConstruites() < 100; ++i) {
        QCoreApplication::processEvents();
        defil->verticalScrollBar()->setValue(defil->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(e->findChildren<QWidget*>("carteSejourCloture").size(), 100);
    // The search runs over every stay, built or not, and the list starts again from its top.
    saisir(e, "rechercheSejours", "client 1");
    // Client 1 and Client 10 to 19 make 11. The text is taken as a whole: a separate "1" would
    // also match every stay in room 101.
    EXPECT_EQ(e->_filtrer().size(), 11);
    EXPECT_EQ(e->findChildren<QWidget*>("carteSejourCloture").size(), 11);
    EXPECT_EQ(trouver<QPushButton>(e, "ongletClotures")->text(), "Clôturés (100)");
    // Clearing the search goes back to one batch at the top, not to the hundred cards built
    // earlier.
    trouver<QLineEdit>(e, "rechercheSejours")->clear();
    EXPECT_EQ(e->findChildren<QWidget*>("carteSejourCloture").size(), HotelSejoursScreen::lotCartes);
    EXPECT_EQ(defil->verticalScrollBar()->value(), 0);
    // The newest entry first, as the service lists them.
    EXPECT_EQ(e->findChildren<QWidget*>("carteSejourCloture").first()->accessibleName(), "Client 27 · Ch. 101");
    for (int largeur : {1366, 820, 819}) {
        f->fenetre->resize(largeur, 800);
        // The navigator is resized along with the window so that the captured screen really has
        // the stated width.
        f->nav->setGeometry(0, 0, largeur, 800);
        QCoreApplication::processEvents();
        capture(e, QStringLiteral("sejours_clotures_%1").arg(largeur));
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SejoursHotel, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });
// A derived fixture needs its own instantiation. The forced refusal comes from the server, so this
// one runs online alone.
INSTANTIATE_TEST_SUITE_P(EnLigne, SejoursHotelServeur, ::testing::Values(true));
// Its rows are inserted directly into the local database, so it runs in local mode alone.
INSTANTIATE_TEST_SUITE_P(Local, SejoursNombreux, ::testing::Values(false));

// Checks the static calculations behind the screen without opening it: the discount on a balance,
// the identity text and the amount of a closed stay.
TEST(SejourHotel, LaRemiseNeToucheQueLaDeviseDuSejourEtLIdentiteSeLimiteAuTypeDeClient)
{
    MontantsParDevise reste;
    reste.ajouter("FC", 30);
    reste.ajouter("USD", 5);
    // 30 - 10 leaves 20 FC, and the 5 USD are untouched.
    EXPECT_EQ(HotelSejoursScreen::resteApresRemise(reste, "FC", 10).entrees(), (QList<MontantsParDevise::Entree>{{"FC", 20}, {"USD", 5}}));
    // A discount above the balance removes the currency from the result instead of leaving 0 or
    // -5.
    EXPECT_EQ(HotelSejoursScreen::resteApresRemise(reste, "FC", 35).entrees(), (QList<MontantsParDevise::Entree>{{"USD", 5}}));
    // A currency absent from the balance changes nothing and adds no entry.
    EXPECT_EQ(HotelSejoursScreen::resteApresRemise(reste, "EUR", 35), reste);
    EXPECT_EQ(HotelSejoursScreen::infosJson("particulier", {}), "");
    // A company field is ignored for an individual, and with nothing left to store the result is
    // an empty string, not a JSON text holding the type alone.
    EXPECT_EQ(HotelSejoursScreen::infosJson("particulier", {{"soc_rccm", "CD/123"}}), "");
    // The plate, kept for an individual at check-in, is dropped for a company. Values are trimmed.
    EXPECT_EQ(HotelSejoursScreen::infosJson("societe", {{"soc_rccm", " CD/123 "}, {"email", "a@b.cd"}, {"plaque", "X"}}),
              R"({"client_type":"societe","email":"a@b.cd","soc_rccm":"CD/123"})");
    EXPECT_DOUBLE_EQ(HotelSejoursScreen::_montantCloture({{"prix_unitaire", 10000}, {"nb_unites", 3}, {"remise", 40000}}), 0);
    // The price may arrive as text, here "40", and is still read as a number: 2 x 40 - 5 = 75.
    EXPECT_DOUBLE_EQ(HotelSejoursScreen::_montantCloture({{"prix_unitaire", "40"}, {"nb_unites", 2}, {"remise", 5}}), 75);
}
