// The member operations page driven through its widgets: the totals per currency, the form and
// its pickers, the receipt opened after a recording, the history with its search, reprint and
// deletion, and the accounts situation.
#include "components/registre_ecrans.h"
#include "epargne_credit/impression_transaction.h"
#include "epargne_credit/membres_epargne_screen.h"
#include "epargne_credit/operations_screen.h"
#include "capture_console.h"
#include "outils_epargne.h"
#include "outils_impression.h"
#include <QAccessible>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Each test of this suite runs against its own window and its own fake print dialog, on top of
// what the base fixture sets up. The usual path is ouvrir() to get a loaded page, widget clicks
// through the helpers, then checks on the widgets, on the SQL rows, or on the print dialogs the
// fake has counted.
class EcranOperations : public EpargneTest {
protected:
    // Stays null until ouvrir() builds it, because the width is chosen per test.
    // attendreImpressions() dereferences it, so the page has to be opened first.
    std::unique_ptr<Fenetre> f;
    std::unique_ptr<FauxDialogue> impression;
    void SetUp() override
    {
        EpargneTest::SetUp();
        impression = std::make_unique<FauxDialogue>();
    }
    // Undoes the set-up in reverse: the window goes first, with the pages that may still use the
    // print dialog, then the fake dialog, then the base fixture they both stand on.
    void TearDown() override
    {
        f.reset();
        impression.reset();
        EpargneTest::TearDown();
    }
    // Builds the page by its registered name, as a caller elsewhere in the program would, with
    // seven string arguments. The tests vary just the sector, which changes the titles, and the
    // window width. The returned pointer is used for the rest of the test, also while a receipt
    // lies on top of the page.
    OperationsScreen* ouvrir(const QString& secteur = "EPARGNE ET CREDIT", int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = qobject_cast<OperationsScreen*>(creerEcran("OperationsScreen", {{"membreIu", "MB1"}, {"membreTelephone", "0990001122"},
                                                                                  {"membreNomComplet", "Mado Kasa Lunda"}, {"membreType", "Particulier"},
                                                                                  {"secteurCompte", secteur}, {"membreIdSuc", "S1"},
                                                                                  {"membreSuccursale", "Agence Centre"}}));
        EXPECT_NE(e, nullptr);
        f->nav->push(e);
        // The page counts as ready when loading is over and the operation type controller exists.
        // Both are needed, since the tests go straight on to the form, the menu or the state.
        EXPECT_TRUE(attendreQue([&] { return !e->state()._chargement && e->state()._typeOperationController; }));
        patienter(30);
        return e;
    }
    // Picks a row the way a user does: click the field, wait for the dialog with the expected
    // object name, touch the row in its list. An ASSERT in a void helper leaves just the helper
    // and not the calling test, so a failed pick is reported here and the test goes on.
    void choisirDans(const QString& champ, const QString& dialogueNom, const QString& ligne)
    {
        auto* c = trouverPartout<ChampChoix>(champ);
        ASSERT_NE(c, nullptr) << champ.toStdString();
        QTest::mouseClick(c, Qt::LeftButton);
        QDialog* d = nullptr;
        // The lambda stores the dialog in d while it polls, so once the wait succeeds d is the
        // dialog that was found and needs no second lookup.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>(dialogueNom)) != nullptr; })) << dialogueNom.toStdString();
        toucherLigne(d->findChild<QListWidget*>(), ligne);
        patienter(10);
    }
    // Grabs the whole window that holds w, sheets inside it included, into the folder named by
    // ZOLT_CAPTURES, or into dossier() when that variable is not set.
    void capture(QWidget* w, const QString& nom)
    {
        // Widgets just added show on the next turns of the event loop.
        patienter(150);
        w->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
    }
    // n is the number of print dialogs opened since SetUp, not since the last call: a test that
    // prints three times waits for 1, then 2, then 3.
    void attendreImpressions(int n)
    {
        ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() >= n; }));
        // The receipt's own upload ends before the case does.
        attendreQue([&] {
            // The cast gives null when the current page is not a receipt, and the wait then ends
            // at once. On a receipt, both the upload and the printing must be over.
            auto* r = qobject_cast<ImpressionTransaction*>(f->courant());
            return !r || (r->envoiTermine() && !r->impressionEnCours());
        });
    }
};

