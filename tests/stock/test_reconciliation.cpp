// The comparison of this device's stock with the server's, the decisions on the gaps it records,
// and the synchronisation pass that runs it while a comparison is asked for.
#include "outils_stock_tests.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/ecriture_par_lots.h"
#include "services/journal_pull_service.h"
#include "services/stock_reconciliation_service.h"
#include "services/stock_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zolt::test {
namespace {

class ReconciliationTest : public AvecStock {
protected:
    using Service = StockReconciliationService;

    // A product sheet on the server, as another device of the branch would have sent it.
    void ficheServeur(const QString& barcode, double qte, const QString& nom = {})
    {
        demo::stockerLignes(serveur(), "produits", idm,
                            {QJsonObject{{"iu", "SRV-" + barcode}, {"barcode", barcode}, {"produit", nom.isEmpty() ? "P " + barcode : nom},
                                         {"qte", qte}, {"pa", 2}, {"pv", 3}, {"status", "0"}, {"id_suc", idsuc}, {"nature", "Produit"}}});
    }
    Lignes ecarts()
    {
        Service::_assurerTable(bdd().db());
        return bdd().rawQuery("SELECT * FROM stock_ecarts ORDER BY barcode");
    }
    QStringList codesEcarts()
    {
        QStringList l;
        for (const auto& e : ecarts()) l << e.value("barcode").toString();
        return l;
    }
    void ecart(const QString& barcode, double local, double serveurQte)
    {
        Service::_assurerTable(bdd().db());
        bdd().rawUpdate("INSERT INTO stock_ecarts (idm, id_suc, barcode, produit, local, serveur) VALUES (?, ?, ?, ?, ?, ?)",
                        {idm, idsuc, barcode, "P " + barcode, local, serveurQte});
    }
    Lignes mouvementsDe(const QString& barcode, const QString& operation)
    {
        return bdd().rawQuery("SELECT * FROM entre_sorties WHERE barcode = ? AND operation = ? AND CAST(status AS TEXT) = '0'",
                              {barcode, operation});
    }
};

TEST_F(ReconciliationTest, AComparisonRecordsOnlyTheStockedProductsThatDifferFromTheirServerSheet)
{
    produit("Savon", "A1", 12);
    ficheServeur("A1", 10);
    produit("Sucre", "A2", 5);
    ficheServeur("A2", 5.00005);   // under the ten-thousandth: equal
    produit("Sel", "A3", 4);        // no sheet on the server
    produit("Coupe", "A4", 1, "Service");
    ficheServeur("A4", 9);
    produit("Sans nature", "A5", 1, QVariant());
    ficheServeur("A5", 9);
    ficheServeur("A6", 3);          // a sheet this device lacks: the journal completion brings it as is
    mouvement("A2", "Entree", 5);   // a live movement: the bulk recompute keeps 5

    ASSERT_TRUE(attendre(Service::reconcilier()));
    EXPECT_EQ(codesEcarts(), QStringList{"A1"});
    const auto e = ecarts().value(0);
    EXPECT_DOUBLE_EQ(e.value("local").toDouble(), 12);
    EXPECT_DOUBLE_EQ(e.value("serveur").toDouble(), 10);
    EXPECT_EQ(e.value("produit").toString(), "Savon");
    EXPECT_EQ(e.value("date_calcul").toString(), "2026-12-15");
    EXPECT_EQ(Service::instance().ecarts(), 1);
    EXPECT_TRUE(Service::dernierResume().startsWith("réconciliation : ")) << Service::dernierResume().toStdString();
    EXPECT_TRUE(Service::dernierResume().endsWith(", 1 écart(s) à décider")) << Service::dernierResume().toStdString();

    // A new comparison replaces the gaps of the branch: once the device's quantity is kept and its
    // correction has reached the server, whose figure it moves, the gap is gone.
    EXPECT_EQ(Service::garderLocal({"A1"}), 1);
    QList<QJsonObject> correction;
    for (const auto& l : mouvementsDe("A1", "Inventaire")) correction << QJsonObject::fromVariantMap(l);
    ASSERT_EQ(correction.size(), 1);
    demo::stockerLignes(serveur(), "entre_sorties", idm, correction);
    ASSERT_TRUE(attendre(Service::reconcilier()));
    EXPECT_TRUE(ecarts().isEmpty());
    EXPECT_EQ(Service::instance().ecarts(), 0);
}

// The stock's recompute of the comparison is written by a worker's batches, slice by slice, not
// on the window's thread: the cache it contradicts is mended there, and a second comparison finds
// nothing more to write.
TEST_F(ReconciliationTest, TheComparisonsRecomputeIsAWorkersBatchesAndASecondComparisonChangesNothing)
{
    produit("Savon", "R1", 12);
    mouvement("R1", "Entree", 5);   // the journal holds 5: the cache of 12 is stale
    ficheServeur("R1", 5);
    produit("Sel", "R2", 4);
    ficheServeur("R2", 7);
    EcritureParLots::fixerUnitesParLot(1);
    struct Retour {
        ~Retour() { EcritureParLots::fixerUnitesParLot(0); }
    } retour;
    const qint64 avant = EcritureParLots::lotsCommisDesTravaux();
    ASSERT_TRUE(attendre(Service::reconcilier()));
    EXPECT_GT(EcritureParLots::lotsCommisDesTravaux(), avant) << "le recalcul n'a pas été écrit par un travail en fond";
    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM produits WHERE barcode = 'R1'").toDouble(), 5);
    EXPECT_EQ(codesEcarts(), QStringList{"R2"});

    const Lignes produits = bdd().rawQuery("SELECT * FROM produits ORDER BY id");
    const Lignes mouvements = bdd().rawQuery("SELECT * FROM entre_sorties ORDER BY id");
    ASSERT_TRUE(attendre(Service::reconcilier()));
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM produits ORDER BY id"), produits);
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM entre_sorties ORDER BY id"), mouvements);
    EXPECT_EQ(codesEcarts(), QStringList{"R2"});
}

// A sheet that names the opening stock the server's figure starts from (as a product's sender gives
// it): where this device's opening stock is another, the product was made here with a stock of its
// own and takes the server's figure before the comparison; where it is the same, what differs is a
// row the two do not share, a gap for the administrator. Nothing of it is sent.
struct CasOuverture {
    const char* nom;
    double ouvertureServeur;
    double attendu;       // this device's stock after the comparison
    bool ecart;
};
void PrintTo(const CasOuverture& c, std::ostream* os) { *os << c.nom; }

class ReconciliationOuverture : public ReconciliationTest, public ::testing::WithParamInterface<CasOuverture> {};

TEST_P(ReconciliationOuverture, AProductMadeHereWithAnotherOpeningStockTakesTheServersFigure)
{
    const CasOuverture c = GetParam();
    // Here: an opening stock of 12 and an entry of 3 the server acknowledged, 15 in all.
    produit("Savon", "O1", 15);
    bdd().rawUpdate("UPDATE entre_sorties SET etat = 'ok' WHERE id = ?", {mouvement("O1", "Entree", 3)});
    StockService::ensureReportInitial(bdd().db(), "O1", idsuc, idm);
    StockService::recomputeProduit(bdd().db(), "O1", idsuc, idm);
    ASSERT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM produits WHERE barcode = 'O1'").toDouble(), 15);
    ASSERT_DOUBLE_EQ(StockService::reportDuProduit(bdd().db(), "O1", idsuc, idm), 12);
    // The server holds the product from its own opening stock and none of those rows.
    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"iu", "SRV-O1"}, {"barcode", "O1"}, {"produit", "Savon"}, {"_base", c.ouvertureServeur}, {"pa", 2},
                                     {"pv", 3}, {"status", "0"}, {"id_suc", idsuc}, {"nature", "Produit"}}});
    const qsizetype envois = serveur().requetes().size();
    ASSERT_TRUE(attendre(Service::reconcilier()));
    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT qte FROM produits WHERE barcode = 'O1'").toDouble(), c.attendu);
    EXPECT_DOUBLE_EQ(StockService::sommeJournal(bdd().db(), "O1", idsuc, idm, false), c.attendu);
    EXPECT_EQ(codesEcarts(), c.ecart ? QStringList{"O1"} : QStringList());
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt(), 0);
    for (qsizetype i = envois; i < serveur().requetes().size(); ++i)
        EXPECT_EQ(serveur().requetes().at(i).chemin, "/zolt/mob/api_dashboard_import.php");
}

