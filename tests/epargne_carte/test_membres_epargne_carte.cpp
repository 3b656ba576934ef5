// The card-savings members register: list and search, the member form, deletion, the rights
// that show or refuse its actions, and the card sheets: a sale, deposits of boxes with their
// limits and fee, and the withdrawal that closes the card, locally and online.
#include "epargne_carte/cartes_epargne_carte.h"
#include "epargne_carte/membres_epargne_carte_screen.h"
#include "outils_epargne_carte.h"
#include "pilotage_ecrans.h"
#include "epargne_carte/imprimer_carte_epargne.h"
#include "outils_impression.h"
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Works the members register through its real widgets, then the sale, filling and closing of
// cards, and checks the messages shown, the rows stored and the receipts. ouvrir() gives a loaded
// screen, feuille() waits for a sheet laid over it, and the helpers of CartesEcran chain the two
// to reach the operation sheet of a member's first active card. Rights and preferences are set
// before the action that reads them. The card tests run once on the device and once online, with
// the same expectations. Sheets may still be working when a test ends, so the teardown waits for
// their three counters before it drops the window.
class MembresEcran : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        if (f)
            attendreQue([] { return MembreEpargneCarteSheet::enCours() == 0 && OperationCarteSheet::enCours() == 0 && NouvelleCarteSheet::enCours() == 0; },
                        20000);
        f.reset();
        EpargneCarteTest::TearDown();
    }
    MembresEpargneCarteScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new MembresEpargneCarteScreen;
        f->nav->push(e);
        // Started is not enough: membres() is read right after this call, so the first load must
        // be over too.
        EXPECT_TRUE(attendreQue([&] { return e->demarre() && !e->chargement(); }));
        return e;
    }
    QStringList titres(MembresEpargneCarteScreen* e)
    {
        QStringList t;
        auto* l = trouver<QListWidget>(e, "listeMembres");
        for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
        return t;
    }
    // The picture goes to the folder named by ZOLT_CAPTURES, or to the fixture's folder when the
    // variable is not set. The result of save() is dropped, so a picture that cannot be written
    // fails no test.
    void capture(QWidget* w, const QString& nom) { w->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom)); }
    // value(0) gives an empty map when no member is loaded, where an index would be out of range.
    QVariantMap premier(MembresEpargneCarteScreen* e) { return e->membres().value(0); }
    // Waits for the sheet of that object name and returns it, or null when the wait runs out. The
    // EXPECT records the failure without stopping, so a caller must check the pointer before using
    // it.
    template <typename T>
    T* feuille(const QString& nom)
    {
        EXPECT_TRUE(attendreQue([&] { return f->superpose<T>(nom) != nullptr; })) << nom.toStdString();
        return f->superpose<T>(nom);
    }
};

TEST_F(MembresEcran, MembersAreListedWithTheirPhoneAndProfessionAndSearchedByTheArrow)
{
    attendre(svc().addMembre({{"nom", "Kasa"}, {"prenom", "Lea"}, {"telephone", "0990001122"}, {"profession", "Comptable"}}));
    attendre(svc().addMembre({{"nom", "Amisi"}}));
    attendre(svc().addMembre({{"nom", "Bola"}, {"profession", "Artisan"}}));
    auto* e = ouvrir();
    // The text is the name, a line break, then the phone and the profession. The break stays when
    // both are missing, as for Amisi, and the bullet stays when only the phone is, as for Bola.
    // The rows come sorted by name, not in the order they were added.
    EXPECT_EQ(titres(e), (QStringList{"Amisi\n", "Bola\n • Artisan", "Kasa Lea\n0990001122 • Comptable"}));
    saisir(e, "rechercheMembres", "0990");
    EXPECT_EQ(titres(e).size(), 3) << "typing alone does not reload";
    cliquer(e, "lancerRecherche");
    ASSERT_TRUE(attendreQue([&] { return titres(e).size() == 1; }));
    capture(e, "membres_epargne_carte_1366.png");
    saisir(e, "rechercheMembres", "zzz");
    // The Return key in the field starts the search just as the arrow does; here nothing matches
    // and the label takes the place of the rows.
    QTest::keyClick(trouver<QLineEdit>(e, "rechercheMembres"), Qt::Key_Return);
    ASSERT_TRUE(attendreQue([&] { return e->membres().isEmpty(); }));
    EXPECT_TRUE(trouver<QLabel>(e, "aucunMembre")->isVisible());
}

