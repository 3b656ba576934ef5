#pragma once
#include <QString>

namespace zolt {

// The currency rules of the checkout: which sectors let the cashier say in which currency the
// customer paid, and how an amount moves between US dollars and Congolese francs.

// True for the sectors whose payment sheet asks the currency of the amount received.
bool secteurAvecSelecteurDeviseMontant(const QString& secteur);

// The amount expressed in `vers`. Codes are compared trimmed and upper-cased; the same code, or
// an empty one, keeps the amount. Only USD and FC convert (a rate of 1 or less counts 2300);
// every other pair keeps the amount as it stands.
double convertirVersDeviseTotal(const QString& de, const QString& vers, double montant, double taux);

// Whether two currencies can be brought into one another by the rules above.
bool devisesConvertibles(const QString& de, const QString& vers);

// The currency in which the amount received was typed: the one chosen in the sheet where the
// sector offers the choice, else the currency the total is shown in.
QString deviseSaisieEffective(const QString& choisie, const QString& affichage, const QString& secteur);
}
