// The export of the members, cards and operations in one request, two at once and beside a
// background pass in either order: each waiting row of each table reaches the server once, by
// whichever road read it first, and none is left waiting.
#include "../transport/envois_a_la_main.h"
#include "outils_epargne_carte.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisEpargneCarte : public AvecEnvoisALaMain<EpargneCarteTest> {
protected:
    void SetUp() override
    {
        EpargneCarteTest::SetUp();
        enLigne(false);
        serveur().garderRequetes(2000);
    }
};

TEST_F(EnvoisEpargneCarte, DeuxExportsOuUnExportAuxCotesDeLaPasseEnvoientChaqueLigneUneFois)
{
    const auto exporter = []() -> QCoro::Task<> { co_await EpargneCarteService::instance().exportVersServeur("2026-12-01", "2026-12-31"); };
    const QString script = QString::fromLatin1(EpargneCarteService::script);
    const QList<RouteALaMain> cas{
        {"membres", "membres_epargnes_cartes", "etat",
         [](const QString& iu) { bdd().insert("membres_epargnes_cartes", {{"nom", "Kasa " + iu}, {"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}}); },
         exporter, script, "membres", "sync_membres_epargnes_cartes"},
        {"cartes", "cartes_membres", "etat",
         [](const QString& iu) {
             bdd().insert("cartes_membres",
                          {{"iu_membre", "MB1"}, {"date_operation", "2026-12-18"}, {"mise", 500.0}, {"devise", "FC"}, {"iu", iu}, {"idm", "M1"}, {"id_suc", "S1"}});
         },
         exporter, script, "cartes", "sync_cartes_membres"},
        {"operations", "operations_epargne_carte", "etat",
         [](const QString& iu) {
             bdd().insert("operations_epargne_carte", {{"date_operation", "2026-12-18"}, {"montant", 500.0}, {"devise", "FC"}, {"mise", 500.0},
                                                       {"nombre_case", 1}, {"iu_carte", "CA1"}, {"iu_membre", "MB1"}, {"iu", iu}, {"idm", "M1"},
                                                       {"id_suc", "S1"}});
         },
         exporter, script, "operations", "sync_operations_epargne_carte"},
    };
    for (const RouteALaMain& c : cas) chaqueLigneUneFois(c);
}

// A table with nothing waiting leaves the others to go all the same, in the one request: the
// members' table empty, the cards and operations still go up and are marked sent.
TEST_F(EnvoisEpargneCarte, UneTableSansRienEnAttenteLaisseLesAutresPartir)
{
    bdd().insert("cartes_membres", {{"iu_membre", "MB1"}, {"date_operation", "2026-12-18"}, {"mise", 500.0}, {"iu", "CA1"}, {"idm", "M1"}, {"id_suc", "S1"}});
    bdd().insert("operations_epargne_carte", {{"date_operation", "2026-12-18"}, {"montant", 500.0}, {"mise", 500.0}, {"nombre_case", 1}, {"iu_carte", "CA1"},
                                               {"iu_membre", "MB1"}, {"iu", "OP1"}, {"idm", "M1"}, {"id_suc", "S1"}});
    EXPECT_EQ(attendre(svc().exportVersServeur("2026-12-01", "2026-12-31")), 2);
    const auto envois = serveur().requetesVers(EpargneCarteService::script);
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois.first().champ("membres"), "[]");
    EXPECT_EQ(QJsonDocument::fromJson(envois.first().champ("cartes").toUtf8()).array().size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(envois.first().champ("operations").toUtf8()).array().size(), 1);
    for (const char* table : {"cartes_membres", "operations_epargne_carte"})
        EXPECT_EQ(requete(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE etat = 'no'").arg(table)).value(0).value("n").toInt(), 0) << table;
}
}
