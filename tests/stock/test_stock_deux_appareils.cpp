// Two devices of a shop and the stock the server keeps. The server holds a product without the
// opening stock its sender holds for it, at 12; on A the clerk types an entry of 20 in the movement
// dialog, which sends it up itself. B takes the product by the road a user takes (the journal's
// download, the online mode's copy, the dashboard's import, a new device's sign-in, or the download
// of a device that already held it): it shows the shop's 32, and so does A, after their passes,
// their starts and the reconciliation; the server's own figure is 32 all along.
#include "appareils_de_test.h"
#include "boutique_appareils.h"
#include "catalogue/import_produits_service.h"
#include "factures/envois_jour.h"
#include "inventaire/inventaire_service.h"
#include "outils_stock_tests.h"
#include "processus_enfant.h"
#include "saisie_mouvement.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/dashboard_import_service.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/schema/totaux_liste.h"
#include "services/stock_reconciliation_service.h"
#include "stock/historique_entrees.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>
#include <ostream>

using namespace zolt;
using namespace zolt::test;

namespace {

enum class Route { Telechargement, EnLigne, Import, Connexion, DejaTenu };

struct CasRoute {
    const char* nom;
    Route route;
};
void PrintTo(const CasRoute& c, std::ostream* os) { *os << c.nom; }

const CasRoute routes[] = {
    {"téléchargement du journal", Route::Telechargement},
    {"copie du mode en ligne", Route::EnLigne},
    {"import du tableau de bord", Route::Import},
    {"connexion d'un nouvel appareil", Route::Connexion},
    {"produit déjà tenu", Route::DejaTenu},
};

// The devices, their sign-in, the reception and the kept totals' gaps are the shop's fixture's.
class StockDeuxAppareils : public BoutiqueAppareils {
protected:
    const QString bc = QStringLiteral("6100200300");
    std::optional<double> stock()
    {
        const Lignes l = bdd().db().query("SELECT qte FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, bc});
        if (l.isEmpty()) return std::nullopt;
        return l.first().value("qte").toDouble();
    }
    // The server holds « Savon » under its key PR-SAVON, at `qte`.
    void savonAuServeur(double qte)
    {
        demo::stockerLignes(serveur(), "produits", idm,
                            {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", qte}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                         {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
    }
    // The server holds « Savon » at 10; A sells 2 and sends it, and B receives the sale.
    void venteDeAVueParB()
    {
        savonAuServeur(10);
        sur("A");
        recevoir();
        vendreALaCaisse(bc, 2);
        passe();
        ASSERT_DOUBLE_EQ(figureDuServeur(), 8);
        sur("B");
        recevoir();
        verifier(8, "B a reçu la vente");
    }
    // Each device, in turn, through an ordinary day: it and the server keep the shop's figure.
    void journeesOrdinaires(double attendu, std::initializer_list<const char*> appareils)
    {
        for (const char* d : appareils) {
            sur(d);
            journeeOrdinaire(attendu);
            EXPECT_DOUBLE_EQ(figureDuServeur(), attendu) << d;
        }
    }
    double figureDuServeur()
    {
        const auto p = demo::ligneStockee(serveur(), "produits", idm, "PR-SAVON");
        return p ? p->value("qte").toDouble() : -1;
    }
    void passe() { attendre(AutoSyncService::instance().syncNow(true, true)); }
    // The product's figure and its journal, as the screens and the engine read them.
    void verifier(double attendu, const char* moment)
    {
        SCOPED_TRACE(moment);
        EXPECT_EQ(stock(), std::optional<double>(attendu));
        EXPECT_DOUBLE_EQ(StockService::sommeJournal(bdd().db(), bc, idsuc, idm, false), attendu);
        EXPECT_EQ(ecartsDesTotaux(), QString());
    }
    // A pass, the start's repair, the reconciliation (which finds no gap) and another download.
    void journeeOrdinaire(double attendu)
    {
        passe();
        recevoir();
        verifier(attendu, "après une passe");
        redemarrer();
        EXPECT_TRUE(StockService::autoGuerison(bdd().db(), idm, idsuc).execute);
        verifier(attendu, "après le démarrage");
        EXPECT_TRUE(attendre(StockReconciliationService::reconcilier()));
        EXPECT_EQ(StockReconciliationService::instance().ecarts(), 0);
        verifier(attendu, "après la réconciliation");
        recevoir();
        verifier(attendu, "après une autre réception");
    }
};

class StockDeuxAppareilsParRoute : public StockDeuxAppareils, public ::testing::WithParamInterface<CasRoute> {};

TEST_P(StockDeuxAppareilsParRoute, LAutreAppareilMontreLeStockDeLaBoutique)
{
    const Route route = GetParam().route;
    savonAuServeur(12);
    if (route == Route::DejaTenu) {
        sur("B");
        recevoir();
        verifier(12, "B avant l'entrée");
    }

    sur("A");
    recevoir();
    verifier(12, "A reçu");
    const qsizetype envois = serveur().requetes().size();
    SaisieMouvement saisie;
    EXPECT_EQ(saisie.enregistrer(bc, "Entree", "20"), "✅ Quantité ajoutée avec succès !");
    saisie.fermer();
    // The dialog sends the entry up itself; the background upload has nothing left to send of it.
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_entrees.php").isEmpty(); }));
    ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
    passe();
    EXPECT_TRUE(clesEnvoyeesDepuis(serveur(), envois).isEmpty()) << clesEnvoyeesDepuis(serveur(), envois).join(' ').toStdString();
    verifier(32, "A après son entrée");
    EXPECT_DOUBLE_EQ(figureDuServeur(), 32);

    sur("B");
    switch (route) {
    case Route::Telechargement:
    case Route::DejaTenu:
        recevoir();
        break;
    case Route::EnLigne:
        prefs().setString("internet_only", "oui");
        attendre(MirrorService::instance().importSilencieux());
        verifier(32, "B en ligne");
        prefs().remove("mirror_last_ms");
        attendre(MirrorService::instance().importSilencieux());
        verifier(32, "B après une seconde copie");
        prefs().setString("internet_only", "non");
        break;
    case Route::Import:
        EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, prefs().texte("secteur"))));
        break;
    case Route::Connexion:
        EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
        break;
    }
    verifier(32, "B");
    journeeOrdinaire(32);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 32);

    sur("A");
    journeeOrdinaire(32);
}

// The server holds the product at 10,050 without its sender's opening stock, then 500 sale lines of
// 2 from other devices: its figure is 50. A holds the product under the server's key at 12, changed
// here and waiting to go up; its pass sends it with A's opening stock (12), which does not agree
// with the server's figure and the rows the server holds. Every device shows the server's figure,
// and the server keeps it.
TEST_F(StockDeuxAppareils, UnStockDOuvertureQuiContreditLeChiffreDuServeurLuiCede)
{
    const int n = 500;
    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", 50 + 2 * n}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                     {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
    QList<QJsonObject> ventes;
    for (int i = 0; i < n; ++i)
        ventes << QJsonObject{{"iu", QStringLiteral("SRV-V%1").arg(i)}, {"barcode", bc}, {"qte", 2}, {"pv", 3}, {"produit", "Savon"},
                              {"nature", "Produit"}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}, {"date_operation", "2026-12-01"},
                              {"facture", QStringLiteral("F%1").arg(i)}};
    demo::stockerLignes(serveur(), "ventes", idm, ventes);
    ASSERT_DOUBLE_EQ(figureDuServeur(), 50);

    sur("A");
    produit("Savon", bc, 12, "Produit", {}, {{"iu", "PR-SAVON"}, {"etat", "no"}});
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE etat = 'no'").toInt(), 1);
    const qsizetype envois = serveur().requetes().size();
    passe();
    ASSERT_EQ(clesEnvoyeesDepuis(serveur(), envois), QStringList{"PR-SAVON"});
    EXPECT_DOUBLE_EQ(figureDuServeur(), 50);
    const auto importer = [this] {
        EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, prefs().texte("secteur"))));
    };
    importer();
    verifier(50, "A après son import");

    sur("B");
    importer();
    verifier(50, "B après son import");
    journeeOrdinaire(50);

    sur("A");
    importer();
    verifier(50, "A après un second import");
    journeeOrdinaire(50);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 50);
}

