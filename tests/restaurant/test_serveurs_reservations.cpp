// The waiters screen and the bill reservations screen, both on the local tables whatever the
// data mode.
#include "outils_restaurant.h"
#include "restaurant/elements_resto.h"
#include "restaurant/serveurs_screen.h"
#include "restaurant/tables_screen.h"
#include "restaurant/ventes_resto_screen.h"
#include <QDialog>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives the waiters list and the bill reservations through their widgets, then checks on its own
// the helper that ties a list's buttons to its choice. The fixture seeds one waiters table and
// turns the online preference on, so what the screens list from those rows shows that they read
// the local tables even then. Role and sector are preferences, set by a test before it builds the
// screen that depends on them. Actions go through object names and dialogs, and results are read
// back from the list, the messages shown or the database. The reservations tests wait for the
// screen to be idle, while the waiters screen is read straight after each click.
class EcransServeurs : public AvecRestaurant {
protected:
    void SetUp() override
    {
        AvecRestaurant::SetUp();
        prefs().setString("secteur", "RESTAURANT");
        prefs().setString("internet_only", "oui");
        // One row per case: Jean and Marie are live in branch S1, Paul belongs to S2 and Ancien
        // has status 1. Just the first two may be listed, and Ancien later serves as the name that
        // is taken though not shown.
        for (const auto& [nom, suc, statut] : {std::tuple{"Jean", "S1", "0"}, std::tuple{"Marie", "S1", "0"}, std::tuple{"Paul", "S2", "0"}, std::tuple{"Ancien", "S1", "1"}})
            bdd().insert("serveurs", {{"nom", nom}, {"idm", "M1"}, {"id_suc", suc}, {"status", statut}});
    }
    QStringList noms(ServeursScreen* e)
    {
        QStringList r;
        for (int i = 0; i < e->liste()->count(); ++i) r << e->liste()->item(i)->text();
        return r;
    }
    // The whole text must match, letter case included, so "jean" does not select "Jean". When
    // nothing matches, the current row stays as it was.
    void choisir(ServeursScreen* e, const QString& nom)
    {
        for (int i = 0; i < e->liste()->count(); ++i)
            if (e->liste()->item(i)->text() == nom) e->liste()->setCurrentRow(i);
    }
    // A failed ASSERT leaves this helper but not the test that called it, which goes on with its
    // own checks. The dialog must already be open, as nothing here waits for it.
    void nommer(const char* dialogueNom, const QString& texte)
    {
        auto* d = dialogue<QDialog>(dialogueNom);
        ASSERT_NE(d, nullptr) << dialogueNom;
        saisir(d, "nomServeur", texte);
        cliquer(d, "confirmer");
    }
};

TEST_F(EcransServeurs, TheBranchsLiveWaitersAreListedFilteredAddedRenamedAndDeletedLocally)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ServeursScreen;
    f->nav->push(e);
    EXPECT_TRUE(e->titre()->text().startsWith("Serveurs"));
    EXPECT_EQ(noms(e), (QStringList{"Jean", "Marie"}));
    saisir(e, "rechercheServeurs", "MAR");
    EXPECT_EQ(noms(e), (QStringList{"Marie"}));

    // A name held anywhere in the table, even deleted, is refused; another letter case is not.
    cliquer(e, "ajouterServeur");
    nommer("dialogueAjoutServeur", "Ancien");
    EXPECT_TRUE(f->aAffiche("Serveur déjà existant"));
    cliquer(e, "ajouterServeur");
    nommer("dialogueAjoutServeur", "jean");
    // A reload shows every waiter again, whatever the search.
    EXPECT_EQ(noms(e), (QStringList{"Jean", "Marie", "jean"}));

    // The row actions act on the chosen waiter only: none chosen, they are off.
    e->liste()->setCurrentItem(nullptr);
    EXPECT_FALSE(trouver<QPushButton>(e, "modifierServeur")->isEnabled());
    EXPECT_FALSE(trouver<QPushButton>(e, "supprimerServeur")->isEnabled());
    choisir(e, "jean");
    EXPECT_TRUE(trouver<QPushButton>(e, "supprimerServeur")->isEnabled());
    cliquer(e, "modifierServeur");
    nommer("dialogueRenommerServeur", "Jeanne");
    EXPECT_EQ(noms(e), (QStringList{"Jean", "Marie", "Jeanne"}));
    choisir(e, "Marie");
    cliquer(e, "supprimerServeur");
    cliquer(dialogue<QDialog>("dialogueSupprimerServeur"), "confirmer");
    EXPECT_EQ(noms(e), (QStringList{"Jean", "Jeanne"}));
    // Deleting keeps the row: it is marked with status 1 and etat "no". The list no longer shows
    // it, hence the direct query, and the size check proves there is still exactly one Marie.
    const auto marie = bdd().rawQuery("SELECT status, etat FROM serveurs WHERE nom = 'Marie'");
    ASSERT_EQ(marie.size(), 1);
    EXPECT_EQ(marie[0].value("status").toString(), "1");
    EXPECT_EQ(marie[0].value("etat").toString(), "no");
    capturer("serveurs");
}

