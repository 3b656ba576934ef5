// Product spreadsheets: the title row, the parsed rows, the template, the readers of numbers and
// dates, and the import written locally in one transaction or sent to the server by slices.
#include "capture_console.h"
#include "catalogue/import_produits_service.h"
#include "ecran_import/import_interrompu.h"
#include "services/ecriture_par_lots.h"
#include "cles_synchronisees.h"
#include "fixture.h"
#include "outils_tableur.h"
#include "plateforme/horloge.h"
#include "scripts_produits.h"
#include "services/database_service.h"
#include "services/sqlite_db.h"
#include "services/api_http.h"
#include "services/auto_sync_service.h"
#include "scripts_sync.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {
using Table = SpreadsheetReader::Table;

// Runs one row through the parser, so a helper row gets the same trimming and defaults as a
// sheet's. A row the parser drops, having no name or reading as a title, comes back as an empty
// record instead of failing here.
LigneImport ligneImport(const QStringList& cellules) { return ProduitsExcelService::parser({cellules}).value(0); }

class ImportProduits : public AvecImporteur {
protected:
    // Waits for the import to end before returning, so the service and the progress list on the
    // stack outlive the callback. A failure is not caught here: it reaches the test as the
    // exception the import threw. The list may be null when a test does not look at progress.
    ResultatImport importer(const QList<LigneImport>& lignes, QList<QPair<int, int>>* progres = nullptr)
    {
        ProduitsExcelService service(bdd());
        return attendre(service.importer(lignes, [progres](int fait, int total) {
            if (progres) progres->append({fait, total});
        }));
    }
    // Both arguments go into the SQL as they stand, so they must be literals of the tests. The
    // default condition "1" holds for every row and counts the whole table.
    int compte(const QString& table, const QString& where = "1")
    {
        return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, where)).value(0).value("n").toInt();
    }
    // Looks in branch S1 only but does not look at the status, so a deleted product can come back
    // too; where a name is borne twice, count the rows instead. An unknown name gives an empty
    // row.
    Ligne produit(const QString& nom) { return bdd().rawQuery("SELECT * FROM produits WHERE produit = ? AND id_suc = 'S1'", {nom}).value(0); }
    // The rows carry neither barcode nor currency, so an import of them has to make every barcode
    // and fall back on the default currency. With the quantity left at 1, each one also gets an
    // opening movement.
    QList<LigneImport> lignesNumerotees(int n, const QString& qte = "1")
    {
        QList<LigneImport> r;
        for (int i = 0; i < n; ++i) r << ligneImport({QStringLiteral("Article %1").arg(i), "10", "12", qte});
        return r;
    }
};
}

// The test is by position: a word counts only in the column it names. A real product whose name
// begins like a title must stay a product, or the sheet would lose its first row without a word.
TEST_F(ImportProduits, TheFirstRowIsATitleWhenTwoOfItsFirstFourCellsNameTheirColumn)
{
    struct Cas { QStringList ligne; bool titre; };
    // "Qté", "Produit", "achat" are all title words but stand in the wrong columns, so the row is
    // data. "Produit de papeterie" shows that a cell must be more than a name starting with the
    // title word, and "Papier", "Papeterie", "prévente" that letters shared with pa or vente are
    // not enough. A lone "Produit(s)" does not reach two.
    const Cas cas[] = {
        {{"Produit", "Prix d'Achat", "Prix de Vente", "Qté", "Catégorie"}, true},
        {{"PRODUITS", "PA"}, true},
        {{"Nom", "pa", "PV", "Quantité"}, true},
        {{"Article", "x", "Vente au détail", "qte"}, true},
        {{"Produit(s)", "", "", ""}, false},
        {{"Produit de papeterie", "500", "700", "3"}, false},
        {{"Papier", "Papeterie", "prévente", "3"}, false},
        {{"Savon", "1500", "2000", "qt"}, false},
        {{"Qté", "Produit", "achat"}, false},
        {{}, false},
    };
    for (const Cas& c : cas) EXPECT_EQ(ProduitsExcelService::_estEntete(c.ligne), c.titre) << c.ligne.join('|').toStdString();

    // Only the first row is tested, and a kept first product is not lost.
    const auto lignes = ProduitsExcelService::parser({{"Produit de papeterie", "500"}, {"Produit", "Prix d'Achat", "Prix de Vente", "Qté"}});
    // The second row would pass as a title, yet it is kept as a product because it is not the
    // first.
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes.at(0).value("produit"), "Produit de papeterie");
}

