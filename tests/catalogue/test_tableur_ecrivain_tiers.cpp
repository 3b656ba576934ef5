// Workbooks as other spreadsheet software writes them (libxlsxwriter: shared or inline strings,
// rich text, date cells, formulas, several sheets) read cell for cell and imported as products;
// and our template workbook read back by an independent reader (python3 with openpyxl).
#include "catalogue/import_produits_service.h"
#include "fixture.h"
#include "outils_tableur.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/spreadsheet_reader.h"
#include "services/sqlite_db.h"
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <xlsxwriter.h>

using namespace zolt;
using namespace zolt::test;

namespace test_tableur_ecrivain_tiers {

using Table = SpreadsheetReader::Table;

// The day serial (1900 system) of a date after February 1900.
int serie(const QDate& d) { return int(QDate(1899, 12, 30).daysTo(d)); }

// A product list as a shop keeps it: a title row, a rich-text name, a date cell with a time, a
// formula with its cached result, a boolean, a hole in the columns and a row left blank; then two
// more sheets the import must not read.
QString ecrireClasseur(const QString& chemin, bool memoireConstante)
{
    lxw_workbook_options options{};
    // In constant-memory mode the library flushes each row when a later one begins and writes
    // strings inline. Cells must therefore be written in ascending row order, as below; a cell
    // added to an earlier row afterwards would be lost.
    options.constant_memory = memoireConstante ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(chemin.toUtf8().constData(), &options);
    // The library returns null when it cannot create the workbook; throwing stops the test before
    // that pointer is used.
    if (!wb) throw std::runtime_error("classeur");
    lxw_format* date = workbook_add_format(wb);
    // A date cell holds only a serial number; this format is what makes it a date in a spreadsheet
    // program. Formats belong to the workbook and are freed with it.
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_format* gras = workbook_add_format(wb);
    format_set_bold(gras);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Produits");
    const char* titres[] = {"Produit", "Prix d'achat", "Prix de vente", "Quantité", "Catégorie", "Stock minimum", "Date expiration", "Nature",
                            "Code barre", "Devise"};
    // The bound 10 must match the number of titles; the column indexes used below follow this
    // order.
    for (lxw_col_t c = 0; c < 10; ++c) worksheet_write_string(ws, 0, c, titres[c], gras);

    // The name is stored in two pieces with different fonts, and the reader must join them as "Eau
    // minérale 1,5 L". A null format means the default one, and the array of pieces must end with
    // a null pointer.
    lxw_rich_string_tuple morceau1{gras, const_cast<char*>("Eau ")};
    lxw_rich_string_tuple morceau2{nullptr, const_cast<char*>("minérale 1,5 L")};
    lxw_rich_string_tuple* riche[] = {&morceau1, &morceau2, nullptr};
    worksheet_write_rich_string(ws, 1, 0, riche, nullptr);
    worksheet_write_number(ws, 1, 1, 900.5, nullptr);
    // The library does not calculate formulas: 1080.6 (900.5 × 1.2) is stored as the cached
    // result, and that is the value the reader is expected to return.
    worksheet_write_formula_num(ws, 1, 2, "=B2*1.2", nullptr, 1080.6);
    worksheet_write_number(ws, 1, 3, 144, nullptr);
    // The outer spaces are deliberate: the expected table holds "Boissons" without them.
    worksheet_write_string(ws, 1, 4, "  Boissons  ", nullptr);
    worksheet_write_number(ws, 1, 5, 24, nullptr);
    // Noon adds half a day to the serial, so the cell reads as 46538.5; the import must still give
    // the plain day.
    lxw_datetime jour{2027, 5, 31, 12, 0, 0};
    worksheet_write_datetime(ws, 1, 6, &jour, date);
    // Column 7, the nature, is skipped. The reader must fill the hole with an empty cell so that
    // the barcode stays in column 8.
    worksheet_write_string(ws, 1, 8, "600000000009", nullptr);
    worksheet_write_string(ws, 1, 9, "FC", nullptr);

    worksheet_write_string(ws, 2, 0, "Savon de toilette", nullptr);
    worksheet_write_number(ws, 2, 1, 800, nullptr);
    worksheet_write_number(ws, 2, 2, 1000, nullptr);
    worksheet_write_number(ws, 2, 3, 0.5, nullptr);
    worksheet_write_string(ws, 2, 4, "Hygiène", nullptr);
    // A boolean true is read as "1", which the import then takes as a minimum stock of 1.
    worksheet_write_boolean(ws, 2, 5, 1, nullptr);
    lxw_datetime autre{2026, 12, 31, 0, 0, 0};
    worksheet_write_datetime(ws, 2, 6, &autre, date);

    // The library ignores a blank without a format, so the bold format is what gets this cell
    // written. It lies in the third column, hence the three empty cells expected for this row.
    worksheet_write_blank(ws, 3, 2, gras);   // a formatted blank: a row with an empty cell

    worksheet_write_string(ws, 4, 0, "Coupe de cheveux", nullptr);
    // Only the selling price is given; the import test expects the purchase price to take the same
    // 5000.
    worksheet_write_number(ws, 4, 2, 5000, nullptr);
    worksheet_write_string(ws, 4, 7, "Service", nullptr);
    worksheet_write_string(ws, 4, 9, "USD", nullptr);

    lxw_worksheet* notes = workbook_add_worksheet(wb, "Notes");
    // This sheet begins with the same title as the product list, so it would pass for one if the
    // reader went beyond the first sheet.
    worksheet_write_string(notes, 0, 0, "Produit", nullptr);
    worksheet_write_string(notes, 1, 0, "Ne pas importer", nullptr);
    lxw_worksheet* archive = workbook_add_worksheet(wb, "Archive 2025");
    worksheet_write_string(archive, 0, 0, "Ancien article", nullptr);
    // Closing is what writes the file, and it also frees the workbook, its sheets and its formats,
    // so none of these pointers may be used afterwards.
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("fermeture du classeur");
    return chemin;
}

// Values are the text the reader returns, not what a spreadsheet program displays: dates stay
// serial numbers. Each row ends at its last written cell, so lengths differ, for example 7 cells
// for the soap and 10 for the haircut.
const Table attendu = {
    {"Produit", "Prix d'achat", "Prix de vente", "Quantité", "Catégorie", "Stock minimum", "Date expiration", "Nature", "Code barre", "Devise"},
    {"Eau minérale 1,5 L", "900.5", "1080.6", "144", "Boissons", "24", QString::number(serie(QDate(2027, 5, 31))) + ".5", "", "600000000009", "FC"},
    {"Savon de toilette", "800", "1000", "0.5", "Hygiène", "1", QString::number(serie(QDate(2026, 12, 31)))},
    {"", "", ""},
    {"Coupe de cheveux", "", "5000", "", "", "", "", "Service", "", "USD"},
};

// Prepares a branch with a signed-in user, the currency FC and a fixed clock, so that the import's
// results do not depend on the day the test runs.
class TableurTiers : public AvecBranche {
protected:
    void SetUp() override
    {
        // The base is set up first, so the preferences below are written over what it prepares.
        AvecBranche::SetUp();
        for (const auto& [cle, valeur] : QList<QPair<QString, QString>>{{"nom", "Amani"}, {"email", "amani@ex.cd"}, {"id", "U7"}, {"devise", "FC"}})
            prefs().setString(cle, valeur);
        Horloge::fixer(QDateTime(QDate(2026, 5, 4), QTime(9, 30)));
    }
};

// A python3 that has openpyxl, or nothing.
QString pythonAvecOpenpyxl()
{
    // The system interpreter is tried before the one found on the PATH, which may be another
    // installation without the module.
    QStringList candidats{QStringLiteral("/usr/bin/python3")};
    const QString trouve = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (!trouve.isEmpty()) candidats << trouve;
    for (const QString& p : candidats) {
        QProcess essai;
        essai.start(p, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
        // An interpreter that does not exist or hangs makes the wait fail, and the next candidate
        // is tried. The exit code means something only after a normal exit, so both are checked.
        if (essai.waitForFinished(60000) && essai.exitStatus() == QProcess::NormalExit && essai.exitCode() == 0) return p;
    }
    // The empty string makes the calling test skip itself.
    return {};
}
}

using namespace test_tableur_ecrivain_tiers;

TEST_F(TableurTiers, WorkbooksOfAnotherWriterReadCellForCellFromTheirFirstSheet)
{
    // Shared strings in the normal mode, inline strings in the constant-memory mode: the same table.
    for (const bool memoireConstante : {false, true}) {
        const QString chemin =
            ecrireClasseur(dossier() + (memoireConstante ? "/inline.xlsx" : "/partagees.xlsx"), memoireConstante);
        QFile fichier(chemin);
        ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
        // The archive is opened directly to prove that the writer produced the storage meant for
        // this pass, before the reader is judged on it.
        const EntreesZip entrees = entreesZip(fichier.readAll());
        bool partagees = false;
        int feuilles = 0;
        for (const auto& [nom, contenu] : entrees) {
            // The content is searched, not just the part's name, so a shared strings part without
            // any entry still counts as inline storage.
            if (nom == "xl/sharedStrings.xml") partagees = contenu.contains("<si>");
            if (nom.startsWith("xl/worksheets/sheet")) ++feuilles;
        }
        // Without this check, both passes could use the same kind of strings and one case would go
        // untested unnoticed.
        EXPECT_EQ(partagees, !memoireConstante) << "le classeur écrit doit couvrir le cas voulu";
        EXPECT_EQ(feuilles, 3);

        const Table t = attendre(SpreadsheetReader::readRows(chemin));
        // Strict equality also compares the length of each row, so an extra or missing trailing
        // cell fails.
        EXPECT_EQ(t, attendu) << (memoireConstante ? "chaînes en ligne" : "chaînes partagées");
    }
}

TEST_F(TableurTiers, AnotherWritersWorkbookImportsWithItsDatesAndNumbers)
{
    const QString chemin = ecrireClasseur(dossier() + "/import.xlsx", false);
    const QList<LigneImport> lignes = ProduitsExcelService::parser(attendre(SpreadsheetReader::readRows(chemin)));
    // Five rows are read; dropping the title row and the blank one leaves three products.
    ASSERT_EQ(lignes.size(), 3) << "ligne de titre et ligne vide écartées";
    ProduitsExcelService service(bdd());
    // The empty second argument means that no progress callback is given.
    const ResultatImport r = attendre(service.importer(lignes, {}));
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.ignored, 0);

