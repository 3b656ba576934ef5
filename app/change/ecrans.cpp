// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "change/ecrans_change.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransChange{
    ecranProvisoire<BureauChangeScreen>("BureauChangeScreen"),
};
}
}
