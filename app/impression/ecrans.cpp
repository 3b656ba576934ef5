// The screens of this area that others open by class name (the help sheet's printer tool).
#include "components/registre_ecrans.h"
#include "impression/printer_services_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransImpression{
    ecran<PrinterServicesScreen>("PrinterServicesScreen"),
};
}
}
