/*
 * Reads numbers from stored values and typed text, formats them for display, and compares amounts
 * of money at the currency's smallest coin. The readers of stored values turn what they cannot
 * read into a default, while the reader of typed fields returns either a value or a French reason.
 * Comparisons go through one three-way function that rounds both sides to whole coins; the
 * yes-or-no tests are built on it and settle what a non-finite amount means. Grouped output uses
 * fixed locales, so the machine's settings do not change it.
 */
#include "services/nombres.h"
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

namespace zolt::nombres {

double lireMontant(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull()) return 0;
    switch (valeur.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double v = valeur.toDouble();
        return std::isfinite(v) ? v : 0;
    }
    default:
        break;
    }
    QString t = valeur.toString().trimmed();
    if (t.isEmpty()) return 0;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    QString propre;
    propre.reserve(t.size());
    bool point = false;
    for (const QChar c : t) {
        // QChar::isDigit also accepts digits of other scripts, hence the ASCII bound. Minus signs
        // are kept wherever they stand, so "12-5" fails the conversion below and gives 0 rather
        // than 125.
        if (c.isDigit() && c.unicode() < 128) propre += c;
        else if (c == QLatin1Char('-')) propre += c;
        else if (c == QLatin1Char('.') && !point) {
            propre += c;
            point = true;
        }
    }
    bool ok = false;
    const double v = propre.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

double lireNombreStrict(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull()) return 0;
    // Values other than text are converted by QVariant itself: a boolean true gives 1 here, while
    // lireDecimal reads it through its text "true" and gives 0.
    if (valeur.typeId() != QMetaType::QString && valeur.typeId() != QMetaType::QByteArray) {
        bool ok = false;
        const double v = valeur.toDouble(&ok);
        return ok && std::isfinite(v) ? v : 0;
    }
    bool ok = false;
    const double v = valeur.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

double lireDecimal(const QVariant& valeur)
{
    if (!valeur.isValid() || valeur.isNull()) return 0;
    switch (valeur.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double v = valeur.toDouble();
        return std::isfinite(v) ? v : 0;
    }
    default:
        break;
    }
    bool ok = false;
    // Every comma becomes a point, so "1,234,5" ends up with two points and gives 0, where
    // lireMontant keeps the first and reads 1.2345.
    const double v = valeur.toString().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

double lireTaux(const QString& texte)
{
    bool ok = false;
    const double v = texte.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) && v > 1 ? v : tauxParDefaut;
}

// std::fmod keeps the sign, so -1.5 gives -0.5 and counts as fractional. For an infinite value or
// NaN it gives NaN, which also differs from 0.
bool aDesDecimales(double v) { return std::fmod(v, 1.0) != 0; }

namespace {
const QLocale& francais()
{
    static const QLocale l(QLocale::French, QLocale::France);
    return l;
}
QLocale francaisSansGroupes()
{
    QLocale l(QLocale::French, QLocale::France);
    // The option belongs to the locale object, so ungrouped output needs its own instance; set on
    // the shared one, it would remove the grouping from montantSouple too.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}
}

// The number of decimals is chosen before rounding: 1499.999 has a fraction, so it prints as 1
// 500,00 and not 1 500.
QString montantSouple(double v) { return francais().toString(v, 'f', aDesDecimales(v) ? 2 : 0); }

QString montantDeuxDecimales(double v) { return francais().toString(v, 'f', 2); }

QString montantTableau(double v)
{
    static const QLocale l = francaisSansGroupes();
    return l.toString(v, 'f', aDesDecimales(v) ? 2 : 0);
}

QString quantite(double v)
{
    if (!aDesDecimales(v)) return QString::number(v, 'f', 0);
    const QString court = QString::number(v, 'g', QLocale::FloatingPointShortest);
    const qsizetype point = court.indexOf(QLatin1Char('.'));
    const bool exposant = court.contains(QLatin1Char('e'), Qt::CaseInsensitive);
    // The digits after the point number size - point - 1: 1.5 has one and prints "1.50", 0.125 has
    // three and prints "0.125". An exponent spoils that count, so 0.0000125, whose shortest form
    // is "1.25e-05", takes two decimals.
    const int decimales = (point < 0 || exposant) ? 2 : (court.size() - point - 1 > 2 ? 3 : 2);
    return QString::number(v, 'f', decimales);
}

QString montantSymbolesParDefaut(double v)
{
    static const QLocale l(QLocale::English, QLocale::UnitedStates);
    return l.toString(v, 'f', 2);
}

QString montantAuPlusDeuxDecimales(double v)
{
    const double arrondi = std::round(v * 100) / 100;
    QString t = francais().toString(arrondi, 'f', 2);
    const QChar virgule = francais().decimalPoint().at(0);
    // The comma stops the removal of zeros: "100,00" loses two zeros, then the comma, and the
    // zeros of "100" stay.
    if (t.contains(virgule)) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(virgule)) t.chop(1);
    }
    return t;
}

