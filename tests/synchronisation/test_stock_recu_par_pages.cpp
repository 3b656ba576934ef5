// A product made on one device and received by another through the journal's pages ends at the
// sender's stock, however the pages cut its movements and whether an upload was cut and sent
// again: device B makes the product and its movements through the stock engine's writers and
// sends them with its background upload; device C downloads the journal by pages of the demo
// server, pulling between B's passes where the case says so. C's stock is B's and equals its own
// journal (the kept totals, the stock included, equal their rows).
#include "appareils_de_test.h"
#include "catalogue/import_produits_service.h"
#include "services/dashboard_import_service.h"
#include "services/mirror_service.h"
#include "outils_sync.h"
#include "services/journal_pull_service.h"
#include "services/stock_service.h"
#include <optional>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace {

struct CasPages {
    const char* nom;
    int taillePage;          // rows per stream and page of the server's journal
    double quantiteAvant;    // the product's cached quantity before any movement (an older stock)
    int entrees;             // entries of 1 made on B
    std::optional<demo::Panne> coupure;   // played on B's upload of its movements
};
void PrintTo(const CasPages& c, std::ostream* os) { *os << c.nom; }

demo::Panne panne(demo::Panne::Type type, int fois, int nombre = 0)
{
    demo::Panne p{type};
    p.fois = fois;
    p.nombre = nombre;
    return p;
}

const CasPages casPages[] = {
    {"deux pages de 500", 500, 0, 600, {}},
    {"une page de 599, la dernière entrée seule", 599, 0, 600, {}},
    {"une page juste pleine", 600, 0, 600, {}},
    {"une page", 601, 0, 600, {}},
    {"pages de 7, plusieurs réceptions", 7, 0, 600, {}},
    {"pages de 250, stock d'avant le journal", 250, 10, 600, {}},
    {"stock d'avant le journal, sans mouvement", 250, 7, 0, {}},
    // The network layer sends a request again by itself once after a cut: twice.
    {"envoi des entrées coupé avant stockage", 500, 0, 10, panne(demo::Panne::Type::CouperAvant, 2)},
    {"envoi des entrées coupé après stockage, renvoyé", 4, 0, 10, panne(demo::Panne::Type::CouperApres, 2)},
    {"envoi des entrées acquitté en partie", 3, 5, 10, panne(demo::Panne::Type::AckPartiel, 1, 4)},
};

