// The attendant's live screen: entries with their printed ticket, the exits (free, flat rate,
// at the desk, by scan), the lost ticket, the search, and what is resent after a cut.
#include "components/feuille_bas.h"
#include "components/interrupteur.h"
#include "historique/scanner_screen.h"
#include "outils_impression.h"
#include "outils_parking.h"
#include "parking/parking_live.h"
#include "scripts_appercu_ventes.h"
#include "scripts_parking.h"
#include "services/passerelle_mobile_money.h"
#include "ventes/paiement_mobile_screen.h"
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Fixture for the screen tests: it adds to ParkingTest a fake dialogue that keeps each PDF opened,
// and helpers that write tariffs and tickets straight into the local tables. Expected durations
// count up to 2026-12-18 10:00:00, the time the exit dialogue shows, so an entry at 08:55 reads 1h
// 05. Moving that clock would break most of the durations and fees below.
class LiveParking : public ParkingTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, then the fake dialogue, which must be in place before a
        // test opens a screen that can print.
        ParkingTest::SetUp();
        faux = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        // Teardown goes in the opposite order to setup: f is released while the fake dialogue
        // still exists, and the base fixture is taken down last.
        f.reset();
        faux.reset();
        ParkingTest::TearDown();
    }
    std::unique_ptr<FauxDialogue> faux;

    // Writes an hourly tariff and returns its row id: 500 FC per 60-minute slice, 15 free minutes
    // and a cap of 3000 a day. Only the label and the lost-ticket penalty vary, so the fee tests
    // can rely on the other figures.
    qint64 tarifHoraire(const QString& libelle = "Voiture", double penalite = 0)
    {
        return ligneLocale("parking_tarifs", {{"libelle", libelle}, {"mode", "horaire"}, {"prix", 500}, {"devise", "FC"}, {"tranche_minutes", 60},
                                              {"franchise_minutes", 15}, {"plafond_jour", 3000}, {"penalite_perte", penalite}});
    }
    // Writes a ticket row and returns its id. Values in plus win over the defaults for code,
    // state, vehicle type and currency, but the plate, entry time and operation date are set from
    // the arguments whatever plus holds.
    qint64 ticket(const QString& plaque, const QString& entree, QVariantMap plus = {})
    {
        // The counter is static, so generated codes stay distinct across all tests of the process.
        // The first one is PK2612180 followed by 0000001, padded to seven digits.
        static int n = 0;
        plus.insert("plaque", plaque);
        plus.insert("heure_entree", entree);
        if (!plus.contains("code_ticket")) plus.insert("code_ticket", QString("PK2612180%1").arg(++n, 7, 10, QChar('0')));
        if (!plus.contains("etat")) plus.insert("etat", "en_cours");
        if (!plus.contains("type_vehicule")) plus.insert("type_vehicule", "Voiture");
        if (!plus.contains("devise")) plus.insert("devise", "FC");
        // The day is the first ten characters of the entry, so "2026-12-18 08:55:00" gives
        // 2026-12-18. A text that is no date is stored as it stands.
        plus.insert("date_operation", entree.left(10));
        return ligneLocale("parking_tickets", plus);
    }
    // The PDF sheet that a recording opens: its entry is chosen so that the screen goes on.
    void imprimerDepuisFeuille()
    {
        // The sheet appears only once the recording has finished, hence the wait. An ASSERT in a
        // helper leaves the helper alone: the failure is recorded, but the calling test goes on.
        ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("optionsPdfParking") != nullptr; }));
        cliquer(f->superpose<FeuilleBas>("optionsPdfParking"), "Afficher / Imprimer");
        // Satisfied by any opening recorded so far, so it proves a print only the first time in a
        // test. Each test calls the helper once and then reads ouvertures()[0].
        ASSERT_TRUE(attendreQue([&] { return !faux->ouvertures().isEmpty(); }));
    }
    // Looks the dialogue up afresh at each call and gives null when it is not open, which lets the
    // tests wait for it both to appear and to go.
    QDialog* dialogueSortie() { return dialogue<QDialog>("SortieVehicule"); }
    // Reads the label named after the row, such as valeur_Plaque. The result is used without a
    // null check, so the dialogue must be open and have that row.
    QString valeur(QWidget* d, const QString& ligne) { return trouver<QLabel>(d, "valeur_" + ligne)->text(); }
};

TEST(DureeAffichee, HoursAndMinutes)
{
    // The cases sit around the change of format at 60 minutes. Minutes after an hour are padded to
    // two digits, and hours are not turned into days: 1505 = 25 × 60 + 5 gives "25h 05".
    const QPair<int, const char*> cas[] = {{0, "0 min"}, {45, "45 min"}, {59, "59 min"}, {60, "1h 00"}, {125, "2h 05"}, {1505, "25h 05"}};
    for (const auto& [m, attendu] : cas) EXPECT_EQ(ParkingLiveScreen::_fmtDuree(m), attendu) << m;
}

