// The school-fee payment by mobile money over the shared gateway exchange, against the demo
// server's gateway: the fields and the remainder, the details, and the row the confirmed
// payment writes.
#include "components/registre_ecrans.h"
#include "ecole/apprenants_screen.h"
#include "ecole/attente_paiement_mobile_ecole.h"
#include "ecole/paiement_mobile_ecole.h"
#include "outils_ecole.h"
#include "pilotage_ecrans.h"
#include "scripts_appercu_ventes.h"
#include "scripts_sync.h"
#include "serveur_demo.h"
#include "services/passerelle_mobile_money.h"
#include <QComboBox>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zolt::test {
namespace {

// Drives the mobile-money payment page as a cashier would, inside a real window, and checks what
// reaches the gateway, the ventes table and the next page. A test opens the page through ouvrir,
// types or picks values, confirms, then waits for the receipt page before reading the rows. The
// demo server decides at which status check a payment is confirmed or refused, which lets the
// tests place the confirmation before or after the page closes. Gateway timings are shared
// settings, shortened in SetUp and put back in TearDown.
class PaiementMobileEcole : public AvecEcole {
protected:
    void SetUp() override
    {
        AvecEcole::SetUp();
        prefs().setString("email", "caisse@ecole.cd");
        prefs().setString("nom", "Caissier");
        prefs().setString("annee", "2025-2026");
        f = std::make_unique<Fenetre>(1366, 800);
        f->nav->push(new QWidget);
        // Short intervals keep the repeated status checks from slowing the tests. They are set on
        // the class, not on one page, so they would outlast the test without the reset in
        // TearDown.
        PasserelleMobileMoney::setCadences(30, 30);
    }
    void TearDown() override
    {
        // The window and its pages go first, while the base fixture they work against is still
        // standing.
        f.reset();
        PasserelleMobileMoney::setCadences(5000, 1000);
        AvecEcole::TearDown();
    }

    // What the learners' payment dialog hands over for a fee of `montant` in `devise`.
    QVariantMap arguments(double montant, const QString& devise) const
    {
        // Only the amount and currency vary. The iu and facture values are fixed so that the
        // recorded row can be matched to this hand-over, and the learner's classe and section come
        // back in the row as print_resto and tableid.
        return {{"mode", "Orange Money"},
                {"client", "Kabila Jean"},
                {"telephone", "0812223344"},
                {"montant", montant},
                {"description", "Paiement frais: FRSC - Année: 2025-2026"},
                {"date", "2025-10-01"},
                {"code_frais", "FRSC"},
                {"libelle", "Frais scolaire"},
                {"mois", "10"},
                {"annee_civile", "2025"},
                {"iu", "20251001101500AbCd"},
                {"facture", "FS20251001101500"},
                {"idm", idm},
                {"idsuc", idsuc},
                {"user", "Caissier"},
                {"email", "caisse@ecole.cd"},
                {"devise", devise},
                {"annee", "2025-2026"},
                {"apprenant", QVariantMap{{"code", "M1"}, {"classe", "6B"}, {"section", "SC"}, {"tot_frais", 500.0}}}};
    }

    // Builds the page through the screen registry rather than its constructor, so the test also
    // proves that the name is registered and no longer provisional. Pending events are processed
    // before the page is returned, so its widgets can be used at once.
    PaiementMobileEcoleScreen* ouvrir(double montant, const QString& devise)
    {
        auto d = RegistreEcrans::instance().declaration(QStringLiteral("PaiementMobileEcoleScreen"));
        EXPECT_TRUE(d.has_value());
        EXPECT_FALSE(d->provisoire);
        auto* e = qobject_cast<PaiementMobileEcoleScreen*>(d->fabrique(arguments(montant, devise)));
        f->nav->push(e);
        QCoreApplication::processEvents();
        return e;
    }

