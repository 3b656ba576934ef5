#pragma once
#include "produits_financiers/catalogue_produits.h"
#include "epargne_credit/dashboard_page.h"
#include "epargne_credit/impression_transaction.h"
#include "epargne_credit/operations_screen.h"
#include "epargne_credit/membres_epargne_screen.h"
#include "epargne_credit/rapports_epargne.h"