QString tauxCourt(double v) { return reelCourt(v); }

QString entierArrondi(double v)
{
    if (!std::isfinite(v)) return QStringLiteral("0");
    // Adding 0.5 before the floor sends halves upward on both sides of zero: -2.5 gives
    // floor(-2.0) = -2, where std::round would give -3.
    const double r = std::floor(v + 0.5);
    return QString::number(r == 0 ? 0.0 : r, 'f', 0);
}

QString reelCourt(double v)
{
    if (!std::isfinite(v)) return QStringLiteral("0.0");
    // Fixed notation: a server reading "1e-07" as a number is not to be counted on.
    QString t = QString::number(v, 'f', QLocale::FloatingPointShortest);
    // The shortest fixed form of a whole value has no point: 2300 comes out as "2300" and needs
    // the ".0" added.
    if (!t.contains(QLatin1Char('.'))) t += QStringLiteral(".0");
    return t;
}

QString points(double v) { return QString::number(v, 'f', 2); }

namespace {
// Currencies whose smallest coin is the unit itself (no cents in circulation or in their books).
bool sansCentimes(const QString& devise)
{
    // FCFA and CFA are how merchants write the CFA francs (XAF, XOF) in their settings.
    static const QStringList codes = {QStringLiteral("BIF"), QStringLiteral("CFA"), QStringLiteral("FCFA"), QStringLiteral("CLP"), QStringLiteral("DJF"), QStringLiteral("GNF"),
                                      QStringLiteral("JPY"), QStringLiteral("KMF"), QStringLiteral("KRW"), QStringLiteral("PYG"),
                                      QStringLiteral("RWF"), QStringLiteral("UGX"), QStringLiteral("VND"), QStringLiteral("VUV"),
                                      QStringLiteral("XAF"), QStringLiteral("XOF"), QStringLiteral("XPF")};
    // Case and outer spaces do not matter (" xof " matches). An empty or unlisted code counts as
    // having cents.
    return !devise.isEmpty() && codes.contains(devise.trimmed().toUpper());
}
}

qint64 enUnitesMinimales(double montant, const QString& devise)
{
    // NaN is not above 0, so it gives the lowest value as minus infinity does; comparerMontants
    // sets both aside before calling.
    if (!std::isfinite(montant)) return montant > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    const double echelle = sansCentimes(devise) ? 1.0 : 100.0;
    const double v = montant * echelle;
    // Tested before std::llround, whose result is unspecified when it does not fit; 9.2e18 lies
    // just inside the range of qint64.
    if (v >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (v <= -9.2e18) return std::numeric_limits<qint64>::min();
    // The nearest whole coin absorbs binary error: 0.30 - 0.10 scales to just under 20 and gives
    // 20, the same as 0.20.
    return std::llround(v);
}

// Half a coin is where std::llround starts to give 1: 0.005 × 100 = 0.5. This must change together
// with the scale in enUnitesMinimales.
double seuilNonNul(const QString& devise) { return sansCentimes(devise) ? 0.5 : 0.005; }

int comparerMontants(double a, double b, const QString& devise)
{
    if (!std::isfinite(a) || !std::isfinite(b)) return nonComparable;
    // Beyond 1e15 a real no longer holds cents: such amounts compare as they are.
    if (!(std::abs(a) < 1e15 && std::abs(b) < 1e15)) return a < b ? -1 : a > b ? 1 : 0;
    // Each amount is rounded on its own before the comparison: 10.004 and 9.996 both give 1000 and
    // are equal, while 0.004 and 0.006 give 0 and 1 and differ.
    const qint64 x = enUnitesMinimales(a, devise), y = enUnitesMinimales(b, devise);
    return x < y ? -1 : x > y ? 1 : 0;
}
}

