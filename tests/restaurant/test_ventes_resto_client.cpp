// A client device's order screen: the serving device (in this process, on loopback) lists the
// products; the table's lines are written here once the serving device gave this device the
// table, and the stock reports leave through the outbox until the serving device answers.
#include "capture_console.h"
#include "components/barre_message.h"
#include "plateforme/secrets.h"
#include "outils_impression.h"
#include "outils_restaurant.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/tables_reseau.h"
#include "synchronisation/envois_serveur_local.h"
#include "restaurant/tables_screen.h"
#include "services/nombres.h"
#include <QPushButton>
#include "restaurant/ventes_resto_screen.h"
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;
namespace reseau = restaurant::reseau;

namespace {

class VentesRestoClient : public AvecServeurLocal {
protected:
    void SetUp() override
    {
        AvecServeurLocal::SetUp();
        auto& p = prefs();
        p.setString("reseau_local", "oui");
        p.setString("secteur", "RESTAURANT");
        p.setString("server_url", adresse);
        appareil("TELEPHONE");
        bdd().insert("tbl", {{"nom_tbl", "Terrasse"}, {"iu", "T1"}, {"serveur", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
        produit(1, "Brochette", "1001", "Plat", 0, "CUISINE");
        produit(2, "Fanta", "2002", "Produit", 3);
        produit(3, "Sel", "3003", "Consommable", 9);
        bdd().insert("produits", {{"id", 4}, {"produit", "Autre branche"}, {"nature", "Produit"}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}, {"qte", 1}});
    }
    void TearDown() override
    {
        // A closed screen gives its table back in the background: that ends before the next case.
        supprimerDialoguesOuverts();
        f.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        attendreEnvois();
        AvecServeurLocal::TearDown();
    }
    void produit(int id, const QString& nom, const QString& code, const QString& nature, double qte, const QString& categorie = "BOISSON")
    {
        bdd().insert("produits", {{"id", id}, {"produit", nom}, {"barcode", code}, {"nature", nature}, {"pa", 400}, {"pv", 1000}, {"tva", 0}, {"devise", "FC"},
                                  {"id_categorie", categorie}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"qte", qte}, {"qte_par_gros", 6},
                                  {"prix_gros", 5500}});
    }
    void attendreEnvois() { attendreQue([] { return !EnvoisServeurLocal::instance().envoiEnCours(); }); }
    VentesRestoClientScreen* ouvrir()
    {
        f = std::make_unique<Fenetre>(1366, 800);
        // The tables screen stands below, so that closing the order screen leaves it.
        f->nav->push(new QWidget);
        auto* v = new VentesRestoClientScreen("T1", "Terrasse", "Jean");
        f->nav->push(v);
        EXPECT_TRUE(attendreQue([v] { return v->demarre() && !v->occupe(); }));
        return v;
    }
    QStringList noms(VentesRestoClientScreen* v)
    {
        QStringList r;
        for (const auto& p : v->produitsAffiches()) r << p.value("produit").toString();
        return r;
    }
    // One unit of the named product through the screen's "Ajouter au panier".
    void ajouter(VentesRestoClientScreen* v, const QString& nom)
    {
        const int rang = int(noms(v).indexOf(nom));
        ASSERT_GE(rang, 0) << nom.toStdString();
        v->liste()->setCurrentIndex(v->liste()->model()->index(rang, 0));
        cliquer(v, "ajouterProduit");
        patienter(20);
        attendreQue([v] { return !v->occupe(); });
    }
    int lignes(const QString& table = "T1")
    {
        return bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes WHERE status = '3' AND tableid = ?", {table}).value(0).value("n").toInt();
    }
};

TEST_F(VentesRestoClient, ListsTheServingDevicesProductsAndReadsThemAgain)
{
    auto* v = ouvrir();
    EXPECT_EQ(noms(v), (QStringList{"Brochette", "Fanta"}));
    EXPECT_EQ(trouver<QLabel>(v, "dateTill")->text(), "0 article·s");
    EXPECT_FALSE(trouver<QToolButton>(v, "boutonPanier")->isVisible());
    EXPECT_FALSE(trouver<QToolButton>(v, "ouvrirScanner")->isVisible());
    // A product added on the serving device shows at a following read.
    produit(5, "Jus de COCKTAIL", "5005", "Plat", 2);
    EXPECT_TRUE(attendreQue([&] { return noms(v).contains("Jus de COCKTAIL"); }, 8000));
    // The search runs on the list received, by name or barcode, whatever the case.
    for (const auto& [texte, attendu] : QList<QPair<QString, QStringList>>{{"cocktail", {"Jus de COCKTAIL"}}, {"200", {"Fanta"}}, {"rien", {}}}) {
        saisir(v, "rechercheProduit", texte);
        EXPECT_TRUE(attendreQue([&, attendu = attendu] { return noms(v) == attendu; })) << texte.toStdString();
    }
}

TEST_F(VentesRestoClient, AnAddWritesHereOnATableTheServingDeviceGaveAndReportsTheStock)
{
    auto* v = ouvrir();
    ajouter(v, "Fanta");
    ajouter(v, "Fanta");
    ajouter(v, "Brochette");
    const Lignes l = bdd().rawQuery("SELECT id_produit, qte, tot_pv, serveur FROM ventes WHERE status = '3' AND tableid = 'T1' ORDER BY id_produit");
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[0].value("id_produit").toInt(), 1);
    EXPECT_DOUBLE_EQ(l[1].value("qte").toDouble(), 2);
    EXPECT_DOUBLE_EQ(l[1].value("tot_pv").toDouble(), 2000);
    EXPECT_EQ(l[1].value("serveur").toString(), "Jean");
    EXPECT_EQ(reseau::detenteur("T1"), std::optional<QString>("TELEPHONE"));
    EXPECT_TRUE(reseau::tenueConfirmee("T1"));
    EXPECT_EQ(v->nombreLignes(), 2);
    EXPECT_EQ(trouver<QLabel>(v, "dateTill")->text(), "2 article·s");
    capturer("client-commande");
    // Both stock reports of the stocked product reached the serving device; the dish made none.
    attendreEnvois();
    EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), 0);
}

