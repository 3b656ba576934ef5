// A parent's fee payment by mobile money through the demo gateway: the checks before sending,
// the wait for the PIN, the recording on the server with its transaction, and a transaction
// left unrecorded that the parents' screens finish later.
#include "ecole/parent_dashboard.h"
#include "ecole/parent_enfant_screen.h"
#include "ecole/parent_paiement_frais.h"
#include "outils_parents.h"
#include "saisies_montants.h"
#include "plateforme/horloge.h"
#include "scripts_appercu_ventes.h"
#include "services/passerelle_mobile_money.h"
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zolt::test {
namespace {

class PaiementParent : public EspaceParent {
protected:
    const QString matricule = QStringLiteral("250101000001");
    QVariantMap enfant{{"nom_complet", "Kabila Junior"}, {"matricule", "250101000001"}, {"id_suc", "S1"}, {"idm", "M77"}};
    std::unique_ptr<Fenetre> f;
    ParentEnfantScreen* page = nullptr;

    void SetUp() override
    {
        EspaceParent::SetUp();
        FeuillePaiementFrais::setCadences(20, 30);
        semerApprenant("M77", matricule, "Kabila", {{"tel_tutaire", telParent}});
        semerLigne("anneescolaire", "M77", {{"iu", "A2"}, {"nom", "2025-2026"}, {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}});
        semerLigne("ventes", "M77", {{"iu", "V1"}, {"barcode", matricule}, {"id_categorie", "FRSC"}, {"operation", "2025-2026"}, {"tot_pv", 100},
                                     {"idm", "M77"}, {"id_suc", "S1"}, {"status", "0"}});
        connecter(telParent);
        f = std::make_unique<Fenetre>(1366, 800);
        page = new ParentEnfantScreen(telParent, "M77", "Complexe", enfant);
        f->nav->push(page);
        attendreQue([&] { return !page->fraisEnCours() && !page->presencesEnCours(); });
    }

    void TearDown() override
    {
        if (auto* s = feuille()) s->stopTimers();
        f.reset();
        FeuillePaiementFrais::setCadences(1000, 5000);
        Horloge::liberer();
        EspaceParent::TearDown();
    }

    FeuillePaiementFrais* feuille() const { return f ? f->superpose<FeuillePaiementFrais>("FeuillePaiementFrais") : nullptr; }

    // Opens the sheet from the school fee's card and waits for the amount due.
    FeuillePaiementFrais* ouvrirFeuille()
    {
        auto boutons = page->findChildren<QPushButton*>("payerFrais");
        if (boutons.isEmpty()) return nullptr;
        boutons.first()->click();
        FeuillePaiementFrais* s = nullptr;
        attendreQue([&] { return (s = feuille()) && !appels("get_solde_frais").isEmpty() && s->statut().isEmpty()
                                 && trouver<QLabel>(s, "resumePaiement")->text().contains("Total à payer"); });
        return s;
    }

    void payer(FeuillePaiementFrais* s, const QString& montant, const QString& numero = "0991112233")
    {
        trouver<QLineEdit>(s, "montant")->setText(montant);
        trouver<QLineEdit>(s, "numeroPayeur")->setText(numero);
        trouver<QPushButton>(s, "payer")->click();
    }

    // Pays from the sheet, the payer not validating yet, then closes the sheet before the answer:
    // the transaction is left for a later pass.
    void laisserEnAttente(const QString& montant)
    {
        demo::definirVerificationsAvantConfirmation(serveur(), 0);
        FeuillePaiementFrais* s = ouvrirFeuille();
        ASSERT_NE(s, nullptr);
        payer(s, montant);
        ASSERT_TRUE(attendreQue([&] { return !s->transactionId().isEmpty() && s->occupe(); }));
        trouver<QPushButton>(s, "fermerPaiement")->click();
        ASSERT_TRUE(attendreQue([&] { return !feuille(); }));
    }

    QList<QJsonObject> ventesServeur()
    {
        QList<QJsonObject> r;
        for (const QJsonObject& o : demo::lignesStockees(serveur(), "ventes", "M77"))
            if (o.value("nature").toString() == "PAIEMENT FRAIS") r << o;
        return r;
    }
};

TEST_F(PaiementParent, MontantsEtNumerosSaisisSeLisentCommeAnnonce)
{
    struct Cas {
        QString saisie;
        bool lu;
        double montant;
    };
    // A minus reads, so that the check of amounts above 0 refuses it with its own message.
    for (const Cas& c : std::vector<Cas>{{"100,50", true, 100.5}, {"100.50", true, 100.5}, {" 7 ", true, 7}, {"1 500,50", true, 1500.5},
                                         {"-5", true, -5}, {"1.000,50", false, 0}, {"", false, 0}, {"abc", false, 0}, {"inf", false, 0},
                                         {"nan", false, 0}, {"1e308", false, 0}, {"1500.505", false, 0}}) {
        const nombres::Saisie s = montantSaisiParent(c.saisie, "USD");
        EXPECT_EQ(s.ok, c.lu) << c.saisie.toStdString();
        if (c.lu) EXPECT_DOUBLE_EQ(s.valeur, c.montant) << c.saisie.toStdString();
        else EXPECT_FALSE(s.erreur.isEmpty()) << c.saisie.toStdString();
    }
    EXPECT_EQ(numeroPayeurParent("243991112233"), "243991112233");
    EXPECT_EQ(numeroPayeurParent("0991112233"), "2430991112233");
    EXPECT_EQ(numeroPayeurParent(" 991112233 "), "243991112233");
}

TEST_F(PaiementParent, LesSaisiesInvalidesSontRefuseesSansRienEnvoyer)
{
    FeuillePaiementFrais* s = ouvrirFeuille();
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->reste(), 200);
    EXPECT_EQ(trouver<QLineEdit>(s, "montant")->text(), "200.00");
    EXPECT_EQ(trouver<QLineEdit>(s, "numeroPayeur")->text(), telParent);
    struct Cas {
        QString montant, numero, message;
    };
    // An amount that does not read says why after the message of an invalid amount.
    const QString illisible = nombres::lireSaisieMontant("1.000,5", "USD").erreur;
    const std::vector<Cas> cas = {
        {"50", "", "Veuillez saisir le numéro qui paie."},
        {"0", "0991112233", "Montant invalide."},
        {"-5", "0991112233", "Montant invalide."},
        {"1.000,5", "0991112233", "Montant invalide. " + illisible},
        {"200.02", "0991112233", "Le montant dépasse le reste dû (200.00 USD)."},
    };
    for (const auto& c : cas) {
        payer(s, c.montant, c.numero);
        EXPECT_EQ(s->statut(), c.message);
        EXPECT_FALSE(s->occupe());
    }
    EXPECT_TRUE(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").isEmpty());
}

TEST_F(PaiementParent, UnPaiementConfirmeSEnregistreAvecSaTransactionEtRechargeLesFrais)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 2);
    FeuillePaiementFrais* s = ouvrirFeuille();
    ASSERT_NE(s, nullptr);
    payer(s, "200,01");
    ASSERT_TRUE(attendreQue([&] { return s->fini() && s->statut().startsWith("Paiement réussi et"); }, 10000)) << s->statut().toStdString();
    EXPECT_TRUE(s->enregistre());
    EXPECT_EQ(s->statut(), "Paiement réussi et enregistré. Reçu disponible.");
    EXPECT_EQ(trouver<QPushButton>(s, "payer")->text(), "Fermer");
    const auto demandes = serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php");
    ASSERT_EQ(demandes.size(), 1);
    const QJsonObject corps = demandes[0].json;
    EXPECT_DOUBLE_EQ(corps.value("Amount").toDouble(), 200.01);
    EXPECT_EQ(corps.value("Telephone").toString(), "2430991112233");
    EXPECT_EQ(corps.value("CurrencyCode").toString(), "USD");
    EXPECT_EQ(corps.value("user").toString(), "Parent");
    EXPECT_EQ(corps.value("idm").toString(), "M77");
    EXPECT_EQ(corps.value("idsuc").toString(), "S1");
    EXPECT_EQ(corps.value("produit").toString(), s->reference());
    EXPECT_TRUE(s->reference().startsWith("FS"));
    // The members go out in the gateway's order, as the till's request sends them.
    const QString texte = QString::fromUtf8(demandes[0].corps);
    EXPECT_TRUE(texte.startsWith("{\"Amount\":200.01,\"Telephone\":\"2430991112233\",\"PayType\":\"1\",\"CurrencyCode\":\"USD\",\"email\":\"\",\"nom\":"))
        << texte.toStdString();
    EXPECT_TRUE(texte.endsWith(",\"user\":\"Parent\",\"soldeLivraison\":0}")) << texte.toStdString();
    const auto enregistrement = appels("enregistrer_paiement_frais");
    ASSERT_EQ(enregistrement.size(), 1);
    EXPECT_EQ(enregistrement[0].champ("TransactionID"), s->transactionId());
    EXPECT_EQ(enregistrement[0].champ("montant"), "200.01");
    EXPECT_EQ(enregistrement[0].champ("telephone"), telParent);
    EXPECT_EQ(enregistrement[0].champ("devise"), "USD");
    const auto ventes = ventesServeur();
    ASSERT_EQ(ventes.size(), 1);
    EXPECT_DOUBLE_EQ(ventes[0].value("tot_pv").toDouble(), 200.01);
    EXPECT_EQ(ventes[0].value("facture").toString(), s->reference());
    EXPECT_TRUE(paiementParentEnAttente().isEmpty());
    // The page reloaded its fees: the school fee is settled now.
    ASSERT_TRUE(attendreQue([&] { return appels("get_situation_frais").size() >= 2 && !page->fraisEnCours(); }));
    EXPECT_TRUE(page->findChildren<QPushButton*>("payerFrais").isEmpty());
}

