// The mobile-money collection page of the subscription sector over the shared gateway exchange,
// against the demo server's gateway, and the subscribers' payer paying through it.
#include "abonnes/abonnes_service_screen.h"
#include "abonnes/api_abonnes.h"
#include "abonnes/imprimer_prestation_abonne.h"
#include "paiement_mobile/paiement_mobile_abonne.h"
#include "capture_console.h"
#include "components/registre_ecrans.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "scripts_appercu_ventes.h"
#include "serveur_demo.h"
#include "services/passerelle_mobile_money.h"
#include <QDialog>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Checks the mobile-money payment from its plain rules up to a recorded sale. The first test
// covers number, currency and colour rules without a window; the page tests then drive the payment
// page against the demo server, and the last ones start from the subscribers' payer, locally and
// online. A payment sends one request, then asks about its reference at a set pace until it is
// paid, fails or the countdown ends. The fixtures shorten that pace, which is shared by the whole
// process, and put it back afterwards. The server setters used in a test decide how the gateway
// answers.
TEST(PasserelleMobileMoneyRegles, NumberCurrencyAndColours)
{
    // The number sent is 243 followed by the last nine characters typed: 0812345678 loses its
    // leading 0 and becomes 243812345678. Shorter input is kept whole, and an empty field gives
    // the bare prefix. Blanks count as characters, so "81 234 56 78" keeps "234 56 78".
    const QList<std::pair<QString, QString>> numeros{
        {"0812345678", "243812345678"}, {"812345678", "243812345678"}, {"12345678", "24312345678"}, {"81 234 56 78", "243234 56 78"}, {"", "243"}};
    for (const auto& [saisi, envoye] : numeros) EXPECT_EQ(PasserelleMobileMoney::numeroEnvoye(saisi), envoye) << saisi.toStdString();
    // The application writes FC while the gateway expects the ISO code CDF; USD is the same on
    // both sides.
    EXPECT_EQ(PasserelleMobileMoney::codeDevise("FC"), "CDF");
    EXPECT_EQ(PasserelleMobileMoney::codeDevise("USD"), "USD");
    const QList<std::pair<QString, QString>> reseaux{
        {"MPESA", "#00A65A"}, {"Orange Money", "#FF6600"}, {"Airtel Money", "#E50F19"}, {"AfriMoney", "#9F0588"}, {"Cash", "#2196F3"}};
    for (const auto& [mode, couleur] : reseaux) EXPECT_EQ(PasserelleMobileMoney::couleurReseau(mode), couleur) << mode.toStdString();
    struct Statut {
        const char* cle;
        bool occupe;
        const char* couleur;
        const char* icone;
    };
    // Look depends on the state and on whether an exchange is running: "envoi" is blue without an
    // icon while busy, but red with "cancel" once it has stopped, since sending then ended without
    // success. The time-out shares the neutral grey of "idle" and differs by its icon, because the
    // outcome is unknown, not failed.
    const QList<Statut> statuts{{"idle", false, "#546E7A", ""},          {"envoi", true, "#1565C0", ""},
                                {"envoi", false, "#C62828", "cancel"},   {"pin", true, "#EF6C00", ""},
                                {"reseau", false, "#C62828", "cancel"},  {"succes", true, "#2E7D32", "check_circle"},
                                {"echec", false, "#C62828", "cancel"},   {"delai", false, "#546E7A", "timer_off"}};
    for (const Statut& s : statuts) {
        SCOPED_TRACE(std::string(s.cle) + (s.occupe ? " occupé" : ""));
        EXPECT_EQ(PasserelleMobileMoney::couleurStatut(s.cle, s.occupe), s.couleur);
        EXPECT_EQ(PasserelleMobileMoney::iconeStatut(s.cle, s.occupe), s.icone);
    }
}

