// The restaurant till screen driven through its widgets: a table, taps, tickets, the bill and
// the sale that leads to the print screen.
#include "outils_restaurant.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "inventaire/carte_inventaire.h"
#include "restaurant/caisse_resto.h"
#include "restaurant/caisserestodesktop.h"
#include "ventes/modify_product_dialog.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/caisse_service.h"
#include <QDialog>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QTableWidget>
#include <qcoro/qcorotimer.h>

using namespace zolt;
using namespace zolt::test;

namespace {

// Works the restaurant till as a user would, inside a test window with its navigator. Each test
// seeds its rows and preferences, opens the screen and waits until it reports ready, then acts on
// widgets found by object name or label, or calls the screen's own methods. Much of the screen's
// work ends later in the event loop, so the tests wait on a condition before they read the result
// in the widgets, the preferences or the database. Printing goes through a fake dialog whose
// answer the test sets.
class EcranCaisseResto : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        prefs().setString("secteur", "RESTAURANT");
        categorie("CUISINE", "4");
        // Both tables already have a waiter, so choosing one raises no question. Tests about
        // waiters add a table whose serveur is "no".
        for (const auto& [iu, nom] : {qMakePair(QString("T1"), QString("Terrasse")), qMakePair(QString("T2"), QString("Salon"))})
            bdd().insert("tbl", {{"nom_tbl", nom}, {"iu", iu}, {"serveur", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        // One product without tax: row 0 of the list is known and totals are plain multiples of
        // 1000.
        bdd().insert("produits", {{"id", 1}, {"produit", "Brochette"}, {"barcode", "1001"}, {"nature", "Plat"}, {"pa", 400}, {"pv", 1000}, {"tva", 0},
                                  {"devise", "FC"}, {"id_categorie", "4"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    RestaurantManagementScreen* ouvrir(int largeur = 1366)
    {
        // A second call in the same test replaces the window, and the earlier screen must not be
        // used after it.
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new RestaurantManagementScreen;
        f->nav->push(e);
        // The lists fill after the push; before pret() a test could look for a card that is not
        // there yet.
        EXPECT_TRUE(attendreQue([e] { return e->pret(); }));
        return e;
    }
    void taper(RestaurantManagementScreen* e, int fois)
    {
        auto* v = trouver<QListView>(e, "listeProduits");
        // The button acts on the current card, so the first one is selected before the clicks.
        // With a single seeded product that is Brochette.
        v->setCurrentIndex(v->model()->index(0, 0));
        for (int i = 0; i < fois; ++i) cliquer(e, "Ajouter au panier");
    }
};

TEST_F(EcranCaisseResto, ATableIsServedTicketedAndPaidThenThePrintScreenOpens)
{
    // Declared before the first print and alive to the end of the test, so that no real print
    // dialog opens. It also records each opening with its PDF.
    FauxDialogue dialogue;
    auto* e = ouvrir();
    // No table yet: the tap is refused.
    taper(e, 1);
    EXPECT_TRUE(f->aAffiche("Veuillez choisir une table!"));
    e->choisirTable("T1");
    EXPECT_EQ(prefs().texte("iutable"), "T1");
    EXPECT_EQ(prefs().texte("nomtab"), "Terrasse");
    taper(e, 2);
    auto* panier = trouver<QTableWidget>(e, "panierTable");
    ASSERT_EQ(panier->rowCount(), 1);
    // Column 1 holds the quantity, written with two decimals.
    EXPECT_EQ(panier->item(0, 1)->text(), "2.00");
    EXPECT_DOUBLE_EQ(e->totalTtc(), 2000);
    EXPECT_TRUE(trouver<QLabel>(e, "enteteTable")->text().contains("Terrasse • Jean"));

    // The kitchen ticket goes to the printer; a cancelled one says so and keeps the units.
    dialogue.repondre(FauxDialogue::Reponse::annule);
    cliquer(e, "Cuisine");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Ticket non imprimé : les articles restent à envoyer."); }));
    // Both units are still pending after the cancel: the count drops after a print, not on the
    // request. The second attempt below brings it to 0.
    EXPECT_EQ(bdd().rawQuery("SELECT qte_par_gros FROM ventes").value(0).value("qte_par_gros").toDouble(), 2);
    dialogue.repondre(FauxDialogue::Reponse::imprime);
    cliquer(e, "Cuisine");
    EXPECT_TRUE(attendreQue([&] { return bdd().rawQuery("SELECT qte_par_gros FROM ventes").value(0).value("qte_par_gros").toDouble() == 0; }));
    cliquer(e, "Client");
    // The third opening, after the cancelled ticket and the printed one, is the bill. Waiting for
    // the count keeps last() from reading the kitchen ticket.
    ASSERT_TRUE(attendreQue([&] { return dialogue.ouvertures().size() == 3; }));
    EXPECT_TRUE(pdftotext(dialogue.ouvertures().last().pdf).contains("ADDITION"));

    // The two checks before the sale, then a credit sale with a name.
    cliquer(e, "Valider la Vente");
    EXPECT_TRUE(f->aAffiche("Veuillez renseigner le montant reçu!"));
    // 500 against a total of 2000 makes this a credit sale, which is what brings up the demand for
    // a name. The amount is checked first, as the order of the two messages shows.
    saisir(e, "montantRecu", "500");
    cliquer(e, "Valider la Vente");
    EXPECT_TRUE(f->aAffiche("Vente à crédit : le nom du client est obligatoire."));
    saisir(e, "nomClient", "Mbuyi");
    cliquer(e, "Valider la Vente");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
    const QVariantMap l = bdd().rawQuery("SELECT * FROM ventes").value(0);
    // Status 5 marks a sale not fully paid. The amount received goes to the journal and the other
    // 1500 stay owed.
    EXPECT_EQ(l.value("status").toString(), "5");
    EXPECT_EQ(l.value("client").toString(), "Mbuyi");
    EXPECT_EQ(bdd().rawQuery("SELECT montant FROM journaliers").value(0).value("montant").toDouble(), 500);
    // The table is let go after the sale, but its name stays in "tab".
    EXPECT_EQ(prefs().texte("iutable"), "");
    EXPECT_EQ(prefs().texte("tab"), "Terrasse");
}

TEST_F(EcranCaisseResto, TheSearchFieldsFilterTablesAndProducts)
{
    auto* e = ouvrir(1024);
    // The search ignores case and matches part of a name: "sal" finds Salon.
    saisir(e, "rechercheTable", "sal");
    auto* v = trouver<QListView>(e, "listeTables");
    QStringList visibles;
    // The filter hides rows in the view and leaves the model whole, so rowCount() still counts
    // both tables and each row must be asked whether it is hidden.
    for (int i = 0; i < v->model()->rowCount(); ++i)
        if (!v->isRowHidden(i)) visibles << v->model()->index(i, 0).data(carte::Donnees).toMap().value("nom_tbl").toString();
    EXPECT_EQ(visibles, QStringList({"Salon"}));
    // The product field searches the barcode as well as the name.
    saisir(e, "rechercheProduit", "1001");
    EXPECT_FALSE(trouver<QListView>(e, "listeProduits")->isRowHidden(0));
    saisir(e, "rechercheProduit", "poulet");
    EXPECT_TRUE(trouver<QListView>(e, "listeProduits")->isRowHidden(0));
}

TEST_F(EcranCaisseResto, TheLineEditorSetsTheTableLine)
{
    auto* e = ouvrir();
    // Without a table there is no line to edit: the call gives a null dialog and a message, so
    // callers must test the result.
    EXPECT_EQ(e->modifierProduit({{"id", 1}}), nullptr);
    EXPECT_TRUE(f->aAffiche("Veuillez choisir une table!"));
    e->choisirTable("T2");
    taper(e, 1);
    auto* v = trouver<QListView>(e, "listeProduits");
    // The editor takes the product as the card's own data map, the same map the screen stores in
    // the list.
    ModifyProductDialog* d = e->modifierProduit(v->model()->index(0, 0).data(carte::Donnees).toMap());
    ASSERT_NE(d, nullptr);
    d->champQuantite()->setText("3");
    cliquer(d, "valider");
    // The line had 1 unit and now has 3: the editor sets the quantity, where a tap adds to it.
    ASSERT_TRUE(attendreQue([&] { return trouver<QTableWidget>(e, "panierTable")->item(0, 1)->text() == "3.00"; }));
    EXPECT_EQ(bdd().rawQuery("SELECT tableid FROM ventes").value(0).value("tableid").toString(), "T2");
    EXPECT_DOUBLE_EQ(e->totalTtc(), 3000);
}

TEST_F(EcranCaisseResto, TablesAreAddedRenamedGivenAWaiterAndDeletedOnlyWhenEmpty)
{
    // The role is set before the screen opens because the add button exists for an administrator
    // and not for another role.
    prefs().setString("role", "Admin");
    bdd().insert("serveurs", {{"nom", "Marie"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    auto* e = ouvrir();
    cliquer(e, "ajouterTable");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueTable") != nullptr; }));
    saisir(dialogue<QDialog>("dialogueTable"), "nomTable", "Jardin");
    cliquer(dialogue<QDialog>("dialogueTable"), "Ajouter");
    ASSERT_TRUE(attendreQue([] { return bdd().rawQuery("SELECT * FROM tbl WHERE nom_tbl = 'Jardin'").size() == 1; }));
    const QVariantMap jardin = bdd().rawQuery("SELECT * FROM tbl WHERE nom_tbl = 'Jardin'").value(0);
    // "no" in serveur means that the table has no waiter, and the checkout writes the same word
    // when it frees a table.
    EXPECT_EQ(jardin.value("serveur").toString(), "no");
    EXPECT_EQ(jardin.value("etat").toString(), "no");
    EXPECT_TRUE(jardin.value("iu").toString().startsWith("20260318123005"));
    // Fourteen digits of date and time, then four more characters.
    EXPECT_EQ(jardin.value("iu").toString().size(), 18);
    // A second live table of that name is refused.
    EXPECT_THROW(restaurant::ajouterTable("Jardin"), restaurant::RefusResto);
    // A click on a table without waiter asks for one, then selects the table.
    e->choisirServeurPuisTable(jardin);
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleServeurs") != nullptr; }));
    auto* liste = trouver<QListWidget>(f->superpose("feuilleServeurs"), "listeServeurs");
    // The signal is raised directly, which spares the test from working out where the row is
    // drawn.
    emit liste->itemClicked(liste->item(0));
    // The waiter is saved before or while the table is chosen, so the checks below wait for the
    // choice to be complete.
    ASSERT_TRUE(attendreQue([e] { return !e->tableChoisie().isEmpty(); }));
    EXPECT_EQ(prefs().texte("serveur"), "Marie");
    EXPECT_EQ(bdd().rawQuery("SELECT serveur FROM tbl WHERE nom_tbl = 'Jardin'").value(0).value("serveur").toString(), "Marie");
    // A table with an open bill cannot be deleted; once empty it can.
    taper(e, 1);
    e->supprimerTable(jardin);
    EXPECT_TRUE(f->aAffiche("Cette table a une commande en cours."));
    // The lines are removed straight from the database. The next deletion succeeds, so the screen
    // looks there for an open bill and not at what it shows.
    bdd().execute("DELETE FROM ventes");
    e->supprimerTable(jardin);
    // Deleting sets status to 1 and keeps the row, so past sales can still point to the table.
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM tbl WHERE nom_tbl = 'Jardin'").value(0).value("status").toString(), "1");
    // The deleted table was the chosen one. The choice is cleared too, or the next tap would serve
    // a table that is gone.
    EXPECT_EQ(e->tableChoisie(), "");
    EXPECT_EQ(prefs().texte("iutable"), "");
}
}

namespace {

TEST_F(EcranCaisseResto, OnlyAnAdministratorRenamesOrDeletesATableWithoutOpenBillAndTheNameFieldIsShared)
{
    prefs().setString("role", "Admin");
    auto* e = ouvrir();
    e->choisirTable("T1");
    taper(e, 1);
    const QVariantMap terrasse = bdd().rawQuery("SELECT * FROM tbl WHERE iu = 'T1'").value(0);
    const QVariantMap salon = bdd().rawQuery("SELECT * FROM tbl WHERE iu = 'T2'").value(0);
    // An open bill refuses both, without a dialog.
    e->demanderRenommer(terrasse);
    // Renaming is refused with the same text as deleting, so this message alone does not tell
    // which of the two was asked.
    EXPECT_TRUE(f->aAffiche("Vous ne pouvez pas supprimer cette table."));
    e->demanderSuppression(terrasse);
    EXPECT_EQ(dialogue<QDialog>("dialogueTable"), nullptr);
    EXPECT_EQ(dialogue<QDialog>("dialogueSupprimerTable"), nullptr);
    // Renaming an empty table: the field holds its name; the add dialog then opens with the new one.
    e->demanderRenommer(salon);
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueTable") != nullptr; }));
    EXPECT_EQ(trouver<QLineEdit>(dialogue<QDialog>("dialogueTable"), "nomTable")->text(), "Salon");
    saisir(dialogue<QDialog>("dialogueTable"), "nomTable", "Salon VIP");
    // One dialog serves both uses; its button reads "Modifier" for a rename and "Ajouter" for a
    // new table.
    cliquer(dialogue<QDialog>("dialogueTable"), "Modifier");
    ASSERT_TRUE(attendreQue([] { return bdd().rawQuery("SELECT nom_tbl FROM tbl WHERE iu = 'T2'").value(0).value("nom_tbl").toString() == "Salon VIP"; }));
    cliquer(e, "ajouterTable");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueTable") != nullptr; }));
    EXPECT_EQ(trouver<QLineEdit>(dialogue<QDialog>("dialogueTable"), "nomTable")->text(), "Salon VIP");
    EXPECT_EQ(trouver<QPushButton>(dialogue<QDialog>("dialogueTable"), "Annuler"), nullptr);
    // Closed by code, since this dialog has no cancel button. Left open, it would stand over the
    // deletion that follows.
    dialogue<QDialog>("dialogueTable")->reject();
    // Deleting asks first; "Annuler" keeps the table, "Supprimer" deletes it.
    e->demanderSuppression(salon);
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueSupprimerTable") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueSupprimerTable"), "Annuler");
    EXPECT_EQ(bdd().rawQuery("SELECT status FROM tbl WHERE iu = 'T2'").value(0).value("status").toString(), "0");
    e->demanderSuppression(salon);
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("dialogueSupprimerTable") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueSupprimerTable"), "confirmerSuppression");
    ASSERT_TRUE(attendreQue([] { return bdd().rawQuery("SELECT status FROM tbl WHERE iu = 'T2'").value(0).value("status").toString() == "1"; }));

    // Another role sees no add button and is refused even on an empty table.
    prefs().setString("role", "User");
    // The screen is opened again after the role changes so that its buttons are built for the new
    // role.
    auto* caissier = ouvrir();
    EXPECT_EQ(trouver<QToolButton>(caissier, "ajouterTable"), nullptr);
    // With the open bill gone, the role is the one reason left for a refusal.
    bdd().execute("DELETE FROM ventes");
    caissier->demanderSuppression(terrasse);
    EXPECT_TRUE(f->aAffiche("Vous ne pouvez pas supprimer cette table."));
    EXPECT_EQ(dialogue<QDialog>("dialogueSupprimerTable"), nullptr);
}

TEST_F(EcranCaisseResto, TheWaiterSheetSearchesTheNamesAndACancelChoosesTheTableWithoutWaiter)
{
    for (const char* nom : {"Marie", "Mukendi", "Marc"}) bdd().insert("serveurs", {{"nom", nom}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    bdd().insert("tbl", {{"nom_tbl", "Jardin"}, {"iu", "T3"}, {"serveur", "no"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    auto* e = ouvrir();
    // The table's serveur is "no", so the screen asks for a waiter before it chooses the table.
    e->choisirServeurPuisTable(bdd().rawQuery("SELECT * FROM tbl WHERE iu = 'T3'").value(0));
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleServeurs") != nullptr; }));
    QWidget* feuille = f->superpose("feuilleServeurs");
    // Two of the three names contain "ma", whatever the case. The list is rebuilt with them alone,
    // unlike the table and product lists, which hide rows.
    saisir(feuille, "rechercheServeur", "ma");
    auto* liste = trouver<QListWidget>(feuille, "listeServeurs");
    QStringList noms;
    for (int i = 0; i < liste->count(); ++i) noms << liste->item(i)->text();
    EXPECT_EQ(noms, QStringList({"Marie", "Marc"}));
    cliquer(feuille, "annulerServeur");
    // Cancelling refuses the waiter, not the table: it is chosen all the same and its row keeps
    // "no".
    ASSERT_TRUE(attendreQue([e] { return e->tableChoisie() == "T3"; }));
    // The header has the table's name alone, without the bullet and waiter that follow it for a
    // table being served.
    EXPECT_EQ(trouver<QLabel>(e, "enteteTable")->text(), "Jardin");
    EXPECT_EQ(bdd().rawQuery("SELECT serveur FROM tbl WHERE iu = 'T3'").value(0).value("serveur").toString(), "no");
}
}

namespace {

TEST_F(EcranCaisseResto, AProductCardShowsWhatTheChosenTableHoldsOfIt)
{
    // A second product that is not tapped, to show that the figures go to the right card.
    bdd().insert("produits", {{"id", 2}, {"produit", "Frites"}, {"barcode", "1002"}, {"nature", "Plat"}, {"pa", 100}, {"pv", 500}, {"tva", 0},
                              {"devise", "FC"}, {"id_categorie", "4"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    auto* e = ouvrir();
    auto* v = trouver<QListView>(e, "listeProduits");
    // Cards are found by name, not by row, so the test does not depend on the list's order. An
    // unknown name gives an invalid index, whose data is empty.
    const auto carteDe = [v](const QString& nom) -> QModelIndex {
        for (int i = 0; i < v->model()->rowCount(); ++i)
            if (v->model()->index(i, 0).data().toString() == nom) return v->model()->index(i, 0);
        return {};
    };
    // The card is looked up again at each call, so the figures are those of the moment and not
    // those of an index kept from before.
    const auto lignes = [&](const QString& nom) { return carteDe(nom).data(carte::Lignes).toStringList(); };
    EXPECT_EQ(lignes("Brochette").mid(0, 2), QStringList({"Quantité : 0.00", "Total: 0.00"}));
    e->choisirTable("T1");
    v->setCurrentIndex(carteDe("Brochette"));
    cliquer(e, "Ajouter au panier");
    cliquer(e, "Ajouter au panier");
    // The figures come from the chosen table's lines: 2 units, and 2 × 1000 on the next line of
    // the card.
    ASSERT_TRUE(attendreQue([&] { return lignes("Brochette").value(0) == "Quantité : 2.00"; }));
    EXPECT_EQ(lignes("Brochette").value(1), "Total: 2000.00");
    EXPECT_EQ(carteDe("Brochette").data(carte::CouleurIcone).value<QColor>(), QColor(0xF9, 0xA8, 0x25));
    EXPECT_EQ(lignes("Frites").value(0), "Quantité : 0.00");
    // The chosen card stays chosen after its figures change; another table shows its own.
    EXPECT_EQ(v->currentIndex().data().toString(), "Brochette");
    e->choisirTable("T2");
    // T2 has no line for this product, so the card returns to zero while T1 keeps its 2 units.
    ASSERT_TRUE(attendreQue([&] { return lignes("Brochette").value(0) == "Quantité : 0.00"; }));
}
}

namespace {

// Stands for a server exchange. The flag is shared by pointer and taken by value: the coroutine
// holds its own share across the wait, whatever becomes of the caller's.
QCoro::Task<QString> echangeLent(std::shared_ptr<bool> fini)
{
    // Long enough for the test to look at the bar while the exchange is still suspended.
    co_await QCoro::sleepFor(std::chrono::milliseconds(400));
    *fini = true;
    co_return QString();
}

TEST_F(EcranCaisseResto, AProgressBarStandsOverTheTillWhileAnExchangeRuns)
{
    auto* e = ouvrir();
    auto* attente = trouver<QProgressBar>(e, "attenteCaisse");
    ASSERT_NE(attente, nullptr);
    EXPECT_FALSE(attente->isVisible());
    auto fini = std::make_shared<bool>(false);
    // The call returns at the coroutine's first suspension, so the bar can be checked on the very
    // next line, without turning the event loop.
    e->echanger(echangeLent(fini));
    EXPECT_TRUE(attente->isVisible());
    // Centred across the screen, give or take two pixels for whole-number rounding.
    EXPECT_NEAR(attente->geometry().center().x(), e->width() / 2, 2);
    // Both conditions are needed: the flag rises inside the exchange, and the screen stops being
    // busy a little later, once it has taken the result back.
    ASSERT_TRUE(attendreQue([&] { return *fini && !e->occupe(); }));
    EXPECT_FALSE(attente->isVisible());
}
}