TEST_F(ImportProduits, ParsedRowsSkipBlankRowsAndFillMissingCells)
{
    // Of these rows only Savon and Riz survive: the title goes, and so do the blank rows and the
    // one that has prices but no name. Savon is too short and Riz has an eleventh cell, to show
    // both ends of the column count.
    const Table t = {
        {"Produit", "Prix d'Achat", "Prix de Vente", "Qté"},
        {"", "", ""},
        {"", "12", "15"},
        {},
        {"  Savon  ", " 1 500,50 "},
        {"Riz", "1", "2", "3", "Alimentation", "5", "46387", "Service", "600", "FC", "en trop"},
    };
    const auto l = ProduitsExcelService::parser(t);
    ASSERT_EQ(l.size(), 2);
    // Every key is present even when its cell is missing, so later code can read any of them. Text
    // is trimmed but not converted: "1 500,50" stays as typed until the number reader takes it.
    // The nature is the one field here with a default other than empty.
    EXPECT_EQ(l.at(0), (LigneImport{{"produit", "Savon"}, {"pa", "1 500,50"}, {"pv", ""}, {"qte", ""}, {"categorie", ""}, {"stoc_risque", ""},
                                    {"dateexp", ""}, {"nature", "Produit"}, {"barcode", ""}, {"devise", ""}}));
    EXPECT_EQ(l.at(1).value("dateexp"), "46387") << "le parseur garde le texte";
    EXPECT_EQ(l.at(1).value("devise"), "FC");
    // Ten keys for eleven cells: what lies past the last known column is dropped.
    EXPECT_EQ(l.at(1).size(), 10);
    EXPECT_TRUE(ProduitsExcelService::parser({}).isEmpty());
}

TEST_F(ImportProduits, CellReaders)
{
    // Prices and quantities are read leniently: the comma is a decimal mark, and plain, no-break
    // and narrow no-break spaces between thousands are skipped. Text that is no number gives 0,
    // and so does 1e400, which is too large for a double, so that no infinity enters a total.
    const QPair<QString, double> nombres[] = {{"1 500,50", 1500.5}, {QString::fromUtf8("1\u00A0500"), 1500}, {QString::fromUtf8("2\u202F000,5"), 2000.5},
                                              {"2,5", 2.5}, {"", 0}, {"abc", 0}, {"-3", -3}, {"1e400", 0}};
    for (const auto& [texte, valeur] : nombres) EXPECT_DOUBLE_EQ(ReglesImportProduits::nombre(texte), valeur) << texte.toStdString();
    // The minimum stock is read strictly: an optional sign then ASCII digits, nothing else. "5.0"
    // and " 7" give 0 where the price reader would find a number, and 99999999999 gives 0 because
    // it does not fit an int. Trimming is the parser's work, done before.
    const QPair<QString, int> seuils[] = {{"5", 5}, {"5.0", 0}, {"1,5", 0}, {"", 0}, {"12a", 0}, {" 7", 0}, {"+5", 5}, {"-3", -3},
                                          {"+", 0}, {"-", 0}, {"99999999999", 0}, {"5 ", 0}, {"٣", 0}};
    for (const auto& [texte, valeur] : seuils) EXPECT_EQ(ReglesImportProduits::seuil(texte), valeur) << texte.toStdString();
    // A bare number is a spreadsheet day count. That numbering includes a 29 February 1900 that
    // never existed, as day 60, so 59 is 28 February and 61 is 1 March: one fixed base date cannot
    // serve both sides. The fraction of 46387.75 is a time of day and is dropped. Slashed dates
    // are day first, so 1/2/2027 is 1 February. What is no date, 31/02/2026 or "0" included, comes
    // back unchanged.
    const QPair<QString, QString> dates[] = {{"46387", "2026-12-31"}, {"46387.75", "2026-12-31"}, {"61", "1900-03-01"}, {"59", "1900-02-28"},
                                             {"31/12/2026", "2026-12-31"}, {"1/2/2027", "2027-02-01"}, {"2026-12-31", "2026-12-31"},
                                             {"31/02/2026", "31/02/2026"}, {"", ""}, {"bientôt", "bientôt"}, {"0", "0"}};
    for (const auto& [texte, valeur] : dates) EXPECT_EQ(ReglesImportProduits::dateExpiration(texte), valeur) << texte.toStdString();
}