// The server holds the product at 30, then 10 sale lines of 2 by other devices: its figure is 10. A
// holds the product under the server's key at 12, changed here and waiting; its pass sends it, and
// its journal's reception then brings the 10 lines, which the server's figure already counts: A
// takes the server's figure for the product it sent, and B and the server hold the same, for good.
TEST_F(StockDeuxAppareils, LExpediteurPrendLeChiffreDuServeurALaReception)
{
    const int n = 10;
    savonAuServeur(30);
    QList<QJsonObject> ventes;
    for (int i = 0; i < n; ++i)
        ventes << QJsonObject{{"iu", QStringLiteral("SRV-V%1").arg(i)}, {"barcode", bc}, {"qte", 2}, {"pv", 3}, {"produit", "Savon"},
                              {"nature", "Produit"}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}, {"date_operation", "2026-12-01"},
                              {"facture", QStringLiteral("F%1").arg(i)}};
    demo::stockerLignes(serveur(), "ventes", idm, ventes);
    ASSERT_DOUBLE_EQ(figureDuServeur(), 10);

    sur("A");
    produit("Savon", bc, 12, "Produit", {}, {{"iu", "PR-SAVON"}, {"etat", "no"}});
    const qsizetype envois = serveur().requetes().size();
    passe();
    ASSERT_EQ(clesEnvoyeesDepuis(serveur(), envois), QStringList{"PR-SAVON"});
    EXPECT_DOUBLE_EQ(figureDuServeur(), 10);
    recevoir();
    verifier(10, "A après sa réception");
    journeeOrdinaire(10);

    sur("B");
    recevoir();
    verifier(10, "B après sa réception");
    journeeOrdinaire(10);

    sur("A");
    journeeOrdinaire(10);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 10);
    EXPECT_EQ(demo::lignesStockees(serveur(), "produits", idm).size(), 1);
}

// The server holds the product at 29, then 17 entries of 1 by another device: its figure is 46. B
// received them, and an export sends them again as B holds them (its own row ids and flags with
// them): each keeps its row on the server, the figure counts it once, and a third device that signs
// in afterwards, like B after its next download, shows 46.
TEST_F(StockDeuxAppareils, UnRenvoiNEstJamaisUneNouvelleLigne)
{
    savonAuServeur(29);
    QList<QJsonObject> entrees;
    for (int i = 0; i < 17; ++i)
        entrees << QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", 1}, {"operation", "Entree"}, {"status", "0"},
                               {"iu", QStringLiteral("SRV-E%1").arg(i)}, {"num", QStringLiteral("SRV-E%1").arg(i)}, {"date_operation", "2026-12-14"},
                               {"idm", idm}, {"id_suc", idsuc}, {"pa", 2}, {"pv", 3}};
    demo::stockerLignes(serveur(), "entre_sorties", idm, entrees);
    ASSERT_DOUBLE_EQ(figureDuServeur(), 46);

    sur("B");
    recevoir();
    verifier(46, "B reçu");
    const auto lignesAvant = demo::lignesStockees(serveur(), "entre_sorties", idm);
    // The export's copy: the same rows, as this device holds them.
    QList<QJsonObject> renvoi;
    for (const auto& l : bdd().db().query("SELECT * FROM entre_sorties WHERE idm = ? AND operation <> 'Report initial'", {idm})) {
        QJsonObject o = QJsonObject::fromVariantMap(l);
        o.insert("etat", "no");
        renvoi << o;
    }
    ASSERT_EQ(renvoi.size(), 17);
    demo::stockerLignes(serveur(), "entre_sorties", idm, renvoi);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 46);
    const auto lignesApres = demo::lignesStockees(serveur(), "entre_sorties", idm);
    ASSERT_EQ(lignesApres.size(), 17);
    QSet<qint64> avant, apres;
    for (const auto& l : lignesAvant) avant.insert(qint64(l.value("id").toDouble()));
    for (const auto& l : lignesApres) apres.insert(qint64(l.value("id").toDouble()));
    EXPECT_EQ(avant, apres);
    EXPECT_EQ(demo::lignesStockees(serveur(), "produits", idm).size(), 1);

    recevoir();
    verifier(46, "B après sa réception");

    sur("C");
    EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
    verifier(46, "C à sa connexion");
    journeeOrdinaire(46);
}

// The server holds the product at 10. A, which has not received it, writes a product of the same
// code at 12 under a key of its own (a products sheet's, a form's) and sends it: the server keeps
// one row of the code, under its key, which A takes; A, B and the server show the server's figure.
TEST_F(StockDeuxAppareils, UnProduitParCodeSurLeServeur)
{
    savonAuServeur(10);
    sur("B");
    recevoir();
    verifier(10, "B reçu");

    sur("A");
    produit("Savon de A", bc, 12, "Produit", {}, {{"iu", "VEKA-FICHE-1"}, {"etat", "no"}});
    passe();
    const auto lignes = demo::lignesStockees(serveur(), "produits", idm);
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_EQ(lignes.first().value("iu").toString(), "PR-SAVON");
    EXPECT_DOUBLE_EQ(figureDuServeur(), 10);
    EXPECT_EQ(bdd().db().scalaire("SELECT iu FROM produits WHERE barcode = ?", {bc}).toString(), "PR-SAVON");
    recevoir();
    verifier(10, "A après sa réception");
    journeeOrdinaire(10);

    sur("B");
    recevoir();
    verifier(10, "B après la réception");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE barcode = ?", {bc}).toInt(), 1);
    journeeOrdinaire(10);
    EXPECT_EQ(demo::lignesStockees(serveur(), "produits", idm).size(), 1);
}

// The server keeps the first key it stored a code's product under, so that a second product of
// that code (another device's form, a sheet) is that product. Once the product moved to another
// code, the old code is free: a later, different product sent under it is stored as itself, and
// the moved product keeps its new code and its figure.
TEST_F(StockDeuxAppareils, UnCodeQuitteParSonProduitNeRenvoiePlusVersLui)
{
    const auto savon = [this](const QString& iu, const QString& code, double q) {
        return QJsonObject{{"produit", "Savon " + iu}, {"barcode", code}, {"qte", q}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                           {"nature", "Produit"}, {"iu", iu}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}};
    };
    demo::stockerLignes(serveur(), "produits", idm, {savon("PR-SAVON", bc, 10)});
    QJsonObject reponse;
    demo::stockerProduitsEtRepondre(serveur(), idm, {savon("VEKA-FICHE-1", bc, 4)}, reponse);
    ASSERT_EQ(demo::lignesStockees(serveur(), "produits", idm).size(), 1) << "un produit par code";
    // The product moves to another code.
    demo::stockerLignes(serveur(), "produits", idm, {savon("PR-SAVON", "6100200399", 10)});
    demo::stockerLignes(serveur(), "produits", idm, {savon("PR-LESSIVE", bc, 7)});
    QHash<QString, QString> codes;
    const auto stockees = demo::lignesStockees(serveur(), "produits", idm);
    for (const auto& l : stockees) codes.insert(l.value("iu").toString(), StockService::bcStr(l.value("barcode").toVariant()));
    EXPECT_EQ(codes, (QHash<QString, QString>{{"PR-SAVON", "6100200399"}, {"PR-LESSIVE", bc}}));
    EXPECT_DOUBLE_EQ(figureDuServeur(), 10);
}