TEST_F(MembresEcran, TheFormRefusesABlankNameThenRecordsTheMember)
{
    auto* e = ouvrir();
    cliquer(e, "ajouterMembre");
    auto* s = feuille<MembreEpargneCarteSheet>("MembreEpargneCarteSheet");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "titreFeuille")->text(), "Nouveau membre");
    EXPECT_EQ(trouver<QComboBox>(s, "civilite")->currentText(), "M.");
    // No profession is chosen beforehand, unlike the civility, which starts on its first usual
    // value.
    EXPECT_EQ(trouver<QComboBox>(s, "profession")->currentIndex(), -1);
    // Three spaces count as no name. The refusal comes at once, so the message is read without
    // waiting, and the table must still be empty.
    saisir(s, "nom", "   ");
    cliquer(s, "enregistrerMembre");
    EXPECT_TRUE(f->aAffiche("Le nom est requis."));
    EXPECT_TRUE(requete("SELECT * FROM membres_epargnes_cartes").isEmpty());
    saisir(s, "nom", " Kasa ");
    saisir(s, "prenom", "Lea");
    // Choosing "Autre" reveals the free field, and it is the text typed there that is stored as
    // the profession, not the word "Autre".
    choisir(s, "profession", "Autre");
    EXPECT_TRUE(trouver<QLineEdit>(s, "preciserProfession")->isVisible());
    saisir(s, "preciserProfession", "Tisserand");
    capture(s, "membre_epargne_carte_form.png");
    cliquer(s, "enregistrerMembre");
    // Waiting on the screen's own list, not on the table, also proves that the register reloads
    // after the sheet has saved.
    ASSERT_TRUE(attendreQue([&] { return e->membres().size() == 1; }));
    EXPECT_TRUE(f->aAffiche("Membre enregistré."));
    const QVariantMap m = requete("SELECT * FROM membres_epargnes_cartes").value(0);
    // The spaces typed around " Kasa " are cut before the row is written.
    EXPECT_EQ(m.value("nom").toString(), "Kasa");
    EXPECT_EQ(m.value("profession").toString(), "Tisserand");
    EXPECT_EQ(m.value("user").toString(), "agent@ec.cd");
    // "no" marks a row still waiting to be sent; the export looks for that value.
    EXPECT_EQ(m.value("etat").toString(), "no");
}

TEST_F(MembresEcran, EditingAFreeProfessionShowsAutreAndKeepsTheText)
{
    attendre(svc().addMembre({{"nom", "Kasa"}, {"profession", "Tisserand"}, {"civilite", "Dr"}}));
    auto* e = ouvrir();
    entreeMenu(e, "actionsMembre", "Modifier");
    auto* s = feuille<MembreEpargneCarteSheet>("MembreEpargneCarteSheet");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(trouver<QLabel>(s, "titreFeuille")->text(), "Modifier le membre");
    // "Tisserand" is not one of the listed professions, so the form falls back on "Autre" and puts
    // the stored text in the free field. Saving without a change must give the same profession
    // back.
    EXPECT_EQ(trouver<QComboBox>(s, "profession")->currentText(), "Autre");
    EXPECT_EQ(trouver<QLineEdit>(s, "preciserProfession")->text(), "Tisserand");
    // "Dr" is not offered by the list, so the form shows "M.", and saving writes that value over
    // the stored one.
    EXPECT_EQ(trouver<QComboBox>(s, "civilite")->currentText(), "M.");
    cliquer(s, "enregistrerMembre");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Membre enregistré."); }));
    const QVariantMap m = requete("SELECT * FROM membres_epargnes_cartes").value(0);
    EXPECT_EQ(m.value("profession").toString(), "Tisserand");
    EXPECT_EQ(m.value("civilite").toString(), "M.");
}

