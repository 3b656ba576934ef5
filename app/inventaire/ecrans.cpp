// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "inventaire/inventaire_screen.h"
#include "inventaire/stock_lots_screen.h"
#include "inventaire/ecrans_inventaire.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransInventaire{
    ecran<StockRuptureScreen>("StockRuptureScreen"),
    ecran<ExpiredProductsScreen>("ExpiredProductsScreen"),
    ecran<JaugeageScreen>("JaugeageScreen"),
    ecran<InventaireScreen>("InventaireScreen"),
    ecran<StockLotsScreen>("StockLotsScreen"),
};
}
}