// Opens the payment page alone, over an empty screen, and keeps its outcome where a test can read
// it after the page has gone.
class PageMobile : public AvecFenetre {
protected:
    void SetUp() override
    {
        AvecFenetre::SetUp();
        // The name and e-mail set here come back in the request that the confirmed-payment test
        // inspects.
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"email", "lubo@zolt.cd"}, {"devise", "FC"}, {"role", "Admin"}});
        f = std::make_unique<Fenetre>(1366, 800);
        // The screen the page is opened from.
        f->nav->push(new QWidget);
        // First the pause between status checks, then the length of one countdown second, both in
        // milliseconds. The 60-step countdown thus lasts 60 × 30 = 1800 ms instead of a minute.
        PasserelleMobileMoney::setCadences(30, 30);
    }
    void TearDown() override
    {
        // The pace is static and would otherwise leak into tests that run later in the same
        // process. These values mean a check every 5 s and a real second per step.
        PasserelleMobileMoney::setCadences(5000, 1000);
        AvecFenetre::TearDown();
    }
    // Opens the page through its waiting entry; the result lands in `resultat` when it closes.
    PaiementMobileAbonne* ouvrir(double montant, const QString& devise, const QString& telephone = "0812345678", bool verrouille = false)
    {
        ParametresPaiementMobileAbonne p;
        p.modePaiement = "Orange Money";
        p.nomClient = "Mwamba";
        p.telephone = telephone;
        p.montant = montant;
        p.devise = devise;
        p.libelle = "Paiement abonnement";
        p.verrouille = verrouille;
        // The page may outlive the test (closed with the window): its end lands in a state of
        // its own.
        etat = std::make_shared<Etat>();
        // The coroutine captures nothing and takes its data as parameters by value: they live in
        // its frame, while captures would vanish with the temporary lambda at the first
        // suspension.
        executerEnBoucle(
            [](QWidget* depuis, ParametresPaiementMobileAbonne p, std::shared_ptr<Etat> e) -> QCoro::Task<> {
                auto r = co_await PaiementMobileAbonne::ouvrir(depuis, p);
                // The result is stored before the closed flag is raised, so whoever waits for
                // ferme() can read resultat() at once.
                e->resultat = r;
                e->ferme = true;
            }(f->nav->courant(), p, etat),
            [](std::exception_ptr) {});
        PaiementMobileAbonne* page = nullptr;
        // EXPECT is used because ASSERT cannot return from a function that yields a value; a page
        // that never came gives null.
        EXPECT_TRUE(attendreQue([&] { return (page = qobject_cast<PaiementMobileAbonne*>(f->courant())) != nullptr; }));
        QCoreApplication::processEvents();
        return page;
    }
    QLabel* reste(PaiementMobileAbonne* p) { return trouver<QLabel>(p, "resteAPayer"); }
    struct Etat {
        // Left empty when the page closes without a confirmed payment, which is how callers tell
        // leaving from paying.
        std::optional<PaiementMobileConfirme> resultat;
        bool ferme = false;
    };
    // Created up front so that ferme() and resultat() can be called before the first opening.
    std::shared_ptr<Etat> etat = std::make_shared<Etat>();
    bool ferme() const { return etat->ferme; }
    const std::optional<PaiementMobileConfirme>& resultat() const { return etat->resultat; }
};

TEST_F(PageMobile, TheRemainingLineFollowsTheAmountAndTheCurrency)
{
    auto* p = ouvrir(12.5, "USD");
    // The field is filled with the full amount due, with two decimals and a point, so nothing
    // remains to pay at first.
    EXPECT_EQ(trouver<QLineEdit>(p, "montantMobile")->text(), "12.50");
    EXPECT_EQ(p->resteTexte(), "Reste à payer: 0.00 USD");
    EXPECT_TRUE(reste(p)->styleSheet().contains("#2E7D32"));
    // The full wait is displayed before anything has been sent.
    EXPECT_EQ(trouver<QLabel>(p, "compteARebours")->text(), "60 s");
    struct Cas {
        const char* tape;
        const char* ligne;
        const char* couleur;
    };
    // The line shows due minus typed: 12.50 - 10 = 2.50 in orange, 12.50 - 15 = -2.50 in red, and
    // green is kept for exactly zero. Empty or unreadable text counts as 0, so the whole 12.50
    // remains.
    for (const Cas& c : QList<Cas>{{"10", "Reste à payer: 2.50 USD", "#EF6C00"}, {"15", "Reste à payer: -2.50 USD", "#C62828"},
                                   {"", "Reste à payer: 12.50 USD", "#EF6C00"}, {"abc", "Reste à payer: 12.50 USD", "#EF6C00"}}) {
        SCOPED_TRACE(c.tape);
        saisir(p, "montantMobile", c.tape);
        EXPECT_EQ(p->resteTexte(), c.ligne);
        EXPECT_TRUE(reste(p)->styleSheet().contains(c.couleur));
    }
    // The list holds FC, USD and the caller's currency, without repeats.
    auto* devises = trouver<QComboBox>(p, "deviseMobile");
    ASSERT_EQ(devises->count(), 2);
    EXPECT_EQ(devises->itemText(0), "FC");
    // Popping the page from the navigator must end the waiting call too, with no result, just like
    // leaving by a button.
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return ferme(); }));
    EXPECT_FALSE(resultat().has_value());
    // EUR is neither of the two fixed currencies, so it is appended as a third entry.
    auto* euros = ouvrir(7, "EUR");
    ASSERT_EQ(trouver<QComboBox>(euros, "deviseMobile")->count(), 3);
    EXPECT_EQ(trouver<QComboBox>(euros, "deviseMobile")->itemText(2), "EUR");
}

