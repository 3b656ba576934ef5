// The instalment payments journal: tickets of a day or a period, their details, the invoice's
// lines, the removal of a credit line and the upload of the recent tickets.
#include "clients/journaliers.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_credit.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include <QDialog>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QSignalSpy>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::test;

namespace test_journaliers_page {

// Fixture for the journal page: it freezes the clock at 2025-03-10 09:30, signs in as M1 on branch
// S1 and shows a navigator. The helpers seed rows directly in the database and then drive the page
// through the object names of its widgets, so renaming a widget breaks the tests at run time and
// not at compile time.
class Journal : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        // The date literals of the tests depend on this day: it is the "today" the page opens on
        // and the end of the three-day upload window.
        Horloge::fixer(QDateTime(QDate(2025, 3, 10), QTime(9, 30)));
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("devise", "FC");
        p.setString("taux", "2300");
        p.setString("role", "Admin");
        p.setString("nom", "Agent Un");
        serveur().garderRequetes(20);
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        // The replacement is set through a static call and so outlives the page that used it. An
        // empty function takes it away before the next test.
        JournaliersPage::remplacerQuestionPeriode({});
        supprimerDialoguesOuverts();
        nav.reset();
        // No event loop runs between tests, so pending deleteLater calls are delivered here, while
        // the clock is still frozen and before the base class tears down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Seeds one ticket and returns its row id. Status "0" is a live ticket and "1" a cancelled
    // one. The iu joins invoice and date, as in JCRF12025-03-10, so two tickets of one invoice
    // need different dates to keep distinct keys.
    static qint64 ticket(const QString& client, const QString& facture, double montant, const QString& date, const QString& status = "0",
                         const QString& suc = "S1")
    {
        return bdd().insert("journaliers", {{"client", client}, {"facture", facture}, {"montant", montant}, {"devise", "FC"}, {"idm", "M1"},
                                            {"id_suc", suc}, {"status", status}, {"date_operation", date}, {"iu", "JCR" + facture + date}});
    }
    // Seeds one invoice line and returns its row id. In these tests status "5" is an open credit
    // line, "0" a paid one and "1" a removed one. tot_pv is worked out from qte and pv before the
    // overrides, so overriding qte alone would leave the total as it was.
    static qint64 vente(const QString& facture, const QString& produit, double qte, double pv, const QString& status,
                        const QVariantMap& autres = {})
    {
        QVariantMap v{{"facture", facture}, {"produit", produit}, {"qte", qte}, {"pv", pv}, {"tot_pv", qte * pv}, {"devise", "FC"},
                      {"client", "Kabila Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", status}, {"barcode", "B-" + produit},
                      {"date_operation", "2025-03-10"}, {"delete_time", "no"}};
        // Applied last, so a key in autres replaces a default or adds a column, such as nature,
        // tva or an imposed id.
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        return bdd().insert("ventes", v);
    }
    JournaliersPage* ouvrir()
    {
        auto* p = new JournaliersPage;
        nav->push(p);
        // The condition never holds, so the wait runs to its limit and simply gives the page time
        // for its first load. Tests that need the tickets still wait for their number.
        attendreQue([] { return false; }, 50);
        return p;
    }
    // Sorted, so that the expectations don't depend on the order in which the page lists the
    // tickets.
    static QStringList clients(const JournaliersPage* p)
    {
        QStringList r;
        for (const QVariantMap& t : p->tickets()) r << t.value("client").toString();
        r.sort();
        return r;
    }
    // Reads the stored status, not what the page shows. An unknown id gives an empty string, which
    // matches none of the expected statuses.
    static QString statut(const QString& table, qint64 id)
    {
        return bdd().rawQuery("SELECT status FROM " + table + " WHERE id = ?", {id}).value(0).value("status").toString();
    }
    // Opens the lines of the ticket's invoice and returns the dialog.
    DialogueCommande* commande(JournaliersPage* p, int rang = 0)
    {
        auto* l = trouver<QListWidget>(p, "listeTickets");
        l->setCurrentRow(rang);
        cliquer(p, "boutonCommande");
        // The result of the wait is not checked here: if the dialog doesn't open in time the
        // caller receives a null pointer.
        attendreQue([p] { return p->dialogueCommande() != nullptr; });
        return p->dialogueCommande();
    }
    // Clicks the bin of the given row, then confirms. It only starts the removal, whose end is
    // announced by suppressionTerminee, so callers set up their spy before calling it.
    void supprimerLigne(DialogueCommande* d, int rang)
    {
        cliquer(d->table(), QStringLiteral("poubelle_%1").arg(rang));
        // A fatal assertion leaves this helper only. The calling test goes on and then stops at
        // its own wait for the end of the removal.
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueConfirmation") != nullptr; }));
        cliquer(dialogue<QDialog>("dialogueConfirmation"), "supprimer");
    }
    QStringList messages() const { return BarreMessage::textesVisibles(nav.get()); }

