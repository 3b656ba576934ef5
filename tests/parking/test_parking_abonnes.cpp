// The parking subscribers: validity marks, the form with its tariff and dates, the first
// payment cashed with its receipt in the same write, edits that keep badge, branch and key.
#include "components/feuille_bas.h"
#include "components/liste_adaptative.h"
#include "outils_impression.h"
#include "outils_parking.h"
#include "parking/parking_abonnes.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives the subscriber screen from the stored row to the visible mark, and from the typed form to
// the stored row, the cash entry and the printed receipt. The tests fill the tables, open the
// screen, act on the sheet that `_openForm` returns and then query the database directly. Saving,
// reloading and printing finish later than the click, so each test waits until the screen is idle
// before it reads the result. The expected dates suppose that the fixture's current day is
// 2026-12-18.
class AbonnesParking : public ParkingTest {
protected:
    // Joins each status label with the end date found under the same parent, giving for example
    // "Actif au 2026-12-18". A row that has no end label yields the status alone. The order is
    // that of the widget tree, which the validity test compares with the order of the rows.
    QStringList pilules(QWidget* vue)
    {
        QStringList l;
        for (auto* p : vue->findChildren<QLabel*>("pilule")) {
            QString t = p->text();
            if (auto* au = p->parentWidget()->findChild<QLabel*>("finAbonnement")) t += " " + au->text();
            l << t;
        }
        return l;
    }
};

TEST(DatesAbonnement, DefaultEndIsTheSameDayOfNextMonth)
{
    // The month is advanced and a day that doesn't exist there runs over into the following month.
    // From 2027-01-31, "31 February" lies three days past the 28th, giving 3 March; in the leap
    // year 2028 it lies two days past the 29th, giving 2 March.
    EXPECT_EQ(ParkingAbonnesScreen::finParDefaut(QDate(2026, 12, 18)), QDate(2027, 1, 18));
    EXPECT_EQ(ParkingAbonnesScreen::finParDefaut(QDate(2027, 1, 31)), QDate(2027, 3, 3));
    EXPECT_EQ(ParkingAbonnesScreen::finParDefaut(QDate(2028, 1, 31)), QDate(2028, 3, 2));
    EXPECT_FALSE(ParkingAbonnesScreen::_parseDate("18/12/2026").has_value());
    // The fallback to an invalid date turns a failed parse into a plain mismatch, where reading an
    // empty optional would be undefined.
    EXPECT_EQ(ParkingAbonnesScreen::_parseDate("2026-12-18").value_or(QDate()), QDate(2026, 12, 18));
}

TEST_F(AbonnesParking, ValidityShowsActiveThroughTheEndDate)
{
    // Four cases around the current day, 2026-12-18: ending today is still active, ending
    // yesterday is expired, a suspended row shows as expired even with a year to run, and an empty
    // end date is active with no date beside it.
    ligneLocale("parking_abonnes", {{"nom", "Ami"}, {"statut", "actif"}, {"date_fin", "2026-12-18"}});
    ligneLocale("parking_abonnes", {{"nom", "Bola"}, {"statut", "actif"}, {"date_fin", "2026-12-17"}});
    ligneLocale("parking_abonnes", {{"nom", "Chris"}, {"statut", "suspendu"}, {"date_fin", "2027-12-17"}});
    ligneLocale("parking_abonnes", {{"nom", "Dina"}, {"statut", "actif"}, {"date_fin", ""}});
    auto* e = ouvrirEcran<ParkingAbonnesScreen>();
    ASSERT_EQ(e->abonnes().size(), 4);
    EXPECT_EQ(pilules(e->liste()->vueTable()),
              QStringList({"Actif au 2026-12-18", QStringLiteral("Expiré au 2026-12-17"), QStringLiteral("Expiré au 2027-12-17"), "Actif"}));
    photo(e, "abonnes_1366");
}