TEST_F(ImportProduits, TemplateRowsSaveAndReadBack)
{
    const Table m = ProduitsExcelService::modeleRows();
    // One title row, eighteen goods, then three examples checked one by one below.
    ASSERT_EQ(m.size(), 22);
    EXPECT_EQ(m.at(0), QStringList({"Produit", "Prix d'Achat", "Prix de Vente", "Qté", "Catégorie", "Stock minimum", "Date expiration", "Nature",
                                    "Code barre", "Devise"}));
    int dates = 0;
    QSet<QString> categories;
    for (int i = 1; i <= 18; ++i) {
        const QStringList& r = m.at(i);
        ASSERT_EQ(r.size(), 10);
        // The barcode ends with the row's rank on two digits: row 7 has 600000000007.
        EXPECT_EQ(r.at(8), QStringLiteral("6000000000%1").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(r.at(7), "Produit");
        EXPECT_EQ(r.at(9), "FC");
        // Purchase price, sale price, quantity and minimum stock. Reading them with toInt also
        // requires whole numbers, since a decimal or a spaced figure would give 0 and fail.
        for (int k : {1, 2, 3, 5}) EXPECT_GT(r.at(k).toInt(), 0) << i << " " << k;
        if (!r.at(6).isEmpty()) {
            ++dates;
            EXPECT_TRUE(QDate::fromString(r.at(6), "yyyy-MM-dd").isValid());
        }
        categories << r.at(4);
    }
    EXPECT_EQ(dates, 11);
    EXPECT_EQ(categories, QSet<QString>({"Hygiène", "Alimentation", "Boissons", "Fournitures", "Divers"}));
    // A service shows zero cost, quantity and minimum, with no expiry date or barcode; mid(1)
    // leaves its name out of the comparison.
    EXPECT_EQ(m.at(19).mid(1), QStringList({"0", "5000", "0", "Services", "0", "", "Service", "", "FC"}));
    EXPECT_EQ(m.at(20).value(7), "Service");
    EXPECT_EQ(m.at(20).value(9), "USD");
    EXPECT_EQ(m.at(21).mid(4), QStringList({"Matériaux", "5", "", "Produit", "600000000021", "USD"}));

    const QString chemin = dossier() + "/modele_produits.xlsx";
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SpreadsheetReader::buildXlsxBytes(m, "Produits"));
    // The file is closed first so that its buffered bytes are on disk when the reader opens it.
    f.close();
    // Whole tables are compared, so empty cells and figures must come back as the very same text.
    EXPECT_EQ(attendre(SpreadsheetReader::readRows(chemin)), m);
    // Only the title row goes: 22 rows less 1.
    EXPECT_EQ(ProduitsExcelService::parser(m).size(), 21);
}

