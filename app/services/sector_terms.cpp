/*
 * Compares a merchant's stored sector, upper-cased, with fixed names; a sector on no list is
 * neither school nor hotel, yet it sells on credit.
 */
#include "services/sector_terms.h"

namespace zolt {

bool isEcoleSector(const QString& secteur)
{
    // Upper-cased but deliberately not trimmed: a stored sector with blanks is not a school.
    const QString s = secteur.toUpper();
    return s == QLatin1String("ECOLE") || s == QLatin1String("UNIVERSITE");
}

bool isHotelSector(const QString& secteur)
{
    const QString s = secteur.trimmed().toUpper();
    // The accented name is a UTF-16 literal: read as Latin-1, its bytes would never match.
    return s == QLatin1String("HOTEL") || s == QStringLiteral("HÔTEL") || s == QLatin1String("APPARTEMENTS") ||
           s == QLatin1String("APPARTEMENT") || s == QLatin1String("LOCATION DES BIENS");
}

bool secteurVendACredit(const QString& secteur)
{
    const QString s = secteur.trimmed().toUpper();
    // Blanks alone end here; the exclusions below would let them through.
    if (s.isEmpty()) return false;
    return s != QLatin1String("RESTAURANT") && s != QLatin1String("SALON DE COIFFURE MIXTE");
}
}
