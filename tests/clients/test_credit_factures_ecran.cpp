// The credit invoices screen and the invoice detail: rows, previous debt, totals, collection,
// result dialogs, receipt and its options, and the paths when something fails.
#include "clients/credit_factures_screen.h"
#include "clients/facture_credit_detail.h"
#include "components/barre_message.h"
#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include "fixture.h"
#include "impression/largeur_ticket.h"
#include "impression/lire_pdf.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "scripts_appercu_ventes.h"
#include "scripts_credit.h"
#include "scripts_sync.h"
#include "plateforme/dossiers.h"
#include "services/database_service.h"
#include "ventes/paiement_mobile_screen.h"
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::test;

namespace test_credit_factures_ecran {

// Runs the credit invoices and invoice detail screens inside a real navigator, first on the local
// database and then, in the derived fixtures, against the demo server. Tests store sales with
// vente and the customer's overall balance with fiche, open a screen, act on it by widget name and
// then compare labels with stored rows. The two sources are independent: whatever the customer's
// balance holds beyond the open invoices appears as a previous debt. A collection goes from the
// sheet, through the mobile payment screen if that mode is chosen, to a result dialog, and it
// stays in progress until that dialog is closed. Collections must end before the next one is
// started.
class EcranDette : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        auto& p = prefs();
        // These identifiers match the ones vente and fiche write into their rows. Rows stored
        // under other values would belong to another merchant or branch.
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("devise", "FC");
        // The exchange rate behind the expected amounts: 10 USD become 23 000 FC and 5 USD become
        // 11 500 FC.
        p.setString("taux", "2300");
        p.setString("role", "Admin");
        p.setString("nom", "Agent Un");
        p.setString("email", "agent@boutique.cd");
        p.setString("entreprise", "Boutique Kasa");
        p.setString("nomsuccursale", "Limete");
        // Works on the local database. EnLigne switches this to "oui" once this setup has run.
        p.setString("internet_only", "non");
        nav = navigateurAffiche();
        serveur().garderRequetes(50);
        // Short intervals keep the mobile payment tests from waiting for seconds between two
        // status checks.
        PaiementMobileScreen::setCadences(30, 30);
    }
    void TearDown() override
    {
        // The intervals are static and outlive the fixture, so they are put back for the tests
        // that follow. The ticket width, a shared instance, is reset for the same reason.
        PaiementMobileScreen::setCadences(5000, 1000);
        LargeurTicket::instance().reinitialiser();
        supprimerDialoguesOuverts();
        nav.reset();
        // Objects handed to deleteLater are destroyed now, while the base fixture is still up,
        // instead of during a later test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZoltTest::TearDown();
    }

    // Stores one sold line, its total being quantity times price: 2 at 500 gives 1000. Status "5"
    // is an open credit line, and lines with the same invoice number make up one invoice. The row
    // id is returned for tests that follow a line afterwards.
    static qint64 vente(const QString& facture, const QString& produit, double qte, double pv, const QString& status = "5",
                        const QString& date = "2025-03-04", const QString& devise = "FC")
    {
        return bdd().insert("ventes", {{"facture", facture}, {"produit", produit}, {"qte", qte}, {"pv", pv}, {"tot_pv", qte * pv},
                                       {"devise", devise}, {"client", "Kabila Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", status},
                                       {"barcode", "B-" + produit}, {"date_operation", date}, {"delete_time", "no"}});
    }
    // The three amounts are written as given, with no check that they agree with each other or
    // with the invoices. Tests use that freedom to create a previous debt.
    static void fiche(double montant, double paye, double restant)
    {
        bdd().insert("clients", {{"client", "Kabila Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", montant}, {"montant_paye", paye},
                                 {"montant_restant", restant}, {"devise", "FC"}, {"status_commande", "encours"}});
    }

    // Passing true opens the screen in collecting mode, where the sheet comes up without a press
    // if something is owed.
    CreditFacturesScreen* ouvrir(bool encaisser = false)
    {
        auto* e = new CreditFacturesScreen("Kabila Jean", "0812345678", encaisser);
        nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // If the list is missing the loop does not run, so the caller sees an empty result instead of
    // a crash.
    static QStringList rangees(QWidget* e)
    {
        QStringList r;
        auto* l = trouver<QListWidget>(e, "listeFactures");
        for (int i = 0; l && i < l->count(); ++i) r << l->item(i)->text();
        return r;
    }
    static QString texte(QWidget* dans, const QString& nom)
    {
        auto* l = dans ? dans->findChild<QLabel*>(nom) : nullptr;
        // A missing label gives a readable marker, so the comparison fails with a clear message
        // and no null pointer is followed.
        return l ? l->text() : QStringLiteral("<absent>");
    }
    // The sheet is looked up in the whole window, and hidden ones are skipped because a closed
    // sheet can stay in the object tree until it is deleted.
    FeuilleBas* feuille() const
    {
        for (auto* w : nav->window()->findChildren<FeuilleBas*>("feuilleEncaissement"))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Collects an amount through the sheet, with the mode and currency given.
    void encaisser(CreditFacturesScreen* e, const QString& montant, const QString& devise = "FC", const QString& mode = "Cash")
    {
        // No collection may be running when this is called, as a press on the button would then
        // open nothing. The helper returns after validating, and callers wait for the dialog,
        // screen or message they expect.
        cliquer(e, "boutonEncaisser");
        ASSERT_TRUE(attendreQue([&] { return feuille() != nullptr; }));
        FeuilleBas* s = feuille();
        choisir(s, "deviseRecue", devise);
        choisir(s, "modePaiement", mode);
        saisir(s, "montantRecu", montant);
        cliquer(s, "validerEncaissement");
    }

    std::unique_ptr<Navigateur> nav;
};

TEST_F(EcranDette, APreviousDebtRowAppearsOnlyWhenTheStoredBalanceExceedsTheInvoicesByMoreThanHalf)
{
    // Both sides of the limit with 100 invoiced: a stored balance of 100.50 exceeds it by exactly
    // 0.50 and adds no row, while 100.51 exceeds it by 0.51 and does.
    const struct {
        double restant;
        int rangs;
        double reste;
    } cas[] = {{100.50, 1, 0}, {100.51, 2, 0.51}};
    for (const auto& c : cas) {
        // Both tables are emptied so that the second case does not add its invoice and balance to
        // those of the first.
        bdd().execute("DELETE FROM ventes");
        bdd().execute("DELETE FROM clients");
        vente("F1", "Riz", 1, 100);
        fiche(c.restant, 0, c.restant);
        auto* e = ouvrir();
        ASSERT_EQ(e->factures().size(), c.rangs) << c.restant;
        EXPECT_EQ(texte(e, "nombreFactures"), QString::number(c.rangs) + " facture(s) non soldée(s)");
        if (c.rangs == 2) {
            // The previous debt comes after the real invoices and is flagged as legacy. Its
            // remainder is compared with a tolerance because 100.51 minus 100 is not exact in
            // floating point.
            const QVariantMap l = e->factures().last();
            EXPECT_EQ(l.value("facture").toString(), "(dette antérieure)");
            EXPECT_NEAR(l.value("reste").toDouble(), c.reste, 1e-9);
            EXPECT_TRUE(l.value("legacy").toBool());
        }
        nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(EcranDette, ThePreviousDebtRowCarriesTheCustomerTotalsAndTheCardsSumEveryRow)
{
    // The invoice leaves 60 of 100 after a payment of 40. The customer's row says 200 are owed, so
    // 200 - 60 = 140 must be previous debt.
    vente("F1", "Riz", 1, 100);
    bdd().insert("journaliers", {{"client", "Kabila Jean"}, {"facture", "F1"}, {"montant", 40}, {"devise", "FC"}, {"idm", "M1"},
                                 {"id_suc", "S1"}, {"status", "0"}, {"date_operation", "2025-03-04"}});
    fiche(300, 100, 200);
    auto* e = ouvrir();
    ASSERT_EQ(e->factures().size(), 2);
    const QVariantMap ant = e->factures()[1];
    // Total and paid are copied from the customer's row, but the remainder is what the invoices do
    // not explain. On this row 300 - 100 is therefore not 140.
    EXPECT_DOUBLE_EQ(ant.value("total").toDouble(), 300);
    EXPECT_DOUBLE_EQ(ant.value("paye").toDouble(), 100);
    EXPECT_DOUBLE_EQ(ant.value("reste").toDouble(), 140);
    // 60 on the invoice plus 140 of previous debt gives back the stored balance of 200.
    EXPECT_DOUBLE_EQ(e->totalRestant(), 200);
    auto* carte = trouver<QWidget>(e, "carteDevise_FC");
    ASSERT_NE(carte, nullptr);
    // The card adds up each column over the two rows: 100 + 300 due, 40 + 100 paid, 60 + 140
    // remaining. The remaining amount is a sum of remainders, not due minus paid.
    EXPECT_EQ(texte(carte, "totalDu"), "400,00 FC");
    EXPECT_EQ(texte(carte, "paye"), "140,00 FC");
    EXPECT_EQ(texte(carte, "resteAPayer"), "200,00 FC");
    EXPECT_TRUE(rangees(e).value(0).startsWith("Facture F1\n2025-03-04\nTotal 100,00 · Payé 40,00 · Reste 60,00 FC"));
}

TEST_F(EcranDette, ACustomerWithOnlyAPreviousDebtGetsOneRowWhoseTapExplainsItself)
{
    fiche(100, 0, 100);
    auto* e = ouvrir();
    ASSERT_EQ(rangees(e).size(), 1);
    // A previous debt has no date, so the line between the title and the amounts stays empty.
    EXPECT_TRUE(rangees(e)[0].startsWith("Facture (dette antérieure)\n\n"));
    EXPECT_EQ(texte(e, "nombreFactures"), "1 facture(s) non soldée(s)");
    EXPECT_DOUBLE_EQ(e->totalRestant(), 100);
    // This row stands for no single invoice, so a tap shows an explanation and the current screen
    // does not change.
    toucherLigne(trouver<QListWidget>(e, "listeFactures"), "dette antérieure");
    EXPECT_TRUE(BarreMessage::textesVisibles(nav.get()).contains(QString::fromUtf8(CreditFacturesScreen::messageDetteAnterieure)));
    EXPECT_EQ(nav->courant(), e);
}

TEST_F(EcranDette, ADoubleClickOnAnInvoiceOpensItsDetailOnceAndEnterOnTheSelectedRowOpensItToo)
{
    vente("F1", "Riz", 1, 100);
    auto* e = ouvrir();
    auto* l = trouver<QListWidget>(e, "listeFactures");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count(), 1);
    // Later depths are compared with this one: exactly one more means that a single detail screen
    // was pushed.
    const int profondeur = nav->profondeur();
    const QPoint centre = l->visualItemRect(l->item(0)).center();
    // What a double-click delivers: its first click, then the double-click and its release.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(l->viewport(), Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->profondeur(), profondeur + 1);
    EXPECT_NE(qobject_cast<CreditFactureDetailScreen*>(nav->courant()), nullptr);

    while (nav->profondeur() > profondeur) nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    ASSERT_EQ(nav->courant(), e);
    // Return activates the current row of the list that has the focus, so both are set before the
    // key is sent.
    l->setCurrentRow(0);
    l->setFocus();
    QTest::keyClick(l, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->profondeur(), profondeur + 1);
    EXPECT_NE(qobject_cast<CreditFactureDetailScreen*>(nav->courant()), nullptr);
}

TEST_F(EcranDette, WhereOneClickActivatesARowTheClickOpensTheDetailOnce)
{
    // A style that activates on one click, as some desktops set it.
    struct ActiveAuClic : QProxyStyle {
        int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override
        {
            // One hint is overridden and the others go through to the base style, so the list
            // otherwise looks and behaves as usual.
            if (h == QStyle::SH_ItemView_ActivateItemOnSingleClick) return 1;
            return QProxyStyle::styleHint(h, o, w, r);
        }
    };
    vente("F1", "Riz", 1, 100);
    auto* e = ouvrir();
    auto* l = trouver<QListWidget>(e, "listeFactures");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count(), 1);
    // Owned by the navigator, so it outlives the list that uses it.
    auto* style = new ActiveAuClic;
    style->setParent(nav.get());
    l->setStyle(style);
    const int profondeur = nav->profondeur();
    // Under this style one click delivers both a click and an activation to the list. Both lead to
    // the detail, and a second screen would show as a depth of two more.
    QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(l->item(0)).center());
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->profondeur(), profondeur + 1);
    EXPECT_NE(qobject_cast<CreditFactureDetailScreen*>(nav->courant()), nullptr);
}

