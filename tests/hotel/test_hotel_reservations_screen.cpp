// The reservations screen and its form, driven through their widgets, locally and online.
#include "hotel/hotel_reservations_screen.h"
#include "outils_hotel.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {
// Drives the reservation list and its form in both modes against a clock fixed at 10 March 2025,
// 09:30. ouvrir builds the window and waits for the first load, repondre answers the confirmation
// dialogs, and cartes reads the list back as text. Rows are prepared through the service h and
// results read back through it, so the tests check what was stored as well as what is shown.
class ReservationsHotel : public HotelDeuxModes {
protected:
    // Holds the window and the screens pushed into it. It is reset in TearDown and replaced by
    // each call to ouvrir.
    std::unique_ptr<Fenetre> f;
    HotelService h;
    void SetUp() override
    {
        HotelDeuxModes::SetUp();
        // The form's first day and the date and time on receipts all follow from this clock.
        Horloge::fixer(t("2025-03-10T09:30:00"));
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, so no screen outlives the data it
        // works on.
        f.reset();
        HotelDeuxModes::TearDown();
    }
    HotelReservationsScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new HotelReservationsScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // The button is given by its object name, accepterConfirmation or refuserConfirmation, not by
    // its visible text.
    void repondre(const QString& bouton)
    {
        ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
        cliquer(dialogue("DialogueConfirmation"), bouton);
    }
    // The deposit is written on the reservation alone; a test that needs its cash row adds it with
    // enregistrerAcompteVente. All clients share one phone number, which the search test relies
    // on.
    void reserver(const char* numero, const char* client, const char* debut, const char* fin, double acompte = 0)
    {
        attendre(h.saveReservation({{"chambre_numero", numero}, {"client_nom", client}, {"client_tel", "0990001122"},
                                    {"date_debut", debut}, {"date_fin", fin}, {"acompte", acompte}, {"devise", "USD"},
                                    {"prix_unitaire", 20.0}, {"mode_tarif", "nuitee"}}));
    }
    void capture(QWidget* e, const QString& nom)
    {
        QCoreApplication::processEvents();
        e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom + (GetParam() ? "_enligne.png" : ".png")));
    }
    // Reads the accessible name and description of the cards, so the comparison covers their order
    // and what assistive tools are given.
    static QStringList cartes(QWidget* e)
    {
        QStringList l;
        for (auto* c : e->findChildren<QWidget*>("carteReservation")) l << c->accessibleName() + " | " + c->accessibleDescription();
        return l;
    }
};
}

// Checks the cards, the search and both answers to a cancellation on two reservations, one with a
// deposit and one without.
TEST_P(ReservationsHotel, LaRechercheLesCartesEtLAnnulationQuiLibereLaChambre)
{
    attendre(h.saveChambre({{"numero", "101"}}));
    attendre(h.saveChambre({{"numero", "202"}}));
    reserver("101", "Amani Kasongo", "2025-03-12T00:00:00.000", "2025-03-14T00:00:00.000", 15);
    reserver("202", "Bola Mbuyi", "2025-03-11T00:00:00.000", "2025-03-12T00:00:00.000");
    // Upper case here and lower case in the next test: both are accepted as the administrator
    // role.
    prefs().setString("role", "ADMIN");
    auto* e = ouvrir();
    ASSERT_EQ(e->reservations().size(), 2);
    EXPECT_EQ(cartes(e), (QStringList{"Amani Kasongo · Ch. 101 | Du 2025-03-12 au 2025-03-14\nAcompte : 15,00 USD",
                                      "Bola Mbuyi · Ch. 202 | Du 2025-03-11 au 2025-03-12"}));
    // The deposit menu only where a deposit was taken; its withdrawal for an administrator.
    auto menus = e->findChildren<QToolButton*>("menuAcompte");
    ASSERT_EQ(menus.size(), 1);
    EXPECT_NE(menus.at(0)->menu()->findChild<QAction*>("annuler"), nullptr);
    capture(e, "reservations_1366");

    // Spaces around the text are dropped and the room number is searched. The phone number
    // searched next matches both clients.
    saisir(e, "rechercheReservations", "  202 ");
    EXPECT_EQ(e->_reservationsFiltrees().size(), 1);
    saisir(e, "rechercheReservations", "0990001122");
    EXPECT_EQ(e->_reservationsFiltrees().size(), 2);
    saisir(e, "rechercheReservations", "personne");
    EXPECT_TRUE(trouver<QLabel>(e, "aucuneReservation")->isVisible());
    trouver<QLineEdit>(e, "rechercheReservations")->clear();
    EXPECT_EQ(cartes(e).size(), 2);

    // "Non" changes nothing; "Oui" cancels and frees the room.
    attendre(h.setChambreStatut(chambre(h, "202").value("iu").toString(), "reservee"));
    // Index 1 is the second card, Bola in room 202. The room was just set to reservee, so finding
    // it free at the end shows that the cancellation released it.
    e->findChildren<QToolButton*>("annulerReservation").at(1)->click();
    repondre("refuserConfirmation");
    // A refusal leaves no event to wait for, so a short pause lets an unwanted deletion show
    // itself.
    patienter(50);
    EXPECT_EQ(attendre(h.getReservations()).size(), 2);
    e->findChildren<QToolButton*>("annulerReservation").at(1)->click();
    // Waited for here as well as in repondre, because the question has to be read before it is
    // answered.
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueConfirmation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue("DialogueConfirmation"), "texteConfirmation")->text(), "Annuler la réservation de Bola Mbuyi ?");
    repondre("accepterConfirmation");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->reservations().size() == 1; }));
    EXPECT_EQ(chambre(h, "202").value("statut"), "libre");
}

