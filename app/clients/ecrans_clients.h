#pragma once
#include "clients/formule.h"
#include "clients/gestion_clients.h"
