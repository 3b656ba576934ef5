// The products import beside the other writers of the file: a journal received between two of
// its batches brings products of the same barcodes, and each batch takes them as existing, by
// what the file holds when it writes; a failure part-way (the disk full, the lock held by another
// process) keeps the whole batches before it, says what they wrote, and the same sheet imported
// again completes the import once. Each row's lookups cost an index lookup, whatever the branch
// holds.
#include "arrets_import.h"
#include "catalogue/import_produits_service.h"
#include "ecran_import/import_interrompu.h"
#include "ecran_import/recherche_import.h"
#include "fixture.h"
#include "outils_tableur.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include "services/echec_base.h"
#include "services/ecriture_par_lots.h"
#include "services/journal_pull_service.h"
#include "services/schema/totaux_liste.h"
#include "services/stock_service.h"
#include "plateforme/horloge.h"
#include <QJsonObject>
#include <QSemaphore>

using namespace zolt;
using namespace zolt::test;

namespace {

class ImportEcrivains : public AvecImporteur {
protected:
    void SetUp() override
    {
        AvecImporteur::SetUp();
        prefs().setString("auto_sync_active", "non");
    }
    // Row i of the sheet: "Article i", barcode 61 followed by i on eight digits, 1 to 5 in stock.
    static QList<LigneImport> feuille(int n)
    {
        SpreadsheetReader::Table t;
        for (int i = 0; i < n; ++i)
            t << QStringList{QStringLiteral("Article %1").arg(i), "10", "12", QString::number(1 + i % 5), QStringLiteral("Rayon %1").arg(i % 3), "2", "",
                             "Produit", code(i), "USD"};
        return ProduitsExcelService::parser(t);
    }
    static QString code(int i) { return QStringLiteral("61%1").arg(i, 8, 10, QLatin1Char('0')); }
    int compte(const QString& sql) { return bdd().db().scalaire(sql).toInt(); }
    // The branch's barcodes that more than one live product bears.
    int codesEnDouble()
    {
        return compte("SELECT COUNT(*) FROM (SELECT barcode FROM produits WHERE idm = 'M1' AND id_suc = 'S1' AND status = 0 "
                      "GROUP BY barcode HAVING COUNT(*) > 1)");
    }
    // The branch's products whose stock is not what their journal gives.
    QStringList stocksFaux()
    {
        QStringList r;
        for (const auto& p : bdd().rawQuery("SELECT barcode, qte FROM produits WHERE idm = 'M1' AND id_suc = 'S1' AND status = 0")) {
            const double journal = StockService::sommeJournal(bdd().db(), p.value("barcode"), "S1", "M1", false);
            if (std::abs(journal - p.value("qte").toDouble()) > 1e-6)
                r << QStringLiteral("%1 : %2 / %3").arg(p.value("barcode").toString()).arg(p.value("qte").toDouble()).arg(journal);
        }
        return r;
    }
    QString ecartsDesTotaux()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(bdd().db())) r << QStringLiteral("%1 [%2] : %3 / %4").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(" | ");
    }
    // The import run to its end, or what stopped it.
    struct Issue {
        std::optional<ResultatImport> fait;
        std::exception_ptr echec;
    };
    Issue importer(const QList<LigneImport>& lignes)
    {
        Issue r;
        ProduitsExcelService service(bdd());
        try {
            r.fait = attendre(service.importer(lignes, {}));
        } catch (...) {
            r.echec = std::current_exception();
        }
        return r;
    }
    // The import run to its end in batches of 100 rows, its worker waiting after its k-th batch
    // while the window's thread receives the journal (k = 0: none meets it); the reception's summary.
    QString importerAvecReception(const QList<LigneImport>& lignes, int k, Issue& issue)
    {
        EcritureParLots::fixerUnitesParLot(100);
        QSemaphore recu;
        std::atomic<bool> enAttente{false};
        EntreDeuxLots entre(k > 0 ? k : 1 << 30, [&] {
            enAttente = true;
            recu.acquire();
        });
        struct Lacher {
            QSemaphore& s;
            ~Lacher() { s.release(1000); }
        } lacher{recu};
        bool fini = false;
        ProduitsExcelService service(bdd());
        executerEnBoucle(
            [](ProduitsExcelService* s, QList<LigneImport> l, std::optional<ResultatImport>* r) -> QCoro::Task<> { *r = co_await s->importer(l, {}); }(
                &service, lignes, &issue.fait),
            [&](std::exception_ptr e) {
                issue.echec = e;
                fini = true;
            });
        QString resume;
        if (k > 0) {
            EXPECT_TRUE(attendreQue([&] { return enAttente.load() || fini; }, 60000));
            EXPECT_FALSE(fini) << "l'import a fini avant son lot " << k;
            EXPECT_EQ(compte("SELECT COUNT(*) FROM produits WHERE id_suc = 'S1'"), k * 100);
            attendre(JournalPullService::instance().pullDelta(true));
            resume = JournalPullService::instance().dernierResume();
            recu.release();
        }
        EXPECT_TRUE(attendreQue([&] { return fini; }, 60000));
        return resume;
    }
};

