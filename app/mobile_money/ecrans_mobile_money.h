#pragma once
// The area's home, for the callers that open it by its header.
#include "mobile_money/dashboard_mobile_money.h"
