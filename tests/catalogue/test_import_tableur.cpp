// Spreadsheet files: .xlsx and .csv read into rows of trimmed texts, the template workbook
// written and read back, and every damaged file refused with nothing returned.
#include "fixture.h"
#include "outils_tableur.h"
#include "services/spreadsheet_reader.h"

using namespace zolt;
using namespace zolt::test;

namespace {
using Table = SpreadsheetReader::Table;

// Each test hands raw bytes to lire or refus, which put them in a file of the fixture's folder and
// read that file back through SpreadsheetReader. The file name is part of the input, because its
// extension takes part in choosing or refusing a format.
class Tableur : public ZoltTest {
protected:
    Table lire(const QString& nom, const QByteArray& octets)
    {
        // attendre lets the reader's exception through, and refus depends on that to catch it.
        return attendre(SpreadsheetReader::readRows(ecrireFichier(dossier() + "/" + nom, octets)));
    }
    // The error's kind and message, or nothing when the file was read.
    std::pair<QString, QString> refus(const QString& nom, const QByteArray& octets)
    {
        try {
            // The rows are dropped because refus reports just how the reading ended. An exception
            // of a type not caught below leaves the helper and fails the test.
            lire(nom, octets);
        } catch (const ErreurFormatTableur& e) {
            return {"format", QString::fromUtf8(e.what())};
        } catch (const ErreurLectureTableur& e) {
            return {"lecture", QString::fromUtf8(e.what())};
        }
        // Two empty texts match none of the expected kinds, so a damaged file that was read after
        // all fails the comparison in the test.
        return {};
    }
};

// Serves both ways: the parts written by buildXlsxBytes must start with exactly these bytes, and
// the hand-made parts below are built on them. It ends without a newline, which keeps the large
// sheet on a single line.
const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
}

TEST_F(Tableur, WrittenWorkbookReadsBackCellForCellWithNumbersStoredAsWritten)
{
    // Each row carries its own risk: markup characters and quotes, numbers whose zeros must
    // survive, texts that merely look like numbers, an empty cell before a filled one, an empty
    // row, and a row shorter than the heading.
    const Table table = {
        {"Produit", "Prix d'Achat", "Qté", "Note"},
        {"Savon <Lux> & \"Co\"", "5.00", "007", "  "},
        {"Huile", "-3.5", "1,5", "12.", "", "dernière"},
        {},
        {"Seul"},
    };
    const QByteArray octets = SpreadsheetReader::buildXlsxBytes(table, "Produits");
    // The upper-case extension checks that .XLSX is accepted like .xlsx.
    const Table relu = lire("modele.XLSX", octets);
    // An ASSERT, since the at() calls below need the five rows to exist.
    ASSERT_EQ(relu.size(), table.size());
    EXPECT_EQ(relu.at(0), table.at(0));
    // The two blanks become an empty text, but the cell stays, so the row keeps its four columns.
    EXPECT_EQ(relu.at(1), QStringList({"Savon <Lux> & \"Co\"", "5.00", "007", ""})) << "les blancs sont rognés à la lecture";
    EXPECT_EQ(relu.at(2), table.at(2));
    // The empty row keeps its place; if it were dropped, "Seul" would move up to index 3.
    EXPECT_TRUE(relu.at(3).isEmpty());
    EXPECT_EQ(relu.at(4), table.at(4));

    const EntreesZip entrees = entreesZip(octets);
    QStringList noms;
    for (const auto& e : entrees) noms << e.first;
    // The order of the parts matters to this test too: the workbook and the sheet are picked below
    // by their positions 2 and 4.
    EXPECT_EQ(noms, QStringList({"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml"}));
    for (const auto& [nom, contenu] : entrees) {
        EXPECT_TRUE(contenu.startsWith(declaration)) << nom.toStdString();
        EXPECT_FALSE(contenu.contains('\n')) << nom.toStdString();
    }
    const QByteArray classeur = entrees.at(2).second;
    EXPECT_TRUE(classeur.contains("<sheet name=\"Produits\" sheetId=\"1\" r:id=\"rId1\"/>")) << classeur.constData();
    const QByteArray feuille = entrees.at(4).second;
    // A plain decimal goes into <v> exactly as typed, so "007" keeps its zeros. "1,5" and "12." do
    // not qualify and become inline text. The empty text before "dernière" is still written, as
    // E3, and the empty row becomes a bare row element.
    for (const char* attendu : {"<c r=\"B2\"><v>5.00</v></c>", "<c r=\"C2\"><v>007</v></c>", "<c r=\"B3\"><v>-3.5</v></c>",
                                "<c r=\"C3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">1,5</t></is></c>",
                                "<c r=\"D3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">12.</t></is></c>",
                                "<c r=\"E3\" t=\"inlineStr\"><is><t xml:space=\"preserve\"></t></is></c>", "<row r=\"4\"/>"})
        EXPECT_TRUE(feuille.contains(attendu)) << attendu;
}

