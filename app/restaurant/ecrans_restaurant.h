#pragma once
#include "components/ecran_module.h"
#include "restaurant/caisserestodesktop.h"
#include "restaurant/serveurs_screen.h"
#include "restaurant/tables_screen.h"
#include "restaurant/ventes_resto_screen.h"