TEST_F(AbonnesParking, NewSubscriberWithAnAmountIsCashedOnceWithItsReceipt)
{
    // Stands in for the opening of the PDF and records it; the end of the test reads the name and
    // the bytes from here.
    FauxDialogue faux;
    // The hourly tariff is there to be left out: the form must offer only the tariff whose mode is
    // "abonnement", and must not preselect it.
    ligneLocale("parking_tarifs", {{"libelle", "Horaire"}, {"mode", "horaire"}, {"prix", 500}});
    ligneLocale("parking_tarifs", {{"libelle", "Mensuel"}, {"mode", "abonnement"}, {"prix", 30000.6}, {"devise", "USD"}});
    auto* e = ouvrirEcran<ParkingAbonnesScreen>(700);
    auto* feuille = e->_openForm();
    auto* tarif = trouver<QComboBox>(feuille, "Tarif d'abonnement");
    ASSERT_EQ(tarif->count(), 1);
    EXPECT_EQ(tarif->currentIndex(), -1);
    EXPECT_EQ(trouver<QDateEdit>(feuille, "Fin: ")->date(), QDate(2027, 1, 18));
    cliquer(feuille, "Enregistrer");
    EXPECT_TRUE(f->aAffiche("Le nom est requis"));
    saisir(feuille, "Nom *", " Kabila Jean ");
    saisir(feuille, "Plaque", " kin 42 ");
    // A currency is typed before the tariff is chosen, to show that the choice overwrites it with
    // the tariff's USD. The price 30000.6 arrives in the amount field rounded to 30001.
    saisir(feuille, "Devise", "FC");
    tarif->setCurrentIndex(0);
    EXPECT_EQ(trouver<QLineEdit>(feuille, "Montant")->text(), "30001");
    EXPECT_EQ(trouver<QLineEdit>(feuille, "Devise")->text(), "USD");
    photo(f->fenetre.get(), "abonnes_formulaire_700");
    cliquer(feuille, "Enregistrer");
    // The receipt's options sheet appears only after this second press, the first having stopped
    // at the missing name. It has to be answered before the test waits for the screen to become
    // idle.
    ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("optionsPdfParking") != nullptr; }));
    cliquer(f->superpose<FeuilleBas>("optionsPdfParking"), "Afficher / Imprimer");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->abonnes().size() == 1; }));
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Abonné enregistré")));
    const auto a = requete("SELECT * FROM parking_abonnes")[0];
    EXPECT_EQ(a["nom"].toString(), "Kabila Jean");
    // The plate is trimmed and put in capitals, " kin 42 " becoming "KIN 42", whereas the name is
    // only trimmed.
    EXPECT_EQ(a["plaque"].toString(), "KIN 42");
    EXPECT_EQ(a["date_fin"].toString(), "2027-01-18");
    EXPECT_TRUE(a["badge"].toString().startsWith("BADGE42"));
    EXPECT_EQ(a["photo"].toString(), "no");
    const auto enc = requete("SELECT * FROM parking_encaissements");
    // Exactly one cash entry may exist: a second one would count the same payment twice in the
    // takings.
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(enc[0]["libelle"].toString(), "Abonnement parking - Kabila Jean");
    EXPECT_EQ(enc[0]["type_operation"].toString(), "abonnement");
    EXPECT_EQ(enc[0]["mode_paiement"].toString(), "Cash");
    EXPECT_EQ(enc[0]["devise"].toString(), "USD");
    EXPECT_DOUBLE_EQ(enc[0]["montant"].toDouble(), 30001);
    ASSERT_TRUE(attendreQue([&] { return faux.ouvertures().size() == 1; }));
    EXPECT_EQ(faux.ouvertures()[0].nom, "recu_abonnement");
    // Collapsing line breaks and runs of spaces lets a label and its value match as one phrase,
    // however the PDF lays them out.
    const QString recu = pdftotext(faux.ouvertures()[0].pdf).simplified();
    EXPECT_TRUE(recu.contains("Client Kabila Jean")) << recu.toStdString();
    EXPECT_TRUE(recu.contains("Objet Abonnement - Kabila Jean"));
}

TEST_F(AbonnesParking, SubscriberWithoutAmountIsNotCashedAndANegativeOneIsRefused)
{
    auto* e = ouvrirEcran<ParkingAbonnesScreen>();
    auto* feuille = e->_openForm();
    saisir(feuille, "Nom *", "Sans");
    // The same sheet is submitted three times. Each refusal must leave it open and the table
    // empty, so that the next attempt starts from the same state.
    saisir(feuille, "Montant", "-5");
    cliquer(feuille, "Enregistrer");
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Les valeurs négatives ne sont pas acceptées.")));
    EXPECT_TRUE(requete("SELECT 1 FROM parking_abonnes").isEmpty());
    saisir(feuille, "Montant", "abc");
    cliquer(feuille, "Enregistrer");
    // The expected text is taken from the number parser itself, so the test follows its wording
    // and checks only that the screen passes the reason on.
    EXPECT_TRUE(f->aAffiche(nombres::lireSaisie("abc").erreur)) << f->messages().join('|').toStdString();
    EXPECT_TRUE(requete("SELECT 1 FROM parking_abonnes").isEmpty());
    // An empty amount is not an error: it is stored as 0, with no cash entry and no receipt sheet.
    saisir(feuille, "Montant", "");
    cliquer(feuille, "Enregistrer");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->abonnes().size() == 1; }));
    EXPECT_DOUBLE_EQ(requete("SELECT montant FROM parking_abonnes")[0]["montant"].toDouble(), 0);
    EXPECT_TRUE(requete("SELECT 1 FROM parking_encaissements").isEmpty());
    EXPECT_EQ(f->superpose<FeuilleBas>("optionsPdfParking"), nullptr);
}