TEST_F(EcranDette, OpenedToCollectForACustomerWhoOwesNothingShowsNoSheetAndNoButton)
{
    auto* e = ouvrir(true);
    // Pending events are run before the check, so a sheet scheduled for just after loading would
    // have had the chance to appear.
    QCoreApplication::processEvents();
    EXPECT_EQ(feuille(), nullptr);
    EXPECT_FALSE(trouver<QWidget>(e, "texteAucuneFacture")->isHidden());
    EXPECT_EQ(texte(e, "texteAucuneFacture"), "Aucune facture non soldée.");
    EXPECT_FALSE(trouver<QWidget>(e, "boutonEncaisser")->isVisible());
}

TEST_F(EcranDette, DatesShowTheirDayBeforeTheLetterTAndOtherwiseWhole)
{
    EXPECT_EQ(CreditFacturesScreen::dateAffichee("2024-03-05T10:00:00"), "2024-03-05");
    // The cut is made at the letter T and not after ten characters, which is why a date followed
    // by a space keeps its time.
    EXPECT_EQ(CreditFacturesScreen::dateAffichee("2024-03-05 10:00:00"), "2024-03-05 10:00:00");
    EXPECT_EQ(CreditFacturesScreen::dateAffichee(""), "");
}

TEST_F(EcranDette, TenDollarsCollectedInCashAreConvertedAppliedReportedAndGiveAReceipt)
{
    // F1 for 20 000 is the older invoice and F2 is worth 30 000. Together they equal the stored
    // balance of 50 000, so no previous debt row takes part in the split.
    vente("F1", "Riz", 2, 10000, "5", "2025-03-01");
    vente("F2", "Sucre", 1, 30000, "5", "2025-03-02");
    fiche(50000, 0, 50000);
    // An 80 mm roll, where the paid line keeps to one line.
    LargeurTicket::instance().setChoisie(LargeurTicket::entreeDe(80));
    auto* e = ouvrir(true);
    // Opened to collect: the sheet rises at once, and only once.
    ASSERT_TRUE(attendreQue([&] { return feuille() != nullptr; }));
    // Escape ends the automatic collection. It must be over before the next press, since a press
    // during a running collection is ignored.
    QTest::keyClick(feuille(), Qt::Key_Escape);
    ASSERT_TRUE(attendreQue([&] { return !e->encaissementEnCours(); }));

    // 10 USD at 2300 make 23 000 FC. F1, the older invoice, takes 20 000 and is settled, and the
    // other 3 000 go to F2, leaving 27 000.
    encaisser(e, "10", "USD");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePaiementEnregistre") != nullptr; }));
    auto* d = dialogue<QDialog>("dialoguePaiementEnregistre");
    EXPECT_EQ(texte(d, "texteDialogue"), "Affecté : 23\u202f000,00 FC");
    // The screen reloaded before reporting: F1 is paid off, F2 received the rest.
    ASSERT_EQ(e->factures().size(), 1);
    EXPECT_EQ(e->factures()[0].value("facture").toString(), "F2");
    EXPECT_NEAR(e->factures()[0].value("reste").toDouble(), 27000, 1e-6);
    // The payment is stored as one row for each invoice it reached, here two.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM journaliers WHERE status = '0'").value(0).value("n").toInt(), 2);

    // Stands in for the system print dialog and records what it is given. It has to exist before
    // the print button is pressed.
    FauxDialogue impression;
    cliquer(d, "recu");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRecuGenere") != nullptr; }));
    ASSERT_TRUE(e->dernierRecu().has_value());
    // Simplifying turns line breaks and no-break spaces from the PDF into single plain spaces, so
    // the expected strings can be written with ordinary ones.
    const QString txt = pdftotext(*e->dernierRecu()).simplified();
    EXPECT_TRUE(txt.contains("Paye aujourd'hui : 23 000,00 FC")) << txt.toStdString();
    // On this receipt line F2 shows its total of 30 000, the 3 000 just paid and the 27 000 that
    // remain.
    EXPECT_TRUE(txt.contains("No F2 T 30 000,00 P 3 000,00 R 27 000,00 FC")) << txt.toStdString();
    EXPECT_TRUE(QFile::exists(e->fichierRecu()));
    EXPECT_TRUE(QFileInfo(e->fichierRecu()).fileName().startsWith("recu_dette_"));
    cliquer(dialogue<QDialog>("DialogueRecuGenere"), "imprimer");
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    // The bytes sent to the printer are the ones the screen kept, so the receipt is not generated
    // a second time for printing.
    EXPECT_EQ(impression.ouvertures()[0].pdf, *e->dernierRecu());

    // The kept receipt comes back through the screen's own print button.
    ASSERT_TRUE(attendreQue([&] { return trouver<QWidget>(e, "boutonImprimerRecu")->isVisible(); }));
    cliquer(e, "boutonImprimerRecu");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRecuGenere") != nullptr; }));
    cliquer(dialogue<QDialog>("DialogueRecuGenere"), "sauvegarder");
    // Saving opens the PDF reader on top of the screen. Either its registered name or its type is
    // accepted as proof.
    ASSERT_TRUE(attendreQue([&] { return nav->nomCourant() == "LirePDF" || qobject_cast<LirePDF*>(nav->courant()); }));
    const QStringList enregistres = QDir(Dossiers::norvanta()).entryList({"recu_dette_*.pdf"});
    EXPECT_EQ(enregistres.size(), 1);
}

