#pragma once
// A signed-in cashier of merchant M1, branch S1, user U7, whose account counts in FC.
#include "fixture.h"
#include "services/preferences_service.h"
#include "ventes/caisse_service.h"
#include "ventes/panier.h"
#include "ventes/ventes_serveur_donnees.h"

namespace zolt::test {

class CaissierTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ouvrirBase();
        // The currency repair and the till's figures live for the run: each test starts afresh.
        Panier::oublierReparationDevises();
        VentesServeurDonnees::resetAllCaches();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("id", "U7");
        p.setString("nom", "Kasa");
        p.setString("email", "kasa@boutique.cd");
        p.setString("devise", "FC");
    }
};
}
