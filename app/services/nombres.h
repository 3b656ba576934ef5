#pragma once
#include <QString>
#include <QVariant>

namespace zolt {

// How the sales documents read and write numbers. Each rule has one name here, so that a
// receipt, an invoice, a duplicate and a report that apply the same rule print the same text.
namespace nombres {

// Lenient reading of an amount from a row or a setting: null and unreadable give 0, numbers
// stay, a text is trimmed, its commas become points, everything but digits, points and minus
// signs is dropped, and of several points the first is the decimal point ("1 500,75" reads
// 1500.75, "1.234.5" reads 1.2345).
double lireMontant(const QVariant& valeur);

// Strict reading of a number sent as text: the trimmed text must be a decimal number with a
// point ("12.5"); anything else gives 0. Numbers stay, null gives 0.
double lireNombreStrict(const QVariant& valeur);

// A number from a row or a server answer as the credit engine reads it: numbers stay; any other
// value is read as text, trimmed, its commas turned into points; null and unreadable give 0
// ("12,5" reads 12.5, "1 500" and "abc" read 0).
double lireDecimal(const QVariant& valeur);

// The exchange rate (FC for one USD): unreadable, or 1 or less, gives 2300.
double lireTaux(const QString& texte);
constexpr double tauxParDefaut = 2300;

// True when the value has a fractional part (value modulo 1 is not 0).
bool aDesDecimales(double v);

// "#,##0.00" when fractional, "#,##0" when whole, French grouping ("1 500", "12,50").
QString montantSouple(double v);
// "#,##0.00" always, French grouping ("1 500,00").
QString montantDeuxDecimales(double v);
// "0.00" when fractional, "0" when whole, decimal comma and no grouping ("1234,50", "1500").
QString montantTableau(double v);
// A quantity: whole as an integer; else 3 decimals when its shortest form has more than two
// digits after the point, else 2; decimal point, no locale ("2", "1.50", "0.333").
QString quantite(double v);
// "#,##0.00" with the default symbols: a comma between thousands, a point before the decimals
// ("1,234.50").
QString montantSymbolesParDefaut(double v);
// "#,##0.##" in French: grouping, decimal comma, at most two decimals ("1 234,5", "12").
QString montantAuPlusDeuxDecimales(double v);
// A real in its shortest round-trip form with at least one decimal, as form fields carry it
// ("2300.0", "2750.5", "0.1").
QString reelCourt(double v);
// A rate in its shortest exact form with at least one decimal ("2800.0", "2750.5").
QString tauxCourt(double v);
// A whole number rounded half up, where a figure prints without decimals (2.5 gives "3",
// 2.4 gives "2", -2.5 gives "-2").
QString entierArrondi(double v);
// Loyalty points: exactly two decimals and a point ("12.50").
QString points(double v);

// Amounts are stored as binary reals, so a sum of cents is rarely exact (0.30 - 0.10 reads
// 0.19999999999999998). Every decision about money (enough, settled, paid, over the limit)
// compares the two amounts in whole units of the currency's smallest coin: the cent, or the
// unit itself for the currencies that have no cents. The devise may be empty (the cent).
qint64 enUnitesMinimales(double montant, const QString& devise = QString());
// -1, 0 or 1 as a is below, equal to or above b at the currency's cent.
int comparerMontants(double a, double b, const QString& devise = QString());
// a covers b (a >= b at the cent): a balance covers a withdrawal, a payment settles a debt.
inline bool couvre(double a, double b, const QString& devise = QString()) { return comparerMontants(a, b, devise) >= 0; }
// a is above b at the cent: an amount goes over a limit.
inline bool depasse(double a, double b, const QString& devise = QString()) { return comparerMontants(a, b, devise) > 0; }
// The amount is nothing at the cent (a remainder that rounds to 0.00 is settled).
inline bool estNul(double montant, const QString& devise = QString()) { return comparerMontants(montant, 0, devise) == 0; }
// The smallest positive amount that is not nothing at the currency's cent (0.005, or 0.5 for a
// currency without cents), for a query that filters what is still owed in SQL by the same rule.
double seuilNonNul(const QString& devise = QString());
}
}
