#pragma once
#include "factures/donnees_facture.h"
#include <QByteArray>

namespace zolt {

// The roll receipt of a sale: pages as wide as the chosen roll and 114 mm high, continued on
// further pages when longer.
QByteArray genererRecuRouleau(const DonneesFacture& d);
// The A4 invoice (or fee receipt) of a sale.
QByteArray genererFactureA4(const DonneesFacture& d);

// The roll's default width (81 mm) and page height (114 mm), in points.
constexpr double largeurRouleauParDefaut = 229.60629921259846;
constexpr double hauteurPageRouleau = 323.1496062992126;
}
