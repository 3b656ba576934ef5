// The movements' upload by hand (the movement dialog's and the history's, after a change), two at
// once and beside a background pass in either order: each waiting movement reaches the server once,
// by whichever road read it first, and none is left waiting.
#include "../transport/envois_a_la_main.h"
#include "outils_stock_tests.h"
#include "stock/outils_stock.h"

using namespace zolt;
using namespace zolt::test;

namespace {

class EnvoisMouvementsALaMain : public AvecEnvoisALaMain<AvecStock> {
protected:
    void SetUp() override
    {
        AvecStock::SetUp();
        serveur().garderRequetes(2000);
    }
};

TEST_F(EnvoisMouvementsALaMain, DeuxEnvoisOuUnEnvoiAuxCotesDeLaPasseEnvoientChaqueMouvementUneFois)
{
    produit("Savon", "6100200399", 0);
    const RouteALaMain c{"mouvements", "entre_sorties", "etat",
                         [this](const QString& iu) { mouvement("6100200399", "Entree", 1, {{"iu", iu}, {"num", iu}}); },
                         []() -> QCoro::Task<> { co_await envoyerMouvementsEnAttente(); }, "/zolt/mob/sync_entrees.php", "entrees",
                         "sync_entrees"};
    chaqueLigneUneFois(c);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'ok' AND operation = 'Entree'").toInt(), 12);
    // The server holds each once.
    EXPECT_EQ(demo::lignesStockees(serveur(), "entre_sorties", idm).size(), 12);
}
}
