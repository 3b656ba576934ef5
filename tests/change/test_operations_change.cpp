// An exchange operation: the sheet's live computation, the customer dialog, the funds check,
// the row and its two cash movements in one transaction locally, the server's order online,
// and the receipt that takes the sheet's place.
#include "change/change_services.h"
#include "change/impression_transaction_change.h"
#include "outils_change.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QTableView>

using namespace zolt;
using namespace zolt::test;

namespace {

// Drives the exchange screen through its widgets, then checks what it stored, posted and
// displayed. Most tests go through echanger, which opens the sheet on the usdFc pair, types an
// amount, fills in the customer dialog and waits for saving to end. Offline tests then query
// operations_changes and caisse_change, while online ones read the posts the test server received.
// The window f comes from the base fixture, and the print double has to outlive it.
class OperationsChange : public ChangeTest {
protected:
    std::unique_ptr<FauxDialogue> impression;
    void SetUp() override
    {
        ChangeTest::SetUp();
        impression = std::make_unique<FauxDialogue>();
    }
    void TearDown() override
    {
        // The window goes first, so no receipt page is still alive when the print double it opens
        // its document through is destroyed.
        f.reset();
        impression.reset();
        ChangeTest::TearDown();
    }
    ChangeServicesPage* ouvrir() { return ouvrirEcran<ChangeServicesPage>(); }
    // At these rates 100 USD received gives 100 × 2800 = 280000 FC to hand over, and the profit is
    // the spread between the two rates, (2850 − 2800) × 100 = 5000 FC.
    static QVariantMap usdFc()
    {
        return {{"id", 1}, {"provenance", "USD"}, {"restituer", "FC"}, {"taux_achat", 2800.0}, {"taux_vente", 2850.0}, {"operation", "multiplier"},
                {"type_taux", "achat"}};
    }
    // Looked up at each call, so no test keeps a pointer to a sheet that has since been closed or
    // replaced.
    QWidget* feuille() const { return f->superpose<QWidget>("feuilleOperation"); }
    // Types the amount and goes through the customer dialog.
    void echanger(ChangeServicesPage* e, const QString& montant, const QString& client = {}, const QString& tel = {})
    {
        // An ASSERT that fails in this helper leaves only the helper, and the calling test carries
        // on with its own checks.
        e->_openOperationModal(usdFc());
        ASSERT_NE(feuille(), nullptr);
        saisir(feuille(), "champMontantRecu", montant);
        cliquer(feuille(), "boutonValiderOperation");
        QDialog* d = nullptr;
        // The dialog does not open within the click itself, so the condition polls for it and
        // keeps the pointer in d for the lines below.
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueClient")) != nullptr; }));
        EXPECT_EQ(d->windowTitle(), "Informations client");
        saisir(d, "champNomClient", client);
        saisir(d, "champTelClient", tel);
        cliquer(d, "boutonValiderClient");
        // The end of saving does not mean success, since a refusal ends it too. Callers still have
        // to check the route or the message.
        ASSERT_TRUE(attendreQue([&] { return !e->enregistrementEnCours(); }));
    }
};

TEST_F(OperationsChange, SheetComputesWhileTypingAndShowsTheProfitToAdminOnly)
{
    auto* e = ouvrir();
    e->_openOperationModal(usdFc());
    EXPECT_EQ(trouver<QLabel>(feuille(), "valeurTaux")->text(), "2800.0");
    // Outside the Admin role the profit label is not found at all, rather than found empty.
    EXPECT_EQ(trouver<QLabel>(feuille(), "benefice"), nullptr);
    saisir(feuille(), "champMontantRecu", "100");
    // Thousands are grouped with U+202F, the narrow no-break space, so a plain space in the
    // expected text would not match.
    EXPECT_EQ(trouver<QLabel>(feuille(), "montantARemettre")->text(), QString::fromUtf8("280\u202F000,00 FC"));
    // A comma is read as the decimal separator: 1.5 × 2800 = 4200.
    saisir(feuille(), "champMontantRecu", "1,5");
    EXPECT_DOUBLE_EQ(e->montantARemettre(), 4200);
    // Text that is not a number counts as 0, and validating it shows a message instead of opening
    // the customer dialog.
    saisir(feuille(), "champMontantRecu", "1.5.");
    EXPECT_DOUBLE_EQ(e->montantARemettre(), 0);
    cliquer(feuille(), "boutonValiderOperation");
    EXPECT_TRUE(f->aAffiche("Saisissez un montant valide"));
    EXPECT_EQ(dialogue<QDialog>("dialogueClient"), nullptr);

    // The first window is dropped before the role changes, so the next sheet is built entirely as
    // Admin.
    f.reset();
    prefs().setString("role", "Admin");
    auto* admin = ouvrir();
    QVariantMap perte = usdFc();
    // Selling below the buying rate gives a loss: (2700 − 2800) × 100 = −10000 FC.
    perte.insert("taux_vente", 2700.0);
    admin->_openOperationModal(perte);
    saisir(feuille(), "champMontantRecu", "100");
    auto* benefice = trouver<QLabel>(feuille(), "benefice");
    ASSERT_NE(benefice, nullptr);
    EXPECT_EQ(benefice->text(), QString::fromUtf8("-10\u202F000,00 FC"));
    EXPECT_TRUE(benefice->property("perte").toBool());
    // Reopening on a profitable pair checks that the loss mark does not carry over from the
    // previous operation.
    admin->_openOperationModal(usdFc());
    saisir(feuille(), "champMontantRecu", "100");
    EXPECT_EQ(trouver<QLabel>(feuille(), "benefice")->text(), QString::fromUtf8("5\u202F000,00 FC"));
    patienter(300);
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("operation_change_1366.png"));

