// The member screen's and the receipt's uploads of savings operations, two at once: each waiting
// operation reaches the server once, and none is left waiting. The background pass does not send
// this table.
#include "../transport/envois_a_la_main.h"
#include "epargne_credit/operations_screen_state.h"
#include "outils_epargne.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisOperations : public AvecEnvoisALaMain<EpargneTest> {
protected:
    void SetUp() override
    {
        EpargneTest::SetUp();
        serveur().garderRequetes(2000);
    }
};

TEST_F(EnvoisOperations, DeuxEnvoisEnvoientChaqueOperationUneFois)
{
    const auto ajouter = [](const QString& iu) {
        bdd().insert("operations", {{"iu_membre", "MB1"}, {"iu_produit", "PE1"}, {"numero_compte", "N1"}, {"type", "Epargne"}, {"montant", 100.0},
                                    {"devise", "FC"}, {"operation", "depot"}, {"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    };
    const QList<RouteALaMain> cas{
        {"membre", "operations", "etat", ajouter,
         []() -> QCoro::Task<> {
             try {
                 co_await envoi_operations::envoyer(QStringLiteral("+idm = ? AND iu_membre = ?"), {QStringLiteral("M1"), QStringLiteral("MB1")});
             } catch (const ErreurEpargne&) {
                 // The second finds nothing left to send.
             }
         },
         "/zolt/mob/sync_operationsFinances.php", "operations", {}},
    };
    for (const RouteALaMain& c : cas) chaqueLigneUneFois(c);
    EXPECT_EQ(demo::epargne::lignesEpargne(serveur(), "operations", "M1").size(), 3);
}
}