TEST_F(EcranOperations, AnEmptyMemberSeesBothEmptyBoxesTitledBySector)
{
    auto* e = ouvrir();
    EXPECT_EQ(f->route(), "OperationsScreen");
    QStringList textes;
    // The empty boxes are recognised by their wording, so the text of each label on the page is
    // collected and searched.
    for (auto* l : e->findChildren<QLabel*>()) textes << l->text();
    EXPECT_TRUE(textes.contains("Aucune opération d'épargne ou cotisation"));
    EXPECT_TRUE(textes.contains("Aucune opération de crédit"));
    EXPECT_EQ(e->titre()->text(), "Mado Kasa Lunda");
    EXPECT_EQ(e->findChild<QLabel*>("sousTitre")->text(), "0990001122 - Particulier");
    EXPECT_EQ(e->titreEpargne(), "Epargne");
    EXPECT_EQ(e->titreCredit(), "Crédit");
    capture(e, "operations_vide_1366.png");
}

TEST_F(EcranOperations, ADepositThroughTheFormOpensItsReceiptAndTheTotalsFollow)
{
    // The "ONG" sector renames the two halves of the page: "Epargne" becomes "Cotisation" and
    // "Crédit" becomes "Emprunts". The same word is the type preselected in the form and part of
    // the object name of the totals section.
    auto* e = ouvrir("ONG");
    EXPECT_EQ(e->titreEpargne(), "Cotisation");
    EXPECT_EQ(e->titreCredit(), "Emprunts");
    cliquer(e, "boutonNouvelleOperation");
    ASSERT_TRUE(attendreQue([&] { return e->feuilleOperation() != nullptr; }));
    auto* feuille = e->feuilleOperation();
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champType")->text(), "Cotisation");
    choisirDans("champType", "dialogueType", "Epargne");
    choisirDans("champProduit", "dialogueProduit", "Epargne libre");
    // No operation is picked in this test: "Dépôt" is already in the field once type and product
    // are chosen.
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champOperation")->text(), "Dépôt");
    saisir(feuille, "champMontant", "1500");
    choisirDans("champDevise", "dialogueDevise", "FC");
    capture(e, "operations_formulaire_1366.png");
    cliquer(feuille, "boutonEnregistrer");
    attendreImpressions(1);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransaction"; }));
    auto* recu = qobject_cast<ImpressionTransaction*>(f->courant());
    ASSERT_NE(recu, nullptr);
    EXPECT_EQ(recu->transaction["montant"].toDouble(), 1500);
    EXPECT_EQ(recu->transaction["type"].toString(), "Epargne");
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE montant = 1500"), 1);
    // The sheet stayed open under the receipt with its values.
    EXPECT_EQ(trouver<QLineEdit>(feuille, "champMontant")->text(), "1500");
    f->nav->pop();
    feuille->fermer();
    ASSERT_TRUE(attendreQue([&] { return e->findChild<QWidget*>("section_Cotisation_FC") != nullptr; }));
    // The section is named after the sector's title and the currency, not after the recorded type:
    // the row was saved as "Epargne" and is still found under section_Cotisation_FC.
    auto* solde = e->findChild<QWidget*>("section_Cotisation_FC")->findChild<QWidget*>("stat_Solde");
    ASSERT_NE(solde, nullptr);
    // The full amount is read from the tooltip. With a single deposit of 1500 and no withdrawal,
    // the balance equals the deposit, written with a space between thousands.
    EXPECT_EQ(solde->findChild<QLabel*>("valeur")->toolTip(), "1 500.00 FC");
    capture(e, "operations_totaux_1366.png");
}

TEST_F(EcranOperations, TheReceiptsPrintDialogIsTitledInWordsAndItsJobByTheFileName)
{
    auto* e = ouvrir("ONG");
    cliquer(e, "boutonNouvelleOperation");
    ASSERT_TRUE(attendreQue([&] { return e->feuilleOperation() != nullptr; }));
    auto* feuille = e->feuilleOperation();
    choisirDans("champType", "dialogueType", "Epargne");
    choisirDans("champProduit", "dialogueProduit", "Epargne libre");
    saisir(feuille, "champMontant", "1500");
    choisirDans("champDevise", "dialogueDevise", "FC");
    cliquer(feuille, "boutonEnregistrer");
    attendreImpressions(1);
    // The file name has the form Reçu_Transaction_<iu>_<rest>. Fields split on '_' are numbered
    // from 0, so field 2 is the iu. The SQL count that follows proves that the piece cut out is
    // the identifier of a real row.
    const QString iu = impression->ouvertures()[0].nom.section('_', 2, 2);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE iu = '" + iu + "'"), 1) << impression->ouvertures()[0].nom.toStdString();
    EXPECT_TRUE(impression->ouvertures()[0].nom.startsWith(QStringLiteral("Reçu_Transaction_") + iu + '_'));
    EXPECT_EQ(impression->ouvertures()[0].titre, QStringLiteral("Reçu de la transaction ") + iu);
}