TEST_F(VentesRestoClient, ATableAnotherDeviceHoldsIsRefusedAndNothingIsWritten)
{
    ASSERT_TRUE(reseau::prendre("T1", "CAISSE").accordee);
    auto* v = ouvrir();
    ajouter(v, "Brochette");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche(reseau::messageTableServie); }));
    EXPECT_EQ(lignes(), 0);
    EXPECT_FALSE(reseau::tenueConfirmee("T1"));
    EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), 0);
}

// A confirmed table stays writable while the serving device is away: its reports wait here and
// leave once it answers again; without a confirmed table nothing is written.
TEST_F(VentesRestoClient, WhileTheServingDeviceIsAwayOnlyAConfirmedTableIsWritten)
{
    auto* v = ouvrir();
    ajouter(v, "Brochette");
    ASSERT_TRUE(reseau::tenueConfirmee("T1"));
    ServeurLocal::instance().stopServer();
    ajouter(v, "Fanta");
    EXPECT_EQ(lignes(), 2);
    attendreEnvois();
    EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), 1);
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Pas de connexion au serveur"); }, 8000));
    // Another table, never confirmed, gets nothing.
    bdd().insert("tbl", {{"nom_tbl", "Salon"}, {"iu", "T2"}, {"serveur", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    auto* salon = new VentesRestoClientScreen("T2", "Salon", "Jean");
    f->nav->push(salon);
    ASSERT_TRUE(attendreQue([salon] { return salon->demarre() && !salon->occupe(); }));
    attendre(salon->_enregistrerVente(v->tousLesProduits().first()));
    EXPECT_TRUE(f->aAffiche(QStringLiteral("Erreur : ") + restaurant::messageConnexion()));
    EXPECT_EQ(lignes("T2"), 0);
    EXPECT_FALSE(reseau::tenueConfirmee("T2"));
    f->nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The serving device is back: the waiting report leaves at the next read.
    attendre(ServeurLocal::instance().startServer("127.0.0.1"));
    EXPECT_TRUE(attendreQue([] { return EnvoisServeurLocal::nombreEnAttente() == 0; }, 10000));
}

TEST_F(VentesRestoClient, ClosingTheScreenGivesBackATableWithoutOpenLine)
{
    auto* v = ouvrir();
    ajouter(v, "Brochette");
    ASSERT_EQ(reseau::detenteur("T1"), std::optional<QString>("TELEPHONE"));
    // An open line keeps the table.
    f->nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    attendreEnvois();
    EXPECT_EQ(reseau::detenteur("T1"), std::optional<QString>("TELEPHONE"));
    v = ouvrir();
    bdd().db().execute("DELETE FROM ventes WHERE tableid = 'T1'");
    f->nav->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(attendreQue([] { return !EnvoisServeurLocal::instance().envoiEnCours() && EnvoisServeurLocal::nombreEnAttente() == 0; }));
    EXPECT_FALSE(reseau::detenteur("T1").has_value());
    EXPECT_FALSE(reseau::tenueConfirmee("T1"));
    f.reset();
}

TEST_F(VentesRestoClient, WithoutAnAddressTheDialogAsksForItAndKeepsItAsTyped)
{
    prefs().remove("server_url");
    auto* v = ouvrir();
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = v->dialogueServeur()) && d->isVisible(); }));
    EXPECT_EQ(d->windowTitle(), "Configuration du serveur");
    EXPECT_TRUE(v->produitsAffiches().isEmpty());
    cliquer(d, "enregistrer");
    EXPECT_TRUE(d->isVisible());
    saisir(d, "urlServeur", adresse + "/");
    cliquer(d, "enregistrer");
    EXPECT_EQ(prefs().texte("server_url"), adresse + "/");
    // Paths are appended to the address as stored: the double slash still reaches the routes.
    EXPECT_TRUE(attendreQue([&] { return v->produitsAffiches().size() == 2; }, 8000));
}