TEST_F(LiveParking, PresentVehiclesAreListedSearchedAndShownAsCardsBelow820Pixels)
{
    // Six rows of which four must be listed: the paid ticket and the one of branch S2 are left
    // out. The others cover a plain ticket, a subscriber, a flat rate already paid and an entry
    // time that cannot be read.
    ticket("AB 12 CD", "2026-12-18 08:55:00", {{"code_ticket", "PK25111111111111"}});
    ticket("XY 99", "2026-12-18 09:30:00", {{"abonne_id", "5"}});
    ticket("FORFAIT", "2026-12-18 09:40:00", {{"montant_paye", 1500}});
    ticket("SORTI", "2026-12-18 07:00:00", {{"etat", "paye"}});
    ticket("AILLEURS", "2026-12-18 07:00:00", {{"id_suc", "S2"}});
    ticket("BIZARRE", "hier");
    auto* e = ouvrirEcran<ParkingLiveScreen>(1366);
    ASSERT_EQ(e->tickets().size(), 4);
    // Newest entry first, as the entry times sort.
    QStringList plaques;
    for (const auto& t : e->tickets()) plaques << t.value("plaque").toString();
    // The order is that of the entry texts, descending. "hier" sorts after any text starting with
    // a digit, so the unreadable entry comes first instead of being dropped.
    EXPECT_EQ(plaques, QStringList({"BIZARRE", "FORFAIT", "XY 99", "AB 12 CD"}));
    EXPECT_EQ(trouver<QLabel>(e, "compteVehicules")->text(), QStringLiteral("4 véhicule(s) présent(s)"));
    EXPECT_TRUE(e->enTable());
    const auto lignes = [e] {
        QList<QStringList> l;
        for (int i = 0; i < e->vue()->model()->rowCount(); ++i) l << e->textesLigne(i);
        return l;
    };
    QStringList cellules;
    // The cells are flattened because these checks only ask that a text appears somewhere. The
    // full content of one row is compared further down.
    for (const QStringList& l : lignes()) cellules << l;
    EXPECT_TRUE(cellules.contains("1h 05"));
    EXPECT_TRUE(cellules.contains("Voiture (Abonné)"));
    EXPECT_TRUE(cellules.contains(QStringLiteral("Voiture (Forfait payé)")));
    // Only the ticket entered "hier" can give this: the readable entries lie 20, 30 and 65 minutes
    // back. An unreadable time therefore counts as zero minutes.
    EXPECT_TRUE(cellules.contains("0 min"));
    EXPECT_EQ(lignes().value(3), QStringList({"AB 12 CD", "Voiture", "PK25111111111111", "2026-12-18 08:55:00", "1h 05"}));
    photo(e, "live_1366");
    // The search also covers the ticket code and ignores case. Generated codes start with PK26, so
    // "pk25" leaves only the ticket given its own code above.
    saisir(e, "recherche", "pk25");
    ASSERT_EQ(e->_filtered().size(), 1);
    EXPECT_EQ(e->_filtered()[0].value("plaque").toString(), "AB 12 CD");
    EXPECT_EQ(lignes().size(), 1);
    // A search made only of spaces counts as no search, so all four tickets come back.
    saisir(e, "recherche", "   ");
    EXPECT_EQ(e->_filtered().size(), 4);
    saisir(e, "recherche", "zzz");
    EXPECT_TRUE(trouver<QLabel>(e, "aucunVehicule")->isVisibleTo(e));
    saisir(e, "recherche", "");
    // Each row's exit is also in its context menu, which selects the row it opens on.
    const QPoint sur = e->vue()->visualRect(e->vue()->model()->index(3, 0)).center();
    // The event carries the position twice, in the viewport's coordinates and in those of the
    // desktop. It is sent to the viewport because that is the widget whose coordinates visualRect
    // uses.
    QContextMenuEvent clicDroit(QContextMenuEvent::Mouse, sur, e->vue()->viewport()->mapToGlobal(sur));
    QApplication::sendEvent(e->vue()->viewport(), &clicDroit);
    EXPECT_EQ(e->vue()->currentIndex().row(), 3);
    QAction* sortie = nullptr;
    // A popup menu is a window of its own, so it is looked for among the top-level widgets. Only a
    // visible one counts, since a menu that was closed earlier may still exist.
    for (auto* m : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(m) && m->isVisible())
            for (QAction* a : m->actions())
                if (a->objectName() == "Sortie") sortie = a;
    ASSERT_NE(sortie, nullptr);
    sortie->trigger();
    ASSERT_TRUE(attendreQue([&] { return dialogueSortie() != nullptr; }));
    EXPECT_EQ(valeur(dialogueSortie(), "Plaque"), "AB 12 CD");
    cliquer(dialogueSortie(), "Annuler");
    ASSERT_TRUE(attendreQue([&] { return dialogueSortie() == nullptr; }));
    // Triggering an action from code does not close the menu that holds it, unlike a click. The
    // menu is closed here so that it does not stay open over the layout checks.
    for (auto* m : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(m)) m->close();
    f->fenetre->resize(500, 800);
    // The navigation area is given the window's new size by hand, then the wait lets the screen
    // leave the table, as 500 is under the 820 limit.
    f->nav->setGeometry(0, 0, 500, 800);
    ASSERT_TRUE(attendreQue([&] { return !e->enTable(); }));
    QStringList notes;
    // A card has three texts, plate, type with code, and entry with duration, plus a fourth only
    // when there is a note. Taking the fourth text thus collects the notes in row order: flat
    // rate, then subscriber.
    for (const QStringList& l : lignes())
        if (l.size() > 3) notes << l.at(3);
    EXPECT_EQ(notes, QStringList({QStringLiteral("Forfait payé — sortie libre"), QStringLiteral("Abonné")}));
    EXPECT_EQ(lignes().value(3), QStringList({"AB 12 CD", QStringLiteral("Voiture · PK25111111111111"), QStringLiteral("Entré : 2026-12-18 08:55:00  ·  1h 05")}));
    photo(e, "live_500");
}