INSTANTIATE_TEST_SUITE_P(Ouvertures, ReconciliationOuverture,
                         ::testing::Values(CasOuverture{"autre ouverture", 7, 7, false}, CasOuverture{"meme ouverture", 12, 15, true}),
                         [](const ::testing::TestParamInfo<CasOuverture>& i) { return std::to_string(i.index); });

TEST_F(ReconciliationTest, AComparisonThatCannotRunLeavesTheGapsAsTheyWere)
{
    produit("Savon", "B1", 12);
    ecart("B0", 1, 2);

    // No product sheet on the server.
    EXPECT_FALSE(attendre(Service::reconcilier()));
    EXPECT_EQ(codesEcarts(), QStringList{"B0"});

    // The journal completion gets no usable answer.
    ficheServeur("B1", 10);
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_journal_depuis", {demo::Panne::Type::NonJson});
    EXPECT_FALSE(attendre(Service::reconcilier()));
    EXPECT_EQ(codesEcarts(), QStringList{"B0"});

    // No branch signed in.
    prefs().remove("idsuc");
    EXPECT_FALSE(attendre(Service::reconcilier()));
    prefs().setString("idsuc", idsuc);

    // Online, a comparison counts as done and touches nothing.
    prefs().setString("internet_only", "oui");
    EXPECT_TRUE(attendre(Service::reconcilier()));
    EXPECT_EQ(codesEcarts(), QStringList{"B0"});
    EXPECT_FALSE(Service::comparaisonEnCours());
}