    std::unique_ptr<Navigateur> nav;
};

TEST_F(Journal, ListsTodaysLiveTicketsOfTheBranchThenAPeriodWithBothEnds)
{
    // F1 alone meets the three conditions of the opening view. F2 fails on status, F3 on branch,
    // and the last three on the date.
    ticket("Aujourd'hui", "F1", 100, "2025-03-10");
    ticket("Annulé", "F2", 100, "2025-03-10", "1");
    ticket("Autre branche", "F3", 100, "2025-03-10", "0", "S2");
    ticket("Premier jour", "F4", 100, "2025-03-01");
    ticket("Dernier jour", "F5", 100, "2025-03-05");
    ticket("Après", "F6", 100, "2025-03-06");
    auto* p = ouvrir();
    ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 1; }));
    EXPECT_EQ(clients(p), QStringList{"Aujourd'hui"});
    EXPECT_EQ(trouver<QListWidget>(p, "listeTickets")->item(0)->text(), "Client: Aujourd'hui\nFacture: F1\nMontant: 100\nDate: 2025-03-10");

    // Stands in for the period dialog, so the click gets its answer at once. Both ends count: 1
    // and 5 March are listed and 6 March is not.
    JournaliersPage::remplacerQuestionPeriode([](QDate, QDate) { return std::make_pair(QDate(2025, 3, 1), QDate(2025, 3, 5)); });
    cliquer(p, "boutonPeriode");
    ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 2; }));
    EXPECT_EQ(clients(p), (QStringList{"Dernier jour", "Premier jour"}));
    EXPECT_EQ(p->debut(), QDate(2025, 3, 1));

    // A cancelled choice changes nothing.
    JournaliersPage::remplacerQuestionPeriode([](QDate, QDate) { return std::nullopt; });
    cliquer(p, "boutonPeriode");
    // There is no change to wait for, so the pending events are run once to let an unwanted reload
    // show itself before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(p->tickets().size(), 2);
}

TEST_F(Journal, ATicketsDetailsAndItsInvoiceLinesWithTotals)
{
    ticket("Kabila Jean", "F1", 250, "2025-03-10");
    // The tax and the discount are amounts and not percentages: 2 x 500 + 10 - 5 gives the 1005.00
    // expected below.
    vente("F1", "Riz", 2, 500, "5", {{"tva", 10}, {"remise", 5}});
    vente("F1", "Huile", 1.5, 1000, "0");
    // Already removed, so it must appear neither in the table nor in the totals: 2 + 1.5 = 3.50
    // for the quantities and 1005 + 1500 = 2505.00 for the amounts.
    vente("F1", "Retiré", 1, 1000, "1");
    auto* p = ouvrir();
    ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 1; }));
    trouver<QListWidget>(p, "listeTickets")->setCurrentRow(0);
    cliquer(p, "boutonDetails");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueDetailsEnregistrement") != nullptr; }));
    // Only the start is compared. The text goes on after JCRF1, since the ticket's key ends with
    // its date.
    EXPECT_TRUE(dialogue<QDialog>("dialogueDetailsEnregistrement")->findChild<QLabel*>("texteDetails")->text().startsWith(
        "Client: Kabila Jean\nFacture: F1\nMontant: 250\nDate: 2025-03-10\nÉtat: no\nID Enligne: 0\nIU: JCRF1"));

    DialogueCommande* d = commande(p);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Détails de la commande - Facture: F1");
    QTableWidget* t = d->table();
    ASSERT_EQ(t->rowCount(), 2);
    QStringList cellules;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c) cellules << t->item(r, c)->text();
    // The order of the two lines is not part of what is tested, so the eight cells are compared as
    // a sorted list.
    cellules.sort();
    EXPECT_EQ(cellules, (QStringList{"1.50", "1000.00", "1005.00", "1500.00", "2.00", "500.00", "Huile", "Riz"}));
    EXPECT_EQ(d->totalQuantites(), "3.50");
    EXPECT_EQ(d->totalMontants(), "2505.00");
    for (int r = 0; r < 2; ++r) {
        // Only a credit line can be removed: the bin is enabled for Riz, at status 5, and disabled
        // for Huile, at status 0.
        const bool credit = d->lignes()[r].value("status").toString() == "5";
        EXPECT_EQ(t->findChild<QToolButton*>(QStringLiteral("poubelle_%1").arg(r))->isEnabled(), credit) << r;
    }
}