TEST_F(EcranOperations, AnAmountSetThroughTheAccessibilityLayerIsTheOneRecorded)
{
    auto* e = ouvrir("ONG");
    cliquer(e, "boutonNouvelleOperation");
    ASSERT_TRUE(attendreQue([&] { return e->feuilleOperation() != nullptr; }));
    auto* feuille = e->feuilleOperation();
    choisirDans("champType", "dialogueType", "Epargne");
    choisirDans("champProduit", "dialogueProduit", "Epargne libre");
    // Sets the text through the accessible interface, without any key event. A form that listened
    // only to typing would miss the 2500, so the row count below shows that the value reached the
    // recording.
    QAccessible::queryAccessibleInterface(trouver<QLineEdit>(feuille, "champMontant"))->setText(QAccessible::Value, "2500");
    choisirDans("champDevise", "dialogueDevise", "FC");
    cliquer(feuille, "boutonEnregistrer");
    attendreImpressions(1);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransaction"; }));
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE montant = 2500"), 1);
}

TEST_F(EcranOperations, TheHistorySearchesReprintsAndDeletesForAnAdministrator)
{
    serveur().garderRequetes(30);
    auto* e = ouvrir();
    // Each recording opens its receipt, which prints once shown.
    enregistrer(e->state(), "Epargne", "PE1", "depot", "1000", "USD");
    // Waiting here also lets the receipt's upload finish before the page is popped.
    attendreImpressions(1);
    f->nav->pop();
    enregistrer(e->state(), "Epargne", "PE1", "retrait", "100", "USD");
    attendreImpressions(2);
    f->nav->pop();
    ASSERT_EQ(f->route(), "OperationsScreen");
    entreeMenu(e, "menuOperations", "Historique");
    QWidget* liste = nullptr;
    // Two recordings give three cards: the third is the 'frais' row saved along with them, which
    // the search further down isolates. The && keeps findChildren from running while the list does
    // not exist yet.
    ASSERT_TRUE(attendreQue([&] { return (liste = trouverPartout<QWidget>("listeHistorique")) && liste->findChildren<QFrame*>("carteOperation").size() == 3; }));
    auto* pied = trouverPartout<QLabel>("piedHistorique");
    EXPECT_EQ(pied->text(), "Total: 3 opération(s)");
    // Lower case finds the currency; the label "Dépôt" is not searched, only the code.
    saisir(liste->window(), "rechercheHistorique", "usd");
    // All three rows are in USD, so this search hides none of them.
    EXPECT_EQ(liste->findChildren<QFrame*>("carteOperation").size(), 3);
    saisir(liste->window(), "rechercheHistorique", "Dépôt");
    patienter(10);
    EXPECT_EQ(trouverPartout<QLabel>("historiqueVide")->text(), "Aucun résultat pour \"Dépôt\"");
    // The footer keeps the full total and adds the number of matches after it, so a search without
    // result still shows that there are 3 operations.
    EXPECT_EQ(pied->text(), "Total: 3 opération(s) — 0 résultat(s)");
    saisir(liste->window(), "rechercheHistorique", "frais");
    patienter(10);
    // This filter stays on for the rest of the test. That is why first() is the fee row both for
    // the reprint and for the deletion.
    ASSERT_EQ(liste->findChildren<QFrame*>("carteOperation").size(), 1);
    capture(e, "operations_historique_1366.png");
    // Reprint of the fee row: a receipt page with the row's data.
    cliquer(liste->findChildren<QFrame*>("carteOperation").first(), "boutonReimprimer");
    attendreImpressions(3);
    ASSERT_EQ(f->route(), "ImpressionTransaction");
    EXPECT_EQ(qobject_cast<ImpressionTransaction*>(f->courant())->transaction["client"].toString(), "Mado Kasa Lunda");
    // Going back uncovers the history again, with its filter still applied, so liste can be used
    // as before.
    f->nav->pop();
    // Deletion: confirmed, the row keeps its data with status 1 and leaves the list.
    cliquer(liste->findChildren<QFrame*>("carteOperation").first(), "boutonSupprimer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueConfirmation")) != nullptr; }));
    cliquer(d, "boutonConfirmerSuppression");
    ASSERT_TRUE(attendreQue([&] { return scalaire("SELECT COUNT(*) FROM operations WHERE operation = 'frais' AND status = '1'") == 1; }));
    // The list becomes empty because the search still says "frais" and its one match is gone. The
    // deposit and the withdrawal are still in the table, just filtered out.
    ASSERT_TRUE(attendreQue([&] { return liste->findChildren<QFrame*>("carteOperation").isEmpty(); }));
    EXPECT_TRUE(f->aAffiche("Opération supprimée avec succès"));
    // The member's rows were sent again, the deleted one included.
    ASSERT_TRUE(attendreQue([&] { return !e->state()._chargement && serveur().requetesVers("/zolt/mob/sync_operationsFinances.php").size() >= 4; }));
}

