// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "historique/chercher_facture_screen.h"
#include "historique/historique_facture_screen.h"
#include "historique/historique_ventes.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransHistorique{
    ecran<HistoriqueFactureScreen>("HistoriqueFactureScreen"),
    ecran<ChercherFactureScreen>("ChercherFactureScreen"),
    ecran<HistoriqueVentes>("HistoriqueVentes"),
};
}
}
