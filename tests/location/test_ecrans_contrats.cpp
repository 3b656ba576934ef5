// The rental board and the contract form driven through their widgets: cards by rental state, a
// new rental without payment, a managed contract paid with its receipt above the form, a closing,
// the period exchange, and the way between the items register and the board.
#include "../transport/outils_transport.h"
#include "components/feuille_bas.h"
#include "location/contrat_form.h"
#include "location/impression_location.h"
#include "location/location_item_page.h"
#include "location/location_operation_page.h"
#include "outils_impression.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;
namespace lc = zolt::location_contrats;

namespace {
class EcransContrats : public TransportTest {
protected:
    // The window under test, made by each test or by ouvrir(). It is null until then, which the
    // reset in TearDown accepts.
    std::unique_ptr<Fenetre> f;
    qint64 camion = 0, grue = 0;
    void SetUp() override
    {
        TransportTest::SetUp();
        lc::verifierColonnes();
    }
    void TearDown() override
    {
        // The window and its pages go first, before the base fixture takes down the database and
        // server they work with.
        f.reset();
        TransportTest::TearDown();
    }
    // Prepares a free truck and a crane rented to Kito. The crane's contract is consistent: 5 days
    // at 40 make 200, running from 10 to 15 December, with 50 paid and so 150 left. Call it before
    // ouvrir(), since the board reads the items when it opens.
    void articles()
    {
        ajouter("loc_items", {{"iu", "CAM"}, {"designation", "Camion benne"}, {"categorie", "VEHICULE"}, {"type_tarification", "JOUR"},
                              {"prix_unitaire", 10.0}, {"devise", "USD"}, {"etat", "DISPONIBLE"}, {"sys", "2026-12-01 08:00:00"}});
        ajouter("loc_items", {{"iu", "GRU"}, {"designation", "Grue mobile"}, {"categorie", "ENGINS"}, {"type_tarification", "JOUR"},
                              {"prix_unitaire", 40.0}, {"devise", "USD"}, {"etat", "LOUE"}, {"occupant", "Kito"}, {"sys", "2026-12-02 08:00:00"}});
        camion = local("SELECT id FROM loc_items WHERE iu = 'CAM'").first().value("id").toLongLong();
        grue = local("SELECT id FROM loc_items WHERE iu = 'GRU'").first().value("id").toLongLong();
        bdd().insert("loc_contrats", {{"numero_contrat", "LOC-20261210080000"}, {"iu", "K1"}, {"id_item", grue}, {"iu_item", "GRU"},
                                      {"nom_client", "Kito"}, {"type", "individu"}, {"civilite", "Mme"}, {"date_debut", "2026-12-10 08:00:00"},
                                      {"date_fin_prevue", "2026-12-15 08:00:00"}, {"prix_unitaire", 40.0}, {"quantite", 5}, {"total_prevu", 200.0},
                                      {"montant_paye", 50.0}, {"caution", 30.0}, {"statut", "en_cours"}, {"status", "0"}, {"idm", "M1"},
                                      {"id_suc", "S1"}, {"date_operation", "2026-12-10"}});
    }
    LocationOperationPage* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* p = new LocationOperationPage;
        f->nav->push(p);
        // EXPECT is used because an ASSERT returns without a value and cannot compile in a
        // function that returns a pointer. The wait asks just that the empty-board label exists,
        // not that it shows, so it also ends on a board with cards.
        EXPECT_TRUE(attendreQue([p] { return p->auRepos() && p->findChild<QLabel*>("texteVide"); }));
        patienter(20);
        return p;
    }
    // Finds a visible card by its accessible name, or gives null. Saving and closing reload the
    // board, so tests look a card up again afterwards and do not keep the old pointer.
    static QPushButton* carte(QWidget* p, const QString& nom)
    {
        for (auto* c : p->findChildren<QPushButton*>("carteItem"))
            if (c->accessibleName() == nom && !c->isHidden()) return c;
        return nullptr;
    }
    // Gives null while the sheet is not shown, so the same call serves to wait for the form to
    // open and to close.
    ContratForm* formulaire()
    {
        auto* feuille = f->superpose<FeuilleBas>("feuilleContrat");
        return feuille ? feuille->findChild<ContratForm*>() : nullptr;
    }
    // Saves a picture in the folder named by ZOLT_CAPTURES, or in the test's own folder when that
    // is unset. The pause lets layout and painting settle. The result of the save is not checked,
    // so a picture that cannot be written fails no test.
    void capturer(QWidget* w, const QString& nom)
    {
        patienter(50);
        w->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
    }
    // A missing label gives an empty text, so a comparison with an expected wording fails cleanly
    // instead of crashing. It cannot tell a missing label from an empty one; tests that care look
    // for the label itself.
    static QString texte(QWidget* dans, const QString& nom)
    {
        auto* l = dans->findChild<QLabel*>(nom);
        return l ? l->text() : QString();
    }
};
}