// The same reservation is seen first by a cashier, then by an administrator who withdraws its
// deposit.
TEST_P(ReservationsHotel, RetirerUnAcompteRemetLaReservationAZeroEtRechargeLaListe)
{
    attendre(h.saveChambre({{"numero", "101"}}));
    reserver("101", "Amani Kasongo", "2025-03-12T00:00:00.000", "2025-03-14T00:00:00.000", 15);
    const QString iu = attendre(h.getReservations()).value(0).value("iu").toString();
    // The deposit row is tied to the reservation by its key iu, and the withdrawal needs that row.
    attendre(h.enregistrerAcompteVente("101", "Amani Kasongo", "0990001122", "USD", "Cash", 15, iu));
    prefs().setString("role", "caissier");
    auto* e = ouvrir(700);
    // Not an administrator: the receipt only.
    ASSERT_EQ(e->findChildren<QToolButton*>("menuAcompte").size(), 1);
    EXPECT_EQ(e->findChildren<QToolButton*>("menuAcompte").at(0)->menu()->findChild<QAction*>("annuler"), nullptr);
    capture(e, "reservations_700");

    prefs().setString("role", "admin");
    // The reload builds the cards again, and with them the menus, under the new role.
    attendre(e->_load());
    e->findChildren<QToolButton*>("menuAcompte").at(0)->menu()->findChild<QAction*>("annuler")->trigger();
    repondre("accepterConfirmation");
    ASSERT_TRUE(attendreQue([this] { return f->aAffiche("Acompte retiré de la caisse."); }));
    // The message may come before the list has been read again, so the wait also asks for the
    // amount to be back at 0.
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && hotel::reel(e->reservations().value(0).value("acompte")) == 0; }));
    // A deposit of 0 removes the menu, and the card below loses its deposit line.
    EXPECT_TRUE(e->findChildren<QToolButton*>("menuAcompte").isEmpty());
    EXPECT_EQ(cartes(e), QStringList{"Amani Kasongo · Ch. 101 | Du 2025-03-12 au 2025-03-14"});
}

