// The mobile-money payment screen against the demo gateway: the request as the gateway reads it,
// a confirmation never asked twice, a recording that fails and is run again with the same keys,
// leaving while a payment is in suspense, and the parking exit's route.
#include "components/navigateur.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "scripts_appercu_ventes.h"
#include "serveur_demo.h"
#include "services/database_service.h"
#include "services/passerelle_mobile_money.h"
#include "services/preferences_service.h"
#include "ventes/paiement_mobile_screen.h"
#include "ventes/paiements_mobile_suspendus.h"
#include "ventes/sortie_parking_mobile.h"
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {

const QString cheminDemandePms = "/qirma/mob/process_payment_tarvixpos.php";
const QString cheminStatutPms = "/qirma/mob/transactionid_tarvixpos.php";

class PaiementMobileEcran : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Awa"}, {"email", "awa@b.cd"}, {"devise", "USD"},
                                                            {"taux", "2500"}})
            prefs().setString(k, v);
        serveur().garderRequetes(200);
        nav = navigateurAffiche();
        PasserelleMobileMoney::setCadences(30, 30);
    }
    void TearDown() override
    {
        PasserelleMobileMoney::setCadences(5000, 1000);
        supprimerDialoguesOuverts();
        nav.reset();
        ZoltTest::TearDown();
    }
    // A payment of 10 USD whose recording is the function given.
    ParametresPaiementMobile parametres(std::function<QCoro::Task<>()> finalisation)
    {
        ParametresPaiementMobile p;
        p.mode = "MPESA";
        p.client = "Bola";
        p.telephone = "0812345678";
        p.montant = 10;
        p.remise = "0";
        p.devise = "USD";
        p.finalisation = std::move(finalisation);
        return p;
    }
    PaiementMobileScreen* ouvrir(ParametresPaiementMobile p)
    {
        auto* m = new PaiementMobileScreen(std::move(p));
        nav->push(m);
        return m;
    }
    int demandes() { return serveur().requetesVers(cheminDemandePms).size(); }
    std::unique_ptr<Navigateur> nav;
};

TEST(PaiementMobileDemande, SixteenMembersInTheGatewaysOrder)
{
    DemandePaiementMobile d;
    d.mode = "MPESA";
    d.client = "Bola \"B\"";
    d.numero = "0812345678";
    d.montant = 1500;
    d.devise = "FC";
    d.montantTotal = 1500.25;
    const QByteArray t = PasserelleMobileMoney::corpsDemandeTexte(d, "FS20261218093005AB12");
    const QStringList ordre{"Amount", "Telephone", "PayType", "CurrencyCode", "email", "nom", "adresse", "modePaiement",
                            "produit", "montantTotal", "montantPaye", "idm", "idsuc", "nomClient", "user", "soldeLivraison"};
    int avant = -1;
    for (const QString& cle : ordre) {
        const int i = t.indexOf("\"" + cle.toUtf8() + "\":");
        ASSERT_GT(i, avant) << cle.toStdString() << " in " << t.toStdString();
        avant = i;
    }
    EXPECT_TRUE(t.startsWith("{\"Amount\":1500.0,\"Telephone\":\"243812345678\",\"PayType\":\"1\",\"CurrencyCode\":\"CDF\"")) << t.toStdString();
    EXPECT_TRUE(t.contains("\"montantTotal\":1500.25,\"montantPaye\":1500.0,")) << t.toStdString();
    EXPECT_TRUE(t.endsWith(",\"soldeLivraison\":0}")) << t.toStdString();
    const QJsonDocument doc = QJsonDocument::fromJson(t);
    ASSERT_TRUE(doc.isObject());
    EXPECT_EQ(doc.object().size(), 16);
    EXPECT_EQ(doc.object().value("nom").toString(), "Bola \"B\"");
    EXPECT_EQ(doc.object().value("produit").toString(), "FS20261218093005AB12");
}

