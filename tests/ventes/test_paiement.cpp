// The checkout's payment sheet driven as the cashier uses it, and the mobile-money screen it
// hands a network payment to.
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/navigateur.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_appercu_ventes.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/appercu_ventes.h"
#include "ventes/paiement_mobile_screen.h"
#include "ventes/paiement_sheet.h"
#include <QComboBox>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Takes a sale from its cart row in the database to its recording, through the checkout, its
// payment sheet and, for a network payment, the mobile-money screen. panier() sets the sector and
// writes the row, then feuille() opens the checkout and returns its sheet; that order matters
// because the screen loads the cart when it opens. The cases work the sheet by widget names and
// judge the result from its messages, the current screen, the ventes and clients tables and the
// requests the demo server received.
class Paiement : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"id", "U7"}, {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Awa"}, {"email", "awa@b.cd"},
                                                            {"devise", "USD"}, {"taux", "2500"}})
            prefs().setString(k, v);
        nav = navigateurAffiche();
        // Waits of 30 ms let a case go through several gateway checks quickly. The setting is
        // static and outlives the fixture, so TearDown puts the usual 5000 and 1000 back.
        PaiementMobileScreen::setCadences(30, 30);
    }
    void TearDown() override
    {
        PaiementMobileScreen::setCadences(5000, 1000);
        supprimerDialoguesOuverts();
        nav.reset();
        ZoltTest::TearDown();
    }
    // Status '3' with the user's id U7 as invoice marks a row still in the cart. The quantity is
    // 1, so the unit price is also the total. Each call adds a row, so a case that needs a second
    // cart empties ventes first.
    void panier(const QString& secteur, double total, const QString& devise = "USD")
    {
        prefs().setString("secteur", secteur);
        bdd().insert("ventes", {{"produit", "Savon"}, {"qte", 1}, {"pv", total}, {"tot_pv", total}, {"remise", 0}, {"tva", 0}, {"devise", devise},
                                {"status", "3"}, {"facture", "U7"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "L1"}, {"barcode", "B1"}});
    }
    // Hands the checkout back through e and returns its sheet. Loading must be over before
    // "Terminer" is clicked. The waits use EXPECT because a fatal gtest assertion cannot be used
    // in a function that returns a value, so the sheet may be null after a failed wait.
    FeuillePaiement* feuille(AppercuVentes*& e)
    {
        e = qobject_cast<AppercuVentes*>(creerEcranDisponible("AppercuVentes"));
        nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return e->chargementTermine(); }));
        cliquer(e, "Terminer");
        EXPECT_TRUE(attendreQue([e] { return e->feuille() != nullptr; }));
        return e->feuille();
    }
    // A widget that was never built counts as hidden. Visibility is judged relative to dans, so it
    // does not depend on the window itself being shown.
    static bool visible(QWidget* dans, const QString& nom)
    {
        QWidget* w = trouver(dans, nom);
        return w && w->isVisibleTo(dans);
    }
    std::unique_ptr<Navigateur> nav;
};

TEST_F(Paiement, MandatoryFieldsFollowTheAmountReceived)
{
    AppercuVentes* e = nullptr;
    {
        panier("FAST-FOOD", 50);
        FeuillePaiement* f = feuille(e);
        EXPECT_EQ(trouver(f, "montantPaye"), nullptr);   // no amount field outside the two groups
        cliquer(f, "Enregistrer");
        EXPECT_TRUE(attendreQue([&] {
            const QString t = BarreMessage::textesVisibles(e).join("|");
            return t.contains("Le nom du client est obligatoire.") && t.contains("Le numéro de téléphone est obligatoire.");
        }));
        saisir(f, "client", "Ngoy");
        // With no amount field the sale is taken as paid in full: the cart's 50 becomes "50.00"
        // and is not counted as lower.
        EXPECT_EQ(e->saisie().montant, "50.00");
        EXPECT_FALSE(f->getIsMontantInferieur());
        nav->pop();
    }
    {
        // Without this the first block's row would still be in the cart and the total would be 150
        // instead of 100.
        bdd().execute("DELETE FROM ventes");
        panier("PHARMACIE", 100);
        FeuillePaiement* f = feuille(e);
        cliquer(f, "Enregistrer");
        EXPECT_TRUE(attendreQue([&] { return f->erreurMontant() == "Montant payé est obligatoire."; }));
        EXPECT_TRUE(visible(f, "erreurMontant"));
        // No row has left status '3', so the refusal came before anything was recorded.
        EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE status <> '3'").first().value("n").toInt(), 0);
        // 99.999 against 100: both truncated to cents, the amount is lower.
        saisir(f, "montantPaye", "99.999");
        // Rounding would turn 99.999 into 100.00 and pass the sale as fully paid; truncation gives
        // 99.99, one cent short.
        EXPECT_TRUE(f->getIsMontantInferieur());
        EXPECT_FALSE(f->montantCouvert());
    }
}

