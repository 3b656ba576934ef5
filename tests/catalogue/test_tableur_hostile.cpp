// Spreadsheets built to hurt: cells that would multiply the memory, entities, endless rows of
// commas, huge cells, control characters and a memory that runs out. Each is refused in French
// or cut to what the import reads, with nothing partial returned.
#include "catalogue/import_produits_screen.h"
#include "catalogue/import_produits_service.h"
#include "fixture.h"
#include "outils_tableur.h"
#include "services/database_service.h"
#include "services/spreadsheet_reader.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <sys/resource.h>

using namespace zolt;
using namespace zolt::test;

namespace {
using Table = SpreadsheetReader::Table;

QByteArray classeur(const QByteArray& lignes, const QByteArray& partagees = {})
{
    EntreesZip e{{"xl/worksheets/sheet1.xml", xmlFeuille(lignes)}};
    if (!partagees.isEmpty()) e.append({"xl/sharedStrings.xml", partagees});
    return archiveZip(e);
}

// The message of the refusal, prefixed by its kind, or "lu" when the bytes were read.
QString refus(const QString& nom, const QByteArray& octets, const LimitesTableur& limites = {})
{
    try {
        SpreadsheetReader::lireOctets(nom, octets, limites);
        return QStringLiteral("lu");
    } catch (const ErreurFormatTableur& e) {
        return QStringLiteral("format : ") + QString::fromUtf8(e.what());
    } catch (const ErreurLectureTableur& e) {
        return QStringLiteral("lecture : ") + QString::fromUtf8(e.what());
    }
}

QByteArray repeter(const QByteArray& motif, int fois)
{
    QByteArray r;
    r.reserve(motif.size() * fois);
    for (int i = 0; i < fois; ++i) r += motif;
    return r;
}
}

// One cell in the last column no longer makes a row of 16,384 cells: cells right of the columns
// asked for are dropped, and past the budget the sheet is refused before it is built.
TEST(TableurHostile, CellsFarRightAreNotBuiltAndTheCellBudgetRefusesTheRest)
{
    const QByteArray sansValeur = classeur(repeter("<row><c r=\"XFD1\"/></row>", 100000));
    const Table vides = SpreadsheetReader::lireOctets("xfd.xlsx", sansValeur, ProduitsExcelService::limitesLecture());
    ASSERT_EQ(vides.size(), 100000);
    EXPECT_TRUE(std::all_of(vides.cbegin(), vides.cend(), [](const QStringList& l) { return l.isEmpty(); }));
    EXPECT_EQ(refus("xfd.xlsx", sansValeur),
              QStringLiteral("format : Fichier refusé : plus de 10\u202F000\u202F000 cellules à lire (trop de lignes ou de colonnes)."));

    const QByteArray avecValeur = classeur(repeter("<row><c r=\"A1\"><v>7</v></c><c r=\"XFD1\"><v>1</v></c></row>", 100000));
    const Table produits = SpreadsheetReader::lireOctets("xfd.xlsx", avecValeur, ProduitsExcelService::limitesLecture());
    ASSERT_EQ(produits.size(), 100000);
    EXPECT_EQ(produits.first(), QStringList({"7"})) << "seules les dix colonnes lues par l'import sont gardées";

    EXPECT_EQ(refus("xfd.xlsx", avecValeur),
              QStringLiteral("format : Fichier refusé : plus de 10\u202F000\u202F000 cellules à lire (trop de lignes ou de colonnes)."));
    LimitesTableur petit;
    petit.cellules = 50;
    EXPECT_EQ(refus("f.xlsx", classeur(repeter("<row><c r=\"J1\"><v>1</v></c></row>", 5)), petit),
              QStringLiteral("format : Fichier refusé : plus de 50 cellules à lire (trop de lignes ou de colonnes)."));
    EXPECT_EQ(refus("f.xlsx", classeur(repeter("<row><c r=\"J1\"><v>1</v></c></row>", 4)), petit), "lu") << "4 lignes de 10 cellules : 44";
    EXPECT_EQ(refus("f.csv", repeter("a,b,c,d\n", 11), petit),
              QStringLiteral("format : Fichier refusé : plus de 50 cellules à lire (trop de lignes ou de colonnes)."));
}

