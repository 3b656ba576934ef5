#include "outils_sync.h"
#include "services/journal_pull_service.h"
#include "services/dashboard_import_service.h"
#include "services/fusion_lignes.h"
#include "services/refs_pull_service.h"
#include "services/stock_service.h"
#include <cmath>

using namespace zolt;
using namespace zolt::test;

namespace {
class PullTest : public SyncTest {
protected:
    QJsonObject venteServeur(const QString& iu, const QVariant& barcode, double qte)
    {
        return QJsonObject{{"iu", iu}, {"barcode", QJsonValue::fromVariant(barcode)}, {"qte", qte}, {"pv", 50}, {"produit", "Savon"},
                           {"status", "0"}, {"id_suc", "S1"}, {"date_operation", "2026-12-01"}};
    }
    int lignes(const QString& table) { return bdd().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table)).value(0).value("n").toInt(); }
    // The server's figure of the product it stores under key `iu`; NaN, which no check accepts, when
    // it stores none under that key.
    double figureStockee(const QString& iu)
    {
        const auto l = demo::ligneStockee(serveur(), "produits", "M1", iu);
        return l ? l->value("qte").toDouble() : std::nan("");
    }
};
}

TEST_F(PullTest, OtherDevicesRowsArriveOnceWithTheirBarcodeInCanonicalForm)
{
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", "P1"}, {"barcode", 123.0}, {"produit", "Savon"}, {"qte", 10}, {"pv", 50}, {"status", "0"}, {"id_suc", "S1"}}});
    demo::stockerLignes(serveur(), "ventes", "M1", {venteServeur("V1", "123", 2), venteServeur("V2", 123.0, 1)});
    const QStringList touches = attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_EQ(touches, QStringList{"123"});
    EXPECT_EQ(lignes("ventes"), 2);
    EXPECT_EQ(bdd().rawQuery("SELECT barcode, etat FROM produits").value(0).value("barcode").toString(), "123");
    EXPECT_EQ(enAttente("ventes"), 0) << "pulled rows are never uploaded again";
    // The server's quantity already counts the acknowledged sales pulled with it.
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits").value(0).value("qte").toDouble(), 10);

    // A local row stored as 123.0 is the same product: no sale is inserted twice.
    bdd().db().execute("UPDATE ventes SET barcode = '123.0' WHERE iu = 'V1'");
    prefs().remove(JournalPullService::cleDelta("M1", "S1"));
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_EQ(lignes("ventes"), 2);
}

// A received product keeps the key it has everywhere: a new one is written with it, and one held
// here without a key or under a key of its own takes it (the server keeps one key per product).
TEST_F(PullTest, AReceivedProductKeepsTheServersKey)
{
    bdd().db().execute("INSERT INTO produits (produit, barcode, qte, idm, id_suc, status, etat, iu) VALUES "
                       "('Sel', '501', 3, 'M1', 'S1', '0', 'ok', ''), ('Riz', '502', 3, 'M1', 'S1', '0', 'ok', 'LOCAL502')");
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", "P500"}, {"barcode", "500"}, {"produit", "Sucre"}, {"qte", 4}, {"status", "0"}, {"id_suc", "S1"}},
                         QJsonObject{{"iu", "P501"}, {"barcode", "501"}, {"produit", "Sel"}, {"qte", 3}, {"status", "0"}, {"id_suc", "S1"}},
                         QJsonObject{{"iu", "P502"}, {"barcode", "502"}, {"produit", "Riz"}, {"qte", 3}, {"status", "0"}, {"id_suc", "S1"}}});
    attendre(JournalPullService::instance().pullDelta(true));
    QStringList cles;
    for (const auto& l : bdd().rawQuery("SELECT barcode, iu, etat FROM produits ORDER BY barcode"))
        cles << l.value("barcode").toString() + '=' + l.value("iu").toString() + '/' + l.value("etat").toString();
    EXPECT_EQ(cles, (QStringList{"500=P500/ok", "501=P501/ok", "502=P502/ok"}));
}