    struct Cas { const char* produit; double pa, pv, qte; int seuil; const char* dateexp; const char* nature; const char* devise; int mouvements; };
    // These rows show what the import fills in: an empty nature becomes "Produit", the soap
    // without a currency gets FC, and the noon date loses its half day. The service has no
    // quantity, so it gets no stock movement.
    const Cas cas[] = {
        {"Eau minérale 1,5 L", 900.5, 1080.6, 144, 24, "2027-05-31", "Produit", "FC", 1},
        {"Savon de toilette", 800, 1000, 0.5, 1, "2026-12-31", "Produit", "FC", 1},
        {"Coupe de cheveux", 5000, 5000, 0, 0, "", "Service", "USD", 0},
    };
    for (const Cas& c : cas) {
        // Restricted to the test's own branch and shop, so a product imported elsewhere is not
        // found. With no matching row, value(0) gives an empty map, which the next assertion
        // catches.
        const Ligne p = bdd().rawQuery("SELECT * FROM produits WHERE produit = ? AND id_suc = 'S1' AND idm = 'M1'", {c.produit}).value(0);
        ASSERT_FALSE(p.isEmpty()) << c.produit;
        EXPECT_DOUBLE_EQ(p.value("pa").toDouble(), c.pa) << c.produit;
        EXPECT_DOUBLE_EQ(p.value("pv").toDouble(), c.pv) << c.produit;
        EXPECT_DOUBLE_EQ(p.value("qte").toDouble(), c.qte) << c.produit;
        EXPECT_EQ(p.value("stoc_risque").toInt(), c.seuil) << c.produit;
        EXPECT_EQ(p.value("dateexp").toString(), c.dateexp) << c.produit;
        EXPECT_EQ(p.value("nature").toString(), c.nature) << c.produit;
        EXPECT_EQ(p.value("devise").toString(), c.devise) << c.produit;
        EXPECT_EQ(bdd().rawQuery("SELECT id FROM entre_sorties WHERE produit = ?", {c.produit}).size(), c.mouvements) << c.produit;
    }
    // These names stand only in the second and third sheets.
    EXPECT_TRUE(bdd().rawQuery("SELECT id FROM produits WHERE produit IN ('Ne pas importer', 'Ancien article')").isEmpty());
}