TEST(PaiementMobileDemande, ReferenceIsFsFourteenDigitsAndFourRandomCharacters)
{
    const QDateTime instant(QDate(2025, 3, 14), QTime(9, 30, 5));
    const QString a = PasserelleMobileMoney::nouvelleReference(instant), b = PasserelleMobileMoney::nouvelleReference(instant);
    const QRegularExpression forme("^FS20250314093005[A-Z0-9]{4}$");
    EXPECT_TRUE(forme.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(forme.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);   // two payments of one second
}

// The status line is what a screen reader speaks as each state comes (a notification), read
// under the state's words: the sign of the icon drawn before them is no word.
TEST_F(PaiementMobileEcran, TheStatusLineIsReadAsTheStatesWords)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 0);
    auto* m = ouvrir(parametres([]() -> QCoro::Task<> { co_return; }));
    auto* ligne = trouver<QLabel>(m, "messageStatut");
    ASSERT_NE(ligne, nullptr);
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return m->statut() == "pin"; }));
    const QString etat = "En attente du PIN — le client doit valider sur son téléphone.";
    // The line shows an icon before the words.
    ASSERT_NE(ligne->text(), etat);
    EXPECT_TRUE(ligne->text().contains(etat)) << ligne->text().toStdString();
    QAccessibleInterface* lu = QAccessible::queryAccessibleInterface(ligne);
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(lu->role(), QAccessible::Notification);
    EXPECT_EQ(lu->text(QAccessible::Name), etat);
    // The next state replaces it for the reader too.
    serveur().forcer(cheminStatutPms, demo::Reponse::json({{"code", "1"}, {"message", "Solde insuffisant"}}));
    ASSERT_TRUE(attendreQue([&] { return m->statut() == "echec"; }, 5000)) << m->statut().toStdString();
    lu = QAccessible::queryAccessibleInterface(ligne);
    EXPECT_EQ(lu->text(QAccessible::Name), "Solde insuffisant");
}

// The gateway receives the members in order, and the screen holds the reference it sent.
TEST_F(PaiementMobileEcran, TheGatewayReadsTheMembersInOrder)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 0);
    auto* m = ouvrir(parametres([]() -> QCoro::Task<> { co_return; }));
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return !m->transactionId().isEmpty(); }));
    const auto req = serveur().requetesVers(cheminDemandePms);
    ASSERT_EQ(req.size(), 1);
    EXPECT_TRUE(req.first().corps.startsWith("{\"Amount\":10.0,\"Telephone\":\"243812345678\",")) << req.first().corps.toStdString();
    EXPECT_TRUE(req.first().corps.endsWith("\"user\":\"Awa\",\"soldeLivraison\":0}")) << req.first().corps.toStdString();
    EXPECT_EQ(req.first().json.value("produit").toString(), m->reference());
    EXPECT_TRUE(QRegularExpression("^FS\\d{14}[A-Z0-9]{4}$").match(m->reference()).hasMatch()) << m->reference().toStdString();
    EXPECT_EQ(prefs().texte("facture"), m->reference());
}

// A code sent as a number is no answer: the wait runs out and offers a re-check, nothing recorded.
TEST_F(PaiementMobileEcran, ACodeGivenAsANumberStaysPending)
{
    serveur().forcer(cheminStatutPms, demo::Reponse::json({{"code", 0}, {"message", "Encore un instant"}}));
    int enregistrements = 0;
    auto* m = ouvrir(parametres([&enregistrements]() -> QCoro::Task<> {
        ++enregistrements;
        co_return;
    }));
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return m->statut() == "reseau"; }));
    EXPECT_EQ(m->message(), "Encore un instant");
    // Sixty seconds of 30 ms each, and twelve checks: ten times that and more.
    ASSERT_TRUE(attendreQue([&] { return m->statut() == "delai"; }, 60'000)) << m->statut().toStdString();
    EXPECT_TRUE(trouver<QPushButton>(m, "verifierANouveau")->isVisibleTo(m));
    EXPECT_EQ(enregistrements, 0);
    EXPECT_EQ(demandes(), 1);
}

// The recording fails: the payment stays confirmed, is never asked again, and the retry runs the
// same recording once more, after which the print screen takes the screen's place.
TEST_F(PaiementMobileEcran, AFailedRecordingIsRetriedWithoutASecondRequest)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 2);
    int essais = 0;
    bool echouer = true;
    ParametresPaiementMobile p = parametres([&essais, &echouer]() -> QCoro::Task<> {
        ++essais;
        if (echouer) throw std::runtime_error("base verrouillée");
        co_return;
    });
    p.remplacerParImpression = true;
    auto* m = ouvrir(p);
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return m->message().startsWith("Paiement confirmé, enregistrement non"); }, 8000)) << m->message().toStdString();
    EXPECT_EQ(m->message(), "Paiement confirmé, enregistrement non effectué : base verrouillée");
    EXPECT_EQ(m->statut(), "succes");
    EXPECT_FALSE(m->enregistre());
    EXPECT_FALSE(trouver<QPushButton>(m, "confirmerPaiement")->isEnabled());
    EXPECT_TRUE(trouverAffiche<QPushButton>(m, "reessayerEnregistrement") != nullptr);
    // A few more ticks: no status check and no payment request once confirmed.
    const int verifications = serveur().requetesVers(cheminStatutPms).size();
    patienter(200);
    EXPECT_EQ(serveur().requetesVers(cheminStatutPms).size(), verifications);
    attendre(m->_confirmerPaiement());
    EXPECT_EQ(demandes(), 1);
    EXPECT_EQ(essais, 1);

    for (int largeur : {1366, 820}) {
        nav->window()->resize(largeur, 800);
        QCoreApplication::processEvents();
        // The retry sits below the disabled confirmation, inside the screen.
        auto* reessayer = trouver<QPushButton>(m, "reessayerEnregistrement");
        EXPECT_TRUE(reessayer->isVisible());
        EXPECT_LE(reessayer->mapTo(m, QPoint(reessayer->width(), 0)).x(), m->width());
        if (qEnvironmentVariableIsSet("ZOLT_CAPTURES"))
            nav->window()->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + QString("/paiement_mobile_echec_%1.png").arg(largeur));
    }
    nav->window()->resize(1366, 800);
    echouer = false;
    cliquer(m, "reessayerEnregistrement");
    ASSERT_TRUE(attendreQue([&] { return nav->nomCourant() == "ImprimerScreen"; })) << nav->nomCourant().toStdString();
    EXPECT_EQ(essais, 2);
    EXPECT_EQ(demandes(), 1);
}