    EXPECT_FALSE(trouver<QLabel>(feuille(), "benefice")->property("perte").toBool());
}

TEST_F(OperationsChange, RecordsTheRowAndBothMovementsThenOpensTheReceipt)
{
    // 300000 FC covers the 280000 FC to hand over and leaves the 20000 FC checked further down.
    mouvementLocal("FC", "entree", 300000);
    auto* e = ouvrir();
    // The surrounding spaces are deliberate: the name and the phone must be stored trimmed.
    echanger(e, "100", "  Mbuyi  ", " 0990 ");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransactionChange"; }));
    const Lignes op = requete("SELECT * FROM operations_changes");
    ASSERT_EQ(op.size(), 1);
    const QVariantMap& o = op[0];
    for (auto [col, val] : QList<QPair<QString, QString>>{{"provenance", "USD"}, {"restituer", "FC"}, {"devise_profit", "FC"}, {"user", "kasa@change.cd"},
                                                          {"nom_user", "Kasa"}, {"client", "Mbuyi"}, {"tel_client", "0990"}, {"idm", "M1"},
                                                          {"id_suc", "S1"}, {"status", "0"}, {"date_operation", "2026-12-18 10:00:00"}, {"etat", "no"}})
        EXPECT_EQ(o.value(col).toString(), val) << col.toStdString();
    EXPECT_DOUBLE_EQ(o.value("montant_remis").toDouble(), 280000);
    EXPECT_DOUBLE_EQ(o.value("profit").toDouble(), 5000);
    EXPECT_DOUBLE_EQ(o.value("taux_applique").toDouble(), 2800);
    // The key is the operation time in fourteen digits followed by four capitals or digits. Both
    // cash movements carry it as their reference, which ties them to the row.
    const QString cle = o.value("iu").toString();
    EXPECT_TRUE(QRegularExpression("^20261218100000[A-Z0-9]{4}$").match(cle).hasMatch()) << cle.toStdString();
    // Ordering by id gives the order of writing: the currency received first, then the currency
    // handed over.
    const Lignes m = requete("SELECT * FROM caisse_change WHERE reference = ? ORDER BY id", {cle});
    ASSERT_EQ(m.size(), 2);
    EXPECT_EQ(m[0].value("type").toString(), "CHANGE_IN");
    EXPECT_EQ(m[0].value("devise").toString(), "USD");
    EXPECT_DOUBLE_EQ(m[0].value("montant").toDouble(), 100);
    EXPECT_EQ(m[0].value("libelle").toString(), QString::fromUtf8("Change reçu USD → FC"));
    EXPECT_EQ(m[1].value("type").toString(), "CHANGE_OUT");
    EXPECT_EQ(m[1].value("sens").toString(), "sortie");
    EXPECT_DOUBLE_EQ(m[1].value("montant").toDouble(), 280000);
    // The ledger keeps the day alone, while the operation row also keeps the time.
    EXPECT_EQ(m[1].value("date_operation").toString(), "2026-12-18");
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("FC", "S1")), 20000);
    auto* recu = qobject_cast<ImpressionTransactionChange*>(f->courant());
    ASSERT_NE(recu, nullptr);
    EXPECT_EQ(recu->operation.value("iu").toString(), cle);
    // Waiting for printing to finish as well keeps the pop below from removing the page in the
    // middle of its work.
    ASSERT_TRUE(attendreQue([&] { return impression->ouvertures().size() == 1 && !recu->impressionEnCours(); }));
    EXPECT_TRUE(impression->ouvertures().first().nom.startsWith("Operation_Change_"));
    // Leaving the receipt comes back to the pairs.
    f->nav->pop();
    EXPECT_EQ(f->route(), "ChangeServicesPage");
}