TEST_F(PullTest, APendingLocalRowWinsOverTheServersCopy)
{
    vente(5, 100, "777", "V9");
    demo::stockerLignes(serveur(), "ventes", "M1", {venteServeur("V9", "777", 1)});
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM ventes WHERE iu = 'V9'").value(0).value("qte").toDouble(), 5);
    EXPECT_EQ(enAttente("ventes"), 1);
    // Once sent, the server's later change is taken.
    bdd().db().execute("UPDATE ventes SET etat = 'rejete' WHERE iu = 'V9'");
    demo::stockerLignes(serveur(), "ventes", "M1", {venteServeur("V9", "777", 3)});
    attendre(JournalPullService::instance().pullDelta(true));
    const auto l = bdd().rawQuery("SELECT qte, etat FROM ventes WHERE iu = 'V9'").value(0);
    EXPECT_DOUBLE_EQ(l.value("qte").toDouble(), 3);
    EXPECT_EQ(l.value("etat").toString(), "ok");
}

// A pull killed between a page's commit and the storing of its cursor fetches that page again:
// nothing is duplicated.
TEST_F(PullTest, APageFetchedAgainAfterAnInterruptedPullDuplicatesNothing)
{
    demo::definirTaillePage(serveur(), 2);
    QList<QJsonObject> v;
    for (int i = 0; i < 5; ++i) v << venteServeur(QStringLiteral("VX%1").arg(i), QString::number(300 + i), 1);
    demo::stockerLignes(serveur(), "ventes", "M1", v);
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_EQ(lignes("ventes"), 5);
    EXPECT_TRUE(JournalPullService::instance().dernierResume().endsWith("· 3 pages")) << JournalPullService::instance().dernierResume().toStdString();
    prefs().remove(JournalPullService::cleDelta("M1", "S1"));   // the cursor was never stored
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_EQ(lignes("ventes"), 5);

    // An answer that is not JSON leaves the position where it was.
    const QString position = prefs().texte(JournalPullService::cleDelta("M1", "S1"));
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_journal_depuis", {demo::Panne::Type::NonJson});
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_EQ(JournalPullService::instance().dernierResume(), "réception delta : réponse non JSON (serveur non migré ?)");
    EXPECT_EQ(prefs().texte(JournalPullService::cleDelta("M1", "S1")), position);
}

TEST_F(PullTest, ASecondProfileOfTheMerchantReceivesTheFirstOnesUploads)
{
    const qint64 id = vente(4, 100, "999");
    passe();
    ASSERT_EQ(etat("ventes", id), "ok");
    // The second device: another database, the same merchant and branch.
    reinitialiserServices();
    qputenv("XDG_DATA_HOME", (dossier() + "/data2").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dossier() + "/config2").toUtf8());
    qputenv("ZOLT_SERVEUR", serveur().url().toUtf8());
    ouvrirBase();
    prefs().setString("idm", "M1");
    prefs().setString("idsuc", "S1");
    ASSERT_EQ(lignes("ventes"), 0);
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_EQ(lignes("ventes"), 1);
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM ventes").value(0).value("qte").toDouble(), 4);
}

