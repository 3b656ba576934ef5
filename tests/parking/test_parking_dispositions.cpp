// Every parking screen, the exit dialog, the entry sheet and the mobile-money page of an exit as
// the attendant sees them at 1366 px and at 820, 700, 600 and 500 px wide, over rows with long
// labels: nothing lies outside the part its parent shows, no field is squeezed, no text is cut.
// The pictures go to ZOLT_CAPTURES when set.
#include "components/feuille_bas.h"
#include "defauts_disposition.h"
#include "outils_parking.h"
#include "parking/dashboard_parking.h"
#include "parking/parking_abonnes.h"
#include "parking/parking_live.h"
#include "parking/parking_places.h"
#include "parking/parking_rapport_caisse.h"
#include "parking/parking_tarifs.h"
#include "ventes/paiement_mobile_screen.h"
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

// Pairs a screen's factory with an optional step that opens something over it, so one routine can
// check plain screens, dialogs, sheets and a payment page alike. The fixture fills the database
// once per test; `verifier` then builds a window of the wanted width, pushes the screen, lets it
// load, runs the optional step and passes the resulting widget to the layout checker. A null
// widget from that step means it could not be opened and counts as a failure. Dialogs are
// top-level windows, so they are removed separately from the window, before it.
struct EcranDuParking {
    const char* nom;
    std::function<QWidget*()> fabrique;
    // What is opened over the screen once it has loaded (a dialog, a sheet): the widget to check.
    std::function<QWidget*(QWidget* ecran, Fenetre& f)> ouvrirPar = {};
};

class DispositionsParking : public ParkingTest {
protected:
    void SetUp() override
    {
        ParkingTest::SetUp();
        admin();
        ligneLocale("parking_tarifs", {{"libelle", "Voiture légère journée complète"}, {"mode", "horaire"}, {"prix", 1500}, {"devise", "FC"},
                                       {"tranche_minutes", 60}, {"franchise_minutes", 15}, {"plafond_jour", 12000}, {"penalite_perte", 25000},
                                       {"type_vehicule", "Voiture"}, {"unite", "heure"}});
        ligneLocale("parking_tarifs", {{"libelle", "Abonnement mensuel camions"}, {"mode", "abonnement"}, {"prix", 250000}, {"devise", "FC"},
                                       {"type_vehicule", "Camion"}, {"unite", "mois"}});
        // The index varies the rows: tickets 3 and 6 are already paid 1500, ticket 4 belongs to a
        // subscriber, and places and takings alternate their status, type and currency. The bound
        // matters, as the index is pasted in as a single digit: the takings' dates run from
        // 2026-12-13 to 2026-12-18 and would break from i = 8 on.
        for (int i = 1; i <= 6; ++i) {
            // The padding to seven digits gives "PK26121800000001" for the first ticket, a code
            // long enough to strain the layout. Tariff "1" supposes that ids follow the order of
            // insertion, the hourly tariff having been stored first.
            ligneLocale("parking_tickets", {{"code_ticket", QString("PK2612180%1").arg(i, 7, 10, QChar('0'))}, {"plaque", QString("1234 KN 0%1").arg(i)},
                                            {"type_vehicule", "Camion"}, {"heure_entree", "2026-12-18 07:1" + QString::number(i) + ":00"},
                                            {"date_operation", "2026-12-18"}, {"etat", "en_cours"}, {"devise", "FC"}, {"tarif_id", "1"},
                                            {"montant_paye", i % 3 ? 0 : 1500}, {"abonne_id", i == 4 ? "1" : ""}});
            ligneLocale("parking_places", {{"code_place", QString("A-0%1").arg(i)}, {"zone", "Zone commerciale nord"}, {"niveau", "Sous-sol 2"},
                                           {"type_vehicule", "Voiture"}, {"statut", i % 2 ? "libre" : "occupe"}});
            ligneLocale("parking_encaissements", {{"libelle", "Stationnement 1234 KN 01"}, {"type_operation", i % 2 ? "ticket" : "abonnement"},
                                                  {"montant", 1234567.5}, {"devise", i % 2 ? "FC" : "USD"}, {"mode_paiement", "Cash"},
                                                  {"date_operation", "2026-12-1" + QString::number(i + 2)}, {"heure", "09:00:00"}});
        }
        ligneLocale("parking_abonnes", {{"nom", "Établissements Kasa Mbuyi et Fils"}, {"telephone", "0812345678"}, {"plaque", "9876 KN 01"},
                                        {"type_vehicule", "Camion"}, {"badge", "BADGE42261218100000123"}, {"tarif_id", "2"}, {"date_debut", "2026-12-01"},
                                        {"date_fin", "2027-01-01"}, {"montant", 250000}, {"devise", "FC"}, {"statut", "actif"}});
        // The second account carries the name that the mobile payment case selects as its means of
        // payment.
        DatabaseService::instance().insert("compte_tresorerie", {{"compte", "Cash"}, {"idm", "42"}, {"status", 0}});
        DatabaseService::instance().insert("compte_tresorerie", {{"compte", "Orange Money"}, {"idm", "42"}, {"status", 0}});
    }
    void TearDown() override
    {
        // Covers the checks that stopped early: a fatal assertion in `verifier` leaves before its
        // own cleanup, and an open dialog would outlive the test.
        supprimerDialoguesOuverts();
        ParkingTest::TearDown();
    }
    static void supprimerDialoguesOuverts()
    {
        // Dialogs are looked up through the application because they are windows of their own.
        // They are deleted at once and not through the event loop, so none is left when the next
        // width is checked.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) delete w;
    }
    // Checks one screen at one width in a window of its own. A fatal assertion leaves only this
    // function, so the caller goes on with the next width, and the leftover window is replaced by
    // the assignment below.
    void verifier(const EcranDuParking& e, int largeur)
    {
        SCOPED_TRACE(QString("%1 en %2 px").arg(e.nom).arg(largeur).toStdString());
        f = std::make_unique<Fenetre>(largeur, 800);
        QWidget* ecran = e.fabrique();
        f->nav->push(ecran);
        // The pause lets the screen load its rows; the opening steps read the tickets straight
        // away and would otherwise find none.
        patienter(400);
        QWidget* vu = f->fenetre.get();
        if (e.ouvrirPar) {
            vu = e.ouvrirPar(ecran, *f);
            ASSERT_NE(vu, nullptr);
            patienter(400);
        }
        photo(vu, QString("disposition_%1_%2").arg(e.nom).arg(largeur));
        // Each defect is a failure that doesn't stop the test, so one run reports all those found,
        // each with the screen and width of the trace.
        for (const QString& d : disposition::defautsDeDisposition(vu)) ADD_FAILURE() << d.toStdString();
        supprimerDialoguesOuverts();
        f.reset();
    }
};

