// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "notavo/notavo_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransNotavo{
    ecran<NotavoScreen>("NotavoScreen"),
};
}
}