TEST_F(VentesRestoClient, TheMenuOffersTheTicketsTheBillAndTheServerAddress)
{
    auto* v = ouvrir();
    auto* menu = trouver<QToolButton>(v, "menuTill");
    ASSERT_NE(menu, nullptr);
    emit menu->menu()->aboutToShow();
    QStringList valeurs;
    for (QAction* a : menu->menu()->actions()) valeurs << a->objectName();
    for (const char* attendu : {"Commandes Cuisine", "Commandes Boisson", "Commandes Divers", "Addition", "Configurer Serveur"})
        EXPECT_TRUE(valeurs.contains(attendu)) << attendu;
    menu->menu()->findChild<QAction*>("Configurer Serveur")->trigger();
    EXPECT_TRUE(attendreQue([v] { return v->dialogueServeur() && v->dialogueServeur()->isVisible(); }));
    cliquer(v->dialogueServeur(), "annuler");
}

TEST_F(VentesRestoClient, ValidatingDropsEmptyLinesAndHandsTheTableToTheCheckout)
{
    auto* v = ouvrir();
    ajouter(v, "Brochette");
    bdd().insert("ventes", {{"produit", "Vide"}, {"id_produit", 9}, {"qte", 0}, {"status", "3"}, {"tableid", "T1"}, {"idm", "M1"}, {"id_suc", "S1"},
                            {"facture", "U7"}, {"iu", "VIDE1"}});
    cliquer(v, "validerTotal");
    EXPECT_EQ(prefs().texte("serveur"), "Jean");
    EXPECT_EQ(prefs().texte("iu"), "T1");
    EXPECT_EQ(prefs().texte("tab"), "Terrasse");
    EXPECT_EQ(lignes(), 1);
}
}

namespace {
// An edit reads the product from the serving device, keeps the units already sent to the kitchen
// and reports the product's new stock: what was shown, plus what the table held, less the edit.
TEST_F(VentesRestoClient, AnEditKeepsTheSentUnitsAndReportsTheNewStock)
{
    auto* v = ouvrir();
    for (int i = 0; i < 3; ++i) ajouter(v, "Brochette");
    ajouter(v, "Fanta");
    attendreEnvois();
    // Two of the three brochettes went to the kitchen.
    bdd().db().execute("UPDATE ventes SET qte_par_gros = 1, print_resto = 'ok' WHERE id_produit = 1 AND tableid = 'T1'");
    const auto produitAffiche = [v](int id) {
        for (const auto& p : v->tousLesProduits())
            if (p.value("id").toInt() == id) return p;
        return QVariantMap{};
    };
    Panier::Modification m;
    m.quantite = 5;
    m.prix = 1000;
    attendre(v->_saveModifiedProduct(produitAffiche(1), m));
    const Lignes brochettes = bdd().rawQuery("SELECT qte, qte_par_gros, tot_pv FROM ventes WHERE status = '3' AND tableid = 'T1' AND id_produit = 1");
    ASSERT_EQ(brochettes.size(), 1);
    EXPECT_DOUBLE_EQ(brochettes[0].value("qte").toDouble(), 5);
    EXPECT_DOUBLE_EQ(brochettes[0].value("qte_par_gros").toDouble(), 3);
    EXPECT_DOUBLE_EQ(brochettes[0].value("tot_pv").toDouble(), 5000);

    CaptureConsole console;
    QVariantMap fanta = produitAffiche(2);
    fanta.insert("qte", 3);
    m.quantite = 2;
    attendre(v->_saveModifiedProduct(fanta, m));
    attendreEnvois();
    EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), 0);
    EXPECT_TRUE(console.texte().contains("GET 200 /actualiserStock/2/2.00/800.00/2000.00")) << console.texte().toStdString();
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT SUM(qte) AS q FROM ventes WHERE status = '3' AND tableid = 'T1' AND id_produit = 2").value(0).value("q").toDouble(), 2);
}