TEST_F(ImportProduits, LocalImportAppliesTheBranchRules)
{
    // One category has a server identifier and the other has "0", because the product stores the
    // server's identifier and not the local row's.
    bdd().insert("categories", {{"categorie", "Boissons"}, {"idm", "M1"}, {"id_enligne", "12"}, {"status", "0"}, {"iu", "CAT1"}});
    bdd().insert("categories", {{"categorie", "Divers"}, {"idm", "M1"}, {"id_enligne", "0"}, {"status", "0"}, {"iu", "CAT2"}});
    // Three neighbours that must be told apart: a live product of the branch, one of another
    // branch of the same merchant, and a deleted one of the branch.
    bdd().insert("produits", {{"produit", "Éclair"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"barcode", "555"}, {"iu", "P555"}});
    bdd().insert("produits", {{"produit", "Autre branche"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}, {"barcode", "111"}, {"iu", "P111"}});
    bdd().insert("produits", {{"produit", "Ancien"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}, {"barcode", "222"}, {"iu", "P222"}});
    const qint64 avant = compte("produits");
    // Two of the eight rows are to be ignored: "huile", which repeats the row above it, and
    // "ÉCLAIR", which the branch holds as "Éclair". The second needs letter case ignored on
    // accented letters too.
    const QList<LigneImport> lignes = {
        ligneImport({"Seul"}),
        ligneImport({"Huile", "0", "1 500,50", "2,5", "  boissons ", "5.0", "31/12/2026", "Produit", "", "FC"}),
        ligneImport({"huile", "1", "2", "3"}),
        ligneImport({"ÉCLAIR", "1", "2", "3"}),
        ligneImport({"Autre branche", "1", "2", "3", "", "4", "46387", "", "111"}),
        ligneImport({"Ancien", "1", "2", "0", "Nouvelle", "", "", "Service", "999"}),
        ligneImport({"Coupe", "0", "10", "10", "nouvelle", "", "", "SERVICE"}),
        ligneImport({"Bidon", "3", "4", "10", "Divers", "", "", "Consommable"}),
    };
    QList<QPair<int, int>> progres;
    const ResultatImport r = importer(lignes, &progres);
    EXPECT_TRUE(clesSynchronisees(bdd().db()));
    EXPECT_EQ(r.imported, 6);
    EXPECT_EQ(r.ignored, 2);
    // Only Huile names its currency. The count is over the rows read, the ignored ones included: 8
    // less 1.
    EXPECT_EQ(r.sansDevise, 7);
    EXPECT_FALSE(r.online);
    // Eight rows do not fill a progress slice, so the one call is the final one.
    EXPECT_EQ(progres, (QList<QPair<int, int>>{{8, 8}}));
    EXPECT_EQ(compte("produits"), avant + 6);

    const Ligne seul = produit("Seul");
    EXPECT_DOUBLE_EQ(seul.value("pa").toDouble(), 0);
    EXPECT_EQ(seul.value("nature").toString(), "Produit");
    // Empty means the row named no category; "0", further down, means it named one that has no
    // server identifier yet.
    EXPECT_EQ(seul.value("id_categorie").toString(), "");
    EXPECT_EQ(seul.value("devise").toString(), "USD");
    // "no" marks a row still to be sent.
    EXPECT_EQ(seul.value("etat").toString(), "no");
    // Without a barcode on the sheet the import makes one of thirteen digits.
    EXPECT_TRUE(QRegularExpression("^\\d{13}$").match(seul.value("barcode").toString()).hasMatch());
    EXPECT_TRUE(seul.value("iu").toString().startsWith("VEKU7")) << seul.value("iu").toString().toStdString();

    const Ligne huile = produit("Huile");
    // The sheet gives a purchase price of 0, and the sale price takes its place. The total follows
    // the replaced figure: 1500.5 times 2.5 is 3751.25.
    EXPECT_DOUBLE_EQ(huile.value("pa").toDouble(), 1500.5);
    EXPECT_DOUBLE_EQ(huile.value("pv").toDouble(), 1500.5);
    EXPECT_DOUBLE_EQ(huile.value("tot_pa").toDouble(), 1500.5 * 2.5);
    // "5.0" is refused by the strict reader of minimum stocks.
    EXPECT_EQ(huile.value("stoc_risque").toInt(), 0);
    // "  boissons " finds "Boissons" once trimmed and with case ignored, and takes its server
    // identifier.
    EXPECT_EQ(huile.value("id_categorie").toString(), "12");
    EXPECT_EQ(huile.value("dateexp").toString(), "2026-12-31");
    EXPECT_EQ(huile.value("devise").toString(), "FC");

    const Ligne autre = produit("Autre branche");
    EXPECT_EQ(autre.value("id_suc").toString(), "S1");
    // Names are compared within the branch but barcodes across the merchant's branches: the name
    // borne in S2 does not stop the row, while the code 111 borne there is replaced by a new one.
    EXPECT_NE(autre.value("barcode").toString(), "111");
    EXPECT_EQ(autre.value("barcode").toString().size(), 13);
    EXPECT_EQ(autre.value("dateexp").toString(), "2026-12-31");
    EXPECT_EQ(autre.value("stoc_risque").toInt(), 4);

    EXPECT_EQ(compte("produits", "produit = 'Ancien' AND id_suc = 'S1'"), 2) << "un nom porté seulement par un produit supprimé est importé";
    // The category was made by the "Ancien" row of this same import, so it has no server
    // identifier yet.
    EXPECT_EQ(produit("Coupe").value("id_categorie").toString(), "0");
    EXPECT_EQ(produit("Bidon").value("id_categorie").toString(), "0") << "catégorie sans identifiant serveur";
    // "Nouvelle" then "nouvelle" make one category, which keeps the spelling met first. The later
    // row must therefore find what an earlier row of the import has just written.
    EXPECT_EQ(compte("categories", "lower(categorie) = 'nouvelle'"), 1);
    EXPECT_EQ(bdd().rawQuery("SELECT categorie, etat FROM categories WHERE lower(categorie) = 'nouvelle'").value(0).value("categorie").toString(),
              "Nouvelle");

    // Opening movements: goods with a quantity only, services never.
    const auto mouvements = bdd().rawQuery("SELECT * FROM entre_sorties ORDER BY id");
    QStringList noms;
    for (const auto& m : mouvements) noms << m.value("produit").toString();
    // Seul has no quantity, and Ancien is a service with none. Coupe has a quantity of 10 but is a
    // "SERVICE", whose nature is recognised in capitals. Bidon, a "Consommable", counts as goods.
    EXPECT_EQ(noms, QStringList({"Huile", "Autre branche", "Bidon"}));
    const Ligne m = mouvements.at(0);
    // The movement's keys come from the clock in milliseconds times 1000, which leaves room for a
    // rank to be added. Reading the clock again here works only because the fixture holds it
    // still; with a running clock the figures would differ.
    const QString numero = QString::number(Horloge::maintenant().toMSecsSinceEpoch() * 1000 + 1);
    // The link is the product's local row id, so the product has to be written before its
    // movement.
    EXPECT_EQ(m.value("id_produit").toLongLong(), huile.value("id").toLongLong());
    EXPECT_EQ(m.value("operation").toString(), "Entree");
    EXPECT_DOUBLE_EQ(m.value("qte").toDouble(), 2.5);
    EXPECT_EQ(m.value("user").toString(), "Amani");
    EXPECT_EQ(m.value("date_operation").toString(), "2026-05-04");
    EXPECT_EQ(m.value("num").toString(), "ELamani@ex.cd_" + numero);
    EXPECT_EQ(m.value("iu").toString(), "E" + numero);
    EXPECT_EQ(m.value("numero_facture").toString(), "E" + numero);
    EXPECT_EQ(m.value("barcode").toString(), huile.value("barcode").toString());
    EXPECT_EQ(m.value("destination").toString(), "S1");
    EXPECT_EQ(m.value("etat").toString(), "no");
}

