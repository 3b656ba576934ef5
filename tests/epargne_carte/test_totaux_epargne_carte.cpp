// The card savings this connection keeps per merchant, branch, agent and currency equal the live
// operations after every road of the service that writes, deletes or receives one, compared
// through the one list of kept totals.
#include "outils_epargne_carte.h"
#include "services/schema/totaux_liste.h"
#include <cmath>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

class TotauxEpargneCarte : public EpargneCarteTest {
protected:
    static std::string ecartsCartes()
    {
        std::string r;
        for (const auto& e : totaux::ecarts(bdd().db()))
            if (e.total.startsWith("totaux_epargne_carte.")) r += e.total.toStdString() + " [" + e.cle.toStdString() + "] " + std::to_string(e.tenu) + " / " + std::to_string(e.frais) + "\n";
        return r;
    }
    static double epargneFc()
    {
        for (const QVariant& v : attendre(svc().getStats()).value("epargne_par_devise").toList())
            if (v.toMap().value("devise").toString() == "FC") return v.toMap().value("solde").toDouble();
        return 0;
    }
};

TEST_F(TotauxEpargneCarte, EveryRoadOfTheServiceLeavesTheKeptSavingsEqualToTheOperations)
{
    // A card sold on the server, whose rows the import brings here.
    enLigne(true);
    const QString enLigneCarte = membreEtCarte("Mbala", 200);
    depot(enLigneCarte, 2, 200);
    enLigne(false);
    EXPECT_EQ(epargneFc(), 0);   // the kept sums are made on first use
    ASSERT_EQ(requete("SELECT COUNT(*) AS n FROM temp.sqlite_master WHERE type = 'table' AND name = 'totaux_epargne_carte'").value(0).value("n").toInt(), 1);

    QString membre, carte;
    OperationEcrite retrait;
    struct Route {
        const char* quoi;
        std::function<void()> faire;
        double fc;   // the branch's FC savings after it; NAN when the server decides
    };
    const QList<Route> routes{
        {"une carte vendue avec son prix", [&] {
             membre = attendre(svc().addMembre({{"nom", "Kasa"}, {"prenom", "Lea"}, {"telephone", "0990001122"}}));
             carte = attendre(svc().addCarte({{"iu_membre", membre}, {"date_operation", "2026-12-18"}, {"mise", 500.0}, {"devise", "FC"}, {"numero", "C-1"},
                                              {"mois", "Décembre"}, {"annee", "2026"}},
                                             QString(), "Kasa Lea", 1000));
         },
         0},
        {"un premier dépôt et ses frais", [&] { depot(carte, 3); }, 1000},
        {"un second dépôt", [&] { depot(carte, 2); }, 2000},
        {"le retrait qui clôt la carte", [&] { retrait = attendre(svc().addRetrait("2026-12-20", "FC", carte, membre, "Kasa Lea", 500, 2000)); }, 0},
        {"le retrait supprimé", [&] { attendre(svc().deleteOperation(retrait.iu)); }, 2000},
        {"des lignes reçues du serveur", [&] {
             EpargneCarteService::ecrireRecus("operations_epargne_carte",
                                              {{{"iu", "R1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"operation", "depot"}, {"montant", 300.0},
                                                {"devise", "FC"}, {"user", "agent@ec.cd"}, {"iu_carte", carte}},
                                               {{"iu", "R2"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"operation", "frais"}, {"montant", 0.1},
                                                {"devise", "USD"}, {"user", "agent@ec.cd"}, {"iu_carte", carte}}});
         },
         2300},
        {"une ligne reçue annulée", [&] {
             EpargneCarteService::ecrireRecus("operations_epargne_carte",
                                              {{{"iu", "R1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}, {"operation", "depot"}, {"montant", 300.0},
                                                {"devise", "FC"}, {"user", "agent@ec.cd"}, {"iu_carte", carte}}});
         },
         2000},
        {"la période importée du serveur", [&] { EXPECT_GT(attendre(svc().importerDepuisServeur("2026-12-01", "2026-12-31")), 0); }, NAN},
    };
    for (const Route& r : routes) {
        r.faire();
        EXPECT_EQ(ecartsCartes(), "") << r.quoi;
        if (!std::isnan(r.fc)) EXPECT_DOUBLE_EQ(epargneFc(), r.fc) << r.quoi;
    }
    EXPECT_GT(epargneFc(), 2000);   // the imported card's deposit counts too

    // A kept sum that parts from its rows is seen.
    bdd().rawUpdate("UPDATE temp.totaux_epargne_carte SET solde = solde + 0.01 WHERE devise = 'FC'");
    EXPECT_NE(ecartsCartes(), "");
}
}
