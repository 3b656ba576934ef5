// Amounts in French words: the worked table of whole numbers, the amounts with their currency
// words, rounding of the hundredths, the currency table and the limits.
#include "mobile_money/montant_en_lettres.h"
#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

using zolt::MontantEnLettres;

namespace {

struct CasEntier {
    std::int64_t n;
    const char* mots;
};

// The reference table of the French rules: hyphens between tens and units (with "et" for 21 to
// 71), no "un" before "mille", "s" on "cents" and "quatre-vingts" only at the end of a group,
// plural group words above the thousands.
const CasEntier tableEntiers[] = {
    {21, "vingt-et-un"},
    {71, "soixante-et-onze"},
    {80, "quatre-vingts"},
    {81, "quatre-vingt-un"},
    {91, "quatre-vingt-onze"},
    {100, "cent"},
    {180, "cent quatre-vingts"},
    {200, "deux cents"},
    {201, "deux cent un"},
    {1000, "mille"},
    {1001, "mille un"},
    {2000, "deux mille"},
    {21000, "vingt-et-un mille"},
    {80000, "quatre-vingts mille"},
    {200000, "deux cents mille"},
    {1000000, "un million"},
    {2000000, "deux millions"},
    {1000000000, "un milliard"},
};

// The rest of each family of the rules, so that a slip in one branch cannot hide behind the
// table above.
const CasEntier autresEntiers[] = {
    {0, "zéro"},
    {1, "un"},
    {16, "seize"},
    {17, "dix-sept"},
    {20, "vingt"},
    {22, "vingt-deux"},
    {61, "soixante-et-un"},
    {70, "soixante-dix"},
    {72, "soixante-douze"},
    {79, "soixante-dix-neuf"},
    {89, "quatre-vingt-neuf"},
    {90, "quatre-vingt-dix"},
    {99, "quatre-vingt-dix-neuf"},
    {101, "cent un"},
    {234, "deux cent trente-quatre"},
    {900, "neuf cents"},
    {1100, "mille cent"},
    {3080, "trois mille quatre-vingts"},
    {1001001, "un million mille un"},
    {300000000000, "trois cents milliards"},
    {1000000000000, "un billion"},
    {999999999999999, "neuf cent quatre-vingt-dix-neuf billions neuf cent quatre-vingt-dix-neuf milliards neuf cent "
                      "quatre-vingt-dix-neuf millions neuf cent quatre-vingt-dix-neuf mille neuf cent quatre-vingt-dix-neuf"},
    {-71, "moins soixante-et-onze"},
};

TEST(MontantEnLettresTest, EntierSuitLaTableDeReference)
{
    for (const auto& c : tableEntiers) EXPECT_EQ(MontantEnLettres::entier(c.n), QString::fromUtf8(c.mots)) << c.n;
}

TEST(MontantEnLettresTest, EntierCouvreChaqueRegle)
{
    for (const auto& c : autresEntiers) EXPECT_EQ(MontantEnLettres::entier(c.n), QString::fromUtf8(c.mots)) << c.n;
}

TEST(MontantEnLettresTest, MontantAvecLesMotsDeSaDevise)
{
    struct Cas {
        double valeur;
        const char* devise;   // nullptr: no unit or sub-unit words
        const char* mots;
    };
    const Cas cas[] = {
        {0, "USD", "zéro dollars américains"},
        {-0.0, "USD", "zéro dollars américains"},
        {1, "USD", "un dollars américains"},
        {0.5, "FC", "zéro francs congolais et cinquante centimes"},
        {1500.5, "USD", "mille cinq cents dollars américains et cinquante cents"},
        {1000.01, nullptr, "mille et un centième"},
        {1000.02, nullptr, "mille et deux centièmes"},
        {0.125, nullptr, "zéro et treize centièmes"},
        // Just below 1.005 in binary: 100 hundredths, so no hundredths part at all.
        {1.005, nullptr, "un"},
        {-71, nullptr, "moins soixante-et-onze"},
        {-2.5, "EUR", "moins deux euros et cinquante centimes"},
        {21.21, "ZMW", "vingt-et-un kwachas zambiens et vingt-et-un ngwees"},
        {2, "EURO", "deux EURO"},
        {123456789012.25, "XAF", "cent vingt-trois milliards quatre cent cinquante-six millions sept cent quatre-vingt-neuf "
                                 "mille douze francs CFA et vingt-cinq centimes"},
    };
    for (const auto& c : cas) {
        const auto [unites, sous] = c.devise ? MontantEnLettres::parler(QString::fromUtf8(c.devise)) : std::pair<QString, QString>{};
        EXPECT_EQ(MontantEnLettres::montant(c.valeur, unites, sous), QString::fromUtf8(c.mots)) << c.valeur << " " << (c.devise ? c.devise : "");
    }
}

TEST(MontantEnLettresTest, LesMotsDeDeviseSontPrisSansLeursEspaces)
{
    EXPECT_EQ(MontantEnLettres::montant(3.07, QStringLiteral("  euros "), QStringLiteral(" centimes  ")), "trois euros et sept centimes");
    // Blank sub-unit words fall back to "centième(s)".
    EXPECT_EQ(MontantEnLettres::montant(3.01, QStringLiteral("euros"), QStringLiteral("   ")), "trois euros et un centième");
}

TEST(MontantEnLettresTest, CapitaliseNeChangeQueLaPremiereLettre)
{
    const auto usd = MontantEnLettres::parler(QStringLiteral("USD"));
    EXPECT_EQ(MontantEnLettres::montantCapitalise(0, usd.first, usd.second), "Zéro dollars américains");
    EXPECT_EQ(MontantEnLettres::montantCapitalise(1500.5, usd.first, usd.second), "Mille cinq cents dollars américains et cinquante cents");
    EXPECT_EQ(MontantEnLettres::montantCapitalise(-3, QStringLiteral("francs CFA"), {}), "Moins trois francs CFA");
}

TEST(MontantEnLettresTest, TableDesDevises)
{
    struct Cas {
        const char* code;
        const char* unites;
        const char* sous;
    };
    const Cas cas[] = {
        {"USD", "dollars américains", "cents"},     {"CDF", "francs congolais", "centimes"}, {"FC", "francs congolais", "centimes"},
        {"UGX", "shillings ougandais", "cents"},    {"EUR", "euros", "centimes"},            {"RWF", "francs rwandais", "centimes"},
        {"KES", "shillings kényans", "cents"},      {"TZS", "shillings tanzaniens", "cents"}, {"ZMW", "kwachas zambiens", "ngwees"},
        {"XAF", "francs CFA", "centimes"},          {"XOF", "francs CFA", "centimes"},
    };
    QStringList ordre;
    for (const auto& c : cas) {
        const auto p = MontantEnLettres::parler(QString::fromUtf8(c.code));
        EXPECT_EQ(p.first, QString::fromUtf8(c.unites)) << c.code;
        EXPECT_EQ(p.second, QString::fromUtf8(c.sous)) << c.code;
        ordre << QString::fromUtf8(c.code);
    }
    EXPECT_EQ(MontantEnLettres::codes(), ordre);
    // Trimmed and upper-cased before the look-up.
    EXPECT_EQ(MontantEnLettres::parler(QStringLiteral("  usd ")), std::make_pair(QStringLiteral("dollars américains"), QStringLiteral("cents")));
    // Unknown: the code itself, trimmed, in its own case, and no sub-unit words.
    EXPECT_EQ(MontantEnLettres::parler(QStringLiteral(" Euro ")), std::make_pair(QStringLiteral("Euro"), QString()));
    EXPECT_EQ(MontantEnLettres::parler(QString()), std::make_pair(QString(), QString()));
}

TEST(MontantEnLettresTest, AuDelaDesBillionsEtNonFiniSontRefuses)
{
    EXPECT_THROW(MontantEnLettres::entier(1'000'000'000'000'000), std::range_error);
    EXPECT_THROW(MontantEnLettres::entier(-1'000'000'000'000'000), std::range_error);
    EXPECT_THROW(MontantEnLettres::entier(std::numeric_limits<std::int64_t>::min()), std::range_error);
    EXPECT_THROW(MontantEnLettres::montant(1e15, {}, {}), std::range_error);
    EXPECT_THROW(MontantEnLettres::montant(-1e15, {}, {}), std::range_error);
    EXPECT_THROW(MontantEnLettres::montant(1e300, {}, {}), std::range_error);
    EXPECT_THROW(MontantEnLettres::montant(std::numeric_limits<double>::infinity(), {}, {}), std::domain_error);
    EXPECT_THROW(MontantEnLettres::montant(std::nan(""), {}, {}), std::domain_error);
    try {
        MontantEnLettres::montant(1e15, {}, {});
    } catch (const std::range_error& e) {
        EXPECT_FALSE(QString::fromUtf8(e.what()).isEmpty());
    }
}
}
