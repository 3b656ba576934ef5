// A purge of the server's rows keeps the figures it holds from them: after the sales purge the
// school payments are gone, and a learner's paid fee and an enrolment's paid total are those of the
// payments that stay, served anew to the devices; a purge that takes none of them leaves both as
// they were, and another merchant's learner keeps his.
#include "fixture.h"
#include "scripts_sync.h"
#include "services/api_http.h"
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;

namespace {

const QString clePurge = QStringLiteral("PU12-RG34-EC56-OL78E");
const QString annee = QStringLiteral("2025-2026");

struct CasPurge {
    const char* script;
    double paye;          // the learner's paid school fee after the purge
    double inscription;   // the enrolment's paid total after the purge
    bool servisAnew;      // the learner and the enrolment take a new change number
};

const CasPurge casPurges[] = {
    {"restaurerventes.php", 0, 0, true},
    {"restaurerclients.php", 30, 45, false},
    {"restaurerentrees.php", 30, 45, false},
};

class PurgesEcoleAuServeur : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        demo::definirClePurge(serveur(), clePurge);
    }

    // A learner of the merchant, enrolled this year, who paid 30 of his school fee and 15 of
    // another fee.
    void semer(const QString& idm)
    {
        demo::stockerLignes(serveur(), "anneescolaire", idm, {QJsonObject{{"iu", "AN-" + idm}, {"nom", annee}, {"id_suc", "S1"}, {"status", "0"}}});
        demo::stockerLignes(serveur(), "apprenants", idm,
                            {QJsonObject{{"iu", "APP-" + idm}, {"code", "EP-1"}, {"nom", "Eleve"}, {"id_suc", "S1"}, {"paye", 0}, {"status", "0"}}});
        demo::stockerLignes(serveur(), "inscriptions_ecole", idm,
                            {QJsonObject{{"iu", "INS-" + idm}, {"matricule", "EP-1"}, {"annee_scolaire", annee}, {"id_suc", "S1"}, {"montant_paye", 0},
                                         {"status", "0"}}});
        const auto paiement = [&](const QString& iu, const QString& frais, double montant) {
            return QJsonObject{{"iu", iu + idm},       {"barcode", "EP-1"}, {"nature", "PAIEMENT FRAIS"}, {"operation", annee},
                               {"id_categorie", frais}, {"produit", frais},  {"pv", montant},              {"tot_pv", montant},
                               {"qte", 1},              {"status", "0"},     {"id_suc", "S1"},             {"date_operation", "2025-10-01"}};
        };
        demo::stockerLignes(serveur(), "ventes", idm, {paiement("PF1-", "FRSC", 30), paiement("PF2-", "FRBUS", 15)});
    }
    double paye(const QString& idm)
    {
        return demo::ligneStockee(serveur(), "apprenants", idm, "APP-" + idm).value_or(QJsonObject{{"paye", -1}}).value("paye").toVariant().toDouble();
    }
    double inscription(const QString& idm)
    {
        return demo::ligneStockee(serveur(), "inscriptions_ecole", idm, "INS-" + idm)
            .value_or(QJsonObject{{"montant_paye", -1}})
            .value("montant_paye")
            .toVariant()
            .toDouble();
    }
    void purger(const char* script, const QString& idm)
    {
        const ReponseApi r = attendre(ApiHttp::instance().post(QStringLiteral("/zolt/mob/") + QLatin1String(script),
                                                               champsDe(QStringLiteral("idm"), idm, QStringLiteral("cle"), clePurge)));
        ASSERT_TRUE(r.succes()) << r.message().toStdString();
    }
};

TEST_F(PurgesEcoleAuServeur, UnePurgeLaisseAuxApprenantsEtAuxInscriptionsLesFiguresDesPaiementsQuiRestent)
{
    for (const CasPurge& c : casPurges) {
        SCOPED_TRACE(c.script);
        // Each case on a merchant of its own, beside another merchant the purge does not name.
        const QString idm = QStringLiteral("M-") + QString::fromLatin1(c.script).section('.', 0, 0), autre = idm + QStringLiteral("-AUTRE");
        semer(idm);
        semer(autre);
        ASSERT_EQ(paye(idm), 30);
        ASSERT_EQ(inscription(idm), 45);
        const qint64 apprenantAvant = demo::numerosStockes(serveur(), "apprenants", idm).value("APP-" + idm);
        const qint64 inscriptionAvant = demo::numerosStockes(serveur(), "inscriptions_ecole", idm).value("INS-" + idm);
        purger(c.script, idm);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(paye(idm), c.paye);
        EXPECT_EQ(inscription(idm), c.inscription);
        // A figure that moved reaches the devices at their next download.
        EXPECT_EQ(demo::numerosStockes(serveur(), "apprenants", idm).value("APP-" + idm) > apprenantAvant, c.servisAnew);
        EXPECT_EQ(demo::numerosStockes(serveur(), "inscriptions_ecole", idm).value("INS-" + idm) > inscriptionAvant, c.servisAnew);
        EXPECT_EQ(paye(autre), 30);
        EXPECT_EQ(inscription(autre), 45);
        // A payment taken after the purge counts alone.
        demo::stockerLignes(serveur(), "ventes", idm,
                            {QJsonObject{{"iu", "PF3-" + idm}, {"barcode", "EP-1"}, {"nature", "PAIEMENT FRAIS"}, {"operation", annee},
                                         {"id_categorie", "FRSC"}, {"pv", 5}, {"tot_pv", 5}, {"qte", 1}, {"status", "0"}, {"id_suc", "S1"}}});
        EXPECT_EQ(paye(idm), c.paye + 5);
        EXPECT_EQ(inscription(idm), c.inscription + 5);
    }
}
}