TEST_F(EcransServeurs, TheSalonCallsThemHairdressersAndOtherSectorsHaveNoMenuEntry)
{
    // The title is compared as a prefix, and entrees is the exact number of actions expected in
    // the menu.
    struct Cas {
        const char* secteur;
        const char* titre;
        int entrees;
    };
    for (const Cas& c : {Cas{"SALON DE COIFFURE MIXTE", "Coiffeurs", 2}, Cas{"RESTAURANT", "Serveurs", 2}, Cas{"BOUTIQUE", "Serveurs", 0}}) {
        prefs().setString("secteur", c.secteur);
        // Built after the sector is set and destroyed at the end of the turn, so each case gets a
        // screen that has seen its own sector.
        ServeursScreen e;
        EXPECT_TRUE(e.titre()->text().startsWith(c.titre)) << c.secteur;
        EXPECT_EQ(trouver<QToolButton>(&e, "menuServeurs")->menu()->actions().size(), c.entrees) << c.secteur;
    }
}

TEST_F(EcransServeurs, ReservationsAreLocalTilesWhoseBillOpensWithoutAWaiter)
{
    bdd().insert("tbl", {{"nom_tbl", "Mme Kabila"}, {"iu", "R1"}, {"serveur", ""}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // The figures are chosen so that each way of counting gives another amount: 2 x 1000 is 2000,
    // 1800 + 288 - 50 is 2038, and the line's own total is 1800, the one expected on the tile.
    bdd().insert("ventes", {{"produit", "Gâteau"}, {"id_produit", 1}, {"qte", 2}, {"pv", 1000}, {"tot_pv", 1800}, {"tva", 288}, {"remise", 50}, {"status", "3"},
                            {"tableid", "R1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"devise", "FC"}, {"iu", "L1"}});
    prefs().setString("role", "User");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ReservationsScreen;
    f->nav->push(e);
    // Being idle could also be true before the loading has begun, so the wait asks for a tile as
    // well.
    ASSERT_TRUE(attendreQue([e] { return !e->occupe() && !e->tablesAffichees().isEmpty(); }));
    EXPECT_FALSE(e->enLigne());
    EXPECT_EQ(trouver<QLabel>(e, "nombrePlaces")->text(), "1 client·s");
    // The tile's amount is the line's own total, not its quantity times its price, nor its tax
    // and discount.
    EXPECT_EQ(e->grille()->model()->index(0, 0).data().toString(), "Mme Kabila\n1800.00");
    EXPECT_FALSE(trouver<QPushButton>(e, "ajouterTable")->isVisible());
    e->grille()->setCurrentIndex(e->grille()->model()->index(0, 0));
    cliquer(e, "supprimerTable");
    EXPECT_TRUE(f->aAffiche("Vous ne pouvez pas supprimer cette réservation."));
    capturer("reservations");
    // The signal is emitted directly because the gesture that activates an item, a single or a
    // double click, depends on the platform's style.
    emit e->grille()->activated(e->grille()->model()->index(0, 0));
    VentesRestoScreen* v = nullptr;
    // The cast gives null while another screen is current, and the && then stops before v is used.
    // The pointer is kept for the checks below.
    ASSERT_TRUE(attendreQue([&] { return (v = qobject_cast<VentesRestoScreen*>(f->courant())) && v->demarre() && !v->occupe(); }));
    EXPECT_EQ(v->table().serveur, "");
    EXPECT_EQ(v->table().tableid, "R1");
    // The bill itself follows the device's data mode.
    EXPECT_TRUE(v->table().enLigne);
}

TEST_F(EcransServeurs, AnAdministratorAddsAReservationOnceByName)
{
    prefs().setString("role", "Admin");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ReservationsScreen;
    f->nav->push(e);
    // The same name is entered twice: the first turn adds the reservation, the second must be
    // refused and leave a single row.
    for (int fois = 0; fois < 2; ++fois) {
        attendreQue([e] { return !e->occupe(); });
        cliquer(e, "ajouterTable");
        auto* d = dialogue<QDialog>("dialogueAjoutTable");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Ajouter une réservation");
        saisir(d, "nomTable", "M. Tshala");
        cliquer(d, "confirmerAjout");
    }
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Réservation \"M. Tshala\" existe déjà."); }));
    attendreQue([e] { return !e->occupe(); });
    const auto r = bdd().rawQuery("SELECT serveur, iu FROM tbl WHERE nom_tbl = 'M. Tshala'");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].value("serveur").toString(), "");
    // The first fourteen characters are the clock's second; the rest of the key is left out of the
    // comparison because it differs between keys made in one second.
    EXPECT_EQ(r[0].value("iu").toString().left(14), "20260318123005");
}

