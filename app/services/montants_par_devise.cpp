/*
 * Keeps one compensated running total per currency in two parallel lists, found by a linear search
 * on the exact text of the currency. Both writers append to the two lists together, so an index
 * given by the search holds in both. Readers use only the first list, whose figure is refreshed at
 * each addition.
 */
#include "services/montants_par_devise.h"
#include <QStringList>
#include <QVariantMap>
#include <cmath>

namespace zolt {

int MontantsParDevise::indice(const QString& devise) const
{
    for (int i = 0; i < _entrees.size(); ++i)
        if (_entrees.at(i).first == devise) return i;
    return -1;
}

void MontantsParDevise::ajouter(const QString& devise, double montant)
{
    const int i = indice(devise);
    if (i < 0) {
        _entrees.append({devise, montant});
        _cumuls.append({montant, 0});
        return;
    }
    // Neumaier's summation: the part of the smaller term that the rounded sum dropped is kept.
    Cumul& c = _cumuls[i];
    // Adding 1e16, 1, then -1e16 gives 1: the second addition rounds back to 1e16 and leaves 1 in
    // `perdu`, which the last total restores.
    const double t = c.somme + montant;
    if (!std::isfinite(t)) c.perdu = 0; // an endless amount stays endless; nothing left to carry
    else if (std::abs(c.somme) >= std::abs(montant)) c.perdu += (c.somme - t) + montant;
    else c.perdu += (montant - t) + c.somme;
    c.somme = t;
    _entrees[i].second = c.somme + c.perdu;
}

void MontantsParDevise::fixer(const QString& devise, double montant)
{
    const int i = indice(devise);
    if (i < 0) {
        _entrees.append({devise, montant});
        _cumuls.append({montant, 0});
        return;
    }
    _entrees[i].second = montant;
    // The carry restarts at 0, otherwise what the replaced sum had lost would enter the next
    // addition.
    _cumuls[i] = {montant, 0};
}

double MontantsParDevise::valeur(const QString& devise) const
{
    const int i = indice(devise);
    return i < 0 ? 0 : _entrees.at(i).second;
}

bool MontantsParDevise::contient(const QString& devise) const { return indice(devise) >= 0; }

QStringList MontantsParDevise::devises() const
{
    QStringList d;
    for (const auto& e : _entrees) d << e.first;
    return d;
}

QVariantList MontantsParDevise::versListe() const
{
    QVariantList l;
    for (const auto& e : _entrees) l << QVariantMap{{QStringLiteral("devise"), e.first}, {QStringLiteral("montant"), e.second}};
    return l;
}
}