// The ticket exists but no line carries its invoice number. The dialog has to open all the same,
// with zero totals, and the page gives the reason in a message.
TEST_F(Journal, AnInvoiceWithoutLinesSaysSoAndStillOpensEmpty)
{
    ticket("Kabila Jean", "F9", 250, "2025-03-10");
    auto* p = ouvrir();
    ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 1; }));
    DialogueCommande* d = commande(p);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->table()->rowCount(), 0);
    EXPECT_EQ(d->totalMontants(), "0.00");
    EXPECT_TRUE(messages().contains("Aucune vente trouvée pour la facture F9"));
}

TEST_F(Journal, RemovingOneOfTwoCreditLinesKeepsTheTicketsAndTheOtherLine)
{
    const qint64 t = ticket("Kabila Jean", "F1", 250, "2025-03-10");
    const qint64 riz = vente("F1", "Riz", 2, 500, "5");
    const qint64 huile = vente("F1", "Huile", 1, 1000, "5");
    auto* p = ouvrir();
    ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 1; }));
    DialogueCommande* d = commande(p);
    // The row is found by the line's id because the order of the lines in the dialog is not
    // assumed.
    const int rang = d->lignes()[0].value("id").toLongLong() == riz ? 0 : 1;
    // Created before the click, since a spy records only the signals emitted after it is attached.
    QSignalSpy fin(p, &JournaliersPage::suppressionTerminee);
    supprimerLigne(d, rang);
    ASSERT_TRUE(attendreQue([&] { return fin.count() == 1; }));
    EXPECT_EQ(statut("ventes", riz), "1");
    EXPECT_EQ(statut("ventes", huile), "5");
    // Huile is still an open credit line, so the invoice lives on and its ticket must not be
    // cancelled.
    EXPECT_EQ(statut("journaliers", t), "0");
    EXPECT_TRUE(messages().contains("Riz supprimé avec succès"));
    // The dialog stays open and redraws itself with the line that is left, taking the total from
    // 2000.00 to 1000.00.
    ASSERT_TRUE(attendreQue([d] { return d->table()->rowCount() == 1; }));
    EXPECT_EQ(d->totalMontants(), "1000.00");
}

TEST_F(Journal, RemovingTheLastLineCancelsTheTicketsLowersThePaidAmountAndUploadsTheLastThreeDays)
{
    const qint64 t1 = ticket("Kabila Jean", "F1", 250, "2025-03-10");
    // A second instalment of the same invoice, two days earlier. The page shows only today's
    // ticket, yet removing the last line must cancel this one too.
    const qint64 t2 = ticket("Kabila Jean", "F1", 150, "2025-03-08");
    ticket("Ancien", "F0", 10, "2025-03-01");
    vente("F1", "Riz", 2, 500, "5");
    // The 400 already paid is the sum of the two instalments, 250 + 150, so cancelling both brings
    // montant_paye down to exactly 0.
    bdd().insert("clients", {{"client", "Kabila Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 1000}, {"montant_paye", 400},
                             {"montant_restant", 600}});
    auto* p = ouvrir();
    ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 1; }));
    QSignalSpy fin(p, &JournaliersPage::suppressionTerminee);
    supprimerLigne(commande(p), 0);
    ASSERT_TRUE(attendreQue([&] { return fin.count() == 1; }));
    EXPECT_EQ(statut("journaliers", t1), "1");
    EXPECT_EQ(statut("journaliers", t2), "1");
    EXPECT_TRUE(messages().contains("Riz supprimé et commande annulée"));
    // With no line left the dialog closes itself, unlike after a partial removal.
    EXPECT_EQ(p->dialogueCommande(), nullptr);
    EXPECT_TRUE(p->tickets().isEmpty());
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT montant_paye FROM clients").value(0).value("montant_paye").toDouble(), 0);

    // Nothing more is waited for after suppressionTerminee, so this also requires the signal to
    // come once the upload has ended.
    const auto envois = serveur().requetesVers("/zolt/mob/sync_journaliers.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].champ("idsuc"), "S1");
    EXPECT_TRUE(envois[0].champ("action").isEmpty());
    const QJsonArray lignes = QJsonDocument::fromJson(envois[0].champ("journaliers").toUtf8()).array();
    // The tickets of 10 and 8 March are sent although they are cancelled. The one of 1 March falls
    // outside the three days.
    EXPECT_EQ(lignes.size(), 2);
    EXPECT_TRUE(messages().contains("Données journalières synchronisés en ligne avec succès !"));
    EXPECT_FALSE(p->chargement());
}