TEST_F(ReconciliationTest, OnlyOneComparisonRunsAtATime)
{
    produit("Savon", "C1", 12);
    ficheServeur("C1", 10);
    demo::Panne lente{demo::Panne::Type::RetenirApres};
    lente.secondes = 1;
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_produits", lente);
    bool premier = false, fini = false;
    executerEnBoucle([](bool& r, bool& f) -> QCoro::Task<> {
        r = co_await StockReconciliationService::reconcilier();
        f = true;
    }(premier, fini), [](std::exception_ptr) {});
    ASSERT_TRUE(Service::comparaisonEnCours());
    EXPECT_FALSE(attendre(Service::reconcilier())) << "a second call while the first runs";
    ASSERT_TRUE(attendreQue([&] { return fini; }));
    EXPECT_TRUE(premier);
    EXPECT_FALSE(Service::comparaisonEnCours());
    EXPECT_EQ(codesEcarts(), QStringList{"C1"});
}

TEST_F(ReconciliationTest, KeepingTheLocalQuantityMovesTheOpeningBalanceAndUploadsATracedCorrection)
{
    struct Cas {
        const char* nom;
        double local, serveur;
        double reportAvant, reportApres;
    };
    // The product's cache and its opening balance hold `local`; the server holds `serveur`.
    const std::vector<Cas> cas = {{"local au-dessus", 12, 10, 12, 10}, {"local en dessous", 8, 10, 8, 10}};
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString bc = QString("D%1").arg(++n);
        const qint64 p = produit("Produit " + bc, bc, c.local);
        ASSERT_TRUE(StockService::ensureReportInitial(bdd().db(), bc, idsuc, idm));
        ecart(bc, c.local, c.serveur);

        EXPECT_EQ(Service::garderLocal({bc}), 1);
        const auto reports = mouvementsDe(bc, "Report initial");
        ASSERT_EQ(reports.size(), 1);
        EXPECT_DOUBLE_EQ(reports[0].value("qte").toDouble(), c.reportApres);
        const auto correction = mouvementsDe(bc, "Inventaire");
        ASSERT_EQ(correction.size(), 1);
        const auto& m = correction[0];
        EXPECT_DOUBLE_EQ(m.value("qte").toDouble(), c.local - c.serveur);
        EXPECT_EQ(m.value("etat").toString(), "no");
        EXPECT_EQ(m.value("user").toString(), "Kasa Mbuyi");
        EXPECT_EQ(m.value("id_user").toString(), "kasa@boutique.cd");
        EXPECT_EQ(m.value("id_produit").toString(), QString::number(p));
        EXPECT_DOUBLE_EQ(m.value("new_qte").toDouble(), c.local);
        EXPECT_DOUBLE_EQ(m.value("pv").toDouble(), 0);
        EXPECT_TRUE(m.value("iu").toString().startsWith("RECON_" + bc + "_" + idsuc + "_"));
        EXPECT_EQ(m.value("num"), m.value("iu"));
        EXPECT_TRUE(m.value("motif").toString().endsWith(QString("(local %1.0, serveur %2.0)").arg(c.local).arg(c.serveur)))
            << m.value("motif").toString().toStdString();
        EXPECT_DOUBLE_EQ(qte(p), c.local) << "nothing moves on this device";
        EXPECT_FALSE(codesEcarts().contains(bc));
    }
    // The correction reaches the server through the background upload: its write asked for the
    // pass of the quiet period, run here.
    EXPECT_TRUE(AutoSyncService::instance().debounceArme());
    attendre(AutoSyncService::instance().syncNow());
    EXPECT_GE(demo::nombreEnregistrements(serveur(), "entre_sorties", idm), 2);
}