TEST_F(EcranDette, AnAmountBeyondTheDebtReportsWhatFoundNoDebt)
{
    vente("F1", "Riz", 1, 100);
    fiche(100, 0, 100);
    auto* e = ouvrir();
    // With 100 owed and 150 received, 100 are applied and 50 are reported as finding no debt,
    // instead of pushing the balance below zero.
    encaisser(e, "150");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePaiementEnregistre") != nullptr; }));
    EXPECT_EQ(texte(dialogue<QDialog>("dialoguePaiementEnregistre"), "texteDialogue"),
              "Affecté : 100,00 FC\nNon affecté (dette soldée) : 50,00");
    cliquer(dialogue<QDialog>("dialoguePaiementEnregistre"), "fermer");
    // The collection lasts until the dialog is closed. After that the settled invoice is gone from
    // the list and the collect button with it.
    ASSERT_TRUE(attendreQue([&] { return !e->encaissementEnCours(); }));
    EXPECT_TRUE(e->factures().isEmpty());
    EXPECT_FALSE(trouver<QWidget>(e, "boutonEncaisser")->isVisible());
}

TEST_F(EcranDette, ASecondPressWhileACollectionRunsOpensNothingMore)
{
    vente("F1", "Riz", 1, 100);
    auto* e = ouvrir();
    cliquer(e, "boutonEncaisser");
    ASSERT_TRUE(attendreQue([&] { return feuille() != nullptr; }));
    // The press goes straight to the button while the first sheet is still open, as a fast second
    // click might.
    QTest::mouseClick(trouver<QPushButton>(e, "boutonEncaisser"), Qt::LeftButton);
    QCoreApplication::processEvents();
    int feuilles = 0;
    // Adding the visibility flags counts the sheets on show and ignores hidden ones left in the
    // tree.
    for (auto* w : nav->window()->findChildren<FeuilleBas*>("feuilleEncaissement")) feuilles += w->isVisible();
    EXPECT_EQ(feuilles, 1);
}

