// A member's accounts with their deposit totals, and the deposit: one operation row and two
// balanced ledger rows in one transaction, a transaction number unique for the merchant, the
// refusals of the sheet, the receipt that opens and the two uploads.
#include "banque_cooperative/coopec_donnees.h"
#include "banque_cooperative/detail_coopec_screen.h"
#include "banque_cooperative/impression_coopec_screen.h"
#include "capture_console.h"
#include "outils_coopec.h"
#include "outils_impression.h"
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// Holds the window for the tests that need a screen and the shared steps: open the member's
// accounts, open the deposit sheet from them, read the ledger rows of one transaction. Tests of
// the deposit alone call coopec::enregistrerDepot directly and leave f null.
class DepotCoopec : public CoopecTest {
protected:
    std::unique_ptr<Fenetre> f;
    // Uploads outlive the save that started them, so the window is kept until their count is back
    // to zero, for at most 20 seconds. The window goes next and the base fixture last, so that no
    // upload ends on a destroyed window or fixture.
    void TearDown() override
    {
        if (f) attendreQue([] { return OperationFormSheet::envoisEnCours() == 0; }, 20000);
        f.reset();
        CoopecTest::TearDown();
    }
    // Returns once the accounts are loaded, so cartes() and comptes() can be read at once. A load
    // that does not end is reported by EXPECT and not ASSERT, which needs a void function; the
    // test then goes on with the screen as it is.
    DetailCoopecScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        auto* e = new DetailCoopecScreen(mado());
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([&] { return !e->chargement(); }));
        return e;
    }
    // Goes through the screen's own button and finds the sheet among the window's overlays. The
    // result is null after a failed EXPECT.
    OperationFormSheet* feuille(DetailCoopecScreen* e)
    {
        cliquer(e, "ajouterOperation");
        auto* s = f->superpose<OperationFormSheet>("OperationFormSheet");
        EXPECT_NE(s, nullptr);
        return s;
    }
    // Ordered by id, hence by insertion: the tests rely on the debit row coming first and the
    // credit row second.
    static Lignes livre(const QString& idtrans) { return bdd().query("livre_compta", {{}, "id_compta = ?", {idtrans}, "id"}); }
};

// The total is summed by currency, not by account: 100 + 50 makes 150.0 on both FC cards, 3303
// included, and 0.0 on the USD one. T2 has another date and still counts; T3, T4 and T5 each break
// one condition and would change the sum if let in.
TEST_F(DepotCoopec, EachCardShowsTheMembersDepositsOfItsCurrencyInThisBranch)
{
    operation("T1", 100, "FC");
    operation("T2", 50, "FC", "2026-12-01");
    operation("T3", 30, "FC", "2026-12-18", "depot", 1);   // deleted
    operation("T4", 70, "FC", "2026-12-18", "retrait");    // not a deposit
    operation("T5", 40, "FC", "2026-12-18", "depot", 0, "S2");   // another branch
    compte("503", "FC", "3303");
    auto* e = ouvrir();
    EXPECT_EQ(e->cartes(), (QStringList{"3301|FC|150.0", "3302|USD|0.0", "3303|FC|150.0"}));
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("comptes_coopec_1366.png"));
}

TEST_F(DepotCoopec, AMemberWithoutAccountSaysSoAndTheSheetStillOpens)
{
    // Empties the whole accounts table before the screen reads it.
    bdd().remove("solde_epargne");
    auto* e = ouvrir();
    EXPECT_NE(trouverAffiche<QLabel>(e, "aucunCompte"), nullptr);
    auto* s = feuille(e);
    // Nothing has been typed or chosen here, and the message is the amount's: the amount is
    // checked before the account.
    attendre(s->_enregistrerOperation());
    EXPECT_EQ(trouver<QLabel>(s, "erreurMontant")->text(), "Veuillez saisir un montant");
}

