// The invoice history: invoices of a period with their totals, and moving an invoice's date.
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "factures/imprimer_ventes_encore_screen.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "historique/historique_facture_screen.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "services/database_service.h"
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace {
// Opens the invoice history under a clock fixed at 15/03/2026, where sale lines sharing a number
// become one entry with a total for each currency. The clock, database and preferences are set
// before a screen opens, because its first period is the current day. From there the tests change
// the period, search, reprint, or move an invoice to another date. A move pauses on a confirmation
// dialog, so it is started without waiting for its end and the dialog is answered by a click. The
// last test repeats the listing and the move against the server.
class Factures : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 3, 15), QTime(9, 0)));
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("role", "Admin");
        nav = navigateurAffiche();
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        // The fixed time is shared static state; releasing it keeps later tests from running on
        // this date.
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    qint64 vente(const QString& facture, const QString& devise, double total, const QString& date, const QVariantMap& autres = {})
    {
        // One unit per line, so pv and tot_pv both equal the total asked for. The returned row id
        // lets a test check each line of an invoice separately.
        QVariantMap v{{"produit", "A"}, {"qte", 1}, {"pv", total}, {"tot_pv", total}, {"devise", devise}, {"facture", facture},
                      {"client", "Kabila"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"date_operation", date}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        return bdd().insert("ventes", v);
    }
    HistoriqueFactureScreen* ouvrir()
    {
        auto* e = new HistoriqueFactureScreen;
        nav->push(e);
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(attendreQue([&] { return !e->chargement(); }));
        return e;
    }
    std::unique_ptr<Navigateur> nav;
};
}

TEST_F(Factures, InvoicesOfTheDayAndPeriodWithTheirTotalsPerCurrency)
{
    vente("F1", "FC", 1000, "2026-03-15");
    // Counts 5 - 1 discount + 0.5 tax = 4.50; with the next line's 2 the invoice reaches 6.50 USD.
    vente("F1", "USD", 5, "2026-03-15", {{"remise", 1}, {"tva", 0.5}});
    vente("F1", "", 2, "2026-03-15");   // counted under the account's currency, USD by default
    vente("F2", "FC", 300, "2026-03-10", {{"client", "Mwamba"}});
    // Dated today but a credit line, so F3 appears neither in the day's list nor in the week's.
    vente("F3", "FC", 300, "2026-03-15", {{"status", "5"}});
    auto* e = ouvrir();
    EXPECT_EQ(e->textePeriode(), "Aujourd'hui");
    ASSERT_EQ(e->affichees().size(), 1);
    EXPECT_EQ(ModeleFactures::texteTotaux(e->affichees()[0]), "Total: 1000.00 FC\nTotal: 6.50 USD");
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) e->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/factures.png");

    QTest::mouseClick(e->findChild<QPushButton*>("raccourci_week"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && e->affichees().size() == 2; }));
    EXPECT_EQ(e->textePeriode(), "09/03/2026 - 15/03/2026");
    // F2 is dated five days before F1 yet comes first, since it was inserted later: the order
    // follows insertion, not the sale date.
    EXPECT_EQ(e->affichees()[0].facture, "F2");   // the newest line first

    // Matches the client Mwamba whatever the case. The result is read with no wait, so the filter
    // must apply as the keys arrive.
    QTest::keyClicks(e->findChild<QLineEdit*>("champRecherche"), "mwa");
    ASSERT_EQ(e->affichees().size(), 1);
    e->choisir(0);
    QTest::mouseClick(e->findChild<QPushButton*>("boutonImprimer"), Qt::LeftButton);
    auto* d = qobject_cast<ImprimerVentesEncoreScreen*>(nav->courant());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->numero(), "F2");
}

