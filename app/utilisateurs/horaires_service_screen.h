#pragma once
// The users' screen opens the service hours, which the staff area owns.
#include "personnel/horaires_service_screen.h"