// ---- A journal received between two batches

// The reception lands after the import's k-th batch of 100 rows. The server holds the products of
// rows 100 to 499 under the sheet's names and barcodes, and ten others whose barcodes are those
// of rows 500 to 509 under names of their own.
class ImportEtReception : public ImportEcrivains, public ::testing::WithParamInterface<int> {};

TEST_P(ImportEtReception, EachBarcodeStaysOnceAndEachStockIsItsJournal)
{
    constexpr int lignes = 600;
    const int k = GetParam();
    QList<QJsonObject> serveurProduits;
    for (int i = 100; i < 500; ++i)
        serveurProduits << QJsonObject{{"iu", QStringLiteral("P%1").arg(i)}, {"produit", QStringLiteral("Article %1").arg(i)}, {"barcode", code(i)},
                                       {"qte", 7},         {"pa", 10},          {"pv", 12},
                                       {"nature", "Produit"}, {"status", "0"},  {"id_suc", "S1"}};
    for (int i = 500; i < 510; ++i)
        serveurProduits << QJsonObject{{"iu", QStringLiteral("P%1").arg(i)}, {"produit", QStringLiteral("Autre %1").arg(i)}, {"barcode", code(i)},
                                       {"qte", 3}, {"pa", 1}, {"pv", 2}, {"nature", "Produit"}, {"status", "0"}, {"id_suc", "S1"}};
    demo::stockerLignes(serveur(), "produits", "M1", serveurProduits);

    Issue issue;
    const QString resume = importerAvecReception(feuille(lignes), k, issue);
    ASSERT_FALSE(issue.echec);
    ASSERT_TRUE(issue.fait);
    const std::optional<ResultatImport>& fait = issue.fait;

    // The reception wrote the products the import had not reached; the import took them as
    // existing: those of the sheet's names as ignored, the ten of other names with barcodes of
    // their own.
    const int ecritsAvant = k * 100;
    const int recus = 400 - std::max(0, std::min(400, ecritsAvant - 100));
    EXPECT_TRUE(resume.contains(QStringLiteral("%1 nouveau(x)").arg(recus + (ecritsAvant >= 510 ? 0 : 10)))) << resume.toStdString();
    EXPECT_EQ(fait->ignored, std::max(0, 500 - std::max(100, ecritsAvant)));
    EXPECT_EQ(fait->imported, lignes - fait->ignored);
    EXPECT_EQ(codesEnDouble(), 0);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM produits WHERE id_suc = 'S1'"), lignes + 10);
    EXPECT_EQ(compte("SELECT COUNT(DISTINCT upper(produit)) FROM produits WHERE id_suc = 'S1'"), lignes + 10);
    for (int i = 500; i < 510; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(compte(QStringLiteral("SELECT COUNT(*) FROM produits WHERE produit = 'Article %1' AND barcode <> '%2'").arg(i).arg(code(i))), 1)
            << "le code déjà pris reçoit un code à lui";
    }
    // One opening balance per product, whichever writer laid it, and each stock its journal. A
    // product the sheet made before the reception brought the server's of its code is the
    // server's: it takes its key and its figure, the sheet's entry, still waiting to go up,
    // counted on top, as its upload's answer would lay it.
    const int faitsAvant = std::max(0, std::min(500, ecritsAvant) - 100);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM (SELECT barcode FROM entre_sorties WHERE id_suc = 'S1' AND operation IN ('Entree', 'Report initial') "
                     "GROUP BY barcode HAVING COUNT(*) > 1)"),
              faitsAvant);
    for (int i = 100; i < 100 + faitsAvant; ++i) {
        SCOPED_TRACE(i);
        const auto p = bdd().rawQuery("SELECT iu, qte FROM produits WHERE id_suc = 'S1' AND barcode = ?", {code(i)});
        ASSERT_EQ(p.size(), 1);
        EXPECT_EQ(p[0].value("iu").toString(), QStringLiteral("P%1").arg(i));
        EXPECT_DOUBLE_EQ(p[0].value("qte").toDouble(), 7 + 1 + i % 5);
    }
    EXPECT_EQ(stocksFaux(), QStringList());
    EXPECT_EQ(ecartsDesTotaux(), QString());
}

