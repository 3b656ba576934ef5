#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>

namespace zolt {

// Amounts kept per currency, in the order in which the currencies first appear: amounts of
// different currencies are never added together, and a total reads in the order the lines gave.
// A currency's total is the sum of its amounts as closely as a real can hold it, however many:
// each addition of reals rounds, and what it loses is carried and added back (compensated
// summation), so thousands of amounts adding to 10^12 still total to the cent. The amounts are
// not rounded to cents first: a share or a converted amount keeps its fraction.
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
        for (int i = 0; i < _entrees.size(); ++i)
            if (garder(_entrees.at(i).first, _entrees.at(i).second)) {
                m._entrees.append(_entrees.at(i));
                m._cumuls.append(_cumuls.at(i));
            }
        return m;
    }
    // As a list of {devise, montant} maps, in order (for rows handed to screens and documents).
    QVariantList versListe() const;
    bool operator==(const MontantsParDevise& o) const { return _entrees == o._entrees; }

private:
    int indice(const QString& devise) const;
    QList<Entree> _entrees; // each currency and its total as read
    struct Cumul {
        double somme = 0; // the running sum of reals
        double perdu = 0; // what rounding took from it, added back when the total is read
    };
    QList<Cumul> _cumuls; // beside _entrees, currency by currency
};
}
