// The receipt screen after a payment: its dialog, prints, save, share, day pushes and way back.
#include "components/barre_message.h"
#include "components/registre_ecrans.h"
#include "components/navigateur.h"
#include "navigateur_de_test.h"
#include "factures/envois_jour.h"
#include "factures/imprimer_screen.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "impression/lire_pdf.h"
#include "impression/ticket_en_attente.h"
#include "outils_factures.h"
#include "outils_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include "substitut_ecran.h"
#include "tableau_de_bord/dashboard.h"
#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Opens the receipt screen above a root widget in a displayed navigator, so the tests can check
// what lies under it as well as what it shows.
class EcranRecu : public FactureTest {
protected:
    void SetUp() override
    {
        FactureTest::SetUp();
        nav = std::make_unique<Navigateur>();
        // The root counts in profondeur(): with it and a receipt the depth is 2, so a depth of 1
        // after a return means that the stack was emptied down to one screen.
        auto* accueil = new QWidget;
        accueil->setObjectName("Caisse");
        nav->push(accueil);
        nav->resize(1366, 800);
        nav->show();
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        FactureTest::TearDown();
    }
    // Returns as soon as the screen is pushed. The options dialog and the day's pushes come later,
    // so callers wait for them with attendreQue.
    ImprimerScreen* ouvrir()
    {
        auto* e = new ImprimerScreen;
        nav->push(e);
        return e;
    }
    static QDialog* options()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "dialogueOptionsFacture" && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }
    // ASSERT_TRUE leaves this helper but not the calling test: a missing button is recorded as a
    // failure and the caller goes on to its next step.
    static void cliquer(QWidget* dans, const QString& nom)
    {
        auto* b = dans->findChild<QAbstractButton*>(nom);
        ASSERT_TRUE(b) << nom.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Gives one array per request, decoded from the JSON text of the field. Text that is not a
    // JSON array gives an empty one, so the number of requests and the number of rows need
    // separate checks.
    QList<QJsonArray> recus(const QString& script, const QString& champ)
    {
        QList<QJsonArray> r;
        for (const auto& q : serveur().requetesVers(script)) r << QJsonDocument::fromJson(q.champ(champ).toUtf8()).array();
        return r;
    }
    std::unique_ptr<Navigateur> nav;
};
}