TEST_F(PullTest, ReferenceRowsMergeByTheirIdentityAndKeepPendingChanges)
{
    bdd().insert("clients", {{"client", "Local"}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", "C1"}});
    demo::stockerLignes(serveur(), "clients", "M1",
                        {QJsonObject{{"iu", "C1"}, {"client", "Serveur"}, {"id_suc", "S1"}}, QJsonObject{{"iu", "C2"}, {"client", "Neuf"}, {"id_suc", "S1"}},
                         QJsonObject{{"iu", " NULL "}, {"client", "Sans clé"}, {"id_suc", "S1"}}});
    EXPECT_EQ(attendre(RefsPullService::instance().pull()), 1);
    EXPECT_EQ(bdd().rawQuery("SELECT client FROM clients WHERE iu = 'C1'").value(0).value("client").toString(), "Local");
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM clients WHERE iu = 'C2'").value(0).value("etat").toString(), "ok");
    EXPECT_EQ(RefsPullService::instance().dernierResume(), "réception références : 1 clients");
    // Within 60 s nothing is asked again.
    serveur().oublierRequetes();
    EXPECT_EQ(attendre(RefsPullService::instance().pull()), 0);
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_refs_sync.php").isEmpty());
}

TEST_F(PullTest, ServerSheetsAndAlignmentTakeTheServersQuantity)
{
    bdd().insert("produits", {{"produit", "Savon"}, {"barcode", "123"}, {"qte", 4}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"etat", "ok"}});
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", "P1"}, {"barcode", 123}, {"qte", 9}, {"status", "0"}, {"id_suc", "S1"}},
                         QJsonObject{{"iu", "P2"}, {"barcode", "456"}, {"qte", 1}, {"status", "1"}, {"id_suc", "S1"}}});
    const auto fiches = attendre(JournalPullService::instance().fichesServeur());
    ASSERT_TRUE(fiches.has_value());
    EXPECT_EQ(fiches->keys(), QStringList{"123"});
    EXPECT_EQ(attendre(JournalPullService::instance().alignerSurServeur({"123", "456"}, *fiches)), 1);
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits").value(0).value("qte").toDouble(), 9);
}

TEST_F(PullTest, ARefillOfATableWithoutKeyKeepsTheRowsWaitingForUpload)
{
    bdd().db().exec("CREATE TABLE sans_cle (id INTEGER PRIMARY KEY, idm TEXT, etat TEXT, libelle TEXT)");
    bdd().db().exec("INSERT INTO sans_cle (idm, etat, libelle) VALUES ('M1', 'no', 'local'), ('M1', 'ok', 'envoyé'), ('M2', 'ok', 'autre')");
    FusionLignes f(bdd().db(), "sans_cle");
    EXPECT_EQ(f.supprimerSaufEnAttente("idm = ?", {"M1"}), 1);
    EXPECT_EQ(lignes("sans_cle"), 2);
    EXPECT_EQ(bdd().rawQuery("SELECT libelle FROM sans_cle WHERE idm = 'M1'").value(0).value("libelle").toString(), "local");
}

TEST_F(PullTest, AnInterruptedImportResumesAtItsFirstStepThatFailed)
{
    DashboardImportService import;
    QStringList etapes;
    const auto suivre = [&](int n, int total, const QString& libelle) { etapes << QStringLiteral("%1/%2 %3").arg(n).arg(total).arg(libelle); };
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_ventes", {demo::Panne::Type::StatutErreur});
    EXPECT_FALSE(attendre(import.importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), suivre, {})));
    ASSERT_EQ(etapes.size(), 19);
    EXPECT_EQ(etapes.mid(0, 4), (QStringList{"1/19 Catégories", "2/19 Produits", "3/19 Entrées stock", "4/19 Ventes"}));
    EXPECT_EQ(etapes.last(), "19/19 Recalage du stock");
    EXPECT_EQ(prefs().getInt(DashboardImportService::cleReprise("M1", QDate(2026, 1, 1), QDate(2026, 12, 31))).value_or(-1), 3);
    etapes.clear();
    serveur().oublierRequetes();
    EXPECT_TRUE(attendre(import.importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), suivre, {})));
    EXPECT_EQ(etapes.value(0), "4/19 Ventes");
    for (const auto& r : serveur().requetesVers("/zolt/mob/api_dashboard_import.php")) EXPECT_NE(r.champ("action"), "get_produits");
    EXPECT_FALSE(prefs().contient(DashboardImportService::cleReprise("M1", QDate(2026, 1, 1), QDate(2026, 12, 31))));
}