// A document type could define entities that multiply the text: any part declaring one is
// refused, in a small sheet, in a large one read in slices, and in the shared texts.
TEST(TableurHostile, APartWithADocumentTypeIsRefused)
{
    const QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\">]>";
    const QByteArray lignes = "<row><c r=\"A1\" t=\"inlineStr\"><is><t>&a;&a;&a;</t></is></c></row>";
    const QByteArray feuille = dtd + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + lignes +
                               "</sheetData></worksheet>";
    const QByteArray grande = dtd + "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
                              repeter(lignes, 60000) + "</sheetData></worksheet>";
    ASSERT_GT(grande.size(), 3 << 20) << "assez grande pour être lue en tranches";
    const QByteArray partagees = dtd + "<sst><si><t>&a;</t></si></sst>";
    const QString message = QStringLiteral("lecture : Fichier Excel refusé : la partie « %1 » déclare un type de document (DOCTYPE).");
    EXPECT_EQ(refus("e.xlsx", archiveZip({{"xl/worksheets/sheet1.xml", feuille}})), message.arg("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(refus("e.xlsx", archiveZip({{"xl/worksheets/sheet1.xml", grande}})), message.arg("xl/worksheets/sheet1.xml"));
    EXPECT_EQ(refus("e.xlsx", classeur("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>", partagees)), message.arg("xl/sharedStrings.xml"));
}

// A line of 20,000 commas keeps as many cells as a sheet may have columns, or the ten the import
// reads.
TEST(TableurHostile, CsvRowsKeepTheSameColumnsAsSheets)
{
    const QByteArray virgules = "A" + QByteArray(20000, ',') + "\nB,2\n";
    const Table t = SpreadsheetReader::lireOctets("c.csv", virgules);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t.at(0).size(), SpreadsheetReader::colonneMax + 1);
    EXPECT_EQ(t.at(0).first(), "A");
    EXPECT_EQ(t.at(1), QStringList({"B", "2"}));
    const Table dix = SpreadsheetReader::lireOctets("c.csv", "\"x,y\"" + QByteArray(50, ',') + "z\n", ProduitsExcelService::limitesLecture());
    EXPECT_EQ(dix, Table({{"x,y", "", "", "", "", "", "", "", "", ""}}));
}

// A cell longer than a spreadsheet program allows is refused where it is; the import refuses a
// name or a code longer than it needs, naming the row, before anything is written.
TEST(TableurHostile, OversizedCellsAreRefusedByTheReaderAndTheImport)
{
    const QByteArray long32768(32768, 'x');
    const QByteArray long32767(32767, 'x');
    struct Cas { const char* quoi; QString nom; QByteArray octets; QString attendu; };
    const Cas cas[] = {
        {"cellule en ligne", "l.xlsx", classeur("<row r=\"4\"><c r=\"B4\" t=\"inlineStr\"><is><t>" + long32768 + "</t></is></c></row>"),
         QStringLiteral("format : Fichier refusé : la cellule B4 dépasse 32\u202F767 caractères.")},
        {"cellule sans référence", "l.xlsx", classeur("<row r=\"9\"><c/><c><v>" + long32768 + "</v></c></row>"),
         QStringLiteral("format : Fichier refusé : la cellule B9 dépasse 32\u202F767 caractères.")},
        {"texte partagé de 10 Mo cité 3 000 fois", "p.xlsx",
         classeur(repeter("<row><c r=\"A1\" t=\"s\"><v>1</v></c></row>", 3000),
                  "<sst><si><t>court</t></si><si><t>" + QByteArray(10 << 20, 'y') + "</t></si></sst>"),
         QStringLiteral("format : Fichier refusé : le texte partagé n° 2 de « xl/sharedStrings.xml » dépasse 32\u202F767 caractères.")},
        {"cellule CSV", "l.csv", "a;b\nc;" + long32768 + "\n", QStringLiteral("format : Fichier refusé : la cellule B2 dépasse 32\u202F767 caractères.")},
        {"à la limite", "l.csv", "a;" + long32767 + "\n", "lu"},
    };
    for (const Cas& c : cas) EXPECT_EQ(refus(c.nom, c.octets), c.attendu) << c.quoi;

    const Table table = {{"Produit", "PA", "PV", "Qté"}, {"Savon", "1", "2", "3"}, {QString(2001, 'N'), "1", "2", "3"}};
    try {
        ProduitsExcelService::parser(table);
        ADD_FAILURE() << "un nom de 2 001 caractères a été accepté";
    } catch (const ErreurFormatTableur& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Ligne 3 : la colonne « Produit » dépasse 2\u202F000 caractères. Raccourcissez-la puis choisissez le fichier à nouveau."));
    }
    const Table code = {{"Savon", "1", "2", "3", "", "", "", "", QString(2001, '7')}};
    EXPECT_THROW(ProduitsExcelService::parser(code), ErreurFormatTableur);
    EXPECT_EQ(ProduitsExcelService::parser({{QString(2000, 'N'), "1"}}).size(), 1);
}

// NUL, BEL, ESC, the other controls and the marks that reverse the writing are refused alike in
// a CSV file and in a workbook; tabs and line breaks inside a cell stay.
TEST(TableurHostile, ControlCharactersAreRefusedOnBothPaths)
{
    const QString message = QStringLiteral("format : Fichier refusé : la cellule %1 contient un caractère de contrôle (U+%2).");
    struct Cas { const char* quoi; QString nom; QByteArray octets; QString attendu; };
    const Cas cas[] = {
        {"NUL seul en CSV", "c.csv", QByteArray("Produit;PV\n\0;5\n", 15), message.arg("A2", "0000")},
        {"BEL en CSV", "c.csv", "Savon\a;5\n", message.arg("A1", "0007")},
        {"ESC en CSV", "c.csv", "Savon;\x1b[31m\n", message.arg("B1", "001B")},
        {"inversion de sens en CSV", "c.csv", "Savon,\xE2\x80\xAEpxe\n", message.arg("B1", "202E")},
        {"inversion de sens dans une feuille", "c.xlsx", classeur("<row><c r=\"C2\" t=\"inlineStr\"><is><t>\xE2\x80\xAEpxe</t></is></c></row>"),
         message.arg("C2", "202E")},
        {"commande C1 dans une feuille", "c.xlsx", classeur("<row><c r=\"A1\"><v>a\xC2\x9B</v></c></row>"), message.arg("A1", "009B")},
        {"inversion dans un texte partagé", "c.xlsx",
         classeur("<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>", "<sst><si><t>\xE2\x80\xAE</t></si></sst>"),
         QStringLiteral("format : Fichier refusé : le texte partagé n° 1 de « xl/sharedStrings.xml » contient un caractère de contrôle (U+202E).")},
    };
    for (const Cas& c : cas) EXPECT_EQ(refus(c.nom, c.octets), c.attendu) << c.quoi;
    EXPECT_TRUE(refus("c.xlsx", classeur("<row><c r=\"A1\"><v>a&#7;</v></c></row>")).startsWith("lecture : Fichier Excel endommagé"))
        << "XML interdit déjà ces caractères";
    EXPECT_EQ(SpreadsheetReader::lireOctets("t.csv", "\"a\tb\",c\n"), Table({{"a\tb", "c"}}));
    EXPECT_EQ(SpreadsheetReader::lireOctets("t.xlsx", classeur("<row><c r=\"A1\" t=\"inlineStr\"><is><t>deux\nlignes</t></is></c></row>")),
              Table({{"deux\nlignes"}}));
}

namespace {
// In a child process: the address space capped a little above what it uses, the sheet read, the
// outcome written to the error stream.
[[noreturn]] void lireSousPlafond(const QByteArray& octets)
{
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t plafond = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (96u << 20);
    rlimit l;
    l.rlim_cur = plafond;
    l.rlim_max = plafond;
    setrlimit(RLIMIT_AS, &l);
    std::fputs(refus("m.xlsx", octets).toUtf8().constData(), stderr);
    std::_Exit(0);
}
}

// Memory that runs out while a sheet is built reaches the user in French; what was built is
// freed. Measured in a child process whose address space is capped.
TEST(TableurHostile, MemoryThatRunsOutIsSaidInFrench)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const QByteArray octets = classeur(repeter("<row><c r=\"XFD1\"><v>1</v></c></row>", 600));
    EXPECT_EXIT(lireSousPlafond(octets), ::testing::ExitedWithCode(0), "format : M.*moire insuffisante pour lire ce fichier : scindez-le en plusieurs fichiers plus petits\\.");
}

