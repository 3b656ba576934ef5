#pragma once
#include "tresorerie/approvisionnercaisse.h"
#include "tresorerie/gestion_compte.h"
#include "tresorerie/rapportcaisse.h"
#include "tresorerie/soldecaisse.h"