// A search changes the rows shown: each row's texts and its exit (the button it paints, the
// keyboard, the button under the list for the selected row) follow the ticket the row now shows,
// in both layouts; a selection the search hides is no longer acted on.
TEST_F(LiveParking, RowsFollowTheSearchAndTheirExitActsOnTheTicketTheyShow)
{
    // The older ticket has no note and the recent one has a paid flat rate, so a text left behind
    // from the wrong row would show. Newest first, RECENT 2 is row 0 and ANCIEN 1 row 1.
    ticket("ANCIEN 1", "2026-12-18 07:00:00", {{"code_ticket", "PK26121800000001"}});
    ticket("RECENT 2", "2026-12-18 09:50:00", {{"code_ticket", "PK26121800000002"}, {"montant_paye", 1500}});
    // The same two rows serve both layouts, which works because every exit started in the loop is
    // cancelled and so leaves its ticket open.
    for (const int largeur : {1366, 500}) {
        SCOPED_TRACE(largeur);
        auto* e = ouvrirEcran<ParkingLiveScreen>(largeur);
        const bool table = largeur >= 820;
        ASSERT_EQ(e->enTable(), table);
        auto* choisie = trouver<QPushButton>(e, "sortieSelection");
        // Nothing is selected when the screen opens, so the button under the list has no ticket to
        // act on.
        EXPECT_FALSE(choisie->isEnabled());
        // Tells which ticket an exit was started for, then cancels it so that the next one can
        // start. It returns a value, so it cannot use ASSERT. If no dialogue came, the empty text
        // makes the caller's comparison fail instead of dereferencing null.
        const auto plaqueDuDialogue = [&] {
            EXPECT_TRUE(attendreQue([&] { return dialogueSortie() != nullptr; }));
            if (!dialogueSortie()) return QString();
            const QString p = valeur(dialogueSortie(), "Plaque");
            cliquer(dialogueSortie(), "Annuler");
            EXPECT_TRUE(attendreQue([&] { return dialogueSortie() == nullptr; }));
            return p;
        };
        EXPECT_EQ(e->textesLigne(0).value(0), "RECENT 2");
        e->vue()->setFocus();
        e->vue()->setCurrentIndex(e->vue()->model()->index(0, 0));
        EXPECT_EQ(choisie->accessibleName(), "Sortie RECENT 2");
        QTest::keyClick(e->vue(), Qt::Key_Return);
        EXPECT_EQ(plaqueDuDialogue(), "RECENT 2");
        saisir(e, "recherche", "ancien");
        ASSERT_EQ(e->_filtered().size(), 1);
        ASSERT_EQ(e->vue()->model()->rowCount(), 1);
        EXPECT_FALSE(choisie->isEnabled()) << "the selected ticket is no longer shown";
        const QStringList textes = e->textesLigne(0);
        // From 07:00 to 10:00 is 3h 00. The table keeps the duration in a cell of its own while
        // the card joins it to the entry time, hence the two accepted forms.
        EXPECT_TRUE(textes.contains("3h 00") || textes.contains(QStringLiteral("Entré : 2026-12-18 07:00:00  ·  3h 00"))) << textes.join("|").toStdString();
        EXPECT_FALSE(textes.join("|").contains("RECENT"));
        EXPECT_FALSE(textes.contains(QStringLiteral("Forfait payé — sortie libre"))) << "the flat-rate note left with its ticket";
        // The row's button is painted and is not a widget, so the click goes to the viewport at
        // the centre of the rectangle the screen gives for that row.
        QTest::mouseClick(e->vue()->viewport(), Qt::LeftButton, {}, e->rectSortie(0).center());
        EXPECT_EQ(plaqueDuDialogue(), "ANCIEN 1");
        EXPECT_EQ(choisie->accessibleName(), "Sortie ANCIEN 1");
        saisir(e, "recherche", "");
        // ANCIEN 1 was row 0 while the search was on. With RECENT 2 back above it, it becomes row
        // 1, and a selection kept by row number would now point at the wrong vehicle.
        EXPECT_EQ(e->vue()->currentIndex().row(), 1) << "the selection stays on its ticket";
        ASSERT_TRUE(choisie->isEnabled());
        choisie->click();
        EXPECT_EQ(plaqueDuDialogue(), "ANCIEN 1");
        // The same row 0 that led to ANCIEN 1 during the search must now lead to RECENT 2.
        QTest::mouseClick(e->vue()->viewport(), Qt::LeftButton, {}, e->rectSortie(0).center());
        EXPECT_EQ(plaqueDuDialogue(), "RECENT 2");
        photo(e, table ? "live_recherche_1366" : "live_recherche_500");
    }
}

