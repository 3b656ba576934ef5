#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

namespace zolt {

// An amount of money written in French words, the way a letter or a cheque states a sum in
// full: the integer part in words, the currency's unit words, then " et " with the hundredths
// and the sub-unit words when there are hundredths. Pure functions, no state.
class MontantEnLettres {
public:
    // The amount in words, all lower case but for what the unit words hold. The unit and
    // sub-unit words stand as given, whatever the amount (they are plural forms). Throws
    // std::range_error when the integer part reaches 10^15 and std::domain_error for a value
    // that is not finite; both carry a French message.
    static QString montant(double valeur, const QString& unites, const QString& sousUnites);
    // The same with its first character in upper case.
    static QString montantCapitalise(double valeur, const QString& unites, const QString& sousUnites);
    // A whole number in words ("zéro" for 0, "moins ..." below 0); std::range_error from 10^15.
    static QString entier(std::int64_t n);
    // The unit and sub-unit words of a currency code (trimmed, any case). A code that is not
    // known gives the code itself, trimmed, as the unit words and no sub-unit words.
    static std::pair<QString, QString> parler(const QString& code);
    // The known codes, in the order lists show them.
    static const QStringList& codes();

private:
    static QString _sousMille(int g);
    static QString _sousCent(int g);
};
}
