#pragma once
#include <QString>

namespace zolt {
// Which screens, wordings and rules apply to a merchant's sector.
bool isEcoleSector(const QString& secteur);
bool isHotelSector(const QString& secteur);
bool secteurVendACredit(const QString& secteur);
}