// Uploads asked while another runs wait their turn, each resumed once. Against a server that
// answers every upload late: two recordings (each receipt uploads its row), a deletion from the
// history, and « Exporter » pressed twice while the deletion's upload is still on its way. Those
// that come after it find nothing left to send and end at once; none of them may be woken again
// once ended (it used to be, into freed memory, and the program died), and every upload asked
// ends exactly once, with a request or with nothing to send.
TEST_F(EcranOperations, UploadsAskedWhileTheServerIsSlowEachEndOnceAndThePageStands)
{
    const QString script = QStringLiteral("/zolt/mob/sync_operationsFinances.php");
    serveur().garderRequetes(100);
    // The 300 ms delay keeps an upload on its way long enough for the next ones to be asked
    // meanwhile, which is what makes them queue.
    serveur().route(script, [](const demo::Requete&, demo::ServeurDemo&) {
        demo::Reponse r = demo::Reponse::json({{"status", "success"}});
        r.delaiMs = 300;
        return r;
    });
    // Installed before the page opens, because an upload with nothing to send makes no request and
    // leaves just a console message to count.
    CaptureConsole console;
    auto* e = ouvrir();
    // Counts finished uploads by their two possible traces: a request received by the server, or
    // the "nothing to synchronise" message. How the five uploads of a round divide between the two
    // depends on timing, so only the sum is checked.
    const auto finies = [&] {
        return serveur().requetesVers(script).size() + console.contenant(QStringLiteral("Aucune donnée à synchroniser !")).size();
    };
    constexpr int tours = 4, parTour = 5;   // two receipts, the deletion, « Exporter » twice
    for (int tour = 1; tour <= tours; ++tour) {
        SCOPED_TRACE(tour);
        cliquer(e, "boutonNouvelleOperation");
        ASSERT_TRUE(attendreQue([&] { return e->feuilleOperation() != nullptr; }));
        auto* feuille = e->feuilleOperation();
        choisirDans("champType", "dialogueType", "Epargne");
        choisirDans("champProduit", "dialogueProduit", "Epargne libre");
        // Type, product and currency are picked once per round. The sheet keeps its values under
        // the receipt, so the second recording changes just the amount.
        choisirDans("champDevise", "dialogueDevise", "FC");
        // The order matters: 7 is recorded last, so it heads the history and is the row deleted
        // below.
        for (const QString montant : {"100", "7"}) {
            auto* champ = trouver<QLineEdit>(feuille, "champMontant");
            champ->clear();
            saisir(feuille, "champMontant", montant);
            // The count of print dialogs runs on through all rounds, so each recording is compared
            // with the value taken just before its click.
            const int avant = impression->ouvertures().size();
            cliquer(feuille, "boutonEnregistrer");
            // The receipt prints once shown; its upload runs on behind it.
            ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() > avant && f->route() == "ImpressionTransaction"; }));
            // Waits for the printing but not for the upload, unlike attendreImpressions(), so that
            // the upload is still running when the next one is asked.
            ASSERT_TRUE(attendreQue([&] { return !qobject_cast<ImpressionTransaction*>(f->courant())->impressionEnCours(); }));
            f->nav->pop();
        }
        feuille->fermer();
        entreeMenu(e, "menuOperations", "Historique");
        QWidget* liste = nullptr;
        ASSERT_TRUE(attendreQue([&] {
            // Each round adds two rows and deletes one, so before its deletion round n shows 2n −
            // (n − 1) = n + 1 cards. In round 3, 6 were recorded and 2 deleted, which leaves 4.
            return (liste = trouverPartout<QWidget>("listeHistorique")) && liste->findChildren<QFrame*>("carteOperation").size() == tour + 1;
        }));
        // The newest first: the 7 just recorded.
        cliquer(liste->findChildren<QFrame*>("carteOperation").first(), "boutonSupprimer");
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueConfirmation")) != nullptr; }));
        cliquer(d, "boutonConfirmerSuppression");
        // The deletion and its upload ran in the click.
        ASSERT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE status = '1'"), tour);
        // Pressed twice in a row without waiting, to put two more uploads behind the one of the
        // deletion.
        entreeMenu(e, "menuOperations", "Exporter");
        entreeMenu(e, "menuOperations", "Exporter");
        ASSERT_TRUE(attendreQue([&] { return finies() >= tour * parTour; })) << finies();
        // Closes the history if it is still open, so that the next round starts from the page and
        // opens a fresh list.
        if (auto* h = trouverPartout<FeuilleBas>("feuilleHistorique")) h->fermer();
    }
    patienter(50);
    // The loop accepts "at least" so that it can move on; here the count must be exact, 4 × 5 =
    // 20. The short pause before it gives an upload ended twice the time to show up as a 21st.
    EXPECT_EQ(finies(), tours * parTour);
    // Everything reached the server: the deletions with their status, nothing left waiting.
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE etat IS NOT 'ok'"), 0);
    EXPECT_EQ(scalaire("SELECT COUNT(*) FROM operations WHERE status = '1'"), tours);
    // A set, because the same deleted row may be sent in more than one request. Counted by iu,
    // each of the four deletions appears once.
    QSet<QString> supprimees;
    for (const auto& r : serveur().requetesVers(script))
        for (const auto& v : QJsonDocument::fromJson(r.champ("operations").toUtf8()).array())
            if (v.toObject()["status"].toString() == "1") supprimees.insert(v.toObject()["iu"].toString());
    EXPECT_EQ(supprimees.size(), tours);
    // The page is still usable.
    ASSERT_TRUE(attendreQue([&] { return !e->state()._chargement; }));
    entreeMenu(e, "menuOperations", "Historique");
    ASSERT_TRUE(attendreQue([&] {
        auto* liste = trouverPartout<QWidget>("listeHistorique");
        // Eight recordings less four deletions leave four cards, the same number as the rounds.
        return liste && liste->findChildren<QFrame*>("carteOperation").size() == tours;
    }));
}

