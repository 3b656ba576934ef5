// The till of a device that sells through the shop's server device: the address and key, the
// products fetched over loopback from the real local-network server, the cart lines written here
// with the server's stock rebuilt, and what the cashier sees when the server is away.
#include "serveur_local_de_test.h"
#include "test_caisse_fixture.h"
#include "import_par_lots.h"
#include "outils_impression.h"
#include "navigateur_de_test.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/secrets.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "synchronisation/envois_serveur_local.h"
#include "synchronisation/server_api.h"
#include "ventes/caisse_service.h"
#include "ventes/ventes_client_donnees.h"
#include "ventes/ventes_client_screen.h"
#include "ventes/ventes_serveur_tuiles.h"
#include "ventes/modify_product_dialog.h"
#include "ventes/ventes_par_total.h"

#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>

using namespace zolt;
using namespace zolt::test;

namespace {

class TillClient : public CaissierTest {
protected:
    void SetUp() override
    {
        CaissierTest::SetUp();
        port = portLibre();
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        fen = std::make_unique<Fenetre>(1366, 800);
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        fen.reset();
        ServeurLocal::instance().stopServer();
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        CaissierTest::TearDown();
    }
    // The server device listens on loopback; this device knows its address and key.
    void serveurEnMarche(bool bonneCle = true)
    {
        port = lancerServeurLocal();
        cleServeur = *attendre(Secrets::lire(ServeurLocal::cleSecrete));
        if (!bonneCle) attendre(Secrets::ecrire(ServeurLocal::cleSecrete, cleServeur + "X"));
        prefs().setString("server_url", QStringLiteral("http://127.0.0.1:%1").arg(port));
    }
    qint64 produit(const QString& nom, double qte, double pv, const QString& nature = QStringLiteral("Produit"), double parPaquet = 0,
                   const QString& devise = QStringLiteral("FC"))
    {
        return bdd().insert(QStringLiteral("produits"), {{"produit", nom}, {"barcode", QStringLiteral("BC") + nom}, {"qte", qte}, {"pa", 4},
                                                         {"pv", pv}, {"tva", 16}, {"nature", nature}, {"devise", devise}, {"qte_par_gros", parPaquet},
                                                         {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    Lignes lignes(qint64 id) { return bdd().rawQuery(QStringLiteral("SELECT * FROM ventes WHERE id_produit = ? AND status = '3'"), {id}); }
    // The opening balance the serving device lays the first time it rebuilds a product's stock.
    int reportsInitiaux(const QString& barcode)
    {
        return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM entre_sorties WHERE barcode = ? AND operation = 'Report initial'"), {barcode}).toInt();
    }
    VentesClientScreen* ouvrir()
    {
        auto* e = new VentesClientScreen;
        fen->nav->push(e);
        return e;
    }
    // The name of the label the product area shows now.
    static QString page(VentesClientScreen* e)
    {
        auto* s = e->findChild<QStackedWidget*>();
        if (!s || !s->currentWidget()) return {};
        if (auto* l = s->currentWidget()->findChild<QLabel*>()) return l->objectName();
        return s->currentWidget()->objectName();
    }
    void choisir(VentesClientScreen* e, const QString& nom)
    {
        for (int i = 0; i < e->modele()->rowCount(); ++i)
            if (e->modele()->produit(i).value("produit").toString() == nom) e->liste()->setCurrentIndex(e->modele()->index(i));
    }
    quint16 port = 0;
    QString cleServeur;
    std::unique_ptr<Fenetre> fen;
};

TEST_F(TillClient, WithoutAnAddressTheDialogAsksForItAndCancelLeavesTheTillUnconfigured)
{
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e->dialogueServeur() != nullptr; }));
    QDialog* d = e->dialogueServeur();
    EXPECT_EQ(d->windowTitle(), "Configuration du serveur");
    // An empty address is refused and the dialog stays.
    cliquer(d, "enregistrer");
    EXPECT_TRUE(BarreMessage::textesVisibles(d).contains("Veuillez entrer une URL valide"));
    EXPECT_TRUE(d->isVisible());
    cliquer(d, "annuler");
    ASSERT_TRUE(attendreQue([&] { return e->dialogueServeur() == nullptr; }));
    EXPECT_FALSE(e->configure());
    EXPECT_EQ(page(e), "serveurNonConfigure");
    EXPECT_TRUE(prefs().texte("server_url").isEmpty());
}

TEST_F(TillClient, TheServersProductsAppearAndATapWritesTheLineHereAndRebuildsTheStockThere)
{
    const qint64 riz = produit("Riz", 10, 100);
    const qint64 service = produit("Livraison", 0, 50, "Service");
    produit("Sachets", 5, 1, "Consommable");
    serveurEnMarche();
    prefs().setString("quantite_vente", "zero25");
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e->listeRecue(); }, 8000));
    EXPECT_EQ(e->produits().size(), 2);
    ASSERT_EQ(e->modele()->rowCount(), 2);
    choisir(e, "Riz");
    for (int i = 0; i < 3; ++i) {
        cliquer(e, "ajouterProduit");
        ASSERT_TRUE(attendreQue([&] { return !e->occupe(); }));
    }
    const Lignes l = lignes(riz);
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), 0.75);
    EXPECT_DOUBLE_EQ(l.first().value("tot_pv").toDouble(), 75);
    EXPECT_EQ(l.first().value("facture").toString(), "U7");
    EXPECT_TRUE(l.first().value("iu").toString().startsWith("VEKU7"));
    // Before each line the server device rebuilt its stock from its journal, which holds this
    // device's earlier lines here because both share one database in this test.
    EXPECT_NEAR(bdd().db().scalaire("SELECT qte FROM produits WHERE id = ?", {riz}).toDouble(), 9.5, 1e-9);
    choisir(e, "Livraison");
    cliquer(e, "ajouterProduit");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && lignes(service).size() == 1; }));
    EXPECT_EQ(lignes(service).first().value("client").toString(), "");
    EXPECT_FALSE(lignes(service).first().value("client").isNull());
    EXPECT_EQ(e->nombreLignes(), 2);
    EXPECT_EQ(trouver<QPushButton>(e, "validerTotal")->text(), QStringLiteral("Valider Total : %1").arg(QString::number(75 * 1.16 + 0.25 * 50 * 1.16, 'f', 2)));
    // A product of another currency: no amount on the button.
    bdd().insert("ventes", {{"id_produit", 999}, {"facture", "U7"}, {"qte", 1}, {"tot_pv", 1}, {"devise", "USD"}, {"status", "3"}, {"idm", "M1"},
                            {"id_suc", "S1"}, {"iu", "USD1"}});
    e->_loadTotalVentes();
    EXPECT_EQ(trouver<QPushButton>(e, "validerTotal")->text(), "Valider Total");
    // The filter keeps what matches the name or the barcode, whatever the case.
    saisir(e, "rechercheProduit", "bcRI");
    EXPECT_EQ(e->modele()->rowCount(), 1);
    saisir(e, "rechercheProduit", "zzz");
    EXPECT_EQ(e->modele()->rowCount(), 0);
}