TEST_F(MembresEcran, DeletingAsksFirstAndKeepsTheCards)
{
    // The right to delete is granted explicitly, before the screen opens.
    prefs().setString("ec_supprimer_membre", "oui");
    const QString c = membreEtCarte();
    auto* e = ouvrir();
    entreeMenu(e, "actionsMembre", "Supprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("confirmation") != nullptr; }));
    EXPECT_EQ(trouver<QLabel>(dialogue<QDialog>("confirmation"), "texteConfirmation")->text(), "Supprimer Kasa Lea ?");
    cliquer(dialogue<QDialog>("confirmation"), "annulerConfirmation");
    // There is no event to wait for when nothing should happen, so a short fixed pause leaves time
    // for an unwanted deletion to show.
    patienter(50);
    EXPECT_EQ(e->membres().size(), 1);
    entreeMenu(e, "actionsMembre", "Supprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("confirmation") != nullptr; }));
    cliquer(dialogue<QDialog>("confirmation"), "validerConfirmation");
    ASSERT_TRUE(attendreQue([&] { return e->membres().isEmpty(); }));
    EXPECT_TRUE(f->aAffiche("Membre supprimé."));
    // The member's row is gone from the list but the card, looked up by its own key, is still in
    // its table.
    EXPECT_EQ(requete("SELECT COUNT(*) AS n FROM cartes_membres WHERE iu = ?", {c}).value(0).value("n").toInt(), 1);
}

TEST_F(MembresEcran, RightsHideTheActionsAUserDoesNotHold)
{
    attendre(svc().addMembre({{"nom", "Kasa"}}));
    // These rights are withdrawn by the value "non", and before the screen is built, since the
    // checks below look at what it shows on opening.
    for (const char* k : {"ec_ajouter_membre", "ec_rapports", "ec_historique", "ec_archives", "ec_vendre_carte", "ec_depot", "ec_retrait", "ec_modifier_membre"})
        prefs().setString(k, "non");
    prefs().setString("internet_only", "oui");
    auto* e = ouvrir();
    EXPECT_FALSE(trouver<QWidget>(e, "ajouterMembre")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(e, "rapports")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(e, "menuMembres")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(e, "importerExporter")->isVisible());
    EXPECT_EQ(e->entreesMenu(), (QStringList{"-"}));
    // The buttons are hidden, so the methods are called directly: each must refuse by itself and
    // not count on its button being out of reach. The empty map asks for a new member.
    e->_showMembreForm({});
    EXPECT_TRUE(f->aAffiche("Vous n'êtes pas autorisé à enregistrer un membre. Demandez l'accès à votre administrateur."));
    e->_showNouvelleCarte(premier(e));
    EXPECT_TRUE(f->aAffiche("Vous n'êtes pas autorisé à vendre une carte. Demandez l'accès à votre administrateur."));
}

// The sale, the deposits and the withdrawal of one card, on the device and online.
class CartesEcran : public MembresEcran, public ::testing::WithParamInterface<bool> {
protected:
    // Takes the place of the print dialog and keeps the documents opened through it. As a fixture
    // member it outlives the window, which the teardown drops first.
    std::unique_ptr<FauxDialogue> impression;
    // The receipt opened over the register prints by itself; the agent then goes back.
    void revenir(int recus)
    {
        // recus is the total of receipts since SetUp, not those of the last step: 1 after the
        // sale, 2 after the deposit, 3 after the withdrawal.
        ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() == recus; }));
        auto* r = qobject_cast<ImprimerCarteEpargne*>(f->courant());
        ASSERT_NE(r, nullptr);
        // The page is left only once its printing is over; popping it brings the register back on
        // top for the next step.
        ASSERT_TRUE(attendreQue([&] { return !r->impressionEnCours(); }));
        f->nav->pop();
    }
    void SetUp() override
    {
        // The base fixture comes first, then the mode and the card price are set on top of it,
        // before any test opens a screen.
        MembresEcran::SetUp();
        impression = std::make_unique<FauxDialogue>();
        enLigne(GetParam());
        prefs().setString("prix_carte_epargne", "2.5");
        prefs().setString("devise_carte", "USD");
    }
    // Follows the agent's path from the member's menu to the list of active cards and on to the
    // first one. It needs a member with an active card and a user who may deposit or withdraw;
    // otherwise a message is shown in place of a sheet and the result is null.
    OperationCarteSheet* operation(MembresEpargneCarteScreen* e)
    {
        entreeMenu(e, "actionsMembre", "Dépôt / Retrait");
        auto* cartes = feuille<CartesActivesSheet>("CartesActivesSheet");
        if (!cartes) return nullptr;
        cartes->ouvrirCarte(0);
        return feuille<OperationCarteSheet>("OperationCarteSheet");
    }
    // Records a deposit, with the number of boxes given as the text an agent would type. It
    // returns with the receipt still open over the register, so revenir() must follow before the
    // register is used again.
    void deposer(MembresEpargneCarteScreen* e, const QString& cases)
    {
        auto* s = operation(e);
        ASSERT_NE(s, nullptr);
        saisir(s, "nombreCases", cases);
        cliquer(s, "validerOperation");
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Dépôt enregistré."); }));
        ASSERT_TRUE(attendreQue([] { return OperationCarteSheet::enCours() == 0; }));
    }
};

