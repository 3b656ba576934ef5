// The sales' « Exporter » of a period: two at once and beside a background pass, in either order,
// each waiting line reaches the server once, by whichever road read it first, and none is left
// waiting; a period of more lines than a batch goes a batch at a time, each marked once taken.
#include "../transport/envois_a_la_main.h"
#include "ventes/import_export_ventes.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisVentes : public AvecEnvoisALaMain<ZoltTest> {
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
    static void vente(const QString& iu)
    {
        bdd().insert("ventes", {{"facture", "F" + iu}, {"produit", "Pain"}, {"qte", 1}, {"pv", 10.0}, {"tot_pv", 10.0}, {"devise", "USD"}, {"idm", "M1"},
                                {"id_suc", "S1"}, {"status", "0"}, {"iu", iu}, {"barcode", "B"}, {"date_operation", "2026-03-10"}});
    }
};

TEST_F(EnvoisVentes, DeuxExportsOuUnExportAuxCotesDeLaPasseEnvoientChaqueVenteUneFois)
{
    const QList<RouteALaMain> cas{
        {"ventes", "ventes", "etat", &vente,
         []() -> QCoro::Task<> { co_await SalesImportExportService::envoiVentes(nullptr, "2026-03-01", "2026-03-31"); }, "/zolt/mob/sync_ventes.php", "ventes",
         "sync_ventes"},
    };
    for (const RouteALaMain& c : cas) chaqueLigneUneFois(c);
}

// The server refuses the second batch: the first, which it took, is marked sent and the rest
// waits for the next export, which sends only it.
TEST_F(EnvoisVentes, UnLotRefuseApresLePremierLaisseLePremierMarqueEtLeResteEnAttente)
{
    bdd().transaction([&](Transaction& t) {
        for (int i = 0; i < 450; ++i)
            t.insert("ventes", {{"iu", QString("L%1").arg(i, 3, 10, QLatin1Char('0'))}, {"date_operation", "2026-03-10"}, {"status", "0"}, {"idm", "M1"},
                                {"id_suc", "S1"}, {"barcode", "B"}, {"qte", 1}, {"pv", 5}, {"tot_pv", 5}, {"facture", "F"}, {"produit", "P"}});
    });
    int recus = 0;
    serveur().route("/zolt/mob/sync_ventes.php", [&recus](const demo::Requete&, demo::ServeurDemo&) {
        return ++recus == 1 ? demo::Reponse::json({{"status", "success"}}) : demo::Reponse::erreur(QStringLiteral("Quota atteint"));
    });
    attendre(SalesImportExportService::envoiVentes(nullptr, "2026-03-01", "2026-03-31"));
    EXPECT_EQ(recus, 2);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE etat = 'ok'").toInt(), 400);
    EXPECT_EQ(bdd().db().scalaire("SELECT MIN(iu) FROM ventes WHERE etat = 'no'").toString(), "L400");
}
}
