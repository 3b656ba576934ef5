// The screens of this area that others open by class name.
#include "change/change_services.h"
#include "change/devises.h"
#include "change/ecrans_change.h"
#include "change/solde_caisse_change.h"
#include "components/registre_ecrans.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransChange{
    ecran<BureauChangeScreen>("BureauChangeScreen"),
    ecran<DevisesPage>("DevisesPage"),
    ecran<ChangeServicesPage>("ChangeServicesPage"),
    ecran<SoldeCaisseChangePage>("SoldeCaisseChangePage"),
};
}
}