TEST_F(EcransContrats, TableauVide)
{
    auto* p = ouvrir();
    EXPECT_TRUE(p->items().isEmpty());
    auto* vide = p->findChild<QLabel*>("texteVide");
    ASSERT_NE(vide, nullptr);
    EXPECT_TRUE(vide->isVisible());
    EXPECT_EQ(vide->text(), "Aucun article de location");
}

TEST_F(EcransContrats, CartesParEtatEtTempsDepasse)
{
    articles();
    auto* p = ouvrir();
    ASSERT_EQ(p->items().size(), 2);
    auto* g = carte(p, "Grue mobile");
    auto* c = carte(p, "Camion benne");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(texte(g, "occupantCarte"), "Kito");
    // Planned end 15 December 08:00, now 18 December 09:30.
    EXPECT_EQ(texte(g, "tempsCarte"), QString::fromUtf8("Dépassé de 3 j"));
    EXPECT_TRUE(g->findChild<QLabel*>("tempsCarte")->styleSheet().contains("#D32F2F"));
    // A card carries either the renter and time labels or the availability label. The label that
    // does not apply is not created at all, hence the null checks instead of visibility checks.
    EXPECT_EQ(g->findChild<QLabel*>("disponibleCarte"), nullptr);
    EXPECT_NE(c->findChild<QLabel*>("disponibleCarte"), nullptr);
    EXPECT_EQ(c->findChild<QLabel*>("occupantCarte"), nullptr);
    EXPECT_EQ(texte(c, "prixCarte"), "10.0 USD");
    // Two cards a row, within the 760 px column.
    EXPECT_EQ(g->geometry().top(), c->geometry().top());
    EXPECT_LE(g->width() + c->width(), 760);
    capturer(p, "tableau_location_1366.png");
}