TEST_F(DepotCoopec, TheSheetRefusesBadAmountsAndAMissingAccountWritingNothing)
{
    auto* e = ouvrir();
    auto* s = feuille(e);
    // An empty field says so alone; a text that is not cents says why after the form's words.
    trouver<QLineEdit>(s, "montant")->setText("");
    attendre(s->_enregistrerOperation());
    EXPECT_EQ(trouver<QLabel>(s, "erreurMontant")->text(), "Veuillez saisir un montant");
    // Three decimals, letters and an exponent: three ways of not being an amount in cents.
    for (const QString saisie : {"1,505", "abc", "1e3"}) {
        trouver<QLineEdit>(s, "montant")->setText(saisie);
        attendre(s->_enregistrerOperation());
        const QString refus = trouver<QLabel>(s, "erreurMontant")->text();
        EXPECT_TRUE(refus.startsWith("Montant invalide : ")) << saisie.toStdString() << " " << refus.toStdString();
        // The text must be longer than its prefix, which proves that a reason follows it.
        EXPECT_GT(refus.size(), QString("Montant invalide : ").size()) << saisie.toStdString();
    }
    // A readable amount gets past the field's check and reaches the missing account, told by a
    // message in the window and not under the field.
    trouver<QLineEdit>(s, "montant")->setText("10");
    attendre(s->_enregistrerOperation());
    EXPECT_TRUE(f->aAffiche("Veuillez sélectionner un compte"));
    s->choisir(e->comptes().first());
    // Zero reads as a number, so it passes the format check and is refused on its value, with a
    // different message. An account is chosen first, otherwise the previous refusal would answer.
    trouver<QLineEdit>(s, "montant")->setText("0");
    attendre(s->_enregistrerOperation());
    EXPECT_TRUE(f->aAffiche("Montant saisi invalide"));
    // Checked after the whole series of refusals, so a row written by one of them would show here.
    // The sheet also stays open for a correction.
    EXPECT_TRUE(bdd().query("operationsCoopec").isEmpty());
    EXPECT_TRUE(bdd().query("livre_compta").isEmpty());
    EXPECT_NE(f->superpose<OperationFormSheet>("OperationFormSheet"), nullptr);
}

