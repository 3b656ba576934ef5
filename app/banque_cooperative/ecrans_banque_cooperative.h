#pragma once
#include "banque_cooperative/dashboard_coopec_screen.h"
#include "banque_cooperative/detail_coopec_screen.h"
#include "banque_cooperative/impression_coopec_screen.h"
#include "banque_cooperative/membres_coopec_screen.h"
#include "banque_cooperative/produits_coopec_screen.h"