// The checkout's amount cannot be edited; changing the currency still converts it.
TEST_F(PaiementMobileEcran, TheCheckoutLocksTheAmount)
{
    ParametresPaiementMobile p = parametres([]() -> QCoro::Task<> { co_return; });
    p.montantVerrouille = true;
    auto* m = ouvrir(p);
    auto* montant = trouver<QLineEdit>(m, "montantMobile");
    EXPECT_TRUE(montant->isReadOnly());
    EXPECT_EQ(montant->text(), "10.00");
    choisir(m, "deviseMobile", "FC");
    EXPECT_EQ(montant->text(), "25000.00");
    EXPECT_EQ(m->resteTexte(), "Reste à payer: 0.00 FC");

    auto* libre = ouvrir(parametres([]() -> QCoro::Task<> { co_return; }));
    EXPECT_FALSE(trouver<QLineEdit>(libre, "montantMobile")->isReadOnly());
}

// The debt screen's recording is told what the gateway confirmed: the amount and currency the
// cashier asked for on this screen, not the ones proposed.
TEST_F(PaiementMobileEcran, TheConfirmedAmountAndCurrencyReachTheRecording)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    ParametresPaiementMobile p = parametres({});
    double montant = 0;
    QString devise;
    p.finalisationConfirmee = [&montant, &devise](double m, QString d) -> QCoro::Task<> {
        montant = m;
        devise = d;
        co_return;
    };
    auto* m = ouvrir(p);
    choisir(m, "deviseMobile", "FC");
    saisir(m, "montantMobile", "20000");
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return !devise.isEmpty(); }, 8000));
    EXPECT_DOUBLE_EQ(montant, 20000);
    EXPECT_EQ(devise, "FC");
    EXPECT_EQ(serveur().requetesVers(cheminDemandePms).first().json.value("CurrencyCode").toString(), "CDF");
}

