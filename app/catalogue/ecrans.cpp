// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "catalogue/import_produits_screen.h"
#include "catalogue/produits_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransCatalogue{
    ecran<ProduitsScreen>("ProduitsScreen"),
    ecran<ImportProduitsScreen>("ImportProduitsScreen"),
};
}
}