class StockRecuParPages : public ZoltTest {
protected:
    std::unique_ptr<AppareilsDeTest> appareils;
    void SetUp() override
    {
        ZoltTest::SetUp();
        appareils = std::make_unique<AppareilsDeTest>(dossier());
        AutoSyncService::instance().setDelaiEnvoi(2000);
        Horloge::fixer(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    }
    void TearDown() override
    {
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    void sur(const QString& appareil)
    {
        if (appareils->courant() == appareil) return;
        const QDateTime instant = Horloge::maintenant();
        const bool nouveau = appareils->passerA(appareil);
        ouvrirBase();
        if (nouveau) {
            prefs().setString("idm", "M1");
            prefs().setString("idsuc", "S1");
            prefs().setString("internet_only", "non");
        }
        AutoSyncService::instance().setDelaiEnvoi(2000);
        // A device's services start afresh, its clock with them: the clock as it stood.
        Horloge::fixer(instant);
    }
    // A product of the branch as the catalogue leaves it, waiting for its upload.
    static void produit(const QString& bc, double qte)
    {
        bdd().insert("produits", {{"produit", "Savon " + bc}, {"barcode", bc}, {"qte", qte}, {"pa", 1}, {"pv", 2}, {"idm", "M1"}, {"id_suc", "S1"},
                                  {"status", "0"}, {"nature", "Produit"}, {"iu", "PR" + bc}});
    }
    // A stock write as every writer makes it: the opening balance, the row, the recompute, in one
    // transaction.
    static void ecrire(const QString& bc, const QString& table, const QVariantMap& ligne)
    {
        bdd().transaction([&](Transaction& t) {
            StockService::ensureReportInitial(t, bc, "S1", "M1");
            t.insert(table, ligne);
            StockService::recomputeProduit(t, bc, "S1", "M1");
        });
    }
    static void entree(const QString& bc, double q, const QString& iu)
    {
        ecrire(bc, "entre_sorties", {{"produit", "Savon " + bc}, {"barcode", bc}, {"qte", q}, {"operation", "Entree"}, {"status", "0"}, {"idm", "M1"},
                                     {"id_suc", "S1"}, {"iu", iu}, {"num", iu}, {"date_operation", aujourdhui()}, {"pa", 1}, {"pv", 2}});
    }
    static void vente(const QString& bc, double q, const QString& iu)
    {
        ecrire(bc, "ventes", {{"produit", "Savon " + bc}, {"barcode", bc}, {"qte", q}, {"pv", 2}, {"tot_pv", 2 * q}, {"nature", "Produit"},
                              {"status", "0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", iu}, {"date_operation", aujourdhui()}});
    }
    // Rows are dated with the day, as the screens date them.
    static QString aujourdhui() { return Horloge::maintenant().date().toString(QStringLiteral("yyyy-MM-dd")); }
    static std::optional<double> stock(const QString& bc)
    {
        const Lignes l = bdd().db().query("SELECT qte FROM produits WHERE idm = 'M1' AND id_suc = 'S1' AND barcode = ?", {bc});
        if (l.isEmpty()) return std::nullopt;
        return l.first().value("qte").toDouble();
    }
    // The product's journal as the engine sums it.
    static double journal(const QString& bc) { return StockService::sommeJournal(bdd().db(), bc, "S1", "M1", false); }
    // The background upload pass, run to its end.
    void passe() { attendre(AutoSyncService::instance().syncNow(true, true)); }
    // The background download, called again while a call ends on its page limit.
    void recevoir()
    {
        for (int i = 0; i < 200; ++i) {
            attendre(JournalPullService::instance().pullDelta(true));
            if (!JournalPullService::instance().dernierResume().contains(QStringLiteral("· 8 pages"))) return;
        }
        ADD_FAILURE() << "la réception ne finit pas";
    }
    // The stock device `appareil` holds once it has downloaded by pages of `taille` rows.
    std::optional<double> recuSur(const QString& appareil, int taille, const QString& bc)
    {
        demo::definirTaillePage(serveur(), taille);
        sur(appareil);
        recevoir();
        return stock(bc);
    }
    static QString ecartsDesTotaux()
    {
        QStringList r;
        for (const auto& e : totaux::ecarts(bdd().db())) r << QStringLiteral("%1 [%2] : %3 tenu, %4 compté").arg(e.total, e.cle).arg(e.tenu).arg(e.frais);
        return r.join(QStringLiteral(" | "));
    }
    static int mouvements(const QString& bc)
    {
        return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = ? AND operation <> 'Report initial'", {bc}).toInt();
    }
};

class StockRecuParPagesCas : public StockRecuParPages, public ::testing::WithParamInterface<CasPages> {};

TEST_P(StockRecuParPagesCas, LeProduitRecuFinitAuStockDeLExpediteur)
{
    const CasPages& c = GetParam();
    const QString bc = QStringLiteral("6001234");
    demo::definirTaillePage(serveur(), c.taillePage);

    sur("B");
    produit(bc, c.quantiteAvant);
    for (int i = 0; i < c.entrees; ++i) entree(bc, 1, QStringLiteral("E%1").arg(i));
    if (c.coupure) {
        demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_entrees", *c.coupure);
        passe();
        // C downloads what the cut upload left on the server, then B sends again.
        sur("C");
        recevoir();
        EXPECT_EQ(ecartsDesTotaux(), QString());
        sur("B");
        patienter(50);
    }
    passe();
    passe();
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt(), 0) << "B n'a pas tout envoyé";
    const std::optional<double> stockB = stock(bc);
    ASSERT_TRUE(stockB);
    EXPECT_DOUBLE_EQ(*stockB, c.quantiteAvant + c.entrees);

    sur("C");
    recevoir();
    EXPECT_EQ(stock(bc), stockB);
    EXPECT_DOUBLE_EQ(journal(bc), *stockB);
    EXPECT_EQ(mouvements(bc), c.entrees) << "chaque mouvement une fois";
    EXPECT_EQ(ecartsDesTotaux(), QString());

    // Received again from the start: nothing moves.
    prefs().remove(JournalPullService::cleDelta("M1", "S1"));
    recevoir();
    EXPECT_EQ(stock(bc), stockB);
    EXPECT_EQ(mouvements(bc), c.entrees);
}

INSTANTIATE_TEST_SUITE_P(Coupures, StockRecuParPagesCas, ::testing::ValuesIn(casPages),
                         [](const ::testing::TestParamInfo<CasPages>& i) { return std::to_string(i.index); });

// Three devices: B makes the product, C receives it in pages and sells some, D receives all of it
// in other pages, B receives C's sale: all three hold one stock, each its own journal's.
TEST_F(StockRecuParPages, TroisAppareilsFinissentAuMemeStock)
{
    const QString bc = QStringLiteral("6009876");
    sur("B");
    produit(bc, 12);
    // Its older stock enters the journal at its first movement; the others come the next day.
    entree(bc, 1, "E0");
    Horloge::fixer(Horloge::maintenant().addDays(1));
    for (int i = 1; i < 600; ++i) entree(bc, 1, QStringLiteral("E%1").arg(i));
    vente(bc, 3, "VB1");
    passe();

    EXPECT_EQ(recuSur("C", 250, bc), std::optional<double>(609));
    vente(bc, 5, "VC1");
    passe();
    EXPECT_EQ(recuSur("D", 97, bc), std::optional<double>(604));
    EXPECT_EQ(ecartsDesTotaux(), QString());

    for (const char* a : {"B", "C", "D"}) {
        SCOPED_TRACE(a);
        sur(a);
        recevoir();
        EXPECT_EQ(stock(bc), std::optional<double>(604));
        EXPECT_DOUBLE_EQ(journal(bc), 604);
        EXPECT_EQ(ecartsDesTotaux(), QString());
        // The next start's repair keeps each opening stock, the received ones included.
        EXPECT_TRUE(StockService::autoGuerison(bdd().db(), "M1", "S1").execute);
        EXPECT_EQ(stock(bc), std::optional<double>(604));
    }
}
}