TEST_F(EcranOperations, AUserOtherThanAdminMayOnlyReprint)
{
    // The role is written before the page is opened, so the page and its history are built for an
    // ordinary user.
    prefs().setString("role", "User");
    // The row is inserted directly: the test needs a card to look at, not a recording with its
    // receipt and print.
    bdd().insert("operations", {{"iu_membre", "MB1"}, {"montant", 5}, {"devise", "FC"}, {"operation", "depot"}, {"type", "Epargne"}, {"iu", "C1"},
                                {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    auto* e = ouvrir();
    e->_showHistoriqueOperationsBottomSheet();
    QWidget* liste = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (liste = trouverPartout<QWidget>("listeHistorique")) && !liste->findChildren<QFrame*>("carteOperation").isEmpty(); }));
    // Finding the reprint button first proves that the card and its buttons were built, so the
    // missing delete button comes from the role and not from an empty list.
    EXPECT_NE(liste->findChild<QPushButton*>("boutonReimprimer"), nullptr);
    EXPECT_EQ(liste->findChild<QPushButton*>("boutonSupprimer"), nullptr);
}

TEST_F(EcranOperations, TheSituationAddsSavingsAndCreditBalancesPerCurrency)
{
    // Both accounts use FC, so their balances fall into one total: 800 for savings and 390 for
    // credit make 1 190.
    bdd().insert("comptes_epargne", {{"iu_membre", "MB1"}, {"numero_compte", "A1"}, {"nom_produit", "Epargne libre"}, {"devise", "FC"}, {"entree", 1000},
                                     {"sortie", 200}, {"interet", 50}, {"status", "0"}});
    bdd().insert("comptes_credit", {{"iu_membre", "MB1"}, {"numero_compte", "K1"}, {"nom_produit", "Crédit PME"}, {"devise", "FC"}, {"octroi", 500},
                                    {"rembours", 100}, {"penalite", 10}, {"status", "0"}});
    auto* e = ouvrir("EPARGNE ET CREDIT", 760);
    entreeMenu(e, "menuOperations", "Situation");
    QLabel* total = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (total = trouverPartout<QLabel>("totalGeneral")) != nullptr; }));
    // Savings 1000 − 200 (the interest is already in the entries), credit 500 − 100 − 10.
    EXPECT_EQ(total->text(), "1 190.00 FC");
    auto* t = trouverPartout<QTableWidget>("tableEpargne");
    ASSERT_NE(t, nullptr);
    // Column 5 holds the balance of the savings account. 850.00 here would mean that the interest
    // of 50 had been counted a second time.
    EXPECT_EQ(t->item(0, 5)->text(), "800.00");
    capture(e, "operations_situation_760.png");
}
}