TEST_F(OperationsChange, ShortCashRefusesAndWritesNothing)
{
    mouvementLocal("FC", "entree", 1000);
    auto* e = ouvrir();
    echanger(e, "100");
    EXPECT_TRUE(f->aAffiche("Fonds insuffisants : disponible 1\u202F000 FC"));
    EXPECT_TRUE(requete("SELECT * FROM operations_changes").isEmpty());
    // The only movement left is the 1000 FC entry made at the start of the test.
    EXPECT_EQ(requete("SELECT * FROM caisse_change").size(), 1);
    EXPECT_NE(feuille(), nullptr);   // the sheet stays with its amount
    EXPECT_EQ(trouver<QLineEdit>(feuille(), "champMontantRecu")->text(), "100");
}

TEST_F(OperationsChange, WithTheLedgerOffTheOperationIsRecordedAlone)
{
    // No cash is entered here, yet the operation passes: with the ledger off, an empty cash box
    // does not block it.
    prefs().setString("gestion_solde_caisse", "non");
    auto* e = ouvrir();
    echanger(e, "10");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransactionChange"; }));
    EXPECT_EQ(requete("SELECT * FROM operations_changes").size(), 1);
    EXPECT_TRUE(requete("SELECT * FROM caisse_change").isEmpty());
}

TEST_F(OperationsChange, AFailingWriteLeavesNoHalfOperation)
{
    // With the funds condition off, the empty cash box cannot refuse first, so the test really
    // reaches the write.
    prefs().setString("solde_conditionne_sortie", "non");
    auto* e = ouvrir();
    // The ledger's table is gone: the movements fail, so the operation row is rolled back.
    DatabaseService::instance().execute("ALTER TABLE caisse_change RENAME TO caisse_change_ailleurs");
    echanger(e, "10");
    // Only the start of the message is compared, because the rest is the database's own error
    // text.
    ASSERT_TRUE(attendreQue([&] {
        for (const QString& m : f->messages())
            if (m.startsWith(QString::fromUtf8("Erreur lors de l'enregistrement: "))) return true;
        return false;
    }));
    EXPECT_TRUE(requete("SELECT * FROM operations_changes").isEmpty());
    EXPECT_NE(feuille(), nullptr);
}