TEST_F(TillClient, TheEditorsSaveReadsTheServersProductAndKeepsThePackSize)
{
    const qint64 carton = produit("Carton", 100, 10, "Produit", 12);
    serveurEnMarche();
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e->listeRecue(); }, 8000));
    attendre(e->enregistrerVente2(carton, 3, 1, 100, true, 100, 0));
    Lignes l = lignes(carton);
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l.first().value("qte").toDouble(), 36);
    EXPECT_DOUBLE_EQ(l.first().value("qte_vente").toDouble(), 3);
    EXPECT_EQ(l.first().value("unite_vente").toString(), "gros");
    EXPECT_DOUBLE_EQ(l.first().value("tot_pv").toDouble(), 300);
    EXPECT_DOUBLE_EQ(l.first().value("remise").toDouble(), 3);
    EXPECT_DOUBLE_EQ(l.first().value("tva").toDouble(), 48);
    EXPECT_EQ(l.first().value("client").toString(), " ");
    // The server device was asked to rebuild the product's stock: it laid its opening balance.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = 'BCCarton' AND operation = 'Report initial'").toInt(), 1);
    // A product the server no longer has: told, nothing written.
    attendre(e->enregistrerVente2(987654, 1, 0, 1, false, 0, 0));
    EXPECT_TRUE(fen->aAffiche("Produit non trouvé."));
    // A quantity of zero leaves a line that the validate button takes away, this user's only.
    attendre(e->enregistrerVente2(carton, 0, 0, 100, false, 100, 36));
    bdd().insert("ventes", {{"id_produit", carton}, {"facture", "AUTRE"}, {"qte", 0}, {"status", "3"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "Z0"}});
    EXPECT_EQ(VentesClientDonnees::supprimerLignesVides(), 1);
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE qte = 0").toInt(), 1);
}