TEST_F(AbonnesParking, EditKeepsBadgeBranchAndKeyAndIsNeverCashed)
{
    // The row holds what the form can't represent: a status and a vehicle type outside its
    // choices, shown as "Actif" and "Autre", and a tariff id with no tariff behind it, which must
    // survive the save. Its amount of 900 proves that editing a subscriber who has an amount
    // creates no cash entry.
    const qint64 id = ligneLocale("parking_abonnes", {{"nom", "Vieux"}, {"badge", "BADGE-1"}, {"id_suc", "S2"}, {"iu", "CLE-A"}, {"montant", 900},
                                                      {"tarif_id", "99"}, {"statut", "bizarre"}, {"type_vehicule", "Tracteur"}});
    admin();
    auto* e = ouvrirEcran<ParkingAbonnesScreen>();
    // The row belongs to S2, so the administrator first widens the view to all branches, which is
    // what the empty id stands for.
    attendre(e->choisirSuccursale("", ""));
    ASSERT_EQ(e->abonnes().size(), 1);
    auto* feuille = e->_openForm(e->abonnes()[0]);
    EXPECT_EQ(trouver<QLabel>(feuille, "badgeAbonne")->text(), "BADGE-1");
    EXPECT_EQ(trouver<QComboBox>(feuille, "Statut")->currentText(), "Actif");
    EXPECT_EQ(trouver<QComboBox>(feuille, QStringLiteral("Type de véhicule"))->currentText(), "Autre");
    saisir(feuille, "Nom *", "Nouveau");
    cliquer(feuille, "Enregistrer");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && !e->chargement(); }));
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Abonné mis à jour")));
    // Reading back by the original id shows that the row itself was updated and not replaced by a
    // new one.
    const auto a = requete("SELECT * FROM parking_abonnes WHERE id = ?", {id});
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0]["nom"].toString(), "Nouveau");
    EXPECT_EQ(a[0]["badge"].toString(), "BADGE-1");
    EXPECT_EQ(a[0]["id_suc"].toString(), "S2");
    EXPECT_EQ(a[0]["iu"].toString(), "CLE-A");
    EXPECT_EQ(a[0]["tarif_id"].toString(), "99");
    EXPECT_EQ(a[0]["etat"].toString(), "no");
    EXPECT_TRUE(requete("SELECT 1 FROM parking_encaissements").isEmpty());
}

TEST_F(AbonnesParking, DeletingLeavesTheReceipts)
{
    ligneLocale("parking_abonnes", {{"nom", "Partant"}});
    ligneLocale("parking_encaissements", {{"libelle", "Abonnement parking - Partant"}, {"montant", 100}});
    auto* e = ouvrirEcran<ParkingAbonnesScreen>(600);
    EXPECT_FALSE(e->liste()->enTable());
    photo(e, "abonnes_600");
    e->_confirmDelete(e->abonnes()[0]);
    // `_confirmDelete` returns without waiting for the answer, so the test can look for the
    // message box and press its button itself.
    ASSERT_TRUE(attendreQue([] { return dialogue<QMessageBox>("Confirmation") != nullptr; }));
    EXPECT_EQ(dialogue<QMessageBox>("Confirmation")->text(), QStringLiteral("Supprimer l'abonné « Partant » ?"));
    cliquer(dialogue<QMessageBox>("Confirmation"), "Supprimer");
    ASSERT_TRUE(attendreQue([&] { return e->abonnes().isEmpty() && !e->chargement(); }));
    // Deletion only marks the row: it stays in the table with status "1" and leaves the list. The
    // cash entry must keep status "0", or the money received would vanish from the takings.
    EXPECT_EQ(requete("SELECT status FROM parking_abonnes")[0]["status"].toString(), "1");
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM parking_encaissements WHERE status = '0'")[0]["n"].toInt(), 1);
}
}
