// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "clients/ecrans_clients.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransClients{
    ecran<GestionClients>("GestionClients"),
    ecran<FormuleScreen>("FormuleScreen"),
};
}
}