TEST_F(TillClient, AWrongKeyOrAStoppedServerIsToldAndTheLastListStays)
{
    produit("Riz", 10, 100);
    serveurEnMarche(false);
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return fen->aAffiche("Erreur: Erreur serveur: 401"); }, 8000));
    EXPECT_FALSE(e->listeRecue());
    // The right key: the list comes; the server stops: the list stays and the cashier is told.
    attendre(Secrets::ecrire(ServeurLocal::cleSecrete, cleServeur));
    auto* e2 = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e2->listeRecue(); }, 8000));
    ServeurLocal::instance().stopServer();
    attendre(e2->fetchProduitsFromServer());
    EXPECT_TRUE(fen->aAffiche("Pas de connexion au serveur"));
    EXPECT_EQ(e2->modele()->rowCount(), 1);
    // A tap while the server is away still writes the line.
    choisir(e2, "Riz");
    cliquer(e2, "ajouterProduit");
    ASSERT_TRUE(attendreQue([&] { return !e2->occupe(); }));
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE status = '3'").toInt(), 1);
}

TEST_F(TillClient, AnAddressWithoutSchemeNeverCarriesTheKeyAnywhere)
{
    serveur().garderRequetes(20);
    prefs().setString("server_url", "127.0.0.1:8080");
    auto* e = ouvrir();
    attendre(e->fetchProduitsFromServer());
    EXPECT_TRUE(fen->aAffiche("Erreur: Adresse du serveur invalide : 127.0.0.1:8080"));
    EXPECT_TRUE(serveur().requetes().isEmpty());
}

TEST_F(TillClient, TheSellButtonEditsTheLineHereAndTheAmountModeOpensTheKeypadWithTheServersStock)
{
    const qint64 riz = produit("Riz", 10, 100);
    serveurEnMarche();
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e->listeRecue(); }, 8000));
    choisir(e, "Riz");
    auto* vendre = trouver<QPushButton>(e, "vendreProduit");
    ASSERT_TRUE(vendre->isVisibleTo(e));
    vendre->click();
    auto* d = dialogue<ModifyProductDialog>("ModifyProductDialog");
    ASSERT_NE(d, nullptr);
    // Without the right to change prices the price stays the product's.
    EXPECT_TRUE(d->champPrix()->isReadOnly() || !d->champPrix()->isEnabled());
    d->champQuantite()->setText("11");
    trouver<QPushButton>(d, "valider")->click();
    EXPECT_TRUE(d->isVisible());
    d->champQuantite()->setText("2");
    trouver<QPushButton>(d, "valider")->click();
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && lignes(riz).size() == 1; }, 8000));
    EXPECT_DOUBLE_EQ(lignes(riz).first().value("qte").toDouble(), 2);
    EXPECT_DOUBLE_EQ(lignes(riz).first().value("tot_pv").toDouble(), 200);
    ASSERT_TRUE(attendreQue([&] { return vendre->text() == "Modifier"; }));
    auto stockRecu = [&] {
        for (const auto& p : e->produits())
            if (p.value("id").toLongLong() == riz) return CaisseService::nnum(p.value("qte"));
        return -1.0;
    };
    const double recu = stockRecu();
    ASSERT_GT(recu, 0);

    prefs().setString("vente_par_total", "oui");
    cliquer(e, "ajouterProduit");
    auto* parTotal = qobject_cast<VentesParTotalScreen*>(fen->courant());
    ASSERT_NE(parTotal, nullptr);
    EXPECT_EQ(parTotal->titre()->text(), "Riz");
    // The stock is the one the server device sent: its amount is just covered, one more piece is not.
    for (const QChar c : QString::number(recu * 100)) parTotal->_onKeyPressed(QString(c));
    EXPECT_DOUBLE_EQ(parTotal->quantite(), recu);
    EXPECT_FALSE(parTotal->stockDepasse());
    parTotal->_onKeyPressed("0");
    EXPECT_TRUE(parTotal->stockDepasse());
    EXPECT_EQ(lignes(riz).size(), 1);
}