INSTANTIATE_TEST_SUITE_P(ApresLeLot, ImportEtReception, ::testing::Values(1, 2, 4), [](const auto& i) { return std::to_string(i.param); });

// Movements and sale lines of another device for barcodes of the sheet, received before the import
// makes their products (before it starts, or between two of its batches, for rows it has not
// reached): each product the import makes shows the stock its journal gives from the write that
// makes it, the sheet's entry and the received rows together.
class ImportEtMouvementsRecus : public ImportEcrivains, public ::testing::WithParamInterface<int> {};

TEST_P(ImportEtMouvementsRecus, EachProductMadeAfterItsMovementsShowsItsJournal)
{
    constexpr int lignes = 600;
    const int k = GetParam();
    QList<QJsonObject> entrees, ventes;
    for (int i = 400; i < 600; ++i) {
        entrees << QJsonObject{{"iu", QStringLiteral("E%1").arg(i)}, {"produit", QStringLiteral("Article %1").arg(i)}, {"barcode", code(i)},
                               {"qte", 4}, {"operation", "Entree"}, {"status", "0"}, {"date_operation", "2026-12-14"}, {"id_suc", "S1"}};
        if (i % 2 == 0)
            ventes << QJsonObject{{"iu", QStringLiteral("V%1").arg(i)}, {"produit", QStringLiteral("Article %1").arg(i)}, {"barcode", code(i)},
                                  {"qte", 1}, {"pv", 12}, {"nature", "Produit"}, {"status", "0"}, {"date_operation", "2026-12-14"}, {"id_suc", "S1"}};
    }
    demo::stockerLignes(serveur(), "entre_sorties", "M1", entrees);
    demo::stockerLignes(serveur(), "ventes", "M1", ventes);

    if (k == 0) attendre(JournalPullService::instance().pullDelta(true));
    Issue issue;
    importerAvecReception(feuille(lignes), k, issue);
    ASSERT_FALSE(issue.echec);
    ASSERT_TRUE(issue.fait);
    const std::optional<ResultatImport>& fait = issue.fait;
    EXPECT_EQ(fait->imported, lignes);
    EXPECT_EQ(stocksFaux(), QStringList());
    EXPECT_EQ(ecartsDesTotaux(), QString());
    // Row 401: 2 on the sheet, 4 received; row 400 besides sold one.
    for (const auto& [i, attendu] : QList<QPair<int, double>>{{401, 2 + 4}, {400, 1 + 4 - 1}, {399, 5}}) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM produits WHERE id_suc = 'S1' AND barcode = ?", {code(i)}).toDouble(), attendu);
    }
}