TEST_F(DepotCoopec, ADepositWritesItsRowAndTwoBalancedLedgerRowsOpensTheReceiptAndUploads)
{
    // Written with a decimal comma; the ledger rows below must carry 2300.5.
    prefs().setString("taux", "2300,5");
    prefs().setString("zolt", "oui");
    serveur().garderRequetes(20);
    FauxDialogue impression;
    auto* e = ouvrir();
    auto* s = feuille(e);
    // The account chosen in the dialog.
    auto choix = s->_choisirCompte();
    // The choice is a task that ends with the user's click, so it is started, its dialog awaited,
    // the item clicked, and the task awaited last. Awaiting it before the click would block the
    // test.
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("choisirCompte") != nullptr; }));
    auto* liste = trouver<QListWidget>(dialogue<QDialog>("choisirCompte"), "listeComptes");
    ASSERT_EQ(liste->count(), 2);
    EXPECT_EQ(liste->item(1)->text(), "3302\nDevise: USD");
    emit liste->itemClicked(liste->item(0));
    attendre(std::move(choix));
    EXPECT_EQ(trouver<QPushButton>(s, "choixCompte")->text(), "3301");
    patienter(50);
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("depot_coopec_1366.png"));
    // Set just before the save, since the transaction number, the dates and the month and year
    // columns are all taken from this clock.
    Horloge::fixer(QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)));
    trouver<QLineEdit>(s, "montant")->setText("20");
    // The notices about missing preferences are given once and then remembered; forgetting them
    // here keeps an earlier deposit in the same process from having used them up before the
    // capture starts.
    coopec::oublierReglagesDits();
    CaptureConsole console;
    attendre(s->_enregistrerOperation());
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionCoopecScreen"; }));
    EXPECT_TRUE(f->aAffiche("Dépôt enregistré avec succès!"));
    // This deposit goes to the USD account, so the FC total stays at 20.0, and it bypasses the
    // sheet, which is what starts the uploads: two local rows, one received by the server.
    coopec::enregistrerDepot(mado(), "502", 1);   // a second use of the defaults is not said again
    // Second, minute, hour, then the date with a two-digit year: 14:05:09 on 3 March 2025 gives
    // 090514 and 030325. Next come E with the agent's id 12 and D with the member's id 7781.
    const QString idtrans = "090514030325E12D7781";
    const Lignes ops = bdd().query("operationsCoopec");
    ASSERT_EQ(ops.size(), 2);
    const QVariantMap o = ops.first();
    // The account columns nest: 3, 33 and 330 are the leading digits of 3301. 65 and 16 are the
    // defaults used when the preferences lack id_guichet and exercice_c.
    const QList<QPair<QString, QVariant>> attendus{{"idmemb", "7781"},      {"id_produit", "4"},          {"type", "LongTerme"},  {"operation", "depot"},
                                                   {"devise", "FC"},        {"montant", 20.0},           {"idm", "M1"},          {"idsuc", "S1"},
                                                   {"id_agent", "12"},      {"date_operation", "2025-03-03"}, {"categorie", "EPARGNE A VUE"},
                                                   {"idtrans", idtrans},    {"mode_paiement", "ESPECES"}, {"status_retrait", 0},  {"mois", "03"},
                                                   {"annee", "2025"},       {"id_exercice", "16"},       {"id_sous_compte", "501"}, {"compte_secondaire", "330"},
                                                   {"compte_indiv", "3301"}, {"classe_compta", "3"},     {"compte_principal", "33"}, {"id_guichet", "65"},
                                                   {"libelle", "depot"},    {"delete_status", 0},        {"op_groupe", "7781"},  {"date_update", "2025-03-03"},
                                                   {"montant_update", 20.0}, {"sys", "2025-03-03 14:05:09"}};
    // Compared as text, so an amount matches whether the database hands back a number or a string.
    for (const auto& [col, val] : attendus) EXPECT_EQ(o.value(col).toString(), val.toString()) << col.toStdString();
    const Lignes l = livre(idtrans);
    ASSERT_EQ(l.size(), 2);
    // Cash is debited first, then the savings account is credited; the opposite side of both rows
    // is zero.
    EXPECT_EQ(l[0].value("compte").toString(), "57");
    EXPECT_EQ(l[0].value("libelle").toString(), "Caisse pour dépôt compte 3301");
    EXPECT_EQ(l[0].value("role").toString(), "Debit");
    EXPECT_EQ(l[0].value("compta_indiv").toString(), "570");
    EXPECT_EQ(l[0].value("classe_compta").toString(), "5");
    EXPECT_EQ(l[1].value("compte").toString(), "33");
    EXPECT_EQ(l[1].value("libelle").toString(), "Depot compte 3301");
    EXPECT_EQ(l[1].value("role").toString(), "Credit");
    EXPECT_EQ(l[1].value("classe_compta").toString(), "3");
    EXPECT_EQ(l[0].value("debit").toDouble(), l[1].value("credit").toDouble());
    EXPECT_EQ(l[0].value("credit").toDouble(), 0);
    EXPECT_EQ(l[1].value("debit").toDouble(), 0);
    for (const auto& r : l) {
        EXPECT_EQ(r.value("taux_applique").toDouble(), 2300.5);
        EXPECT_EQ(r.value("exercice").toString(), "16");
        EXPECT_EQ(r.value("devise").toString(), "FC");
        // The two rows share one lettrage value, which ties them together.
        EXPECT_EQ(r.value("lettrage").toString(), l[0].value("lettrage").toString());
        EXPECT_EQ(r.value("code_journal").toString(), "JFN1");
        EXPECT_EQ(r.value("type_journal").toString(), "FINANCIER");
        EXPECT_EQ(r.value("op").toString(), "EPARGNE A VUE");
    }
    // The receipt carries the deposit; the uploads reach the server, operation first.
    auto* recu = qobject_cast<ImpressionCoopecScreen*>(f->courant());
    ASSERT_NE(recu, nullptr);
    EXPECT_EQ(recu->donnees.value("idtrans").toString(), idtrans);
    EXPECT_EQ(recu->donnees.value("nomMembre").toString(), "Mado Lunda");
    EXPECT_EQ(recu->donnees.value("compte").toString(), "3301");
    EXPECT_FALSE(recu->duplicata);
    // The receipt opens without waiting for the uploads, so the server's side is read once the
    // count falls to zero.
    ASSERT_TRUE(attendreQue([] { return OperationFormSheet::envoisEnCours() == 0; }, 20000));
    ASSERT_EQ(demo::coopec::operationsRecues(serveur(), "M1").size(), 1);   // the deposit's own row only
    ASSERT_EQ(demo::coopec::livreRecu(serveur(), "M1").size(), 2);
    const auto requetes = serveur().requetes();
    QStringList chemins;
    for (const auto& r : requetes)
        if (r.chemin.contains("sync_")) chemins << r.chemin;
    EXPECT_EQ(chemins, (QStringList{"/zolt/mob/sync_operations_coopec.php", "/zolt/mob/sync_livre_compta.php"}));
    const auto envoi = serveur().requetesVers("/zolt/mob/sync_operations_coopec.php").first();
    EXPECT_EQ(envoi.champ("debut"), "debutStr");
    EXPECT_EQ(envoi.champ("fin"), "finStr");
    EXPECT_EQ(envoi.champ("idsuc"), "S1");
    const QString journal = console.texte();
    for (const char* ligne : {"syncro opérations en cours", "syncro opérations terminée", "debut syncro livre compta", "fin syncro livre compta",
                              "id_guichet absent des préférences", "exercice_c absent des préférences"})
        EXPECT_TRUE(journal.contains(QString::fromUtf8(ligne))) << ligne;
    // Two deposits fell back on the default desk, yet the notice appears once.
    EXPECT_EQ(journal.count("id_guichet absent"), 1);
    // The accounts screen below shows the new total.
    EXPECT_EQ(e->cartes().first(), "3301|FC|20.0");
    EXPECT_EQ(bdd().query("operationsCoopec", {{}, "idtrans = ?", {idtrans}}).size(), 1);
}

