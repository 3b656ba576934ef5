// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "depenses/ecrans_depenses.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransDepenses{
    ecranProvisoire<DepensesScreen>("DepensesScreen"),
    ecranProvisoire<RetraitScreen>("RetraitScreen"),
    {QStringLiteral("GererCommandesPage"),
     [](const QVariantMap& a) -> QWidget* {
         return new GererCommandesPage(a.value(QStringLiteral("email")).toString(), a.value(QStringLiteral("idm")).toString(),
                                       a.value(QStringLiteral("idsuc")).toString());
     },
     true},
};
}
}
