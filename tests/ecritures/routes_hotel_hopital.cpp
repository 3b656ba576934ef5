#include "route_ecriture.h"

namespace zolt::test::ecritures {

std::vector<Route> routesHotelHopital() { return {}; }
}