TEST_F(EcranDette, MobileMoneyGoesThroughThePaymentScreenAndClosingItRecordsNothing)
{
    vente("F1", "Riz", 1, 100);
    auto* e = ouvrir();
    encaisser(e, "100", "FC", "MPESA");
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<PaiementMobileScreen*>(nav->courant()) != nullptr; }));
    // The number is the telephone given to the screen when it was opened, filled in for the
    // cashier.
    EXPECT_EQ(trouver<QLineEdit>(nav->courant(), "numeroMobile")->text(), "0812345678");
    // Leaving the payment screen without confirming ends the collection: no payment row, no result
    // dialog, and a new collection can start.
    nav->pop();
    ASSERT_TRUE(attendreQue([&] { return !e->encaissementEnCours(); }));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM journaliers").value(0).value("n").toInt(), 0);
    EXPECT_EQ(dialogue<QDialog>("dialoguePaiementEnregistre"), nullptr);
}

TEST_F(EcranDette, AMobileMoneyPaymentAppliesWhatTheGatewayConfirmedAndNothingWhenRefused)
{
    vente("F1", "Riz", 1, 50000);
    fiche(50000, 0, 50000);
    auto* e = ouvrir();
    // With -1 the gateway refuses, with 2 it confirms after two checks. The refusal comes first so
    // that the payment table can still be checked as empty, and the single row at the end then
    // belongs to the confirmed round.
    for (const int verifications : {-1, 2}) {
        demo::definirVerificationsAvantConfirmation(serveur(), verifications);
        encaisser(e, "10", "USD", "Orange Money");
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<PaiementMobileScreen*>(nav->courant()) != nullptr; }));
        auto* m = qobject_cast<PaiementMobileScreen*>(nav->courant());
        // The amount is carried over in the chosen currency, as 10.00 USD, and is not converted to
        // francs at this point.
        EXPECT_EQ(trouver<QLineEdit>(m, "montantMobile")->text(), "10.00");
        // The cashier asks the customer's account for 5 dollars only: that is what is applied.
        saisir(m, "montantMobile", "5");
        cliquer(m, "confirmerPaiement");
        if (verifications < 0) {
            ASSERT_TRUE(attendreQue([&] { return m->statut() == "echec"; }));
            EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM journaliers").value(0).value("n").toInt(), 0);
            // After a refusal the payment screen stays open showing the failure, so the test
            // closes it to end the collection before the next round.
            nav->pop();
            ASSERT_TRUE(attendreQue([&] { return !e->encaissementEnCours(); }));
            continue;
        }
        ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePaiementEnregistre") != nullptr; }, 10000));
        // The 5 USD confirmed at 2300 give 11 500 FC. The 10 USD first typed in the sheet no
        // longer count.
        EXPECT_EQ(texte(dialogue<QDialog>("dialoguePaiementEnregistre"), "texteDialogue"), "Affecté : 11\u202f500,00 FC");
        cliquer(dialogue<QDialog>("dialoguePaiementEnregistre"), "fermer");
        ASSERT_TRUE(attendreQue([&] { return nav->courant() == e && !e->encaissementEnCours(); }));
    }
    // One row over both rounds: the refused payment left nothing behind, and the confirmed one
    // keeps its mode and its converted amount.
    const auto tickets = bdd().rawQuery("SELECT mode_paiement, montant FROM journaliers");
    ASSERT_EQ(tickets.size(), 1);
    EXPECT_EQ(tickets[0].value("mode_paiement").toString(), "Orange Money");
    EXPECT_DOUBLE_EQ(tickets[0].value("montant").toDouble(), 11500);
}

