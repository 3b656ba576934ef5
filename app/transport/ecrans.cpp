// The screens of this area that others open by class name.
#include "components/registre_ecrans.h"
#include "transport/courses.h"
#include "transport/dashboard_bus_screen.h"
#include "transport/dashboard_transport_logiqtique.h"
#include "transport/bus_gestion.h"
#include "transport/impression_transaction_transport.h"
#include "transport/journal_course_screen.h"
#include "transport/passagers.h"
#include "transport/registres_transport.h"
#include "transport/services_transport_screen.h"

namespace zolt {
namespace {

// Pairs each screen's class name with the way to build it, in a namespace-scope constant that is
// constructed without an explicit call. The strings are lookup keys, so they must match what
// callers pass. The ticket print screen needs its own factory because its constructor takes a map:
// it reads the "ticket" argument, and an absent one becomes an empty map, not an error.
const EcransDuDomaine ecransTransport{
    ecran<TransportLogistiqueDashboard>("TransportLogistiqueDashboard"),
    ecran<CoursesPage>("CoursesPage"),
    // Opened after a sale with the ticket's data.
    DeclarationEcran{QStringLiteral("ImpressionTransactionTransport"),
                     [](const QVariantMap& a) -> QWidget* { return new ImpressionTransactionTransport(a.value(QStringLiteral("ticket")).toMap()); }},
    ecran<DashboardBusScreen>("DashboardBusScreen"),
    ecran<PassagersPage>("PassagersPage"),
    ecran<ServicesTransportScreen>("ServicesTransportScreen"),
    ecran<JournalCourseScreen>("JournalCourseScreen"),
    ecran<EnginsPage>("EnginsPage"),
    ecran<DestinationsPage>("DestinationsPage"),
    ecran<ChauffeursPage>("ChauffeursPage"),
    ecran<BusScreen>("BusScreen"),
};
}
}
