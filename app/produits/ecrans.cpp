// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "produits/categories.h"
#include "produits/emplacement_page.h"
#include "produits/fournisseurs.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransProduits{
    ecran<CategoriesScreen>("CategoriesScreen"),
    ecran<GestionFournisseurs>("GestionFournisseurs"),
    ecran<EmplacementPage>("EmplacementPage"),
};
}
}