TEST_F(LiveParking, EntryWithoutFlatRateWritesTheTicketAndPrintsItsQrTicket)
{
    // A subscription tariff must not be offered at entry: the list below holds two choices, the
    // free one and the hourly tariff.
    ligneLocale("parking_tarifs", {{"libelle", "Abonnement mois"}, {"mode", "abonnement"}, {"prix", 30000}});
    const qint64 idTarif = tarifHoraire();
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    cliquer(e, QStringLiteral("ENTRÉE"));
    auto* feuille = f->superpose<FeuilleBas>("FeuilleEntree");
    ASSERT_NE(feuille, nullptr);
    auto* tarif = trouver<QComboBox>(feuille, QStringLiteral("Tarif appliqué"));
    ASSERT_EQ(tarif->count(), 2);
    EXPECT_EQ(tarif->itemText(0), "Aucun (gratuit)");
    // The hourly tariff is already chosen when the sheet opens, so a free entry has to be picked
    // on purpose.
    EXPECT_EQ(tarif->currentText(), QStringLiteral("Voiture — 500 FC"));
    EXPECT_FALSE(trouver<QWidget>(feuille, "zoneForfait")->isVisibleTo(feuille));
    // Validating without a plate is refused with a message, and the same sheet stays usable for
    // the entry that follows.
    cliquer(feuille, QStringLiteral("Valider l'entrée & imprimer le ticket"));
    EXPECT_TRUE(f->aAffiche("Saisissez la plaque."));
    // The outer spaces and lower case are deliberate: the plate is stored as "AB 12 CD", trimmed
    // and in capitals, with the inner spaces kept. The place is trimmed too.
    saisir(feuille, "Plaque / Immatriculation", "  ab 12 cd ");
    choisir(feuille, QStringLiteral("Type de véhicule"), "Moto");
    saisir(feuille, "Place (facultatif)", " A-01 ");
    cliquer(feuille, QStringLiteral("Valider l'entrée & imprimer le ticket"));
    imprimerDepuisFeuille();
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->tickets().size() == 1; }));
    const auto l = requete("SELECT * FROM parking_tickets");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0]["plaque"].toString(), "AB 12 CD");
    EXPECT_EQ(l[0]["type_vehicule"].toString(), "Moto");
    EXPECT_EQ(l[0]["place_id"].toString(), "A-01");
    EXPECT_EQ(l[0]["tarif_id"].toString(), QString::number(idTarif));
    // Nothing was collected at entry, so the ticket carries no payment mode, a zero amount and no
    // receipt row, although its tariff is recorded for the exit.
    EXPECT_EQ(l[0]["mode_paiement"].toString(), "");
    EXPECT_DOUBLE_EQ(l[0]["montant_paye"].toDouble(), 0);
    EXPECT_TRUE(requete("SELECT 1 FROM parking_encaissements").isEmpty());
    const QByteArray pdf = faux->ouvertures()[0].pdf;
    EXPECT_EQ(faux->ouvertures()[0].nom, "ticket_parking");
    // The code is read back from the printed PDF and compared with the stored one. If they
    // differed, scanning the paper at the exit would not find this ticket.
    EXPECT_EQ(lireCode(pdf), l[0]["code_ticket"].toString());
    EXPECT_TRUE(pdftotext(pdf).contains("AB 12 CD"));
}

TEST_F(LiveParking, FlatRatePaidAtEntryWritesTicketAndReceiptTogether)
{
    tarifHoraire();
    // These rows supply the payment modes, so "Carte bancaire" can be chosen further down.
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "Cash"}, {"idm", "42"}, {"status", 0}});
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "Carte bancaire"}, {"idm", "42"}, {"status", 0}});
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    auto* feuille = e->_nouvelleEntree();
    saisir(feuille, "Plaque / Immatriculation", "kin 1");
    trouver<Interrupteur>(feuille, "Encaisser maintenant (forfait)")->click();
    auto* montant = trouver<QLineEdit>(feuille, "Montant du forfait");
    // Switching the flat rate on fills in the price and currency of the chosen tariff, here 500
    // FC. It is only a proposal, and 1500,5 replaces it below.
    EXPECT_EQ(montant->text(), "500");
    EXPECT_EQ(trouver<QLabel>(feuille, "deviseForfait")->text(), "FC");
    saisir(feuille, "Montant du forfait", "abc");
    cliquer(feuille, QStringLiteral("Valider l'entrée & imprimer le ticket"));
    // A text that is not a number is refused with the parser's own reason added, whereas 0, a
    // valid number, gets the plain request for an amount.
    EXPECT_TRUE(f->aAffiche("Saisissez le montant du forfait. " + nombres::lireSaisie("abc").erreur)) << f->messages().join('|').toStdString();
    saisir(feuille, "Montant du forfait", "0");
    cliquer(feuille, QStringLiteral("Valider l'entrée & imprimer le ticket"));
    EXPECT_TRUE(f->aAffiche("Saisissez le montant du forfait."));
    // The refused attempts must leave nothing behind, not even a ticket without its payment.
    EXPECT_TRUE(requete("SELECT 1 FROM parking_tickets").isEmpty());
    // Choosing "none" then the tariff again puts its price back.
    choisir(feuille, QStringLiteral("Tarif appliqué"), "Aucun (gratuit)");
    choisir(feuille, QStringLiteral("Tarif appliqué"), QStringLiteral("Voiture — 500 FC"));
    EXPECT_EQ(montant->text(), "500");
    // The comma is taken as the decimal sign: 1500,5 is stored as 1500.5 on both the ticket and
    // the receipt.
    saisir(feuille, "Montant du forfait", "1500,5");
    choisir(feuille, "Moyen de paiement", "Carte bancaire");
    cliquer(feuille, QStringLiteral("Valider l'entrée & imprimer le ticket"));
    imprimerDepuisFeuille();
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->tickets().size() == 1; }));
    const auto t = requete("SELECT * FROM parking_tickets")[0];
    EXPECT_DOUBLE_EQ(t["montant_paye"].toDouble(), 1500.5);
    EXPECT_EQ(t["mode_paiement"].toString(), "Carte bancaire");
    const auto enc = requete("SELECT * FROM parking_encaissements");
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(enc[0]["libelle"].toString(), "Stationnement forfait KIN 1");
    // The receipt row refers to its ticket by id and by code, and both must match the row written
    // with it.
    EXPECT_EQ(enc[0]["ticket_id"].toString(), t["id"].toString());
    EXPECT_EQ(enc[0]["code_ticket"].toString(), t["code_ticket"].toString());
    EXPECT_DOUBLE_EQ(enc[0]["montant"].toDouble(), 1500.5);
    EXPECT_TRUE(pdftotext(faux->ouvertures()[0].pdf).simplified().contains("PAYE (forfait) 1500.5 FC - Carte bancaire"));
}

