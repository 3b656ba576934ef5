// The salon's revenue and the hairdressers' situation: shares of the net receipts, expenses,
// payments recorded and deleted with their expense, per currency.
#include "components/registre_ecrans.h"
#include "fixture.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "salon/revenu_salon.h"
#include "salon/revenus_salon.h"
#include "salon/situation_coiffeurs.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/service_locator.h"
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QListWidget>

using namespace zolt;
using namespace zolt::salon;
using namespace zolt::test;

namespace {

// Seeds a small database with services, hairdressers, sales, expenses and payments, then compares
// the figures with sums worked out by hand. The first test calls the calculation functions
// directly, while the other two drive the revenue and situation screens in a test window and read
// their labels. SetUp opens the base, fixes the clock and inserts one live service, one deleted
// service and two hairdressers, so each test adds just the sales it needs. Label names, periods
// and payment keys in the expectations depend on that insertion order and on the fixed clock.
class RevenusSalon : public ZoltTest {
protected:
    // Bound when the fixture is constructed, which is before SetUp opens the base, so no query may
    // go through it until ouvrirBase() has run.
    DatabaseService& db = ServiceLocator().databaseService();
    // Stays null in a test that shows no window, and is released by TearDown.
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        // The expected values hang on this moment: the period ends on 20/03/2025, payment keys
        // contain 20250320100000 and delete_time is 2025-03-20 10:00:00.
        Horloge::fixer(QDateTime(QDate(2025, 3, 20), QTime(10, 0)));
        for (const auto& [k, v] : {std::pair{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Ana"}, {"email", "ana@salon.cd"}}) prefs().setString(k, v);
        service("SV1", 40, 60, "0");
        service("SV2", 50, 50, "1");   // deleted: its sales count for nobody
        // The order matters: Mado gets row id 1 and Fifi row id 2, and the tests use these ids in
        // s.value(1), aPayer_1 and paye_2.
        coiffeur("Mado", "C1");
        coiffeur("Fifi", "C2");
    }
    void TearDown() override
    {
        // The window goes first, while the base is still there for its screens. Left to the
        // fixture's destructor, it would be destroyed after ZoltTest::TearDown().
        f.reset();
        ZoltTest::TearDown();
    }
    // The key doubles as the service's name, so a sale is tied to its service by passing the same
    // text to vente().
    void service(const char* iu, double coiffeur, double proprietaire, const char* status)
    {
        db.insert("services_salon", {{"nom_service", iu}, {"iu", iu}, {"pourcentage_coiffeur", coiffeur}, {"pourcentage_proprietaire", proprietaire},
                                     {"idm", "M1"}, {"id_suc", "S1"}, {"status", status}});
    }
    void coiffeur(const char* nom, const char* iu) { db.insert("coiffeurs", {{"nom", nom}, {"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}}); }
    // totPv is the amount after the discount: a 20 USD service less 5 is passed as 15 and 5. The
    // hairdresser's key goes into tableid. The sale's own key is the day followed by the service,
    // so two sales of one service on one day would share it.
    void vente(const char* jour, double totPv, double remise, const QVariant& devise, const char* service, const char* coiffeurIu)
    {
        db.insert("ventes", {{"date_operation", jour}, {"tot_pv", totPv}, {"remise", remise}, {"devise", devise}, {"id_produit", service},
                             {"tableid", coiffeurIu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", QString::fromLatin1(jour) + service}});
    }
    // Turns the narrow no-break space (U+202F) into a plain one, so that expected amounts can be
    // typed with ordinary spaces.
    static QString texte(const MontantsParDevise& m) { return lignesMontants(m).join(" | ").replace(QChar(0x202F), ' '); }
};

TEST_F(RevenusSalon, SharesAreTakenOfTheNetReceiptWithPresentPercentages)
{
    vente("2025-03-05", 15, 5, "USD", "SV1", "C1");       // 20 USD less 5: shares of 15
    vente("2025-03-31", 100, 0, QVariant(), "SV1", "C2");  // end day counts; null currency is USD
    vente("2025-04-01", 999, 0, "USD", "SV1", "C1");       // the day after: not counted
    vente("2025-03-06", 70, 0, "FC", "SV2", "C1");         // deleted service: receipts only
    db.insert("depenses", {{"date_operation", "2025-03-10"}, {"montant", 30.0}, {"devise", "USD"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    db.insert("paiementcoiffeurs", {{"id_coiffeur", "C1"}, {"montant", 10.0}, {"devise", "EURO"}, {"date_paiement", "2025-03-11"}, {"idm", "M1"}, {"id_suc", "S1"}});
    // The payment above was inserted without a status. This call has to come before the
    // calculation for that row to count as a live payment.
    assurerStatutPaiements(db);
    const TotauxSalon t = calculerRevenus(db, "M1", "S1", QDate(2025, 3, 1), QDate(2025, 3, 31));
    // 15 + 100 makes 115 USD. The 70 FC stay on their own line, since currencies are not converted
    // into one another.
    EXPECT_EQ(texte(t.recettes), "115,00 USD | 70,00 FC");
    // 40 % of 15 is 6 and 40 % of 100 is 40, hence 46. The owner's 60 % gives 9 + 60 = 69, and
    // neither share has a line in FC.
    EXPECT_EQ(texte(t.partCoiffeurs), "46,00 USD");
    EXPECT_EQ(texte(t.partProprietaire), "69,00 USD");
    EXPECT_EQ(texte(t.depenses), "30,00 USD");
    EXPECT_EQ(texte(t.paye), "10,00 EURO");   // a row from before the status column is live
    // The rest is share less payments, currency by currency: 46 - 0 in USD and 0 - 10 in EURO. A
    // payment in another currency leaves the debt in USD whole and shows as a negative amount.
    EXPECT_EQ(texte(t.reste), "46,00 USD | -10,00 EURO");
    // The result is looked up by the row id of each hairdresser given in the last argument, here 1
    // for Mado and 2 for Fifi.
    const auto s = calculerSituations(db, "M1", "S1", QDate(2025, 3, 1), QDate(2025, 3, 31),
                                      db.rawQuery("SELECT * FROM coiffeurs ORDER BY id"));
    EXPECT_EQ(texte(s.value(1).aPayer), "6,00 USD");
    EXPECT_EQ(texte(s.value(1).reste), "6,00 USD | -10,00 EURO");
    EXPECT_EQ(texte(s.value(2).aPayer), "40,00 USD");
    // A period without sales still gives one line, a zero in USD, written with a point where
    // computed amounts have a comma.
    const TotauxSalon vide = calculerRevenus(db, "M1", "S1", QDate(2024, 1, 1), QDate(2024, 1, 31));
    EXPECT_EQ(texte(vide.partCoiffeurs), "0.00 USD");
}

TEST_F(RevenusSalon, RevenueScreenShowsThePeriodAndOpensTheSituation)
{
    vente("2025-03-05", 15, 5, "USD", "SV1", "C1");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = qobject_cast<RevenuSalonScreen*>(creerEcran("RevenuSalonScreen"));
    ASSERT_NE(e, nullptr);
    f->nav->push(e);
    // The figures are on the labels once charge() is true, so nothing is read from the screen
    // before that.
    ASSERT_TRUE(attendreQue([e] { return e->charge(); }));
    // Without any choice by the user, the period runs from the first of the month to the clock's
    // current day.
    EXPECT_EQ(trouver<QLabel>(e, "cartePeriode0")->text(), "01/03/2025 - 20/03/2025");
    EXPECT_EQ(trouver<QLabel>(e, "partCoiffeurs0")->text().replace(QChar(0x202F), ' '), "6,00 USD");
    // The two empty cases differ: no expense at all is said in words, whereas no payment is shown
    // as a zero amount.
    EXPECT_EQ(trouver<QLabel>(e, "depenses0")->text(), "Aucune donnée");
    EXPECT_EQ(trouver<QLabel>(e, "totalPaye0")->text(), "0.00 USD");
    EXPECT_FALSE(aEntreeMenu(e, "boutonMenu", "Test NFC"));
    // The picture goes to the directory named by ZOLT_CAPTURES, or to the test's own directory
    // when the variable is not set.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("revenu_salon.png"));
    // At a phone's width each screen still fits its window.
    const auto etroit = [&](QWidget* ecran, const QString& nom) {
        f->fenetre->resize(480, 800);
        f->nav->setGeometry(0, 0, 480, 800);
        // The resize has to be processed before the screen is captured and measured, so that the
        // layout has taken the new width.
        QCoreApplication::processEvents();
        ecran->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
        // A minimum width above 480 would mean that the layout cannot shrink to the window and
        // that its content would be cut off.
        EXPECT_LE(ecran->minimumSizeHint().width(), 480) << nom.toStdString();
    };
    etroit(e, "revenu_salon_480.png");
    entreeMenu(e, "boutonMenu", "Situation des Coiffeurs");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "SituationCoiffeursScreen"; }));
    etroit(f->courant(), "situation_coiffeurs_480.png");
    cliquer(f->courant(), "boutonRetour");
    EXPECT_TRUE(attendreQue([&] { return f->route() == "RevenuSalonScreen"; }));
}

TEST_F(RevenusSalon, APaymentAndItsExpenseAreWrittenAndDeletedTogether)
{
    vente("2025-03-05", 100, 0, "USD", "SV1", "C1");
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = qobject_cast<SituationCoiffeursScreen*>(creerEcran("SituationCoiffeursScreen"));
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->charge(); }));
    // 40 % of the 100 USD sold by Mado.
    EXPECT_EQ(trouver<QLabel>(e, "aPayer_1")->text().replace(QChar(0x202F), ' '), "40,00 USD");
    EXPECT_EQ(trouver<QLabel>(e, "paye_2")->text(), "0.00 USD");
    cliquer(e, "boutonPayer_1");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialoguePaiementCoiffeur")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), "Payer Mado");
    // 0 and an empty field are refused in the dialog's words; a text that is no amount of the
    // currency's cents says why after them.
    for (const char* refuse : {"0", ""}) {
        saisir(d, "champMontant", refuse);
        cliquer(d, "boutonEnregistrer");
        EXPECT_TRUE(f->aAffiche("Montant invalide")) << refuse;
        EXPECT_TRUE(d->isVisible());
    }
    for (const char* refuse : {"12,505", "-3", "abc"}) {
        saisir(d, "champMontant", refuse);
        cliquer(d, "boutonEnregistrer");
        // The expected reason comes from the same parser as the form's, so this checks that the
        // reason is passed on, not its wording. 12,505 has one decimal too many for cents.
        EXPECT_TRUE(f->aAffiche("Montant invalide : " + nombres::lireSaisie(refuse).erreur)) << refuse << " " << f->messages().join('|').toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(trouver<QLineEdit>(d, "champMontant")->text(), refuse);
    }
    // Checked after the whole series of refusals, so none of them may have left a row behind.
    EXPECT_TRUE(db.rawQuery("SELECT 1 FROM paiementcoiffeurs").isEmpty());
    // The spaces around the number and the decimal point are accepted: this reads as 12.5.
    saisir(d, "champMontant", " 12.5 ");
    cliquer(d, "boutonEnregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Paiement enregistré"); }));
    const auto p = db.rawQuery("SELECT * FROM paiementcoiffeurs");
    ASSERT_EQ(p.size(), 1);
    const QString cle = p.first().value("iu").toString();
    EXPECT_TRUE(QRegularExpression("^PAYM120250320100000[A-Z0-9]{4}$").match(cle).hasMatch()) << cle.toStdString();
    // The payment and its expense carry the same key. Deletion relies on this link to find the
    // expense again.
    const auto dep = db.rawQuery("SELECT * FROM depenses WHERE iu=?", {cle});
    ASSERT_EQ(dep.size(), 1);
    EXPECT_EQ(dep.first().value("motif"), "Paiement coiffeur - Mado");
    EXPECT_EQ(dep.first().value("categorie"), "Salaire coiffeur");
    EXPECT_EQ(dep.first().value("mode_paiement"), "Espèces");
    // 40 less 12.50 leaves 27.50. The label is looked up afresh on each try and may be missing
    // while the screen refreshes.
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(e, "reste_1") && trouver<QLabel>(e, "reste_1")->text().replace(QChar(0x202F), ' ') == "27,50 USD"; }));

