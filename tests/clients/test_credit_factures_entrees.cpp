// The customers screen opens the debt screen from a card and the instalment journal from its menu.
#include "clients/client_carte.h"
#include "clients/credit_factures_screen.h"
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "clients/journaliers.h"
#include "marchand_de_test.h"
#include "services/database_service.h"
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QToolButton>

namespace zolt::test {
namespace test_credit_factures_entrees {

class EntreesDette : public AvecMarchand {
protected:
    GestionClients* ouvrir(Fenetre& f)
    {
        auto* e = new GestionClients;
        f.nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->etat().loading; }));
        return e;
    }
};

TEST_F(EntreesDette, TheCardsInvoicesButtonOpensTheCustomersDebtAndTheListReloadsOnReturn)
{
    bdd().insert("clients", {{"client", "Kabila Jean"}, {"tel", "0812345678"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"iu", "CKAB"},
                             {"montant", 500}, {"montant_paye", 0}, {"montant_restant", 500}, {"status_commande", "encours"}});
    Fenetre f(1366, 800);
    GestionClients* e = ouvrir(f);
    QListView* v = e->liste();
    ASSERT_TRUE(attendreQue([v] { return v->model()->rowCount() == 1; }));
    const QModelIndex idx = v->model()->index(0, 0);
    const auto z = e->delegue()->zones(v->visualRect(idx), idx.data(Qt::UserRole).toMap());
    ASSERT_FALSE(z.factures.isNull());
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, z.factures.center());
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<CreditFacturesScreen*>(f.courant()) != nullptr; }));
    auto* dette = qobject_cast<CreditFacturesScreen*>(f.courant());
    EXPECT_EQ(dette->client(), "Kabila Jean");
    ASSERT_TRUE(attendreQue([dette] { return !dette->chargement(); }));
    EXPECT_DOUBLE_EQ(dette->totalRestant(), 500);

    bdd().execute("UPDATE clients SET montant_restant = 0, status_commande = 'clos'");
    f.nav->pop();
    ASSERT_TRUE(attendreQue([&] { return f.courant() == e && !e->etat().loading; }));
    ASSERT_TRUE(attendreQue([&] { return e->etat().clientsAffiches.value(0).value("montant_restant").toDouble() == 0; }));
}

TEST_F(EntreesDette, TheScreenMenuOpensTheInstalmentJournal)
{
    Fenetre f(1366, 800);
    GestionClients* e = ouvrir(f);
    auto* b = trouver<QToolButton>(e, "menuClients");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->menu(), nullptr);
    QAction* a = b->menu()->findChild<QAction*>("Journal");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text(), "Journal de paiement en tranches");
    a->trigger();
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<JournaliersPage*>(f.courant()) != nullptr; }));
}
}
}