TEST_P(CartesEcran, ACardIsSoldFilledByDepositsAndPaidOut)
{
    attendre(svc().addMembre({{"nom", "Kasa"}, {"prenom", "Lea"}, {"telephone", "0990001122"}}));
    auto* e = ouvrir();
    // A member without a card gets a message, not an empty list of cards.
    entreeMenu(e, "actionsMembre", "Dépôt / Retrait");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Aucune carte active pour ce membre."); }));

    entreeMenu(e, "actionsMembre", "Nouvelle carte");
    auto* n = feuille<NouvelleCarteSheet>("NouvelleCarteSheet");
    ASSERT_NE(n, nullptr);
    // The price comes from the preferences, 2.5, shown with two decimals; the month follows the
    // fixture's date in December.
    EXPECT_EQ(trouver<QLineEdit>(n, "prixCarte")->text(), "2.50");
    EXPECT_EQ(trouver<QLineEdit>(n, "numeroCarte")->text().size(), 5);
    EXPECT_EQ(trouver<QComboBox>(n, "moisCarte")->currentText(), "Décembre");
    EXPECT_EQ(trouver<QComboBox>(n, "anneeCarte")->itemText(0), "2020");
    // The stake is the one field not filled in beforehand, so saving at once is refused on it.
    cliquer(n, "enregistrerCarte");
    EXPECT_TRUE(f->aAffiche("Mise invalide."));
    // A comma is accepted as the decimal mark: "1,5" is read back as 1.5 from the receipt.
    saisir(n, "miseCarte", "1,5");
    saisir(n, "numeroCarte", "12345");
    capture(n, "nouvelle_carte_epargne.png");
    cliquer(n, "enregistrerCarte");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Carte créée."); }));
    ASSERT_TRUE(attendreQue([&] { return !e->dernierRecu().isEmpty(); }));
    QVariantMap recu = e->dernierRecu();
    EXPECT_EQ(recu.value("type").toString(), "carte");
    // The amount of a sale receipt is the price of the card, 2.5, while the stake of 1.5 travels
    // beside it.
    EXPECT_EQ(recu.value("montant").toDouble(), 2.5);
    EXPECT_EQ(recu.value("mise").toDouble(), 1.5);
    const QString carte = recu.value("iu").toString();
    EXPECT_EQ(attendre(svc().getOperationsCarte(carte)).size(), 1) << "the receipt carries the card's key";
    revenir(1);

    deposer(e, "4");
    revenir(2);
    recu = e->dernierRecu();
    EXPECT_EQ(recu.value("type").toString(), "depot");
    // Four boxes at 1.5 make 6. The first deposit also takes a fee of one stake, so the balance is
    // 6 - 1.5 = 4.5.
    EXPECT_EQ(recu.value("montant").toDouble(), 6);
    EXPECT_EQ(recu.value("nombre_case").toInt(), 4);
    EXPECT_EQ(recu.value("solde").toDouble(), 4.5);
    const Lignes ops = attendre(svc().getOperationsCarte(carte));
    EXPECT_EQ(ops.value(1).value("iu").toString(), recu.value("iu").toString()) << "the receipt carries the deposit's key";

    auto* s = operation(e);
    ASSERT_NE(s, nullptr);
    // A card holds 31 boxes and 4 are filled, which leaves 27.
    EXPECT_EQ(trouver<QLabel>(s, "nombreCasesLibelle")->text(), "Nombre de cases (max 27)");
    EXPECT_EQ(trouver<QLabel>(s, "casesDeja")->text(), "Cases déjà déposées : 4 / 31");
    // Empty, zero, negative and fractional counts are all refused with the same message, and the
    // sheet stays open for the next try.
    for (const char* mauvais : {"", "0", "-2", "2.5"}) {
        saisir(s, "nombreCases", mauvais);
        cliquer(s, "validerOperation");
        EXPECT_TRUE(f->aAffiche("Nombre de cases invalide.")) << mauvais;
    }
    // 28 is a valid number by itself but 4 + 28 = 32 passes the 31 boxes of a card, hence the
    // other message; 27 would be the last one accepted.
    saisir(s, "nombreCases", "28");
    cliquer(s, "validerOperation");
    EXPECT_TRUE(f->aAffiche("Total des cases ne peut dépasser 31."));
    cliquer(s, "chipRetrait");
    EXPECT_EQ(s->mode(), "retrait");
    // Each amount of the withdrawal summary is announced with its row's label and its value.
    QStringList libelles;
    for (auto* l : s->findChildren<QLabel*>("ligneSolde")) {
        EXPECT_TRUE(l->accessibleName().endsWith(" : " + l->text())) << l->accessibleName().toStdString();
        // The label is what comes before the first " : " of the accessible name.
        libelles << l->accessibleName().section(" : ", 0, 0);
    }
    // A count of exactly one catches a row shown twice as well as a missing one.
    for (const char* libelle : {"Total déposé", "Total retiré", "Frais"}) EXPECT_EQ(libelles.count(QString::fromUtf8(libelle)), 1) << libelle;
    capture(s, "operation_carte_retrait.png");
    // No amount is typed: a withdrawal pays out the whole balance, 4.5, and leaves 0.
    cliquer(s, "validerOperation");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Retrait enregistré."); }));
    ASSERT_TRUE(attendreQue([] { return OperationCarteSheet::enCours() == 0; }));
    revenir(3);
    const QString texteRecu = pdftotext(impression->ouvertures().last().pdf).simplified();
    EXPECT_TRUE(texteRecu.contains("REÇU - RETRAIT")) << texteRecu.toStdString();
    recu = e->dernierRecu();
    EXPECT_EQ(recu.value("type").toString(), "retrait");
    EXPECT_EQ(recu.value("montant").toDouble(), 4.5);
    EXPECT_EQ(recu.value("solde").toDouble(), 0);
    // The withdrawal closes the card. It is now found among the archived ones, and the menu entry
    // answers as it did before the sale.
    EXPECT_EQ(attendre(svc().getCartesArchivees("", "", "")).size(), 1);
    entreeMenu(e, "actionsMembre", "Dépôt / Retrait");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Aucune carte active pour ce membre."); }));
}

