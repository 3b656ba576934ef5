// The screens of this area that others open by class name (the receipt after a payment recorded
// by a screen that does not know this area).
#include "components/registre_ecrans.h"
#include "factures/imprimer_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransFactures{
    ecran<ImprimerScreen>("ImprimerScreen"),
};
}
}
