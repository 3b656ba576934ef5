// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "proforma/proforma.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransProforma{
    ecran<ProformaScreen>("ProformaScreen"),
};
}
}
