/*
 * Checks the functions that read and present update data without a server, a clock or preferences:
 * parsing a version record, formatting sizes and progress, splitting the application version, and
 * recognising links and permitted addresses. Many cases are tables of inputs and expected values,
 * with the input added to the failure message to identify the row. Unusable values are expected to
 * give a default, such as build 0 or no digest, and not an error.
 */
#include "maj/update_version.h"
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace zolt;

namespace {
// Text that does not parse gives an empty object, so a typing error in a table row would read as a
// record with missing keys.
QJsonObject json(const char* texte) { return QJsonDocument::fromJson(texte).object(); }
}

TEST(VersionDistante, MissingKeysTakeTheirDefaults)
{
    const VersionDistante v = VersionDistante::fromJson({});
    EXPECT_EQ(v.version, "");
    EXPECT_EQ(v.build, 0);
    EXPECT_EQ(v.url, "");
    EXPECT_FALSE(v.sha256.has_value());
    EXPECT_EQ(v.taille, 0);
    EXPECT_FALSE(v.obligatoire);
    EXPECT_EQ(v.buildMin, 0);
    EXPECT_EQ(v.canal, "stable");
    EXPECT_EQ(v.tailleLisible(), "");

    // The placeholder differs from an empty record by its address: "-" instead of "". The last
    // test shows that neither can be followed.
    const VersionDistante vide = VersionDistante::vide();
    EXPECT_EQ(vide.url, "-");
    EXPECT_EQ(vide.build, 0);
    EXPECT_EQ(vide.canal, "stable");
}

TEST(VersionDistante, BuildNumbersAreWholeDecimalsOnly)
{
    struct Cas { const char* json; qint64 attendu; };
    // The whole text must be a number: "57a" gives 0, not 57, and "12.0" is refused as well.
    // Fractions and booleans are not converted either. A result of 0 cannot pass for a newer
    // build.
    const Cas cas[] = {
        {R"({"build": 57})", 57},
        {R"({"build": "57"})", 57},
        {R"({"build": "57a"})", 0},
        {R"({"build": "12.0"})", 0},
        {R"({"build": 12.5})", 0},
        {R"({"build": true})", 0},
        {R"({"build": null})", 0},
        {R"({"build": ""})", 0},
    };
    for (const auto& c : cas) EXPECT_EQ(VersionDistante::fromJson(json(c.json)).build, c.attendu) << c.json;
}

TEST(VersionDistante, MandatoryOnlyForTheExactTruthyValues)
{
    struct Cas { const char* json; bool attendu; };
    // The comparison is exact: a capital letter, a trailing space or the number 2 is enough to
    // make the update optional.
    const Cas cas[] = {
        {R"({"obligatoire": "oui"})", true},  {R"({"obligatoire": "1"})", true},    {R"({"obligatoire": "true"})", true},
        {R"({"obligatoire": 1})", true},      {R"({"obligatoire": true})", true},   {R"({"obligatoire": "Oui"})", false},
        {R"({"obligatoire": "yes"})", false}, {R"({"obligatoire": "true "})", false}, {R"({"obligatoire": 2})", false},
        {R"({"obligatoire": false})", false}, {R"({})", false},
    };
    for (const auto& c : cas) EXPECT_EQ(VersionDistante::fromJson(json(c.json)).obligatoire, c.attendu) << c.json;
}

TEST(VersionDistante, DigestIsTrimmedLowerCasedAndKeptOnlyAt64Characters)
{
    const QString empreinte = QString(64, 'A');
    // The raw text has 2 + 64 + 1 = 67 characters, so trimming must come before the length test or
    // a good digest would be lost.
    QJsonObject o{{"sha256", "  " + empreinte + "\t"}};
    EXPECT_EQ(VersionDistante::fromJson(o).sha256, std::optional<QString>(QString(64, 'a')));
    // One character too few or too many drops the digest entirely; it is neither padded nor cut.
    o["sha256"] = QString(63, 'a');
    EXPECT_FALSE(VersionDistante::fromJson(o).sha256.has_value());
    o["sha256"] = QString(65, 'a');
    EXPECT_FALSE(VersionDistante::fromJson(o).sha256.has_value());
}