TEST_F(VentesRestoClient, AnEditOfAProductGoneFromTheServingDeviceWritesNothing)
{
    auto* v = ouvrir();
    ajouter(v, "Brochette");
    QVariantMap disparu = v->tousLesProduits().first();
    disparu.insert("id", 99);
    Panier::Modification m;
    m.quantite = 4;
    m.prix = 1000;
    attendre(v->_saveModifiedProduct(disparu, m));
    EXPECT_TRUE(f->aAffiche("Produit non trouvé."));
    EXPECT_EQ(lignes(), 1);
}
}

namespace {
// A tap on a product sold by the pack adds one pack, read from the serving device's record.
TEST_F(VentesRestoClient, ATapOnAPackLineAddsAPack)
{
    auto* v = ouvrir();
    QVariantMap fanta;
    for (const auto& p : v->tousLesProduits())
        if (p.value("id").toInt() == 2) fanta = p;
    ASSERT_FALSE(fanta.isEmpty());
    Panier::Modification m;
    m.quantite = 1;
    m.prix = 5500;
    m.gros = true;
    attendre(v->_saveModifiedProduct(fanta, m));
    ASSERT_EQ(lignes(), 1);
    // A client's products are not in its own database: the pack comes from the record listed.
    bdd().db().execute("DELETE FROM produits WHERE id = 2");
    attendre(v->_enregistrerVente(fanta));
    const Lignes l = bdd().rawQuery("SELECT qte, unite_vente, tot_pv FROM ventes WHERE status = '3' AND tableid = 'T1'");
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("unite_vente").toString(), "gros");
    EXPECT_DOUBLE_EQ(l[0].value("qte").toDouble(), 12);
    EXPECT_DOUBLE_EQ(l[0].value("tot_pv").toDouble(), 11000);
}

// The bill and the order tickets read this device's own lines of the table.
TEST_F(VentesRestoClient, TheBillAndTheTicketsComeFromThisDevicesLines)
{
    FauxDialogue dialogue;
    auto* v = ouvrir();
    ajouter(v, "Brochette");
    ajouter(v, "Brochette");
    ajouter(v, "Fanta");
    attendre(v->_openPrintDialogAddition());
    ASSERT_EQ(dialogue.ouvertures().size(), 1);
    const QString addition = pdftotext(dialogue.ouvertures().first().pdf);
    for (const char* mot : {"Brochette", "Fanta", "Terrasse", "3 000"}) EXPECT_TRUE(addition.contains(mot)) << mot << addition.toStdString();

    attendre(v->_printCommande(restaurant::Ticket::Cuisine));
    ASSERT_EQ(dialogue.ouvertures().size(), 2);
    const QString cuisine = pdftotext(dialogue.ouvertures().last().pdf);
    EXPECT_TRUE(cuisine.contains("Brochette"));
    EXPECT_FALSE(cuisine.contains("Fanta"));
    // A cancelled print leaves the drinks to send.
    dialogue.repondre(FauxDialogue::Reponse::annule);
    attendre(v->_printCommande(restaurant::Ticket::Boisson));
    EXPECT_TRUE(f->aAffiche("Ticket non imprimé : les articles restent à envoyer."));
    const auto enAttente = [](int id) {
        return bdd().rawQuery("SELECT SUM(qte_par_gros) AS n FROM ventes WHERE status = '3' AND tableid = 'T1' AND id_produit = ?", {id}).value(0).value("n").toDouble();
    };
    EXPECT_DOUBLE_EQ(enAttente(1), 0);
    EXPECT_DOUBLE_EQ(enAttente(2), 1);
}
}

