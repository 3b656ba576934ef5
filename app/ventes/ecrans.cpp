// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "ventes/ventes_serveur_screen.h"
#include "ventes/ventes_client_screen.h"
#include "ventes/caisse_screen.h"
#include "ventes/appercu_ventes.h"
#include "ventes/ecrans_ventes.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransVentes{
    ecran<VentesScreen>("VentesScreen"),
    ecran<VentesClientScreen>("VentesClientScreen"),
    ecran<CaisseScreen>("CaisseScreen"),
    ecran<AppercuVentes>("AppercuVentes"),
    ecran<VentesServeurScreen>("VentesServeurScreen"),
};
}
}