TEST_F(EcranDette, ReceiptPrintingGoesThroughTheSystemPrintDialog)
{
    vente("F1", "Riz", 1, 100);
    auto* e = ouvrir();
    encaisser(e, "40");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePaiementEnregistre") != nullptr; }));
    cliquer(dialogue<QDialog>("dialoguePaiementEnregistre"), "recu");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueRecuGenere") != nullptr; }));
    cliquer(dialogue<QDialog>("DialogueRecuGenere"), "imprimer");
    // No fake dialog is installed in this test, so the real Qt print dialog opens.
    ASSERT_TRUE(attendreQue([] { return dialogue<QPrintDialog>("DialogueImpressionSysteme") != nullptr; }));
    auto* d = dialogue<QPrintDialog>("DialogueImpressionSysteme");
    const QString fichier = dossier() + "/imprime.pdf";
    // No printer here: the dialog's own print-to-file entry, as a user would pick it.
    auto* nom = d->findChild<QLineEdit*>("filename");
    ASSERT_NE(nom, nullptr);
    nom->setText(fichier);
    d->accept();
    // The file can hold bytes before it is complete, so a short pause follows the first sign of
    // content.
    ASSERT_TRUE(attendreQue([&] { return QFileInfo(fichier).size() > 0; }));
    patienter(100);
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_GE(pagesPdf(f.readAll()), 1);
}

