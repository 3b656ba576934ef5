// The mobile money operations' « Exporter » of a period: two at once and beside a background pass,
// in either order, each waiting operation reaches the server once, and none is left waiting.
#include "../transport/envois_a_la_main.h"
#include "mobile_money/resaux.h"
#include "outils_agent.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisMobileMoney : public AvecEnvoisALaMain<AgentTest> {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        serveur().garderRequetes(2000);
    }
};

TEST_F(EnvoisMobileMoney, DeuxExportsOuUnExportAuxCotesDeLaPasseEnvoientChaqueOperationUneFois)
{
    const QPointer<ReseauxPage> page = ouvrirEcran<ReseauxPage>();
    const QList<RouteALaMain> cas{
        {"operations", "operations_mobile_money", "etat",
         [](const QString& iu) {
             bdd().insert("operations_mobile_money", {{"iu", iu}, {"operation", "DEPOT"}, {"montant", 5.0}, {"devise", "FC"}, {"date_operation", "2026-12-05"},
                                                      {"reseau", "M-Pesa"}, {"id_reseau", "1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
         },
         [page]() -> QCoro::Task<> {
             if (page) co_await page->exporterPeriode(QDate(2026, 12, 1), QDate(2026, 12, 31));
         },
         "/zolt/mob/api_operations_mobile_money.php", "operations", "sync_operations_mobile_money"},
    };
    for (const RouteALaMain& c : cas) chaqueLigneUneFois(c);
}
}