TEST_F(PageMobile, PickingTheOtherCurrencyConvertsAtTheRate)
{
    // An empty or unreadable rate falls back to 2800, hence 10 × 2800 = 28000.00 in three cases; a
    // valid 2500 gives 25000.00.
    for (const auto& [taux, attendu] : QList<std::pair<const char*, const char*>>{{"2800", "28000.00"}, {"", "28000.00"}, {"abc", "28000.00"}, {"2500", "25000.00"}}) {
        SCOPED_TRACE(taux);
        // Set before the page is opened, so that the page sees this rate from the start.
        prefs().setString("taux", taux);
        auto* p = ouvrir(10, "USD");
        saisir(p, "montantMobile", "10.00");
        choisir(p, "deviseMobile", "FC");
        EXPECT_EQ(trouver<QLineEdit>(p, "montantMobile")->text(), attendu);
        // The amount due is converted along with the typed one. If the field alone changed, the
        // line would compare 28000 FC with 10 and show a large overpayment.
        EXPECT_EQ(p->resteTexte(), "Reste à payer: 0.00 FC");
        EXPECT_EQ(p->selectedDevise(), "FC");
        f->nav->pop();
        ASSERT_TRUE(attendreQue([&] { return ferme(); }));
    }
}

TEST_F(PageMobile, BadInputIsRefusedBeforeAnythingIsSent)
{
    struct Cas {
        const char* numero;
        const char* montant;
        const char* message;
    };
    auto* p = ouvrir(10, "FC", "");
    // The first case lacks the number and gets the message for missing fields; the others have a
    // number and fail on the amount, whether zero, negative or not a number.
    for (const Cas& c : QList<Cas>{{"", "10", "Veuillez remplir tous les champs obligatoires"},
                                   {"0812345678", "0", "Montant invalide"},
                                   {"0812345678", "-5", "Montant invalide"},
                                   {"0812345678", "dix", "Montant invalide"}}) {
        SCOPED_TRACE(std::string(c.numero) + " / " + c.montant);
        saisir(p, "numeroMobile", c.numero);
        saisir(p, "montantMobile", c.montant);
        cliquer(p, "confirmerPaiement");
        // The page's words first; the reader's reason for an amount may follow them.
        EXPECT_TRUE(trouver<QLabel>(p, "messageStatut")->text().startsWith(QString::fromUtf8(c.message))) << trouver<QLabel>(p, "messageStatut")->text().toStdString();
        // The refused text stays as typed and the button stays active, so the user can correct it
        // and try again.
        EXPECT_EQ(trouver<QLineEdit>(p, "montantMobile")->text(), c.montant);
        EXPECT_TRUE(trouver<QPushButton>(p, "confirmerPaiement")->isEnabled());
    }
    // Checked after all four cases: validation comes before the network, and no payment request
    // may have left.
    EXPECT_TRUE(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").isEmpty());
}

// The page sends what the gateway expects, follows the reference until it is paid, then closes
// with the confirmed amount, currency and reference.
TEST_F(PageMobile, AConfirmedPaymentClosesThePageWithWhatWasPaid)
{
    // The demo gateway answers "paid" at the third check, which gives the three status requests
    // counted below.
    demo::definirVerificationsAvantConfirmation(serveur(), 3);
    // The product code is built from the clock: FS followed by 2025 03 07 09 15 04. A fixed time
    // makes it comparable.
    Horloge::fixer(QDateTime(QDate(2025, 3, 7), QTime(9, 15, 4)));
    auto* p = ouvrir(12000, "FC", "0812345678", true);
    // The last argument of ouvrir locks the page: amount and currency were settled by the caller
    // and can no longer be edited.
    EXPECT_TRUE(trouver<QLineEdit>(p, "montantMobile")->isReadOnly());
    EXPECT_FALSE(trouver<QComboBox>(p, "deviseMobile")->isEnabled());
    // Must exist before the click, since the reference is written to the console during the
    // exchange.
    CaptureConsole console;
    cliquer(p, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return ferme(); }, 10000));
    Horloge::liberer();
    ASSERT_TRUE(resultat().has_value());
    EXPECT_DOUBLE_EQ(resultat()->montant, 12000);
    EXPECT_EQ(resultat()->devise, "FC");
    const auto req = serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php");
    // One confirmation click makes one payment request; the follow-up goes to the other address.
    ASSERT_EQ(req.size(), 1);
    const QJsonObject o = req.first().json;
    EXPECT_EQ(o.value("Telephone").toString(), "243812345678");
    EXPECT_EQ(o.value("CurrencyCode").toString(), "CDF");
    EXPECT_EQ(o.value("PayType").toString(), "1");
    EXPECT_EQ(o.value("produit").toString(), "FS20250307091504");
    EXPECT_DOUBLE_EQ(o.value("montantTotal").toDouble(), 12000);
    EXPECT_DOUBLE_EQ(o.value("montantPaye").toDouble(), 12000);
    EXPECT_EQ(o.value("email").toString(), "lubo@zolt.cd");
    EXPECT_EQ(o.value("nomClient").toString(), "Mwamba");
    EXPECT_EQ(o.value("user").toString(), "Lubo");
    // With -1 as default, a missing field would fail the check; the 0 must really have been sent.
    EXPECT_EQ(o.value("soldeLivraison").toInt(-1), 0);
    // QJsonObject sorts its keys, so "Amount" comes first and its quote stands right after the
    // opening brace, at position 1. A missing key would give -1.
    EXPECT_EQ(QJsonDocument(o).toJson(QJsonDocument::Compact).indexOf("\"Amount\""), 1);
    const auto statuts = serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php");
    ASSERT_EQ(statuts.size(), 3);
    // The reference handed to the caller is the one the checks asked about, so a receipt or a
    // later search can rely on it.
    EXPECT_EQ(resultat()->transactionId, statuts.first().champ("transactionId"));
    EXPECT_FALSE(resultat()->transactionId.isEmpty());
    EXPECT_TRUE(console.texte().contains(resultat()->transactionId));
}