class EnLigne : public EcranDette {
protected:
    void SetUp() override
    {
        EcranDette::SetUp();
        // Set after the base setup, which writes "non". In the other order the tests would run on
        // the local database.
        prefs().setString("internet_only", "oui");
    }
};

// The server's credit invoices and customer row, and a credit script whose payments are answered
// by `apres` once applied (a cut, a refusal in their place).
class EnLigneServeur : public EnLigne {
protected:
    void SetUp() override
    {
        EnLigne::SetUp();
        // The server holds the same debt twice, as an open credit sale of 100 and as a balance of
        // 100, so the screen finds one invoice and no previous debt.
        demo::stockerLignes(serveur(), "ventes", "M1",
                            {QJsonObject{{"iu", "V1"}, {"client", "Kabila Jean"}, {"facture", "F1"}, {"tot_pv", 100}, {"status", "5"},
                                         {"devise", "FC"}, {"date_operation", "2025-03-04"}, {"id_suc", "S1"}, {"delete_time", "no"},
                                         {"produit", "Riz"}, {"qte", 1}, {"pv", 100}}});
        demo::stockerLignes(serveur(), "clients", "M1",
                            {QJsonObject{{"iu", "C1"}, {"client", "Kabila Jean"}, {"montant", 100}, {"montant_paye", 0}, {"montant_restant", 100},
                                         {"devise", "FC"}, {"id_suc", "S1"}}});
    }
    void paiementsRepondus(std::function<demo::Reponse(demo::Reponse)> apres)
    {
        // Defining the route again replaces the earlier handler, which is how a test goes from cut
        // answers back to normal ones.
        serveur().route("/zolt/mob/api_credit.php", [apres](const demo::Requete& r, demo::ServeurDemo& s) {
            // The real script runs first, so the payment is already stored when its answer is
            // changed. Other actions, such as loading the invoices, get their answer untouched.
            const demo::Reponse rep = demo::credit::repondre(r, s);
            return r.champ("action") == "payer" ? apres(rep) : rep;
        });
    }
    // Collects the key of each payment request in order of arrival, including requests whose
    // answer was cut.
    QStringList clesEnvoyees()
    {
        QStringList r;
        for (const auto& q : serveur().requetesVers("/zolt/mob/api_credit.php"))
            if (q.champ("action") == "payer") r << q.champ("cle_paiement");
        return r;
    }
    // Counts payments on the server side, which is where a payment applied twice would show.
    int ticketsServeur() { return int(demo::lignesStockees(serveur(), "journaliers", "M1").size()); }
};

TEST_F(EnLigneServeur, APaymentWhoseAnswerIsLostIsKeptAndSentAgainWithItsKeyAndAppliedOnce)
{
    auto* e = ouvrir();
    ASSERT_EQ(e->factures().size(), 1);
    // The server stores the payment and then drops the connection, so the screen cannot tell
    // whether the 40 were recorded.
    paiementsRepondus([](demo::Reponse) { return demo::Reponse::coupure(); });
    encaisser(e, "40");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePaiementNonConfirme") != nullptr; }, 20000));
    EXPECT_TRUE(texte(dialogue<QDialog>("dialoguePaiementNonConfirme"), "texteDialogue").startsWith("Paiement non confirmé : "));
    EXPECT_EQ(dialogue<QDialog>("dialoguePaiementEnregistre"), nullptr);
    // The screen reloaded: the server did store the payment.
    EXPECT_NEAR(e->factures().value(0).value("reste").toDouble(), 60, 1e-9);
    cliquer(dialogue<QDialog>("dialoguePaiementNonConfirme"), "fermer");
    // The retry button takes the place of the collect button. While a payment is in doubt no new
    // one can be started, which prevents collecting the same money twice.
    ASSERT_TRUE(attendreQue([&] { return trouver<QWidget>(e, "boutonReessayerPaiement")->isVisible() && !e->encaissementEnCours(); }));
    EXPECT_FALSE(trouver<QWidget>(e, "boutonEncaisser")->isVisible());
    ASSERT_TRUE(e->paiementNonConfirme().has_value());

    paiementsRepondus([](demo::Reponse r) { return r; });
    // The repeat sends the kept payment. The server finds its key already stored and reports the
    // 40 as applied without adding a row.
    cliquer(e, "boutonReessayerPaiement");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePaiementEnregistre") != nullptr; }, 20000));
    EXPECT_EQ(texte(dialogue<QDialog>("dialoguePaiementEnregistre"), "texteDialogue"), "Affecté : 40,00 FC");
    const QStringList cles = clesEnvoyees();
    // However many times it reached the server, it went under one key.
    ASSERT_GE(cles.size(), 2);
    EXPECT_EQ(cles.count(cles[0]), cles.size());
    // Without this check a run of empty keys would also pass as identical.
    EXPECT_FALSE(cles[0].isEmpty());
    EXPECT_EQ(ticketsServeur(), 1);
    // A clear answer releases the kept payment, and closing the dialog brings the collect button
    // back.
    EXPECT_FALSE(e->paiementNonConfirme().has_value());
    cliquer(dialogue<QDialog>("dialoguePaiementEnregistre"), "fermer");
    ASSERT_TRUE(attendreQue([&] { return trouver<QWidget>(e, "boutonEncaisser")->isVisible(); }));
}