// Tickets are cancelled only when the invoice has no live line left, whether paid or on credit.
// Here no credit line remains after the removal, but the paid one is enough to keep the ticket.
TEST_F(Journal, APaidLineOfTheInvoiceKeepsItsTicketsWhenTheCreditLineGoes)
{
    const qint64 t = ticket("Kabila Jean", "F1", 250, "2025-03-10");
    vente("F1", "Riz", 2, 500, "5");
    vente("F1", "Huile", 1, 1000, "0");
    auto* p = ouvrir();
    ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 1; }));
    DialogueCommande* d = commande(p);
    const int rang = d->lignes()[0].value("status").toString() == "5" ? 0 : 1;
    QSignalSpy fin(p, &JournaliersPage::suppressionTerminee);
    supprimerLigne(d, rang);
    ASSERT_TRUE(attendreQue([&] { return fin.count() == 1; }));
    EXPECT_EQ(statut("journaliers", t), "0");
    EXPECT_TRUE(messages().contains("Riz supprimé avec succès"));
}

// Both cases start with 8 in stock, after an entry of 10 and a sale of 2. Removing the sale brings
// a product back to 10, while a service stays at 8.
TEST_F(Journal, ARemovedProductGoesBackToStockAndAServiceLeavesStockAlone)
{
    const struct {
        const char* nature;
        double stock;
    } cas[] = {{"Produit", 10}, {"Service", 8}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nature);
        // The fixture prepares the database once per test and not once per case, so the rows of
        // the previous case are cleared by hand.
        for (const char* t : {"ventes", "journaliers", "produits", "entre_sorties"}) bdd().execute(QString("DELETE FROM %1").arg(t));
        bdd().insert("produits", {{"produit", "Riz"}, {"barcode", "B-Riz"}, {"qte", 8.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                  {"nature", c.nature}});
        bdd().insert("entre_sorties", {{"barcode", "B-Riz"}, {"operation", "Entree"}, {"qte", 10.0}, {"status", "0"}, {"idm", "M1"},
                                       {"id_suc", "S1"}, {"date_operation", "2025-03-01"}, {"iu", "E1"}, {"produit", "Riz"}});
        ticket("Kabila Jean", "F1", 250, "2025-03-10");
        vente("F1", "Riz", 2, 500, "5", {{"nature", c.nature}});
        // A second credit line keeps the invoice open, so the case is limited to the stock and
        // doesn't go through the cancellation of the tickets.
        vente("F1", "Huile", 1, 1000, "5");
        auto* p = ouvrir();
        ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 1; }));
        DialogueCommande* d = commande(p);
        const int rang = d->lignes()[0].value("produit").toString() == "Riz" ? 0 : 1;
        QSignalSpy fin(p, &JournaliersPage::suppressionTerminee);
        supprimerLigne(d, rang);
        ASSERT_TRUE(attendreQue([&] { return fin.count() == 1; }));
        EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE barcode = 'B-Riz'").value(0).value("qte").toDouble(), c.stock);
        // The page and its dialogs are really destroyed before the next case. Dialogs are looked
        // up by name without a parent, so a leftover one could be found in place of the new one.
        nav->pop();
        supprimerDialoguesOuverts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The only ticket is nine days old. The upload is called directly and must still emit envoiTermine