TEST_F(ImportProduits, ALargeLocalImportReportsProgressBySlicesOfThreeHundred)
{
    QList<QPair<int, int>> progres;
    const ResultatImport r = importer(lignesNumerotees(650), &progres);
    EXPECT_TRUE(clesSynchronisees(bdd().db()));
    EXPECT_EQ(r.imported, 650);
    // A call after each full slice of 300, then one for the remaining 50, so the last call always
    // reaches the total.
    EXPECT_EQ(progres, (QList<QPair<int, int>>{{300, 650}, {600, 650}, {650, 650}}));
    EXPECT_EQ(compte("entre_sorties"), 650);
    EXPECT_EQ(compte("produits", "barcode IS NULL OR barcode = ''"), 0);
    // No row brought a barcode, so all 650 were made within one import under a still clock: they
    // must differ by more than the time.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(DISTINCT barcode) AS n FROM produits").value(0).value("n").toInt(), 650);
}

// The import commits by batches (here of 100 rows, whatever the machine): a write that fails keeps
// the batches before it, each whole (every product with its movement, a category with the row
// that made it), and nothing past them; the failure tells what they hold.
TEST_F(ImportProduits, AFailedWriteKeepsOnlyWholeBatches)
{
    bdd().insert("categories", {{"categorie", "Ancienne"}, {"idm", "M1"}, {"status", "0"}, {"iu", "CAT0"}});
    // The trigger stops the movement of row 450, in the fifth batch, after rows 400 to 449 were
    // handled. ABORT undoes only the statement that failed, so it is the import that has to roll
    // back the rest of the batch.
    bdd().execute("CREATE TRIGGER refus BEFORE INSERT ON entre_sorties WHEN NEW.produit = 'Article 450' "
                  "BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    auto lignes = lignesNumerotees(500);
    // Row 5 is in the first batch, which is committed; row 420 is in the one that fails. Their
    // categories must meet the same fate as their rows.
    lignes[5].insert("categorie", "Créée");
    lignes[420].insert("categorie", "Perdue");
    EcritureParLots::fixerUnitesParLot(100);
    QList<QPair<int, int>> progres;
    try {
        importer(lignes, &progres);
        ADD_FAILURE() << "l'import aurait dû échouer";
    } catch (const ImportInterrompu<ResultatImport>& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("disque plein")) << e.what();
        EXPECT_EQ(e.fait.imported, 400);
        EXPECT_EQ(e.fait.ignored, 0);
        EXPECT_EQ(e.traitees, 400);
        EXPECT_EQ(e.total, 500);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "autre échec : " << e.what();
    }
    // Progress goes by 300 while batches here go by 100: the 400 rows kept pass one mark only, and
    // the final call is never reached. The exception's own figures, not the progress, tell what
    // was written.
    EXPECT_EQ(progres, (QList<QPair<int, int>>{{300, 500}}));
    EXPECT_EQ(compte("produits"), 400);
    EXPECT_EQ(compte("entre_sorties"), 400);
    EXPECT_EQ(compte("produits", "produit = 'Article 450'"), 0);
    // "Ancienne" and "Créée"; "Perdue" is gone.
    EXPECT_EQ(compte("categories"), 2) << "la catégorie du lot défait l'est avec lui";
    EXPECT_TRUE(clesSynchronisees(bdd().db()));
}