// The list's buttons follow its choice, and stop following it as soon as the list starts to go:
// its model empties itself then (the list's own model, or one that outlives it), and the list
// is no longer one to ask for its choice.
TEST(BoutonsDeListe, FollowTheChoiceUntilTheListGoes)
{
    for (const bool modeleDeLaListe : {true, false}) {
        SCOPED_TRACE(modeleDeLaListe ? "the list's own model" : "a model that outlives the list");
        QWidget ecran;
        auto* rangees = new QVBoxLayout(&ecran);
        // Declared outside the list and not owned by it, so it is still there after the list is
        // deleted. In the first turn it stays empty and unused by the list.
        QStandardItemModel modele;
        QAbstractItemView* liste = nullptr;
        if (modeleDeLaListe) {
            auto* l = new QListWidget;
            l->addItems({"Jean", "Marie"});
            liste = l;
        } else {
            auto* l = new QListView;
            for (const char* nom : {"Jean", "Marie"}) modele.appendRow(new QStandardItem(QString::fromLatin1(nom)));
            l->setModel(&modele);
            liste = l;
        }
        rangees->addWidget(liste);
        const restaurant::BoutonsListe b = restaurant::boutonsListe(rangees, "Essai", "Ajouter");
        restaurant::activerSelonChoix(b, liste);
        EXPECT_FALSE(b.modifier->isEnabled());
        liste->setCurrentIndex(liste->model()->index(1, 0));
        EXPECT_TRUE(b.modifier->isEnabled());
        EXPECT_TRUE(b.supprimer->isEnabled());
        liste->model()->removeRows(0, 2);
        EXPECT_FALSE(b.modifier->isEnabled());
        EXPECT_FALSE(b.supprimer->isEnabled());
        // A row is put back and chosen so that the buttons are on when the list goes. Were they
        // off already, their state afterwards would prove nothing.
        liste->model()->insertRows(0, 1);
        liste->setCurrentIndex(liste->model()->index(0, 0));
        ASSERT_TRUE(b.modifier->isEnabled());

        // Deleting the list also takes it out of its parent and layout, so ecran does not delete
        // it a second time.
        delete liste;
        // With the outliving model this empties rows after the list has been freed, which would
        // reach any connection still tied to the model.
        modele.clear();
        // Nothing asked the list being destroyed, nor the freed one, for its choice.
        EXPECT_TRUE(b.modifier->isEnabled());
        EXPECT_TRUE(b.supprimer->isEnabled());
    }
}
}