TEST_F(LiveParking, DeskExitChargesTheTariffsFeeAndPrintsTheReceipt)
{
    tarifHoraire();
    const qint64 idTarif = requete("SELECT id FROM parking_tarifs")[0]["id"].toLongLong();
    // From 08:44 to 10:00 is 76 minutes. That runs into a second 60-minute slice, whether or not
    // the 15 free minutes are taken off first, so the fee is 2 × 500 = 1000.
    const qint64 id = ticket("AB1", "2026-12-18 08:44:00", {{"tarif_id", QString::number(idTarif)}, {"code_ticket", "PKSORTIE"}});
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    auto* d = e->_sortie(e->tickets()[0]);
    EXPECT_EQ(valeur(d, "Durée"), "1h 16");
    EXPECT_EQ(valeur(d, "Sortie"), "2026-12-18 10:00:00");
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("Montant à payer"))->text(), "1000.00");
    EXPECT_EQ(trouver<QPushButton>(d, "validerSortie")->accessibleName(), "Encaisser & sortir");
    // In a Qt button text a single ampersand marks a shortcut letter, so it is doubled to be
    // shown. The accessible name holds the plain form with one.
    EXPECT_EQ(trouver<QPushButton>(d, "validerSortie")->text(), "Encaisser && sortir");
    // The computed fee can be changed at the desk: the typed 2500,75, not 1000, is what the
    // ticket, the receipt row and the PDF must carry.
    saisir(d, QStringLiteral("Montant à payer"), "2500,75");
    cliquer(d, "validerSortie");
    imprimerDepuisFeuille();
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->tickets().isEmpty(); }));
    const auto t = requete("SELECT * FROM parking_tickets WHERE id = ?", {id})[0];
    EXPECT_EQ(t["etat"].toString(), "paye");
    EXPECT_EQ(t["duree_minutes"].toInt(), 76);
    EXPECT_DOUBLE_EQ(t["montant_du"].toDouble(), 2500.75);
    // No mode was chosen in the dialogue, so the exit falls back on Cash.
    EXPECT_EQ(t["mode_paiement"].toString(), "Cash");
    const auto enc = requete("SELECT * FROM parking_encaissements");
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(enc[0]["libelle"].toString(), "Stationnement AB1");
    EXPECT_EQ(enc[0]["type_operation"].toString(), "ticket");
    EXPECT_EQ(faux->ouvertures()[0].nom, "recu_parking");
    const QString recu = pdftotext(faux->ouvertures()[0].pdf).simplified();
    EXPECT_TRUE(recu.contains("TOTAL 2 500,75 FC")) << recu.toStdString();
    EXPECT_TRUE(recu.contains("Ticket PKSORTIE"));
    EXPECT_TRUE(recu.contains("Durée 1h 16"));
}

TEST_F(LiveParking, FreeExitsRecordNoReceipt)
{
    // One exit: the extra ticket values, then what the dialogue shows and what the closed ticket
    // must hold.
    struct Cas {
        QVariantMap plus;
        const char* note;       // nullptr: the amount field is shown
        const char* bouton;
        const char* mode;
        double montant;
    };
    // In order: a subscriber, a flat rate with its mode, a flat rate without one, which is closed
    // as "Forfait", and a ticket with neither tariff nor payment. The last still shows the amount
    // field, at 0.00, and the collecting button, but collecting zero writes no receipt.
    const Cas cas[] = {
        {{{"abonne_id", "7"}}, "Abonné — sortie gratuite", "Valider la sortie", "Abonnement", 0},
        {{{"montant_paye", 1500}, {"mode_paiement", "Cash"}}, "Forfait déjà payé à l'entrée (1500.00 FC) — sortie libre", "Valider la sortie", "Cash", 1500},
        {{{"montant_paye", 800}}, "Forfait déjà payé à l'entrée (800.00 FC) — sortie libre", "Valider la sortie", "Forfait", 800},
        {{}, nullptr, "Encaisser & sortir", "Cash", 0},
    };
    for (const Cas& c : cas) {
        // Each case starts with no tickets, so that tickets()[0] is its own row.
        DatabaseService::instance().execute("DELETE FROM parking_tickets");
        const qint64 id = ticket("LIBRE", "2026-12-18 09:00:00", c.plus);
        auto* e = ouvrirEcran<ParkingLiveScreen>();
        auto* d = e->_sortie(e->tickets()[0]);
        if (c.note) {
            EXPECT_EQ(trouver<QLabel>(d, "noteSortie")->text(), QString::fromUtf8(c.note));
            EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("Montant à payer")), nullptr);
        } else {
            EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("Montant à payer"))->text(), "0.00");
        }
        EXPECT_EQ(trouver<QPushButton>(d, "validerSortie")->accessibleName(), QString::fromUtf8(c.bouton));
        cliquer(d, "validerSortie");
        ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->tickets().isEmpty(); })) << c.bouton;
        EXPECT_TRUE(f->aAffiche(QStringLiteral("Sortie enregistrée.")));
        const auto t = requete("SELECT * FROM parking_tickets WHERE id = ?", {id})[0];
        EXPECT_EQ(t["etat"].toString(), "paye");
        EXPECT_EQ(t["mode_paiement"].toString(), QString::fromUtf8(c.mode));
        // The amount paid at entry stays on the ticket: a free exit neither clears it nor adds to
        // it.
        EXPECT_DOUBLE_EQ(t["montant_paye"].toDouble(), c.montant);
        // The receipts are not deleted between cases, so a row written by any earlier case would
        // be caught here as well.
        EXPECT_TRUE(requete("SELECT 1 FROM parking_encaissements").isEmpty());
        EXPECT_EQ(f->superpose<FeuilleBas>("optionsPdfParking"), nullptr);
    }
}