namespace {
// A key the serving device refuses asks for the key again; saved, the products come.
TEST_F(VentesRestoClient, ARefusedKeyAsksForTheKeyAgain)
{
    attendre(Secrets::ecrire(ServeurLocal::cleSecrete, "ANCIENNE-CLE"));
    auto* v = ouvrir();
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = v->dialogueServeur()) && d->isVisible(); }, 8000));
    EXPECT_TRUE(f->aAffiche("Clé du réseau local refusée : saisissez la clé du serveur."));
    EXPECT_TRUE(v->produitsAffiches().isEmpty());
    saisir(d, "cleServeur", cle);
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return v->produitsAffiches().size() == 2; }, 8000));
    EXPECT_EQ(*attendre(Secrets::lire(ServeurLocal::cleSecrete)), cle);
}

// The amount to validate is this table's open lines, sent or not, less their discounts; lines
// without a currency get the user's at opening.
TEST_F(VentesRestoClient, TheValidateAmountIsThisTablesOpenLinesLessDiscounts)
{
    const auto ligne = [](const QString& table, const QString& iu, double totPv, double remise, const QString& imprime, const QVariant& devise) {
        bdd().insert("ventes", {{"produit", "Brochette"}, {"id_produit", 1}, {"qte", 1}, {"pv", totPv}, {"tot_pv", totPv}, {"tva", 0}, {"remise", remise},
                                {"status", "3"}, {"tableid", table}, {"idm", "M1"}, {"id_suc", "S1"}, {"facture", "U7"}, {"iu", iu},
                                {"print_resto", imprime}, {"qte_par_gros", 0}, {"devise", devise}});
    };
    ligne("T1", "L1", 3000, 500, "ok", QVariant());
    ligne("T1", "L2", 1000, 0, "no", "FC");
    ligne("T2", "L3", 7000, 0, "no", "FC");
    // The repair runs once per run of the program: this case stands for a fresh start.
    Panier::oublierReparationDevises();
    auto* v = ouvrir();
    EXPECT_EQ(bdd().rawQuery("SELECT devise FROM ventes WHERE iu = 'L1'").value(0).value("devise").toString(), "FC");
    EXPECT_TRUE(attendreQue([v] { return v->totauxDevise().value("FC") == 3500; })) << v->totauxDevise().value("FC");
    EXPECT_TRUE(trouver<QPushButton>(v, "validerTotal")->text().contains(nombres::montantDeuxDecimales(3500) + " FC"));
}

// At each load of the tables a client gives back what it holds without an open line.
TEST_F(VentesRestoClient, LoadingTheTablesGivesBackEmptyTablesHeld)
{
    auto* v = ouvrir();
    ajouter(v, "Brochette");
    ASSERT_EQ(reseau::detenteur("T1"), std::optional<QString>("TELEPHONE"));
    // The line left with the checkout while the screen was still open.
    bdd().db().execute("UPDATE ventes SET status = '0' WHERE tableid = 'T1'");
    auto* tables = new TablesScreen;
    f->nav->push(tables);
    EXPECT_TRUE(attendreQue([] { return !reseau::tenueConfirmee("T1") && !EnvoisServeurLocal::instance().envoiEnCours() && EnvoisServeurLocal::nombreEnAttente() == 0; }));
    EXPECT_FALSE(reseau::detenteur("T1").has_value());
}
}

namespace {
// A line taken off the table is reported to the serving device, which rebuilds the stock.
TEST_F(VentesRestoClient, ALineTakenOffTheTableIsReported)
{
    auto* v = ouvrir();
    ajouter(v, "Fanta");
    attendreEnvois();
    const Lignes l = bdd().rawQuery("SELECT * FROM ventes WHERE status = '3' AND tableid = 'T1'");
    ASSERT_EQ(l.size(), 1);
    CaptureConsole console;
    attendre(v->_supprimerArticle(l.first()));
    attendreEnvois();
    EXPECT_EQ(lignes(), 0);
    EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), 0);
    EXPECT_TRUE(console.texte().contains("GET 200 /actualiserStock/2/")) << console.texte().toStdString();
}
}

