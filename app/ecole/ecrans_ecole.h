#pragma once
#include "components/ecran_module.h"
#include "ecole/apprenants_screen.h"
#include "ecole/chercher_apprenant_screen.h"
#include "ecole/ecran_reference.h"
#include "ecole/frais_screen.h"
#include "ecole/presence_cartes_screen.h"
#include "ecole/presence_ecole_screen.h"