TEST_F(Paiement, WithCreditSwitchedOffTheOnlyButtonWaitsForTheWholeAmount)
{
    // With this setting at "oui" the PHARMACIE sheet has no "Ignorer", and "Enregistrer" stays
    // hidden at 40 and appears at 100.
    prefs().setString("ventes_credit_actif", "oui");
    AppercuVentes* e = nullptr;
    panier("PHARMACIE", 100);
    FeuillePaiement* f = feuille(e);
    EXPECT_FALSE(visible(f, "Ignorer"));
    saisir(f, "montantPaye", "40");
    EXPECT_FALSE(visible(f, "Enregistrer"));
    saisir(f, "montantPaye", "100");
    EXPECT_TRUE(visible(f, "Enregistrer"));
    nav->pop();
    bdd().execute("DELETE FROM ventes");
    // For this sector neither button is shown, even once the whole amount is entered.
    panier("HOPITAL", 100);
    f = feuille(e);
    saisir(f, "montantPaye", "100");
    EXPECT_FALSE(visible(f, "Enregistrer"));
    EXPECT_FALSE(visible(f, "Ignorer"));
}

TEST_F(Paiement, APercentageDiscountIsWrittenInTheCartCurrency)
{
    AppercuVentes* e = nullptr;
    // The cart is in FC while the account's currency is USD, so the FC expected below can only
    // follow the cart.
    panier("PME", 200, "FC");
    FeuillePaiement* f = feuille(e);
    cliquer(f, "remisePourcent");
    auto* d = trouverPartout<QDialog>("dialogueRemisePourcent");
    ASSERT_NE(d, nullptr);
    saisir(d, "pourcentage", "10");
    // 10 % of 200 is 20. The dialog displays it with a comma, whereas the sheet's field receives
    // it with a dot.
    EXPECT_EQ(trouver<QLabel>(d, "remiseCalculee")->text(), "Remise: 20,00");
    cliquer(d, "Appliquer");
    EXPECT_EQ(trouver<QLineEdit>(f, "remise")->text(), "20.00");
    EXPECT_EQ(trouver<QComboBox>(f, "deviseRemise")->currentText(), "FC");
    // The narrow no-break space used in formatted amounts is removed so that the text compares
    // with plain characters; 200 less 20 leaves 180.
    EXPECT_EQ(f->texteTotalApresRemise().remove(QChar(0x202F)), "Total après remise : 180,00 FC");
}

TEST_F(Paiement, RecordingOpensThePrintScreenOverTheCheckout)
{
    AppercuVentes* e = nullptr;
    panier("PHARMACIE", 100);
    FeuillePaiement* f = feuille(e);
    // Screenshots are taken only when the variable names a folder. The window then returns to its
    // wide size so that the rest of the case runs the same either way.
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) {
        for (QSize taille : {QSize(1366, 800), QSize(420, 800)}) {
            nav->window()->resize(taille);
            QCoreApplication::processEvents();
            nav->window()->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + QString("/paiement_%1.png").arg(taille.width()));
        }
        nav->window()->resize(1366, 800);
    }
    saisir(f, "client", "Mama Lea");
    saisir(f, "telephone", "0990000001");
    saisir(f, "montantPaye", "100");
    cliquer(f, "Enregistrer");
    EXPECT_TRUE(attendreQue([&] { return nav->nomCourant() == "ImprimerScreen"; }));
    EXPECT_EQ(nav->profondeur(), 3);   // first screen, checkout, print screen
    EXPECT_EQ(prefs().texte("client"), "Mama Lea");
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE status = '0' AND client = 'Mama Lea'").first().value("n").toInt(), 1);
}

TEST_F(Paiement, IgnoreRecordsThePaidCartWithoutDetails)
{
    AppercuVentes* e = nullptr;
    panier("PHARMACIE", 100);
    FeuillePaiement* f = feuille(e);
    // Only the name is typed: "Ignorer" goes through without the amount that "Enregistrer" demands
    // in this sector.
    saisir(f, "client", "Nouveau");
    cliquer(f, "Ignorer");
    EXPECT_TRUE(attendreQue([&] { return nav->nomCourant() == "ImprimerScreen"; }));
    const auto l = bdd().rawQuery("SELECT status, client, facture FROM ventes").first();
    EXPECT_EQ(l.value("status").toString(), "0");
    EXPECT_EQ(l.value("client").toString(), "Nouveau");
    // The row gives up the user's id it carried in the cart for the invoice number kept in the
    // preferences.
    EXPECT_EQ(l.value("facture").toString(), prefs().texte("facture"));
    const auto c = bdd().rawQuery("SELECT montant, status_commande FROM clients WHERE client = 'Nouveau'");
    ASSERT_EQ(c.size(), 1);
    // A customer row is created for the typed name, and it is already closed since the sale counts
    // as paid.
    EXPECT_EQ(c.first().value("status_commande").toString(), "clos");
}

