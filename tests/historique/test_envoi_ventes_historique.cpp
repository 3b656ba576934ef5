// The sales history's upload of the waiting sales (after a deletion), two at once and beside a
// background pass, in either order: each waiting sale reaches the server once, by whichever road
// read it first, and none is left waiting.
#include "../transport/envois_a_la_main.h"
#include "historique/suppression_vente.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoiVentesHistorique : public AvecEnvoisALaMain<ZoltTest> {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        prefs().setString("idm", "M1");
        prefs().setString("idsuc", "S1");
        prefs().setString("secteur", "VENTE EN GROS ET DETAIL");
        prefs().setString("internet_only", "non");
        serveur().garderRequetes(2000);
    }
};

TEST_F(EnvoiVentesHistorique, DeuxEnvoisOuUnEnvoiAuxCotesDeLaPasseEnvoientChaqueVenteUneFois)
{
    chaqueLigneUneFois({"ventes", "ventes", "etat",
                                   [](const QString& iu) {
                                       bdd().insert("ventes", {{"facture", "F" + iu}, {"produit", "Pain"}, {"qte", 1}, {"pv", 10.0}, {"tot_pv", 10.0},
                                                               {"devise", "USD"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", iu},
                                                               {"date_operation", "2026-12-18"}});
                                   },
                                   []() -> QCoro::Task<> { co_await SuppressionVente::envoyerVentes(bdd()); }, "/zolt/mob/sync_ventes.php", "ventes",
                                   "sync_ventes"});
}

// Open cart lines and unpaid credit lines go up with the others but stay waiting.
TEST_F(EnvoiVentesHistorique, LesLignesDePanierEtDeCreditRestentEnAttente)
{
    for (const auto& [iu, statut] : {std::pair<const char*, const char*>{"V0", "0"}, {"V3", "3"}, {"V5", "5"}})
        bdd().insert("ventes", {{"facture", "F1"}, {"produit", "Pain"}, {"qte", 1}, {"pv", 10.0}, {"tot_pv", 10.0}, {"devise", "USD"}, {"idm", "M1"},
                                {"id_suc", "S1"}, {"status", statut}, {"iu", iu}, {"date_operation", "2026-12-18"}});
    EXPECT_EQ(attendre(SuppressionVente::envoyerVentes(bdd())), "Ventes synchronisées en ligne avec succès !");
    const auto envois = serveur().requetesVers("/zolt/mob/sync_ventes.php");
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(envois.first().champ("ventes").toUtf8()).array().size(), 3);
    QStringList attente;
    for (const auto& l : bdd().rawQuery("SELECT iu FROM ventes WHERE etat = 'no' ORDER BY iu")) attente << l.value("iu").toString();
    EXPECT_EQ(attente, (QStringList{"V3", "V5"}));
}
}
