// Amounts typed at the till, in the checkout's payment sheet and on the mobile-money screen:
// what is not a finite sum of the currency's cents under the bound is refused with its reason
// before anything is written or sent, and the field keeps the typed text; what reads is written
// exactly.
#include "components/registre_ecrans.h"
#include "factures/imprimer_screen.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "saisies_montants.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/nombres.h"
#include "services/passerelle_mobile_money.h"
#include "test_caisse_fixture.h"
#include "ventes/appercu_ventes.h"
#include "ventes/caisse_screen.h"
#include "ventes/paiement_mobile_screen.h"
#include "ventes/paiement_sheet.h"
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

using namespace zolt;
using namespace zolt::test;

namespace {

// Runs a COUNT query and returns it as an int. Despite its name it serves for the payment entries
// and customers too; the tests take a count before an action and compare it after a refusal.
int compterVentes(const QString& sql, const QVariantList& args = {}) { return bdd().db().scalaire(sql, args).toInt(); }

// Drives a real till screen in a test window, with the clock frozen. caisseAvecPanier() opens a
// till and scans one product, valider() fills the fields and confirms, and the tests then read the
// database and the messages.
class SaisieCaisse : public CaissierTest {
protected:
    void SetUp() override
    {
        CaissierTest::SetUp();
        prefs().setString("secteur", "PHARMACIE");
        Horloge::fixer(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
        bdd().insert("produits", {{"produit", "Amoxicilline"}, {"barcode", "30000001"}, {"qte", 500}, {"pa", 1000}, {"pv", 2000},
                                  {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"nature", "Produit"}});
        fen = std::make_unique<Fenetre>(1366, 800);
    }
    void TearDown() override
    {
        // Dialogs go before the window, and the window before the clock is released, so no screen
        // outlives what it was built on.
        supprimerDialoguesOuverts();
        fen.reset();
        Horloge::liberer();
        CaissierTest::TearDown();
    }
    // A till over a cart of one line of 2 000 FC.
    CaisseScreen* caisseAvecPanier()
    {
        // The clock is frozen, so it is moved on by hand to keep successive tills from sharing the
        // same instant.
        Horloge::avancer(1000);
        auto* e = new CaisseScreen;
        fen->nav->push(e);
        // The screen loads asynchronously; the barcode is typed once it is no longer busy.
        attendreQue([e] { return !e->occupe(); });
        auto* r = trouver<QLineEdit>(e, "champRecherche");
        QTest::keyClicks(r, "30000001");
        QTest::keyClick(r, Qt::Key_Return);
        // An EXPECT and not an ASSERT, because the fatal macros of GoogleTest cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(attendreQue([e] { return e->ventes().size() == 1 && !e->occupe(); }));
        return e;
    }
    // Types the amounts, validates and says yes to the confirmation when it comes.
    void valider(CaisseScreen* e, const QString& recu, const QString& remise)
    {
        // A new customer each time: the customer row carries this sale's payment alone.
        saisir(e, "champClient", QStringLiteral("Client %1").arg(++_clients));
        saisir(e, "champMontantRecu", recu);
        saisir(e, "champRemise", remise);
        cliquer(e, "validerVente");
        // A refused amount opens no confirmation, so a missing dialog is not an error here; the
        // caller checks which outcome was due.
        if (auto* d = dialogue<QDialog>("confirmationVente")) cliquer(d, "oui");
    }
    std::unique_ptr<Fenetre> fen;
    int _clients = 0;
};

// "Montant reçu" and "Remise": a refusal writes no sale line, no payment entry, no customer and
// no discount line, shows its reason and no print screen; an accepted amount is recorded as read.
TEST_F(SaisieCaisse, TheTillRecordsOnlyAReceivedAmountAndADiscountThatRead)
{
    for (const char* champ : {"champMontantRecu", "champRemise"}) {
        for (const SaisieTypee& c : saisiesArgent()) {
            SCOPED_TRACE(std::string(champ) + " « " + c.texte + " »");
            // Dialogs and message bars of the previous case are cleared first, or an old refusal
            // could be taken for this one's.
            supprimerDialoguesOuverts();
            for (BarreMessage* b : BarreMessage::visibles(fen->fenetre.get())) b->hide();
            CaisseScreen* e = caisseAvecPanier();
            // Lines of status 3 are the open cart and live in the same table as the sales, so they
            // are left out of the count. The counts are taken after the cart is filled and before
            // anything is validated.
            const int ventes = compterVentes("SELECT COUNT(*) FROM ventes WHERE status <> '3'");
            const int journaux = compterVentes("SELECT COUNT(*) FROM journaliers");
            const int clients = compterVentes("SELECT COUNT(*) FROM clients");
            const bool recu = QString(champ) == "champMontantRecu";
            // The discount is tried with the whole total received.
            valider(e, recu ? c.texte : "2000", recu ? "" : c.texte);
            if (c.accepte) {
                // The print screen is the sign that the sale went through. The test stops without
                // it, since the invoice read next would not be this sale's.
                ASSERT_TRUE(attendreQue([&] { return qobject_cast<ImprimerScreen*>(fen->courant()) != nullptr; })) << fen->messages().join('|').toStdString();
                // Sales of earlier cases stay in the database, so this invoice number is what
                // singles out the rows of the current one.
                const QString facture = prefs().texte("facture");
                if (recu) {
                    // Part-paid in a credit sector: the payment entry carries the amount received.
                    const auto j = bdd().rawQuery("SELECT montant FROM journaliers WHERE facture = ?", {facture});
                    ASSERT_EQ(j.size(), 1);
                    EXPECT_DOUBLE_EQ(j.first().value("montant").toDouble(), c.valeur);
                    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT montant_paye FROM clients WHERE numero_ticket = ?", {facture}).toDouble(), c.valeur);
                } else {
                    // A discount given at the till is stored as a sale row of its own, under the
                    // product name "Remise".
                    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT remise FROM ventes WHERE facture = ? AND produit = 'Remise'", {facture}).toDouble(),
                                     c.valeur);
                }
                continue;
            }
            // The expected reason comes from the same parser, so the test holds the screen to that
            // reason without fixing its wording.
            const nombres::Saisie attendu = nombres::lireSaisieMontant(c.texte, "FC");
            // An empty reason would leave just the field's label to look for, and the message
            // check below would prove little.
            ASSERT_FALSE(attendu.erreur.isEmpty());
            const QString message = (recu ? QStringLiteral("Montant reçu : ") : QStringLiteral("Remise : ")) + attendu.erreur;
            EXPECT_TRUE(attendreQue([&] { return fen->aAffiche(message); })) << fen->messages().join('|').toStdString();
            // Leaves the event loop a moment, so that a late dialog, screen or write would appear
            // before its absence is checked.
            patienter(50);
            EXPECT_EQ(dialogue<QDialog>("confirmationVente"), nullptr);
            EXPECT_EQ(fen->courant(), e) << "no print screen";
            EXPECT_EQ(compterVentes("SELECT COUNT(*) FROM ventes WHERE status <> '3'"), ventes);
            EXPECT_EQ(compterVentes("SELECT COUNT(*) FROM journaliers"), journaux);
            EXPECT_EQ(compterVentes("SELECT COUNT(*) FROM clients"), clients);
            EXPECT_EQ(e->ventes().size(), 1) << "the cart is still open";
            EXPECT_EQ(trouver<QLineEdit>(e, champ)->text(), c.texte);
        }
    }
}

// "Qté": a quantity that does not read adds nothing to the cart and says why; the field keeps it.
TEST_F(SaisieCaisse, AQuantityThatDoesNotReadAddsNothing)
{
    auto* e = new CaisseScreen;
    fen->nav->push(e);
    attendreQue([e] { return !e->occupe(); });
    // "2,5" has to stay last: it is accepted and fills the cart, after which the check for an
    // empty table would fail for any refused text. It also covers the comma as decimal sign.
    for (const char* q : {"inf", "nan", "1e308", "-5", "0", "2,5"}) {
        SCOPED_TRACE(q);
        saisir(e, "champQuantite", q);
        auto* r = trouver<QLineEdit>(e, "champRecherche");
        QTest::keyClicks(r, "30000001");
        QTest::keyClick(r, Qt::Key_Return);
        // The parser decides which outcome is expected. A text that wrongly read as a number would
        // still fail, as the cart must then hold exactly 2.5.
        const nombres::Saisie lu = CaisseService::quantiteSaisie(q);
        if (lu) {
            ASSERT_TRUE(attendreQue([&] { return e->ventes().size() == 1 && !e->occupe(); }));
            EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM ventes WHERE status = '3'").toDouble(), 2.5);
            continue;
        }
        EXPECT_TRUE(attendreQue([&] { return fen->aAffiche(QStringLiteral("Qté : ") + lu.erreur); })) << fen->messages().join('|').toStdString();
        patienter(50);
        // Counts rows of every status, open cart included, since not even a cart line may be
        // written.
        EXPECT_EQ(compterVentes("SELECT COUNT(*) FROM ventes"), 0);
        EXPECT_EQ(trouver<QLineEdit>(e, "champQuantite")->text(), q);
    }
}

// Sets up a signed-in user working in USD, a navigator and the demo server, for both the
// checkout's sheet and the mobile-money screen.
class SaisiePaiement : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        // The user's id U7 is also the facture value given to the cart lines below; that is how
        // the checkout finds them as this user's open cart.
        for (auto [k, v] : QList<QPair<QString, QString>>{{"id", "U7"}, {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Awa"}, {"email", "awa@b.cd"},
                                                            {"devise", "USD"}, {"taux", "2500"}, {"secteur", "PHARMACIE"}})
            prefs().setString(k, v);
        Horloge::fixer(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)));
        nav = navigateurAffiche();
        // Keeps the requests received, which the mobile-money test counts and reads back.
        serveur().garderRequetes(200);
        // Shortens the gateway's intervals so the tests do not wait for the normal ones. The
        // setting is static and outlives the test, which is why TearDown puts 5000 and 1000 back.
        PasserelleMobileMoney::setCadences(30, 30);
    }
    void TearDown() override
    {
        PasserelleMobileMoney::setCadences(5000, 1000);
        supprimerDialoguesOuverts();
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // The checkout over a cart of 2 000 USD, with its sheet open.
    FeuillePaiement* feuille(AppercuVentes*& e)
    {
        Horloge::avancer(1000);
        // The line is written straight to the table, with a numbered iu so that no two lines of a
        // test share one.
        bdd().insert("ventes", {{"produit", "Savon"}, {"qte", 1}, {"pv", 2000}, {"tot_pv", 2000}, {"remise", 0}, {"tva", 0}, {"devise", "USD"},
                                {"status", "3"}, {"facture", "U7"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", QString("L%1").arg(++_lignes)},
                                {"barcode", "B1"}});
        // The screen is created by its registered name, as a base type, hence the cast back.
        e = qobject_cast<AppercuVentes*>(creerEcranDisponible("AppercuVentes"));
        nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->chargementTermine(); }));
        cliquer(e, "Terminer");
        // The sheet opens some time after the click, so its pointer is awaited before it is
        // returned.
        EXPECT_TRUE(attendreQue([e] { return e->feuille() != nullptr; }));
        return e->feuille();
    }
    int _lignes = 0;
    std::unique_ptr<Navigateur> nav;
};