// The status line is what a screen reader speaks as each state comes (a notification), read
// under the state's words: the seconds of the countdown shown beside them, redrawn every tick,
// are not read out again and again.
TEST_F(PaiementParent, LaLigneDEtatSeLitSansLesSecondes)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 0);
    FeuillePaiementFrais* s = ouvrirFeuille();
    ASSERT_NE(s, nullptr);
    auto* ligne = trouver<QLabel>(s, "statutPaiement");
    ASSERT_NE(ligne, nullptr);
    payer(s, "50");
    // The first answer of the gateway's state check may come before or after the countdown's first
    // tick (its wait's state then replaces the PIN's): either waiting state is read the same way.
    const QStringList attentes = {"En attente du PIN — validez le paiement sur le téléphone.", "Validation par le réseau en cours…"};
    ASSERT_TRUE(attendreQue([&] { return attentes.contains(s->statut()) && s->compteARebours() < 90; })) << s->statut().toStdString();
    const QString etat = s->statut();
    EXPECT_EQ(ligne->text(), etat + QStringLiteral(" (%1s)").arg(s->compteARebours()));
    QAccessibleInterface* lu = QAccessible::queryAccessibleInterface(ligne);
    ASSERT_NE(lu, nullptr);
    EXPECT_EQ(lu->role(), QAccessible::Notification);
    EXPECT_EQ(lu->text(QAccessible::Name), etat);
    // Its outcome, shown alone, is read as it is shown.
    serveur().forcer("/qirma/mob/transactionid_tarvixpos.php", demo::Reponse::json({{"code", "1"}, {"message", "Solde insuffisant"}}));
    ASSERT_TRUE(attendreQue([&] { return s->fini(); }, 5000)) << s->statut().toStdString();
    EXPECT_EQ(ligne->text(), "Solde insuffisant");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(ligne)->text(QAccessible::Name), "Solde insuffisant");
}