namespace {
// A device's products imported from a sheet (each with its sheet's quantity, an entry waiting to
// go up), then its online mode's copy of the server's products and of the journal's last days,
// before those entries went up: the products that did not reach the server keep their stock, and
// those that did come back as the server holds them, copied back: no stock moves, at the first
// copy, the next ones, or a start.
class ImportPuisCopieEnLigne : public StockRecuParPages, public ::testing::WithParamInterface<bool> {};

TEST_P(ImportPuisCopieEnLigne, LaCopieNeChangeAucunStockDeLaFeuille)
{
    const bool produitsEnvoyes = GetParam();
    sur("B");
    SpreadsheetReader::Table t;
    for (int i = 0; i < 40; ++i)
        t << QStringList{QStringLiteral("Article %1").arg(i), "10", "12", QString::number(1 + i % 5), "Rayon", "2", "", "Produit",
                         QStringLiteral("61%1").arg(i, 8, 10, QLatin1Char('0')), "USD"};
    ProduitsExcelService service(bdd());
    ASSERT_EQ(attendre(service.importer(ProduitsExcelService::parser(t), {})).imported, 40);
    const auto feuille = [] {
        return bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE idm = 'M1' AND qte <> CAST(substr(barcode, 3) AS INTEGER) % 5 + 1").toInt();
    };
    ASSERT_EQ(feuille(), 0);
    if (produitsEnvoyes) {
        // The products went up with their quantities; their entries did not.
        demo::Panne p{demo::Panne::Type::CouperAvant};
        p.fois = 1000;
        demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_entrees", p);
        passe();
        ASSERT_EQ(demo::nombreEnregistrements(serveur(), "produits", "M1"), 40);
        ASSERT_EQ(demo::nombreEnregistrements(serveur(), "entre_sorties", "M1"), 0);
    }
    prefs().setString("internet_only", "oui");
    for (int copie = 0; copie < 3; ++copie) {
        SCOPED_TRACE(copie);
        prefs().remove("mirror_last_ms");
        if (copie == 1) prefs().remove(MirrorService::cleMaj("M1", "S1"));
        attendre(MirrorService::instance().importSilencieux());
        EXPECT_EQ(feuille(), 0);
        EXPECT_EQ(ecartsDesTotaux(), QString());
    }
    EXPECT_TRUE(StockService::autoGuerison(bdd().db(), "M1", "S1").execute);
    EXPECT_EQ(feuille(), 0);
}

INSTANTIATE_TEST_SUITE_P(Envoi, ImportPuisCopieEnLigne, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? std::string("produits_envoyes") : std::string("rien_envoye"); });