// A makes the product with 6 in stock and counts it at 0 at the inventory (an "Inventaire" of -6),
// then passes: the server's figure is 0, and a third device's first sign-in shows 0, as do A and B.
// Once by the add-product form (its opening stock an entry waiting to go up), once as a product
// that holds its opening stock in its row alone.
class UnChiffreDeZero : public StockDeuxAppareils, public ::testing::WithParamInterface<bool> {};

TEST_P(UnChiffreDeZero, UnStockCompteAZeroResteAZeroSurChaqueAppareil)
{
    sur("A");
    if (GetParam())
        produitAuFormulaire("Savon", bc, 6);
    else
        produit("Savon", bc, 6, "Produit", {}, {{"etat", "no"}});
    ASSERT_EQ(stock(), std::optional<double>(6));
    Horloge::fixer(Horloge::maintenant().addSecs(1));
    InventaireService s;
    const QString code = attendre(s.creer(Horloge::maintenant().date().toString("yyyy-MM-dd"), idsuc, QString()));
    const QHash<QString, double> stocks = attendre(s.poserReports(Lignes{QVariantMap{{"barcode", bc}}}, idsuc));
    ASSERT_DOUBLE_EQ(stocks.value(bc, -1), 6);
    attendre(s.sauverLigne(code, bc, idsuc, "Savon", 0, 2.0, stocks.value(bc)));
    EXPECT_EQ(attendre(s.valider(code, idsuc)).value("nb_ecarts").toInt(), 1);
    verifier(0, "A après l'inventaire");
    passe();
    EXPECT_DOUBLE_EQ(BoutiqueAppareils::figureDuServeur(bc), 0);
    recevoir();
    verifier(0, "A après sa passe");

    sur("C");
    EXPECT_TRUE(attendre(AutoSyncService::instance().lancerImportInitial()));
    verifier(0, "C à sa première connexion");
    journeeOrdinaire(0);

    sur("B");
    recevoir();
    verifier(0, "B après sa réception");
    EXPECT_DOUBLE_EQ(BoutiqueAppareils::figureDuServeur(bc), 0);
}

INSTANTIATE_TEST_SUITE_P(Routes, UnChiffreDeZero, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "formulaire" : "produit_seul"; });

// The server holds the product at 110, then 50 sale lines of 2 by another device: its figure is 10.
// A's import lays the product's balance from that figure and fails before the sales; the server
// then deletes the 50 sales, before A downloads them: A follows the server's next figure, 110, as
// does B, for good.
TEST_F(StockDeuxAppareils, UnSoldeSuitLeChiffreSuivantQuandLeServeurSupprimeSesLignes)
{
    savonAuServeur(110);
    QList<QJsonObject> ventes;
    for (int i = 0; i < 50; ++i)
        ventes << QJsonObject{{"iu", QStringLiteral("SRV-V%1").arg(i)}, {"barcode", bc}, {"qte", 2}, {"pv", 3}, {"produit", "Savon"},
                              {"nature", "Produit"}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}, {"date_operation", "2026-12-01"},
                              {"facture", QStringLiteral("F%1").arg(i)}};
    demo::stockerLignes(serveur(), "ventes", idm, ventes);
    ASSERT_DOUBLE_EQ(figureDuServeur(), 10);

    sur("A");
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_ventes", {demo::Panne::Type::StatutErreur, 0, 0, {}, 50});
    attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, prefs().texte("secteur")));
    demo::viderPannes(serveur());
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 0);
    ASSERT_EQ(stock(), std::optional<double>(10));

    for (auto& v : ventes) v.insert("status", "1");
    demo::stockerLignes(serveur(), "ventes", idm, ventes);
    ASSERT_DOUBLE_EQ(figureDuServeur(), 110);

    recevoir();
    verifier(110, "A après sa réception");
    journeeOrdinaire(110);

    sur("B");
    recevoir();
    verifier(110, "B après sa réception");
    journeeOrdinaire(110);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 110);
}

// A's return of 1 reached the server before A's product: the server kept it aside, and B received
// it. A's product then came with its opening stock of 12, and A's 6 sale lines of 2 after it: the
// server's figure is 1. B's import lays the product at that figure while B holds only the return,
// whose sum is that same 1 by chance: the sales the figure counts, which arrive in the same import,
// are taken into the balance, and B shows the shop's 1, for good.
TEST_F(StockDeuxAppareils, UnChiffreEgalAuJournalParHasardCompteSesVentesUneFois)
{
    demo::stockerLignes(serveur(), "entre_sorties", idm,
                        {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", 1}, {"operation", "Retour"}, {"status", "0"},
                                     {"iu", "A-R1"}, {"num", "A-R1"}, {"date_operation", "2026-12-14"}, {"idm", idm}, {"id_suc", idsuc},
                                     {"pa", 2}, {"pv", 3}}});
    sur("B");
    recevoir();
    ASSERT_EQ(stock(), std::nullopt);
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = ? AND operation = 'Retour'", {bc}).toInt(), 1);

    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", 1}, {"_base", 12}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                     {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
    ASSERT_DOUBLE_EQ(figureDuServeur(), 13);
    QList<QJsonObject> ventes;
    for (int i = 0; i < 6; ++i)
        ventes << QJsonObject{{"iu", QStringLiteral("A-V%1").arg(i)}, {"barcode", bc}, {"qte", 2}, {"pv", 3}, {"produit", "Savon"},
                              {"nature", "Produit"}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}, {"date_operation", "2026-12-14"},
                              {"facture", QStringLiteral("F%1").arg(i)}};
    demo::stockerLignes(serveur(), "ventes", idm, ventes);
    ASSERT_DOUBLE_EQ(figureDuServeur(), 1);

    EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, prefs().texte("secteur"))));
    verifier(1, "B après son import");
    journeeOrdinaire(1);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 1);
}

// The server holds the product at 10. A sells 2 and sends it; B downloads the sale and sends an
// entry of 3 of its own; A deletes the sale and sends the deletion: the server's figure is 13. B's
// « Exporter » of the last 7 days sends again what B made or changed, not its copy of A's sale,
// which B holds exactly as the server gave it: the server keeps the deletion, and every device and
// the server show 13, for good.
TEST_F(StockDeuxAppareils, ExporterNeDefaitPasLaSuppressionDUnAutreAppareil)
{
    venteDeAVueParB();
    ASSERT_FALSE(HasFatalFailure());
    // B's own entry of 3, sent: the forced resend sends it again, and the server keeps it once.
    mouvement(bc, "Entree", 3);
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(), 11);

    sur("A");
    recevoir();
    verifier(11, "A a reçu l'entrée de B");
    supprimerVente(bc, 2);
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(), 13);

    sur("B");
    const qsizetype envois = serveur().requetes().size();
    attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    const QStringList renvoyees = clesEnvoyeesDepuis(serveur(), envois);
    EXPECT_FALSE(renvoyees.contains(bdd().db().scalaire("SELECT iu FROM ventes WHERE barcode = ?", {bc}).toString())) << renvoyees.join(' ').toStdString();
    EXPECT_TRUE(renvoyees.contains(bdd().db().scalaire("SELECT iu FROM entre_sorties WHERE barcode = ? AND operation = 'Entree'", {bc}).toString()))
        << renvoyees.join(' ').toStdString();
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE etat <> 'ok'").toInt(), 0);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 13);
    recevoir();
    verifier(13, "B après son export");
    journeesOrdinaires(13, {"B", "A"});
}

