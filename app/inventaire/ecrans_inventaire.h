#pragma once
// The inventory screens that the dashboard opens by name.
#include "inventaire/expired_products_screen.h"
#include "inventaire/jaugeage_screen.h"
#include "inventaire/stock_rupture_screen.h"
