#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

namespace zolt {

// Amounts kept per currency, in the order in which the currencies first appear: amounts of
// different currencies are never added together, and a total reads in the order the lines gave.
class MontantsParDevise {
public:
    using Entree = QPair<QString, double>;

    // Adds the amount to its currency (a new currency goes last).
    void ajouter(const QString& devise, double montant);
    // Sets the currency's amount (a new currency goes last).
    void fixer(const QString& devise, double montant);
    // The currency's amount; 0 when it is absent.
    double valeur(const QString& devise) const;
    bool contient(const QString& devise) const;
    QStringList devises() const;
    const QList<Entree>& entrees() const { return _entrees; }
    bool estVide() const { return _entrees.isEmpty(); }
    int taille() const { return int(_entrees.size()); }
    // A copy keeping only the currencies whose amount passes the test.
    template <typename P>
    MontantsParDevise filtre(P garder) const
    {
        MontantsParDevise m;
        for (const auto& e : _entrees)
            if (garder(e.first, e.second)) m._entrees.append(e);
        return m;
    }
    // As a list of {devise, montant} maps, in order (for rows handed to screens and documents).
    QVariantList versListe() const;
    bool operator==(const MontantsParDevise& o) const { return _entrees == o._entrees; }

private:
    int indice(const QString& devise) const;
    QList<Entree> _entrees;
};
}
