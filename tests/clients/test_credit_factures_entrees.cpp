// The customers screen opens the debt screen from a card and the instalment journal from its menu.
#include "clients/client_carte.h"
#include "clients/credit_factures_screen.h"
#include "clients/gestion_clients.h"
#include "outils_gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "clients/journaliers.h"
#include "marchand_de_test.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace zolt::test {
namespace test_credit_factures_entrees {

// These tests drive the real screens with synthetic clicks and read the outcome from the screens,
// their dialogs and the receipt PDF. Each one stores its rows first, then opens the customers
// screen in a window of fixed size, since the screen reads them when it loads. Loading finishes
// later than the call that starts it, so every step polls with attendreQue before touching what
// the previous step should have produced. The fixture adds nothing of its own; RouteDette builds
// on it to run one scenario against two data sources.
class EntreesDette : public AvecGestionClients<AvecMarchand> {
protected:
};

TEST_F(EntreesDette, TheCardsInvoicesButtonOpensTheCustomersDebtAndTheListReloadsOnReturn)
{
    // This test adds no sale to go with the customer, so the 500 that the debt screen totals comes
    // from this row alone.
    bdd().insert("clients", {{"client", "Kabila Jean"}, {"tel", "0812345678"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"iu", "CKAB"},
                             {"montant", 500}, {"montant_paye", 0}, {"montant_restant", 500}, {"status_commande", "encours"}});
    Fenetre f(1366, 800);
    GestionClients* e = ouvrir(f);
    QListView* v = e->liste();
    ASSERT_TRUE(attendreQue([v] { return v->model()->rowCount() == 1; }));
    const QModelIndex idx = v->model()->index(0, 0);
    // The card's button is an area computed by the delegate, not a child widget, so the click
    // point is worked out from the card's rectangle and row data, then sent to the viewport.
    const auto z = e->delegue()->zones(v->visualRect(idx), idx.data(Qt::UserRole).toMap());
    // A null area means the card offers no such button, and its centre would put the click near
    // the viewport's corner.
    ASSERT_FALSE(z.factures.isNull());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, z.factures.center());
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<CreditFacturesScreen*>(f.courant()) != nullptr; }));
    auto* dette = qobject_cast<CreditFacturesScreen*>(f.courant());
    EXPECT_EQ(dette->client(), "Kabila Jean");
    ASSERT_TRUE(attendreQue([dette] { return !dette->chargement(); }));
    EXPECT_DOUBLE_EQ(dette->totalRestant(), 500);

    // The balance changes while the debt screen is on top, so the list underneath still holds 500
    // until it reads the database again.
    bdd().execute("UPDATE clients SET montant_restant = 0, status_commande = 'clos'");
    f.nav->pop();
    // A finished load does not tell which load it was, so the amount itself is polled next.
    ASSERT_TRUE(attendreQue([&] { return f.courant() == e && !e->etat().loading; }));
    ASSERT_TRUE(attendreQue([&] { return e->etat().clientsAffiches.value(0).value("montant_restant").toDouble() == 0; }));
}

// From a credit sale to its receipt, on this device's database and on the server's alike.
class RouteDette : public EntreesDette, public ::testing::WithParamInterface<bool> {
protected:
    void TearDown() override
    {
        // Runs even when a failed assertion ends the test early, so a dialog still open does not
        // outlive the fixture it depends on.
        supprimerDialoguesOuverts();
        EntreesDette::TearDown();
    }
    // Stores one row where the current mode will look for it: on the server when the parameter is
    // true, in the local database otherwise. The map is taken by value, so adding the merchant and
    // branch keys leaves the caller's row alone; a row that already had them would see them
    // replaced.
    void ajouter(const QString& table, QVariantMap l)
    {
        l.insert("idm", idm);
        l.insert("id_suc", idsuc);
        if (GetParam())
            demo::stockerLignes(serveur(), table, idm, {QJsonObject::fromVariantMap(l)});
        else
            bdd().insert(table, l);
    }
};