namespace {
// A separate suite on the bare base fixture: its test starts from the members register, so it
// builds its own window and needs no fake print dialog.
class RegistreMembres : public EpargneTest {};

TEST_F(RegistreMembres, ActiveMembersOpenTheirOperationsPageWithTheSevenValues)
{
    bdd().insert("succursal", {{"id_suc", "S1"}, {"nom_succursal", "Agence Centre"}, {"idm", "M1"}});
    // Neither added member may be listed: MB2 belongs to branch S9, and MB3 has status 1. What
    // remains is MB1, the member the test opens further down.
    ajouter("membres_epargne", {{"nom", "Zola"}, {"postnom", ""}, {"prenom", "Ben"}, {"iu", "MB2"}, {"telephone", "0811"}, {"id_suc", "S9"}});
    ajouter("membres_epargne", {{"nom", "Parti"}, {"iu", "MB3"}, {"status", "1"}});
    Fenetre f(1366, 800);
    f.nav->push(creerEcran("MembresEpargneScreen"));
    auto* e = qobject_cast<MembresEpargneScreen*>(f.courant());
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(attendreQue([e] { return !e->occupe(); }));
    // The register lists the live members of the signed-in branch only.
    ASSERT_EQ(e->membres().size(), 1);
    // MB2 is not in the list, so its row is read from the table and passed straight to the method
    // that builds the page's arguments.
    const QVariantMap zola = e->argumentsOperations(bdd().rawQuery("SELECT * FROM membres_epargne WHERE iu = 'MB2'").value(0));
    // The three name parts are joined by spaces even when one is empty, hence the two spaces
    // around the missing postnom. The branch name is empty too, as no succursal row was added for
    // S9.
    EXPECT_EQ(zola["membreNomComplet"].toString(), "Zola  Ben");
    EXPECT_EQ(zola["membreSuccursale"].toString(), "");
    EXPECT_EQ(zola["secteurCompte"].toString(), "EPARGNE ET CREDIT");
    cliquer(e, "basculerRecherche");
    saisir(e, "rechercheMembres", "kasa");
    auto* liste = trouver<QListView>(e, "listeMembres");
    // The lower-case "kasa" matches "Mado Kasa Lunda", so the search ignores case.
    ASSERT_EQ(liste->model()->rowCount(), 1);
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("membres_epargne_1366.png"));
    toucherCarte(liste, "Mado Kasa Lunda");
    // From here the values come from a real touch on the card, so the checks below cover the whole
    // way from the register's row to the state of the operations page.
    ASSERT_TRUE(attendreQue([&] { return f.route() == "OperationsScreen"; }));
    auto* o = qobject_cast<OperationsScreen*>(f.courant());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->state().membreIu, "MB1");
    EXPECT_EQ(o->state().membreSuccursale, "Agence Centre");
    EXPECT_EQ(o->state().membreTelephone, "");
    EXPECT_EQ(o->state().membreType, "Particulier");
    EXPECT_EQ(o->state().membreIdSuc, "S1");
    // The window is a local variable destroyed at the end of the test, so the page is left to
    // finish loading first.
    ASSERT_TRUE(attendreQue([&] { return !o->state()._chargement; }));
}
}
