// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "import_export/delete_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransImportExport{
    ecran<DeleteScreen>("DeleteScreen"),
};
}
}