// A's own sale, deleted by B: A, which has not received the deletion yet, sends its live copy
// again by « Exporter ». The server keeps the sale deleted, and A receives the deletion.
TEST_F(StockDeuxAppareils, UneVenteSupprimeeAilleursNeRevitPasParLeRenvoiDeSonAuteur)
{
    venteDeAVueParB();
    ASSERT_FALSE(HasFatalFailure());
    supprimerVente(bc, 2);
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(), 10);

    sur("A");
    attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
    EXPECT_DOUBLE_EQ(figureDuServeur(), 10);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE etat <> 'ok'").toInt(), 0);
    recevoir();
    verifier(10, "A a reçu la suppression");
    journeesOrdinaires(10, {"A", "B"});
}

// The server holds the product at 10 and a sale of 2 by another device: its figure is 8. B receives
// the sale and deletes it, not sent yet; the other device deletes it too, and the server's figure is
// 10 again. B's download brings the server's copy of the sale while B's deletion still waits: B
// keeps its change and records what the server holds now, so the download's and the dashboard
// import's balances count the server's deletion once, and B shows the shop's 10, for good.
TEST_F(StockDeuxAppareils, UneReceptionQuiRencontreUneLigneEnAttenteRetientLaCopieDuServeur)
{
    savonAuServeur(10);
    QJsonObject vente{{"iu", "SRV-V0"}, {"barcode", bc}, {"qte", 2}, {"pv", 3}, {"produit", "Savon"}, {"nature", "Produit"}, {"status", "0"},
                      {"idm", idm}, {"id_suc", idsuc}, {"date_operation", "2026-12-14"}, {"facture", "F0"}};
    demo::stockerLignes(serveur(), "ventes", idm, {vente});
    ASSERT_DOUBLE_EQ(figureDuServeur(), 8);
    sur("B");
    recevoir();
    verifier(8, "B a reçu la vente");
    supprimerVente(bc, 2);
    verifier(10, "B a supprimé la vente");
    vente.insert("status", "1");
    demo::stockerLignes(serveur(), "ventes", idm, {vente});
    ASSERT_DOUBLE_EQ(figureDuServeur(), 10);

    recevoir();
    ASSERT_EQ(bdd().db().scalaire("SELECT etat FROM ventes WHERE iu = 'SRV-V0'").toString(), "no");
    EXPECT_EQ(bdd().db().scalaire("SELECT CAST(status AS TEXT) FROM etats_envoyes WHERE tbl = 'ventes'").toString(), "1");
    verifier(10, "B après sa réception");
    EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, prefs().texte("secteur"))));
    verifier(10, "B après son import");
    journeeOrdinaire(10);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 10);
}

INSTANTIATE_TEST_SUITE_P(Routes, StockDeuxAppareilsParRoute, ::testing::ValuesIn(routes),
                         [](const ::testing::TestParamInfo<CasRoute>& i) { return std::to_string(i.index); });

// A makes the product by its form with 12 in stock, sends it and types an entry of 5: the shop's
// figure is 17. B, which has not received it yet, makes a product under the same code with 40 of its
// own, and its administrator runs « Recalage du stock » before any pass, which sends nothing. By the
// form, the 40 are B's opening stock, which gives way to the shop's figure: B shows 17 and records
// no gap. By the products sheet, the 40 are an entry waiting to go up: B shows the shop's 17 with its
// entry on top, 57. A sale of 2 on B, its pass, the receptions and further comparisons keep every
// device and the server at that figure less 2, with no gap.
struct CasProduitFaitIci {
    const char* nom;
    bool feuille;
    double figure;   // the shop's figure as B knows it after the comparison
};
void PrintTo(const CasProduitFaitIci& c, std::ostream* os) { *os << c.nom; }

class RecalageDUnProduitFaitIci : public BoutiqueAppareils, public ::testing::WithParamInterface<CasProduitFaitIci> {
protected:
    const QString bc = QStringLiteral("6100200888");
    void creerProduit(bool feuille, double q)
    {
        if (!feuille) {
            produit("Savon", bc, q, "Produit", {}, {{"etat", "no"}});
            return;
        }
        const auto lignes = ProduitsExcelService::parser({{"Savon", "2", "3", QString::number(q), "", "", "", "Produit", bc, "USD"}});
        ProduitsExcelService service(bdd());
        EXPECT_EQ(attendre(service.importer(lignes, {})).imported, 1);
    }
    int ecartsEnregistres() { return int(StockReconciliationService::charger().size()); }
};

TEST_P(RecalageDUnProduitFaitIci, LAppareilPrendLeChiffreDeLaBoutique)
{
    const double f = GetParam().figure;
    sur("A");
    creerProduit(false, 12);
    passe();
    SaisieMouvement saisie;
    EXPECT_EQ(saisie.enregistrer(bc, "Entree", "5"), "✅ Quantité ajoutée avec succès !");
    saisie.fermer();
    ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
    passe();
    verifier(bc, 17, "A après son entrée");
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 17);

    sur("B");
    creerProduit(GetParam().feuille, 40);
    EXPECT_EQ(stockDe(bc), std::optional<double>(40));
    const qsizetype envois = serveur().requetes().size();
    EXPECT_TRUE(attendre(StockReconciliationService::reconcilier()));
    EXPECT_EQ(clesEnvoyeesDepuis(serveur(), envois), QStringList());
    verifier(bc, f, "B après le recalage");
    if (!GetParam().feuille) {
        EXPECT_EQ(ecartsEnregistres(), 0);
        EXPECT_EQ(StockReconciliationService::instance().ecarts(), 0);
        EXPECT_TRUE(StockReconciliationService::dernierResume().endsWith(", 0 écart(s) à décider"))
            << StockReconciliationService::dernierResume().toStdString();
    }
    // A second comparison finds the figure laid and lays nothing again.
    const Lignes mouvements = bdd().rawQuery("SELECT * FROM entre_sorties ORDER BY id");
    EXPECT_TRUE(attendre(StockReconciliationService::reconcilier()));
    EXPECT_EQ(bdd().rawQuery("SELECT * FROM entre_sorties ORDER BY id"), mouvements);
    verifier(bc, f, "B après un second recalage");

    vendreALaCaisse(bc, 2);
    verifier(bc, f - 2, "B après sa vente");
    passe();
    verifier(bc, f - 2, "B après sa passe");
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), f - 2);
    EXPECT_EQ(lignesDuServeur(bc), 1);
    recevoir();
    verifier(bc, f - 2, "B après sa réception");
    EXPECT_TRUE(attendre(StockReconciliationService::reconcilier()));
    EXPECT_EQ(ecartsEnregistres(), 0);
    verifier(bc, f - 2, "B après un recalage de plus");

    sur("A");
    recevoir();
    verifier(bc, f - 2, "A après sa réception");
    EXPECT_TRUE(attendre(StockReconciliationService::reconcilier()));
    EXPECT_EQ(ecartsEnregistres(), 0);
    verifier(bc, f - 2, "A après son recalage");
    EXPECT_DOUBLE_EQ(figureDuServeur(bc), f - 2);
}

INSTANTIATE_TEST_SUITE_P(Routes, RecalageDUnProduitFaitIci,
                         ::testing::Values(CasProduitFaitIci{"formulaire", false, 17}, CasProduitFaitIci{"feuille de produits", true, 57}),
                         [](const ::testing::TestParamInfo<CasProduitFaitIci>& i) { return std::to_string(i.index); });

