// A spreadsheet holds no more rows than a sheet's last row: past it, a .csv or .xlsx file is
// refused with a French message instead of being read.
#include "services/spreadsheet_reader.h"
#include <gtest/gtest.h>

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