TEST(VersionDistante, ReadableSizeHasOneDecimalBelowTenMegabytes)
{
    struct Cas { qint64 taille; const char* attendu; };
    // One Mo is 1 048 576 bytes: 3 500 000 gives 3.34, shown as 3.3, and 15 000 000 gives 14.3,
    // shown as 14. Zero or a negative size means unknown and gives no text.
    const Cas cas[] = {{0, ""}, {-5, ""}, {3'500'000, "3.3 Mo"}, {52'428'800, "50 Mo"}, {1'048'576, "1.0 Mo"}, {15'000'000, "14 Mo"}};
    for (const auto& c : cas) {
        VersionDistante v;
        v.taille = c.taille;
        EXPECT_EQ(v.tailleLisible(), c.attendu) << c.taille;
    }
}

TEST(VersionDistante, ProgressLineWithAndWithoutATotal)
{
    // Starts with a value, so that the call without a total has to clear it; a leftover 0.3 would
    // show false progress.
    std::optional<double> fraction = 0.3;
    EXPECT_EQ(maj::messageProgression(1'572'864, 0, &fraction), "1.5 Mo téléchargés");
    EXPECT_FALSE(fraction.has_value());
    // 10 485 760 of 20 971 520 bytes is one half. Sizes keep their decimal here even from 10 Mo
    // up, unlike in tailleLisible().
    EXPECT_EQ(maj::messageProgression(10'485'760, 20'971'520, &fraction), "50 % · 10.0 Mo / 20.0 Mo");
    ASSERT_TRUE(fraction.has_value());
    EXPECT_DOUBLE_EQ(*fraction, 0.5);
    // More than announced never shows above 100 %.
    EXPECT_EQ(maj::messageProgression(2'097'152, 1'048'576, &fraction), "100 % · 2.0 Mo / 1.0 Mo");
    // The ratio of 2 is capped at 1.0, while the text still shows both real sizes.
    EXPECT_DOUBLE_EQ(*fraction, 1.0);
    EXPECT_EQ(maj::mo(5'767'168), "5.5 Mo");
}

TEST(VersionDistante, InstalledIdentityFromTheApplicationVersion)
{
    // The part after "+" is the build and the part before it the version; a suffix that is not a
    // number, as in "2.0+abc", counts as build 0.
    EXPECT_EQ(maj::buildDe(maj::lireVersionApplication("1.4.2+57")), 57);
    EXPECT_EQ(maj::lireVersionApplication("1.4.2+57").version, "1.4.2");
    // No build number: any published build above 0 is newer.
    EXPECT_EQ(maj::buildDe(maj::lireVersionApplication("1.0.0")), 0);
    EXPECT_EQ(maj::lireVersionApplication("1.0.0").version, "1.0.0");
    EXPECT_EQ(maj::buildDe(maj::lireVersionApplication("2.0+abc")), 0);
}

TEST(VersionDistante, UpdateLinks)
{
    struct Cas { const char* argument; bool attendu; };
    // The scheme must open the argument, in any letter case and with or without slashes; a query
    // such as "?x=1" is ignored. Another target or scheme is refused.
    const Cas cas[] = {{"zolt://maj", true},           {"ZOLT://MAJ", true},  {"zolt:update-maj", true}, {"Zolt:Maj?x=1", true},
                       {"ouvrir zolt:maj", false},     {"maj", false},        {"zolt://profil", false},  {"https://zolt/maj", false}};
    for (const auto& c : cas) EXPECT_EQ(maj::estLienMaj(c.argument), c.attendu) << c.argument;
}

TEST(VersionDistante, OnlyHttpsOrLoopbackAddressesAreFollowed)
{
    struct Cas { const char* url; bool attendu; };
    const Cas cas[] = {
        {"https://maj.exemple.cd/p.deb", true},
        {"http://127.0.0.1:8765/zolt/app/paquet.php", true},
        {"http://127.9.9.9/p.deb", true},
        {"http://localhost/p.deb", true},
        {"http://[::1]:9000/p.deb", true},
        {"http://maj.exemple.cd/p.deb", false},
        {"http://10.0.0.5/p.deb", false},
        {"http://127.0.0.1.exemple.cd/p.deb", false},
        {"ftp://127.0.0.1/p.deb", false},
        {"file:///tmp/p.deb", false},
        {"-", false},
        {"", false},
    };
    for (const auto& c : cas) EXPECT_EQ(maj::adresseAutorisee(QUrl(c.url)), c.attendu) << c.url;
    EXPECT_EQ(maj::nomPaquet(57), "Norvanta_ZOLT_57.deb");
}
