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

// What a person typed in a field of money, a rate or a quantity, read by the one rule every
// such field follows: digits, at most one decimal mark (a comma or a point), spaces (plain or
// no-break) between the thousands, and at most the decimals the field allows (zeros past them
// say nothing: « 12,50 », « 5000.0 », « 1.0000 »). Exponents, « inf », « nan », signs, letters
// and amounts above the field's bound are refused with a French message, so that nothing of it
// is written. Where the field allows fewer than three decimals, a mark followed by exactly three
// digits is refused too, whatever they are: « 1.000 » and « 12,300 » are how many write
// thousands, and read as decimals they would be a thousand times less. The message says how to
// write either meaning. Only a whole part of nothing (« 0,500 ») reads, as it can mean no
// thousands; a field of three decimals or more (a quantity in kg) reads « 1.500 » as 1.5.
//
// The bound keeps every typed amount exact at the cent: 10^12 with its cents is 10^14 cents, far
// inside the 2^53 (about 9·10^15) whole numbers a real holds exactly, so enUnitesMinimales gives
// back what was typed. It does not keep sums of reals exact: each addition rounds to the last bit
// of the running total, so n amounts added as reals to a total T may be off by up to about
// n·T·10^-16 (10,000 amounts are sure to the cent only up to a total of about 4·10^9; errors that
// cancel usually keep them right to 10^11, and near 10^12 some come out wrong at the cent). The
// SUM of the SQLite this program links (3.40) adds reals the same way. A total of many amounts
// that must hold to the cent is added in whole cents (enUnitesMinimales), or by
// MontantsParDevise, which carries what each addition of reals loses and stays exact at the cent
// for totals up to about 10^13.
constexpr double montantMaximal = 1e12;
struct ReglesSaisie {
    int decimales = 2;               // the currency's cents; a rate or a quantity says its own
    double maximum = montantMaximal; // the largest value accepted
    bool negatif = false;            // a leading minus is accepted (an adjustment, a correction)
    bool videVautZero = false;       // an empty field reads 0 (an optional amount)
    bool zeroPermis = true;          // 0 is accepted (false: the amount must be above 0)
    bool montant = true;             // the messages speak of an amount; false: of a value (a rate, a count)
};
struct Saisie {
    bool ok = false;
    double valeur = 0;
    QString erreur; // why it was refused, in French, to show beside the field
    explicit operator bool() const { return ok; }
};
Saisie lireSaisie(const QString& texte, const ReglesSaisie& regles = {});
// An amount in a currency: its decimals are the currency's (none for a currency without cents).
Saisie lireSaisieMontant(const QString& texte, const QString& devise = QString(), ReglesSaisie regles = {});
// A refusal's message followed by the reader's reason, as every form says it: "Montant
// invalide : " and the reason, or after a message that ends a sentence ("Montant invalide !",
// "Montant invalide."), a space and the reason. The message alone when the text read.
QString refusAvecRaison(const QString& message, const Saisie& lu);
// The decimals of a currency's smallest coin: 2, or 0 for a currency without cents.
int decimalesDevise(const QString& devise);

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
// -1, 0 or 1 as a is below, equal to or above b at the currency's cent; nonComparable when
// either is not finite.
int comparerMontants(double a, double b, const QString& devise = QString());
// A non-finite amount (« inf », « nan ») is never a sum of money: it equals nothing, covers
// nothing and goes over every limit, so a check that uses these helpers refuses it. With one,
// comparerMontants gives nonComparable, which is neither 0 nor a verdict of order to trust.
constexpr int nonComparable = -2;
// a covers b (a >= b at the cent): a balance covers a withdrawal, a payment settles a debt.
bool couvre(double a, double b, const QString& devise = QString());
// a is above b at the cent: an amount goes over a limit.
bool depasse(double a, double b, const QString& devise = QString());
// The amount is nothing at the cent (a remainder that rounds to 0.00 is settled).
bool estNul(double montant, const QString& devise = QString());
// The smallest positive amount that is not nothing at the currency's cent (0.005, or 0.5 for a
// currency without cents), for a query that filters what is still owed in SQL by the same rule.
double seuilNonNul(const QString& devise = QString());
}
}