TEST_P(CartesEcran, ACardTileOpensOnAClickADoubleClickOrEnterOnce)
{
    membreEtCarte();
    auto* e = ouvrir();
    // The plain enum prints as its number in a failure: 0 for the click, 1 for the double click, 2
    // for Enter.
    enum Geste { Clic, DoubleClic, Entree };
    for (const Geste g : {Clic, DoubleClic, Entree}) {
        e->_showCartesOperation(premier(e));
        auto* cartes = feuille<CartesActivesSheet>("CartesActivesSheet");
        ASSERT_NE(cartes, nullptr) << g;
        QListWidget* l = cartes->liste();
        // visualItemRect() is in the viewport's coordinates, so the mouse events go to the
        // viewport, while the key goes to the list, which handles the keyboard.
        const QPoint centre = l->visualItemRect(l->item(0)).center();
        if (g == Clic) QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, centre);
        // A click comes before the double click, as with a real mouse, so several activations
        // reach the same tile; they must still open one sheet.
        if (g == DoubleClic) {
            QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, centre);
            QTest::mouseDClick(l->viewport(), Qt::LeftButton, {}, centre);
        }
        if (g == Entree) QTest::keyClick(l, Qt::Key_Return);
        ASSERT_NE(feuille<OperationCarteSheet>("OperationCarteSheet"), nullptr) << g;
        // Openings still in the event queue get their turn here, so that a second sheet would be
        // there to be counted.
        QCoreApplication::processEvents();
        int ouvertes = 0;
        // Only visible sheets count, because one closed in an earlier round may still be a child
        // of the window.
        for (auto* o : f->fenetre->findChildren<OperationCarteSheet*>()) ouvertes += o->isVisible() ? 1 : 0;
        EXPECT_EQ(ouvertes, 1) << g;
        // The sheet is closed before the next gesture, which starts again from the register.
        for (auto* o : f->fenetre->findChildren<OperationCarteSheet*>()) o->fermer();
        QCoreApplication::processEvents();
    }
}