// A shop's ordinary day: A makes the product and sends it, B receives it, each types an entry and
// sells at its till, and both pass and receive. « Recalage du stock » on either device then has
// nothing to lay: it writes no row, sends nothing and records no gap.
TEST_F(RecalageDUnProduitFaitIci, UnRecalageOrdinaireNeChangeRienEtNEnvoieRien)
{
    sur("A");
    creerProduit(false, 12);
    passe();
    sur("B");
    recevoir();
    verifier(bc, 12, "B reçu");
    for (const char* d : {"A", "B"}) {
        sur(d);
        SaisieMouvement saisie;
        EXPECT_EQ(saisie.enregistrer(bc, "Entree", "3"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
        vendreALaCaisse(bc, 1);
        passe();
    }
    for (const char* d : {"A", "B"}) {
        sur(d);
        recevoir();
        verifier(bc, 16, d);
    }
    ASSERT_DOUBLE_EQ(figureDuServeur(bc), 16);
    for (const char* d : {"B", "A"}) {
        SCOPED_TRACE(d);
        sur(d);
        const auto etat = [this] {
            QList<Lignes> r;
            for (const char* t : {"produits", "entre_sorties", "ventes"})
                r << bdd().rawQuery(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t)));
            r << bdd().rawQuery("SELECT * FROM reports_serveur ORDER BY idm, id_suc, barcode");
            return r;
        };
        const QList<Lignes> avant = etat();
        const qsizetype envois = serveur().requetes().size();
        EXPECT_TRUE(attendre(StockReconciliationService::reconcilier()));
        EXPECT_EQ(etat(), avant);
        for (qsizetype i = envois; i < serveur().requetes().size(); ++i)
            EXPECT_EQ(serveur().requetes().at(i).chemin, "/zolt/mob/api_dashboard_import.php");
        EXPECT_EQ(ecartsEnregistres(), 0);
        verifier(bc, 16, "après le recalage");
    }
}

// The roads that send a product up and read the server's answer: the background pass, « Exporter »
// (its forced sending of a period, which marks the period's rows to go again) and the invoice's day
// push (which sends the products of the invoice just made, a sale of 1 here, and then its lines).
enum class Envoi { Passe, Exporter, EnvoiDuJour };

struct CasEnvoi {
    const char* nom;
    Envoi envoi;
    int lignes;   // sale lines of 2 by other devices on the server
};
void PrintTo(const CasEnvoi& c, std::ostream* os) { *os << c.nom; }

const CasEnvoi envois[] = {
    {"passe, 10 lignes", Envoi::Passe, 10},
    {"passe, 5000 lignes", Envoi::Passe, 5000},
    {"Exporter, 10 lignes", Envoi::Exporter, 10},
    {"Exporter, 5000 lignes", Envoi::Exporter, 5000},
    {"envoi du jour, 10 lignes", Envoi::EnvoiDuJour, 10},
    {"envoi du jour, 5000 lignes", Envoi::EnvoiDuJour, 5000},
};

class LExpediteurPrendLeChiffre : public StockDeuxAppareils, public ::testing::WithParamInterface<CasEnvoi> {};

// The server holds the product at 30 (10,050 for 5,000 lines), then sale lines of 2 by other
// devices: its figure is 10 (50). A holds the product under the server's key at 12, changed here and
// waiting, and has received none of those lines. The road sends it: the server keeps its figure and
// names it in its answer, and A reads it at once, before any reception, then through the reception
// of the lines the figure already counts, passes, starts, the reconciliation and the dashboard's
// import; B and the server read the same, and the server holds one row of the product.
TEST_P(LExpediteurPrendLeChiffre, DesLaReponseDeLEnvoi)
{
    const CasEnvoi c = GetParam();
    const double figure = c.lignes == 10 ? 10 : 50;
    demo::stockerLignes(serveur(), "produits", idm,
                        {QJsonObject{{"produit", "Savon"}, {"barcode", bc}, {"qte", figure + 2 * c.lignes}, {"pa", 2}, {"pv", 3}, {"status", "0"},
                                     {"nature", "Produit"}, {"iu", "PR-SAVON"}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}}});
    QList<QJsonObject> ventes;
    for (int i = 0; i < c.lignes; ++i)
        ventes << QJsonObject{{"iu", QStringLiteral("SRV-V%1").arg(i)}, {"barcode", bc}, {"qte", 2}, {"pv", 3}, {"produit", "Savon"},
                              {"nature", "Produit"}, {"status", "0"}, {"idm", idm}, {"id_suc", idsuc}, {"date_operation", "2026-12-01"},
                              {"facture", QStringLiteral("F%1").arg(i)}};
    demo::stockerLignes(serveur(), "ventes", idm, ventes);
    ASSERT_DOUBLE_EQ(figureDuServeur(), figure);

    sur("A");
    produit("Savon", bc, 12, "Produit", {}, {{"iu", "PR-SAVON"}, {"etat", "no"}});
    double attendu = figure;
    const qsizetype envois = serveur().requetes().size();
    switch (c.envoi) {
    case Envoi::Passe:
        passe();
        ASSERT_EQ(clesEnvoyeesDepuis(serveur(), envois), QStringList{"PR-SAVON"});
        break;
    case Envoi::Exporter:
        attendre(AutoSyncService::instance().exportForce(Horloge::maintenant().date().addDays(-7), Horloge::maintenant().date()));
        ASSERT_EQ(clesEnvoyeesDepuis(serveur(), envois), QStringList{"PR-SAVON"});
        break;
    case Envoi::EnvoiDuJour: {
        vendreALaCaisse(bc, 1);
        verifier(11, "A après sa vente");
        EnvoisJour jour(bdd(), {});
        attendre(jour.envoiProduitsFacture());
        ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_produits1ok.php").size(), 1);
        // The sale waits to go up: it counts on top of the server's figure.
        verifier(figure - 1, "A après l'envoi des produits de sa facture");
        EXPECT_DOUBLE_EQ(figureDuServeur(), figure);
        attendre(jour.envoiVentesJour());
        attendu = figure - 1;
        break;
    }
    }
    EXPECT_DOUBLE_EQ(figureDuServeur(), attendu);
    verifier(attendu, "A juste après l'envoi, avant toute réception");
    passe();
    verifier(attendu, "A après une autre passe");
    recevoir();
    verifier(attendu, "A après sa réception");
    journeeOrdinaire(attendu);
    EXPECT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(), {}, prefs().texte("secteur"))));
    verifier(attendu, "A après l'import et le recalage du stock");
    redemarrer();
    EXPECT_TRUE(StockService::autoGuerison(bdd().db(), idm, idsuc).execute);
    verifier(attendu, "A après un second démarrage");

    sur("B");
    recevoir();
    verifier(attendu, "B après sa réception");
    journeeOrdinaire(attendu);

    EXPECT_DOUBLE_EQ(figureDuServeur(), attendu);
    EXPECT_EQ(demo::lignesStockees(serveur(), "produits", idm).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Envois, LExpediteurPrendLeChiffre, ::testing::ValuesIn(envois),
                         [](const ::testing::TestParamInfo<CasEnvoi>& i) { return std::to_string(i.index); });
}