TEST_F(ReconciliationTest, KeepingTheLocalQuantityWithoutAnOpeningBalanceLaysOneThatCarriesTheGap)
{
    // The cache equals what the journal explains: the engine lays no opening balance.
    const qint64 p = produit("Riz", "E1", 5);
    mouvement("E1", "Entree", 5);
    // A deleted opening balance is not the product's opening balance.
    mouvement("E1", "Report initial", 3, {{"status", "1"}, {"iu", "REPINIT_E1_" + idsuc}, {"num", "REPINIT_E1_" + idsuc}});
    ecart("E1", 5, 7);

    EXPECT_EQ(Service::garderLocal({"E1"}), 1);
    const auto reports = mouvementsDe("E1", "Report initial");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_DOUBLE_EQ(reports[0].value("qte").toDouble(), 2);
    EXPECT_DOUBLE_EQ(reports[0].value("new_qte").toDouble(), 5);
    EXPECT_DOUBLE_EQ(mouvementsDe("E1", "Inventaire").value(0).value("qte").toDouble(), -2);
    EXPECT_DOUBLE_EQ(qte(p), 5);
}

TEST_F(ReconciliationTest, GapsWithoutAProductOrWithoutADifferenceAreRemovedWithoutAMovement)
{
    produit("Égal", "F1", 4);
    ecart("F1", 4, 4.00001);
    ecart("F2", 3, 1);   // no such product any more
    ecart("F3", 9, 1);   // not listed: stays
    EXPECT_EQ(Service::garderLocal({"F1", "F2", "F9"}), 0);
    EXPECT_EQ(codesEcarts(), QStringList{"F3"});
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM entre_sorties").isEmpty());
    EXPECT_EQ(Service::garderLocal({}), 0);
}

TEST_F(ReconciliationTest, TakingTheServerQuantityKeepsThisDevicesMovementsNotYetAcknowledged)
{
    const qint64 p = produit("Huile", "G1", 20);
    mouvement("G1", "Entree", 3);   // etat "no": not on the server yet
    ficheServeur("G1", 10);
    ecart("G1", 23, 10);
    ecart("G2", 1, 2);

    EXPECT_EQ(attendre(Service::prendreServeur({"G1"})), 1);
    EXPECT_DOUBLE_EQ(qte(p), 13);
    EXPECT_EQ(codesEcarts(), QStringList{"G2"});
    EXPECT_EQ(Service::instance().ecarts(), 1);
    EXPECT_TRUE(bdd().rawQuery("SELECT 1 FROM entre_sorties WHERE operation = 'Report initial' AND etat = 'no'").isEmpty())
        << "the opening balances stay on this device";
}

