/*
 * Decides from two currency codes whether an amount is multiplied, divided or kept; the yes-or-no
 * test repeats the same pairs, so a change to one must be made in the other.
 */
#include "services/conversion_devise.h"
#include "services/nombres.h"

namespace zolt {

bool secteurAvecSelecteurDeviseMontant(const QString& secteur)
{
    // Compared exactly, unlike the codes below: lower case or a stray space gives false.
    return secteur == QLatin1String("RESTAURANT") || secteur == QLatin1String("SUPERMARCHE")
        || secteur == QLatin1String("SALON DE COIFFURE MIXTE");
}

double convertirVersDeviseTotal(const QString& de, const QString& vers, double montant, double taux)
{
    const QString a = de.trimmed().toUpper(), b = vers.trimmed().toUpper();
    if (a.isEmpty() || b.isEmpty() || a == b) return montant;
    // Also keeps the division below from meeting zero: at 2300, 4600 FC give 2 USD.
    if (taux <= 1) taux = nombres::tauxParDefaut;
    if (a == QLatin1String("USD") && b == QLatin1String("FC")) return montant * taux;
    if (a == QLatin1String("FC") && b == QLatin1String("USD")) return montant / taux;
    return montant;
}

bool devisesConvertibles(const QString& de, const QString& vers)
{
    const QString a = de.trimmed().toUpper(), b = vers.trimmed().toUpper();
    if (a.isEmpty() || b.isEmpty() || a == b) return true;
    const auto usdFc = [](const QString& x) { return x == QLatin1String("USD") || x == QLatin1String("FC"); };
    return usdFc(a) && usdFc(b);
}

QString deviseSaisieEffective(const QString& choisie, const QString& affichage, const QString& secteur)
{
    return secteurAvecSelecteurDeviseMontant(secteur) ? choisie : affichage;
}
}