TEST_F(Tableur, HandMadeWorkbookWithSharedInlineNumberDateAndMissingCells)
{
    // Cells refer to these entries by position from 0. Entry 1 is split into two formatted runs
    // that must be joined as "Savon Lux"; entry 2 has outer blanks that are trimmed despite
    // xml:space.
    const QByteArray partagees = declaration +
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" uniqueCount=\"3\">"
        "<si><t>Produit</t></si>"
        "<si><r><rPr><b/></rPr><t>Savon </t></r><r><t>Lux</t></r></si>"
        "<si><t xml:space=\"preserve\">  Catégorie  </t></si></sst>";
    // Row 1 has no B1, so an empty text must fill the gap. Row 2 mixes the cell kinds: the date
    // stays the bare number 46387, the formula yields its stored result 3001 and not "B2*2", and
    // the true boolean reads "1". Rows 3 and 4 are absent, while row 5 is present but empty. Row 7
    // has an index past the list, an index that is not a number, and C7 twice.
    const QByteArray feuille10 = xmlFeuille(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>2</v></c></row>"
        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>1</v></c><c r=\"B2\"><v>1500.5</v></c><c r=\"D2\" s=\"3\"><v>46387</v></c>"
        "<c r=\"E2\" t=\"inlineStr\"><is><t>Boissons</t><r><t> fraîches</t></r></is></c><c r=\"F2\"><f>B2*2</f><v>3001</v></c>"
        "<c r=\"G2\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"5\"/>"
        "<row r=\"6\"><c r=\"AA6\" t=\"inlineStr\"><is><t>loin</t></is></c></row>"
        "<row r=\"7\"><c r=\"A7\" t=\"s\"><v>999</v></c><c r=\"B7\" t=\"s\"><v>x</v></c><c r=\"C7\"/><c r=\"C7\"><v>2</v></c></row>");
    // The value 42 must not appear in the result; it would show that the wrong sheet was read.
    const QByteArray feuille2 = xmlFeuille("<row r=\"1\"><c r=\"A1\"><v>42</v></c></row>");
    // sheet2 comes first in the archive, so archive order alone would choose it. Names compared as
    // text put "sheet10" ahead of "sheet2", because '1' sorts before '2'. The .rels entry lies
    // under the same folder but is not a sheet.
    const QByteArray octets = archiveZip({{"xl/worksheets/sheet2.xml", feuille2},
                                          {"xl/sharedStrings.xml", partagees},
                                          {"xl/worksheets/sheet10.xml", feuille10},
                                          {"xl/worksheets/_rels/sheet2.xml.rels", "<x/>"}});
    const Table t = lire("stock.xlsx", octets);
    // The five rows are 1, 2, 5, 6 and 7 of the sheet, so a position in the table is not a row
    // number: row 6 is found at index 3.
    ASSERT_EQ(t.size(), 5) << "sheet10 passe avant sheet2 ; les lignes absentes ne sont pas représentées";
    EXPECT_EQ(t.at(0), QStringList({"Produit", "", "Catégorie"}));
    EXPECT_EQ(t.at(1), QStringList({"Savon Lux", "1500.5", "", "46387", "Boissons fraîches", "3001", "1"}));
    EXPECT_TRUE(t.at(2).isEmpty());
    // Column AA has index 26, so the row is padded with 26 empty texts before "loin". The ASSERT
    // protects the at(26) that follows.
    ASSERT_EQ(t.at(3).size(), 27);
    EXPECT_EQ(t.at(3).at(26), "loin");
    EXPECT_EQ(t.at(4), QStringList({"", "", "2"})) << "indice partagé hors liste ou illisible : vide ; la dernière cellule d'une colonne l'emporte";

    // Without shared strings their cells read empty; without any worksheet the table is empty.
    EXPECT_EQ(lire("sans.xlsx", archiveZip({{"xl/worksheets/sheet1.xml", xmlFeuille("<row><c r=\"B1\" t=\"s\"><v>0</v></c></row>")}})),
              Table({{"", ""}}));
    EXPECT_TRUE(lire("vide.xlsx", archiveZip({{"xl/workbook.xml", declaration + "<workbook/>"}})).isEmpty());
}

