// What Orca says while a customer pays by mobile money on the shop's sale page and while a
// parent pays a school fee from the parents' sheet: each state as it comes, from the wait for
// the PIN to the success or the refusal, while the keyboard stays on the page. Read from Orca's
// own debug file, in the bridge slices (pont.sh); skipped without Orca.
#include "arbre_accessible.h"
#include "ecole/parent_paiement_frais.h"
#include "orca_entendu.h"
#include "paiement_au_pas.h"
#include "scripts_appercu_ventes.h"
#include "secteur_sous_orca.h"
#include "serveur_demo.h"
#include "services/passerelle_mobile_money.h"
#include "ventes/paiement_mobile_screen.h"
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>

namespace zolt::test {
namespace {

// One answer of the demo gateway and what each page says for it, in order, until its outcome.
struct EtatsEntendus {
    const char* nom;
    std::function<void(demo::ServeurDemo&)> regler;
    QStringList vente;
    QStringList parent;
};

QList<EtatsEntendus> etatsEntendus()
{
    return {
        {"réussite", [](demo::ServeurDemo& s) { demo::definirVerificationsAvantConfirmation(s, 2); },
         {QStringLiteral("En attente du PIN — le client doit valider sur son téléphone."), QStringLiteral("Validation par le réseau en cours…"),
          QStringLiteral("Paiement confirmé")},
         {QStringLiteral("En attente du PIN — validez le paiement sur le téléphone."), QStringLiteral("Validation par le réseau en cours…"),
          QStringLiteral("Paiement réussi")}},
        {"refus", [](demo::ServeurDemo& s) { demo::refuserPaiements(s, "Solde insuffisant"); }, {QStringLiteral("Solde insuffisant")},
         {QStringLiteral("Solde insuffisant")}},
    };
}

class OrcaEtatsPaiement : public OrcaEntend {
protected:
    void SetUp() override
    {
        OrcaEntend::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ouvrirSecteur(QStringLiteral("VENTE EN GROS ET DETAIL"), {{"devise", "USD"}, {"taux", "2500"}});
        fenetreActive(1280, new QWidget);
        // Each state stays until Orca has said it (PaiementAuPas); the countdowns, whose end
        // would replace it, run out only on a hang: the sheet's 90 seconds last as long as a wait
        // on Orca may, and it polls twice a second.
        PasserelleMobileMoney::setCadences(PaiementAuPas::secondeMs, PaiementAuPas::secondeMs);
        FeuillePaiementFrais::setCadences((orca::plafondMs + 89) / 90, 500);
        // A recorded sale's outcome stays on its page until Orca has said it too.
        PagePaiementMobile::retenirIssue(true);
    }
    void TearDown() override
    {
        PagePaiementMobile::retenirIssue(false);
        PasserelleMobileMoney::setCadences(5000, 1000);
        FeuillePaiementFrais::setCadences(1000, 5000);
        OrcaEntend::TearDown();
    }
    // Each state said after `depuis`, in the order given; the countdown's seconds never said.
    static void verifierEntendu(const QStringList& etats, int depuis)
    {
        for (const QString& t : etats)
            EXPECT_TRUE(orca::laisserDire(t, depuis)) << "Orca n'a pas dit « " << t.toStdString() << " » ; il a dit : " << orca::ditDepuis(depuis).toStdString();
        int rang = depuis;
        const QStringList dit = orca::paroles();
        for (const QString& t : etats) {
            while (rang < dit.size() && !dit.at(rang).contains(t)) ++rang;
            EXPECT_LT(rang, dit.size()) << "« " << t.toStdString() << " » dit hors de son ordre : " << orca::ditDepuis(depuis).toStdString();
        }
        static const QRegularExpression secondes(QStringLiteral("\\(\\d+s\\)"));
        for (const QString& p : dit.mid(depuis)) EXPECT_FALSE(secondes.match(p).hasMatch()) << "Orca lit le compte à rebours : " << p.toStdString();
    }
};

// The shop's sale paid by MPESA: after « CONFIRMER LE PAIEMENT », Orca says the wait, the
// network's check and the outcome, not only the button the keyboard lands on.
TEST_F(OrcaEtatsPaiement, LaPageDeVenteDitChaqueEtatDuPaiement)
{
    for (const EtatsEntendus& c : etatsEntendus()) {
        SCOPED_TRACE(c.nom);
        c.regler(serveur());
        ParametresPaiementMobile p;
        p.mode = QStringLiteral("MPESA");
        p.client = QStringLiteral("Bola");
        p.telephone = QStringLiteral("0812345678");
        p.montant = 10;
        p.remise = QStringLiteral("0");
        p.devise = QStringLiteral("USD");
        p.appelant = QStringLiteral("vente");
        p.finalisation = []() -> QCoro::Task<> { co_return; };
        const int avant = int(orca::paroles().size());
        pont::surEcran(QStringLiteral("PaiementMobileScreen"));
        QPointer<PaiementMobileScreen> page = new PaiementMobileScreen(p);
        f->nav->push(page);
        EXPECT_TRUE(orca::attendreParole(QStringLiteral("Paiement MPESA"), avant)) << orca::ditDepuis(avant).toStdString();
        auto* confirmer = trouver<QAbstractButton>(page, "confirmerPaiement");
        ASSERT_NE(confirmer, nullptr);
        allerA(confirmer);
        PaiementAuPas auPas(serveur());
        const int depuis = int(orca::paroles().size());
        QTest::keyClick(confirmer, Qt::Key_Space);
        ASSERT_TRUE(auPas.entendre(c.vente, [&] { return page ? page->message() : QString(); }, depuis));
        ASSERT_TRUE(attendreQue([&] { return !page || page->enregistre() || (!page->occupe() && page->statut() != "idle"); }, orca::plafondMs));
        verifierEntendu(c.vente, depuis);
        // A recorded payment closes its page by itself, its outcome said; a refused one is left
        // with « ANNULER ».
        ASSERT_TRUE(page);
        if (page->enregistre()) PagePaiementMobile::laisserPartir();
        else cliquer(page, "annulerPaiement");
        EXPECT_TRUE(attendreQue([&] { return !page || !page->isVisible(); }, orca::plafondMs));
        orca::attendreSilence();
    }
}

// A parent paying a school fee from the sheet: the same states, said as they come, the seconds
// of the countdown shown beside them but not read out each time.
TEST_F(OrcaEtatsPaiement, LaFeuilleDesParentsDitChaqueEtatDuPaiement)
{
    for (const EtatsEntendus& c : etatsEntendus()) {
        SCOPED_TRACE(c.nom);
        c.regler(serveur());
        EntreePaiementFrais e;
        e.annee = QStringLiteral("2025-2026");
        e.annees = {e.annee};
        e.devise = QStringLiteral("USD");
        e.code = QStringLiteral("FRSC");
        e.libelle = QStringLiteral("Frais scolaires");
        e.montant = 100;
        e.idm = QStringLiteral("M77");
        e.idSuc = QStringLiteral("S1");
        e.matricule = QStringLiteral("250101000001");
        e.nomEnfant = QStringLiteral("Kabila Junior");
        e.telephone = QStringLiteral("0812345678");
        pont::surEcran(QStringLiteral("FeuillePaiementFrais"));
        QPointer<FeuillePaiementFrais> feuille = showFraisPaymentSheet(f->nav->courant(), e, [] {});
        ASSERT_TRUE(feuille);
        auto* payer = trouver<QAbstractButton>(feuille, "payer");
        ASSERT_NE(payer, nullptr);
        ASSERT_TRUE(attendreQue([&] { return payer->isVisible() && payer->isEnabled(); }));
        allerA(payer);
        PaiementAuPas auPas(serveur());
        const int depuis = int(orca::paroles().size());
        QTest::keyClick(payer, Qt::Key_Space);
        ASSERT_TRUE(auPas.entendre(c.parent, [&] { return feuille ? feuille->statut() : QString(); }, depuis));
        ASSERT_TRUE(attendreQue([&] { return feuille && !feuille->occupe() && !feuille->statut().isEmpty() && !feuille->statut().startsWith("Paiement réussi. Enr"); }, orca::plafondMs))
            << (feuille ? feuille->statut().toStdString() : std::string());
        verifierEntendu(c.parent, depuis);
        feuille->stopTimers();
        cliquer(feuille, "fermerPaiement");
        EXPECT_TRUE(attendreQue([&] { return !feuille || !feuille->isVisible(); }));
        orca::attendreSilence();
    }
}
}
}
