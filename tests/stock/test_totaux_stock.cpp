// A product's stock, kept on its row once a movement holds it, equals its journal (live
// movements less the sale lines that take from the stock) after the roads of the stock engine
// and of the sales history and after rows received from the server, compared through the one list of kept totals.
#include "historique/suppression_vente.h"
#include "outils_stock_tests.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "services/journal_pull_service.h"
#include "services/schema/totaux_liste.h"
#include "services/stock_service.h"
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

class TotauxStock : public AvecStock {
protected:
    static std::string ecartsStock()
    {
        std::string r;
        for (const auto& e : totaux::ecarts(bdd().db(), "produits.qte"))
            r += e.cle.toStdString() + " " + std::to_string(e.tenu) + " / " + std::to_string(e.frais) + "\n";
        return r;
    }
    // A sale line written as the tills write theirs (the opening balance, the line, the
    // recompute, in one transaction), and already sent.
    qint64 vente(const QString& barcode, double qte, const QString& nature = "Produit")
    {
        qint64 id = 0;
        bdd().transaction([&](Transaction& t) {
            StockService::ensureReportInitial(t, barcode, idsuc, idm);
            id = t.insert("ventes", {{"barcode", barcode}, {"produit", "P " + barcode}, {"qte", qte}, {"pv", 3.0}, {"tot_pv", 3.0 * qte}, {"nature", nature},
                                     {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}, {"facture", "F1"}, {"iu", QString("V-%1-%2").arg(barcode).arg(qte)},
                                     {"date_operation", "2026-12-15"}, {"operation", "Sortie"}, {"etat", "ok"}});
            StockService::recomputeProduit(t, barcode, idsuc, idm);
        });
        return id;
    }
};

TEST_F(TotauxStock, EachRoadLeavesTheStockEqualToItsJournal)
{
    const qint64 a = produit("Savon", "A1", 10);
    const qint64 b = produit("Riz", "B1", 4);
    produit("Intouché", "C1", 7);   // no movement holds it: its quantity is its own
    qint64 venteA = 0;
    struct Route {
        const char* quoi;
        std::function<void()> faire;
        double qa, qb;
    };
    const QList<Route> routes{
        {"une vente de deux", [&] { venteA = vente("A1", 2); }, 8, 4},
        {"une vente de trois sur l'autre produit", [&] { vente("B1", 3); }, 8, 1},
        {"la vente supprimée de l'historique", [&] { EXPECT_FALSE(SuppressionVente::supprimerLocale(bdd(), venteA, idm, idsuc, "Kasa Mbuyi").isEmpty()); }, 10, 1},
        {"une vente et une entrée reçues du serveur", [&] {
             demo::stockerLignes(serveur(), "ventes", idm,
                                 {QJsonObject{{"iu", "SRV-V1"}, {"barcode", "A1"}, {"qte", 1}, {"pv", 3}, {"produit", "Savon"}, {"nature", "Produit"},
                                              {"status", "0"}, {"id_suc", idsuc}, {"date_operation", "2026-12-15"}}});
             demo::stockerLignes(serveur(), "entre_sorties", idm,
                                 {QJsonObject{{"iu", "SRV-E1"}, {"barcode", "B1"}, {"qte", 6}, {"operation", "Entree"}, {"produit", "Riz"}, {"status", "0"},
                                              {"id_suc", idsuc}, {"date_operation", "2026-12-15"}}});
             attendre(JournalPullService::instance().pullDelta(true));
         },
         9, 7},
        {"une quantité écrite sur un produit qu'aucun mouvement ne tient", [&] { bdd().rawUpdate("UPDATE produits SET qte = 8 WHERE barcode = 'C1'"); }, 9, 7},
        {"les reports refaits après un import", [&] { StockService::reconstruireBaselineApresImport(bdd().db(), idsuc, idm); }, 9, 7},
        {"la branche recalculée depuis son journal", [&] { StockService::recalculerToutDepuisJournal(bdd().db(), idsuc, idm); }, 9, 7},
    };
    for (const Route& r : routes) {
        r.faire();
        EXPECT_EQ(ecartsStock(), "") << r.quoi;
        EXPECT_DOUBLE_EQ(qte(a), r.qa) << r.quoi;
        EXPECT_DOUBLE_EQ(qte(b), r.qb) << r.quoi;
    }
    // The import gave the untouched product its opening balance: it is held from then on.
    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM produits WHERE barcode = 'C1'").toDouble(), 8);
    // A quantity written beside its journal is seen.
    bdd().rawUpdate("UPDATE produits SET qte = 99 WHERE barcode = 'A1'");
    const QString vu = QString::fromStdString(ecartsStock());
    EXPECT_TRUE(vu.startsWith("A1 ")) << vu.toStdString();
}
}