INSTANTIATE_TEST_SUITE_P(Reception, ImportEtMouvementsRecus, ::testing::Values(0, 2), [](const auto& i) { return std::to_string(i.param); });

// ---- A failure part-way

// The import stopped after some of its batches of 100 rows, for real: the disk full (the worker's
// connection may grow the file by a few pages), or another process holding the write lock from
// the end of the third batch. What its batches wrote stays, the failure tells it, and the same
// sheet imported again writes the rest once.
TEST_F(ImportEcrivains, AnImportStoppedPartWayTellsWhatItWroteAndTheSameSheetCompletesIt)
{
    constexpr int lignes = 1000;
    for (const CasCoupure& c : casDeCoupure()) {
        SCOPED_TRACE(c.quoi);
        bdd().execute("DELETE FROM entre_sorties");
        bdd().execute("DELETE FROM produits");
        EcritureParLots::fixerUnitesParLot(100);
        const Issue coupe = sousCoupure(c.coupure, bdd().chemin(), 60, 3, [&] { return importer(feuille(lignes)); });
        ASSERT_TRUE(coupe.echec);
        const int produits = compte("SELECT COUNT(*) FROM produits");
        const auto e = interruption<ResultatImport>(coupe.echec, c.cause);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->fait.imported, produits);
        EXPECT_EQ(e->traitees, produits);
        EXPECT_EQ(e->total, lignes);
        const TexteArretImport t = texteArretImport(e->cause, e->traitees, e->total, {"produit", "produits", "Aucun produit n'a été importé."});
        EXPECT_EQ(t.erreur, QStringLiteral("Les %1 derniers produits du fichier n'ont pas été écrits. ").arg(lignes - produits) + c.pourquoi);
        EXPECT_EQ(t.reprise, "Importez à nouveau le même fichier pour terminer : ce qui est déjà importé ne sera pas écrit deux fois.");
        // Whole batches, each product with its movement.
        EXPECT_GT(produits, 0);
        EXPECT_LT(produits, lignes);
        EXPECT_EQ(produits % 100, 0);
        if (c.coupure == Coupure::verrouTenu) EXPECT_EQ(produits, 300);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM entre_sorties"), produits);

        const Issue reprise = importer(feuille(lignes));
        ASSERT_FALSE(reprise.echec);
        EXPECT_EQ(reprise.fait->imported, lignes - produits);
        EXPECT_EQ(reprise.fait->ignored, produits);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM produits"), lignes);
        EXPECT_EQ(codesEnDouble(), 0);
        EXPECT_EQ(compte("SELECT COUNT(DISTINCT barcode) FROM produits"), lignes);
        EXPECT_EQ(compte("SELECT COUNT(*) FROM entre_sorties"), lignes);
        EXPECT_EQ(compte("SELECT COUNT(DISTINCT num) FROM entre_sorties"), lignes);
        EXPECT_EQ(stocksFaux(), QStringList());
        EXPECT_EQ(ecartsDesTotaux(), QString());
    }
}

// ---- Each lookup an index lookup