namespace {
// The server holds 30 products without the opening stock their sender holds for them (product i at
// 10 + i), each with an entry it counts. A downloads them in pages and its reception is cut after
// the page `page`; B downloads them, types an entry of 5 on the products at 13 and 16 and sends them
// up; A downloads to the end: the shop holds 18 and 21, and so do A and B, for good.
class ReceptionCoupee : public StockDeuxAppareils, public ::testing::WithParamInterface<int> {
protected:
    static QString code(int i) { return QStringLiteral("61%1").arg(i, 4, 10, QLatin1Char('0')); }
    void produitsDuServeur()
    {
        QList<QJsonObject> produits, entrees;
        for (int i = 0; i < 30; ++i) {
            produits << QJsonObject{{"produit", "Article " + code(i)}, {"barcode", code(i)}, {"qte", 10 + i - 4}, {"pa", 2}, {"pv", 3},
                                    {"status", "0"}, {"nature", "Produit"}, {"iu", "PR" + code(i)}, {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}};
            entrees << QJsonObject{{"produit", "Article " + code(i)}, {"barcode", code(i)}, {"qte", 4}, {"operation", "Entree"}, {"status", "0"},
                                   {"iu", "SRV-E" + code(i)}, {"num", "SRV-E" + code(i)}, {"date_operation", "2026-12-14"}, {"idm", idm},
                                   {"id_suc", idsuc}, {"pa", 2}, {"pv", 3}};
        }
        demo::stockerLignes(serveur(), "produits", idm, produits);
        demo::stockerLignes(serveur(), "entre_sorties", idm, entrees);
    }
    std::optional<double> stockDe(const QString& c)
    {
        const Lignes l = bdd().db().query("SELECT qte FROM produits WHERE idm = ? AND id_suc = ? AND barcode = ?", {idm, idsuc, c});
        if (l.isEmpty()) return std::nullopt;
        return l.first().value("qte").toDouble();
    }
    // Every product at the shop's figure, and its cache its journal's.
    void verifierBoutique(const char* moment)
    {
        SCOPED_TRACE(moment);
        for (int i = 0; i < 30; ++i) {
            const double attendu = 10 + i + (i == 3 || i == 6 ? 5 : 0);
            EXPECT_EQ(stockDe(code(i)), std::optional<double>(attendu)) << code(i).toStdString();
            EXPECT_DOUBLE_EQ(StockService::sommeJournal(bdd().db(), code(i), idsuc, idm, false), attendu) << code(i).toStdString();
        }
        EXPECT_EQ(ecartsDesTotaux(), QString());
    }
    // B's two entries, typed in the movement dialog, which sends them up.
    void entreesDeB()
    {
        sur("B");
        recevoir();
        SaisieMouvement saisie;
        for (int i : {3, 6}) EXPECT_EQ(saisie.enregistrer(code(i), "Entree", "5"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
        ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
        for (int i : {3, 6}) EXPECT_EQ(stockDe(code(i)), std::optional<double>(10 + i + 5));
    }
    void finir()
    {
        sur("A");
        demo::viderPannes(serveur());
        demo::definirTaillePage(serveur(), 500);
        recevoir();
        verifierBoutique("A reçu jusqu'au bout");
        redemarrer();
        EXPECT_TRUE(StockService::autoGuerison(bdd().db(), idm, idsuc).execute);
        EXPECT_TRUE(attendre(StockReconciliationService::reconcilier()));
        EXPECT_EQ(StockReconciliationService::instance().ecarts(), 0);
        recevoir();
        verifierBoutique("A après un démarrage et la réconciliation");
        sur("B");
        recevoir();
        verifierBoutique("B");
        for (int i : {3, 6}) {
            const auto p = demo::ligneStockee(serveur(), "produits", idm, "PR" + code(i));
            EXPECT_DOUBLE_EQ(p ? p->value("qte").toDouble() : -1, 10 + i + 5);
        }
    }
};

TEST_P(ReceptionCoupee, LesEntreesDeLAutreAppareilComptentUneFois)
{
    produitsDuServeur();
    // A's download by pages of 4 rows of each stream, cut once `page` pages are in (each time it is
    // asked again).
    sur("A");
    demo::definirTaillePage(serveur(), 4);
    demo::Panne coupure{demo::Panne::Type::CouperAvant};
    coupure.sauter = GetParam();
    coupure.fois = 6;
    demo::ajouterPanne(serveur(), "api_dashboard_import.php", "get_journal_depuis", coupure);
    attendre(JournalPullService::instance().pullDelta(true));
    ASSERT_TRUE(JournalPullService::instance().dernierResume().startsWith(QStringLiteral("réception delta : ")));
    ASSERT_FALSE(JournalPullService::instance().dernierResume().contains(QStringLiteral("vente(s)")))
        << "la réception devait être coupée : " << JournalPullService::instance().dernierResume().toStdString();
    demo::viderPannes(serveur());
    entreesDeB();
    finir();
}

INSTANTIATE_TEST_SUITE_P(Pages, ReceptionCoupee, ::testing::Values(1, 3, 6),
                         [](const ::testing::TestParamInfo<int>& i) { return "apres_" + std::to_string(i.param) + "_pages"; });
}

namespace {
// Every road by which A sends its stock's rows moves the server's figure of the product once, by the
// row's effect, and B downloads every row stored: an entry typed in the movement dialog (sent up by
// the dialog), the same entry sent again by the period upload, a sale at the till sent by the
// background upload, another sent by the day's push of the sales, a return whose dialog upload failed
// sent by the day's push of the movements, the dialog's entry deleted in the history (sent up by the
// history), and an entry typed online.
class RoutesDEnvoi : public StockDeuxAppareils {
protected:
    // « Exporter selon une période » of the stock screen, over today, and the message it shows.
    void envoiDeLaPeriode(const QString& message)
    {
        Fenetre f(1366, 800);
        auto* ecran = new EntreesScreen;
        f.nav->push(ecran);
        ASSERT_TRUE(attendreQue([ecran] { return ecran->demarre(); }));
        ecran->envoiVentesPeriode();
        QDialog* periode = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (periode = dialogue<QDialog>("dialoguePeriode")) != nullptr; }));
        for (const char* jour : {"jourDebut", "jourFin"}) {
            cliquer(periode, jour);
            QDialog* choix = nullptr;
            ASSERT_TRUE(attendreQue([&] { return (choix = dialogue<QDialog>("choixDate")) != nullptr; }));
            cliquer(choix, "validerDate");
            ASSERT_TRUE(attendreQue([&] { return trouver<QPushButton>(periode, jour)->text().endsWith("15/12/2026"); }));
        }
        cliquer(periode, "confirmer");
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche(message); }));
    }
    void suppressionDansLHistorique(double qte)
    {
        Fenetre f(1366, 800);
        auto* h = new HistoriqueEntrees;
        f.nav->push(h);
        ASSERT_TRUE(attendreQue([h] { return !h->chargement(); }));
        std::optional<MouvementHistorique> ligne;
        for (const auto& l : h->lignesChargees())
            if (l.qte.toDouble() == qte) ligne = l;
        ASSERT_TRUE(ligne);
        h->_supprimerEnregistrement(*ligne);
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmation")) != nullptr; }));
        cliquer(d, "oui");
        ASSERT_TRUE(attendreQue([&] { return f.aAffiche("Supprimé avec succès"); }));
        ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
    }
    int envoyees() { return int(serveur().requetesVers("/zolt/mob/sync_entrees.php").size()); }
    void apres(const char* route, double attendu)
    {
        SCOPED_TRACE(route);
        EXPECT_DOUBLE_EQ(figureDuServeur(), attendu);
        verifier(attendu, route);
    }
};