TEST_F(ReconciliationTest, TakingTheServerQuantityWithoutServerSheetsFailsAndChangesNothing)
{
    const qint64 p = produit("Huile", "H1", 20);
    ecart("H1", 20, 10);
    try {
        attendre(Service::prendreServeur({"H1"}));
        ADD_FAILURE() << "no failure";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), "Serveur injoignable : réessayez avec une connexion.");
    }
    EXPECT_DOUBLE_EQ(qte(p), 20);
    EXPECT_EQ(codesEcarts(), QStringList{"H1"});
    EXPECT_EQ(attendre(Service::prendreServeur({})), 0);
}

TEST_F(ReconciliationTest, PuttingAsideRemovesOnlyTheListedGapsAndRefreshesTheCounter)
{
    ecart("J1", 1, 2);
    ecart("J2", 1, 2);
    EXPECT_EQ(Service::rafraichirCompteur(), 2);
    EXPECT_EQ(Service::_retirer({"J9"}), 0);
    EXPECT_EQ(Service::instance().ecarts(), 2);
    // Another branch's gap of the same barcode is not this branch's.
    bdd().rawUpdate("INSERT INTO stock_ecarts (idm, id_suc, barcode) VALUES (?, 'ailleurs', 'J1')", {idm});
    bdd().rawUpdate("DELETE FROM stock_ecarts WHERE barcode = 'J2'");
    EXPECT_EQ(Service::_retirer({"J1"}), 1) << "the counter follows the table, not the last count";
    EXPECT_EQ(Service::instance().ecarts(), 0);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM stock_ecarts").value(0).value("n").toInt(), 1);
}

TEST_F(ReconciliationTest, ASynchronisationPassComparesWhileAComparisonIsAskedFor)
{
    libererMinuteries();   // the passes its kicks start
    produit("Savon", "K1", 12);
    ficheServeur("K1", 10);
    // The device's reception already stands past the server's sheet: the pass brings nothing of it
    // (the reception lays the server's figure of a product it brings), and only the comparison
    // sees the gap.
    qint64 dernier = 0;
    for (const qint64 n : demo::numerosStockes(serveur(), "produits", idm)) dernier = std::max(dernier, n);
    const QJsonArray apres{QStringLiteral("2099-01-01 00:00:00"), dernier};
    prefs().setString(JournalPullService::cleDelta(idm, idsuc),
                      QString::fromUtf8(QJsonDocument(QJsonObject{{"v", apres}, {"e", apres}, {"p", apres}}).toJson(QJsonDocument::Compact)));
    Service::brancherSurSynchronisation();
    auto& sync = AutoSyncService::instance();

    // Without a server answer the request stays for the next pass.
    prefs().setBool("stock_rebase_requis", true);
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_produits", {demo::Panne::Type::StatutErreur, 0, 0, {}, 5});
    const auto fichesDemandees = [this] {
        int n = 0;
        for (const auto& r : serveur().requetesVers("/zolt/mob/api_dashboard_import.php")) n += r.champ("action") == "get_produits";
        return n;
    };
    sync.kick();
    ASSERT_TRUE(attendreQue([&] { return fichesDemandees() > 0 && !Service::comparaisonEnCours(); }, 30000));
    EXPECT_TRUE(prefs().getBool("stock_rebase_requis").value_or(false));
    EXPECT_TRUE(ecarts().isEmpty());

    demo::viderPannes(serveur());
    sync.kick();
    ASSERT_TRUE(attendreQue([&] { return !prefs().getBool("stock_rebase_requis").value_or(true); }, 30000));
    EXPECT_EQ(codesEcarts(), QStringList{"K1"});
}
}
}