// and clear the loading state, though no request leaves.
TEST_F(Journal, WithNoTicketInTheLastThreeDaysTheUploadSendsNothing)
{
    ticket("Ancien", "F0", 10, "2025-03-01");
    auto* p = ouvrir();
    QSignalSpy fin(p, &JournaliersPage::envoiTermine);
    p->envoiJournaliers();
    ASSERT_TRUE(attendreQue([&] { return fin.count() == 1; }));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_journaliers.php").isEmpty());
    EXPECT_FALSE(p->chargement());
}

TEST_F(Journal, ADayOrPeriodWithoutTicketsSaysSoInPlaceOfTheList)
{
    ticket("Kabila Jean", "F1", 250, "2025-03-05");
    auto* p = ouvrir();
    auto* vide = trouver<QLabel>(p, "texteVide");
    auto* liste = trouver<QListWidget>(p, "listeTickets");
    // The single ticket is dated 5 March: it is the last day of the second period and the day
    // before the third, which is therefore empty.
    const struct {
        QDate debut, fin;
        bool videAttendu;
    } cas[] = {{QDate(2025, 3, 10), QDate(2025, 3, 10), true},
               {QDate(2025, 3, 1), QDate(2025, 3, 5), false},
               {QDate(2025, 3, 6), QDate(2025, 3, 9), true}};
    // Today first, as the page opens, then the chosen periods.
    EXPECT_TRUE(vide->isVisible());
    EXPECT_EQ(vide->text(), "Aucun paiement enregistré pour cette période");
    for (const auto& c : cas) {
        SCOPED_TRACE(c.debut.toString(Qt::ISODate).toStdString());
        // The case is captured by copy because the page keeps this function after the iteration,
        // until the next replacement or TearDown.
        JournaliersPage::remplacerQuestionPeriode([c](QDate, QDate) { return std::make_pair(c.debut, c.fin); });
        // The number of tickets can't tell when the load is over: in the first case it is 0 before
        // and after. The signal can, and it must come exactly once per choice.
        QSignalSpy charge(p, &JournaliersPage::ticketsCharges);
        cliquer(p, "boutonPeriode");
        ASSERT_TRUE(attendreQue([&] { return charge.count() == 1; }));
        EXPECT_EQ(vide->isVisible(), c.videAttendu);
        EXPECT_EQ(liste->isVisible(), !c.videAttendu);
        EXPECT_EQ(p->tickets().isEmpty(), c.videAttendu);
    }
}

