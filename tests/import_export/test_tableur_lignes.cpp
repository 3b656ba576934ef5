// A spreadsheet holds no more rows than a sheet's last row: past it, a .csv or .xlsx file is
// refused with a French message instead of being read.
#include "services/spreadsheet_reader.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>

using namespace zolt;

namespace {
SpreadsheetReader::Table lignes(int n)
{
    SpreadsheetReader::Table t;
    for (int i = 0; i < n; ++i) t << QStringList{QStringLiteral("P%1").arg(i), QStringLiteral("%1").arg(i * 10)};
    return t;
}

QString csv(int n)
{
    QString texte;
    for (const auto& l : lignes(n)) texte += l.join(',') + '\n';
    return texte;
}
}

TEST(TableurLignes, RowsUpToTheLastRowAreReadAndOneMoreIsRefused)
{
    LimitesTableur limites;
    limites.lignes = 5;
    struct Cas {
        const char* nom;
        std::function<SpreadsheetReader::Table(int)> lire;
    };
    const QList<Cas> cas = {
        {"csv", [&](int n) { return SpreadsheetReader::_readCsv(csv(n), limites); }},
        {"xlsx", [&](int n) { return SpreadsheetReader::_readXlsx(SpreadsheetReader::buildXlsxBytes(lignes(n)), limites); }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(c.lire(5), lignes(5));
        try {
            c.lire(6);
            ADD_FAILURE() << "six rows read past a limit of five";
        } catch (const ErreurFormatTableur& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Fichier refusé : plus de 5 lignes."));
        }
    }
}

TEST(TableurLignes, AWorkbookGivesBackTheTextsItWasWrittenWith)
{
    // Line breaks of every kind, tabs and markup characters inside cells come back unchanged.
    const SpreadsheetReader::Table table{{QStringLiteral("a\rb"), QStringLiteral("c\r\nd"), QStringLiteral("x\ty")},
                                         {QStringLiteral("<&\">"), QStringLiteral("ligne 1\nligne 2")}};
    EXPECT_EQ(SpreadsheetReader::_readXlsx(SpreadsheetReader::buildXlsxBytes(table)), table);
}

TEST(TableurLignes, ATextNoWorkbookCanCarryIsRefusedWhenWritten)
{
    for (const QChar c : {QChar(0x0007), QChar(0xFFFE), QChar(0xDC00)}) {
        SCOPED_TRACE(int(c.unicode()));
        const SpreadsheetReader::Table table{{QStringLiteral("x")}, {QStringLiteral("a") + c, QStringLiteral("z")}};
        try {
            SpreadsheetReader::buildXlsxBytes(table);
            ADD_FAILURE() << "written, then read back as another text";
        } catch (const ErreurFormatTableur& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QStringLiteral("Classeur impossible à écrire : la cellule A2 ")));
        }
    }
}

namespace {
struct Arret {};
std::atomic<int> appelsArret{0};
// Lets the reading go two checks, then stops it at each later one, from whichever thread.
void arreterApresDeux()
{
    if (++appelsArret > 2) throw Arret{};
}
}

// A reading is stopped as it goes (the program's end): what the check throws leaves it, from the
// CSV reader, the workbook's slices read in parallel and its one-pass reading alike, and nothing
// partial is returned. A reading that is never stopped reads every row.
TEST(TableurLignes, AReadingStopsAtTheCheckThatThrowsAndReturnsNothing)
{
    const SpreadsheetReader::Table grand = lignes(60'000);
    // Its sheet unpacked holds a few megabytes: read in slices, one per megabyte up to four.
    const QByteArray classeur = SpreadsheetReader::buildXlsxBytes(grand);
    const QString texte = csv(60'000);
    for (const bool arreter : {false, true}) {
        LimitesTableur limites;
        if (arreter) limites.arret = &arreterApresDeux;
        for (const auto& [nom, lire] : QList<std::pair<const char*, std::function<SpreadsheetReader::Table()>>>{
                 {"csv", [&] { return SpreadsheetReader::lireOctets("a.csv", texte.toUtf8(), limites); }},
                 {"xlsx", [&] { return SpreadsheetReader::lireOctets("a.xlsx", classeur, limites); }}}) {
            SCOPED_TRACE(std::string(nom) + (arreter ? " arrêtée" : ""));
            appelsArret = 0;
            if (!arreter) {
                EXPECT_EQ(lire().size(), grand.size());
                continue;
            }
            EXPECT_THROW(lire(), Arret);
            EXPECT_GT(appelsArret.load(), 2);
        }
    }
}
