#pragma once
#include "salle_sport/dashboard_salle_sport.h"