// A failure in the second half of a removal (the tickets' cancellation) undoes the first half:
// the line, its stock and the customer's amounts stay as they were.
TEST_F(Journal, AFailureWhileCancellingTheTicketsLeavesLineStockAndCustomerUntouched)
{
    // The triggers break the removal at two different steps, the update of the tickets and that of
    // the paid amount. RAISE(ABORT) undoes only the statement that fails, so what was written
    // before it in the same transaction goes back only if the removal rolls that transaction back.
    const struct {
        const char* nom;
        const char* declencheur;
    } cas[] = {{"tickets", "CREATE TRIGGER panne BEFORE UPDATE ON journaliers BEGIN SELECT RAISE(ABORT, 'tickets verrouillés'); END"},
               {"montant payé", "CREATE TRIGGER panne BEFORE UPDATE OF montant_paye ON clients "
                                "BEGIN SELECT RAISE(ABORT, 'client verrouillé'); END"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        for (const char* t : {"ventes", "journaliers", "produits", "entre_sorties", "clients"}) bdd().execute(QString("DELETE FROM %1").arg(t));
        bdd().insert("produits", {{"produit", "Riz"}, {"barcode", "B-Riz"}, {"qte", 8.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        bdd().insert("entre_sorties", {{"barcode", "B-Riz"}, {"operation", "Entree"}, {"qte", 10.0}, {"status", "0"}, {"idm", "M1"},
                                       {"id_suc", "S1"}, {"date_operation", "2025-03-01"}, {"iu", "E1"}, {"produit", "Riz"}});
        const qint64 t = ticket("Kabila Jean", "F1", 250, "2025-03-10");
        // The invoice's only line, so that its removal goes on to cancel the ticket and lower the
        // paid amount, where the triggers wait.
        const qint64 riz = vente("F1", "Riz", 2, 500, "5");
        bdd().insert("clients", {{"client", "Kabila Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 1000}, {"montant_paye", 250},
                                 {"montant_restant", 750}, {"status_commande", "encours"}});
        // Everything the removal touches, as one readable text.
        const auto etat = [] {
            // The subqueries put one value per table in a single row. The movements are counted,
            // so an entry added to return the stock would show even if the quantity were put right
            // afterwards.
            const QVariantMap v = bdd().rawQuery("SELECT (SELECT status || '/' || delete_time FROM ventes) AS ligne, "
                                                 "(SELECT qte FROM produits) AS stock, "
                                  "(SELECT COUNT(*) FROM entre_sorties) AS mouvements, (SELECT group_concat(status) FROM journaliers) AS tickets, "
                                  "(SELECT montant || '/' || montant_paye || '/' || montant_restant || '/' || status_commande FROM clients) AS client")
                                      .value(0);
            QStringList t;
            // QVariantMap iterates in key order, so two equal states give the same text.
            for (auto it = v.cbegin(); it != v.cend(); ++it) t << it.key() + "=" + it.value().toString();
            return t.join(' ');
        };
        const QString avant = etat();
        // Installed after the seeding and the snapshot, so only what the page does from here on
        // can set it off.
        bdd().execute(c.declencheur);
        auto* p = ouvrir();
        ASSERT_TRUE(attendreQue([p] { return p->tickets().size() == 1; }));
        DialogueCommande* d = commande(p);
        ASSERT_NE(d, nullptr);
        QSignalSpy fin(p, &JournaliersPage::suppressionTerminee);
        supprimerLigne(d, 0);
        // The signal marks the end of the attempt and not its success: it is expected after a
        // failure too.
        ASSERT_TRUE(attendreQue([&] { return fin.count() == 1; }));
        // The next case creates a trigger of the same name, which SQLite would refuse while this
        // one exists.
        bdd().execute("DROP TRIGGER panne");
        EXPECT_EQ(etat(), avant);
        EXPECT_EQ(statut("ventes", riz), "5");
        EXPECT_EQ(statut("journaliers", t), "0");
        const QStringList m = messages();
        EXPECT_TRUE(m.contains("L'article n'a pas été supprimé. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : "
                               "vérifiez la saisie, puis réessayez."))
            << m.join("|").toStdString();
        // The upload belongs to a successful cancellation, so a removal that was undone must send
        // nothing.
        EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_journaliers.php").isEmpty());
        nav->pop();
        supprimerDialoguesOuverts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Online, the server is told which of its own lines goes: the id it gave the line, found by the
// key both stores share, never this device's id (here the local ids of the two lines are the
// server's ids swapped).
class JournalEnLigne : public Journal {
protected:
    void SetUp() override
    {
        Journal::SetUp();
        // Set after the common setup, this preference makes the page carry out the removal through
        // the server.
        prefs().setString("internet_only", "oui");
        const auto ligne = [](const QString& iu, const QString& produit) {
            return QJsonObject{{"iu", iu},          {"facture", "F1"},     {"produit", produit}, {"qte", 1.0},     {"pv", 500.0},
                               {"tot_pv", 500.0},   {"tva", 0.0},          {"remise", 0.0},      {"devise", "FC"}, {"status", "5"},
                               {"client", "Kabila Jean"}, {"idm", "M1"},   {"id_suc", "S1"},     {"barcode", "B-" + produit},
                               {"date_operation", "2025-03-10"}, {"delete_time", "no"}};
        };
        demo::stockerLignes(serveur(), "ventes", "M1", {ligne("VRIZ", "Riz"), ligne("VHUILE", "Huile")});
        // The server numbers the lines itself, so its ids are read back and filed under the shared
        // iu.
        for (const QJsonObject& o : demo::lignesStockees(serveur(), "ventes", "M1"))
            idServeur[o.value("iu").toString()] = o.value("id").toVariant().toLongLong();
        ASSERT_EQ(idServeur.size(), 2);
        ASSERT_NE(idServeur["VRIZ"], idServeur["VHUILE"]);
        // Riz takes locally the id that Huile has on the server. If the page sent its local id,
        // the server would remove Huile and the test would see VHUILE change.
        riz = vente("F1", "Riz", 1, 500, "5", {{"iu", "VRIZ"}, {"id", idServeur["VHUILE"]}});
        huile = vente("F1", "Huile", 1, 500, "5", {{"iu", "VHUILE"}, {"id", idServeur["VRIZ"]}});
        ticket("Kabila Jean", "F1", 250, "2025-03-10");
    }
    // Reads the line's status from the server's own store. An unknown iu gives an empty string.
    QString statutServeur(const QString& iu)
    {
        for (const QJsonObject& o : demo::lignesStockees(serveur(), "ventes", "M1"))
            if (o.value("iu").toString() == iu) return o.value("status").toString();
        return {};
    }
    // Removes the local line of that product through the page; returns the page's messages.
    QStringList retirer(const QString& produit)
    {
        // Google Test's fatal assertions need a function returning void, so a step that fails
        // returns a short text instead, which then appears in the failure output of the caller.
        auto* p = ouvrir();
        if (!attendreQue([p] { return p->tickets().size() == 1; })) return {"pas de ticket"};
        DialogueCommande* d = commande(p);
        if (!d) return {"pas de dialogue"};
        int rang = -1;
        for (int i = 0; i < d->lignes().size(); ++i)
            if (d->lignes()[i].value("produit").toString() == produit) rang = i;
        if (rang < 0) return {"pas de ligne"};
        QSignalSpy fin(p, &JournaliersPage::suppressionTerminee);
        supprimerLigne(d, rang);
        if (!attendreQue([&] { return fin.count() == 1; })) return {"pas de fin"};
        return messages();
    }
    QHash<QString, qint64> idServeur;
    qint64 riz = 0, huile = 0;
};

TEST_F(JournalEnLigne, TheServerRemovesItsOwnCopyOfTheChosenLine)
{
    const QStringList m = retirer("Riz");
    EXPECT_TRUE(m.contains("Riz supprimé avec succès")) << m.join("|").toStdString();
    EXPECT_EQ(statutServeur("VRIZ"), "1");
    EXPECT_EQ(statutServeur("VHUILE"), "5");
    const auto envois = serveur().requetesVers("/zolt/mob/api_credit.php");
    // Other actions may go to the same address, so the removal is picked out by its action field.
    const auto retrait = std::find_if(envois.cbegin(), envois.cend(), [](const auto& r) { return r.champ("action") == "retirer_article"; });
    ASSERT_NE(retrait, envois.cend());
    EXPECT_EQ(retrait->champ("vente_id"), QString::number(idServeur["VRIZ"]));
    // The local copy follows the server's.
    EXPECT_EQ(statut("ventes", riz), "1");
    EXPECT_EQ(statut("ventes", huile), "5");
}

TEST_F(JournalEnLigne, ALineTheServerRefusesOrDoesNotKnowStaysWithTheReasonShown)
{
    // The handler stays registered on the server and reads this text at each call. Being static,
    // it needs no capture and can't go out of scope under the handler.
    static QString refus;
    serveur().routeAction("/zolt/mob/api_credit.php", "retirer_article", [](const demo::Requete& r, demo::ServeurDemo& s) {
        // An empty reason hands the request to the normal demo answer, so one route serves both
        // cases.
        return refus.isEmpty() ? demo::credit::repondre(r, s) : demo::Reponse::erreur(refus);
    });
    const struct {
        const char* nom;
        QString refusServeur;
        bool ligneInconnue;
        QString message;
    } cas[] = {{"refus", "Article déjà livré, retrait impossible.", false,
                "Erreur lors de la suppression: Exception: Article déjà livré, retrait impossible."},
               {"inconnue", QString(), true, "Erreur lors de la suppression: Exception: Cette ligne n'est pas encore connue du serveur."}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        refus = c.refusServeur;
        // The local line now has a key that no server line carries. The change is left in place,
        // which is why this case comes last.
        if (c.ligneInconnue) bdd().execute("UPDATE ventes SET iu = 'VLOCALE' WHERE id = ?", {riz});
        const QStringList m = retirer("Riz");
        EXPECT_TRUE(m.contains(c.message)) << m.join("|").toStdString();
        EXPECT_EQ(statutServeur("VRIZ"), "5");
        // The local copy changes only after the server has accepted, so both stores must still
        // hold the line at status 5.
        EXPECT_EQ(statut("ventes", riz), "5");
        nav->pop();
        supprimerDialoguesOuverts();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    refus.clear();
}
}
