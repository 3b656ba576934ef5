// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "stock/bon_commandes.h"
#include "stock/entree_stock.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransStock{
    ecran<EntreesScreen>("EntreesScreen"),
    ecran<BonEntreesScreen>("BonEntreesScreen"),
};
}
}
