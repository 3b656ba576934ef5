// The members situation report: a row per live member with its sums in one currency, the
// closed-contribution and rate-based columns, the totals, locally and from the demo server, and
// its landscape PDF.
#include "epargne_credit/rapports_epargne.h"
#include "epargne_credit/situation_membres.h"
#include "outils_epargne.h"
#include "outils_impression.h"
#include <QDialog>
#include <QListWidget>

using namespace zolt;
using namespace zolt::test;

namespace {

// Each test adds its operations to this small catalogue, and the first two ask for the report
// offline and then online, expecting the same figures from both.
class Situation : public EpargneTest {
protected:
    void SetUp() override
    {
        EpargneTest::SetUp();
        // The 100 is the contribution from which the remaining amounts are worked out.
        ajouter("produit_epargne", {{"produit", "Tontine fermée"}, {"iu", "PF"}, {"categorie", "COTISATION FERMEE"}, {"montant_cotisation", 100}});
        ajouter("produit_credit", {{"produit", "Credit Ordinaire"}, {"iu", "PC9"}, {"taux", 10}});
        ajouter("membres_epargne", {{"nom", "Bola"}, {"iu", "MB2"}});
        // Status "1" marks a deleted row, so this member must not appear: the reports list two
        // members, MB1 from the base fixture and MB2.
        ajouter("membres_epargne", {{"nom", "Parti"}, {"iu", "MB3"}, {"status", "1"}});
    }
    void operation(const QString& membre, const QString& produit, const QString& op, double montant, const QString& devise = "FC", const QString& statut = "0")
    {
        // Each operation needs its own key; the counter gives C1, C2 and so on within one test.
        ajouter("operations", {{"iu_membre", membre}, {"iu_produit", produit}, {"operation", op}, {"montant", montant}, {"devise", devise},
                               {"status", statut}, {"iu", QStringLiteral("C%1").arg(++_n)}, {"date_operation", "2026-12-18"}});
    }
    QVariantMap membre(const situation_membres::Resultat& r, const QString& iu)
    {
        for (const auto& m : r.membres)
            if (m.value("iu") == iu) return m;
        // An unknown key gives an empty map, whose values read as 0. A check for 0 does not prove
        // that the member is listed; the size check does.
        return {};
    }
    int _n = 0;
};

TEST_F(Situation, AClosedContributionShowsWhatRemainsAndOtherKindsAddNothing)
{
    operation("MB1", "PF", "depot", 60);
    operation("MB1", "PF", "retrait", 20);
    operation("MB1", "PF", "frais", 1);          // a fee moves no column
    operation("MB1", "PF", "depot", 500, "USD");  // another currency
    operation("MB1", "PF", "depot", 70, "FC", "1");   // deleted
    for (const bool enLigne : {false, true}) {
        const auto r = attendre(situation_membres::_fetchReportData("Épargne", "FC", "PF", "M1", "S1", enLigne));
        ASSERT_EQ(r.membres.size(), 2) << enLigne;
        EXPECT_TRUE(r.isCotisation);
        EXPECT_EQ(r.membres[0].value("nom").toString(), "Bola");   // by family name
        const QVariantMap m = membre(r, "MB1");
        // 60 deposited less 20 withdrawn. The fee of 1, the 500 USD and the deleted 70 would each
        // change this figure if counted.
        EXPECT_EQ(m.value("solde").toDouble(), 40) << enLigne;
        // 80 is the contribution of 100 less the 20 withdrawn; the 40 below is 100 less the 60
        // deposited.
        EXPECT_EQ(m.value("reste_apres_retrait").toDouble(), 80) << enLigne;
        EXPECT_EQ(m.value("reste_total").toDouble(), 40) << enLigne;
        EXPECT_EQ(membre(r, "MB2").value("total_depot").toDouble(), 0);
        // MB2 paid nothing, so the whole 100 remains for that member, added to the 40 of MB1.
        EXPECT_EQ(r.totaux["totalResteTotal"], 40 + 100) << enLigne;
        EXPECT_EQ(r.totaux["totalSolde"], 40);
        EXPECT_EQ(r.totaux["totalOctroi"], 0);
    }
    // All products: no closed contribution and no derived columns.
    const auto tous = attendre(situation_membres::_fetchReportData("Épargne", "FC", "", "M1", "S1", false));
    // An empty product key asks for all products. PF is among them, yet its 100 must not be taken
    // as a contribution for the whole report.
    EXPECT_FALSE(tous.isCotisation);
    EXPECT_FALSE(membre(tous, "MB1").contains("reste_total"));
    EXPECT_EQ(tous.totaux["totalCotisation"], 0);
}

TEST_F(Situation, ACreditOnOneProductAddsItsRateValueAndTheKindComparisonIsExact)
{
    operation("MB1", "PC9", "octroi", 1000);
    operation("MB1", "PC9", "rembours", 300);
    operation("MB1", "PC9", "penalite", 50);
    operation("MB1", "PC9", "Taux interet", 100);
    for (const bool enLigne : {false, true}) {
        const auto r = attendre(situation_membres::_fetchReportData("Crédit", "FC", "PC9", "M1", "S1", enLigne));
        const QVariantMap m = membre(r, "MB1");
        EXPECT_EQ(m.value("taux").toDouble(), 10) << enLigne;
        // 10 % of the 1000 granted.
        EXPECT_EQ(m.value("valeur_taux").toDouble(), 100) << enLigne;
        // 1000 plus the 100 of rate value. The "Taux interet" row of 100 is not added on top,
        // which would give 1200.
        EXPECT_EQ(m.value("total_credit").toDouble(), 1100);
        // 1100 less the 300 repaid, whereas solde below leaves the rate out: 1000 less 300. The
        // penalty of 50 enters neither.
        EXPECT_EQ(m.value("solde_calcule").toDouble(), 800);
        EXPECT_EQ(m.value("solde").toDouble(), 700);
        EXPECT_EQ(r.totaux["totalSoldeCalcule"], 800);
        // PC9 has a rate of 10, but a member with no credit on it shows 0.
        EXPECT_EQ(membre(r, "MB2").value("taux").toDouble(), 0);
    }
    // "Epargne" without its accent is the credit report.
    const auto r = attendre(situation_membres::_fetchReportData("Epargne", "FC", "", "M1", "S1", false));
    // The keys tell which report was built: total_octroi belongs to credit, and valeur_taux is
    // missing because no single product was chosen.
    EXPECT_TRUE(membre(r, "MB1").contains("total_octroi"));
    EXPECT_FALSE(membre(r, "MB1").contains("valeur_taux"));
}

TEST_F(Situation, NamesTitlesAndThePdfFollowTheKindAndTheSector)
{
    // A null product pointer means all products and gives "tous"; a name has its spaces turned
    // into underscores, as in the next case. The kind is put in lower case and keeps its accent.
    EXPECT_EQ(situation_membres::nomFichier("Épargne", "USD", nullptr), "recouvrement_épargne_USD_tous.pdf");
    const QString credit = "Credit Ordinaire";
    EXPECT_EQ(situation_membres::nomFichier("Crédit", "FC", &credit), "recouvrement_crédit_FC_Credit_Ordinaire.pdf");
    // For the ONG sector the savings label becomes "Cotisation".
    EXPECT_EQ(situation_membres::titre(situation_membres::libelle("Épargne", "ONG"), "FC", nullptr), "Rapport Cotisation - FC - Tous produits");
    // The cents are there to show rounding: the PDF must print 1234.56 as "1 235".
    operation("MB1", "PC9", "octroi", 1234.56);
    const auto r = attendre(situation_membres::_fetchReportData("Crédit", "FC", "", "M1", "S1", false));
    const QByteArray pdf = situation_membres::pdf(r, "Crédit", "Crédit", "FC", nullptr, "Coop Lumière", "", "");
    // 841.89 points is 297 mm, the long side of A4; finding it as the width proves the page is
    // landscape.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 841.89, 1);
    const QString texte = pdftotext(pdf);
    for (const char* attendu : {"SITUATION - Crédit", "Devise: FC", "Tous les produits / Catégories", "Taux %", "1 235", "10.0%", "TOTAUX", "Mado Kasa Lunda"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << texte.toStdString();
}

TEST_F(Situation, TheScreenAsksTheCurrencyThenTheProductAndOffersTheReport)
{
    operation("MB1", "PF", "depot", 60);
    Fenetre f(1366, 800);
    auto* e = new RecouvrementMembresScreen;
    f.nav->push(e);
    ASSERT_TRUE(attendreQue([e] { return e->chargementsFinis(); }));
    cliquer(e, "boutonEpargnes");
    QDialog* d = nullptr;
    // The lambda sets d as it polls. The same variable then takes the product dialog, once the
    // currency has been chosen.
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueDeviseRapport")) != nullptr; }));
    EXPECT_EQ(d->windowTitle(), "Sélectionner la devise - Rapport Épargne");
    toucherLigne(d->findChild<QListWidget*>(), "FC");
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueProduitRapport")) != nullptr; }));
    toucherLigne(d->findChild<QListWidget*>(), "Tontine fermée");
    // The report must be seen running first; otherwise the wait for its end, further down, could
    // succeed before it had begun.
    ASSERT_TRUE(attendreQue([e] { return e->enCours(); }));
    // While one report is being made, the button for the other kind is disabled.
    EXPECT_FALSE(trouver<QPushButton>(e, "boutonCredits")->isEnabled());
    ASSERT_TRUE(fermerOptions([e] { return !e->enCours(); }, "dialogueProduitRapport"));
    EXPECT_EQ(e->dernierFichier(), "recouvrement_épargne_FC_Tontine_fermée.pdf");
    const QString texte = pdftotext(e->dernierPdf());
    // The remaining-amount column shows that the product chosen in the dialog reached the report
    // as a closed contribution.
    EXPECT_TRUE(texte.contains("Reste")) << texte.toStdString();
    EXPECT_TRUE(texte.contains("Montant"));
    EXPECT_TRUE(texte.contains("Tontine fermée"));
    // The picture goes to the folder named by ZOLT_CAPTURES, or to the test's own folder when that
    // variable is not set.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("situation_membres_1366.png"));
}
}