// The serving device is in the middle of an import when this device's stock report reaches it:
// the import commits in short batches, so the report is acted on at once, between two of them,
// and leaves the outbox; the line written here meanwhile is written at once too. (Both devices
// share this test's database.)
TEST_F(TillClient, AReportReachingTheServerDuringItsImportIsDoneAtOnce)
{
    const qint64 riz = produit("Riz", 10, 100);
    serveurEnMarche();
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e->listeRecue(); }, 8000));
    ImportParLots import;
    ASSERT_TRUE(attendreQue([&] { return import.aCommence(); }));
    choisir(e, "Riz");
    cliquer(e, "ajouterProduit");
    ASSERT_TRUE(attendreQue([&] { return EnvoisServeurLocal::nombreEnAttente() == 0 && reportsInitiaux("BCRiz") == 1 && !e->occupe(); }, 20000));
    EXPECT_TRUE(import.enCours()) << "le rapport a attendu la fin de l'import";
    EXPECT_FALSE(fen->aAffiche(EnvoisServeurLocal::texteRenvoi()));
    for (const QString& m : fen->messages()) EXPECT_FALSE(m.contains(QStringLiteral("Erreur"))) << m.toStdString();
    ASSERT_EQ(lignes(riz).size(), 1);
    EXPECT_DOUBLE_EQ(lignes(riz).first().value("qte").toDouble(), 1);
    import.terminer();
    EXPECT_FALSE(import.erreur());
    EXPECT_EQ(reportsInitiaux("BCRiz"), 1);
    EXPECT_EQ(lignes(riz).size(), 1);
}

// A report still queued when the program stopped leaves on its next run, once the till opens.
TEST_F(TillClient, AReportQueuedWhenTheProgramStoppedIsSentOnItsNextRun)
{
    const qint64 riz = produit("Riz", 10, 100);
    serveurEnMarche();
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e->listeRecue(); }, 8000));
    ServeurLocal::instance().stopServer();
    choisir(e, "Riz");
    cliquer(e, "ajouterProduit");
    ASSERT_TRUE(attendreQue([&] { return !e->occupe() && lignes(riz).size() == 1; }));
    EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), 1);
    // The program stops: its screens and what the outbox held in memory go, its database stays.
    fen.reset();
    EnvoisServeurLocal::instance().reinitialiser();
    EXPECT_EQ(EnvoisServeurLocal::instance().delaiPlanifieMs(), -1);
    EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), 1);
    // The next run: the serving device is back, and the till opens.
    attendre(ServeurLocal::instance().startServer("127.0.0.1"));
    fen = std::make_unique<Fenetre>(1366, 800);
    ouvrir();
    ASSERT_TRUE(attendreQue([&] { return EnvoisServeurLocal::nombreEnAttente() == 0; }, 15000));
    EXPECT_EQ(reportsInitiaux("BCRiz"), 1);
    EXPECT_EQ(lignes(riz).size(), 1);
}
}