TEST_F(PaiementParent, UnEchecDeLaPasserelleOuUnRefusSeMontrentEtRienNEstEnregistre)
{
    demo::definirVerificationsAvantConfirmation(serveur(), -1);
    FeuillePaiementFrais* s = ouvrirFeuille();
    ASSERT_NE(s, nullptr);
    payer(s, "50");
    ASSERT_TRUE(attendreQue([&] { return s->fini(); }, 10000));
    EXPECT_EQ(s->statut(), "Le client a refusé le paiement");
    EXPECT_EQ(s->couleurStatut(), QColor(0xC6, 0x28, 0x28));
    EXPECT_EQ(trouver<QPushButton>(s, "payer")->text(), "Fermer");
    EXPECT_TRUE(appels("enregistrer_paiement_frais").isEmpty());
    EXPECT_TRUE(paiementParentEnAttente().isEmpty());
    trouver<QPushButton>(s, "payer")->click();
    ASSERT_TRUE(attendreQue([&] { return !feuille(); }));

    demo::refuserPaiements(serveur(), "Solde insuffisant");
    s = ouvrirFeuille();
    ASSERT_NE(s, nullptr);
    payer(s, "50");
    ASSERT_TRUE(attendreQue([&] { return !s->occupe(); }));
    EXPECT_EQ(s->statut(), "Solde insuffisant");
    EXPECT_EQ(trouver<QPushButton>(s, "payer")->text(), "Payer");
}