// A download's merge looks its rows up through the indexes the schema made for them: it makes no
// index of its own, which would walk every sale and movement of the file on the thread that merges.
TEST_F(PullTest, TheMergeFindsItsRowsThroughTheSchemasIndexesAndMakesNone)
{
    const auto indexDeFusion = [] { return bdd().rawQuery("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_fusion_%'").size(); };
    const qsizetype avant = indexDeFusion();
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", "P1"}, {"barcode", "123"}, {"produit", "Savon"}, {"qte", 10}, {"pv", 50}, {"status", "0"}, {"id_suc", "S1"}}});
    demo::stockerLignes(serveur(), "ventes", "M1", {venteServeur("V1", "123", 2)});
    demo::stockerLignes(serveur(), "entre_sorties", "M1",
                        {QJsonObject{{"iu", "E1"}, {"barcode", "123"}, {"qte", 3}, {"operation", "Entrée"}, {"status", "0"}, {"id_suc", "S1"},
                                     {"date_operation", "2026-12-01"}}});
    attendre(JournalPullService::instance().pullDelta(true));
    ASSERT_EQ(lignes("ventes"), 1);
    ASSERT_EQ(lignes("entre_sorties"), 1);
    EXPECT_EQ(indexDeFusion(), avant);
}

// A write of the server's store cut part-way (a row it cannot store) leaves nothing of its rows,
// their change numbers with them: the next row stored takes a number no other row has, and a device
// that downloaded meanwhile receives it.
TEST_F(PullTest, AStoreWriteCutPartWayGivesNoNumberTwice)
{
    // Two product rows of the code, as a store an earlier server wrote may hold them (the server now
    // keeps one per code and branch: a second one sent under the code is the first): each sale line
    // moves both figures, each with a number of its own.
    zolt::SqliteDb& magasin = serveur().stockage();
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", "P1"}, {"barcode", "123"}, {"produit", "Savon"}, {"qte", 10}, {"status", "0"}, {"id_suc", "S1"}},
                         QJsonObject{{"iu", "P1-BIS"}, {"barcode", "124"}, {"produit", "Savon"}, {"qte", 10}, {"status", "0"}, {"id_suc", "S1"}}});
    ASSERT_EQ(magasin.execute("UPDATE sync_lignes SET barcode = '123', donnees = json_set(donnees, '$.barcode', '123') "
                              "WHERE tbl = 'produits' AND iu = 'P1-BIS'"),
              1);
    const auto vente = [this](const QString& iu) {
        QJsonObject o = venteServeur(iu, "123", 1);
        o.insert("nature", "Produit");
        return o;
    };
    demo::stockerLignes(serveur(), "ventes", "M1", {vente("V1"), vente("V2")});
    magasin.exec("CREATE TEMP TRIGGER zolt_panne_magasin BEFORE INSERT ON sync_lignes WHEN NEW.iu = 'V4' BEGIN SELECT RAISE(ABORT, 'panne'); END");
    EXPECT_ANY_THROW(demo::stockerLignes(serveur(), "ventes", "M1", {vente("V3"), vente("V4")}));
    magasin.exec("DROP TRIGGER zolt_panne_magasin");
    attendre(JournalPullService::instance().pullDelta(true));
    EXPECT_EQ(lignes("ventes"), 2);

    demo::stockerLignes(serveur(), "ventes", "M1", {vente("V5")});
    EXPECT_EQ(magasin.scalaire("SELECT COUNT(*) - COUNT(DISTINCT num) FROM sync_lignes").toInt(), 0);
    attendre(JournalPullService::instance().pullDelta(true));
    QStringList cles;
    for (const auto& l : bdd().rawQuery("SELECT iu FROM ventes ORDER BY iu")) cles << l.value("iu").toString();
    EXPECT_EQ(cles, (QStringList{"V1", "V2", "V5"}));
    for (const char* p : {"P1", "P1-BIS"}) EXPECT_DOUBLE_EQ(figureStockee(p), 7) << p;
}

