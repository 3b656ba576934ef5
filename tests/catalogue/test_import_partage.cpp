// The products, learners and subscribers imports read through one path: the same bounds, the
// same worker. Hostile sheets made here are refused alike in French, with nothing built past the
// bounds, and the cells a sheet writes without a reference land in their own columns.
#include "abonnes/abonnes_import_export_service.h"
#include "abonnes/tableur_abonnes.h"
#include "catalogue/import_produits_service.h"
#include "ecole/apprenants_excel_service.h"
#include "outils_tableur.h"
#include "services/spreadsheet_reader.h"
#include <QDir>
#include <QFile>
#include <sys/resource.h>

using namespace zolt;
using namespace zolt::test;

namespace {
using Table = SpreadsheetReader::Table;

enum class Import { Produits, Apprenants, Abonnes };
const Import imports[] = {Import::Produits, Import::Apprenants, Import::Abonnes};

const char* nomImport(Import i)
{
    switch (i) {
    case Import::Produits: return "produits";
    case Import::Apprenants: return "apprenants";
    case Import::Abonnes: return "abonnés";
    }
    return "";
}

LimitesTableur limitesDe(Import i)
{
    switch (i) {
    case Import::Produits: return ProduitsExcelService::limitesLecture();
    case Import::Apprenants: return ApprenantsExcelService::limitesLecture();
    case Import::Abonnes: return AbonnesService::limitesLecture();
    }
    return {};
}

QByteArray repeterPartage(const QByteArray& motif, int fois)
{
    QByteArray r;
    r.reserve(motif.size() * fois);
    for (int i = 0; i < fois; ++i) r += motif;
    return r;
}

QByteArray classeurPartage(const QByteArray& lignes, const QByteArray& partagees = {})
{
    EntreesZip e{{"xl/worksheets/sheet1.xml", xmlFeuille(lignes)}};
    if (!partagees.isEmpty()) e.append({"xl/sharedStrings.xml", partagees});
    return archiveZip(e);
}

// Two shared texts of 32,000 characters shown in two columns of 10,000 rows: a file of a few
// kilobytes that would make hundreds of millions of characters.
QByteArray deuxTextesRepetesPartage()
{
    const QByteArray sst = "<sst><si><t>" + QByteArray(32000, 'a') + "</t></si><si><t>" + QByteArray(32000, 'b') + "</t></si></sst>";
    return classeurPartage(repeterPartage("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>1</v></c></row>", 10000), sst);
}

class ImportPartage : public AvecBranche {
protected:
    QString ecrire(const QString& nom, const QByteArray& octets)
    {
        const QString chemin = QDir(dossier()).filePath(nom);
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(octets) != octets.size()) throw std::runtime_error("écriture");
        return chemin;
    }
    // The first record as the import reads it, its fields in the sheet's column order, or the
    // refusal's message.
    QStringList lire(Import i, const QString& chemin)
    {
        try {
            switch (i) {
            case Import::Produits: {
                const auto l = attendre(ProduitsExcelService::lireFichier(chemin));
                if (l.isEmpty()) return {};
                QStringList r;
                for (const QString& c : ProduitsExcelService::cles()) r << l.first().value(c);
                return r;
            }
            case Import::Apprenants: {
                const auto l = attendre(ApprenantsExcelService::lireFichier(chemin));
                if (l.isEmpty()) return {};
                QStringList r;
                for (const QString& c : ApprenantsExcelService::cles()) r << l.first().value(c);
                return r;
            }
            case Import::Abonnes: {
                const auto l = attendre(AbonnesService::lireTableur(chemin));
                if (l.abonnes.isEmpty()) return {};
                QStringList r;
                for (const QString& c : SpreadsheetReader::champsAbonnes()) r << l.abonnes.first().value(c).toString();
                return r;
            }
            }
        } catch (const ErreurFormatTableur& e) {
            return {QStringLiteral("refus"), QString::fromUtf8(e.what())};
        } catch (const std::exception& e) {
            return {QStringLiteral("erreur"), QString::fromUtf8(e.what())};
        }
        return {};
    }
};
}