// The categories an import makes carry their row keys, as those of the categories screen do, so
// the upload pass after the import gets every row it made taken by the server, none refused.
TEST_F(ImportProduits, TheCategoriesAnImportMakesCarryTheirKeysAndTheServerTakesThem)
{
    // Already marked "ok", this category must not be sent again, which is why the upload below
    // counts three and not four.
    bdd().insert("categories", {{"categorie", "Boissons"}, {"idm", "M1"}, {"id_enligne", "12"}, {"iu", "C12"}, {"status", "0"}, {"etat", "ok"}});
    // Three new categories within the clock's one second, one of them named twice.
    const QStringList categories = {"Hygiène", " boissons", "Papeterie", "Quincaillerie", "HYGIÈNE"};
    QList<LigneImport> lignes;
    for (int i = 0; i < categories.size(); ++i) lignes << ligneImport({QStringLiteral("Article %1").arg(i), "10", "12", "1", categories.at(i)});
    ASSERT_EQ(importer(lignes).imported, 5);
    EXPECT_TRUE(clesSynchronisees(bdd().db()));
    const Lignes faites = bdd().rawQuery("SELECT categorie, iu FROM categories WHERE iu <> 'C12' ORDER BY id");
    QStringList noms;
    QSet<QString> cles;
    // The digits are the clock's time to the second, the same for the three categories, so the
    // four letters alone keep their keys apart.
    const QRegularExpression forme("^A20260504093000[A-Z]{4}L$");
    for (const auto& c : faites) {
        noms << c.value("categorie").toString();
        const QString cle = c.value("iu").toString();
        EXPECT_TRUE(forme.match(cle).hasMatch()) << cle.toStdString();
        cles << cle;
    }
    // Ids follow the order of the sheet: " boissons" reuses the existing category and "HYGIÈNE"
    // the one its first row made, accent and case aside.
    EXPECT_EQ(noms, QStringList({"Hygiène", "Papeterie", "Quincaillerie"}));
    EXPECT_EQ(cles.size(), 3) << "deux catégories de la même seconde partagent une clé";

    AutoSyncService& sync = AutoSyncService::instance();
    attendre(sync.syncNow(true, true));
    EXPECT_EQ(sync.status().resumeParTable.value("Catégories"), "3 envoyé(s)");
    EXPECT_EQ(sync.status().resumeParTable.value("Produits"), "5 envoyé(s)");
    EXPECT_EQ(sync.status().resumeParTable.value("Mouvements de stock"), "5 envoyé(s)");
    EXPECT_TRUE(sync.status().erreursParTable.isEmpty()) << sync.status().erreursParTable.keys().join(", ").toStdString();
    QSet<QString> recues;
    for (const QJsonObject& o : demo::lignesStockees(serveur(), "categories", "M1")) recues << o.value("iu").toString();
    // The server holds the very keys made locally, so each local category can be matched with its
    // copy there.
    EXPECT_EQ(recues, cles);
    EXPECT_EQ(compte("categories", "etat = 'no'"), 0);
    EXPECT_EQ(compte("produits", "etat = 'no'"), 0);
}

