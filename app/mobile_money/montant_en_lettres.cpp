/*
 * Spells whole numbers and money amounts in French by cutting them into groups of three digits. An
 * amount is first rounded to hundredths and split into an integer part and a remainder. Each part
 * goes through entier, which words its groups from the highest down with _sousMille and _sousCent.
 * The currency words come from the caller, who can get them from the currency table through
 * parler. Nothing but constant tables is shared, so calls need no order. For example 12.5 with
 * "euros" and "centimes" gives "douze euros et cinquante centimes".
 */
#include "mobile_money/montant_en_lettres.h"
#include <QStringList>
#include <array>
#include <cmath>
#include <stdexcept>

namespace zolt {
namespace {

// Entry 0 is empty, so a zero rest adds no word; callers must deal with zero before they add a
// space or hyphen.
const std::array<const char16_t*, 20> unitesLettres{
    u"",     u"un",    u"deux",   u"trois",    u"quatre",   u"cinq",   u"six",      u"sept",      u"huit",      u"neuf",
    u"dix",  u"onze",  u"douze",  u"treize",   u"quatorze", u"quinze", u"seize",    u"dix-sept",  u"dix-huit",  u"dix-neuf"};

// The seventies and nineties are built on "soixante" and "quatre-vingt" followed by 10 to 19.
const std::array<const char16_t*, 10> dizainesLettres{u"",         u"",         u"vingt",    u"trente",       u"quarante",
                                                       u"cinquante", u"soixante", u"soixante", u"quatre-vingt", u"quatre-vingt"};

// By rank of a group of three digits from the right; nothing past the billions (10^12).
const std::array<const char16_t*, 5> groupesLettres{u"", u"mille", u"million", u"milliard", u"billion"};

// Five groups of three digits hold at most 15 digits, so 10^15 is the first value that no longer
// fits the groups of entier.
constexpr std::int64_t limiteEntiereLettres = 1'000'000'000'000'000;   // 10^15

struct MotsDeviseLettres {
    const char16_t* code;
    const char16_t* unites;
    const char16_t* sousUnites;
};

// parler compares against the upper-cased input, so codes must be written in upper case here. The
// order of the rows is the order codes() returns.
const std::array<MotsDeviseLettres, 11> motsDevisesLettres{{
    {u"USD", u"dollars américains", u"cents"},
    {u"CDF", u"francs congolais", u"centimes"},
    {u"FC", u"francs congolais", u"centimes"},
    {u"UGX", u"shillings ougandais", u"cents"},
    {u"EUR", u"euros", u"centimes"},
    {u"RWF", u"francs rwandais", u"centimes"},
    {u"KES", u"shillings kényans", u"cents"},
    {u"TZS", u"shillings tanzaniens", u"cents"},
    {u"ZMW", u"kwachas zambiens", u"ngwees"},
    {u"XAF", u"francs CFA", u"centimes"},
    {u"XOF", u"francs CFA", u"centimes"},
}};

QString motLettres(const char16_t* m) { return QString::fromUtf16(m); }

[[noreturn]] void montantTropGrandLettres()
{
    throw std::range_error("Montant trop grand pour être écrit en lettres (au plus 999 999 999 999 999).");
}
}

// Takes 0 to 99. Zero gives an empty string, not "zéro", which entier handles on its own.
QString MontantEnLettres::_sousCent(int g)
{
    if (g < 20) return motLettres(unitesLettres[g]);
    const int d = g / 10;
    const int u = g % 10;
    const QString dizaine = motLettres(dizainesLettres[d]);
    // Seventies and nineties borrow the words for 10 to 19: 71 is "soixante-et-onze", 75
    // "soixante-quinze", 91 "quatre-vingt-onze" without "et".
    if (d == 7 || d == 9) return dizaine + (d == 7 && u == 1 ? QStringLiteral("-et-") : QStringLiteral("-")) + motLettres(unitesLettres[u + 10]);
    // Eighty takes an "s" when nothing follows it: 80 is "quatre-vingts", 83 "quatre-vingt-trois".
    if (u == 0) return d == 8 ? dizaine + QLatin1Char('s') : dizaine;
    if (u == 1 && d != 8) return dizaine + QStringLiteral("-et-un");
    return dizaine + QLatin1Char('-') + motLettres(unitesLettres[u]);
}

// Takes 0 to 999. "cent" stands without "un" and takes its "s" when it is multiplied and ends the
// group: 100 "cent", 200 "deux cents", 201 "deux cent un".
QString MontantEnLettres::_sousMille(int g)
{
    if (g < 100) return _sousCent(g);
    const int h = g / 100;
    const int t = g % 100;
    const QString centaine = h == 1 ? QStringLiteral("cent") : motLettres(unitesLettres[h]) + QStringLiteral(" cent");
    if (t != 0) return centaine + QLatin1Char(' ') + _sousCent(t);
    return h == 1 ? centaine : centaine + QLatin1Char('s');
}

QString MontantEnLettres::entier(std::int64_t n)
{
    if (n == 0) return QStringLiteral("zéro");
    // Checked before the sign is taken off: the smallest 64-bit value has no opposite.
    if (n >= limiteEntiereLettres || n <= -limiteEntiereLettres) montantTropGrandLettres();
    // The recursion is one level deep, since -n is positive and already known to be within the
    // limit.
    if (n < 0) return QStringLiteral("moins ") + entier(-n);
    // Filled from the right: 1 234 567 becomes 567, 234, 1, 0, 0. The loop below reads it
    // backwards so that the highest group is worded first.
    std::array<int, 5> groupes{};
    for (int& g : groupes) {
        g = int(n % 1000);
        n /= 1000;
    }
    QStringList morceaux;
    for (int rang = int(groupes.size()) - 1; rang >= 0; --rang) {
        const int g = groupes[size_t(rang)];
        // An empty group leaves no word, not even its rank: 1 000 005 is "un million cinq".
        if (g == 0) continue;
        if (rang == 0)
            morceaux << _sousMille(g);
        else if (rang == 1)
            morceaux << (g == 1 ? QStringLiteral("mille") : _sousMille(g) + QStringLiteral(" mille"));
        else if (g == 1)
            morceaux << QStringLiteral("un ") + motLettres(groupesLettres[size_t(rang)]);
        else
            morceaux << _sousMille(g) + QLatin1Char(' ') + motLettres(groupesLettres[size_t(rang)]) + QLatin1Char('s');
    }
    return morceaux.join(QLatin1Char(' '));
}

QString MontantEnLettres::montant(double valeur, const QString& unites, const QString& sousUnites)
{
    if (!std::isfinite(valeur)) throw std::domain_error("Montant non fini : impossible de l'écrire en lettres.");
    // Hundredths rounded half away from zero, in double precision: 1.005 (just below in binary)
    // gives 100 hundredths, 0.125 gives 13.
    const double centiemes = std::round(std::abs(valeur) * 100.0);
    // Compared as doubles before the cast, because converting a double outside the 64-bit range to
    // an integer is undefined.
    if (centiemes >= double(limiteEntiereLettres) * 100.0) montantTropGrandLettres();
    const auto total = std::int64_t(centiemes);
    // Splitting after the rounding carries into the integer part: 1.999 is 200 hundredths, so
    // "deux" with no remainder.
    const std::int64_t partieEntiere = total / 100;
    const int reste = int(total % 100);

    // The sign is taken from the value, as the integer part can lose it: -0.5 has integer part 0
    // and must still start with "moins".
    QString texte = valeur < 0 ? QStringLiteral("moins ") : QString();
    texte += entier(partieEntiere);
    const QString u = unites.trimmed();
    if (!u.isEmpty()) texte += QLatin1Char(' ') + u;
    if (reste > 0) {
        texte += QStringLiteral(" et ") + entier(reste);
        const QString s = sousUnites.trimmed();
        if (!s.isEmpty())
            texte += QLatin1Char(' ') + s;
        else
            texte += reste == 1 ? QStringLiteral(" centième") : QStringLiteral(" centièmes");
    }
    return texte;
}

QString MontantEnLettres::montantCapitalise(double valeur, const QString& unites, const QString& sousUnites)
{
    QString texte = montant(valeur, unites, sousUnites);
    if (!texte.isEmpty()) texte[0] = texte[0].toUpper();
    return texte;
}

std::pair<QString, QString> MontantEnLettres::parler(const QString& code)
{
    const QString propre = code.trimmed();
    const QString cle = propre.toUpper();
    for (const MotsDeviseLettres& m : motsDevisesLettres)
        if (cle == QString::fromUtf16(m.code)) return {motLettres(m.unites), motLettres(m.sousUnites)};
    // An unknown code such as " abc " comes back as "abc", in the case it was typed, so montant
    // still has a unit to write.
    return {propre, QString()};
}

const QStringList& MontantEnLettres::codes()
{
    static const QStringList liste = [] {
        QStringList l;
        for (const MotsDeviseLettres& m : motsDevisesLettres) l << QString::fromUtf16(m.code);
        return l;
    }();
    return liste;
}
}
