// A device that receives another device's school payments of a learner sends nothing back: the
// payments moved its copy of the learner to the figure the server already keeps from the same
// payments, so its pass after the reception posts no row, and a further quiet turn of every
// device posts none either. The paying device sends its payments, the rows its user made.
#include "ecole/ecole_data_service.h"
#include "ecole/terms.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "totaux_trois_appareils.h"

namespace zolt::test {
namespace {

const QString anneeSansEcho = QStringLiteral("2025-2026");

class PaiementsEcoleRecusSansEcho : public TroisAppareils {
protected:
    const QStringList tous{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

    void SetUp() override
    {
        TroisAppareils::SetUp();
        Terms::setSecteur(QStringLiteral("ECOLE"));
        secteur = QStringLiteral("ECOLE");
        // Every device follows the year, so that each counts the learner's fee from its payments.
        reglages = [this](const QString&) {
            prefs().setString("annee", anneeSansEcho);
            EcoleDataService::suivreAnneeCourante(bdd().db());
        };
    }
    void TearDown() override
    {
        Terms::setSecteur(QString());
        TroisAppareils::TearDown();
    }
    void payer(const QString& iu, double montant)
    {
        bdd().insert(QStringLiteral("ventes"), {{"produit", "FRSC"},       {"id_produit", "FRSC"},   {"id_categorie", "FRSC"},
                                                {"qte", 1},                {"pv", montant},          {"tot_pv", montant},
                                                {"operation", anneeSansEcho}, {"barcode", "ESE-1"},  {"status", "0"},
                                                {"idm", idm},              {"id_suc", idsuc},        {"iu", iu},
                                                {"facture", "FS" + iu},    {"nature", "PAIEMENT FRAIS"}, {"date_operation", "2025-10-01"}});
    }
};

// A learner shared by the three devices; B takes two payments of his fee (10, then 5). B's pass
// sends its two payments; A and C receive them, and their passes send nothing; a quiet turn
// sends nothing; every device and the server hold 15 paid.
TEST_F(PaiementsEcoleRecusSansEcho, LesAppareilsQuiRecoiventLesPaiementsNeRenvoientPasLApprenant)
{
    const QString iu = QStringLiteral("APP-ESE-1");
    sur(QStringLiteral("A"));
    bdd().insert(QStringLiteral("apprenants"), {{"code", "ESE-1"}, {"nom", "Eleve"}, {"prenom", "Un"}, {"classe", "6B"}, {"section", "SC"},
                                                {"tot_frais", 100.0}, {"idm", idm}, {"id_suc", idsuc}, {"iu", iu}, {"status", "0"}});
    tour(tous + tous);
    ASSERT_FALSE(HasFatalFailure());
    {
        const qsizetype depuis = marque();
        tour(tous);
        ASSERT_EQ(envoyesDepuis(depuis), QStringList()) << "the shared learner is quiet before the payments";
    }
    sur(QStringLiteral("B"));
    payer(QStringLiteral("PAI-ESE-10"), 10);
    payer(QStringLiteral("PAI-ESE-5"), 5);
    const QStringList paiements{QStringLiteral("PAI-ESE-10"), QStringLiteral("PAI-ESE-5")};

    qsizetype depuis = marque();
    passe(QStringLiteral("B"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(envoyesDepuis(depuis), paiements) << "B sends the payments its user took, not the learner they moved";
    EXPECT_NEAR(auServeur(QStringLiteral("apprenants"), QStringLiteral("paye"), iu), 15, 0.001);

    for (const QString& a : {QStringLiteral("A"), QStringLiteral("C")}) {
        SCOPED_TRACE(a.toStdString());
        depuis = marque();
        passe(a);
        ASSERT_FALSE(HasFatalFailure());
        passe(a);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(envoyesDepuis(depuis), QStringList()) << "a device that received the payments sends nothing back";
        EXPECT_NEAR(ici(QStringLiteral("apprenants"), QStringLiteral("paye"), iu), 15, 0.001);
        EXPECT_EQ(ecartsIci(), "");
    }
    depuis = marque();
    tour(tous);
    EXPECT_EQ(envoyesDepuis(depuis), QStringList()) << "a further quiet turn";
    EXPECT_NEAR(auServeur(QStringLiteral("apprenants"), QStringLiteral("paye"), iu), 15, 0.001);
}
}
}