// A row received after the product's figure: counted in it when the server numbered it at or before
// the position the figure came with, on top of it when after, or when the server gave no number
// (nothing typed is lost); a row held here and changed in place (deleted) the same way.
TEST_F(PullTest, AReceivedRowCountsInTheFigureUpToItsPositionAndOnTopAfter)
{
    struct Cas {
        const char* nom;
        bool tenue;                       // the entry of 2 is held before the figure, then received deleted
        std::optional<qint64> numero;     // the server's number of what is received after the figure
        double attendu;
    };
    const Cas cas[] = {
        {"entrée numérotée avant la position", false, 40, 10}, {"entrée à la position", false, 50, 10},
        {"entrée après la position", false, 51, 12},           {"entrée sans numéro", false, std::nullopt, 12},
        {"suppression comptée", true, 45, 10},                 {"suppression après la position", true, 55, 8},
    };
    SqliteDb& db = bdd().db();
    int i = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString bc = QStringLiteral("90%1").arg(++i);
        QVariantMap entree{{"iu", "E" + bc}, {"barcode", bc}, {"qte", 2}, {"operation", "Entree"}, {"status", "0"}, {"date_operation", "2026-12-01"}};
        if (c.tenue) {
            entree.insert("_num", 30);
            JournalPullService::appliquerJournal(db, "entre_sorties", {entree}, "M1", "S1");
            entree.insert("status", "1");
        }
        QList<StockService::FigureRecue> figures;
        JournalPullService::appliquerProduits(db, {QVariantMap{{"iu", "P" + bc}, {"barcode", bc}, {"produit", "Sel"}, {"qte", 10}, {"status", "0"},
                                                                 {"nature", "Produit"}, {"_num", 50}}},
                                              "M1", "S1", false, &figures);
        bdd().transaction([&](Transaction& t) { StockService::poserReportsRecus(t.db(), "S1", "M1", figures); });
        if (c.numero)
            entree.insert("_num", *c.numero);
        else
            entree.remove("_num");
        bdd().transaction([&](Transaction& t) { JournalPullService::appliquerJournal(t.db(), "entre_sorties", {entree}, "M1", "S1"); });
        EXPECT_DOUBLE_EQ(db.scalaire("SELECT qte FROM produits WHERE barcode = ?", {bc}).toDouble(), c.attendu);
        EXPECT_DOUBLE_EQ(StockService::sommeJournal(db, bc, "S1", "M1", false), c.attendu);
    }
}

// A product received with its sender's opening stock (4) beside the server's figure (10), an entry
// of 2 the server counts already held here: a figure given at a position is the product's account,
// whatever opening stock came with it; only a figure given without a position leaves the stock to
// that opening stock and the rows held here.
TEST_F(PullTest, AFigureAtAPositionStandsOverTheOpeningStockItCameWith)
{
    struct Cas {
        const char* nom;
        std::optional<qint64> position;
        double attendu;
    };
    const Cas cas[] = {{"chiffre à une position", 50, 10}, {"chiffre sans position", std::nullopt, 6}};
    SqliteDb& db = bdd().db();
    int i = 0;
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString bc = QStringLiteral("95%1").arg(++i);
        JournalPullService::appliquerJournal(db, "entre_sorties",
                                             {QVariantMap{{"iu", "E" + bc}, {"barcode", bc}, {"qte", 2}, {"operation", "Entree"}, {"status", "0"},
                                                          {"date_operation", "2026-12-01"}, {"_num", 30}}},
                                             "M1", "S1");
        QVariantMap produit{{"iu", "P" + bc}, {"barcode", bc}, {"produit", "Sel"}, {"qte", 10}, {"status", "0"}, {"nature", "Produit"}, {"_base", 4}};
        if (c.position) produit.insert("_num", *c.position);
        QList<StockService::FigureRecue> figures;
        JournalPullService::appliquerProduits(db, {produit}, "M1", "S1", false, &figures);
        bdd().transaction([&](Transaction& t) { StockService::poserReportsRecus(t.db(), "S1", "M1", figures); });
        EXPECT_DOUBLE_EQ(db.scalaire("SELECT qte FROM produits WHERE barcode = ?", {bc}).toDouble(), c.attendu);
        EXPECT_DOUBLE_EQ(StockService::sommeJournal(db, bc, "S1", "M1", false), c.attendu);
    }
}