TEST_P(CartesEcran, AUserWithoutDepositOrWithdrawalRightIsToldSo)
{
    membreEtCarte();
    prefs().setString("ec_depot", "non");
    prefs().setString("ec_retrait", "non");
    auto* e = ouvrir();
    e->_showCartesOperation(premier(e));
    auto* cartes = feuille<CartesActivesSheet>("CartesActivesSheet");
    ASSERT_NE(cartes, nullptr);
    cartes->ouvrirCarte(0);
    // The refusal comes on opening a card, after the list of cards has been shown. This text has a
    // curly apostrophe where the other refusals have a straight one, so it must be kept as it
    // stands.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Vous n’êtes autorisé ni au dépôt ni au retrait."); }));
    EXPECT_EQ(f->superpose<OperationCarteSheet>("OperationCarteSheet"), nullptr);
}

TEST_P(CartesEcran, AWithdrawalOnlyUserGetsTheWithdrawalModeAndAnEmptyCardHasNothingToPay)
{
    membreEtCarte();
    prefs().setString("ec_depot", "non");
    auto* e = ouvrir();
    auto* s = operation(e);
    ASSERT_NE(s, nullptr);
    // Without the deposit right the sheet opens straight on the withdrawal and the deposit chip is
    // hidden.
    EXPECT_EQ(s->mode(), "retrait");
    EXPECT_FALSE(trouver<QWidget>(s, "chipDepot")->isVisible());
    // The card has had no deposit, so there is nothing to pay out and the withdrawal is refused.
    cliquer(s, "validerOperation");
    EXPECT_TRUE(f->aAffiche("Aucun solde à retirer."));
}

// Runs every TEST_P of the class twice, with false for the device and true for the server.
// GoogleTest puts the returned word in the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Modes, CartesEcran, ::testing::Values(false, true), [](const auto& i) { return std::string(i.param ? "EnLigne" : "Local"); });
}