// A sheet of several megabytes, as a spreadsheet program writes it (prefixed attributes declared
// on the root, shared strings), reads row for row in order; a fault near its end gives the same
// refusal as in a small sheet.
TEST_F(Tableur, LargeSheetReadsInOrderAndLateFaultsAreRefusedAlike)
{
    // The loop writes rows 1 to 39999 and the caller's last row makes 40000.
    constexpr int lignes = 40000;
    // derniere is inserted as is, unescaped, just before the closing tags, so a case can place
    // broken XML or bytes after all the good rows.
    auto feuille = [](const QByteArray& derniere) {
        QByteArray x = declaration +
                       "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\"><dimension ref=\"A1:C40000\"/><sheetData>";
        for (int i = 1; i < lignes; ++i) {
            const QByteArray n = QByteArray::number(i);
            x += "<row r=\"" + n + "\" x14ac:dyDescent=\"0.25\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>Article " + n +
                 "</t></is></c><c r=\"B" + n + "\"><v>" + n + "</v></c><c r=\"C" + n + "\" t=\"s\"><v>" + QByteArray::number(i % 2) +
                 "</v></c></row>";
        }
        return x + derniere + "</sheetData></worksheet>";
    };
    // The index is i % 2, so row 3 refers to entry 1, "impair", and row 4 to entry 0, "pair".
    const QByteArray partagees = declaration + "<sst><si><t>pair</t></si><si><t>impair</t></si></sst>";
    auto classeur = [&](const QByteArray& derniere) {
        return archiveZip({{"xl/sharedStrings.xml", partagees}, {"xl/worksheets/sheet1.xml", feuille(derniere)}});
    };

    const Table t = lire("grand.xlsx", classeur("<row r=\"40000\"><c r=\"A40000\" t=\"inlineStr\"><is><t>Fin &amp; suite</t></is></c></row>"));
    ASSERT_EQ(t.size(), lignes);
    for (int i = 1; i < lignes; ++i) {
        const QStringList attendu = {"Article " + QString::number(i), QString::number(i), i % 2 ? "impair" : "pair"};
        // Row i sits at index i - 1. The loop stops at the first difference, since one lost row
        // would shift all the later ones and report thousands of failures.
        if (t.at(i - 1) != attendu) {
            ADD_FAILURE() << "ligne " << i << " : " << t.at(i - 1).join('|').toStdString();
            break;
        }
    }
    EXPECT_EQ(t.last(), QStringList({"Fin & suite"}));

    struct Cas { const char* quoi; QByteArray derniere; QString genre; QString message; };
    // The sheet holds no newline, so the parser's line is 1 even after 39999 rows. The root
    // declares x14ac but not y, which makes y:z a fault of its own. The byte E9 is é in Latin-1
    // and begins a sequence in UTF-8 that the following '<' breaks; this is the one case of kind
    // "format".
    const Cas cas[] = {
        {"XML invalide", "<row><c r=\"A1\"><v>1</c></row>", "lecture",
         "Fichier Excel endommagé : XML invalide dans « xl/worksheets/sheet1.xml » (ligne 1)."},
        {"préfixe non déclaré", "<row y:z=\"1\"/>", "lecture",
         "Fichier Excel endommagé : XML invalide dans « xl/worksheets/sheet1.xml » (ligne 1)."},
        {"UTF-8 invalide", "<row><c r=\"A1\" t=\"inlineStr\"><is><t>Caf\xE9</t></is></c></row>", "format",
         "Le texte de « xl/worksheets/sheet1.xml » n'est pas en UTF-8 : enregistrez le fichier en .xlsx ou en CSV UTF-8."},
        {"colonne au-delà de XFD", "<row><c r=\"ZZZZZZ1\"><v>1</v></c></row>", "lecture",
         "Fichier Excel endommagé : une cellule de « xl/worksheets/sheet1.xml » est au-delà de la dernière colonne."},
    };
    for (const Cas& c : cas) {
        const auto [genre, message] = refus("grand.xlsx", classeur(c.derniere));
        EXPECT_EQ(genre, c.genre) << c.quoi;
        EXPECT_EQ(message, c.message) << c.quoi;
    }
}

