// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "taxes/ecrans_taxes.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransTaxes{
    ecranProvisoire<DashboardTaxesScreen>("DashboardTaxesScreen"),
};
}
}