    // A second payment in the same second has its own key.
    ASSERT_TRUE(e->_enregistrerPaiement(e->coiffeurs().first(), "USD", 1).has_value());
    // The time in a key stops at the second, so the four characters after it must tell the two
    // payments apart.
    EXPECT_EQ(db.rawQuery("SELECT DISTINCT iu FROM paiementcoiffeurs").size(), 2);

    // A failed expense write leaves no payment either.
    db.execute("CREATE TRIGGER refus BEFORE INSERT ON depenses BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    // The trigger makes the expense insert fail, and the count of payments must stay at the two
    // already written.
    EXPECT_FALSE(e->_enregistrerPaiement(e->coiffeurs().first(), "USD", 2).has_value());
    EXPECT_EQ(db.rawQuery("SELECT 1 FROM paiementcoiffeurs").size(), 2);
    EXPECT_TRUE(f->aAffiche("Le paiement du coiffeur n'a pas été enregistré. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez.")) << f->messages().join("|").toStdString();
    // The database's own error text must not reach the user, who gets the general sentence above
    // instead.
    EXPECT_TRUE(f->messages().filter("disque plein").isEmpty());
    db.execute("DROP TRIGGER refus");

    // Deleted from the history: the payment and its expense, not the other payment.
    e->_showHistoriquePaiements(e->coiffeurs().first());
    auto* liste = trouverPartout<QListWidget>("listePaiements");
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->count(), 2);
    // The row is found by the key stored in its item, so the test does not depend on the order of
    // the history.
    for (int i = 0; i < liste->count(); ++i)
        if (liste->item(i)->data(Qt::UserRole).toString() == cle) liste->setCurrentRow(i);
    cliquer(liste->parentWidget(), "boutonSupprimerPaiement");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueConfirmation")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), "Supprimer");
    cliquer(d, "boutonConfirmerSuppression");
    ASSERT_TRUE(attendreQue([&] { return liste->count() == 1; }));
    // Deleting is a change of status: the row stays in the table with status 1 and drops out of
    // the list.
    EXPECT_EQ(db.rawQuery("SELECT status FROM paiementcoiffeurs WHERE iu=?", {cle}).first().value("status"), "1");
    const auto supprimee = db.rawQuery("SELECT status, delete_user, delete_time FROM depenses WHERE iu=?", {cle}).first();
    EXPECT_EQ(supprimee.value("status"), "1");
    EXPECT_EQ(supprimee.value("delete_user"), "ana@salon.cd");
    EXPECT_EQ(supprimee.value("delete_time"), "2025-03-20 10:00:00");
    // The one live expense left is that of the 1 USD payment, as the refused payment of 2 USD
    // wrote none.
    EXPECT_EQ(db.rawQuery("SELECT 1 FROM depenses WHERE status='0'").size(), 1);
}
}