// A second device takes the server's data by the dashboard's import (the first sign-in's, then
// « Importer » again, after the first device sold and received more): its stocks are the first
// device's at each import, a second import changes none, and the two devices show the same stocks
// after their passes and their starts.
TEST_F(StockRecuParPages, DeuxAppareilsDontLUnImporteDeuxFoisMontrentLesMemesStocks)
{
    sur("A");
    produit("6001", 0);
    entree("6001", 20, "A-E1");
    produit("6002", 12);
    vente("6002", 7, "A-V1");
    passe();

    const auto importer = [this] {
        DashboardImportService import;
        EXPECT_TRUE(attendre(import.importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, QStringLiteral("BOUTIQUE"))));
    };
    const auto stocks = [] { return std::make_pair(stock("6001").value_or(-1), stock("6002").value_or(-1)); };
    const auto produits = [] {
        QStringList l;
        for (const auto& p : bdd().db().query("SELECT id, barcode, iu FROM produits ORDER BY id"))
            l << p.value("id").toString() + ':' + p.value("barcode").toString() + ':' + p.value("iu").toString();
        return l;
    };
    sur("B");
    importer();
    EXPECT_EQ(stocks(), std::make_pair(20.0, 5.0));
    EXPECT_DOUBLE_EQ(journal("6001"), 20);
    // The products keep their keys, and the second import their rows.
    const QStringList rangees = produits();
    EXPECT_EQ(rangees.size(), 2);
    EXPECT_EQ(rangees.filter(":PR600").size(), 2) << rangees.join(' ').toStdString();
    importer();
    EXPECT_EQ(stocks(), std::make_pair(20.0, 5.0));
    EXPECT_EQ(produits(), rangees);
    EXPECT_EQ(ecartsDesTotaux(), QString());

    sur("A");
    vente("6001", 2, "A-V2");
    entree("6002", 3, "A-E2");
    passe();
    sur("B");
    importer();
    EXPECT_EQ(stocks(), std::make_pair(18.0, 8.0));
    EXPECT_TRUE(StockService::autoGuerison(bdd().db(), "M1", "S1").execute);
    recevoir();
    EXPECT_EQ(stocks(), std::make_pair(18.0, 8.0));
    EXPECT_EQ(ecartsDesTotaux(), QString());
    passe();

    sur("A");
    recevoir();
    EXPECT_TRUE(StockService::autoGuerison(bdd().db(), "M1", "S1").execute);
    EXPECT_EQ(stocks(), std::make_pair(18.0, 8.0));
}
}

namespace {
// A device that worked online holds the server's products and the journal's last days only; back
// in local mode it downloads the rest of the journal: the older rows the server's figures already
// counted leave every stock as it was, and the rows made afterwards count on top.
TEST_F(StockRecuParPages, RetourAuModeLocalApresLeModeEnLigne)
{
    sur("B");
    const auto ligne = [](const QString& bc, double q, const QString& jour, const QString& iu) {
        return QJsonObject{{"produit", "Savon " + bc}, {"barcode", bc}, {"qte", q}, {"operation", "Entree"}, {"status", "0"}, {"idm", "M1"},
                           {"id_suc", "S1"}, {"iu", iu}, {"num", iu}, {"date_operation", jour}, {"pa", 1}, {"pv", 2}};
    };
    const QDate jour = Horloge::maintenant().date();
    const auto date = [&jour](int jours) { return jour.addDays(-jours).toString("yyyy-MM-dd"); };
    // The server's figure counts both entries of each product; one is a month old.
    demo::stockerLignes(serveur(), "entre_sorties", "M1",
                        {ligne("7001", 10, date(30), "S-E1"), ligne("7001", 20, date(2), "S-E2"), ligne("7002", 4, date(40), "S-E3")});
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"produit", "Savon 7001"}, {"barcode", "7001"}, {"qte", 30}, {"pa", 1}, {"pv", 2}, {"idm", "M1"}, {"id_suc", "S1"},
                                     {"status", "0"}, {"nature", "Produit"}, {"iu", "PR7001"}},
                         QJsonObject{{"produit", "Savon 7002"}, {"barcode", "7002"}, {"qte", 4}, {"pa", 1}, {"pv", 2}, {"idm", "M1"}, {"id_suc", "S1"},
                                     {"status", "0"}, {"nature", "Produit"}, {"iu", "PR7002"}}});
    prefs().setString("internet_only", "oui");
    attendre(MirrorService::instance().importSilencieux());
    EXPECT_EQ(stock("7001"), std::optional<double>(30));
    EXPECT_EQ(stock("7002"), std::optional<double>(4));
    EXPECT_EQ(mouvements("7001"), 1) << "la copie ne tient que les derniers jours";

    prefs().setString("internet_only", "non");
    // Meanwhile another device sold nothing but received a delivery of 5, made after the copy.
    demo::stockerLignes(serveur(), "entre_sorties", "M1", {ligne("7002", 5, date(0), "S-E4")});
    recevoir();
    EXPECT_EQ(mouvements("7001"), 2);
    EXPECT_EQ(stock("7001"), std::optional<double>(30));
    EXPECT_EQ(stock("7002"), std::optional<double>(9));
    EXPECT_DOUBLE_EQ(journal("7001"), 30);
    EXPECT_TRUE(StockService::autoGuerison(bdd().db(), "M1", "S1").execute);
    EXPECT_EQ(stock("7001"), std::optional<double>(30));
    EXPECT_EQ(stock("7002"), std::optional<double>(9));
    EXPECT_EQ(ecartsDesTotaux(), QString());
}
}
