#pragma once
#include "hopital/chambres_lits_screen.h"
#include "hopital/historique_consultations.h"
#include "hopital/litiges_hopital.h"
#include "hopital/medecins_screen.h"
#include "hopital/patients_screen.h"