TEST_F(RoutesDEnvoi, ChaqueRouteDeplaceUneFoisLeChiffreDuServeur)
{
    serveur().garderRequetes(1000);
    savonAuServeur(12);
    sur("A");
    recevoir();
    SaisieMouvement saisie;
    EXPECT_EQ(saisie.enregistrer(bc, "Entree", "20"), "✅ Quantité ajoutée avec succès !");
    ASSERT_TRUE(attendreQue([&] { return envoyees() == 1; }));
    apres("entrée du dialogue", 32);
    saisie.fermer();

    // The entry went up with the dialog: the period's upload has nothing left to send.
    envoiDeLaPeriode(QStringLiteral("Exception: Aucune donnée à synchroniser pour la période sélectionnée !"));
    EXPECT_EQ(envoyees(), 1) << "the entry sent is not sent again";
    apres("l'envoi de la période après l'entrée du dialogue", 32);

    vendreALaCaisse(bc, 3);
    passe();
    apres("vente envoyée par la synchronisation", 29);
    vendreALaCaisse(bc, 2);
    attendre(EnvoisJour(bdd(), {}).envoiVentesJour());
    apres("vente envoyée par l'envoi du jour", 27);
    passe();
    apres("rien de plus par la synchronisation", 27);

    serveur().forcer("/zolt/mob/sync_entrees.php", demo::Reponse::erreur(QStringLiteral("panne"), 500));
    EXPECT_EQ(saisie.enregistrer(bc, "Retour", "4"), "✅ Quantité ajoutée avec succès !");
    saisie.fermer();
    ASSERT_TRUE(attendreQue([&] { return envoyees() == 2; }));
    serveur().nePlusForcer("/zolt/mob/sync_entrees.php");
    EXPECT_DOUBLE_EQ(figureDuServeur(), 27) << "retour pas encore envoyé";
    verifier(31, "retour pas encore envoyé");
    attendre(EnvoisJour(bdd(), {}).envoiEntreesJour());
    apres("retour envoyé par l'envoi du jour", 31);

    suppressionDansLHistorique(20);
    apres("entrée supprimée dans l'historique", 11);

    // Online, the product as the server's online screens hold it.
    demo::stock::base(serveur()).execute("INSERT INTO srv_produits (produit, barcode, idm, id_suc, qte, pa, pv, status, nature) "
                                         "VALUES ('Savon', ?, ?, ?, 11, 2, 3, '0', 'Produit')",
                                         {bc, idm, idsuc});
    prefs().setString("internet_only", "oui");
    saisie.enregistrer(bc, "Entree", "5");
    saisie.fermer();
    EXPECT_DOUBLE_EQ(figureDuServeur(), 16);
    prefs().setString("internet_only", "non");
    recevoir();
    verifier(16, "A reçoit son entrée en ligne");

    sur("B");
    recevoir();
    verifier(16, "B");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE operation <> 'Report initial'").toInt(), 3);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 2);
    journeeOrdinaire(16);
}
}

namespace {
// The same reception killed (SIGKILL) at a random moment of its download, in a child process on A's
// profile; B's two entries go up; A starts again and downloads to the end: the shop's figures.
class EnfantReception : public ZoltTest {};

TEST_F(EnfantReception, DISABLED_RecoitLeJournal)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_RECEPTION").isEmpty()) GTEST_SKIP() << "lancé par ReceptionTuee";
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    prefs().setString("idm", qEnvironmentVariable("ZOLT_TEST_IDM"));
    prefs().setString("idsuc", qEnvironmentVariable("ZOLT_TEST_IDSUC"));
    prefs().setString("internet_only", "non");
    std::printf("BASE=%s\nENFANT_PRET\n", qPrintable(db.chemin()));
    std::fflush(stdout);
    for (int i = 0; i < 100; ++i) {
        attendre(JournalPullService::instance().pullDelta(true));
        if (!JournalPullService::instance().dernierResume().contains(QStringLiteral("· 8 pages"))) break;
    }
    EXPECT_TRUE(StockService::autoGuerison(db.db(), prefs().texte("idm"), prefs().texte("idsuc")).execute);
}

class ReceptionTuee : public ReceptionCoupee {
protected:
    std::unique_ptr<QProcess> lancer()
    {
        return lancerEnfant({"EnfantReception.DISABLED_RecoitLeJournal", "ZOLT_TEST_ENFANT_RECEPTION", {}}, dossier() + "/profilA", serveur().url(),
                            false, {{"ZOLT_TEST_IDM", idm}, {"ZOLT_TEST_IDSUC", idsuc}});
    }
};

TEST_P(ReceptionTuee, LesEntreesDeLAutreAppareilComptentUneFois)
{
    produitsDuServeur();
    // Pages of one row of each stream: its first call ends after 8 of the 30 pages, and the kill
    // falls at a random moment after it, within the calls that follow.
    demo::definirTaillePage(serveur(), 1);
    auto premier = lancer();
    QByteArray sortie;
    ASSERT_TRUE(attendreQue([&] {
        sortie += premier->readAll();
        return sortie.contains("[JournalPull]") || premier->state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_EQ(premier->state(), QProcess::Running) << sortie.toStdString();
    patienter(QRandomGenerator::global()->bounded(GetParam()));
    ::kill(pid_t(premier->processId()), SIGKILL);
    ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));

    entreesDeB();
    auto second = lancer();
    ASSERT_TRUE(attendreQue([&] { return second->state() == QProcess::NotRunning; }, 120000));
    sortie = second->readAll();
    ASSERT_EQ(second->exitCode(), 0) << sortie.toStdString();
    sqlite3* a = ouvrirBaseEnfant(sortie);
    ASSERT_NE(a, nullptr) << sortie.toStdString();
    for (int i = 0; i < 30; ++i) {
        const QByteArray sql = QStringLiteral("SELECT qte FROM produits WHERE barcode = '%1'").arg(code(i)).toUtf8();
        EXPECT_DOUBLE_EQ(valeurSql(a, sql.constData()), 10 + i + (i == 3 || i == 6 ? 5 : 0)) << code(i).toStdString();
    }
    sqlite3_close(a);
}

// The longest wait after the first call of the download before the kill, in milliseconds.
INSTANTIATE_TEST_SUITE_P(Moments, ReceptionTuee, ::testing::Values(20, 60, 150),
                         [](const ::testing::TestParamInfo<int>& i) { return "avant_" + std::to_string(i.param) + "_ms"; });
}

namespace {
// The invoice's day push sends the day's rows only: a sale of an earlier day A still holds waiting
// (of 1) or the deletion of one (of 2, its line keeping its day) stays for the background pass;
// with neither, the day's sale alone.
struct CasVeille {
    const char* nom;
    bool venteEnAttente;   // A's sale of 1 of the day before, not sent
    bool suppression;      // A's sale of 2 of the day before, sent, deleted today
};
void PrintTo(const CasVeille& c, std::ostream* os) { *os << c.nom; }

const CasVeille veilles[] = {
    {"rien de la veille", false, false},
    {"une vente de la veille en attente", true, false},
    {"la suppression d'une vente de la veille", false, true},
    {"les deux", true, true},
};

class EnvoiDuJourEtVeille : public StockDeuxAppareils, public ::testing::WithParamInterface<CasVeille> {};

// The server holds the product at 20; A sells 2 and sends it up (18), and maybe 1 more, left
// waiting. The next day A deletes the sale of 2 (or not) and sells 3, whose receipt pushes the day's
// rows: the server's figure moves by that sale alone, once, and A shows the shop as it knows it,
// its rows still waiting counted on top of the server's figure; the pass then sends the rest, and
// A, B and the server hold the shop's figure.
TEST_P(EnvoiDuJourEtVeille, LaVenteDuJourDeplaceLeChiffreUneFoisEtLaVeilleAttendLaPasse)
{
    const CasVeille c = GetParam();
    serveur().garderRequetes(1000);
    savonAuServeur(20);
    sur("A");
    recevoir();
    vendreALaCaisse(bc, 2);
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(), 18);
    double boutique = 18;
    if (c.venteEnAttente) {
        vendreALaCaisse(bc, 1);
        boutique -= 1;
    }
    verifier(boutique, "A la veille");