namespace {
// On a client device the tables screen opens the client's order screen for the table tapped;
// the products a waiter adds are marked as sold today on this device.
TEST_F(VentesRestoClient, TheTablesScreenOfAClientOpensTheClientOrderScreen)
{
    f = std::make_unique<Fenetre>(1366, 800);
    auto* tables = new TablesScreen;
    f->nav->push(tables);
    ASSERT_TRUE(attendreQue([tables] { return !tables->occupe() && tables->tablesAffichees().size() == 1; }));
    emit tables->grille()->activated(tables->grille()->model()->index(0, 0));
    VentesRestoClientScreen* v = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (v = qobject_cast<VentesRestoClientScreen*>(f->courant())) && v->demarre() && !v->occupe(); }));
    EXPECT_EQ(f->route(), "VentesRestoClientScreen");
    EXPECT_EQ(v->table().tableid, "T1");
    EXPECT_EQ(noms(v), (QStringList{"Brochette", "Fanta"}));
    ajouter(v, "Fanta");
    EXPECT_EQ(lignes(), 1);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits_attente WHERE barcode = '2002'").value(0).value("n").toInt(), 1);
}
}

namespace {
// When the shop guards its orders, a client's line editor opens behind this device's own
// password dialog, which takes only the administrator password: not the user's own, and nothing
// at all when no administrator password is set; a wrong text keeps the dialog open.
TEST_F(VentesRestoClient, WithGuardedOrdersTheLineEditorAsksThisDevicesPassword)
{
    prefs().setString("conditionner_suppression_commande", "oui");
    prefs().setString("role", "Admin");
    attendre(Secrets::ecrire("password", "Moi-1"));
    auto* v = ouvrir();
    const QVariantMap brochette = v->tousLesProduits().first();
    // The one shown: a closed dialog may wait for its deletion.
    const auto affiche = [this](const char* nom) -> QDialog* {
        for (auto* d : f->fenetre->findChildren<QDialog*>(nom))
            if (d->isVisible()) return d;
        return nullptr;
    };
    const auto dialogue = [&] { return affiche("dialogueVerification"); };
    const auto editeur = [&] { return affiche("ModifyProductDialog"); };
    const auto demander = [&] {
        v->_showModifyModal(brochette);
        QDialog* d = nullptr;
        EXPECT_TRUE(attendreQue([&] { return (d = dialogue()) != nullptr; }));
        return d;
    };
    const auto taper = [](QDialog* d, const QString& texte) {
        auto* champ = trouver<QLineEdit>(d, "motDePasse");
        champ->clear();
        QTest::keyClicks(champ, texte);
        cliquer(d, "valider");
    };

    struct Cas {
        std::optional<QString> mdpAdmin;
        QString saisi;
        bool accepte;
    };
    const Cas cas[] = {{"Adm-7", "Moi-1", false}, {"Adm-7", "adm-7", false}, {"Adm-7", "", false}, {std::nullopt, "", false},
                       {std::nullopt, "Moi-1", false}, {"no", "no", false}, {"Adm-7", " Adm-7 ", true}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.saisi.toStdString() + " / " + c.mdpAdmin.value_or("(aucun)").toStdString());
        if (c.mdpAdmin) attendre(Secrets::ecrire("mdpadmin", *c.mdpAdmin));
        else attendre(Secrets::effacer("mdpadmin"));
        QDialog* d = demander();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Vérification");
        QStringList textes;
        for (auto* l : d->findChildren<QLabel*>()) textes << l->text();
        EXPECT_TRUE(textes.contains("Veuillez entrer le mot de passe :") && textes.contains("Mot de passe")) << textes.join('|').toStdString();
        EXPECT_EQ(trouver<QLineEdit>(d, "motDePasse")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(affiche("DialogueAutorisationAdmin"), nullptr) << "not the administrator guard's dialog";
        // The previous case's bar goes, so that this case's own is the one seen.
        qDeleteAll(f->fenetre->findChildren<BarreMessage*>());
        taper(d, c.saisi);
        if (c.accepte) {
            ASSERT_TRUE(attendreQue([&] { return dialogue() == nullptr && editeur() != nullptr; }));
            editeur()->reject();
            attendreQue([&] { return editeur() == nullptr; });
        } else {
            EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Mot de passe incorrect"); }));
            EXPECT_EQ(dialogue(), d) << "the dialog stays open";
            EXPECT_EQ(editeur(), nullptr);
            cliquer(d, "annuler");
            ASSERT_TRUE(attendreQue([&] { return dialogue() == nullptr; }));
            patienter(20);
            EXPECT_EQ(editeur(), nullptr) << "cancelling opens nothing";
        }
    }

    // Without the guard the editor opens at once.
    prefs().setString("conditionner_suppression_commande", "non");
    v->_showModifyModal(brochette);
    ASSERT_TRUE(attendreQue([&] { return editeur() != nullptr; }));
    EXPECT_EQ(dialogue(), nullptr);
    editeur()->reject();
}
}