TEST_F(Factures, MovingAnInvoiceMovesItsLiveAndCreditLinesAndItsPaymentsNotTheStock)
{
    // One invoice with three kinds of line: a is live, b is on credit, c is deleted.
    const qint64 a = vente("F1", "FC", 1000, "2026-03-15");
    const qint64 b = vente("F1", "FC", 50, "2026-03-15", {{"status", "5"}});
    const qint64 c = vente("F1", "FC", 50, "2026-03-15", {{"status", "1"}});
    bdd().insert("journaliers", {{"facture", "F1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 10}, {"status", "0"}, {"date_operation", "2026-03-15"}});
    // Marks the lines as already sent, so that finding "no" later proves the move queued them for
    // sending again.
    bdd().execute("UPDATE ventes SET etat = 'ok'");
    auto* e = ouvrir();
    e->choisir(0);
    bool fini = false;
    // Starts the coroutine and returns; waiting for it here would block, as the click that lets it
    // finish comes further down. The callback ignores its exception_ptr, so fini says only that it
    // ended, and the checks below judge the result.
    executerEnBoucle(e->modifierDate(0, QDate(2026, 2, 3)), [&](std::exception_ptr) { fini = true; });
    QMessageBox* q = nullptr;
    // The dialog appears only once the event loop runs, so the top-level widgets are searched
    // again on each try until a visible one has the right name.
    ASSERT_TRUE(attendreQue([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "confirmationDate" && w->isVisible()) q = qobject_cast<QMessageBox*>(w);
        return q != nullptr;
    }));
    EXPECT_TRUE(q->text().startsWith("Facture F1 : 15/03/2026 → 03/02/2026."));
    QTest::mouseClick(q->findChild<QPushButton*>("boutonConfirmerDate"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    for (qint64 id : {a, b}) {
        const auto l = bdd().rawQuery("SELECT date_operation, mois, annee, etat FROM ventes WHERE id = ?", {id}).value(0);
        EXPECT_EQ(l["date_operation"].toString(), "2026-02-03");
        // The month is stored apart as two digits, "02", and must follow date_operation along with
        // the year.
        EXPECT_EQ(l["mois"].toString(), "02");
        EXPECT_EQ(l["annee"].toString(), "2026");
        EXPECT_EQ(l["etat"].toString(), "no");
    }
    // The deleted line keeps its old date, while the payment in journaliers moves with the
    // invoice.
    EXPECT_EQ(bdd().rawQuery("SELECT date_operation FROM ventes WHERE id = ?", {c}).value(0)["date_operation"].toString(), "2026-03-15");
    EXPECT_EQ(bdd().rawQuery("SELECT date_operation FROM journaliers").value(0)["date_operation"].toString(), "2026-02-03");
    EXPECT_TRUE(BarreMessage::textesVisibles(e).contains("Date de la facture F1 modifiée : 03/02/2026"));
    EXPECT_TRUE(e->affichees().isEmpty());   // today's list no longer holds it
}

TEST_F(Factures, WithoutTheRightThereIsNoDateButton)
{
    prefs().setString("role", "User");
    auto* e = ouvrir();
    EXPECT_FALSE(e->droitDate());
    // isVisibleTo(e) asks whether the button is hidden within the screen itself, whatever the
    // state of the windows around it.
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonDate")->isVisibleTo(e));
    // The role stays User: this preference alone grants the right, checked on a newly opened
    // screen.
    prefs().setString("modifier_date", "oui");
    EXPECT_TRUE(ouvrir()->droitDate());
}

TEST_F(Factures, OnlineTheServerListsAndMovesTheInvoice)
{
    vente("F1", "FC", 1000, "2026-03-15");
    QJsonArray lignes;
    for (const auto& l : bdd().rawQuery("SELECT * FROM ventes")) lignes.append(QJsonObject::fromVariantMap(l));
    demo::lignes_recues::stocker(serveur(), "ventes", "M1", lignes);
    // Leaves the server as the only holder of F1, so both the listing and the move must go through
    // it.
    bdd().execute("DELETE FROM ventes");
    prefs().setString("internet_only", "oui");
    auto* e = ouvrir();
    ASSERT_EQ(e->affichees().size(), 1);
    EXPECT_EQ(ModeleFactures::texteTotaux(e->affichees()[0]), "Total: 1000.00 FC");
    bool fini = false;
    executerEnBoucle(e->modifierDate(0, QDate(2026, 3, 1)), [&](std::exception_ptr) { fini = true; });
    QMessageBox* q = nullptr;
    ASSERT_TRUE(attendreQue([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "confirmationDate" && w->isVisible()) q = qobject_cast<QMessageBox*>(w);
        return q != nullptr;
    }));
    QTest::mouseClick(q->findChild<QPushButton*>("boutonConfirmerDate"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    // Read from the server's own rows, not from the screen, to prove the new date was stored
    // there.
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "ventes", "M1").value(0)["date_operation"].toString(), "2026-03-01");
}