TEST_F(PageMobile, ARefusalOrAFailureKeepsThePageOpen)
{
    // Each case carries the function that sets up the server, because the two failures arise at
    // different stages: the first when the payment is requested, the second when its status is
    // checked.
    struct Cas {
        const char* nom;
        std::function<void()> regler;
        const char* message;
    };
    // The second case first clears the refusal left by the first with an empty message, otherwise
    // the request would never reach the status check. The value -2 then makes the check report a
    // failure.
    const QList<Cas> cas{
        {"refus", [this] { demo::refuserPaiements(serveur(), "Solde insuffisant"); }, "Solde insuffisant"},
        {"échec", [this] { demo::refuserPaiements(serveur(), ""); demo::definirVerificationsAvantConfirmation(serveur(), -2); },
         "Le client a refusé le paiement"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        c.regler();
        auto* p = ouvrir(10, "USD");
        cliquer(p, "confirmerPaiement");
        // Not being busy is also true before the exchange starts; excluding "idle" makes sure that
        // it has run and ended.
        ASSERT_TRUE(attendreQue([&] { return !p->passerelle().occupe() && p->passerelle().statut() != "idle"; }));
        EXPECT_EQ(trouver<QLabel>(p, "messageStatut")->text(), c.message);
        // The page stays on top with the gateway's own reason displayed, so the payer can try
        // again or leave.
        EXPECT_EQ(f->courant(), p);
        EXPECT_FALSE(ferme());
        // Nothing waits any more: leaving asks nothing.
        cliquer(p, "annulerPaiement");
        ASSERT_TRUE(attendreQue([&] { return ferme(); }));
        EXPECT_FALSE(resultat().has_value());
    }
}

// A gateway that never answers paid nor failed: one status request every five countdown
// seconds, then the time-out state with the re-check offered.
TEST_F(PageMobile, AWaitThatRunsOutOffersARecheckOfTheSameReference)
{
    // With 0 the demo gateway keeps answering "pending", which lets the countdown reach its end.
    demo::definirVerificationsAvantConfirmation(serveur(), 0);
    // Checks one every 250 ms: a loaded machine still answers each before the next is due.
    PasserelleMobileMoney::setCadences(250, 50);
    auto* p = ouvrir(10, "USD");
    cliquer(p, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return p->passerelle().statut() == "delai"; }, 20000));
    // The last check may still be on its way: its "still pending" answer leaves the time-out alone.
    ASSERT_TRUE(attendreQue([&] { return !p->passerelle().verificationEnVol(); }));
    EXPECT_EQ(p->passerelle().statut(), "delai");
    EXPECT_EQ(trouver<QLabel>(p, "messageStatut")->text(), "Délai dépassé. Le paiement a peut-être abouti — vérifiez à nouveau.");
    const int verifications = serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php").size();
    // The wait lasts 60 × 50 = 3000 ms, and 3000 / 250 gives 12 checks, as many as 60 s at one per
    // 5 s.
    EXPECT_EQ(verifications, 12);
    EXPECT_TRUE(trouver<QPushButton>(p, "confirmerPaiement")->isEnabled());
    EXPECT_TRUE(trouverAffiche<QPushButton>(p, "verifierANouveau")->isVisible());
    EXPECT_EQ(trouver<QLabel>(p, "compteARebours")->text(), "");
    // Longer than one 250 ms interval, so a check timer left running after the time-out would show
    // up in the count.
    patienter(300);
    EXPECT_EQ(serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php").size(), verifications);

    // The re-check asks about the same reference and sends no new payment request.
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    cliquer(p, "verifierANouveau");
    EXPECT_EQ(trouver<QLabel>(p, "messageStatut")->text(), "Nouvelle vérification en cours…");
    ASSERT_TRUE(attendreQue([&] { return ferme(); }, 10000));
    ASSERT_TRUE(resultat().has_value());
    // Still the single request from the first click: a second one could charge the payer twice.
    EXPECT_EQ(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").size(), 1);
    const auto statuts = serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php");
    // The last check and the returned result carry the same reference, so the wait was resumed and
    // not started afresh.
    EXPECT_EQ(statuts.last().champ("transactionId"), resultat()->transactionId);
}

// A check that answers "still pending" after the wait ran out leaves the time-out and its re-check.
TEST_F(PageMobile, ALatePendingAnswerLeavesTheTimeOut)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 0);
    PasserelleMobileMoney::setCadences(250, 50);
    auto* p = ouvrir(10, "USD");
    // Each status answer takes a second: the check sent at 2.75 s is answered after the 3 s wait.
    demo::Reponse lente = demo::Reponse::json(QJsonObject{{"code", "2"}, {"message", "En attente de validation"}});
    lente.delaiMs = 1000;
    serveur().forcer(QStringLiteral("/qirma/mob/transactionid_tarvixpos.php"), lente);
    cliquer(p, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return p->passerelle().statut() == "delai"; }, 20000));
    // Makes sure the case under test really occurs: the time-out is reached while an answer is
    // still due.
    EXPECT_TRUE(p->passerelle().verificationEnVol());
    ASSERT_TRUE(attendreQue([&] { return !p->passerelle().verificationEnVol(); }));
    // Lifts the forced answer once the late one has arrived, so later requests get the ordinary
    // replies again.
    serveur().nePlusForcer(QStringLiteral("/qirma/mob/transactionid_tarvixpos.php"));
    // The late answer must not put the page back into its waiting state, where no countdown would
    // run and the re-check would be hidden.
    EXPECT_EQ(p->passerelle().statut(), "delai");
    EXPECT_EQ(trouver<QLabel>(p, "messageStatut")->text(), "Délai dépassé. Le paiement a peut-être abouti — vérifiez à nouveau.");
    EXPECT_TRUE(trouverAffiche<QPushButton>(p, "verifierANouveau")->isVisible());
}