// A debt paid by mobile money whose recording is not confirmed: the payment screen says so and
// records it again under the same key, without asking the customer's account a second time.
TEST_F(EnLigneServeur, AConfirmedMobilePaymentNotRecordedIsRecordedAgainFromThePaymentScreen)
{
    // The gateway confirms after one check, so the failure that follows concerns the recording and
    // not the mobile payment.
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    auto* e = ouvrir();
    paiementsRepondus([](demo::Reponse) { return demo::Reponse::coupure(); });
    encaisser(e, "40", "FC", "MPESA");
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<PaiementMobileScreen*>(nav->courant()) != nullptr; }));
    auto* m = qobject_cast<PaiementMobileScreen*>(nav->courant());
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePaiementNonConfirme") != nullptr; }, 20000));
    cliquer(dialogue<QDialog>("dialoguePaiementNonConfirme"), "fermer");
    // Closing the dialog leads back to the payment screen, which stays open because the money has
    // been taken but its recording is in doubt.
    ASSERT_TRUE(attendreQue([&] { return m->message().startsWith("Paiement confirmé, enregistrement non effectué : "); }));
    EXPECT_FALSE(m->enregistre());

    paiementsRepondus([](demo::Reponse r) { return r; });
    // The retry repeats the recording alone, and success then returns to the invoices.
    cliquer(m, "reessayerEnregistrement");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialoguePaiementEnregistre") != nullptr; }, 20000));
    cliquer(dialogue<QDialog>("dialoguePaiementEnregistre"), "fermer");
    ASSERT_TRUE(attendreQue([&] { return nav->courant() == e; }));
    const QStringList cles = clesEnvoyees();
    ASSERT_GE(cles.size(), 2);
    EXPECT_EQ(cles.count(cles[0]), cles.size());
    EXPECT_EQ(ticketsServeur(), 1);
    // A single payment request reached the gateway, so the retry did not charge the customer's
    // account again.
    EXPECT_EQ(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").size(), 1);
}

TEST_F(EnLigneServeur, ARefusalShowsItsMessageAndReportsNoPayment)
{
    auto* e = ouvrir();
    paiementsRepondus([](demo::Reponse) { return demo::Reponse::erreur("Client bloqué"); });
    encaisser(e, "40");
    // A refusal is a definite answer, unlike a lost one: it is shown as a message, nothing is kept
    // for a retry and the collect button stays available.
    ASSERT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(nav.get()).contains("Erreur: Client bloqué"); }, 20000));
    EXPECT_EQ(dialogue<QDialog>("dialoguePaiementEnregistre"), nullptr);
    EXPECT_FALSE(e->paiementNonConfirme().has_value());
    EXPECT_TRUE(trouver<QWidget>(e, "boutonEncaisser")->isVisible());
}

TEST_F(EnLigne, ALoadThatFailsSaysWhyAndOffersToTryAgain)
{
    serveur().forcer("/zolt/mob/api_credit.php", demo::Reponse::erreur("panne", 500));
    auto* e = ouvrir();
    // The message gives the HTTP status and not the text of the reply. With the debt unknown, the
    // collect button stays hidden.
    EXPECT_EQ(texte(e, "texteErreur"), "Erreur chargement: HTTP 500");
    EXPECT_TRUE(trouver<QWidget>(e, "boutonReessayer")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(e, "boutonEncaisser")->isVisible());
    // The forced failure is lifted before the retry, so the second load reaches the normal script.
    // The server has no rows in this fixture, hence the text saying there is no invoice.
    serveur().nePlusForcer("/zolt/mob/api_credit.php");
    cliquer(e, "boutonReessayer");
    ASSERT_TRUE(attendreQue([e] { return !e->chargement(); }));
    EXPECT_FALSE(trouver<QWidget>(e, "texteAucuneFacture")->isHidden());
}