TEST_F(ImportProduits, OnlineImportSendsSlicesOfAHundredThatTheServerImportsByTheSameRules)
{
    // This preference sends the import to the server instead of the local file.
    prefs().setString("internet_only", "oui");
    // Asked for before the import, since the requests are read back afterwards.
    serveur().garderRequetes(20);
    auto& srv = demo::produits::base(serveur());
    // "Article 3" is on the server already, so that row will be ignored; its barcode 600 is also
    // given to row 1, which must get another.
    srv.execute("INSERT INTO srv_produits (produit, idm, id_suc, status, barcode) VALUES ('Article 3', 'M1', 'S1', '0', '600')");
    srv.execute("INSERT INTO srv_categories (categorie, idm, id_enligne, iu, status) VALUES ('Boissons', 'M1', 'C12', 'C12', '0')");
    auto lignes = lignesNumerotees(250);
    lignes[0].insert("categorie", " BOISSONS");
    lignes[1].insert("barcode", "600");
    lignes[2].insert("devise", "FC");
    lignes[4].insert("nature", "Service");
    QList<QPair<int, int>> progres;
    const ResultatImport r = importer(lignes, &progres);
    EXPECT_TRUE(r.online);
    EXPECT_EQ(r.imported, 249);
    EXPECT_EQ(r.ignored, 1);
    // Row 2 alone names a currency. The ignored row 3 counts as well: 250 less 1.
    EXPECT_EQ(r.sansDevise, 249);
    EXPECT_EQ(r.nonEnvoyees, 0);
    EXPECT_EQ(progres, (QList<QPair<int, int>>{{100, 250}, {200, 250}, {250, 250}}));
    EXPECT_EQ(compte("produits"), 0) << "rien n'est écrit localement en ligne";
    const auto envois = serveur().requetesVers("/zolt/mob/api_import_produits.php");
    ASSERT_EQ(envois.size(), 3);
    // The default currency travels once per request, beside the rows, for those that name none.
    EXPECT_EQ(envois.at(0).champ("devise"), "USD");
    EXPECT_EQ(envois.at(0).champ("id_suc"), "S1");
    EXPECT_EQ(QJsonDocument::fromJson(envois.at(2).champ("data").toUtf8()).array().size(), 50);

    // The product that was there plus the 249 imported.
    EXPECT_EQ(srv.scalaire("SELECT COUNT(*) FROM srv_produits WHERE idm = 'M1' AND id_suc = 'S1'").toInt(), 250);
    EXPECT_EQ(srv.scalaire("SELECT id_categorie FROM srv_produits WHERE produit = 'Article 0'").toString(), "C12");
    EXPECT_NE(srv.scalaire("SELECT barcode FROM srv_produits WHERE produit = 'Article 1'").toString(), "600");
    EXPECT_EQ(srv.scalaire("SELECT devise FROM srv_produits WHERE produit = 'Article 2'").toString(), "FC");
    // 250 rows less the one ignored and less the service, which gets no opening movement.
    EXPECT_EQ(srv.scalaire("SELECT COUNT(*) FROM srv_mouvements WHERE idm = 'M1' AND operation = 'Entree'").toInt(), 248);
}

