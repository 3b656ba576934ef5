#include "services/montants_par_devise.h"
#include <QStringList>
#include <QVariantMap>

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
    if (i < 0) _entrees.append({devise, montant});
    else _entrees[i].second += montant;
}

void MontantsParDevise::fixer(const QString& devise, double montant)
{
    const int i = indice(devise);
    if (i < 0) _entrees.append({devise, montant});
    else _entrees[i].second = montant;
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