// The import's statements, read on a branch of 1,000 other products then of 10,000: none takes
// more steps on the larger one than the rows it touches allow. A lookup that walked the branch's
// products (or the merchant's) would take ten times as many.
TEST_F(ImportEcrivains, EachRowsLookupsCostAnIndexLookupWhateverTheBranchHolds)
{
    const auto semer = [&](int debut, int n) {
        bdd().db().execute("WITH RECURSIVE k(i) AS (SELECT ?1 UNION ALL SELECT i + 1 FROM k WHERE i < ?1 + ?2 - 1) "
                           "INSERT INTO produits (produit, barcode, qte, pa, pv, nature, idm, id_suc, status, etat, iu) "
                           "SELECT 'Existant ' || i, '99' || i, 0, 1, 2, 'Produit', 'M1', CASE WHEN i % 4 = 0 THEN 'S2' ELSE 'S1' END, 0, 'ok', 'X' || i FROM k",
                           {debut, n});
    };
    // Each row of its own: a name in another case, an accented name, a barcode taken, one blank.
    const auto lignes = [](int tour) {
        SpreadsheetReader::Table t;
        for (int i = 0; i < 200; ++i)
            t << QStringList{i % 10 == 0 ? QStringLiteral("EXISTANT %1").arg(i * 4 + 1) : QStringLiteral("Café n°%1 été %2").arg(tour).arg(i), "1", "2", "3", "Divers",
                             "", "", "Produit", i % 3 == 0 ? QStringLiteral("99%1").arg(i + 1) : i % 3 == 1 ? QString() : QStringLiteral("7%1%2").arg(tour).arg(i),
                             "USD"};
        return ProduitsExcelService::parser(t);
    };
    RelevePas releve(bdd().chemin());
    RelevePas::Releve petit, grand;
    semer(0, 1000);
    importer(lignes(0));   // warms the statements up
    for (auto [mesure, tour] : {std::pair{&petit, 1}, std::pair{&grand, 2}}) {
        if (tour == 2) semer(1000, 9000);
        // Another moment for each import: its movements' keys and the barcodes it makes follow it.
        Horloge::fixer(QDateTime(QDate(2026, 5, 4), QTime(10, tour)));
        Issue r;
        releve.mesurer(*mesure, [&, tour = tour] { r = importer(lignes(tour)); });
        ASSERT_FALSE(r.echec);
        EXPECT_EQ(r.fait->imported, 180) << tour;
        EXPECT_EQ(r.fait->ignored, 20) << tour;
    }
    const QStringList fautes = RelevePas::quiCroissent(petit, grand);
    EXPECT_TRUE(fautes.isEmpty()) << fautes.join('\n').toStdString();
    // The lookups themselves were read.
    int recherches = 0;
    for (const PasInstruction& g : std::as_const(grand))
        if (g.sql.startsWith("SELECT") && g.sql.contains("FROM produits")) ++recherches;
    EXPECT_GE(recherches, 2);
}

// ---- A name in any letter case

TEST(CasseImport, TheFormsOfANameCoverItsOtherLettersInEveryCase)
{
    EXPECT_EQ(formesCasse("Savon"), QStringList{"Savon"});
    EXPECT_EQ(formesCasse("été"), QStringList({"été", "Été", "étÉ", "ÉtÉ"}));
    EXPECT_EQ(majusculesAscii("Crème brûlée"), "CRèME BRûLéE");
    // Past the bound, the last letters stay as written.
    const QStringList f = formesCasse("éééééé", 16);
    EXPECT_EQ(f.size(), 16);
    for (const QString& x : f) EXPECT_TRUE(x.endsWith("éé")) << x.toStdString();
}

// Names a live product of the branch bears in another letter case, accents included, are known;
// the lookup reads the file as the rows are written.
TEST_F(ImportEcrivains, ANameAnotherCaseOfWhichTheBranchHoldsIsIgnored)
{
    for (const char* nom : {"café glacé", "ÉTÉ INDIEN", "Crème Brûlée"})
        bdd().insert("produits", {{"produit", QString::fromUtf8(nom)}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"barcode", QString::fromUtf8(nom)}});
    const auto lignes = ProduitsExcelService::parser(
        {{"CAFÉ GLACÉ"}, {"été indien"}, {"crème brûlée"}, {"Café glacée"}, {"Nouveau"}, {"NOUVEAU"}, {"Ordinaire"}, {"ordinaire"}});
    const Issue r = importer(lignes);
    ASSERT_FALSE(r.echec);
    EXPECT_EQ(r.fait->imported, 3);
    EXPECT_EQ(r.fait->ignored, 5);
    EXPECT_EQ(compte("SELECT COUNT(*) FROM produits WHERE produit IN ('Café glacée', 'Nouveau', 'Ordinaire')"), 3);
}
}