// Walks the form from a branch without rooms, through a taken period, to a stored reservation and
// its receipt.
TEST_P(ReservationsHotel, LeFormulaireVoitLeCreneauPrisEtEnregistreLaReservationAvecSonAcompte)
{
    // Without a room there is nothing to reserve, so a message appears and the form stays closed.
    auto* vide = ouvrir();
    cliquer(vide, "ajouterReservation");
    EXPECT_TRUE(attendreQue([this] { return f->aAffiche("Créez d'abord au moins une chambre."); }));
    EXPECT_EQ(f->superpose("formulaireReservation"), nullptr);

    attendre(h.saveChambre({{"numero", "101"}}));
    attendre(h.saveTarif({{"libelle", "Standard"}, {"mode", "nuitee"}, {"prix", 20.0}, {"devise", "USD"}}));
    reserver("101", "Amani Kasongo", "2025-03-12T00:00:00.000", "2025-03-14T00:00:00.000");
    // A new window replaces the first one, and the pointer vide must not be used from here on.
    auto* e = ouvrir(700);
    cliquer(e, "ajouterReservation");
    ASSERT_TRUE(attendreQue([this] { return f->superpose("formulaireReservation") != nullptr; }));
    QWidget* form = f->superpose("formulaireReservation");
    EXPECT_EQ(trouver<QComboBox>(form, "deviseReservation")->currentText(), "USD");
    // One night from 10 March ends on the 11th. One is also the smallest quantity, so the minus
    // button is disabled.
    EXPECT_EQ(trouver<QLabel>(form, "finReservation")->text(), "Fin prévue : 11/03/2025");
    EXPECT_FALSE(trouver<QToolButton>(form, "moinsQuantite")->isEnabled());
    // Three nights from today reach the pending reservation's first night.
    cliquer(form, "plusQuantite");
    cliquer(form, "plusQuantite");
    EXPECT_EQ(trouver<QLabel>(form, "finReservation")->text(), "Fin prévue : 13/03/2025");
    EXPECT_EQ(trouver<QLabel>(form, "disponibilite")->text(), "✖ Occupée : Réservation Amani Kasongo (12/03 → 14/03)");
    // The button is locked and says why, so a conflicting period can't be submitted from the form.
    EXPECT_FALSE(trouver<QPushButton>(form, "reserver")->isEnabled());
    EXPECT_EQ(trouver<QPushButton>(form, "reserver")->text(), "Créneau déjà pris");
    // Back to two nights, 10 to 12 March. The period now ends on the day the other one starts,
    // which is no conflict.
    cliquer(form, "moinsQuantite");
    EXPECT_EQ(trouver<QLabel>(form, "disponibilite")->text(), "✔ Chambre disponible sur cette période.");
    // The payment mode shows with a deposit; a blank name keeps the form open.
    EXPECT_FALSE(trouver<QWidget>(form, "modeAcompte")->isVisible());
    // Two nights at 20 USD make 40, and 40 - 1.5 leaves 38.50 to pay.
    saisir(form, "acompteReservation", "1,5");
    EXPECT_TRUE(trouver<QWidget>(form, "modeAcompte")->isVisible());
    EXPECT_TRUE(trouver<QLabel>(form, "recapReservation")->text().contains("Reste à payer : 38,50 USD"));
    capture(e, "reservation_formulaire_700");
    cliquer(form, "reserver");
    // The click should be refused for lack of a name, so the pause leaves time for a wrong closing
    // to happen.
    patienter(50);
    ASSERT_EQ(f->superpose("formulaireReservation"), form);
    // Stored without the surrounding spaces, which is how the loop below finds it.
    saisir(form, "nomClientReservation", " Chantal Ilunga ");
    cliquer(form, "reserver");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement() && e->reservations().size() == 2; }));

    QVariantMap r;
    for (const auto& x : attendre(h.getReservations()))
        if (x.value("client_nom") == "Chantal Ilunga") r = x;
    EXPECT_TRUE(r.value("iu").toString().startsWith("HRE"));
    // A nightly reservation starts at midnight although the clock says 09:30. The first 19
    // characters stop at the seconds, so milliseconds don't count in the comparison.
    EXPECT_EQ(r.value("date_debut").toString().left(19), "2025-03-10T00:00:00");
    EXPECT_EQ(r.value("date_fin").toString().left(19), "2025-03-12T00:00:00");
    EXPECT_DOUBLE_EQ(hotel::reel(r.value("acompte")), 1.5);
    EXPECT_EQ(r.value("devise"), "USD");
    // The receipt: the deposit row's key, the estimate under the night rule, the mode chosen.
    const auto& recu = e->dernierRecu();
    EXPECT_EQ(recu.titre, "REÇU D'ACOMPTE");
    EXPECT_EQ(recu.titulaire.value("categorie"), "Réservation Ch. 101");
    EXPECT_NE(recu.reference, r.value("iu").toString());
    EXPECT_EQ(recu.modePaiement, "Cash");
    // The note is written without accents, and a whole quantity prints as 2, not 2.0.
    EXPECT_EQ(recu.note, "Sejour estime: 40,00 USD (2 x nuitee)\nAcompte verse: 1,50 USD\nRESTE A PAYER: 38,50 USD");
    // The line is dated from the moment of the deposit, which is the fixed clock.
    EXPECT_EQ(recu.lignes.value(0).value("date_operation"), "2025-03-10");
    EXPECT_EQ(recu.lignes.value(0).value("heure_operation"), "09:30");
}