TEST_F(EcranRecu, OpensItsDialogPushesTheDayAndMarksOnlyWhatWasSentAsItWas)
{
    // The current stock is 10 and the opening movement 12, so a `_base` of 12 in the request can
    // only come from the movement.
    bdd().insert("produits", {{"produit", "Pain"}, {"barcode", "B-Pain"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"qte", 10}});
    bdd().insert("entre_sorties", {{"produit", "Pain"}, {"barcode", "B-Pain"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                   {"qte", 12}, {"operation", "Report initial"}, {"date_operation", aujourdhui()}});
    // Four rows, three outcomes: the paid one is sent and marked, the credit and cart ones are
    // sent but keep "no", and the one from 2000 is not sent. Three rows in the request and one
    // "ok" are the result.
    const qint64 paye = ligne("Pain", 2, 500, "FC");
    const qint64 credit = ligne("Lait", 1, 900, "FC", {{"status", "5"}});
    const qint64 panier = ligne("Sucre", 1, 100, "FC", {{"status", "3"}, {"facture", "U1"}});
    const qint64 hier = ligne("Riz", 1, 100, "FC", {{"date_operation", "2000-01-01"}});
    bdd().insert("journaliers", {{"client", "Kabila Jean"}, {"montant", 5}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                                 {"date_operation", aujourdhui()}});
    // Stock movements get a plain success here; the "ok" checked on entre_sorties further down
    // relies on it.
    serveur().forcer("/zolt/mob/sync_entrees.php", demo::Reponse::json({{"status", "success"}}));

    auto* e = ouvrir();
    EXPECT_EQ(e->findChild<QLabel*>("sousTitre")->text(), "Kabila Jean - F100");
    ASSERT_TRUE(attendreQue([] { return options() != nullptr; }));
    EXPECT_EQ(options()->windowTitle(), "Options de Facture");
    // The requests and the etat columns are settled only when the whole series of pushes is over,
    // so nothing about them is checked before this point.
    ASSERT_TRUE(attendreQue([&] { return e->envoisTermines(); }, 20000));
    EXPECT_FALSE(e->occupe());

    // Products of the invoice with their opening stock.
    const auto produits = recus("/zolt/mob/sync_produits1ok.php", "produits");
    ASSERT_EQ(produits.size(), 1);
    ASSERT_EQ(produits[0].size(), 1);
    EXPECT_EQ(produits[0][0].toObject()["_base"].toDouble(), 12);
    // Today's sales, all of them; only the paid one turns "ok".
    const auto ventes = recus("/zolt/mob/sync_ventes.php", "ventes");
    ASSERT_EQ(ventes.size(), 1);
    EXPECT_EQ(ventes[0].size(), 3);
    // A row that cannot be found reads as an empty string, which matches neither "ok" nor "no" and
    // so fails the check.
    const auto etat = [](qint64 id) { return bdd().rawQuery("SELECT etat FROM ventes WHERE id = ?", {id}).value(0).value("etat").toString(); };
    EXPECT_EQ(etat(paye), "ok");
    EXPECT_EQ(etat(credit), "no");
    EXPECT_EQ(etat(panier), "no");
    EXPECT_EQ(etat(hier), "no");
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM entre_sorties").value(0).value("etat").toString(), "ok");
    // value(0) yields an empty array when no request arrived, so the check fails on a size of 0
    // instead of reading past the end of the list.
    EXPECT_EQ(recus("/zolt/mob/sync_journaliers.php", "journaliers").value(0).size(), 1);
    // No restaurant: no tables nor waiters.
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_tables.php").isEmpty());
    // The server kept what it received, once per row.
    EXPECT_EQ(demo::lignes_recues::lire(serveur(), "ventes", "M1").size(), 3);
}

TEST_F(EcranRecu, RestaurantPushesTablesAndShowsTheirRefusal)
{
    prefs().setString("secteur", "RESTAURANT");
    prefs().setString("reseau_local", "oui");
    ligne("Pain", 2, 500, "FC");
    bdd().insert("tbl", {{"nom_tbl", "T1"}, {"idm", "M1"}, {"id_suc", "S1"}});
    // A waiter waiting to go up: the push sends the waiting rows only.
    bdd().insert("serveurs", {{"nom", "Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // The refusal is a well-formed answer with its own message, not a broken connection. The
    // message must reach the screen, and the table row must stay unmarked so that it is not taken
    // for sent.
    serveur().forcer("/zolt/mob/sync_tables.php", demo::Reponse::json({{"status", "error"}, {"message", "Tables refusées"}}));
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e->envoisTermines(); }, 20000));
    // A local-network client sends no products.
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/sync_produits1ok.php").isEmpty());
    // Asserted rather than expected, because the next line reads element 0.
    ASSERT_EQ(serveur().requetesVers("/zolt/mob/sync_serveurs.php").size(), 1);
    EXPECT_EQ(serveur().requetesVers("/zolt/mob/sync_serveurs.php")[0].champ("id_suc"), "S1");
    EXPECT_TRUE(BarreMessage::textesVisibles(e).contains("Tables refusées"));
    EXPECT_NE(bdd().rawQuery("SELECT etat FROM tbl").value(0).value("etat").toString(), "ok");
}

TEST_F(EcranRecu, DeadServerMarksNothingAndOnlineOnlySendsNothingAndIsNotBusy)
{
    const qint64 id = ligne("Pain", 2, 500, "FC");
    // With an error 500 the series must still come to an end, or the wait below would run out; the
    // sale keeps "no" and so remains to be sent.
    serveur().forcer("/zolt/mob/sync_ventes.php", demo::Reponse::erreur("panne", 500));
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([&] { return e->envoisTermines(); }, 20000));
    EXPECT_EQ(bdd().rawQuery("SELECT etat FROM ventes WHERE id = ?", {id}).value(0).value("etat").toString(), "no");

    // Drops the requests of the first screen, so the final loop sees only what is sent from here
    // on.
    serveur().oublierRequetes();
    prefs().setString("internet_only", "oui");
    auto* enLigne = ouvrir();
    EXPECT_FALSE(enLigne->occupe());
    // No signal tells that a push did not happen, so the test leaves 300 ms for an unwanted one to
    // show up.
    patienter(300);
    for (const auto& r : serveur().requetes()) EXPECT_FALSE(r.chemin.contains("sync_")) << r.chemin.toStdString();
}

TEST_F(EcranRecu, ThermalPrintReachesTheReceiptPrinterWithThePendingTicketDuringTheJobOnly)
{
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, ipp.port(), portLibre()));
    // The chosen address names port 631 while the job has to land on ipp.port(); the loopback
    // network set just before makes the link, so it must come first.
    ImprimantesChoisies::choisirRecu("ipp://127.0.0.1:631/ipp/print");
    ligne("Pain", 2, 500, "FC");
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([] { return options() != nullptr; }));
    cliquer(options(), "actionThermique");
    // Catches the time the job is under way: the pending ticket must exist now and be gone once
    // envoiEnCours() falls. Checking after the job alone would not show that the ticket had ever
    // been there.
    ASSERT_TRUE(attendreQue([&] { return e->envoiEnCours(); }, 2000));
    EXPECT_TRUE(ticketEnAttente("M1").has_value());
    ASSERT_TRUE(attendreQue([&] { return ipp.travaux().size() == 1; }, 15000));
    ASSERT_TRUE(attendreQue([&] { return !e->envoiEnCours(); }, 10000));
    EXPECT_FALSE(ticketEnAttente("M1").has_value());
    QFile f(ipp.travaux().first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texte = pdftotext(f.readAll(), {"-raw"});
    // The receipt writes 1000FC without a thousands separator, whereas the duplicate of the same
    // sale writes 1 000.
    EXPECT_TRUE(texte.contains("Pain 2 500 1000FC")) << texte.toStdString();
}

