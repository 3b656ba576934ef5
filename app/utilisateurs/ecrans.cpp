// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "utilisateurs/succursales_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransUtilisateurs{
    ecran<SuccursalPage>("SuccursalPage"),
};
}
}