TEST_F(PaiementParent, UnCodeNumeriqueZeroVautPaye)
{
    serveur().forcer("/qirma/mob/transactionid_tarvixpos.php", demo::Reponse::json({{"code", 0}}));
    FeuillePaiementFrais* s = ouvrirFeuille();
    ASSERT_NE(s, nullptr);
    payer(s, "10");
    ASSERT_TRUE(attendreQue([&] { return s->fini() && s->statut().endsWith("sous peu."); }, 10000)) << s->statut().toStdString();
    // The gateway's own store never saw it paid: the server refuses to record it, and the
    // transaction stays kept for later.
    EXPECT_EQ(s->statut(), "Paiement réussi. Le reçu apparaîtra sous peu.");
    EXPECT_FALSE(s->enregistre());
    EXPECT_TRUE(ventesServeur().isEmpty());
    EXPECT_EQ(paiementParentEnAttente().value("TransactionID").toString(), s->transactionId());
}

TEST_F(PaiementParent, LaFeuilleFermeeAvantLaReponsePuisRepriseEnregistreUneSeuleFois)
{
    demo::definirVerificationsAvantConfirmation(serveur(), 0);   // pending until told otherwise
    FeuillePaiementFrais* s = ouvrirFeuille();
    ASSERT_NE(s, nullptr);
    payer(s, "75");
    ASSERT_TRUE(attendreQue([&] { return !s->transactionId().isEmpty() && s->occupe(); }));
    const QString transaction = s->transactionId();
    EXPECT_EQ(paiementParentEnAttente().value("TransactionID").toString(), transaction);
    EXPECT_EQ(paiementParentEnAttente().value("montant").toString(), "75.00");
    trouver<QPushButton>(s, "fermerPaiement")->click();
    ASSERT_TRUE(attendreQue([&] { return !feuille(); }));
    patienter(200);
    // Still pending at the gateway: nothing recorded, the transaction kept.
    EXPECT_TRUE(ventesServeur().isEmpty());
    EXPECT_EQ(paiementParentEnAttente().value("TransactionID").toString(), transaction);

    // The payer validates later; the next screen that opens finishes it.
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    f->nav->pop();
    page = new ParentEnfantScreen(telParent, "M77", "Complexe", enfant);
    f->nav->push(page);
    ASSERT_TRUE(attendreQue([&] { return paiementParentEnAttente().isEmpty(); }, 10000));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Paiement réussi et enregistré. Reçu disponible."); }));
    ASSERT_EQ(ventesServeur().size(), 1);
    EXPECT_DOUBLE_EQ(ventesServeur()[0].value("tot_pv").toDouble(), 75);
    EXPECT_EQ(ventesServeur()[0].value("transaction_id").toString(), transaction);
    EXPECT_FALSE(attendre(reprendrePaiementParent()));
    EXPECT_EQ(demo::nombrePaiementsParents(serveur()), 1);
}

// Two screens asking at once (the child's page closing its sheet, the dashboard opening): the
// second waits for the pass already running and hears that it recorded the payment.
TEST_F(PaiementParent, UnEcranQuiDemandePendantUnePasseEnApprendLIssue)
{
    laisserEnAttente("40");
    if (HasFatalFailure()) return;
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    QCoro::Task<bool> premiere = reprendrePaiementParent();   // its request is on its way
    EXPECT_TRUE(attendre(reprendrePaiementParent()));
    EXPECT_TRUE(attendre(std::move(premiere)));
    EXPECT_TRUE(paiementParentEnAttente().isEmpty());
    EXPECT_EQ(ventesServeur().size(), 1);
}

// Several screens asking during one pass each wait for it and each hear its outcome once; one
// payment is recorded. A screen that asks after the pass ended runs its own, which finds nothing.
TEST_F(PaiementParent, ChaqueEcranQuiAttendLaPasseEnCoursEnApprendLIssue)
{
    laisserEnAttente("40");
    if (HasFatalFailure()) return;
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    QCoro::Task<bool> premiere = reprendrePaiementParent();
    QCoro::Task<bool> deuxieme = reprendrePaiementParent();
    QCoro::Task<bool> troisieme = reprendrePaiementParent();
    EXPECT_TRUE(attendre(std::move(troisieme)));
    EXPECT_TRUE(attendre(std::move(deuxieme)));
    EXPECT_TRUE(attendre(std::move(premiere)));
    EXPECT_TRUE(paiementParentEnAttente().isEmpty());
    EXPECT_EQ(ventesServeur().size(), 1);
    EXPECT_FALSE(attendre(reprendrePaiementParent()));
    EXPECT_EQ(demo::nombrePaiementsParents(serveur()), 1);
}