TEST_F(Tableur, CsvDelimiterQuotesAndLines)
{
    struct Cas { const char* quoi; QByteArray texte; Table attendu; };
    const Cas cas[] = {
        {"point-virgule seul sur la première ligne", "\n  \nNom;Prix\r\nSavon;1,5\rHuile;\"2;5\"\n", {{"Nom", "Prix"}, {"Savon", "1,5"}, {"Huile", "2;5"}}},
        {"les deux : virgule partout", "a;b,c\nd;e,f\n", {{"a;b", "c"}, {"d;e", "f"}}},
        {"guillemets doublés, délimiteur final, blancs autour", "\"Il dit \"\"oui\"\"\", \"x,y\" ,\n  z ,\n", {{"Il dit \"oui\"", "x,y", ""}, {"z", ""}}},
        {"guillemet ouvert au milieu et non fermé", "ab\"c,d\ne,f\n", {{"abc,d"}, {"e", "f"}}},
        {"un champ entre guillemets coupé en fin de ligne", "\"début\nsuite\",fin\n", {{"début"}, {"suite,fin"}}},
        {"marque d'ordre des octets", "\xEF\xBB\xBFProduit,Qté\n", {{"Produit", "Qté"}}},
    };
    for (const Cas& c : cas) EXPECT_EQ(lire("f.csv", c.texte), c.attendu) << c.quoi;
}

TEST_F(Tableur, ColumnLettersAndIndexesAreInverse)
{
    // Letters count in base 26 with A as 1, less one at the end: XFD is 24*676 + 6*26 + 4 - 1 =
    // 16383. Lower case is accepted, the digits are ignored, and a reference without letters gives
    // 0.
    const QPair<const char*, int> cas[] = {{"A1", 0}, {"Z9", 25}, {"AA1", 26}, {"ab12", 27}, {"AZ", 51}, {"XFD1", 16383}, {"", 0}, {"12", 0}};
    for (const auto& [reference, indice] : cas) EXPECT_EQ(SpreadsheetReader::_colIndex(reference), indice) << reference;
    // The values sit where the number of letters changes: 25 is Z and 26 is AA, 701 is ZZ and 702
    // is AAA.
    for (int i : {0, 25, 26, 27, 51, 701, 702, 16383}) EXPECT_EQ(SpreadsheetReader::_colIndex(SpreadsheetReader::lettresColonne(i)), i);
}

