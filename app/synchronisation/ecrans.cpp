// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "synchronisation/sync_stats_screen.h"

namespace zolt {
namespace {

const EcransDuDomaine ecransSynchronisation{
    // "onglet": 0 opens the uploads, 1 the imports.
    {QStringLiteral("SyncStatsScreen"),
     [](const QVariantMap& a) -> QWidget* { return new SyncStatsScreen(a.value(QStringLiteral("onglet")).toInt()); }},
};
}
}