// Leaving asks first while a payment is awaited or unrecorded; "Quitter" keeps it on the device.
TEST_F(PaiementMobileEcran, LeavingAPaymentInSuspenseAsksFirstThenKeepsIt)
{
    struct Cas {
        const char* nom;
        int verifications;   // the gateway's answer
        bool echouer;        // the recording fails
        const char* etat;
    };
    // A second of the countdown long enough that the wait does not run out during the test.
    PasserelleMobileMoney::setCadences(200, 200);
    for (const Cas& c : {Cas{"en attente", 0, false, "reseau"}, Cas{"confirmé non enregistré", 1, true, "succes"}}) {
        SCOPED_TRACE(c.nom);
        demo::definirVerificationsAvantConfirmation(serveur(), c.verifications);
        auto* m = ouvrir(parametres([e = c.echouer]() -> QCoro::Task<> {
            if (e) throw std::runtime_error("hors ligne");
            co_return;
        }));
        choisir(m, "deviseMobile", "FC");
        cliquer(m, "confirmerPaiement");
        ASSERT_TRUE(attendreQue([&] { return m->statut() == c.etat && (!c.echouer || m->message().contains("non effectué")); }, 8000))
            << m->statut().toStdString();
        cliquer(m, "annulerPaiement");
        ASSERT_TRUE(attendreQue([&] { return dialogue("dialoguePaiementEnSuspens") != nullptr; }));
        cliquer(dialogue("dialoguePaiementEnSuspens"), "rester");
        patienter(50);
        EXPECT_EQ(nav->courant(), m);
        EXPECT_TRUE(paiements_mobile_suspendus::lister().isEmpty());

        cliquer(m, "boutonRetour");
        ASSERT_TRUE(attendreQue([&] { return dialogue("dialoguePaiementEnSuspens") != nullptr; }));
        QPointer<PaiementMobileScreen> garde(m);
        const QString transaction = m->transactionId(), reference = m->reference();
        cliquer(dialogue("dialoguePaiementEnSuspens"), "quitterPaiement");
        ASSERT_TRUE(attendreQue([&] { return nav->courant() != garde.data(); }));
        const auto gardes = paiements_mobile_suspendus::lister();
        ASSERT_EQ(gardes.size(), 1);
        EXPECT_EQ(gardes.first().transactionId, transaction);
        EXPECT_EQ(gardes.first().reference, reference);
        EXPECT_DOUBLE_EQ(gardes.first().montant, 25000);
        EXPECT_EQ(gardes.first().devise, "FC");
        EXPECT_EQ(gardes.first().appelant, "credit");
        EXPECT_EQ(gardes.first().etat, c.etat);
        paiements_mobile_suspendus::oublier(transaction);
    }
    // The table is this device's own: no upload flag, no place in the schema.
    const auto colonnes = bdd().rawQuery("PRAGMA table_info(paiements_mobile_suspendus)");
    for (const auto& col : colonnes) EXPECT_NE(col.value("name").toString(), "upload");
}

TEST_F(PaiementMobileEcran, LeavingWithNothingInSuspenseClosesAtOnce)
{
    auto* m = ouvrir(parametres([]() -> QCoro::Task<> { co_return; }));
    QPointer<PaiementMobileScreen> garde(m);
    cliquer(m, "annulerPaiement");
    ASSERT_TRUE(attendreQue([&] { return nav->courant() != garde.data(); }));
    EXPECT_EQ(dialogue("dialoguePaiementEnSuspens"), nullptr);
    EXPECT_TRUE(paiements_mobile_suspendus::lister().isEmpty());
}

// A parking exit that records through a stand-in of the parking service.
class SortieParkingDeTest : public SortieParkingMobile {
public:
    QString devise = "FC";
    int echecs = 0;
    QList<QPair<double, QString>> enregistres;
    int recus = 0;
    QString deviseTicket() const override { return devise; }
    QCoro::Task<> enregistrer(double montant, QString d) override
    {
        if (echecs > 0) {
            --echecs;
            throw std::runtime_error("ticket verrouillé");
        }
        enregistres.append({montant, d});
        co_return;
    }
    QCoro::Task<> proposerRecu(QWidget*, double, QString) override
    {
        ++recus;
        co_return;
    }
};

// The confirmed USD amount is converted into the ticket's currency at the screen's rate; a failed
// recording is run again on request, and the screen then closes with `true`.
TEST_F(PaiementMobileEcran, AParkingExitRecordsInTheTicketsCurrency)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    auto sortie = std::make_shared<SortieParkingDeTest>();
    sortie->echecs = 1;
    ParametresPaiementMobile p = parametres({});
    p.sortieParking = true;
    p.libelle = "Stationnement";
    p.montant = 4;
    p.parking = sortie;
    auto* m = ouvrir(p);
    bool resultat = false;
    QObject::connect(m, &PaiementMobileScreen::termine, [&resultat](bool r) { resultat = r; });
    cliquer(m, "confirmerPaiement");
    ASSERT_TRUE(attendreQue([&] { return m->message().contains("non effectué"); }, 8000)) << m->message().toStdString();
    EXPECT_EQ(m->message(), "Paiement confirmé, enregistrement non effectué : ticket verrouillé");
    EXPECT_TRUE(sortie->enregistres.isEmpty());
    QPointer<PaiementMobileScreen> garde(m);
    cliquer(m, "reessayerEnregistrement");
    ASSERT_TRUE(attendreQue([&] { return nav->courant() != garde.data(); }));
    ASSERT_EQ(sortie->enregistres.size(), 1);
    EXPECT_DOUBLE_EQ(sortie->enregistres.first().first, 10000);   // 4 USD at 2500
    EXPECT_EQ(sortie->enregistres.first().second, "FC");
    EXPECT_EQ(sortie->recus, 1);
    EXPECT_TRUE(resultat);
    EXPECT_EQ(demandes(), 1);
}
}