TEST_P(RouteDette, ACreditSaleIsCollectedInDollarsFromTheCardAndGivesItsReceipt)
{
    // Must agree with the branch taken in ajouter, or the screens would look for the rows in the
    // other database.
    prefs().setString("internet_only", GetParam() ? "oui" : "non");
    prefs().setString("devise", "FC");
    prefs().setString("taux", "2300");
    prefs().setString("entreprise", "Boutique Kasa");
    ajouter("ventes", {{"iu", "V1"}, {"client", "Kabila Jean"}, {"facture", "F7"}, {"produit", "Riz"}, {"qte", 2.0}, {"pv", 25000.0},
                       {"tot_pv", 50000.0}, {"devise", "FC"}, {"status", "5"}, {"date_operation", "2026-12-01"}, {"delete_time", "no"}});
    ajouter("clients", {{"iu", "CKAB"}, {"client", "Kabila Jean"}, {"tel", "0812345678"}, {"status", "0"}, {"montant", 50000.0},
                        {"montant_paye", 0.0}, {"montant_restant", 50000.0}, {"status_commande", "encours"}, {"devise", "FC"}});
    Fenetre f(1366, 800);
    GestionClients* e = ouvrir(f);
    QListView* v = e->liste();
    ASSERT_TRUE(attendreQue([v] { return v->model()->rowCount() == 1; }));
    const QModelIndex idx = v->model()->index(0, 0);
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, e->delegue()->zones(v->visualRect(idx), idx.data(Qt::UserRole).toMap()).factures.center());
    CreditFacturesScreen* dette = nullptr;
    // The pointer is assigned inside the condition, so it is ready for use once the wait succeeds;
    // the second half holds the test back until the invoices are loaded.
    ASSERT_TRUE(attendreQue([&] { return (dette = qobject_cast<CreditFacturesScreen*>(f.courant())) && !dette->chargement(); }));
    ASSERT_EQ(dette->factures().size(), 1);

    cliquer(dette, "boutonEncaisser");
    QWidget* s = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (s = f.superpose("feuilleEncaissement")) != nullptr; }));
    choisir(s, "deviseRecue", "USD");
    saisir(s, "montantRecu", "10");
    cliquer(s, "validerEncaissement");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialoguePaiementEnregistre")) != nullptr; }));
    // 10 USD at 2300 FC gives 23 000 FC. The expected text groups thousands with a narrow no-break
    // space, so an ordinary space would not match.
    EXPECT_EQ(d->findChild<QLabel*>("texteDialogue")->text(), "Affecté : 23\u202f000,00 FC");
    // 50 000 less 23 000 leaves 27 000, so the invoice is only partly paid and stays in the list.
    EXPECT_NEAR(dette->factures().value(0).value("reste").toDouble(), 27000, 1e-6);
    cliquer(d, "recu");
    // The optional stays empty until a receipt has been produced, and the next line dereferences
    // it.
    ASSERT_TRUE(attendreQue([&] { return dette->dernierRecu().has_value(); }));
    // simplified() turns line breaks and no-break spaces into single plain spaces, so the searches
    // below do not depend on the layout.
    const QString texte = pdftotext(*dette->dernierRecu()).simplified();
    EXPECT_TRUE(texte.contains("No F7")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("R 27 000,00 FC")) << texte.toStdString();
}

// Bool() supplies false and true, and the lambda names the runs Local and EnLigne; test name
// suffixes may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, RouteDette, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return std::string(i.param ? "EnLigne" : "Local"); });

TEST_F(EntreesDette, TheScreenMenuOpensTheInstalmentJournal)
{
    Fenetre f(1366, 800);
    GestionClients* e = ouvrir(f);
    auto* b = trouver<QToolButton>(e, "menuClients");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->menu(), nullptr);
    // The action is found by its object name and its wording is checked separately, so a changed
    // label fails that check and not the lookup.
    QAction* a = b->menu()->findChild<QAction*>("Journal");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "Journal de paiement en tranches");
    // Fires the action without popping up the menu, whose own event handling would otherwise get
    // in the way.
    a->trigger();
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<JournaliersPage*>(f.courant()) != nullptr; }));
}
}
}