// The number holds no account id, so two accounts of one member collide within a second. The
// second deposit takes 14:05:10, in its number and in its sys column alike, and the ledger rows
// follow their own number.
TEST_F(DepotCoopec, TwoDepositsOfOneSecondGetTwoNumbersTheSecondMovedToTheNextSecond)
{
    Horloge::fixer(QDateTime(QDate(2025, 3, 3), QTime(14, 5, 9)));
    const auto r1 = coopec::enregistrerDepot(mado(), "501", 10);
    const auto r2 = coopec::enregistrerDepot(mado(), "502", 5);
    EXPECT_EQ(r1.value("idtrans").toString(), "090514030325E12D7781");
    EXPECT_EQ(r2.value("idtrans").toString(), "100514030325E12D7781");
    const QVariantMap o2 = bdd().query("operationsCoopec", {{}, "idtrans = ?", {r2.value("idtrans")}}).value(0);
    EXPECT_EQ(o2.value("sys").toString(), "2025-03-03 14:05:10");
    EXPECT_EQ(livre(r2.value("idtrans").toString()).size(), 2);
    EXPECT_EQ(livre(r1.value("idtrans").toString()).size(), 2);
    EXPECT_EQ(r2.value("devise").toString(), "USD");
}

// Preferences 7 and 21 replace the defaults 65 and 16. A rate that is present but unreadable,
// "n/a", falls back to 2300.
TEST_F(DepotCoopec, InstallationDefaultsApplyOnlyWhenThePreferencesLackThem)
{
    prefs().setString("id_guichet", "7");
    prefs().setString("exercice_c", "21");
    prefs().setString("taux", "n/a");
    const auto r = coopec::enregistrerDepot(mado(), "501", 10);
    const QVariantMap o = bdd().query("operationsCoopec").value(0);
    EXPECT_EQ(o.value("id_guichet").toString(), "7");
    EXPECT_EQ(o.value("id_exercice").toString(), "21");
    EXPECT_EQ(livre(r.value("idtrans").toString()).value(0).value("taux_applique").toDouble(), 2300);
}

TEST_F(DepotCoopec, AnAccountGoneSinceTheListWasReadIsRefused)
{
    auto* e = ouvrir();
    auto* s = feuille(e);
    s->choisir(e->comptes().first());
    // The sheet still holds the account it was given; the refusal shows that the save looks it up
    // again in the database.
    bdd().remove("solde_epargne", "iu = '501'");
    trouver<QLineEdit>(s, "montant")->setText("10");
    attendre(s->_enregistrerOperation());
    EXPECT_TRUE(f->aAffiche("Compte solde non trouvé"));
    EXPECT_TRUE(bdd().query("operationsCoopec").isEmpty());
}

TEST_F(DepotCoopec, WithTheServerUnreachableTheReceiptStillOpensAndTheRowsStayLocal)
{
    // Two kinds of failure: a cut connection, then an answer whose status is an error with no
    // message, which is logged as "Erreur inconnue". Seeing both in the console proves that the
    // ledger upload is tried even after the operations upload has failed.
    serveur().forcer("/zolt/mob/sync_operations_coopec.php", demo::Reponse::coupure());
    serveur().forcer("/zolt/mob/sync_livre_compta.php", demo::Reponse::json({{"status", "error"}}));
    FauxDialogue impression;
    auto* e = ouvrir();
    auto* s = feuille(e);
    s->choisir(e->comptes().first());
    trouver<QLineEdit>(s, "montant")->setText("15.5");
    CaptureConsole console;
    attendre(s->_enregistrerOperation());
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionCoopecScreen"; }));
    ASSERT_TRUE(attendreQue([] { return OperationFormSheet::envoisEnCours() == 0; }, 20000));
    // The local row is committed before the uploads and does not depend on their outcome.
    EXPECT_EQ(bdd().query("operationsCoopec").size(), 1);
    EXPECT_TRUE(demo::coopec::operationsRecues(serveur(), "M1").isEmpty());
    EXPECT_TRUE(console.texte().contains("******** erreur opérations : "));
    EXPECT_TRUE(console.texte().contains("******** erreur livre compta : Erreur inconnue"));
}
}