TEST_F(Tableur, BadFilesAreRefusedWithAFrenchMessageAndNothingReturned)
{
    // A readable workbook, reused under refused names such as vieux.XLS and liste.ods, so that the
    // name alone can cause the refusal.
    const QByteArray bon = SpreadsheetReader::buildXlsxBytes({{"Produit", "Qté"}, {"Savon", "3"}}, "Produits");
    // Zeros shrink to a small archive, so it is the size after decompression that must trigger the
    // refusal.
    const QByteArray zerosCentUnMo(101 * 1024 * 1024, '\0');
    struct Cas { const char* quoi; QString nom; QByteArray octets; QString genre; QString message; };
    // Cutting the archive in half loses the zip directory, which lies at its end. A fault in the
    // shared strings must name that part although the sheet itself is valid. ZZZZZZ would be
    // column 321272406; as rows are padded up to their last cell, the limit also prevents a row of
    // that length.
    const Cas cas[] = {
        {"ancien classeur", "vieux.XLS", bon, "format",
         "Le format .xls (Excel 97-2003) n'est pas supporté. Veuillez enregistrer le fichier au format .xlsx ou .csv."},
        {"autre extension", "liste.ods", bon, "format", "Format de fichier non supporté."},
        {"sans extension", "xlsx", bon, "format", "Format de fichier non supporté."},
        {"archive tronquée", "coupe.xlsx", bon.left(bon.size() / 2), "lecture", "Fichier Excel endommagé ou qui n'est pas un classeur .xlsx."},
        {"CSV renommé", "renomme.xlsx", "Produit,Qté\nSavon,3\n", "lecture", "Fichier Excel endommagé ou qui n'est pas un classeur .xlsx."},
        {"XML invalide", "xml.xlsx", archiveZip({{"xl/worksheets/sheet1.xml", xmlFeuille("<row><c r=\"A1\"><v>1</c></row>")}}), "lecture",
         "Fichier Excel endommagé : XML invalide dans « xl/worksheets/sheet1.xml » (ligne 1)."},
        {"XML partagé invalide", "sst.xlsx", archiveZip({{"xl/sharedStrings.xml", "<sst><si><t>a</si>"}, {"xl/worksheets/sheet1.xml", xmlFeuille("")}}),
         "lecture", "Fichier Excel endommagé : XML invalide dans « xl/sharedStrings.xml » (ligne 1)."},
        {"UTF-8 invalide dans une feuille", "utf.xlsx",
         archiveZip({{"xl/worksheets/sheet1.xml", xmlFeuille("<row><c r=\"A1\" t=\"inlineStr\"><is><t>Caf\xE9</t></is></c></row>")}}), "format",
         "Le texte de « xl/worksheets/sheet1.xml » n'est pas en UTF-8 : enregistrez le fichier en .xlsx ou en CSV UTF-8."},
        {"CSV en Latin-1", "latin.csv", "Produit;Qt\xE9\nCaf\xE9;3\n", "format",
         "Le texte de ce fichier CSV n'est pas en UTF-8 : enregistrez le fichier en .xlsx ou en CSV UTF-8."},
        {"partie de plus de 100 Mo une fois décompressée", "bombe.xlsx", archiveZip({{"xl/worksheets/sheet1.xml", zerosCentUnMo}}), "lecture",
         "Fichier Excel refusé : la partie « xl/worksheets/sheet1.xml » dépasse 100 Mo une fois décompressée."},
        {"colonne au-delà de XFD", "large.xlsx", archiveZip({{"xl/worksheets/sheet1.xml", xmlFeuille("<row><c r=\"ZZZZZZ1\"><v>1</v></c></row>")}}),
         "lecture", "Fichier Excel endommagé : une cellule de « xl/worksheets/sheet1.xml » est au-delà de la dernière colonne."},
    };
    for (const Cas& c : cas) {
        const auto [genre, message] = refus(c.nom, c.octets);
        EXPECT_EQ(genre, c.genre) << c.quoi;
        EXPECT_EQ(message, c.message) << c.quoi;
    }
    // A file that cannot be opened is a reading failure, worded by the caller.
    try {
        // Calls the reader directly, because lire would first create the file.
        attendre(SpreadsheetReader::readRows(dossier() + "/absent.csv"));
        ADD_FAILURE() << "un fichier absent a été lu";
    } catch (const ErreurLectureTableur& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("impossible d'ouvrir le fichier")) << e.what();
    }
}