TEST_F(ImportProduits, OnlineSlicesTheServerDoesNotTakeAreCountedWithTheirError)
{
    prefs().setString("internet_only", "oui");
    struct Cas { const char* quoi; demo::Reponse reponse; QString erreur; };
    // Three ways of not taking a slice: a refusal with its own message, a page that is not JSON,
    // reported by its HTTP status, and JSON without a status. The last says 5 were imported, but
    // without a status the figure must not be counted.
    const Cas cas[] = {
        {"refus", demo::Reponse::erreur("Base indisponible"), "Base indisponible"},
        {"page HTML", demo::Reponse::brut("<html>502</html>", "text/html", 502), "Erreur du serveur (HTTP 502)."},
        {"corps sans statut", demo::Reponse::brut("{\"imported\": 5}", "application/json"), "réponse inattendue du serveur"},
    };
    for (const Cas& c : cas) {
        // The forced answer stays until it is lifted, so both slices of 150 rows meet it.
        serveur().forcer("/zolt/mob/api_import_produits.php", c.reponse);
        QList<QPair<int, int>> progres;
        const ResultatImport r = importer(lignesNumerotees(150), &progres);
        EXPECT_EQ(r.imported, 0) << c.quoi;
        EXPECT_EQ(r.nonEnvoyees, 150) << c.quoi;
        EXPECT_EQ(r.erreur, c.erreur) << c.quoi;
        // Progress counts the rows tried, not those taken: a slice that fails does not stop the
        // next one from being sent.
        EXPECT_EQ(progres, (QList<QPair<int, int>>{{100, 150}, {150, 150}})) << c.quoi;
    }
    // More than a hundred rows in one request are refused by the server itself.
    serveur().nePlusForcer("/zolt/mob/api_import_produits.php");
    QJsonArray trop;
    for (int i = 0; i < 101; ++i) trop.append(QJsonObject{{"produit", QStringLiteral("P%1").arg(i)}});
    // Posted directly, because the import service cuts its slices at a hundred and could not make
    // such a request.
    const ReponseApi rep = attendre(ApiHttp::postUnique("/zolt/mob/api_import_produits.php",
                                                        champsDe("idm", "M1", "id_suc", "S1", "devise", "FC", "data",
                                                                 QString::fromUtf8(QJsonDocument(trop).toJson())),
                                                        std::chrono::seconds(10)));
    EXPECT_EQ(rep.status(), "error");
    // The request is refused whole, not cut to its first hundred rows; the failed slices above
    // left nothing either.
    EXPECT_EQ(demo::produits::base(serveur()).scalaire("SELECT COUNT(*) FROM srv_produits").toInt(), 0);
}
