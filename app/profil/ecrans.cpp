// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "profil/profile_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransProfil{
    ecran<ProfileScreen>("ProfileScreen"),
};
}
}