// The server's figure (18) counts an entry of 20 held here and a sale of 2 not received yet: the
// balance laid from it is negative until that sale comes, and neither the rebuild nor the start's
// repair of negative balances takes it for a fault; the sale, numbered before the figure's
// position, is absorbed when it comes.
TEST_F(PullTest, ABalanceLaidFromAFigureStaysNegativeUntilTheRowsItCountsArrive)
{
    SqliteDb& db = bdd().db();
    const QString bc = "960";
    JournalPullService::appliquerJournal(db, "entre_sorties",
                                         {QVariantMap{{"iu", "E960"}, {"barcode", bc}, {"qte", 20}, {"operation", "Entree"}, {"status", "0"},
                                                      {"date_operation", "2026-12-01"}, {"_num", 30}}},
                                         "M1", "S1");
    QList<StockService::FigureRecue> figures;
    JournalPullService::appliquerProduits(db, {QVariantMap{{"iu", "P960"}, {"barcode", bc}, {"produit", "Sel"}, {"qte", 18}, {"status", "0"},
                                                             {"nature", "Produit"}, {"_num", 50}}},
                                          "M1", "S1", false, &figures);
    bdd().transaction([&](Transaction& t) { StockService::poserReportsRecus(t.db(), "S1", "M1", figures); });
    const auto stock = [&] { return db.scalaire("SELECT qte FROM produits WHERE barcode = ?", {bc}).toDouble(); };
    EXPECT_DOUBLE_EQ(stock(), 18);
    EXPECT_TRUE(StockService::autoGuerison(db, "M1", "S1").execute);
    EXPECT_DOUBLE_EQ(stock(), 18);
    QVariantMap vente{{"iu", "V960"}, {"barcode", bc}, {"qte", 2}, {"pv", 3}, {"produit", "Sel"}, {"nature", "Produit"}, {"status", "0"},
                      {"date_operation", "2026-12-01"}, {"_num", 40}};
    bdd().transaction([&](Transaction& t) { JournalPullService::appliquerJournal(t.db(), "ventes", {vente}, "M1", "S1"); });
    EXPECT_DOUBLE_EQ(stock(), 18);
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(db, bc, "S1", "M1", false), 18);
}

// A product new to the server starts from the opening stock its sender holds for it and the rows of
// its code the server stored before it; one sent without an opening stock, from the quantity sent;
// from then on, only the rows stored move it.
TEST_F(PullTest, AProductNewToTheServerStartsFromItsSendersOpeningStockAndTheRowsBeforeIt)
{
    QJsonObject vente = venteServeur("V1", "777", 2);
    vente.insert("nature", "Produit");
    demo::stockerLignes(serveur(), "ventes", "M1", {vente});
    const auto produit = [](const QString& iu, const QString& bc, double qte, std::optional<double> base) {
        QJsonObject o{{"iu", iu}, {"barcode", bc}, {"produit", "Savon"}, {"qte", qte}, {"status", "0"}, {"id_suc", "S1"}};
        if (base) o.insert("_base", *base);
        return o;
    };
    demo::stockerLignes(serveur(), "produits", "M1", {produit("P777", "777", 99, 10.0), produit("P778", "778", 12, std::nullopt)});
    EXPECT_DOUBLE_EQ(figureStockee("P777"), 8);
    EXPECT_DOUBLE_EQ(figureStockee("P778"), 12);
    // Sent again by its device with another quantity and opening stock, a product keeps the
    // server's figure and the opening stock it came with; one the server held without any keeps none.
    demo::stockerLignes(serveur(), "produits", "M1", {produit("P777", "777", 50, 30.0), produit("P778", "778", 40, 25.0)});
    EXPECT_DOUBLE_EQ(figureStockee("P777"), 8);
    EXPECT_DOUBLE_EQ(demo::ligneStockee(serveur(), "produits", "M1", "P777").value_or(QJsonObject()).value("_base").toDouble(), 10);
    EXPECT_DOUBLE_EQ(figureStockee("P778"), 12);
    EXPECT_FALSE(demo::ligneStockee(serveur(), "produits", "M1", "P778").value_or(QJsonObject{{"_base", 0}}).contains("_base"));
    vente.insert("iu", "V2");
    demo::stockerLignes(serveur(), "ventes", "M1", {vente});
    EXPECT_DOUBLE_EQ(figureStockee("P777"), 6);
}