TEST_F(DispositionsParking, EveryScreenAtEveryWidth)
{
    const QList<EcranDuParking> ecrans{
        {"accueil", [] { return new DashboardParkingScreen; }},
        {"direct", [] { return new ParkingLiveScreen; }},
        {"tarifs", [] { return new ParkingTarifsScreen; }},
        {"places", [] { return new ParkingPlacesScreen; }},
        {"abonnes", [] { return new ParkingAbonnesScreen; }},
        {"rapport_caisse", [] { return new ParkingRapportCaisseScreen; }},
        {"sortie", [] { return new ParkingLiveScreen; },
         [](QWidget* e, Fenetre&) -> QWidget* {
             auto* l = static_cast<ParkingLiveScreen*>(e);
             // With no ticket loaded, null is returned and reported by the caller, where taking
             // the first element of an empty list would be invalid.
             return l->tickets().isEmpty() ? nullptr : l->_sortie(l->tickets().first());
         }},
        {"entree", [] { return new ParkingLiveScreen; },
         [](QWidget* e, Fenetre&) -> QWidget* {
             FeuilleBas* s = static_cast<ParkingLiveScreen*>(e)->_nouvelleEntree();
             s->findChild<QLineEdit*>("Plaque / Immatriculation")->setText("1234 KN 01");
             // The sheet lies inside the main window, so the whole window is checked, with the
             // screen behind the sheet included.
             return e->window();
         }},
        {"perdu", [] { return new ParkingLiveScreen; }, [](QWidget* e, Fenetre&) -> QWidget* { return static_cast<ParkingLiveScreen*>(e)->_ticketPerdu(); }},
        {"sortie_mobile", [] { return new ParkingLiveScreen; },
         [](QWidget* e, Fenetre& f) -> QWidget* {
             auto* l = static_cast<ParkingLiveScreen*>(e);
             QDialog* d = l->_sortie(l->tickets().last());
             d->findChild<QComboBox*>("Moyen de paiement")->setCurrentText("Orange Money");
             d->findChild<QPushButton*>("validerSortie")->click();
             // The payment page takes over from the exit dialog some time after the click. If it
             // never becomes the current screen, null makes the check fail instead of examining
             // the wrong page.
             if (!attendreQue([&] { return qobject_cast<PaiementMobileScreen*>(f.courant()) != nullptr; })) return nullptr;
             return f.fenetre.get();
         }},
    };
    // Ten entries at five widths make 50 checks, each from a new window. 820 is the narrowest
    // width at which the lists still show as tables, so both sides of the switch are covered.
    for (const EcranDuParking& e : ecrans)
        for (int largeur : {1366, 820, 700, 600, 500}) verifier(e, largeur);
}
}
