// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "fichiers/ecrans_fichiers.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransFichiers{
    ecran<MesFichiers>("MesFichiers"),
};
}
}