TEST_F(EcransContrats, NouvelleLocationSansPaiementFermeEtRecharge)
{
    articles();
    auto* p = ouvrir(760);
    capturer(p, "tableau_location_760.png");
    QTest::mouseClick(carte(p, "Camion benne"), Qt::LeftButton);
    ContratForm* form = nullptr;
    // The form opens some time after the click. The lambda stores the pointer as it tests it, so
    // form is set once the wait succeeds.
    ASSERT_TRUE(attendreQue([&] { return (form = formulaire()) != nullptr; }));
    EXPECT_FALSE(form->gestion());
    EXPECT_EQ(texte(form, "titreContrat"), "Nouvelle location");
    EXPECT_EQ(trouver<QPushButton>(form, "enregistrerContrat")->text(), "Enregistrer");
    // There is nothing to close on a new rental, so the button is absent, not merely disabled.
    EXPECT_EQ(trouver<QPushButton>(form, "cloturerContrat"), nullptr);
    EXPECT_EQ(texte(form, "prixArticle"), "Prix: 10.0 USD /  JOUR");
    capturer(f->fenetre.get(), "contrat_nouveau_760.png");

    // Société hides the civility; an empty name is refused under the field.
    cliquer(form, "typeSociete");
    EXPECT_FALSE(trouver<QComboBox>(form, "champCivilite")->isVisible());
    saisir(form, "champQuantite", "");
    cliquer(form, "enregistrerContrat");
    EXPECT_TRUE(trouver<QLabel>(form, "erreurNom")->isVisible());
    EXPECT_TRUE(trouver<QLabel>(form, "erreurQuantite")->isVisible());
    // The single contract is Kito's, from articles(): the refused form has written nothing.
    EXPECT_EQ(local("SELECT COUNT(*) AS n FROM loc_contrats").first().value("n").toInt(), 1);

    saisir(form, "champNom", "Société Lac");
    saisir(form, "champQuantite", "3");
    EXPECT_EQ(texte(form, "totalPrevu"), "Total prévu: 30.00 USD");
    EXPECT_EQ(texte(form, "reste"), "Reste: 30.00 USD");
    EXPECT_TRUE(trouver<QLabel>(form, "reste")->styleSheet().contains("#D32F2F"));
    // The expected end is computed from the form's own start, so the test does not depend on how
    // the form chooses it.
    EXPECT_EQ(texte(form, "dateFinPrevue"), form->debut().addDays(3).toString("dd/MM/yyyy HH:mm"));
    // Paying 45 on a total of 30 leaves 0, not -15, and the colour turns from red to green once
    // nothing remains.
    saisir(form, "champPaye", "45");
    EXPECT_EQ(texte(form, "reste"), "Reste: 0.00 USD");
    EXPECT_TRUE(trouver<QLabel>(form, "reste")->styleSheet().contains("#2E7D32"));
    // The payment is emptied again so that the save takes the path without sale or receipt, where
    // the form closes and the board reloads.
    saisir(form, "champPaye", "");
    cliquer(form, "enregistrerContrat");
    // The conditions are awaited together, because the form may be gone before the board has
    // rebuilt its cards. The card is looked up on each try, and its renter label tells the new
    // card from the old one.
    ASSERT_TRUE(attendreQue([&] { return !formulaire() && p->auRepos() && carte(p, "Camion benne") &&
                                         carte(p, "Camion benne")->findChild<QLabel*>("occupantCarte"); }));
    const auto c = local("SELECT * FROM loc_contrats WHERE id_item = ?", {camion}).first();
    EXPECT_EQ(c.value("type").toString(), "societe");
    // Civility is hidden for a company, yet its default value is still saved.
    EXPECT_EQ(c.value("civilite").toString(), "M.");
    EXPECT_EQ(texte(carte(p, "Camion benne"), "occupantCarte"), QString::fromUtf8("Société Lac"));
    // Three days were rented but 2 are shown: slightly less than three full days remain by now,
    // and the unfinished day is dropped.
    EXPECT_EQ(texte(carte(p, "Camion benne"), "tempsCarte"), "Reste 2 j");
    EXPECT_EQ(local("SELECT COUNT(*) AS n FROM ventes").first().value("n").toInt(), 0);
}

TEST_F(EcransContrats, GestionPayeeOuvreLeRecuPuisRevientAuFormulaire)
{
    articles();
    // Put in place before the page opens so that it is ready when the receipt prints on its own;
    // it also counts how many times the print dialog opened.
    FauxDialogue impression;
    auto* p = ouvrir();
    QTest::mouseClick(carte(p, "Grue mobile"), Qt::LeftButton);
    ContratForm* form = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (form = formulaire()) != nullptr; }));
    EXPECT_TRUE(form->gestion());
    EXPECT_EQ(texte(form, "titreContrat"), "Gestion du contrat");
    EXPECT_EQ(trouver<QPushButton>(form, "enregistrerContrat")->text(), QString::fromUtf8("Mettre à jour"));
    EXPECT_EQ(trouver<QLineEdit>(form, "champNom")->text(), "Kito");
    EXPECT_EQ(trouver<QComboBox>(form, "champCivilite")->currentText(), "Mme");
    EXPECT_EQ(trouver<QLineEdit>(form, "champDejaPaye")->text(), "50.00");
    EXPECT_EQ(trouver<QLineEdit>(form, "champCaution")->text(), "30");
    EXPECT_EQ(texte(form, "totalPrevu"), "Total prévu: 200.00 USD");
    saisir(form, "champPaye", "20");
    // 50 already paid plus the 20 typed make 70, which leaves 130 of the 200. Both texts follow
    // the typing, before anything is saved.
    EXPECT_EQ(texte(form, "totalApres"), QString::fromUtf8("Total payé après ce paiement: 70.0 USD"));
    EXPECT_EQ(texte(form, "reste"), "Reste: 130.00 USD");
    capturer(f->fenetre.get(), "contrat_gestion_1366.png");
    cliquer(form, "enregistrerContrat");
    ImpressionLocation* recu = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (recu = qobject_cast<ImpressionLocation*>(f->courant())) != nullptr; }));
    EXPECT_EQ(recu->recu.value("numero_contrat").toString(), "LOC-20261210080000");
    EXPECT_DOUBLE_EQ(recu->recu.value("total_paye").toDouble(), 70);
    // While the receipt is the current page, the sheet must not lie over it.
    EXPECT_FALSE(f->superpose<FeuilleBas>("feuilleContrat"));
    // Printing has to be finished before the receipt is popped below, or the page would be taken
    // away while still at work. The count also shows that the dialog opened once.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && !recu->impressionEnCours(); }));
    EXPECT_DOUBLE_EQ(local("SELECT montant_paye FROM loc_contrats WHERE iu = 'K1'").first().value("montant_paye").toDouble(), 70);
    EXPECT_EQ(local("SELECT COUNT(*) AS n FROM ventes WHERE pv = 20").first().value("n").toInt(), 1);
    f->nav->pop();
    // Going back brings up the very same form, not a new one, which is why the typed payment is
    // still there.
    ASSERT_TRUE(attendreQue([&] { return formulaire() == form; }));
    EXPECT_EQ(trouver<QLineEdit>(form, "champPaye")->text(), "20");
}