// An exit paid by a mobile network goes through the payment page and the demo gateway: once the
// customer confirmed, the ticket is closed with the confirmed amount, converted into the ticket's
// currency at the page's rate, its receipt row written in the same transaction and the receipt
// offered without entry and exit times.
TEST_F(LiveParking, MpesaExitIsPaidThroughTheGatewayInTheTicketsCurrency)
{
    // At 2500 FC for one dollar, the 5000 FC typed below become 2.00 USD on the payment page, and
    // must come back as 5000 FC on the ticket.
    prefs().setString("taux", "2500");
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "Cash"}, {"idm", "42"}, {"status", 0}});
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "MPESA"}, {"idm", "42"}, {"status", 0}});
    tarifHoraire();
    const QString idTarif = requete("SELECT id FROM parking_tarifs")[0]["id"].toString();
    const qint64 id = ticket("MM 1", "2026-12-18 08:44:00", {{"tarif_id", idTarif}, {"code_ticket", "PKMOBILE"}});
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    // Short cadences keep the wait for the confirmation brief. They are set on the class, not on
    // one object, so they are put back to 5000 and 1000 once the payment is done.
    PasserelleMobileMoney::setCadences(30, 30);
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    auto* d = e->_sortie(e->tickets()[0]);
    saisir(d, QStringLiteral("Montant à payer"), "5000");
    choisir(d, "Moyen de paiement", "MPESA");
    cliquer(d, "validerSortie");
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<PaiementMobileScreen*>(f->courant()) != nullptr; }));
    // The exit dialogue has closed by the time the payment page is shown: from here the page
    // carries the exit through.
    EXPECT_EQ(dialogueSortie(), nullptr);
    auto* m = qobject_cast<PaiementMobileScreen*>(f->courant());
    EXPECT_EQ(trouver<QLineEdit>(m, "montantMobile")->text(), "5000.00");
    EXPECT_EQ(m->devise(), "FC");
    photo(m, "sortie_mpesa_1366");
    // The cashier takes it in dollars: the customer's account pays 2 USD.
    choisir(m, "deviseMobile", "USD");
    EXPECT_EQ(trouver<QLineEdit>(m, "montantMobile")->text(), "2.00");
    saisir(m, "numeroMobile", "0812345678");
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("optionsPdfParking") != nullptr; }, 8000)) << m->message().toStdString();
    // One payment request in all: waiting for the confirmation must not charge the customer a
    // second time.
    EXPECT_EQ(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").size(), 1);
    imprimerDepuisFeuille();
    // After the receipt the payment page gives way to the live screen, whose list no longer holds
    // the closed ticket.
    ASSERT_TRUE(attendreQue([&] { return f->courant() == e && !e->occupe() && e->tickets().isEmpty(); }));
    PasserelleMobileMoney::setCadences(5000, 1000);
    const auto t = requete("SELECT * FROM parking_tickets WHERE id = ?", {id})[0];
    EXPECT_EQ(t["etat"].toString(), "paye");
    EXPECT_EQ(t["mode_paiement"].toString(), "MPESA");
    EXPECT_EQ(t["duree_minutes"].toInt(), 76);
    EXPECT_DOUBLE_EQ(t["montant_paye"].toDouble(), 5000);
    const auto enc = requete("SELECT * FROM parking_encaissements");
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(enc[0]["libelle"].toString(), "Stationnement MM 1");
    EXPECT_EQ(enc[0]["mode_paiement"].toString(), "MPESA");
    EXPECT_EQ(enc[0]["type_operation"].toString(), "ticket");
    EXPECT_DOUBLE_EQ(enc[0]["montant"].toDouble(), 5000);
    EXPECT_EQ(enc[0]["devise"].toString(), "FC");
    EXPECT_EQ(enc[0]["ticket_id"].toString(), QString::number(id));
    EXPECT_EQ(enc[0]["code_ticket"].toString(), "PKMOBILE");
    EXPECT_EQ(faux->ouvertures()[0].nom, "recu_parking");
    const QString recu = pdftotext(faux->ouvertures()[0].pdf).simplified();
    EXPECT_TRUE(recu.contains("TOTAL 5 000,00 FC")) << recu.toStdString();
    EXPECT_TRUE(recu.contains("Mode MPESA")) << recu.toStdString();
    EXPECT_TRUE(recu.contains(QStringLiteral("Durée 1h 16"))) << recu.toStdString();
    EXPECT_FALSE(recu.contains(QStringLiteral("Entrée"))) << recu.toStdString();
}