INSTANTIATE_TEST_SUITE_P(Modes, ReservationsHotel, ::testing::Bool(), [](const auto& i) { return i.param ? "enLigne" : "local"; });

// Covers static helpers, so it needs neither a window nor the two modes.
TEST(ReservationHotel, DebutPeriodeCourteEtNoteDEstimation)
{
    const QDate jour(2025, 3, 10);
    // The hourly mode keeps the time but drops the seconds: 13:45:12 becomes 13:45. The other
    // three modes start at midnight.
    EXPECT_EQ(HotelReservationsScreen::_combineDateTime(jour, QTime(13, 45, 12), "heure"), QDateTime(jour, QTime(13, 45)));
    for (const char* m : {"nuitee", "demi_journee", "mois"})
        EXPECT_EQ(HotelReservationsScreen::_combineDateTime(jour, QTime(13, 45), m), QDateTime(jour, QTime(0, 0))) << m;
    // A time of midnight is left out and any other is written: the 12th alone on the left, the
    // 12th at 14:00 on the right.
    EXPECT_EQ(hotel::periodeCourte("2025-03-12T00:00:00.000", "2025-03-12T14:00:00"), "12/03 → 12/03 14:00");
    // A text that can't be read as a date and an empty value both show as a question mark instead
    // of failing.
    EXPECT_EQ(hotel::periodeCourte("pas une date", QVariant()), "? → ?");
    // A deposit above the total leaves nothing to pay; half units keep their decimal.
    EXPECT_EQ(HotelReservationsScreen::noteEstimation(50, 2.5, "heure", 80, "FC"),
              "Sejour estime: 50,00 FC (2.5 x heure)\nAcompte verse: 80,00 FC\nRESTE A PAYER: 0,00 FC");
}

// Two periods conflict when they share some time; an end equal to the next start is allowed.
// Reservations and running stays are both searched, for the requested room.
TEST(ReservationHotel, LesPeriodesQuiSeTouchentNeSeChevauchentPas)
{
    const Lignes reservations{{{"iu", "HRE1"}, {"chambre_numero", "7"}, {"client_nom", "A"},
                               {"date_debut", "2025-03-10T10:00:00"}, {"date_fin", "2025-03-10T14:00:00"}}};
    const Lignes sejours{{{"iu", "HSE1"}, {"chambre_numero", "8"}, {"client_nom", "B"},
                          {"date_entree", "2025-03-09T00:00:00"}, {"date_sortie_prevue", "2025-03-12T00:00:00"}}};
    // Gives the short conflict text for a room and a period, or an empty string when the room is
    // free.
    const auto texte = [&](const char* numero, const char* d, const char* fin) {
        return hotel::texteConflitCourt(hotel::trouverConflit(reservations, sejours, numero, QDateTime::fromString(d, Qt::ISODate),
                                                              QDateTime::fromString(fin, Qt::ISODate)));
    };
    // Starts at 14:00, the very moment HRE1 ends. From 13:00, on the next line, the two share an
    // hour.
    EXPECT_EQ(texte("7", "2025-03-10T14:00:00", "2025-03-10T15:00:00"), "");
    EXPECT_EQ(texte("7", "2025-03-10T13:00:00", "2025-03-10T15:00:00"), "Réservation A (10/03 10:00 → 10/03 14:00)");
    // A running stay is described by its client alone, where a reservation also shows its period.
    EXPECT_EQ(texte("8", "2025-03-11T00:00:00", "2025-03-13T00:00:00"), "Séjour en cours (B)");
    EXPECT_EQ(texte("9", "2025-03-11T00:00:00", "2025-03-13T00:00:00"), "");
}