// Leaving while the payer may still validate asks first; staying keeps the checks going.
TEST_F(PageMobile, LeavingWhileAReferenceWaitsAsksFirst)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 0);
    // Checks every 50 ms but a countdown in real seconds: many checks happen quickly, while the
    // time-out stays a full minute away and cannot interfere.
    PasserelleMobileMoney::setCadences(50, 1000);
    // The cancel button and the back arrow must both go through the same question.
    for (const char* bouton : {"annulerPaiement", "boutonRetour"}) {
        SCOPED_TRACE(bouton);
        auto* p = ouvrir(10, "USD");
        cliquer(p, "confirmerPaiement");
        // The question is tied to a reference that is waiting, so the click comes once the gateway
        // has given one.
        ASSERT_TRUE(attendreQue([&] { return p->passerelle().referenceEnAttente(); }));
        cliquer(p, bouton);
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueQuitterPaiement")) != nullptr; }));
        // The payer's reference is shown in the question, so that it can be noted before leaving.
        EXPECT_TRUE(d->findChild<QLabel*>()->text().contains(p->passerelle().transactionId()));
        cliquer(d, "boutonAnnuler");
        // The count is taken after the user chose to stay, and it has to grow: the question must
        // not have stopped the checks.
        const int avant = serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php").size();
        ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php").size() > avant; }));
        EXPECT_EQ(f->courant(), p);
        CaptureConsole console;
        // Copied before the page is left, because the page and its gateway object may no longer
        // exist when the console is compared.
        const QString reference = p->passerelle().transactionId();
        cliquer(p, bouton);
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueQuitterPaiement")) != nullptr; }));
        cliquer(d, "boutonConfirmerSuppression");
        ASSERT_TRUE(attendreQue([&] { return ferme(); }));
        EXPECT_FALSE(resultat().has_value());
        EXPECT_TRUE(console.texte().contains(reference));
        // Counted after the page has closed; the 200 ms that follow would hold about four checks
        // if its timer were still alive.
        const int apres = serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php").size();
        patienter(200);
        EXPECT_EQ(serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php").size(), apres);
    }
}

