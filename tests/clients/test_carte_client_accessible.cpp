// The customers list as accessibility tools see it: one item per card, named and described in
// French, holding its painted buttons, which can be pressed like a click on them.
#include "clients/client_carte.h"
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "marchand_de_test.h"
#include "pilotage_ecrans.h"
#include "services/database_service.h"
#include <QAccessible>
#include <QListView>
#include <QSignalSpy>

namespace zolt::test {
namespace test_carte_client_accessible {

// Reads the customers list through Qt's accessibility interfaces and checks that its painted cards
// and buttons are exposed as a real tree: list, card, button. The cards are drawn by a delegate
// and have no widgets of their own, so names, rectangles and actions have to be supplied
// separately. Each test stores two customers, opens the list, finds a card by its name and then
// either inspects it or presses its buttons. Presses are observed through the delegate's signals.
class CarteAccessible : public AvecMarchand {
protected:
    void ajouter(const QString& nom, const QVariantMap& plus)
    {
        // The iu is "C" plus the first four letters of the name, for example "CKabi". Customers
        // added in one test must differ within those letters to have distinct keys.
        QVariantMap l{{"client", nom}, {"tel", "0810000001"}, {"idm", idm},   {"id_suc", idsuc},
                      {"status", "0"},  {"iu", "C" + nom.left(4)}, {"etat", "ok"}};
        for (auto it = plus.cbegin(); it != plus.cend(); ++it) l.insert(it.key(), it.value());
        bdd().insert("clients", l);
    }
    GestionClients* ouvrir(Fenetre& f)
    {
        auto* e = new GestionClients;
        f.nav->push(e);
        // The wait expects exactly two rows, so a test must add two customers before opening the
        // list.
        EXPECT_TRUE(attendreQue([e] { return !e->etat().loading && e->liste()->model()->rowCount() == 2; }));
        return e;
    }
    // The accessible card of that customer, by its name.
    static QAccessibleInterface* carte(QAccessibleInterface* liste, const QString& nom)
    {
        // The match is on the start of the name because the accessible name may go on with the
        // telephone and the balance.
        for (int i = 0; i < liste->childCount(); ++i)
            if (QAccessibleInterface* c = liste->child(i); c && c->text(QAccessible::Name).startsWith(nom)) return c;
        return nullptr;
    }
    static QStringList noms(QAccessibleInterface* carte)
    {
        QStringList r;
        for (int i = 0; i < carte->childCount(); ++i) r << carte->child(i)->text(QAccessible::Name);
        return r;
    }
};

TEST_F(CarteAccessible, EachCardIsANamedDescribedItemHoldingItsButtons)
{
    // The two customers cover both shapes of card: one with 750 still owed out of 1000, and one
    // owing nothing whose telephone is not a number.
    ajouter("Kabila Jean", {{"montant", 1000.0}, {"montant_paye", 250.0}, {"montant_restant", 750.0}, {"status_commande", "encours"}});
    ajouter("Tshala Marie", {{"tel", "inconnu"}, {"montant", 0.0}, {"montant_paye", 0.0}, {"montant_restant", 0.0}, {"status_commande", "clos"}});
    Fenetre f;
    auto* e = ouvrir(f);
    // Qt owns the returned interfaces, so the test does not delete them.
    QAccessibleInterface* liste = QAccessible::queryAccessibleInterface(e->liste());
    ASSERT_NE(liste, nullptr);
    EXPECT_EQ(liste->role(), QAccessible::List);
    ASSERT_EQ(liste->childCount(), 2);

    // A customer without debt gets the menu button alone. The text "inconnu" is left out of the
    // accessible name, as is a zero balance.
    const struct {
        QString nom, description;
        QAccessible::Role premier;
        QStringList boutons;
    } cas[] = {{"Kabila Jean, 0810000001, Solde 750,00", "Montant 1 000,00, Payé 250,00, Solde 750,00", QAccessible::ButtonMenu,
                {"Actions du client", "Voir les factures / détail", "Clôturer", "Payer", "Ajuster"}},
               {"Tshala Marie", "Aucune dette", QAccessible::ButtonMenu, {"Actions du client"}}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom.toStdString());
        // The text before the first comma is the bare customer name: "Kabila Jean, 0810000001,
        // Solde 750,00" gives "Kabila Jean".
        QAccessibleInterface* k = carte(liste, c.nom.section(',', 0, 0));
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->role(), QAccessible::ListItem);
        // French number formatting may put a narrow or an ordinary no-break space between
        // thousands. Both become plain spaces so that the comparison does not depend on which one
        // is used.
        EXPECT_EQ(k->text(QAccessible::Name).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '), c.nom);
        EXPECT_EQ(k->text(QAccessible::Description).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '), c.description);
        EXPECT_EQ(k->parent(), liste);
        // The index is checked before it is used, then must lead back to the same interface, so
        // walking down and walking up the tree agree.
        ASSERT_GE(liste->indexOfChild(k), 0);
        EXPECT_EQ(liste->child(liste->indexOfChild(k)), k);
        EXPECT_EQ(noms(k), c.boutons);
        EXPECT_EQ(k->child(0)->role(), c.premier);
        for (int i = 0; i < k->childCount(); ++i) {
            QAccessibleInterface* b = k->child(i);
            EXPECT_EQ(b->parent(), k);
            // The description ends with the customer's name, so "Payer" on one card can be told
            // from "Payer" on another.
            EXPECT_TRUE(b->text(QAccessible::Description).endsWith(c.nom.section(',', 0, 0)))
                << b->text(QAccessible::Description).toStdString();
            // Each button lies inside its card, where a pointer would click it.
            EXPECT_TRUE(k->rect().contains(b->rect())) << i;
            // Looking up the screen point at the button's centre must find the button itself, not
            // the card behind it.
            EXPECT_EQ(k->childAt(b->rect().center().x(), b->rect().center().y()), b) << i;
        }
    }
}

TEST_F(CarteAccessible, PressingAButtonDoesWhatAClickOnItDoes)
{
    ajouter("Kabila Jean", {{"montant", 1000.0}, {"montant_paye", 250.0}, {"montant_restant", 750.0}, {"status_commande", "encours"}});
    ajouter("Tshala Marie", {{"montant", 0.0}, {"montant_paye", 0.0}, {"montant_restant", 0.0}, {"status_commande", "clos"}});
    Fenetre f;
    auto* e = ouvrir(f);
    QAccessibleInterface* k = carte(QAccessible::queryAccessibleInterface(e->liste()), "Kabila Jean");
    ASSERT_NE(k, nullptr);
    // The screen's own reactions are silenced: the signals alone are watched.
    ClientCarteDelegue* d = e->delegue();
    // This cuts the delegate's connections to the screen alone. The spies are attached afterwards
    // and are separate receivers, so they still see each signal.
    d->disconnect(e);
    QSignalSpy menu(d, &ClientCarteDelegue::menuDemande), factures(d, &ClientCarteDelegue::facturesDemandees),
        dette(d, &ClientCarteDelegue::boutonDette);
    // Payer and Clôturer share one signal and are told apart by its second argument, the button's
    // label.
    const struct {
        QString bouton;
        QSignalSpy* spy;
        QString argument;
    } cas[] = {{"Actions du client", &menu, {}},
               {"Voir les factures / détail", &factures, {}},
               {"Payer", &dette, "Payer"},
               {"Clôturer", &dette, "Clôturer"}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.bouton.toStdString());
        const int index = int(noms(k).indexOf(c.bouton));
        ASSERT_GE(index, 0);
        QAccessibleActionInterface* a = k->child(index)->actionInterface();
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // The count is taken before the press because the debt spy is used twice: it goes from 0
        // to 1, then from 1 to 2.
        const int avant = int(c.spy->count());
        a->doAction(QAccessibleActionInterface::pressAction());
        // This has to be an ASSERT, since reading the last entry of an empty spy is invalid.
        ASSERT_EQ(c.spy->count(), avant + 1);
        EXPECT_EQ(c.spy->last().at(0).toMap().value("client").toString(), "Kabila Jean");
        if (!c.argument.isEmpty()) {
            EXPECT_EQ(c.spy->last().at(1).toString(), c.argument);
        }
    }
    // Four presses give 1, 1 and 2 signals, so no press set off a second signal as well.
    EXPECT_EQ(menu.count(), 1);
    EXPECT_EQ(factures.count(), 1);
    EXPECT_EQ(dette.count(), 2);
}
}
}