// "Montant payé" and "Remise" of the checkout's sheet: a refusal shows its reason (under the
// amount, or as a message for the discount), records nothing and keeps the sheet and its text.
TEST_F(SaisiePaiement, TheCheckoutRecordsOnlyAnAmountPaidAndADiscountThatRead)
{
    for (const char* champ : {"montantPaye", "remise"}) {
        for (const SaisieTypee& c : saisiesArgent()) {
            SCOPED_TRACE(std::string(champ) + " « " + c.texte + " »");
            while (nav->profondeur() > 1) nav->pop();
            for (BarreMessage* b : BarreMessage::visibles(nav->window())) b->hide();
            AppercuVentes* e = nullptr;
            FeuillePaiement* f = feuille(e);
            // Stops here if the sheet did not open, as all that follows uses the pointer.
            ASSERT_NE(f, nullptr);
            const int ventes = compterVentes("SELECT COUNT(*) FROM ventes WHERE status <> '3'");
            const int clients = compterVentes("SELECT COUNT(*) FROM clients");
            const bool montant = QString(champ) == "montantPaye";
            saisir(f, "client", "Mama Lea");
            saisir(f, "telephone", "0990000001");
            // When the discount is the field under test, the full 2 000 is paid, so that a refusal
            // can only come from the discount.
            saisir(f, "montantPaye", montant ? c.texte : "2000");
            if (!montant) saisir(f, "remise", c.texte);
            cliquer(f, "Enregistrer");
            if (c.accepte) {
                ASSERT_TRUE(attendreQue([&] { return nav->nomCourant() == "ImprimerScreen"; })) << BarreMessage::textesVisibles(nav->window()).join('|').toStdString();
                const QString facture = prefs().texte("facture");
                if (montant)
                    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT montant_paye FROM clients WHERE client = 'Mama Lea' ORDER BY id DESC").toDouble(),
                                     c.valeur);
                else
                    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT remise FROM ventes WHERE facture = ? AND produit = 'Remise'", {facture}).toDouble(),
                                     c.valeur);
                // Without this, the next case would find the same customer already there, and
                // montant_paye might not stand for its payment alone.
                bdd().execute("DELETE FROM clients");
                continue;
            }
            // The sheet works in USD, so the reason is asked for that currency and not for FC as
            // at the till.
            const QString erreur = nombres::lireSaisieMontant(c.texte, "USD").erreur;
            ASSERT_FALSE(erreur.isEmpty());
            if (montant)
                EXPECT_TRUE(attendreQue([&] { return f->erreurMontant() == erreur; })) << f->erreurMontant().toStdString();
            else
                EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(nav->window()).contains(QStringLiteral("Remise : ") + erreur); }));
            patienter(50);
            EXPECT_EQ(nav->nomCourant(), "AppercuVentes");
            // Compares pointers: it must be the same sheet, not one closed and opened again.
            EXPECT_EQ(e->feuille(), f) << "the sheet stays open";
            EXPECT_EQ(compterVentes("SELECT COUNT(*) FROM ventes WHERE status <> '3'"), ventes);
            EXPECT_EQ(compterVentes("SELECT COUNT(*) FROM clients"), clients);
            EXPECT_EQ(trouver<QLineEdit>(f, champ)->text(), c.texte);
            // A refusal leaves the cart line open. It is removed here, or the next call to
            // feuille() would add a second one and bring the total to 4 000.
            bdd().execute("DELETE FROM ventes WHERE status = '3'");
        }
    }
}

