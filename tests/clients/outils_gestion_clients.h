#pragma once
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "pilotage_ecrans.h"

namespace zolt::test {

// A fixture that opens the customers screen: pushed in the window, once its first load has ended.
template <class Base>
class AvecGestionClients : public Base {
protected:
    static GestionClients* ouvrir(Fenetre& f)
    {
        auto* e = new GestionClients;
        f.nav->push(e);
        EXPECT_TRUE(Base::attendreQue([e] { return !e->etat().loading; }));
        return e;
    }
};
}