TEST_F(EcransContrats, ClotureConfirmeeLibereArticle)
{
    articles();
    auto* p = ouvrir();
    QTest::mouseClick(carte(p, "Grue mobile"), Qt::LeftButton);
    ContratForm* form = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (form = formulaire()) != nullptr; }));
    // The first turn cancels and the second confirms, on the same form. The order matters: once
    // confirmed, the contract is closed and the form gone.
    for (const QString bouton : {"annulerCloture", "confirmerCloture"}) {
        cliquer(form, "cloturerContrat");
        QMessageBox* q = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (q = dialogue<QMessageBox>("confirmationCloture")) != nullptr; }));
        EXPECT_EQ(q->text(), QString::fromUtf8("Voulez-vous vraiment clôturer ce contrat ?"));
        cliquer(q, bouton);
        ASSERT_TRUE(attendreQue([&] { return !dialogue<QMessageBox>("confirmationCloture"); }));
        if (bouton == "annulerCloture") {
            // Leaves time for a closing started by mistake to reach the table before the contract
            // is checked as still running.
            patienter(20);
            EXPECT_EQ(local("SELECT statut FROM loc_contrats WHERE iu = 'K1'").first().value("statut").toString(), "en_cours");
        }
    }
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Clôturée avec succès")) && !formulaire() && p->auRepos(); }));
    const auto c = local("SELECT * FROM loc_contrats WHERE iu = 'K1'").first();
    EXPECT_EQ(c.value("statut").toString(), "termine");
    // 3 days and 1 h 30 past the planned end, 40 a day: 12.
    EXPECT_DOUBLE_EQ(c.value("penalite").toDouble(), 12);
    ASSERT_TRUE(attendreQue([&] { return carte(p, "Grue mobile") && carte(p, "Grue mobile")->findChild<QLabel*>("disponibleCarte"); }));
}