// The mobile-money screen's amount: a refusal is said in its status line and nothing is sent to
// the gateway; an amount that reads is the one asked of the customer.
TEST_F(SaisiePaiement, TheMobileMoneyScreenAsksOnlyForAnAmountThatReads)
{
    const QString demande = "/qirma/mob/process_payment_tarvixpos.php";
    for (const SaisieTypee& c : saisiesArgent()) {
        SCOPED_TRACE(c.texte);
        ParametresPaiementMobile p;
        p.mode = "MPESA";
        p.client = "Bola";
        p.telephone = "0812345678";
        p.montant = 2000;
        p.remise = "0";
        p.devise = "USD";
        // A coroutine that returns at once, so the screen has a valid step to call and no sale is
        // recorded by this test.
        p.finalisation = []() -> QCoro::Task<> { co_return; };
        auto* m = new PaiementMobileScreen(std::move(p));
        nav->push(m);
        // Requests of earlier accepted cases are still kept, so the check is on the difference and
        // not on the total.
        const int avant = int(serveur().requetesVers(demande).size());
        saisir(m, "montantMobile", c.texte);
        cliquer(m, "confirmerPaiement");
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return int(serveur().requetesVers(demande).size()) == avant + 1; }));
            EXPECT_DOUBLE_EQ(serveur().requetesVers(demande).last().json.value("Amount").toVariant().toDouble(), c.valeur);
        } else {
            const QString attendu = QStringLiteral("Montant invalide : ") + nombres::lireSaisieMontant(c.texte, "USD").erreur;
            // The reason is escaped in the label's text, so the expected one is escaped the same
            // way before the search.
            EXPECT_TRUE(attendreQue([&] { return trouver<QLabel>(m, "messageStatut")->text().contains(attendu.toHtmlEscaped()); }))
                << trouver<QLabel>(m, "messageStatut")->text().toStdString();
            patienter(50);
            EXPECT_EQ(int(serveur().requetesVers(demande).size()), avant);
            EXPECT_EQ(trouver<QLineEdit>(m, "montantMobile")->text(), c.texte);
        }
        // Stops the gateway before the screen is popped, so that nothing it still has running
        // reaches into the next case's request count.
        m->passerelle().arreter();
        nav->pop();
    }
}
}