TEST_F(TableurTiers, TheTemplateReadsBackInAnIndependentReader)
{
    const QString python = pythonAvecOpenpyxl();
    // The module is an optional tool of the machine, so its absence skips the test and does not
    // fail it.
    if (python.isEmpty()) GTEST_SKIP() << "python3 avec openpyxl absent";
    // The same table is written to the workbook and used as the expected result, so a change to
    // the template needs no change here.
    const Table modele = ProduitsExcelService::modeleRows();
    const QString chemin = ecrireFichier(dossier() + "/modele_produits.xlsx", SpreadsheetReader::buildXlsxBytes(modele, "Produits"));

    // The reader prints the sheet names and every cell with its kind as JSON.
    const QString script = QStringLiteral(
        "import json, sys, openpyxl\n"
        "wb = openpyxl.load_workbook(sys.argv[1])\n"
        "ws = wb.worksheets[0]\n"
        "rows = [[None if v is None else [type(v).__name__, v] for v in r] for r in ws.iter_rows(values_only=True)]\n"
        "print(json.dumps({'sheets': wb.sheetnames, 'rows': rows}, ensure_ascii=False))\n");
    QProcess p;
    // Arguments go to the process without a shell, so the path needs no quoting; the script finds
    // it in sys.argv[1].
    p.start(python, {QStringLiteral("-c"), script, chemin});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that is not valid JSON gives an empty object, so the sheet name check fails instead
    // of the test crashing.
    const QJsonObject lu = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(lu.value("sheets").toArray(), QJsonArray({"Produits"}));
    const QJsonArray lignes = lu.value("rows").toArray();
    ASSERT_EQ(lignes.size(), modele.size());
    for (int i = 0; i < modele.size(); ++i) {
        const QJsonArray cellules = lignes.at(i).toArray();
        for (int j = 0; j < cellules.size(); ++j) {
            // The independent reader pads rows to the width of the sheet, so a row may have more
            // cells than the template's own; those extra cells are expected to be empty.
            const QString texte = j < modele.at(i).size() ? modele.at(i).at(j) : QString();
            const QJsonValue c = cellules.at(j);
            // Counted from 1, as a spreadsheet program shows rows, so a failure can be found in
            // the file.
            const QString ou = QStringLiteral("ligne %1, colonne %2").arg(i + 1).arg(j + 1);
            if (texte.isEmpty()) {
                // An empty text is an empty string cell or no cell at all.
                EXPECT_TRUE(c.isNull() || c.toArray().at(1).toString().isEmpty()) << ou.toStdString();
                continue;
            }
            bool nombre = false;
            // Only a text that is a whole number in full sets nombre; the cell must then be stored
            // as a number, and every other text as a string.
            const qint64 n = texte.toLongLong(&nombre);
            const QJsonArray typeValeur = c.toArray();
            if (nombre) {
                EXPECT_EQ(typeValeur.at(0).toString(), "int") << ou.toStdString();
                // Qt's JSON value is read here as a double, which holds whole numbers exactly up
                // to 2^53, so the conversion back loses nothing for values of ordinary size.
                EXPECT_EQ(qint64(typeValeur.at(1).toDouble()), n) << ou.toStdString();
            } else {
                EXPECT_EQ(typeValeur.at(0).toString(), "str") << ou.toStdString();
                EXPECT_EQ(typeValeur.at(1).toString(), texte) << ou.toStdString();
            }
        }
        // The padding must stay within ten columns, or the row's own length if that is greater, so
        // stray cells to the right are noticed.
        EXPECT_LE(cellules.size(), std::max<qsizetype>(10, modele.at(i).size())) << i;
    }
}