TEST_F(EnLigne, AnInvoiceDetailThatFailsToLoadSaysWhyAndOffersToTryAgain)
{
    serveur().forcer("/zolt/mob/api_credit.php", demo::Reponse::erreur("panne", 502));
    auto* d = new CreditFactureDetailScreen("F1", "Kabila Jean", true);
    nav->push(d);
    ASSERT_TRUE(attendreQue([d] { return !d->chargement(); }));
    EXPECT_EQ(texte(d, "texteErreur"), "Erreur chargement: HTTP 502");
    serveur().nePlusForcer("/zolt/mob/api_credit.php");
    cliquer(d, "boutonReessayer");
    // The retry clears the error and shows the articles heading, even though the server holds no
    // lines for F1.
    ASSERT_TRUE(attendreQue([d] { return !d->chargement(); }));
    EXPECT_FALSE(trouver<QWidget>(d, "texteErreur")->isVisible());
    EXPECT_TRUE(trouver<QWidget>(d, "titreArticles")->isVisible());
}

// Uses the local setup unchanged. The separate name groups the detail tests.
class DetailFacture : public EcranDette {};

TEST_F(DetailFacture, ListsTheLinesWithTheirQuantitiesAndTheBalanceAndOnlyAnAdministratorRemoves)
{
    vente("F1", "Riz", 2, 500);
    vente("F1", "Huile", 1.5, 1000);
    // The right to remove is passed to the screen as an argument. The stored role stays "Admin" in
    // both rounds, so it is the argument that decides.
    for (const bool admin : {true, false}) {
        auto* d = new CreditFactureDetailScreen("F1", "Kabila Jean", admin);
        nav->push(d);
        ASSERT_TRUE(attendreQue([d] { return !d->chargement(); }));
        EXPECT_EQ(d->findChild<QLabel*>("titreEcran")->text(), "Facture F1");
        // 2 × 500 plus 1.5 × 1000 makes 2 500. No payment was stored, so the remainder equals the
        // total.
        EXPECT_EQ(texte(d, "totalFacture"), "Total : 2\u202f500,00 FC");
        EXPECT_EQ(texte(d, "resteFacture"), "Reste : 2\u202f500,00 FC");
        // A whole quantity appears without decimals and a fractional one with two, as 1.50 on the
        // next card.
        EXPECT_EQ(texte(trouver<QWidget>(d, "carteArticle_0"), "detail"), "2 × 500,00 = 1\u202f000,00 FC");
        EXPECT_EQ(texte(trouver<QWidget>(d, "carteArticle_1"), "detail"), "1.50 × 1\u202f000,00 = 1\u202f500,00 FC");
        // The button is absent for others, not merely disabled, and a note takes its place.
        EXPECT_EQ(trouver<QWidget>(d, "retirer_0") != nullptr, admin);
        EXPECT_EQ(trouver<QWidget>(d, "noteAdministrateur") != nullptr, !admin);
        nav->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(DetailFacture, RemovingTheOnlyOwedLineAsksFirstThenDropsTheBalanceToZero)
{
    const qint64 id = vente("F1", "Riz", 2, 500);
    auto* d = new CreditFactureDetailScreen("F1", "Kabila Jean", true);
    nav->push(d);
    ASSERT_TRUE(attendreQue([d] { return !d->chargement(); }));
    cliquer(d, "retirer_0");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueRetirerArticle") != nullptr; }));
    // The dialog writes the quantity with one decimal, unlike the card, which shows a plain 2.
    EXPECT_EQ(texte(dialogue<QDialog>("dialogueRetirerArticle"), "texteRetrait"),
              "Retirer « Riz » (qté 2.0) de la facture ?\n\nLa quantité est remise en stock et le dû est recalculé.");
    cliquer(dialogue<QDialog>("dialogueRetirerArticle"), "annulerRetrait");
    QCoreApplication::processEvents();
    // Cancelling must leave the sold line as an open credit, with status "5".
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM ventes WHERE id = ?", {id}).value(0).value("status").toString(), "5");

    cliquer(d, "retirer_0");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueRetirerArticle") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueRetirerArticle"), "confirmerRetrait");
    ASSERT_TRUE(attendreQue([&] { return !d->chargement() && d->lignes().isEmpty(); }));
    // The removed line stays in the table with status "1" and is not deleted.
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM ventes WHERE id = ?", {id}).value(0).value("status").toString(), "1");
    // With no line left there is no balance and so no currency, which is why the remainder below
    // ends with a space after 0,00.
    EXPECT_FALSE(d->solde().has_value());
    EXPECT_EQ(texte(d, "resteFacture"), "Reste : 0,00 ");
}
}