TEST_F(EcransContrats, ExportEtImportParLaPeriode)
{
    articles();
    auto* p = ouvrir();
    serveur().garderRequetes(10);
    entreeMenu(p, "menuOperations", "actionExporter");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("periodeContrats")) != nullptr; }));
    auto* valider = trouver<QPushButton>(d, "validerPeriode");
    // The period can be confirmed only when both dates are chosen, so the button is checked again
    // after the start alone is set.
    EXPECT_FALSE(valider->isEnabled());
    auto* cal = trouver<QCalendarWidget>(d, "calendrierPeriode");
    cliquer(d, "choisirDebutPeriode");
    EXPECT_EQ(cal->maximumDate(), QDate(2026, 12, 18));
    cal->setSelectedDate(QDate(2026, 12, 10));
    // Selecting a date in code does not emit clicked(), the signal a person's click would give, so
    // the test emits it itself.
    emit cal->clicked(QDate(2026, 12, 10));
    EXPECT_EQ(trouver<QPushButton>(d, "choisirDebutPeriode")->text(), QString::fromUtf8("Début: 10/12/2026"));
    EXPECT_FALSE(valider->isEnabled());
    cliquer(d, "choisirFinPeriode");
    // The end cannot come before the chosen start, just as the start above cannot go past today.
    EXPECT_EQ(cal->minimumDate(), QDate(2026, 12, 10));
    emit cal->clicked(QDate(2026, 12, 18));
    EXPECT_EQ(trouver<QPushButton>(d, "choisirFinPeriode")->text(), "Fin: 18/12/2026");
    cliquer(d, "validerPeriode");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Contrats synchronisés avec succès !")) && p->auRepos(); }));
    // Kito's contract is dated 10 December, the first day of the period, so its being sent shows
    // that the bounds are included.
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_loc_contrats.php").size(), 1);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_loc_contrats.php").first().champ("idsuc"), "S1");

    entreeMenu(p, "menuOperations", "actionImporter");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("periodeContrats")) != nullptr; }));
    cliquer(d, "annulerPeriode");
    ASSERT_TRUE(attendreQue([&] { return !dialogue<QDialog>("periodeContrats"); }));
    // The pause gives a request sent in spite of the cancel time to arrive, so that the empty list
    // means something.
    patienter(20);
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/recuperer_loc_contrats.php").isEmpty());
}

TEST_F(EcransContrats, RegistreEtTableauSeRemplacent)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* items = new LocationItemPage;
    f->nav->push(items);
    ASSERT_TRUE(attendreQue([items] { return items->auRepos(); }));
    entreeMenu(items, "menuLocationItems", "actionOperations");
    // The board replaces the register instead of lying on top of it, so the page is read again
    // from the window after each move. The items pointer is not used once the register has been
    // left.
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<LocationOperationPage*>(f->courant()) != nullptr; }));
    auto* board = qobject_cast<LocationOperationPage*>(f->courant());
    ASSERT_TRUE(attendreQue([board] { return board->auRepos(); }));
    cliquer(board, "retour");
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<LocationItemPage*>(f->courant()) != nullptr; }));
    auto* retour = qobject_cast<LocationItemPage*>(f->courant());
    ASSERT_TRUE(attendreQue([retour] { return retour->auRepos(); }));
}

TEST_F(EcransContrats, EnLigneLesCartesEtContratsViennentDuServeur)
{
    // Must come before the board opens, as the page decides where to read from when it loads. No
    // local items are prepared, so a card can come only from the server.
    enLigne(true);
    demo::transport::ajouterLigneTransport(serveur(), "loc_items", {{"id", 40}, {"iu", "SRV"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                                                   {"designation", "Groupe électrogène"}, {"type_tarification", "HEURE"},
                                                                   {"prix_unitaire", 15.0}, {"devise", "USD"}, {"etat", "LOUE"}, {"occupant", "Nora"}});
    // This contract has no item key and is tied to the item by id 40 alone, the server's own
    // number on both rows.
    demo::transport::ajouterLigneTransport(serveur(), "loc_contrats", {{"iu", "KS"}, {"idm", "M1"}, {"id_suc", "S1"}, {"id_item", 40}, {"statut", "en_cours"},
                                                                      {"status", "0"}, {"date_debut", "2026-12-18 08:00:00"},
                                                                      {"date_fin_prevue", "2026-12-18 12:00:00"}, {"sys", "2026-12-18 08:00:00"}});
    auto* p = ouvrir();
    ASSERT_TRUE(p->enLigne());
    ASSERT_EQ(p->items().size(), 1);
    EXPECT_TRUE(local("SELECT * FROM loc_items").isEmpty());
    auto* g = carte(p, QString::fromUtf8("Groupe électrogène"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(texte(g, "occupantCarte"), "Nora");
    // Planned end 12:00, now 09:30.
    EXPECT_EQ(texte(g, "tempsCarte"), "Reste 2 h");
}