    Horloge::fixer(Horloge::maintenant().addDays(1));
    double attente = c.venteEnAttente ? -1 : 0;   // what A holds that the server does not
    if (c.suppression) {
        supprimerVente(bc, 2);
        boutique += 2;
        attente += 2;
    }
    vendreALaCaisse(bc, 3);
    boutique -= 3;
    verifier(boutique, "A après la vente du jour");
    const qsizetype avant = serveur().requetesVers("/zolt/mob/sync_ventes.php").size();
    attendre(EnvoisJour(bdd(), {}).tout());
    const auto postes = serveur().requetesVers("/zolt/mob/sync_ventes.php");
    ASSERT_EQ(postes.size(), avant + 1);
    const QJsonArray envoyees = QJsonDocument::fromJson(postes.last().champ("ventes").toUtf8()).array();
    ASSERT_EQ(envoyees.size(), 1) << "the day's sale alone";
    EXPECT_DOUBLE_EQ(envoyees.first().toObject().value("qte").toVariant().toDouble(), 3);

    EXPECT_DOUBLE_EQ(figureDuServeur(), 15) << "the day's sale, counted once";
    verifier(boutique, "A juste après l'envoi du jour");
    EXPECT_DOUBLE_EQ(figureDuServeur() + attente, boutique);
    recevoir();
    verifier(boutique, "A après sa réception, la veille encore en attente");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE barcode = ? AND etat = 'no'", {bc}).toInt(),
              int(c.venteEnAttente) + int(c.suppression));

    sur("B");
    recevoir();
    verifier(15, "B avant la passe de A");

    sur("A");
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(), boutique);
    verifier(boutique, "A après sa passe");
    journeeOrdinaire(boutique);
    EXPECT_DOUBLE_EQ(figureDuServeur(), boutique);

    sur("B");
    recevoir();
    verifier(boutique, "B après la passe de A");
    journeeOrdinaire(boutique);
    EXPECT_DOUBLE_EQ(figureDuServeur(), boutique);
    EXPECT_EQ(demo::lignesStockees(serveur(), "produits", idm).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Veilles, EnvoiDuJourEtVeille, ::testing::ValuesIn(veilles),
                         [](const ::testing::TestParamInfo<CasVeille>& i) { return std::to_string(i.index); });
}

namespace {
// A holds « Savon » at 12 under no key of its own (which only the background upload gives it), B
// makes the same code by its form at 5, before receiving A's. A sells 1 and its receipt pushes the
// day: the sale goes up, the product does not, so the server holds the sale without a product. B
// sells 2 and pushes the day: its product is the first of the code on the server, whose new figure
// counts A's sale (5 − 1 − 2), and B shows that figure at once. A's opening stock reaches the
// server after it held a figure of the code, and does not count: every device ends at 2.
TEST_F(StockDeuxAppareils, LePremierProduitDUnCodeMontreLeChiffreQuiCompteLesVentesDejaMontees)
{
    sur("A");
    produit("Savon", bc, 12, "Produit", {}, {{"etat", "no"}});
    sur("B");
    produitAuFormulaire("Savon", bc, 5);
    verifier(5, "B après son formulaire");

    sur("A");
    vendreALaCaisse(bc, 1);
    attendre(EnvoisJour(bdd(), {}).tout());
    EXPECT_EQ(lignesDuServeur(bc), 0) << "a product without a key does not go up with the day";
    verifier(11, "A après l'envoi du jour");

    sur("B");
    vendreALaCaisse(bc, 2);
    attendre(EnvoisJour(bdd(), {}).tout());
    ASSERT_EQ(lignesDuServeur(bc), 1);
    EXPECT_DOUBLE_EQ(BoutiqueAppareils::figureDuServeur(bc), 2);
    verifier(2, "B juste après l'envoi du jour, avant toute réception");
    recevoir();
    verifier(2, "B après sa réception");

    sur("A");
    passe();
    recevoir();
    verifier(2, "A après sa passe et sa réception");
    EXPECT_EQ(lignesDuServeur(bc), 1);
    EXPECT_DOUBLE_EQ(BoutiqueAppareils::figureDuServeur(bc), 2);

    sur("B");
    recevoir();
    verifier(2, "B à la fin");
}
}

namespace {
// The server holds « Savon » at 10 under its key. B, which has not received it, makes the same code
// by its form at 5 (an entry waiting to go up), then receives the server's product: its product is
// that one, under the server's key, and shows the server's figure with its own entry on top (15),
// at once; its pass sends the entry, and the server, B and A hold 15 on one row of the product.
TEST_F(StockDeuxAppareils, UnProduitFaitIciSousUnCodeDuServeurPrendSonChiffreALaReception)
{
    savonAuServeur(10);
    sur("B");
    produitAuFormulaire("Savon", bc, 5);
    verifier(5, "B après son formulaire");
    recevoir();
    verifier(15, "B après sa réception, son entrée encore en attente");
    EXPECT_EQ(bdd().db().scalaire("SELECT iu FROM produits WHERE barcode = ?", {bc}).toString(), "PR-SAVON");
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM produits WHERE barcode = ?", {bc}).toInt(), 1);
    passe();
    EXPECT_DOUBLE_EQ(figureDuServeur(), 15);
    EXPECT_EQ(lignesDuServeur(bc), 1);
    verifier(15, "B après sa passe");
    journeeOrdinaire(15);

    sur("A");
    recevoir();
    verifier(15, "A après sa réception");
    journeeOrdinaire(15);
    EXPECT_DOUBLE_EQ(figureDuServeur(), 15);
    EXPECT_EQ(lignesDuServeur(bc), 1);
}
}

// The server holds the product at 10; B sells 2 and sends them. A's entry of 1, typed in the
// movement dialog, gets the server's figure of 9, which counts B's sale, before A holds the sale.
// B then deletes the sale and sends the deletion: 11. A's « Recalage du stock » brings the sale for
// the first time, deleted: the figure A laid counted it live, so the balance gives it up, and the
// deletion gives the goods back: 11, on A, on B and on the server.
TEST_F(StockDeuxAppareils, UneVenteRecueSupprimeeApresLaFigureQuiLaComptaitRendSesArticles)
{
    savonAuServeur(10);
    sur("A");
    recevoir();
    sur("B");
    recevoir();
    vendreALaCaisse(bc, 2);
    passe();
    sur("A");
    {
        SaisieMouvement saisie;
        EXPECT_EQ(saisie.enregistrer(bc, "Entree", "1"), "✅ Quantité ajoutée avec succès !");
        saisie.fermer();
    }
    ASSERT_TRUE(attendreQue([&] { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE etat = 'no'").toInt() == 0; }));
    ASSERT_EQ(stock(), std::optional<double>(9)) << "la figure de la réponse, qui compte la vente de B";
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE barcode = ?", {bc}).toInt(), 0) << "A tient déjà la vente de B";
    sur("B");
    supprimerVente(bc, 2);
    passe();
    ASSERT_DOUBLE_EQ(figureDuServeur(), 11);
    sur("A");
    ASSERT_TRUE(attendre(StockReconciliationService::reconcilier())) << StockReconciliationService::raisonReport().toStdString();
    ASSERT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE barcode = ? AND CAST(status AS TEXT) = '1'", {bc}).toInt(), 1)
        << "le recalage n'a pas apporté la vente supprimée";
    BoutiqueAppareils::verifier(bc, 11, "A après son recalage");
    BoutiqueAppareils::partout(bc, 11);
}