// The payer, locally and online: a mobile-money mode pays one currency through the page and
// records what the gateway confirmed.
class PayerMobile : public AvecFenetre, public ::testing::WithParamInterface<bool> {
protected:
    // The parameter chooses the mode: true works through the server, false on the local database.
    // Both start from the same subscriber and the same debts, so one set of expectations serves
    // the two.
    void SetUp() override
    {
        AvecFenetre::SetUp();
        preparer({{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Lubo"}, {"devise", "FC"}, {"role", "Admin"}});
        prefs().setString("internet_only", GetParam() ? "oui" : "non");
        PasserelleMobileMoney::setCadences(30, 30);
        const QString iu = QStringLiteral("111111111111");
        // The subscriber is created where the mode will look for it, on the server or in the local
        // table. This comes before the screen is made, so that its first load already finds the
        // row.
        if (GetParam())
            attendre(abonnes::ApiAbonnes::appeler(abonnes::cheminApiAbonnes, "add_abonne",
                                                  champsDe(QStringLiteral("iu"), iu, QStringLiteral("nom"), QStringLiteral("Mwamba"), QStringLiteral("telephone"),
                                                           QStringLiteral("0998877665")),
                                                  std::chrono::seconds(15), abonnes::ApiAbonnes::Genre::Ecriture));
        else
            db.insert("abonnes_service", {{"nom", "Mwamba"}, {"telephone", "0998877665"}, {"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        f = std::make_unique<Fenetre>(1366, 800);
        e = qobject_cast<AbonnesServiceScreen*>(creerEcran("AbonnesServiceScreen"));
        f->nav->push(e);
        // The registry is used right below, so its loading must be over first.
        EXPECT_TRUE(attendreQue([this] { return e->pret(); }));
        // Two unpaid services in different currencies, 10 USD and 5000 FC: enough to test the
        // one-currency rule and a partial payment.
        attendre(e->registre()._addPrestation(mwamba(), "2026-12-01", "USD", "", 10));
        attendre(e->registre()._addPrestation(mwamba(), "2026-12-02", "FC", "", 5000));
    }
    void TearDown() override
    {
        PasserelleMobileMoney::setCadences(5000, 1000);
        AvecFenetre::TearDown();
    }
    // Read again from the registry at each call, so the payer gets the current record. value(0)
    // gives a default entry when the list is empty.
    QVariantMap mwamba() { return e->registre().fiche(e->registre().tous.value(0)); }
    // Opens the payer and fills in mode and both amounts, but leaves the saving click to the test.
    // A dialog that did not open is reported and returned as null, which callers check.
    QDialog* payer(const QString& mode, const QString& usd, const QString& fc)
    {
        QDialog* d = attendre(e->_showPayer(mwamba()));
        EXPECT_NE(d, nullptr);
        if (!d) return nullptr;
        choisir(d, "choixModePaiement", mode);
        saisir(d, "montant_USD", usd);
        saisir(d, "montant_FC", fc);
        return d;
    }
    AbonnesServiceScreen* e = nullptr;
};

TEST_P(PayerMobile, OneCurrencyIsPaidThroughTheGatewayAndRecorded)
{
    // Two checks are needed before the gateway confirms, so the page really goes through its
    // waiting state.
    demo::definirVerificationsAvantConfirmation(serveur(), 2);
    QDialog* d = payer("MPESA", "10", "5000");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QPushButton>(d, "boutonEnregistrerPaiement")->text(), "Payer via MPESA");
    EXPECT_EQ(trouver<QLabel>(d, "indicePaiement")->text(), "Paiement mobile money : une seule devise à la fois. Le reliquat reste dû.");
    // Both amounts are filled in, and a mobile payment takes one currency: the click brings a
    // message and the payer stays open.
    cliquer(d, "boutonEnregistrerPaiement");
    EXPECT_TRUE(f->aAffiche("Pour le mobile money, payez une seule devise à la fois."));
    EXPECT_EQ(f->route(), "AbonnesServiceScreen");
    // A zero amount counts as not paying in that currency, which leaves 4 of the 10 USD and makes
    // it a valid partial payment.
    saisir(d, "montant_FC", "0");
    saisir(d, "montant_USD", "4");
    cliquer(d, "boutonEnregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "PaiementMobileAbonne"; }));
    auto* page = qobject_cast<PaiementMobileAbonne*>(f->courant());
    // The number comes from the subscriber's record, while amount and currency come from the payer
    // and are locked.
    EXPECT_EQ(trouver<QLineEdit>(page, "numeroMobile")->text(), "0998877665");
    EXPECT_EQ(trouver<QLineEdit>(page, "montantMobile")->text(), "4.00");
    EXPECT_TRUE(trouver<QLineEdit>(page, "montantMobile")->isReadOnly());
    EXPECT_FALSE(trouver<QComboBox>(page, "deviseMobile")->isEnabled());
    QStringList details;
    // The caption of a detail is held in the label's accessible description and the value in its
    // text. Labels without a description are skipped, and joining the two gives the lines compared
    // below.
    for (auto* l : trouver<QFrame>(page, "detailTransaction")->findChildren<QLabel*>())
        if (!l->accessibleDescription().isEmpty()) details << l->accessibleDescription() + " " + l->text();
    EXPECT_EQ(details, QStringList({"Opération: Paiement abonnement", "Client: Mwamba", "Mode de paiement: MPESA", "Montant: 4.00 USD"}));
    // A desktop width and a phone width; the minimum size hint tells whether the page could be
    // squeezed into the window without cutting.
    for (const int largeur : {1366, 480}) {
        f->fenetre->resize(largeur, 800);
        f->nav->setGeometry(0, 0, largeur, 800);
        QCoreApplication::processEvents();
        f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(QString("paiement_mobile_abonne_%1.png").arg(largeur)));
        // Nothing of the page is wider than the window.
        EXPECT_LE(page->minimumSizeHint().width(), largeur);
    }
    cliquer(page, "confirmerPaiement");
    // The receipt appears by itself after the gateway confirms and the payment is recorded, which
    // takes the request plus two checks.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerPrestationAbonne"; }, 10000));
    auto* recu = qobject_cast<ImprimerPrestationAbonne*>(f->courant());
    EXPECT_EQ(recu->recu().modePaiement, "MPESA");
    ASSERT_EQ(recu->recu().lignes.size(), 1);
    // The receipt shows the 4 USD paid now, not the 10 USD of the service it is taken from.
    EXPECT_DOUBLE_EQ(recu->recu().lignes.first().value("montant").toDouble(), 4);
    EXPECT_EQ(recu->recu().lignes.first().value("devise").toString(), "USD");
    if (GetParam()) {
        const auto req = serveur().requetesVers(abonnes::cheminApiAbonnes);
        // The amounts travel as a JSON text inside a form field, so they are parsed again. A size
        // of one proves that the zero FC amount was left out and not sent as 0.
        QJsonObject montants;
        for (const auto& r : req)
            if (r.champ("action") == "pay_abonne") {
                EXPECT_EQ(r.champ("mode_paiement"), "MPESA");
                montants = QJsonDocument::fromJson(r.champ("montants").toUtf8()).object();
            }
        ASSERT_EQ(montants.size(), 1);
        EXPECT_DOUBLE_EQ(montants.value("USD").toDouble(), 4);
    } else {
        // Locally the payment becomes one sale row with the amount, currency and mode that the
        // gateway confirmed.
        const auto v = db.rawQuery("SELECT tot_pv, devise, mode_paiement FROM ventes WHERE nature = 'Service'");
        ASSERT_EQ(v.size(), 1);
        EXPECT_DOUBLE_EQ(v.first().value("tot_pv").toDouble(), 4);
        EXPECT_EQ(v.first().value("devise").toString(), "USD");
        EXPECT_EQ(v.first().value("mode_paiement").toString(), "MPESA");
    }
    f->nav->pop();
    // 10 - 4 leaves 6,00 USD due. The narrow no-break space used in amounts is replaced so that a
    // plain text search works.
    ASSERT_TRUE(attendreQue([&] { return e->registre()._pendingTotalText("111111111111").replace(QChar(0x202F), ' ').contains("6,00 USD"); }));
    // The touched prestations' upload ends before the test does.
    if (!GetParam()) EXPECT_TRUE(attendreQue([&] { return db.rawQuery("SELECT 1 FROM prestation_abonnes WHERE etat = 'no'").isEmpty(); }, 15000));
}

TEST_P(PayerMobile, LeavingTheGatewayPageRecordsNothing)
{
    // The gateway refuses the request itself, so no reference is ever waiting and leaving needs no
    // confirmation.
    demo::refuserPaiements(serveur(), "Solde insuffisant");
    // Loads the totals first, so that the text kept in "du" is a true starting point for the
    // comparison at the end.
    attendre(e->registre()._loadPendingTotals());
    const QString du = e->registre()._pendingTotalText("111111111111");
    EXPECT_TRUE(du.contains("10,00 USD")) << du.toStdString();
    // 2000 of the 5000 FC due, with zero USD: a valid request as far as the payer is concerned, so
    // the refusal can come from the gateway alone.
    QDialog* d = payer("Airtel Money", "0", "2000");
    ASSERT_NE(d, nullptr);
    cliquer(d, "boutonEnregistrerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "PaiementMobileAbonne"; }));
    auto* page = qobject_cast<PaiementMobileAbonne*>(f->courant());
    cliquer(page, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(page, "messageStatut")->text() == "Solde insuffisant"; }));
    cliquer(page, "annulerPaiement");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "AbonnesServiceScreen"; }));
    // Leaves time for a wrong late step, such as a receipt opening after the return.
    patienter(100);
    EXPECT_EQ(f->route(), "AbonnesServiceScreen");
    EXPECT_EQ(db.rawQuery("SELECT COUNT(*) AS n FROM ventes").first().value("n").toInt(), 0);
    // Covers the online mode, where a payment would leave no local sale but a pay_abonne call; the
    // line above covers the local one.
    for (const auto& r : serveur().requetesVers(abonnes::cheminApiAbonnes)) EXPECT_NE(r.champ("action"), "pay_abonne");
    // Reloaded from the source, because the text held in memory would stay the same even if
    // something had been recorded.
    attendre(e->registre()._loadPendingTotals());
    EXPECT_EQ(e->registre()._pendingTotalText("111111111111"), du);
}

// Runs the payer tests twice, with false then true, and names the runs Local and EnLigne so that a
// failure tells the mode.
INSTANTIATE_TEST_SUITE_P(DeuxModes, PayerMobile, ::testing::Bool(), [](const auto& i) { return i.param ? "EnLigne" : "Local"; });
}