namespace {
class ImportHostile : public AvecBranche {};

QCoro::Task<> importerPuisMarquer(ProduitsExcelService* service, QList<LigneImport> lignes, std::function<void(int, int)> progres,
                                  ResultatImport* r, bool* fini)
{
    *r = co_await service->importer(std::move(lignes), std::move(progres));
    *fini = true;
}
}

// The local import runs in a worker on a connection of its own: while another writer holds the
// database the import waits there and the interface thread keeps turning; once the lock goes,
// every row is written and the progress reaches the caller on its own thread.
TEST_F(ImportHostile, TheLocalImportWaitsForTheDatabaseOffTheInterfaceThread)
{
    prefs().setString("id", "U1");
    QList<LigneImport> lignes;
    for (int i = 0; i < 650; ++i) lignes << ProduitsExcelService::parser({{QStringLiteral("Article %1").arg(i), "10", "12", "1"}}).value(0);
    bdd().db().exec("BEGIN IMMEDIATE");
    ProduitsExcelService service(bdd());
    QList<int> progres;
    bool fini = false;
    ResultatImport r;
    auto tache = importerPuisMarquer(&service, lignes, [&](int fait, int) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        progres << fait;
    }, &r, &fini);
    // The interface thread turns several times while the import waits: counted in turns, not
    // timed, so that a busy machine only makes the wait longer.
    int tours = 0;
    QTimer tic;
    QObject::connect(&tic, &QTimer::timeout, [&] { ++tours; });
    tic.start(10);
    EXPECT_TRUE(attendreQue([&] { return tours > 5; })) << "le fil de l'interface a continué de tourner";
    EXPECT_FALSE(fini) << "l'import attend le verrou dans son fil";
    EXPECT_TRUE(progres.isEmpty());
    bdd().db().exec("COMMIT");
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_EQ(r.imported, 650);
    EXPECT_EQ(progres, QList<int>({300, 600, 650}));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits").value(0).value("n").toInt(), 650);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM entre_sorties").value(0).value("n").toInt(), 650);
}