TEST(PaiementMobileNumero, KeepsTheLastNineCharacters)
{
    // The last nine characters follow the prefix 243, which drops the leading 0 here. A shorter
    // number is kept whole, and spaces count as characters: "81 234 56 78" keeps "234 56 78".
    EXPECT_EQ(PaiementMobileScreen::numeroEnvoye("0812345678"), "243812345678");
    EXPECT_EQ(PaiementMobileScreen::numeroEnvoye("812345678"), "243812345678");
    EXPECT_EQ(PaiementMobileScreen::numeroEnvoye("12345"), "24312345");
    EXPECT_EQ(PaiementMobileScreen::numeroEnvoye("81 234 56 78"), "243234 56 78");
    EXPECT_EQ(PaiementMobileScreen::couleurReseau("Orange Money"), "#FF6600");
    // An unknown network gets a default colour rather than an empty one.
    EXPECT_EQ(PaiementMobileScreen::couleurReseau("autre"), "#2196F3");
}

// A mobile-money mode leaves the sheet for the payment screen; the sale is recorded only once
// the gateway confirms, then the print screen takes the payment screen's place.
TEST_F(Paiement, AMobileMoneySaleIsRecordedOnceTheGatewayConfirms)
{
    // The gateway confirms at the third check, which is why exactly three status requests are
    // expected at the end.
    demo::definirVerificationsAvantConfirmation(serveur(), 3);
    AppercuVentes* e = nullptr;
    panier("PME", 40);
    FeuillePaiement* f = feuille(e);
    saisir(f, "client", "Bola");
    // saisie() gives access to the checkout's own entry, so the mode set here is the one the sheet
    // uses when "Enregistrer" is clicked.
    e->saisie().modePaiement = "Orange Money";
    cliquer(f, "Enregistrer");
    ASSERT_TRUE(attendreQue([&] { return nav->nomCourant() == "PaiementMobileScreen"; }));
    auto* m = qobject_cast<PaiementMobileScreen*>(nav->courant());
    EXPECT_EQ(trouver<QLineEdit>(m, "montantMobile")->text(), "40.00");
    EXPECT_TRUE(trouver<QLineEdit>(m, "montantMobile")->isReadOnly());   // the sale is saved at its own amount
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) {
        for (QSize taille : {QSize(1366, 800), QSize(420, 800)}) {
            nav->window()->resize(taille);
            QCoreApplication::processEvents();
            nav->window()->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + QString("/mobile_%1.png").arg(taille.width()));
        }
        nav->window()->resize(1366, 800);
    }
    // No phone was typed on the sheet, so this first click must be refused on the spot; the single
    // payment request counted below shows that it sent nothing.
    cliquer(m, "confirmerPaiement");
    EXPECT_TRUE(attendreQue([&] { return m->message() == "Veuillez remplir tous les champs obligatoires"; }));
    saisir(m, "numeroMobile", "0812345678");
    cliquer(m, "confirmerPaiement");
    // The message after the wait is read only if the wait fails, while m is still the current
    // screen. After a success the print screen has replaced it, and m must not be used any more.
    EXPECT_TRUE(attendreQue([&] { return nav->nomCourant() == "ImprimerScreen"; }, 10000)) << m->message().toStdString();
    const auto req = serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php");
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req.first().json.value("Telephone").toString(), "243812345678");
    EXPECT_EQ(req.first().json.value("CurrencyCode").toString(), "USD");
    EXPECT_DOUBLE_EQ(req.first().json.value("Amount").toDouble(), 40);
    EXPECT_EQ(serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php").size(), 3);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE status = '0' AND mode_paiement = 'Orange Money'").first().value("n").toInt(), 1);
}

TEST_F(Paiement, ARefusedOrFailedPaymentKeepsTheCashierOnTheScreen)
{
    ParametresPaiementMobile p;
    p.mode = "MPESA";
    p.client = "Bola";
    p.telephone = "0812345678";
    p.montant = 10;
    p.devise = "USD";
    // Set only if the recording runs. It is shared by both cases and checked once after them, so
    // either one recording a sale would fail the test.
    bool finalise = false;
    p.finalisation = [&finalise]() -> QCoro::Task<> {
        finalise = true;
        co_return;
    };
    struct Cas {
        const char* nom;
        std::function<void()> regler;
        const char* statut;
        const char* message;
    };
    // The first payment is turned down when it is requested: the screen shows the gateway's reason
    // and its status is "envoi". The second ends in "echec", with the message for a customer's
    // refusal.
    const QList<Cas> cas{
        {"refus", [this] { demo::refuserPaiements(serveur(), "Solde insuffisant"); }, "envoi", "Solde insuffisant"},
        {"échec", [this] { demo::refuserPaiements(serveur(), ""); demo::definirVerificationsAvantConfirmation(serveur(), -2); }, "echec",
         "Le client a refusé le paiement"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        c.regler();
        auto* m = new PaiementMobileScreen(p);
        nav->push(m);
        cliquer(m, "confirmerPaiement");
        // Waiting for the screen to be idle as well keeps the pop below from closing it while a
        // request is still running.
        EXPECT_TRUE(attendreQue([&] { return m->statut() == c.statut && !m->occupe(); })) << m->statut().toStdString();
        EXPECT_EQ(m->message(), c.message);
        EXPECT_EQ(nav->courant(), m);
        nav->pop();
    }
    EXPECT_FALSE(finalise);
}
}