namespace zolt::nombres {

bool couvre(double a, double b, const QString& devise)
{
    const int c = comparerMontants(a, b, devise);
    return c != nonComparable && c >= 0;
}

bool depasse(double a, double b, const QString& devise)
{
    const int c = comparerMontants(a, b, devise);
    // nonComparable is negative, so it has to be named here; with c > 0 alone, an infinite amount
    // would pass as within the limit.
    return c == nonComparable || c > 0;
}

// Small remainders of either sign count as nothing: 0.004 and -0.004 both round to 0 cents. A
// non-finite amount gives nonComparable, hence false.
bool estNul(double montant, const QString& devise) { return comparerMontants(montant, 0, devise) == 0; }

int decimalesDevise(const QString& devise) { return sansCentimes(devise) ? 0 : 2; }

namespace {
bool espace(QChar c)
{
    // No-break, narrow no-break, thin and figure spaces count like the plain one, so an amount
    // pasted from formatted text keeps its groups.
    return c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F) || c == QChar(0x2009) || c == QChar(0x2007);
}
bool chiffre(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Why « 1.000 » is refused where the field allows fewer than three decimals, and how to write
// what was meant: the thousands without a mark, or the decimals the field allows when the digits
// beyond them are zeros.
QString habitudeDesMilliers(const QString& texte, bool negatif, const QString& entier, const QString& trois, QChar marque, const ReglesSaisie& regles)
{
    const QString signe = negatif ? QStringLiteral("-") : QString();
    const QString milliers = entier + trois;
    QString groupes;
    for (qsizetype k = 0; k < milliers.size(); ++k) {
        // A space goes in wherever the digits left are a multiple of three: for "12300", at k = 2
        // three remain, which gives "12 300".
        if (k > 0 && (milliers.size() - k) % 3 == 0) groupes += QLatin1Char(' ');
        groupes += milliers.at(k);
    }
    QString m = QStringLiteral("« %1 » : écrivez %2%3 ou %2%4 pour les milliers").arg(texte, signe, milliers, groupes);
    if (regles.decimales <= 0)
        return m + (regles.montant ? QStringLiteral(", sans point ni virgule ; le montant se saisit sans décimales.")
                                   : QStringLiteral(", sans point ni virgule ; la valeur se saisit sans décimales."));
    const QString gardees = trois.left(regles.decimales), auDela = trois.mid(regles.decimales);
    // With two decimals allowed, « 1.000 » leaves "0" beyond them, so 1.00 is offered as the other
    // reading. « 12,345 » leaves "5", which cannot be dropped, so only the thousands are offered.
    if (auDela.count(QLatin1Char('0')) == auDela.size()) {
        const QString ou = marque == QLatin1Char(',') ? QStringLiteral("la virgule") : QStringLiteral("le point");
        const QString quoi = regles.montant && regles.decimales == 2 ? QStringLiteral("les centimes") : QStringLiteral("les décimales");
        return m + QStringLiteral(", ou %1%2%3%4 si %5 marque %6.").arg(signe, entier, QString(marque), gardees, ou, quoi);
    }
    return m + QStringLiteral(" ; au plus %1 décimale%2 après la virgule.").arg(regles.decimales).arg(regles.decimales > 1 ? QStringLiteral("s") : QString());
}
}

// Reads the sign, the whole part, then the decimals, and only afterwards applies the field's
// rules. The first refusal met is returned, with `ok` false and `valeur` still 0.
Saisie lireSaisie(const QString& texte, const ReglesSaisie& regles)
{
    Saisie r;
    const QString t = texte.trimmed();
    if (t.isEmpty()) {
        // An empty optional field returns here, before the test of `zeroPermis`, so it reads 0
        // even where a typed 0 is refused.
        if (regles.videVautZero) r.ok = true;
        else r.erreur = regles.montant ? QStringLiteral("Saisissez un montant.") : QStringLiteral("Saisissez une valeur.");
        return r;
    }
    const QString illisible = QStringLiteral("« %1 » n'est pas un nombre : saisissez des chiffres, avec une virgule ou un point "
                                             "pour les décimales (par exemple 1 500,50).")
                                  .arg(t.size() > 24 ? t.left(24) + QStringLiteral("…") : t);
    qsizetype i = 0;
    bool negatif = false;
    // U+2212 is the typographic minus. The sign is only noted here and judged once the text has
    // been read, so "-abc" is reported as unreadable rather than negative.
    if (t.at(0) == QLatin1Char('-') || t.at(0) == QChar(0x2212)) {
        negatif = true;
        ++i;
    }
    // The whole part: digits, with spaces only between groups of three after the first group.
    QString entier, decimales;
    int groupe = 0;     // digits in the group being read
    bool groupes = false; // a space was met
    bool marque = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (chiffre(c)) {
            entier += c;
            ++groupe;
        } else if (espace(c)) {
            // A space must close a group: one to three digits for the first, exactly three for the
            // others. "1500 000" and "1 50 000" are refused, as are two spaces in a row.
            if (groupe == 0 || (groupes && groupe != 3) || (!groupes && groupe > 3)) {
                r.erreur = illisible;
                return r;
            }
            groupes = true;
            groupe = 0;
        } else if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
            marque = true;
            ++i;
            break;
        } else {
            r.erreur = illisible;
            return r;
        }
    }
    // No space follows the last group, so its length is checked here: "1 50" is refused. So is
    // ",5", which has no whole part, while "5," passes and reads 5.
    if (entier.isEmpty() || (groupes && groupe != 3)) {
        r.erreur = illisible;
        return r;
    }
    if (marque) {
        for (; i < t.size(); ++i) {
            const QChar c = t.at(i);
            if (!chiffre(c)) {
                r.erreur = illisible;
                return r;
            }
            decimales += c;
        }
    }
    if (negatif && !regles.negatif) {
        r.erreur = regles.montant ? QStringLiteral("Le montant ne peut pas être négatif.") : QStringLiteral("La valeur ne peut pas être négative.");
        return r;
    }
    // « 1.000 » or « 12,300 » is how many write a thousand or twelve thousand three hundred:
    // read as decimals, it would be a thousand times less, reported as success. Where the field
    // allows fewer than three decimals, three digits after the mark are never read: a whole part
    // of one to three digits is what that habit writes, and the message says how to write either
    // meaning; any other whole part (« 1500,500 ») only has too many decimals. A whole part of
    // nothing (« 0,500 ») has no thousands to mean and reads as it is.
    const bool troisApresLaMarque = marque && decimales.size() == 3 && regles.decimales < 3;
    if (troisApresLaMarque && !groupes && entier.size() <= 3 && entier.at(0) != QLatin1Char('0')) {
        // The text ends with the mark and three digits, so the fourth character from the end is
        // the mark that was typed.
        r.erreur = habitudeDesMilliers(t, negatif, entier, decimales, t.at(t.size() - 4), regles);
        return r;
    }
    const bool entierNul = std::all_of(entier.cbegin(), entier.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    // Trailing zeros go, so "12,5000" becomes 12,5 and "0,500" becomes 0,5. After three digits
    // behind a non-zero whole part they stay, so "1500,000" is refused below in a field of two
    // decimals.
    if (!(troisApresLaMarque && !entierNul))
        while (decimales.endsWith(QLatin1Char('0'))) decimales.chop(1);
    if (decimales.size() > regles.decimales) {
        r.erreur = regles.decimales == 0 ? QStringLiteral("Saisissez un nombre entier, sans décimales.")
                                         : QStringLiteral("Au plus %1 décimale%2 après la virgule.")
                                               .arg(regles.decimales)
                                               .arg(regles.decimales > 1 ? QStringLiteral("s") : QString());
        return r;
    }
    // Leading zeros say nothing; more digits than the bound has cannot be under it.
    while (entier.size() > 1 && entier.startsWith(QLatin1Char('0'))) entier.remove(0, 1);
    bool ok = false;
    // Over 16 digits the text is not converted: infinity leads to the refusal for the maximum. The
    // leading zeros are removed first so that they do not count towards this length.
    const double v = entier.size() > 16 ? std::numeric_limits<double>::infinity()
                                        : (entier + QLatin1Char('.') + (decimales.isEmpty() ? QStringLiteral("0") : decimales)).toDouble(&ok);
    // The sign is not applied yet, so the bound limits the size of negative amounts as well.
    if (!std::isfinite(v) || v > regles.maximum) {
        r.erreur = (regles.montant ? QStringLiteral("Le montant dépasse %1.") : QStringLiteral("La valeur dépasse %1.")).arg(montantSouple(regles.maximum));
        return r;
    }
    if (!regles.zeroPermis && v == 0) {
        r.erreur = regles.montant ? QStringLiteral("Le montant doit être supérieur à 0.") : QStringLiteral("La valeur doit être supérieure à 0.");
        return r;
    }
    r.ok = true;
    // "-0" gives plain 0, as a negative zero could print with its sign.
    r.valeur = negatif && v != 0 ? -v : v;
    return r;
}

Saisie lireSaisieMontant(const QString& texte, const QString& devise, ReglesSaisie regles)
{
    // The currency can only lower the number of decimals: XAF brings the default 2 down to 0, and
    // a caller asking for 0 keeps it in every currency.
    regles.decimales = qMin(regles.decimales, decimalesDevise(devise));
    return lireSaisie(texte, regles);
}

QString refusAvecRaison(const QString& message, const Saisie& lu)
{
    if (lu || lu.erreur.isEmpty()) return message;
    // U+2026 is the ellipsis, treated here as the end of a sentence like the full stop and the
    // exclamation mark.
    const bool finDePhrase = message.endsWith(QLatin1Char('.')) || message.endsWith(QLatin1Char('!')) || message.endsWith(QChar(0x2026));
    return message + (finDePhrase ? QStringLiteral(" ") : QStringLiteral(" : ")) + lu.erreur;
}
}