TEST_F(PaiementParent, LeTableauDeBordFinitAussiUnPaiementLaisseEnAttente)
{
    laisserEnAttente("40");
    if (HasFatalFailure()) return;
    patienter(200);
    ASSERT_FALSE(paiementParentEnAttente().isEmpty());
    // The parent quits; the next start opens the dashboard, and the payer has validated since.
    f.reset();
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    f = std::make_unique<Fenetre>(1366, 800);
    auto* tableau = new ParentDashboard(telParent);
    f->nav->push(tableau);
    ASSERT_TRUE(attendreQue([&] { return paiementParentEnAttente().isEmpty(); }, 10000));
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Paiement réussi et enregistré. Reçu disponible."); }));
    ASSERT_EQ(ventesServeur().size(), 1);
    EXPECT_DOUBLE_EQ(ventesServeur()[0].value("tot_pv").toDouble(), 40);
    ASSERT_TRUE(attendreQue([&] { return !tableau->loading() && !tableau->loadingSitu(); }));
}

TEST_F(PaiementParent, LaFinDuDelaiRendLaMainEtGardeLaTransaction)
{
    Horloge::fixer(QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
    demo::definirVerificationsAvantConfirmation(serveur(), 0);
    FeuillePaiementFrais* s = ouvrirFeuille();
    ASSERT_NE(s, nullptr);
    payer(s, "20");
    ASSERT_TRUE(attendreQue([&] { return !s->transactionId().isEmpty() && s->occupe(); }));
    EXPECT_EQ(s->compteARebours(), 90);
    EXPECT_EQ(trouver<QPushButton>(s, "payer")->text(), "Paiement en cours…");
    EXPECT_FALSE(trouver<QPushButton>(s, "payer")->isEnabled());
    EXPECT_TRUE(trouver<QLineEdit>(s, "montant")->isReadOnly());
    Horloge::avancer(91'000);
    ASSERT_TRUE(attendreQue([&] { return !s->occupe(); }));
    EXPECT_EQ(s->statut(), "Délai dépassé. Si vous avez payé, patientez puis vérifiez la situation.");
    EXPECT_EQ(trouver<QPushButton>(s, "payer")->text(), "Payer");
    EXPECT_FALSE(s->fini());
    EXPECT_EQ(paiementParentEnAttente().value("TransactionID").toString(), s->transactionId());
    // A new attempt makes a new reference.
    const QString premiere = s->reference();
    Horloge::avancer(2000);
    payer(s, "20");
    ASSERT_TRUE(attendreQue([&] { return s->occupe() && s->reference() != premiere && !s->transactionId().isEmpty(); }));
}

TEST_F(PaiementParent, UnEnregistrementForgeEstRefuseEtUneTransactionNeCompteQuUneFois)
{
    auto enregistrer = [&](const QString& transaction, const QString& facture, const QString& montant) {
        ChampsFormulaire c = attendre(ParentApi::champsEspace("enregistrer_paiement_frais", telParent, "M77"));
        c << qMakePair(QString("id_suc"), QString("S1")) << qMakePair(QString("matricule"), matricule) << qMakePair(QString("facture"), facture)
          << qMakePair(QString("frais_code"), QString("FRSC")) << qMakePair(QString("frais_label"), QString("Frais Scolaire"))
          << qMakePair(QString("montant"), montant) << qMakePair(QString("devise"), QString("USD")) << qMakePair(QString("mode"), QString("M-Pesa"))
          << qMakePair(QString("annee"), QString("2025-2026")) << qMakePair(QString("TransactionID"), transaction);
        return attendre(ParentApi::appeler(c, 25, true));
    };
    EXPECT_EQ(enregistrer("TXINVENTE", "FS20260101000000", "50.00").message, "Paiement non confirmé par la passerelle.");
    EXPECT_EQ(enregistrer("", "FS20260101000000", "50.00").message, "Transaction manquante.");
    // A real transaction, confirmed at the gateway for 30 USD.
    demo::definirVerificationsAvantConfirmation(serveur(), 1);
    PasserelleMobileMoney::MembresDemande m;
    m.montant = 30.0;
    m.telephone = "243991112233";
    m.codeDevise = "USD";
    m.produit = "FS20260101000001";
    const auto a = attendre(PasserelleMobileMoney::envoyerDemande(PasserelleMobileMoney::corpsDemandeTexte(m), std::chrono::seconds(5)));
    ASSERT_TRUE(a.acceptee);
    EXPECT_EQ(attendre(PasserelleMobileMoney::etatReference(a.transactionId)), "0");
    EXPECT_EQ(enregistrer(a.transactionId, "FS20260101000001", "300.00").message, "Le paiement ne correspond pas à la transaction.");
    EXPECT_TRUE(enregistrer(a.transactionId, "FS20260101000001", "30.00").succes());
    EXPECT_TRUE(enregistrer(a.transactionId, "FS20260101000001", "30.00").succes());
    EXPECT_EQ(ventesServeur().size(), 1);
    // Another parent's token cannot record for this child.
    const ReponseParent etranger = attendre(ParentApi::appeler(
        champsDe("action", "enregistrer_paiement_frais", "telephone", "0990000000", "token", "faux", "idm", "M77", "matricule", matricule), 25, true));
    EXPECT_TRUE(etranger.refus());
}

// Driven as a parent types: what is not an amount of the gateway currency's cents never reaches
// the gateway and the field keeps it; an amount that reads goes out and is recorded as typed.
TEST_F(PaiementParent, LesMontantsTapesSontDesCentimesAvantToutEnvoi)
{
    // A fee large enough for every amount that reads.
    semerApprenant("M77", matricule, "Kabila", {{"tel_tutaire", telParent}, {"tot_frais", 5000}});
    const auto demandes = [this] { return serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").size(); };
    for (const QString& saisi : saisiesMontants) {
        SCOPED_TRACE(saisi.toStdString());
        demo::definirVerificationsAvantConfirmation(serveur(), 1);
        FeuillePaiementFrais* s = ouvrirFeuille();
        ASSERT_NE(s, nullptr);
        ASSERT_GT(s->reste(), 1500.5);
        taperMontant(trouver<QLineEdit>(s, "montant"), saisi);
        const qsizetype envoyees = demandes();
        const int enregistrees = int(ventesServeur().size());
        trouver<QPushButton>(s, "payer")->click();
        const nombres::Saisie lu = montantSaisiParent(saisi, "USD");
        if (lu && lu.valeur > 0) {
            ASSERT_TRUE(attendreQue([&] { return s->fini() && s->statut().startsWith("Paiement réussi et"); }, 10000)) << s->statut().toStdString();
            EXPECT_DOUBLE_EQ(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").last().json.value("Amount").toDouble(), lu.valeur);
            const auto ventes = ventesServeur();
            ASSERT_EQ(ventes.size(), enregistrees + 1);
            EXPECT_DOUBLE_EQ(ventes.last().value("tot_pv").toDouble(), lu.valeur);
        } else {
            // "-5" reads and meets the check of amounts above 0; the others say why they do not read.
            EXPECT_EQ(s->statut(), lu ? QStringLiteral("Montant invalide.") : QStringLiteral("Montant invalide. ") + lu.erreur);
            EXPECT_FALSE(s->occupe());
            patienter(50);
            EXPECT_EQ(demandes(), envoyees) << "nothing sent to the gateway";
            EXPECT_EQ(ventesServeur().size(), enregistrees);
            EXPECT_EQ(trouver<QLineEdit>(s, "montant")->text(), saisi);
        }
        trouver<QPushButton>(s, "fermerPaiement")->click();
        ASSERT_TRUE(attendreQue([&] { return !feuille(); }));
    }
}

// A remaining amount the server gives as « nan » or « inf » is none: the sheet keeps the one it
// held, and an amount above it is still refused before anything reaches the gateway.
TEST_F(PaiementParent, UnResteNonFiniNeLevePasLaLimiteDuMontant)
{
    for (const char* reste : {"nan", "inf"}) {
        SCOPED_TRACE(reste);
        serveur().forcer("/zolt/mob/api_parent_mobile.php",
                         demo::Reponse::json({{"status", "success"}, {"solde", reste}, {"du", "200"}, {"paye", "0"}, {"plein", "200"}}));
        FeuillePaiementFrais* s = ouvrirFeuille();
        serveur().nePlusForcer("/zolt/mob/api_parent_mobile.php");
        ASSERT_NE(s, nullptr);
        EXPECT_DOUBLE_EQ(s->reste(), 200);
        payer(s, "999");
        EXPECT_EQ(s->statut(), "Le montant dépasse le reste dû (200.00 USD).");
        EXPECT_FALSE(s->occupe());
        trouver<QPushButton>(s, "fermerPaiement")->click();
        ASSERT_TRUE(attendreQue([&] { return !feuille(); }));
    }
    EXPECT_TRUE(serveur().requetesVers("/qirma/mob/process_payment_tarvixpos.php").isEmpty());
}
}
}
