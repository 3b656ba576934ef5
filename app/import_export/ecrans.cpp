// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "import_export/ecrans_import_export.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransImportExport{
    ecranProvisoire<DeleteScreen>("DeleteScreen"),
};
}
}