// Online, a cut after the ticket was closed is named on the payment page; "Réessayer
// l'enregistrement" sends only the receipt, under its first key, and never asks the customer again.
TEST_F(LiveParking, MobileExitCutAfterClosingResendsOnlyTheReceipt)
{
    enLigne();
    ligneServeur("parking_tickets", {{"code_ticket", "PKMM"}, {"etat", "en_cours"}, {"plaque", "CUT2"}, {"heure_entree", "2026-12-18 09:00:00"},
                                     {"devise", "FC"}});
    ligneServeur("compte_tresorerie", {{"compte", "Orange Money"}});
    // Only the first receipt request is cut: the counter is 1 at that call and 0 at the next,
    // which goes to the normal handler. The cut replaces the handler, so the server stores nothing
    // the first time.
    int coupures = 1;
    serveur().routeAction(ParkingService::script(), "add_encaissement", [&coupures](const demo::Requete& r, demo::ServeurDemo& s) {
        if (coupures-- > 0) return demo::Reponse::coupure();
        return demo::parking::repondre(r, s);
    });
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    PasserelleMobileMoney::setCadences(30, 30);
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    ASSERT_EQ(e->tickets().size(), 1);
    // The accounts come from the server here. This check makes sure the list has arrived before
    // the mode is chosen by name.
    ASSERT_TRUE(e->comptes().contains("Orange Money"));
    auto* d = e->_sortie(e->tickets()[0]);
    saisir(d, QStringLiteral("Montant à payer"), "1000");
    choisir(d, "Moyen de paiement", "Orange Money");
    cliquer(d, "validerSortie");
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<PaiementMobileScreen*>(f->courant()) != nullptr; }));
    auto* m = qobject_cast<PaiementMobileScreen*>(f->courant());
    saisir(m, "numeroMobile", "0812345678");
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return m->message().contains(QStringLiteral("non effectué")); }, 8000)) << m->message().toStdString();
    EXPECT_TRUE(m->message().startsWith(QStringLiteral("Paiement confirmé, enregistrement non effectué : Ticket clôturé, encaissement non enregistré : ")))
        << m->message().toStdString();
    photo(m, "sortie_mobile_echec_1366");
    // The ticket is already closed on the server at this point, so what remains to be sent is the
    // receipt.
    EXPECT_EQ(requetesAction("cloturer_ticket"), 1);
    QPointer<PaiementMobileScreen> garde(m);
    cliquer(m, "reessayerEnregistrement");
    ASSERT_TRUE(attendreQue([&] { return f->superpose<FeuilleBas>("optionsPdfParking") != nullptr; }));
    imprimerDepuisFeuille();
    ASSERT_TRUE(attendreQue([&] { return f->courant() == e && !e->occupe() && e->tickets().isEmpty(); }));
    PasserelleMobileMoney::setCadences(5000, 1000);
    // The counts tell the steps apart: one closing, two receipt requests (the cut one and its
    // repeat) and one payment request. Sending the whole exit again would raise the first or the
    // last.
    EXPECT_EQ(requetesAction("cloturer_ticket"), 1);
    EXPECT_EQ(requetesAction("add_encaissement"), 2);
    EXPECT_EQ(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").size(), 1);
    const auto enc = demo::lignesStockees(serveur(), "parking_encaissements", "42");
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(enc[0].value("mode_paiement").toString(), "Orange Money");
    EXPECT_EQ(enc[0].value("libelle").toString(), "Stationnement CUT2");
}

// Leaving the payment page before any payment leaves the vehicle present; a mode written like a
// network in other letters is taken at the desk.
TEST_F(LiveParking, AbandonedMobileExitLeavesTheTicketOpen)
{
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "AfriMoney"}, {"idm", "42"}, {"status", 0}});
    DatabaseService::instance().insert("compte_tresorerie", {{"compte", "mpesa"}, {"idm", "42"}, {"status", 0}});
    ticket("MM2", "2026-12-18 09:00:00");
    ticket("MM3", "2026-12-18 09:10:00");
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    // Newest first, index 0 is MM3, entered at 09:10, and index 1 is MM2. The exit given up is
    // thus that of MM2, checked by plate below.
    auto* d = e->_sortie(e->tickets()[1]);
    saisir(d, QStringLiteral("Montant à payer"), "1000");
    choisir(d, "Moyen de paiement", "AfriMoney");
    cliquer(d, "validerSortie");
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<PaiementMobileScreen*>(f->courant()) != nullptr; }));
    cliquer(f->courant(), "annulerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->courant() == e && !e->occupe(); }));
    EXPECT_EQ(e->tickets().size(), 2);
    EXPECT_EQ(requete("SELECT etat FROM parking_tickets WHERE plaque = 'MM2'")[0]["etat"].toString(), "en_cours");
    EXPECT_TRUE(requete("SELECT 1 FROM parking_encaissements").isEmpty());
    // MM2 is still open but MM3 remains first in the list, so this second exit closes MM3 and
    // leaves one ticket present.
    d = e->_sortie(e->tickets()[0]);
    saisir(d, QStringLiteral("Montant à payer"), "700");
    choisir(d, "Moyen de paiement", "mpesa");
    cliquer(d, "validerSortie");
    imprimerDepuisFeuille();
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->tickets().size() == 1; }));
    EXPECT_EQ(f->courant(), e);
    const auto enc = requete("SELECT mode_paiement, montant FROM parking_encaissements");
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(enc[0]["mode_paiement"].toString(), "mpesa");
}

