#pragma once
// The texts users type into number fields, and what each must give: refused, or accepted as
// exactly `valeur`.
#include <initializer_list>
#include <vector>

namespace zolt::test {

struct SaisieTypee {
    const char* texte;
    bool accepte;
    double valeur;
};

// What every money field of a currency with cents meets: amounts that are no sum of money
// (endless, not a number, past the bound), a sign, more cents than the currency has, thousands
// written with a point or a comma (a thousand times less if read as cents), grouped thousands
// with a decimal comma, and a plain amount.
inline const std::vector<SaisieTypee>& saisiesArgent()
{
    static const std::vector<SaisieTypee> s = {
        {"inf", false, 0},      {"nan", false, 0},          {"1e308", false, 0}, {"1e400", false, 0},
        {"-5", false, 0},       {"1500.505", false, 0},     {"1.000", false, 0}, {"12,300", false, 0},
        {"250.000", false, 0},  {"1 500,50", true, 1500.5}, {"1500", true, 1500},
    };
    return s;
}

// A percentage: two decimals, at most 100.
inline const std::vector<SaisieTypee>& saisiesPourcentage()
{
    static const std::vector<SaisieTypee> s = {
        {"inf", false, 0},      {"nan", false, 0},      {"1e308", false, 0}, {"1e400", false, 0}, {"-5", false, 0},
        {"1 500,50", false, 0}, {"1500.505", false, 0}, {"1500", false, 0},  {"12,5", true, 12.5}, {"100", true, 100},
    };
    return s;
}

// A shared table's cases followed by a field's own.
inline std::vector<SaisieTypee> avecEnPlus(const std::vector<SaisieTypee>& base, std::initializer_list<SaisieTypee> enPlus)
{
    std::vector<SaisieTypee> s = base;
    s.insert(s.end(), enPlus);
    return s;
}

} // namespace zolt::test