TEST_F(OperationsChange, OnlineTheOperationIsPostedOnceThenItsMovements)
{
    enLigne();
    mouvementServeur("FC", "entree", 500000);
    auto* e = ouvrir();
    echanger(e, "100", "Mbuyi");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransactionChange"; }));
    const auto ins = postes("/zolt/mob/api_operations_change.php", "insert");
    ASSERT_EQ(ins.size(), 1);
    // Amounts travel as text with a decimal part, even when they are whole.
    EXPECT_EQ(ins[0].champ("montant_remis"), "280000.0");
    EXPECT_EQ(ins[0].champ("profit"), "5000.0");
    EXPECT_EQ(ins[0].champ("client"), "Mbuyi");
    EXPECT_EQ(ins[0].champ("tel_client"), "");
    EXPECT_EQ(ins[0].champs.size(), 17);   // the action and the sixteen keys
    const auto mv = postes(CaisseChangeService::script(), "add_mouvement");
    ASSERT_EQ(mv.size(), 2);
    EXPECT_EQ(mv[0].champ("type"), "CHANGE_IN");
    EXPECT_EQ(mv[1].champ("type"), "CHANGE_OUT");
    EXPECT_EQ(mv[1].champ("reference"), ins[0].champ("iu"));
    EXPECT_NE(mv[0].champ("iu"), mv[1].champ("iu"));
    // The funds check came before anything was written.
    const auto& toutes = serveur().requetes();
    // Keeps the first balance request and the last insert. Since −1 means not found, the check on
    // soldes >= 0 is needed: a missing balance request would otherwise pass as coming before the
    // insert.
    int soldes = -1, insertion = -1;
    for (int i = 0; i < toutes.size(); ++i) {
        if (toutes[i].champ("action") == "get_soldes" && soldes < 0) soldes = i;
        if (toutes[i].champ("action") == "insert" && toutes[i].chemin.endsWith("api_operations_change.php")) insertion = i;
    }
    EXPECT_GE(soldes, 0);
    EXPECT_LT(soldes, insertion);
    // 500000 − 280000 = 220000 FC, so the server's balance reflects the outgoing movement.
    EXPECT_DOUBLE_EQ(attendre(CaisseChangeService::soldeDisponible("FC", "S1")), 220000);
}

TEST_F(OperationsChange, OnlineRefusedOperationWritesNoMovementAndAFailedMovementShowsInOrange)
{
    enLigne();
    prefs().setString("solde_conditionne_sortie", "non");
    auto* e = ouvrir();
    serveur().forcer("/zolt/mob/api_operations_change.php", demo::Reponse::erreur("Serveur en maintenance"));
    echanger(e, "10");
    EXPECT_TRUE(f->aAffiche("Erreur lors de l'enregistrement: Serveur en maintenance"));
    EXPECT_TRUE(postes(CaisseChangeService::script(), "add_mouvement").isEmpty());
    serveur().nePlusForcer("/zolt/mob/api_operations_change.php");
    // The order is accepted this time and only the ledger refuses, so the receipt still opens and
    // the failure is reported as a warning.
    serveur().forcer(CaisseChangeService::script(), demo::Reponse::erreur("Caisse verrouillée"));
    echanger(e, "10");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImpressionTransactionChange"; }));
    bool orange = false;
    // Text and colour must belong to the same bar, otherwise an unrelated orange message could
    // satisfy the test.
    for (auto* b : BarreMessage::visibles(f->fenetre.get()))
        if (b->text().contains(QString::fromUtf8("Caisse verrouillée")) && b->fond() == BarreMessage::orange()) orange = true;
    EXPECT_TRUE(orange);
    // One insert was refused and one accepted: the refused one reached the server too.
    EXPECT_EQ(postes("/zolt/mob/api_operations_change.php", "insert").size(), 2);
}

TEST_F(OperationsChange, ASecondPressWhileSavingRecordsOnce)
{
    enLigne();
    // Enough cash for both calls, so a lack of funds cannot be what stops the second.
    mouvementServeur("FC", "entree", 10000000);
    auto* e = ouvrir();
    e->_openOperationModal(usdFc());
    // Calls the save directly, without the dialog. The flag must already be up when the call
    // returns, as that is what turns the second call away.
    auto t1 = e->_saveOperation("A", "", 10);
    EXPECT_TRUE(e->enregistrementEnCours());
    auto t2 = e->_saveOperation("B", "", 10);
    ASSERT_TRUE(attendreQue([&] { return !e->enregistrementEnCours() && f->route() == "ImpressionTransactionChange"; }));
    // Leaves time for a second post to arrive, which the count below would then reveal.
    patienter(100);
    const auto ins = postes("/zolt/mob/api_operations_change.php", "insert");
    ASSERT_EQ(ins.size(), 1);
    EXPECT_EQ(ins[0].champ("client"), "A");
}
}