TEST_F(EcranRecu, SaveWritesTheInvoiceAndOpensItAndShareHandsItOver)
{
    ligne("Pain", 2, 500, "FC");
    prefs().setString("facture", "F/100");   // a number with a slash stays in the folder
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([] { return options() != nullptr; }));
    cliquer(options(), "actionSauvegarder");
    // The slash becomes an underscore; kept as it was, fac_F/100.pdf would name a file 100.pdf
    // inside a folder fac_F.
    const QString chemin = Dossiers::documents() + "/Norvanta/fac_F_100.pdf";
    ASSERT_TRUE(attendreQue([&] { return QFile::exists(chemin); }, 10000));
    ASSERT_TRUE(attendreQue([&] { return qobject_cast<LirePDF*>(nav->courant()) != nullptr; }));
    EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(e).contains("Facture sauvegardee avec succes"); }));
    // Leaves the viewer, so the receipt screen is on top again before its share button is clicked.
    nav->pop();

    // Share without a share service: the error; with one: subject, text and file.
    cliquer(e, "boutonEnvoyer");
    EXPECT_TRUE(attendreQue([&] {
        for (const QString& t : BarreMessage::textesVisibles(e))
            if (t.startsWith("Erreur lors du partage: ")) return true;
        return false;
    }));
    QCborValue partage;
    // The handler copies the arguments of the call into `partage`. It starts undefined, so its
    // turning into a map is the sign that the share was requested.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partage = a;
        return ReponseCanal::succes(true);
    }));
    cliquer(e, "boutonEnvoyer");
    ASSERT_TRUE(attendreQue([&] { return partage.isMap(); }, 10000));
    EXPECT_EQ(partage["sujet"].toString(), "Facture - ZOLTSHOP");
    EXPECT_EQ(partage["texte"].toString(), "Voici votre facture de ZOLTSHOP");
    const QString partagé = partage["fichiers"][0].toString();
    EXPECT_TRUE(partagé.endsWith("/facture_a4.pdf"));
    // The shared file is opened only when sending is over; the client heading then shows that it
    // holds the A4 layout.
    ASSERT_TRUE(attendreQue([&] { return !e->envoiEnCours(); }));
    QFile f(partagé);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdftotext(f.readAll()).contains("INFORMATIONS CLIENT"));
}

TEST_F(EcranRecu, RetourOpensTheSectorScreenAloneAndTheArrowTheDashboard)
{
    // Case counts for the salon: in capitals it leads to the restaurant screen, in lower case to
    // the sales screen, while "ecole" is recognised in lower case. An empty sector also ends on
    // the sales screen.
    const QList<QPair<QString, QString>> cas{{"RESTAURANT", "RestaurantManagementScreen"},
                                             {"SALON DE COIFFURE MIXTE", "RestaurantManagementScreen"},
                                             {"salon de coiffure mixte", "VentesScreen"},
                                             {"HOTEL", "BiensLocationScreen"},
                                             {"ecole", "ApprenantsScreen"},
                                             {"CLINIQUE", "PatientsScreen"},
                                             {"", "VentesScreen"}};
    for (const auto& [secteur, ecran] : cas) EXPECT_EQ(ImprimerScreen::ecranRetourPour(secteur), ecran) << secteur.toStdString();

    SubstitutEcran ventes("VentesScreen");
    auto* e = ouvrir();
    ASSERT_TRUE(attendreQue([] { return options() != nullptr; }));
    // Closes the dialog first, so that the click on the return button reaches the screen with
    // nothing open above it.
    options()->reject();
    cliquer(e, "boutonRetourSecteur");
    // The sector screen replaces the whole stack, root included, so going back from it cannot
    // reach the receipt of a finished sale.
    EXPECT_EQ(nav->profondeur(), 1);
    EXPECT_EQ(nav->courant()->objectName(), "VentesScreen");

    auto* autre = ouvrir();
    cliquer(autre, "boutonTableauDeBord");
    EXPECT_TRUE(qobject_cast<Dashboard*>(nav->courant()));
    // The receipt stood on VentesScreen, a depth of 2. It is still 2, so the dashboard took the
    // place of the receipt; stacked above it, it would give 3.
    EXPECT_EQ(nav->profondeur(), 2);
}

TEST_F(EcranRecu, LogoIsTheFirstLogoFileInAnyCase)
{
    // Without any logo file the result is empty, which makes the later check depend on the image
    // written below.
    EXPECT_TRUE(ImprimerScreen::lireLogo().isEmpty());
    QDir().mkpath(Dossiers::donnees() + "/img");
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(Dossiers::donnees() + "/img/LOGO.PNG", "PNG");
    auto* e = ouvrir();
    // Read right after ouvrir(), without a wait, so the logo has to be loaded by the time the
    // screen is pushed.
    EXPECT_FALSE(e->logo().isNull());
    if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) e->grab().save(qEnvironmentVariable("ZOLT_CAPTURES") + "/imprimer_screen.png");
}