// A cell without its optional reference takes the column after the previous cell's, in the
// reader's fast path and in its XML path (a comment sends the sheet there), in every import.
TEST_F(ImportPartage, CellsWithoutAReferenceTakeTheNextColumn)
{
    const QByteArray ligne = "<row><c t=\"inlineStr\"><is><t>Savon</t></is></c><c><v>100</v></c><c><v>150</v></c><c><v>5</v></c></row>";
    const QByteArray apresUnTrou = "<row><c r=\"B2\"><v>x</v></c><c><v>y</v></c><c r=\"E2\"><v>z</v></c><c><v>w</v></c></row>";
    for (const QByteArray& avant : {QByteArray(), QByteArray("<!-- voie XML -->")}) {
        SCOPED_TRACE(avant.isEmpty() ? "rapide" : "XML");
        EXPECT_EQ(SpreadsheetReader::lireOctets("r.xlsx", classeurPartage(avant + ligne + apresUnTrou)),
                  Table({{"Savon", "100", "150", "5"}, {"", "x", "y", "", "z", "w"}}));
    }
    const QString chemin = ecrire("sans_r.xlsx", classeurPartage(ligne));
    for (Import i : imports) {
        SCOPED_TRACE(nomImport(i));
        const QStringList r = lire(i, chemin);
        ASSERT_GE(r.size(), 4) << r.join('|').toStdString();
        EXPECT_EQ(r.mid(0, 4), QStringList({"Savon", "100", "150", "5"}));
    }
}

// The same bounds in every import: a field past 2,000 characters is refused with its row and its
// column, text past the whole file's cap is refused, and nothing partial comes back.
TEST_F(ImportPartage, EveryImportHasTheSameBounds)
{
    const QString repetes = ecrire("repetes.xlsx", deuxTextesRepetesPartage());
    ASSERT_LT(QFileInfo(repetes).size(), 64 * 1024);
    const QString longCsv = ecrire("long.csv", "Savon;1;2;3\nNom;" + QByteArray(2001, 'n') + "\n");
    // A 1,999-character text shown in ten columns of 5,100 rows: each field within its cap, the
    // whole past the file's.
    QByteArray dix;
    for (char c = 'A'; c <= 'J'; ++c) dix += QByteArray("<c r=\"") + c + "1\" t=\"s\"><v>0</v></c>";
    const QString beaucoup = ecrire("beaucoup.xlsx", classeurPartage(repeterPartage("<row>" + dix + "</row>", 5100), "<sst><si><t>" + QByteArray(1999, 'c') + "</t></si></sst>"));
    const QString suite = QStringLiteral(" dépasse 2\u202F000 caractères. Raccourcissez-la puis choisissez le fichier à nouveau.");
    struct CasPartage {
        Import import;
        QString chemin;
        QString attendu;
    };
    const CasPartage cas[] = {
        {Import::Produits, repetes, QStringLiteral("Ligne 1 : la colonne « Produit »") + suite},
        {Import::Apprenants, repetes, QStringLiteral("Ligne 1 : la colonne « Nom »") + suite},
        {Import::Abonnes, repetes, QStringLiteral("Ligne 1 : la colonne « A »") + suite},
        {Import::Produits, longCsv, QStringLiteral("Ligne 2 : la colonne « Prix d'Achat »") + suite},
        {Import::Apprenants, longCsv, QStringLiteral("Ligne 2 : la colonne « Postnom »") + suite},
        {Import::Abonnes, longCsv, QStringLiteral("Ligne 2 : la colonne « B »") + suite},
    };
    for (const CasPartage& c : cas) {
        SCOPED_TRACE(nomImport(c.import));
        EXPECT_EQ(lire(c.import, c.chemin), QStringList({"refus", c.attendu}));
    }
    for (Import i : imports) {
        SCOPED_TRACE(nomImport(i));
        EXPECT_EQ(lire(i, beaucoup), QStringList({"refus", QStringLiteral("Fichier refusé : plus de 100\u202F000\u202F000 caractères de texte à lire.")}));
    }
}

namespace {
// In a child process: the address space capped a little above what it uses, the sheet read with
// an import's bounds, the outcome written to the error stream.
[[noreturn]] void lireSousPlafondPartage(const QByteArray& octets, const LimitesTableur& limites)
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
    try {
        SpreadsheetReader::lireOctets("m.xlsx", octets, limites);
        std::fputs("lu", stderr);
    } catch (const std::exception& e) {
        std::fputs(e.what(), stderr);
    }
    std::_Exit(0);
}
}

// The few-kilobyte sheet that used to take more than a gigabyte is refused within 96 MB.
TEST_F(ImportPartage, TheRepeatedTextsAreRefusedWithinAFewMegabytes)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const QByteArray octets = deuxTextesRepetesPartage();
    for (Import i : imports) {
        SCOPED_TRACE(nomImport(i));
        EXPECT_EXIT(lireSousPlafondPartage(octets, limitesDe(i)), ::testing::ExitedWithCode(0), "Ligne 1 : la colonne .* dépasse 2.000 caract");
    }
}