TEST_F(LiveParking, ScanFindsTheOpenTicketOrSaysWhyNot)
{
    ticket("OUVERT", "2026-12-18 09:00:00", {{"code_ticket", "PKOUVERT"}});
    ticket("FERME", "2026-12-18 08:00:00", {{"code_ticket", "PKFERME"}, {"etat", "paye"}});
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    // Goes through a whole scan by handing the code to the scanner page as if it had been read,
    // then waits for the live screen to be back and idle so that the next scan can start.
    const auto scanner = [&](const QString& code) {
        cliquer(e, "SORTIE (scan)");
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<ScannerScreen*>(f->courant()) != nullptr; }));
        qobject_cast<ScannerScreen*>(f->courant())->terminer(code);
        ASSERT_TRUE(attendreQue([&] { return f->courant() == e && !e->occupe(); }));
    };
    scanner("PKINCONNU");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Ticket introuvable. Utilisez « Ticket perdu » si nécessaire.")); }));
    // The spaces around the code are ignored: the answer is that the ticket is closed, not that it
    // is unknown. The message shows the stored state, "paye", as it is.
    scanner(" PKFERME ");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(QStringLiteral("Ce ticket est déjà clôturé (paye).")); }));
    EXPECT_EQ(dialogueSortie(), nullptr);
    scanner("PKOUVERT");
    ASSERT_TRUE(attendreQue([&] { return dialogueSortie() != nullptr; }));
    EXPECT_EQ(valeur(dialogueSortie(), "Plaque"), "OUVERT");
    cliquer(dialogueSortie(), "Annuler");
    // Finding a ticket by scan only opens its exit dialogue. Cancelling leaves the ticket open.
    EXPECT_EQ(requete("SELECT etat FROM parking_tickets WHERE plaque = 'OUVERT'")[0]["etat"].toString(), "en_cours");
}

TEST_F(LiveParking, LostTicketChargesTheFirstTariffsPenalty)
{
    // The labels are written out of order on purpose. Sorted by label, Avion comes first but has
    // no penalty, so Bus gives the default of 5000. The order of insertion would have given 9000.
    tarifHoraire("Zèbre", 9000);
    tarifHoraire("Bus", 5000);
    tarifHoraire("Avion", 0);
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    EXPECT_DOUBLE_EQ(e->_penaliteDefaut(), 5000);
    auto* d = e->_ticketPerdu();
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("Pénalité"))->text(), "5000.00");
    // A penalty of zero is refused, unlike a normal exit, where a zero amount closes the ticket.
    saisir(d, QStringLiteral("Pénalité"), "0");
    cliquer(d, "Encaisser");
    EXPECT_TRUE(f->aAffiche("Montant invalide."));
    saisir(d, QStringLiteral("Pénalité"), "4500,5");
    saisir(d, "Plaque", "ab 1");
    cliquer(d, "Encaisser");
    imprimerDepuisFeuille();
    ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Pénalité encaissée.")));
    const auto enc = requete("SELECT * FROM parking_encaissements");
    // No ticket exists in this test: the penalty is recorded alone, told apart from a normal exit
    // by its type "penalite", with the plate in capitals in its label.
    ASSERT_EQ(enc.size(), 1);
    EXPECT_EQ(enc[0]["libelle"].toString(), QStringLiteral("Pénalité ticket perdu AB 1"));
    EXPECT_EQ(enc[0]["type_operation"].toString(), "penalite");
    EXPECT_DOUBLE_EQ(enc[0]["montant"].toDouble(), 4500.5);
    EXPECT_EQ(enc[0]["devise"].toString(), "FC");
    EXPECT_EQ(faux->ouvertures()[0].nom, "recu_penalite");
}

TEST_F(LiveParking, OnlineCutBetweenClosingAndReceiptIsNamedAndTheButtonResendsOnlyTheReceipt)
{
    enLigne();
    ligneServeur("parking_tickets", {{"code_ticket", "PKX"}, {"etat", "en_cours"}, {"plaque", "CUT1"}, {"heure_entree", "2026-12-18 09:00:00"},
                                     {"devise", "FC"}});
    // As on the payment page, only the first receipt request is cut, but here the exit is paid at
    // the desk and the dialogue itself must allow the repeat.
    int coupures = 1;
    serveur().routeAction(ParkingService::script(), "add_encaissement", [&coupures](const demo::Requete& r, demo::ServeurDemo& s) {
        if (coupures-- > 0) return demo::Reponse::coupure();
        return demo::parking::repondre(r, s);
    });
    auto* e = ouvrirEcran<ParkingLiveScreen>();
    ASSERT_EQ(e->tickets().size(), 1);
    auto* d = e->_sortie(e->tickets()[0]);
    saisir(d, QStringLiteral("Montant à payer"), "1000");
    cliquer(d, "validerSortie");
    // The button being enabled again shows that the failed attempt is over. The dialogue must
    // still be open, since the repeat uses the same one.
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && trouver<QPushButton>(d, "validerSortie")->isEnabled(); }));
    bool nomme = false;
    // The message is compared by its beginning because the reason for the cut follows it.
    for (const QString& m : f->messages()) nomme = nomme || m.startsWith(QStringLiteral("Ticket clôturé, encaissement non enregistré : "));
    EXPECT_TRUE(nomme) << f->messages().join("|").toStdString();
    ASSERT_NE(dialogueSortie(), nullptr);
    EXPECT_EQ(requetesAction("cloturer_ticket"), 1);
    cliquer(d, "validerSortie");
    imprimerDepuisFeuille();
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && e->tickets().isEmpty(); }));
    // The second press must skip the closing that already succeeded: still one closing request,
    // two receipt requests, and a single receipt row stored.
    EXPECT_EQ(requetesAction("cloturer_ticket"), 1);
    EXPECT_EQ(requetesAction("add_encaissement"), 2);
    EXPECT_EQ(demo::lignesStockees(serveur(), "parking_encaissements", "42").size(), 1);
}
}