    // Limited to fee payments and sorted by id, so index 0 is the oldest matching row.
    Lignes ventes() { return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE nature='PAIEMENT FRAIS' ORDER BY id")); }
    QString statut(QWidget* e) { return trouver<QLabel>(e, "messageStatut")->text(); }
    // The screen's own recording and the hand-over to the receipt end before the test does.
    void attendreRecu() { EXPECT_TRUE(attendreQue([&] { return f->route() == QStringLiteral("ImprimerScreen"); }, 10000)); }

    std::unique_ptr<Fenetre> f;
};

TEST_F(PaiementMobileEcole, FieldsRemainderAndDetails)
{
    auto* e = ouvrir(12.5, "USD");
    EXPECT_EQ(trouver<QLineEdit>(e, "numeroMobile")->text(), "0812223344");
    EXPECT_EQ(trouver<QLineEdit>(e, "montantMobile")->text(), "12.50");
    // The remainder is the amount due minus the amount typed; the field starts at the full 12.50,
    // which leaves nothing.
    EXPECT_EQ(e->resteTexte(), "Reste à payer: 0.00 USD");
    EXPECT_FALSE(trouver<QComboBox>(e, "optionReste")->isVisibleTo(e));
    struct Cas {
        const char* tape;
        const char* ligne;
        const char* couleur;
        bool option;
    };
    // Against 12.50 due, typing 10 leaves 2.50 in orange and shows the choice about the remainder.
    // Typing 15 gives -2.50 in red with the choice hidden. Text that is no number counts as zero,
    // so the whole 12.50 remains.
    for (const Cas& c : QList<Cas>{{"10", "Reste à payer: 2.50 USD", "#EF6C00", true},
                                   {"15", "Reste à payer: -2.50 USD", "#C62828", false},
                                   {"abc", "Reste à payer: 12.50 USD", "#EF6C00", true}}) {
        SCOPED_TRACE(c.tape);
        saisir(e, "montantMobile", c.tape);
        EXPECT_EQ(e->resteTexte(), c.ligne);
        EXPECT_TRUE(trouver<QLabel>(e, "resteAPayer")->styleSheet().contains(c.couleur));
        EXPECT_EQ(trouver<QComboBox>(e, "optionReste")->isVisibleTo(e), c.option);
    }
    // USD to FC at the default rate and back gives the amount again; the remainder stays nil.
    saisir(e, "montantMobile", "12.50");
    choisir(e, "deviseMobile", "FC");
    // 12.50 USD becoming 35000.00 FC means a rate of 2800. The amount due is converted along with
    // the field, otherwise the remainder would not stay at zero.
    EXPECT_EQ(trouver<QLineEdit>(e, "montantMobile")->text(), "35000.00");
    EXPECT_EQ(e->resteTexte(), "Reste à payer: 0.00 FC");
    choisir(e, "deviseMobile", "USD");
    EXPECT_EQ(trouver<QLineEdit>(e, "montantMobile")->text(), "12.50");
    EXPECT_EQ(e->resteTexte(), "Reste à payer: 0.00 USD");

    auto* details = trouver<QWidget>(e, "detailTransaction");
    // Finds a detail by the label text kept in its accessible description. A missing entry returns
    // a visible marker, so the comparison fails with a readable message instead of dereferencing
    // null.
    const auto valeur = [details](const QString& libelle) {
        for (auto* l : details->findChildren<QLabel*>())
            if (l->accessibleDescription() == libelle) return l->text();
        return QStringLiteral("<absent>");
    };
    EXPECT_EQ(valeur(Terms::etudiant() + ":"), "Kabila Jean");
    EXPECT_EQ(valeur("Mode de paiement:"), "Orange Money");
    EXPECT_EQ(valeur("Frais:"), "FRSC");
    EXPECT_EQ(valeur(Terms::anneeScolaire() + ":"), "2025-2026");
    EXPECT_EQ(valeur("Montant initial:"), "12.50 USD");
    EXPECT_EQ(valeur("Montant final:"), "12.50 USD");
    EXPECT_EQ(valeur("Détails:"), "Paiement frais: FRSC - Année: 2025-2026");
    EXPECT_EQ(valeur(Terms::classe() + ":"), "6B");
    EXPECT_EQ(valeur("Code:"), "M1");
    // Grabbing forces the whole page to be painted, which exercises the drawing as well as the
    // values.
    EXPECT_FALSE(e->grab().isNull());
}

TEST_F(PaiementMobileEcole, EmptyNumberSendsNothing)
{
    auto* e = ouvrir(10, "USD");
    saisir(e, "numeroMobile", "");
    cliquer(e, "confirmerPaiement");
    EXPECT_EQ(statut(e), "Veuillez remplir tous les champs obligatoires");
    // The button stays enabled so the cashier can correct the number and confirm again.
    EXPECT_TRUE(trouver<QPushButton>(e, "confirmerPaiement")->isEnabled());
    EXPECT_TRUE(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").isEmpty());
    EXPECT_TRUE(ventes().isEmpty());
}

// The row carries what the payer's account was charged, not the fee's full amount.
TEST_F(PaiementMobileEcole, TheRowRecordsWhatTheGatewayConfirmed)
{
    struct Cas {
        const char* tape;
        const char* devise;
        double pv;
    };
    // The first case pays 10 of the 12.50 due, so the row must hold 10. The second pays it all in
    // francs, so the row must hold 35000 with the currency FC.
    for (const Cas& c : QList<Cas>{{"10", "USD", 10}, {"12.50", "FC", 35000}}) {
        SCOPED_TRACE(c.devise);
        // Both cases share one database, and the check below expects exactly one row.
        bdd().execute(QStringLiteral("DELETE FROM ventes"));
        // The payment is confirmed at the second status check, so the page has to ask more than
        // once.
        demo::definirVerificationsAvantConfirmation(serveur(), 2);
        auto* e = ouvrir(12.5, "USD");
        // The amount is typed before the currency is picked: choosing FC then converts 12.50 into
        // 35000. In the other order, 12.50 would be taken as francs.
        saisir(e, "montantMobile", c.tape);
        choisir(e, "deviseMobile", c.devise);
        cliquer(e, "confirmerPaiement");
        attendreRecu();
        const Lignes v = ventes();
        ASSERT_EQ(v.size(), 1);
        EXPECT_DOUBLE_EQ(v[0].value("pv").toDouble(), c.pv);
        EXPECT_DOUBLE_EQ(v[0].value("tot_pv").toDouble(), c.pv);
        EXPECT_EQ(v[0].value("devise").toString(), c.devise);
        EXPECT_EQ(v[0].value("iu").toString(), "20251001101500AbCd");
        EXPECT_EQ(v[0].value("facture").toString(), "FS20251001101500");
        EXPECT_EQ(v[0].value("barcode").toString(), "M1");
        EXPECT_EQ(v[0].value("print_resto").toString(), "6B");
        EXPECT_EQ(v[0].value("tableid").toString(), "SC");
        EXPECT_EQ(v[0].value("operation").toString(), "2025-2026");
        EXPECT_EQ(v[0].value("mode_paiement").toString(), "Orange Money");
        EXPECT_EQ(prefs().texte("facture"), "FS20251001101500");
        EXPECT_EQ(prefs().texte("ann"), "2025-2026");
        const auto req = serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php");
        ASSERT_FALSE(req.isEmpty());
        // The gateway receives the number in international form, the leading 0 of 0812223344
        // replaced by 243.
        EXPECT_EQ(req.last().json.value("Telephone").toString(), "243812223344");
        // montantTotal stays at the full fee of 12.5 in both cases, while the row holds the amount
        // actually charged.
        EXPECT_DOUBLE_EQ(req.last().json.value("montantTotal").toDouble(), 12.5);
        // Clears the receipt page, so the next case starts from a blank stack and its wait cannot
        // be met by the old receipt.
        f->nav->pushAndRemoveAll(new QWidget);
    }
}

// A confirmed payment that could not be written is offered again and written once.
TEST_F(PaiementMobileEcole, ARecordingFailureOffersRetry)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    // The trigger makes SQLite reject each insert into ventes as a constraint failure. That is why
    // the expected status speaks of a refused value and does not show the trigger's own text.
    bdd().execute(QStringLiteral("CREATE TRIGGER refus BEFORE INSERT ON ventes BEGIN SELECT RAISE(ABORT, 'disque plein'); END"));
    auto* e = ouvrir(10, "USD");
    cliquer(e, "confirmerPaiement");
    auto* reessayer = trouver<QPushButton>(e, "reessayerEnregistrement");
    ASSERT_TRUE(attendreQue([&] { return reessayer->isVisibleTo(e); }, 10000));
    EXPECT_EQ(statut(e), QStringLiteral("Le paiement confirmé n'a pas été enregistré. Une valeur a été refusée (déjà enregistrée, manquante ou invalide) : vérifiez la saisie, puis réessayez."));
    EXPECT_TRUE(ventes().isEmpty());
    // The page must stay open, because the receipt may only follow a recorded payment.
    EXPECT_EQ(f->route(), "PaiementMobileEcoleScreen");
    // With the trigger gone the same insert can succeed, and the retry must leave one row, not
    // two.
    bdd().execute(QStringLiteral("DROP TRIGGER refus"));
    cliquer(e, "reessayerEnregistrement");
    attendreRecu();
    EXPECT_EQ(ventes().size(), 1);
}

TEST_F(PaiementMobileEcole, OnlineNothingIsWrittenHere)
{
    enLigne(true);
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    auto* e = ouvrir(10, "USD");
    cliquer(e, "confirmerPaiement");
    attendreRecu();
    EXPECT_TRUE(ventes().isEmpty());
    // The row is looked up in the demo server's store under this establishment's idm, with the
    // same iu the page was given; the local table stays empty.
    const auto lignes = demo::lignesStockees(serveur(), QStringLiteral("ventes"), idm);
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes[0].value("iu").toString(), "20251001101500AbCd");
    EXPECT_EQ(lignes[0].value("devise").toString(), "USD");
}

// A page closed while the payer had not confirmed yet: the register, when it next opens, asks
// the gateway once and records the payment a single time; a refused one is dropped.
TEST_F(PaiementMobileEcole, AWaitLeftByAClosedPageIsSettledWhenTheRegisterOpens)
{
    semerApprenant("M1", "Kabila", "Jean", {{"classe", "6B"}, {"section", "SC"}, {"tot_frais", 500.0}});
    // Counts the payments still waiting for an answer, which are kept in the database and so
    // survive the page.
    const auto enAttente = [] { return bdd().rawQuery(QStringLiteral("SELECT * FROM paiements_mobile_ecole_attente")).size(); };
    struct Cas {
        int verifications;  // the status check of the register that answers (see the demo gateway)
        int lignes, resteEnAttente;
    };
    // Only the sign of the first number matters below: negative means refused, with no row, and
    // positive means paid, with one row. Either way nothing may stay pending.
    for (const Cas& c : QList<Cas>{{-1, 0, 0}, {2, 1, 0}}) {
        SCOPED_TRACE(c.verifications);
        bdd().execute(QStringLiteral("DELETE FROM ventes"));
        // Zero keeps the gateway from confirming, so the page can be closed while the payment is
        // still open.
        demo::definirVerificationsAvantConfirmation(serveur(), 0);
        auto* e = ouvrir(10, "USD");
        cliquer(e, "confirmerPaiement");
        // A transaction id shows that the gateway has taken the request; by then the pending row
        // must already be stored, or closing the page would lose the payment.
        ASSERT_TRUE(attendreQue([&] { return !e->passerelle().transactionId().isEmpty(); }, 10000));
        ASSERT_EQ(enAttente(), 1);
        // Copied before the stack is emptied, since the page should not be read after its removal.
        const QString id = e->passerelle().transactionId();
        f->nav->pushAndRemoveAll(new QWidget);
        ASSERT_TRUE(ventes().isEmpty());
        // The gateway answers "paid" (or "refused") at the next check: the register's own.
        int dejaFaites = 0;
        for (const auto& r : serveur().requetesVers("/qirma/mob/transactionid_tarvixpos.php"))
            if (r.champ("transactionId") == id) ++dejaFaites;
        // The demo gateway counts checks per transaction, including those the closed page made.
        // After 3 checks, 4 means paid at the fourth and -4 means refused at the fourth, which is
        // the register's own.
        demo::definirVerificationsAvantConfirmation(serveur(), c.verifications > 0 ? dejaFaites + 1 : -(dejaFaites + 1));
        auto* registre = new ApprenantsScreen;
        f->nav->push(registre);
        // Waiting for the pending row to go comes first: in the refused case ventes is empty from
        // the start, so its count alone would not show that the register had dealt with the
        // payment.
        ASSERT_TRUE(attendreQue([&] { return enAttente() == c.resteEnAttente; }, 10000));
        ASSERT_TRUE(attendreQue([&] { return ventes().size() == c.lignes; }, 10000));
        // Opening again asks nothing more and writes nothing more.
        f->nav->pushAndRemoveAll(new ApprenantsScreen);
        // Nothing happening cannot be waited for as an event, so a short fixed pause gives a
        // second recording the time to show up.
        QTest::qWait(200);
        EXPECT_EQ(ventes().size(), c.lignes);
        if (c.lignes) EXPECT_EQ(ventes()[0].value("iu").toString(), "20251001101500AbCd");
    }
}
}
}
