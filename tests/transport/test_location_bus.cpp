// The bus-rental home, its operation form, its invoices and the A4 invoice, locally and
// against the demo server.
#include "capture_console.h"
#include "components/barre_message.h"
#include "outils_impression.h"
#include "outils_transport.h"
#include "plateforme/dossiers.h"
#include "scripts_location_bus.h"
#include "transport/dashboard_bus_screen.h"
#include "transport/facture_service.h"
#include "transport/factures_bus.h"
#include "transport/location_bus_service.h"
#include <QDateEdit>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemModel>
#include <QListView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>

using namespace zolt;
using namespace zolt::test;

namespace {
// One key serves for reading the recorded requests and for forcing or releasing the script's
// answers, so both sides name the same route.
const QString scriptBus = QString::fromLatin1(locationbus::script);

// Fixture for the cases that need a window, the local table or the demo server. A case first
// inserts its rows with ligne or operation, locally or on the server, then calls ouvrir, and
// reaches the form and the invoice sheet through the home it gets back. The order matters because
// the home loads its figures on opening: rows added later stay out of them until a reload.
class LocationBus : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        TransportTest::SetUp();
        serveur().garderRequetes(200);
    }
    // Dialogs go first, then the window, then the base fixture, so that no screen outlives what
    // the base class takes down.
    void TearDown() override
    {
        // Dialogs left open by a case belong to no window: close them before the next case.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->close();
        f.reset();
        TransportTest::TearDown();
    }
    // Replaces the window held in f, so pointers taken from an earlier call are dead afterwards.
    // The returned screen lives as long as f.
    DashboardBusScreen* ouvrir(int largeur = 1366, bool attendreChiffres = true)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* d = new DashboardBusScreen;
        f->nav->push(d);
        // An EXPECT and not an ASSERT, because GoogleTest's ASSERT macros only work in functions
        // that return void. A home that never finishes loading is reported and the case goes on.
        if (attendreChiffres) EXPECT_TRUE(attendreQue([d] { return !d->carte("Flux du mois")->chargement() && !d->carte("Clients")->chargement(); }));
        return d;
    }
    // A row in the local table or, online, on the server.
    void ligne(const QString& table, QVariantMap l, bool distant = false)
    {
        // The merchant is set to M1 whatever the caller passes, while the branch and the status
        // are defaults a row may override. That is how a case makes a row of branch S2 or one with
        // status 1.
        l.insert("idm", "M1");
        if (!l.contains("id_suc")) l.insert("id_suc", "S1");
        if (!l.contains("status")) l.insert("status", "0");
        if (distant) demo::locationbus::ajouter(serveur(), table, l);
        else bdd().insert(table, l);
    }
    // By default the row is unpaid (status 6), dated 2 December 2026 and local. Quantity is one,
    // so the unit price and the total are the same amount.
    void operation(const QString& client, const QString& idp, const QString& devise, double montant, const QString& jour = "2026-12-02",
                   bool distant = false, const QString& status = "6")
    {
        // The counter is static and keeps counting across cases, so two operations of one run
        // never share an iu.
        static int n = 0;
        ligne("ventes", {{"produit", "Navette"}, {"client", client}, {"id_produit", idp}, {"devise", devise}, {"tot_pv", montant}, {"pv", montant},
                         {"qte", 1.0}, {"date_operation", jour}, {"heure", "08:00"}, {"status", status}, {"iu", QString("LBT%1").arg(++n)}},
              distant);
    }
    QStringList corpsVers() const
    {
        QStringList l;
        for (const auto& r : const_cast<LocationBus*>(this)->serveur().requetesVers(scriptBus)) l << QString::fromUtf8(r.corps);
        return l;
    }
    // The result of the wait is not checked here, so a form that does not appear comes back as a
    // null pointer. Callers that want a clean failure test it with ASSERT_NE.
    EntreeFormBus* formulaire(DashboardBusScreen* d)
    {
        d->boutonNouvelle()->click();
        EntreeFormBus* e = nullptr;
        attendreQue([&] { return (e = f->fenetre->findChild<EntreeFormBus*>()) != nullptr; });
        return e;
    }
    // The sheet is looked up at once, without waiting, so it has to be a child of the window by
    // the time _showFacturesBottomSheet returns.
    FeuillesFacturesBus* factures(DashboardBusScreen* d)
    {
        d->_showFacturesBottomSheet();
        return f->fenetre->findChild<FeuillesFacturesBus*>();
    }
    // Saves the whole window that holds w, not just w. The image goes to the folder named by
    // ZOLT_CAPTURES, or to the test's own folder when that is not set. The short pause lets
    // pending layout and painting finish first.
    void capture(QWidget* w, const QString& nom)
    {
        patienter(50);
        w->window()->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
    }
    // Answers the open confirmation with the button of that name.
    static void repondre(const QString& bouton)
    {
        // Call this after the action that asks the question has been started. A failed ASSERT
        // leaves only this helper, not the test that called it.
        QMessageBox* m = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (m = dialogue<QMessageBox>("ConfirmationFactureBus")) != nullptr; }));
        trouver<QPushButton>(m, bouton)->click();
    }
    // The PDF the options dialog was opened on (the newest temporary invoice).
    QByteArray derniereFacture()
    {
        // QDir::Time sorts the newest file first, so the first entry is the latest invoice. Call
        // it once the options dialog is open; earlier, the newest file could be one from a
        // previous step.
        QDir tmp(QDir::tempPath());
        const auto l = tmp.entryInfoList({"facture_*.pdf"}, QDir::Files, QDir::Time);
        if (l.isEmpty()) return {};
        QFile fi(l.first().absoluteFilePath());
        fi.open(QIODevice::ReadOnly);
        return fi.readAll();
    }
};
}

// Two readers are compared on the same texts. _num answers 0 for what it cannot read, so a refusal
// looks like a zero; montantSaisi tells them apart through ok and comes with a message.
TEST(LocationBusNombres, LesMontantsSaisisSeLisentOuSontRefuses)
{
    const struct {
        const char* texte;
        double lu;
        bool lisible;
    } cas[] = {{" 1 250,5 ", 1250.5, true}, {"12.5", 12.5, true}, {"abc", 0, false}, {"", 0, false}, {"1.234,5", 0, false},
               {"1e3", 0, false}, {"-4", 0, false}, {"1\u00a0500", 1500, true}, {"inf", 0, false}, {"1500.505", 0, false}};
    for (const auto& c : cas) {
        EXPECT_EQ(DashboardBusScreen::_num(QString::fromUtf8(c.texte)), c.lu) << c.texte;
        const nombres::Saisie s = locationbus::montantSaisi(QString::fromUtf8(c.texte), "USD");
        EXPECT_EQ(s.ok, c.lisible) << c.texte;
        // The message must be empty exactly when the amount is accepted, so a refusal never goes
        // unexplained and a success never carries an error.
        EXPECT_EQ(s.erreur.isEmpty(), c.lisible) << c.texte;
    }
}

// The window runs from the first to the last day of the month of the given date. February ends on
// the 29th in 2028, a leap year, and on the 28th in 2027, and December must not spill into the
// next year.
TEST(LocationBusNombres, FenetreDuMoisEtFormatsParDevise)
{
    EXPECT_EQ(locationbus::FenetreMois::de(QDate(2028, 2, 10)).fin, QDate(2028, 2, 29));
    EXPECT_EQ(locationbus::FenetreMois::de(QDate(2027, 2, 1)).fin, QDate(2027, 2, 28));
    EXPECT_EQ(locationbus::FenetreMois::de(QDate(2026, 12, 31)).debut, QDate(2026, 12, 1));
    EXPECT_EQ(locationbus::FenetreMois::de(QDate(2026, 12, 1)).fin, QDate(2026, 12, 31));
    // Currencies keep the order in which they were added. formatMontants prints two decimals and
    // gives "0" for no amounts, while sousTitreImpayes drops the decimals and separates with two
    // spaces.
    MontantsParDevise e, s;
    EXPECT_EQ(locationbus::formatMontants(e), "0");
    e.ajouter("USD", 150);
    e.ajouter("FC", 20000);
    s.ajouter("EURO", 30);
    s.ajouter("USD", 50.5);
    EXPECT_EQ(locationbus::formatMontants(e), "USD: 150.00, FC: 20000.00");
    EXPECT_EQ(locationbus::sousTitreImpayes(e), "USD: 150  FC: 20000");
    // Each currency is subtracted on its own: USD is 150 - 50.5 = 99.50 and FC has no expense, so
    // it stays whole. EURO occurs only among the expenses, so it turns negative and comes after
    // the currencies of the income.
    EXPECT_EQ(locationbus::formatMontants(locationbus::solde(e, s)), "USD: 99.50, FC: 20000.00, EURO: -30.00");
}

// The expected figures suppose that the current month is December 2026. Paid sales and expenses
// count only inside that month, while unpaid sales count whatever their date.
TEST_F(LocationBus, AccueilLocalCompteEtTotaliseParDevise)
{
    for (const char* p : {"Navette", "Excursion"}) ligne("produits", {{"produit", p}, {"barcode", p}});
    // A row with status 1 is left out of the count, so the Services card shows 2 and not 3.
    ligne("produits", {{"produit", "Ancien"}, {"status", "1"}});
    ligne("bus", {{"immatriculation", "1234AB01"}, {"marque", "Yutong"}, {"iu", "B1"}});
    ligne("clients", {{"client", "Sodeico"}, {"iu", "CL1"}});
    // This client belongs to branch S2 and must not raise the count of S1, which stays at 1.
    ligne("clients", {{"client", "Autre branche"}, {"iu", "CL2"}, {"id_suc", "S2"}});
    // Of the paid USD rows only this 150 enters the month's income. The 99 is from November, and
    // the 7 has a date that cannot be read and is skipped without failing the load.
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02", false, "0");
    operation("Sodeico", "CL1", "USD", 99, "2026-11-30", false, "0");   // last month
    operation("Sodeico", "CL1", "USD", 40, "2025-01-01");                 // unpaid, whatever its date
    operation("Sodeico", "CL1", "FC", 20000, "2026-12-18");
    operation("Sodeico", "CL1", "USD", 7, "pas une date", false, "0");
    ligne("depenses", {{"montant", 30.0}, {"devise", "EURO"}, {"date_operation", "2026-12-05"}});
    // The last day of the month with a time behind it. A plain text comparison with "2026-12-31"
    // would put it after the end and lose the expense.
    ligne("depenses", {{"montant", 50.0}, {"devise", "USD"}, {"date_operation", "2026-12-31 23:00:00"}});
    auto* d = ouvrir();
    EXPECT_EQ(d->carte("Services")->valeur(), "2");
    EXPECT_EQ(d->carte("Bus")->valeur(), "1");
    EXPECT_EQ(d->carte("Clients")->valeur(), "1");
    EXPECT_EQ(d->carte("Total facturé")->sousTitre(), "USD: 40  FC: 20000");
    // The unpaid FC 20000 is dated in December yet is missing from the income, because only paid
    // operations count there. The USD balance is 150 - 50 = 100.
    EXPECT_EQ(d->carte("Flux du mois")->sousTitre(), "Entrées: USD: 150.00\nSorties: EURO: 30.00, USD: 50.00\nSolde: USD: 100.00, EURO: -30.00");
    // In local mode the home must be filled without a single call to the script.
    EXPECT_TRUE(serveur().requetesVers(scriptBus).isEmpty());
    capture(d, "location_bus_accueil_1366.png");
    EXPECT_EQ(d->colonnes(), 4);
}

TEST_F(LocationBus, SansDonneesOuSansMarchand)
{
    auto* d = ouvrir();
    EXPECT_EQ(d->carte("Services")->valeur(), "0");
    EXPECT_EQ(d->carte("Total facturé")->sousTitre(), "");
    EXPECT_EQ(d->carte("Flux du mois")->sousTitre(), "Entrées: 0\nSorties: 0\nSolde: 0");
    // The first window is destroyed before the settings change, so none of its screens can react
    // to them. From here on d no longer points to anything.
    f.reset();
    prefs().setString("idm", "");
    enLigne(true);
    // The cards are expected to stay at "...", so ouvrir is told not to wait for figures. The
    // pause after it gives an unwanted request the time to show up in the server's record.
    auto* vide = ouvrir(500, false);
    patienter(200);
    EXPECT_EQ(vide->carte("Bus")->valeur(), "...");
    EXPECT_EQ(vide->carte("Flux du mois")->valeur(), "...");
    EXPECT_TRUE(serveur().requetesVers(scriptBus).isEmpty());
    EXPECT_EQ(vide->colonnes(), 2);
    capture(vide, "location_bus_accueil_500.png");
}

// Rows are put on the server only, so every figure shown has to come through the script. The last
// check makes sure that reading them does not copy sales into the local table.
TEST_F(LocationBus, AccueilEnLigneLitLesActionsDuScript)
{
    enLigne(true);
    ligne("bus", {{"immatriculation", "1234AB01"}, {"iu", "B1"}}, true);
    ligne("clients", {{"client", "Sodeico"}, {"iu", "CL1"}}, true);
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02", true, "0");
    operation("Sodeico", "CL1", "FC", 5000, "2026-10-02", true);
    ligne("depenses", {{"montant", 20.0}, {"devise", "FC"}, {"date_operation", "2026-12-05"}}, true);
    auto* d = ouvrir();
    EXPECT_EQ(d->carte("Bus")->valeur(), "1");
    EXPECT_EQ(d->carte("Clients")->valeur(), "1");
    EXPECT_EQ(d->carte("Total facturé")->sousTitre(), "FC: 5000");
    EXPECT_EQ(d->soldes().valeur("USD"), 150.0);
    // The 5000 FC operation is unpaid and brings nothing in, so the FC balance is 0 - 20 = -20.
    EXPECT_EQ(d->soldes().valeur("FC"), -20.0);
    // Fields in their order, action first; the month's window in both month actions.
    const QStringList corps = corpsVers();
    EXPECT_TRUE(corps.contains("action=count_services&idm=M1&id_suc=S1"));
    EXPECT_TRUE(corps.contains("action=get_entrees_mois&idm=M1&id_suc=S1&startDate=2026-12-01&endDate=2026-12-31"));
    EXPECT_TRUE(corps.contains("action=get_depenses_mois&idm=M1&id_suc=S1&startDate=2026-12-01&endDate=2026-12-31"));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM ventes").first().value("n").toInt(), 0);
}

// A home that already shows figures is reloaded against failing answers. It must log the reason,
// keep the old numbers and leave the loading state.
TEST_F(LocationBus, UnChargementEchoueGardeLesChiffresPrecedents)
{
    enLigne(true);
    ligne("bus", {{"immatriculation", "1234AB01"}, {"iu", "B1"}}, true);
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02", true, "0");
    auto* d = ouvrir();
    // The three answers cover an error without a message, which falls back to "Erreur API", an
    // error with its own message, and an HTTP failure. The forced answer hits all the actions of
    // the script, so each case can look for the log line of a different load.
    const struct {
        demo::Reponse reponse;
        const char* ligne;
    } cas[] = {{demo::Reponse::json({{"status", "error"}}), "Erreur comptage bus: Erreur API"},
               {demo::Reponse::json({{"status", "error"}, {"message", "Session expirée"}}), "Erreur chargement ventes: Session expirée"},
               {demo::Reponse::brut("oups", "text/plain", 500), "Erreur chargement dépenses: HTTP 500"}};
    for (const auto& c : cas) {
        // A new capture in each round keeps a line logged in an earlier round from satisfying this
        // one.
        CaptureConsole console;
        serveur().forcer(scriptBus, c.reponse);
        // The reload has to deal with its errors itself: an exception leaving the task would come
        // out of attendre and end the test.
        attendre(d->_loadAllData());
        EXPECT_TRUE(console.texte().contains(QString::fromUtf8(c.ligne))) << c.ligne;
        EXPECT_EQ(d->carte("Bus")->valeur(), "1");
        EXPECT_EQ(d->entrees().valeur("USD"), 150.0);
        EXPECT_EQ(d->soldes().valeur("USD"), 150.0);
        // The loading state must end on failure too, or the card would go on waiting for figures
        // that are not coming.
        EXPECT_FALSE(d->carte("Flux du mois")->chargement());
    }
    serveur().nePlusForcer(scriptBus);
    // Locally, the script is never called.
    enLigne(false);
    try {
        // The first argument says whether the application is online. When it is false the call
        // must throw before reaching the server; ADD_FAILURE catches the case where it returns
        // normally.
        attendre(locationbus::appeler(false, "count_bus", {}));
        ADD_FAILURE() << "un appel hors ligne doit échouer";
    } catch (const ErreurTransport& e) {
        EXPECT_EQ(e.message(), "Mode hors ligne");
    }
}

TEST_F(LocationBus, MenuSelonLeRole)
{
    const QStringList tous{"Profil", "Dépenses", "Travailleurs", "Comptes de Trésorerie", "Entrées / Sorties Stock", "Annonces",
                           "Fichiers Sauvegardés", "Nous contacter", "Déconnexion"};
    prefs().setString("role", "ADMIN");
    auto* d = ouvrir();
    // The second insertion counts positions in the list that already holds "Succursales". Index 6
    // therefore falls between the stock entry and "Annonces"; swapping the two lines would move
    // it.
    QStringList admin = tous;
    admin.insert(1, "Succursales");
    admin.insert(6, "Transactions Mobile Money");
    EXPECT_EQ(d->entreesMenu(), admin);
    f.reset();
    prefs().setString("role", "User");
    EXPECT_EQ(ouvrir()->entreesMenu(), tous);
}

// Follows one operation from the empty form to the stored row, then back to the home. The unpaid
// total there is shown without decimals, so the stored 1250.5 appears as 1251.
TEST_F(LocationBus, LeFormulaireEnregistreUneOperationImpayeeEnLocal)
{
    ligne("produits", {{"produit", "Navette aéroport"}, {"pv", 1250.5}, {"devise", "USD"}, {"barcode", "NAV1"}, {"id_categorie", "7"}});
    ligne("bus", {{"immatriculation", "1234AB01"}, {"marque", "Yutong"}, {"modele", "ZK6122"}, {"iu", "B1"}});
    ligne("clients", {{"client", "Sodeico SA"}, {"iu", "CL9"}});
    auto* d = ouvrir();
    auto* e = formulaire(d);
    ASSERT_NE(e, nullptr);
    capture(e, "location_bus_operation_1366.png");
    // Every required field is reported under it.
    cliquer(e, "Enregistrer l'entrée");
    QStringList erreurs;
    // Each error label is named "erreur_" followed by its field's label. Those of valid fields are
    // skipped by the visibility test, so the list holds just what the user sees.
    for (auto* l : e->findChildren<QLabel*>())
        if (l->objectName().startsWith("erreur_") && l->isVisible()) erreurs << l->text();
    EXPECT_EQ(erreurs, (QStringList{"Course ou service requis", "Client requis", "Devise requise", "Montant requis"}));
    // The course selector lists the courses; a tap fills the currency and the amount.
    trouver<QLineEdit>(e, "Course / Service *")->setFocus();
    attendre(e->_showProductSelector());
    QListWidget* choix = f->fenetre->findChild<QListWidget*>("Sélectionner une course ou un service");
    ASSERT_NE(choix, nullptr);
    ASSERT_EQ(choix->count(), 1);
    // Emitting the signal stands for the user's tap on the row, without needing its position on
    // the screen.
    emit choix->itemActivated(choix->item(0));
    EXPECT_EQ(trouver<QLineEdit>(e, "Devise *")->text(), "USD");
    EXPECT_EQ(trouver<QLineEdit>(e, "Montant *")->text(), "1250.5");
    attendre(e->_showBusSelector());
    QListWidget* buses = nullptr;
    // The bus list is waited for, so the test does not depend on the list being there as soon as
    // the selector's task ends.
    ASSERT_TRUE(attendreQue([&] { return (buses = f->fenetre->findChild<QListWidget*>("Sélectionner un bus")) != nullptr; }));
    EXPECT_EQ(buses->item(0)->text(), "1234AB01\nYutong ZK6122");
    emit buses->itemActivated(buses->item(0));
    saisir(e, "Client *", "Sodeico");
    // The search is awaited directly, so the suggestions are in place when the next line reads
    // them.
    attendre(e->_searchClients("Sodeico"));
    EXPECT_EQ(e->suggestions(), QStringList{"Sodeico SA"});
    attendre(e->_onClientSelected("Sodeico SA"));
    EXPECT_EQ(trouver<QLineEdit>(e, "N° client (IU)")->text(), "CL9");
    // Replaces the amount filled in by the course with the same value typed by hand, spaces and
    // comma included. All four price columns must still end up as the number 1250.5.
    trouver<QLineEdit>(e, "Montant *")->setText(" 1 250,50 ");
    trouver<QDateEdit>(e, "Date de l'opération")->setDate(QDate(2026, 10, 3));
    cliquer(e, "Enregistrer l'entrée");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Enregistrée avec succès"); }));
    // Nothing else was inserted into ventes, so this one row is the one the form wrote.
    const Lignes l = bdd().rawQuery("SELECT * FROM ventes WHERE status = '6'");
    ASSERT_EQ(l.size(), 1);
    const QVariantMap r = l.first();
    EXPECT_EQ(r.value("produit").toString(), "Navette aéroport");
    EXPECT_EQ(r.value("client").toString(), "Sodeico SA");
    // Despite its name, id_produit holds the client's iu. Grouping, payment and the client's
    // address on the invoice depend on it, as the invoice cases show.
    EXPECT_EQ(r.value("id_produit").toString(), "CL9");
    for (const char* c : {"tot_pv", "pv", "tot_pa", "pa"}) EXPECT_EQ(r.value(c).toDouble(), 1250.5) << c;
    EXPECT_EQ(r.value("date_operation").toString(), "2026-10-03");
    EXPECT_EQ(r.value("heure").toString(), "09:30");
    // The month and the year come from the moment of entry, not from the operation's date: the
    // date is 3 October, yet mois is 12.
    EXPECT_EQ(r.value("mois").toString(), "12");
    EXPECT_EQ(r.value("annee").toString(), "2026");
    // The number is the entry's date and time down to the second: 18 December 2026, 09:30:15. The
    // row's iu is built on the same digits, with "LB" in front and four random characters behind,
    // so that it differs between two entries of the same second.
    EXPECT_EQ(r.value("facture").toString(), "20261218093015");
    EXPECT_TRUE(QRegularExpression("^LB20261218093015[A-Z0-9]{4}$").match(r.value("iu").toString()).hasMatch()) << r.value("iu").toString().toStdString();
    EXPECT_EQ(r.value("nature").toString(), "Service");
    EXPECT_EQ(r.value("operation").toString(), "Sortie");
    EXPECT_EQ(r.value("barcode").toString(), "NAV1");
    EXPECT_EQ(r.value("id_categorie").toString(), "7");
    // The bus has no columns of its own in ventes: tableid takes its plate, serveur its make and
    // print_resto its model.
    EXPECT_EQ(r.value("tableid").toString(), "1234AB01");
    EXPECT_EQ(r.value("serveur").toString(), "Yutong");
    EXPECT_EQ(r.value("print_resto").toString(), "ZK6122");
    EXPECT_EQ(r.value("id_user").toString(), "agent@transport.cd");
    EXPECT_EQ(r.value("user").toString(), "Agent Mbuyi");
    EXPECT_EQ(r.value("etat").toString(), "no");
    // The sheet closed and the home reloaded.
    EXPECT_TRUE(attendreQue([&] { return d->carte("Total facturé")->sousTitre() == "USD: 1251"; }));
    EXPECT_TRUE(attendreQue([&] { return f->fenetre->findChild<EntreeFormBus*>() == nullptr; }));
}

TEST_F(LocationBus, UnMontantIllisibleEstRefuseEtRienNEstEnregistre)
{
    auto* d = ouvrir();
    auto* e = formulaire(d);
    // Fills the course fields directly, without opening the selector. The price is passed as text
    // here and as a number in the online case, so both kinds have to be taken.
    e->choisirCourse({{"produit", "Navette"}, {"pv", "10"}, {"devise", "FC"}});
    saisir(e, "Client *", "Client de passage");
    trouver<QLineEdit>(e, "Montant *")->setText("douze");
    cliquer(e, "Enregistrer l'entrée");
    const QString refus = "Montant invalide : « douze » n'est pas un nombre : saisissez des chiffres, avec une virgule ou un point pour les décimales (par exemple 1 500,50).";
    // The message appears under the field once the click has been handled, hence the wait. It
    // quotes what was typed so that the user sees which text was refused.
    EXPECT_TRUE(attendreQue([&] { return trouver<QLabel>(e, "erreur_Montant *")->text() == refus; })) << trouver<QLabel>(e, "erreur_Montant *")->text().toStdString();
    // Gives a write started by mistake the time to reach the table before it is counted.
    patienter(100);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM ventes").first().value("n").toInt(), 0);
    // The saving flag must be down again after a refusal, otherwise the second click further on
    // would do nothing.
    EXPECT_FALSE(e->enregistrement());
    // The unknown client is accepted: its row has no client key.
    trouver<QLineEdit>(e, "Montant *")->setText("12");
    cliquer(e, "Enregistrer l'entrée");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Enregistrée avec succès"); }));
    const QVariantMap r = bdd().rawQuery("SELECT * FROM ventes").first();
    EXPECT_EQ(r.value("client").toString(), "Client de passage");
    EXPECT_EQ(r.value("id_produit").toString(), "");
    EXPECT_EQ(r.value("tableid").toString(), "");
}

// The operation must reach the server as one add_operation call and leave the local table empty. A
// refused call must not cost the user what was typed.
TEST_F(LocationBus, EnLigneLOperationVaAuServeurDansLOrdreDesColonnes)
{
    enLigne(true);
    ligne("clients", {{"client", "Sodeico SA"}, {"iu", "CL9"}}, true);
    auto* d = ouvrir();
    auto* e = formulaire(d);
    e->choisirCourse({{"produit", "Navette"}, {"pv", 40}, {"devise", "USD"}});
    saisir(e, "Client *", "Sodeico");
    attendre(e->_searchClients("Sodeico"));
    EXPECT_EQ(e->suggestions(), QStringList{"Sodeico SA"});
    attendre(e->_onClientSelected("Sodeico SA"));
    // Forgets the calls made by the home and the client search. The first request left is then the
    // saving itself, and the reload that follows it comes later in the record.
    serveur().oublierRequetes();
    cliquer(e, "Enregistrer l'entrée");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Enregistrée avec succès"); }));
    const auto reqs = serveur().requetesVers(scriptBus);
    ASSERT_FALSE(reqs.isEmpty());
    const demo::Requete& r = reqs.first();
    EXPECT_EQ(r.champ("action"), "add_operation");
    const QString data = r.champ("data");
    QStringList cles;
    // The keys are read from the raw text because QJsonObject sorts its keys, so parsing the data
    // would lose the order being tested.
    for (const auto& m : QRegularExpression("\"([a-z_]+)\":").globalMatch(data)) cles << m.captured(1);
    EXPECT_EQ(cles, (QStringList{"produit", "client", "id_produit", "qte", "devise", "tot_pv", "pv", "tot_pa", "pa", "date_operation", "idm", "id_suc",
                                 "status", "barcode", "heure", "id_categorie", "mois", "annee", "facture", "operation", "id_user", "user", "iu",
                                 "nature", "tel_client", "tableid", "serveur", "print_resto"}));
    // The quantity may be written as 1 or 1.0; both are the same JSON number.
    EXPECT_TRUE(data.contains("\"qte\":1,") || data.contains("\"qte\":1.0,"));
    EXPECT_TRUE(data.contains("\"tot_pv\":40,"));
    const Lignes distant = demo::locationbus::lignes(serveur(), "ventes", "M1");
    ASSERT_EQ(distant.size(), 1);
    EXPECT_EQ(distant.first().value("id_produit").toString(), "CL9");
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM ventes").first().value("n").toInt(), 0);
    EXPECT_TRUE(attendreQue([&] { return d->carte("Total facturé")->sousTitre() == "USD: 40"; }));
    // A refusal keeps the form open with what was typed.
    serveur().forcer(scriptBus, demo::Reponse::erreur("Opération refusée"));
    // The refusal was forced only now, after the first saving and its reload were checked, because
    // it replaces the answers to those calls as well.
    auto* e2 = formulaire(d);
    e2->choisirCourse({{"produit", "Navette"}, {"pv", 40}, {"devise", "USD"}});
    saisir(e2, "Client *", "X");
    cliquer(e2, "Enregistrer l'entrée");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur: Opération refusée"); }));
    EXPECT_EQ(trouver<QLineEdit>(e2, "Client *")->text(), "X");
    // The button must be usable again, so that the user can retry without closing the form.
    EXPECT_TRUE(trouver<QPushButton>(e2, "Enregistrer l'entrée")->isEnabled());
}

// Goes from the unpaid tab to the clients tab, prints the statement of one client, pays another,
// then checks the rows, the invoice, the home and the saved copy. The unpaid rows are 150 USD and
// 20000 FC for Sodeico, 80 for Bralima, and 5 and 6 for the two passers-by.
TEST_F(LocationBus, PayerUnClientPaieSesLignesSousUnNumeroEtOuvreLaFacture)
{
    prefs().setString("adresse", "Av. du Port 12, Goma");
    prefs().setString("telephone", "+243990000000");
    ligne("clients", {{"client", "Sodeico"}, {"iu", "CL1"}, {"adresse", "Bd 30 Juin"}, {"tel", "0812345678"}});
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02");
    operation("Sodeico", "CL1", "FC", 20000, "2026-12-03");
    operation("Bralima", "CL2", "USD", 80, "2026-12-04");
    // Two clients without key: paying one never pays the other.
    operation("Passant A", "", "USD", 5, "2026-12-05");
    operation("Passant B", "", "USD", 6, "2026-12-06");
    auto* d = ouvrir();
    auto* s = factures(d);
    ASSERT_NE(s, nullptr);
    // The tabs are found by position: 0 holds the unpaid operations, 1 the clients and 2 the paid
    // invoices. Changing their order in the sheet breaks these casts, which would then return
    // null.
    auto* impayes = qobject_cast<OngletImpayesBus*>(s->onglets()->widget(0));
    ASSERT_TRUE(attendreQue([&] { return !impayes->chargement(); }));
    EXPECT_EQ(impayes->lignes().size(), 5);
    // The most recent operation is listed first, so the one of 6 December heads the list although
    // it was not the largest or the first inserted.
    EXPECT_TRUE(impayes->liste()->item(0)->text().startsWith("Navette\nClient : Passant B\nID Client : \nUSD : 6,00\n")) << impayes->liste()->item(0)->text().toStdString();
    // Amounts go through the one money formatter, never a real's shortest form ("2e+04").
    QStringList textesImpayes;
    for (int i = 0; i < impayes->liste()->count(); ++i) textesImpayes << impayes->liste()->item(i)->text();
    // The thousands are separated by U+202F, the narrow no-break space, not by an ordinary one.
    // The escape keeps the difference visible in the source.
    EXPECT_TRUE(textesImpayes.join('|').contains(QStringLiteral("FC : 20\u202F000,00\n"))) << textesImpayes.join('|').toStdString();
    capture(s, "location_bus_factures_1366.png");
    s->onglets()->setCurrentIndex(1);
    auto* clients = qobject_cast<OngletClientsBus*>(s->onglets()->widget(1));
    ASSERT_TRUE(attendreQue([&] { return clients->charge(); }));
    QStringList groupes;
    for (const QVariant& g : clients->groupes()) groupes << g.toMap().value("client").toString() + "|" + g.toMap().value("devise").toString();
    // A group is a client and a currency, sorted by name and then by currency. Sodeico therefore
    // has two rows, and row 3, read below, is its FC one.
    EXPECT_EQ(groupes, (QStringList{"Bralima|USD", "Passant A|USD", "Passant B|USD", "Sodeico|FC", "Sodeico|USD"}));
    // One row per group, its card's three lines given to the view and to screen readers; the
    // buttons act on the selected group only.
    const QAbstractItemModel* m = clients->liste()->model();
    ASSERT_EQ(m->rowCount(), 5);
    const QString carte = m->index(3, 0).data().toString();
    EXPECT_TRUE(carte.startsWith("Sodeico\nN° client : CL1\nFC : ")) << carte.toStdString();
    EXPECT_EQ(m->index(3, 0).data(Qt::AccessibleTextRole).toString(), carte);
    EXPECT_EQ(m->index(3, 0).data(Qt::ToolTipRole).toString(), carte);
    auto* payer = trouver<QPushButton>(clients, "Payer");
    ASSERT_NE(payer, nullptr);
    EXPECT_FALSE(payer->isEnabled());
    clients->liste()->setCurrentIndex(m->index(1, 0));
    EXPECT_TRUE(payer->isEnabled());
    EXPECT_EQ(clients->liste()->actions().size(), 2);
    EXPECT_TRUE(m->index(3, 0).data().toString().contains(QStringLiteral("FC : 20\u202F000,00"))) << carte.toStdString();
    // The group is found by name because the two passers-by cannot be told apart by a client key.
    // The statement made from it must hold the 5.00 and not the other's 6.00.
    QVariantMap passantA;
    for (const QVariant& g : clients->groupes())
        if (g.toMap().value("client") == "Passant A") passantA = g.toMap();
    attendre(clients->_genererFactureClient(passantA));
    ASSERT_TRUE(attendreQue([] { return dialogue("OptionsFacture") != nullptr; }));
    const QString releve = pdftotext(derniereFacture()).simplified();
    EXPECT_TRUE(releve.contains("Nom : Passant A")) << releve.toStdString();
    EXPECT_TRUE(releve.contains("Total USD : 5.00 USD")) << releve.toStdString();
    EXPECT_FALSE(releve.contains("6.00 USD"));
    dialogue("OptionsFacture")->close();

    // The loop keeps the last match, which is Sodeico's USD group. Paying it must settle the FC
    // operation too: both rows of CL1 are expected under one number.
    QVariantMap sodeico;
    for (const QVariant& g : clients->groupes())
        if (g.toMap().value("client") == "Sodeico") sodeico = g.toMap();
    // The task runs up to its confirmation as soon as it is called. It has to be kept, answered
    // and only then awaited: awaiting it first would wait for a click that comes later.
    auto paiement = clients->_payerClient(sodeico);
    repondre("Oui");
    attendre(std::move(paiement));
    const Lignes payees = bdd().rawQuery("SELECT facture, date_expiration, etat, status FROM ventes WHERE id_produit = 'CL1'");
    ASSERT_EQ(payees.size(), 2);
    const QString numero = payees.first().value("facture").toString();
    // The number is FACT, the payment's date and time down to the second, and four random
    // characters.
    EXPECT_TRUE(QRegularExpression("^FACT20261218093015[A-Z0-9]{4}$").match(numero).hasMatch()) << numero.toStdString();
    for (const auto& p : payees) {
        EXPECT_EQ(p.value("facture").toString(), numero);
        EXPECT_EQ(p.value("status").toString(), "0");
        EXPECT_EQ(p.value("date_expiration").toString(), "2026-12-18");
        EXPECT_EQ(p.value("etat").toString(), "no");
    }
    // Three operations stay unpaid, 80 + 5 + 6 = 91 USD, which is the total the home has to show
    // further on.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM ventes WHERE status = '6'").first().value("n").toInt(), 3);
    ASSERT_TRUE(attendreQue([] { return dialogue("OptionsFacture") != nullptr; }));
    const QByteArray pdf = derniereFacture();
    const QString t = pdftotext(pdf);
    // Besides the client's lines this covers the shop's phone from the settings. Amounts in the
    // PDF have a point and no thousands separator, unlike those in the tabs. simplified() folds
    // the line breaks of the extracted text, so that a label and its value can be matched
    // together.
    for (const char* attendu : {"FACTURE", "INFORMATIONS CLIENT", "Nom : Sodeico", "Adresse : Bd 30 Juin", "Téléphone : 0812345678",
                                "Tél : +243990000000", "TRANS KIVU", "18/12/2026 09:30", "Total USD : 150.00 USD", "Total FC : 20000.00 FC",
                                "Merci de votre confiance", "Page 1 / 1"})
        EXPECT_TRUE(t.simplified().contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_TRUE(t.contains(numero));
    // An A4 page is 210 mm wide, and 210 / 25.4 * 72 gives 595.28 points.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
    // The sheet closed after the payment; the home counts the rest.
    EXPECT_TRUE(attendreQue([&] { return f->fenetre->findChild<FeuillesFacturesBus*>() == nullptr; }));
    EXPECT_TRUE(attendreQue([&] { return d->carte("Total facturé")->sousTitre() == "USD: 91"; }));
    // "Sauvegarder" keeps a copy in the reports folder and shows it.
    trouver<QPushButton>(dialogue("OptionsFacture"), "Sauvegarder")->click();
    EXPECT_TRUE(attendreQue([&] { return f->route() == "LirePDF"; }));
    // The file name carries the date and time as yyMMdd_HHmmss, so the name to expect is known in
    // advance.
    EXPECT_EQ(QDir(Dossiers::norvanta()).entryList({"facture_261218_093015.pdf"}).size(), 1);
}

TEST_F(LocationBus, FacturesPayeesFiltreesReimprimeesEtSupprimees)
{
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02", false, "0");
    // This update has no condition and touches every sale, so it must run before Bralima's
    // operation is added. The second one names its client for the same reason.
    bdd().rawUpdate("UPDATE ventes SET facture = 'FACT20261201100000ABCD', date_expiration = '2026-12-01'");
    operation("Bralima", "CL2", "FC", 300, "2026-12-03", false, "0");
    bdd().rawUpdate("UPDATE ventes SET facture = 'FACT20261210100000WXYZ', date_expiration = '2026-12-10' WHERE client = 'Bralima'");
    // The role is set before the home and the sheet are opened, so that the tab is built with the
    // "Supprimer" button.
    prefs().setString("role", "admin");
    auto* d = ouvrir();
    auto* s = factures(d);
    s->onglets()->setCurrentIndex(2);
    auto* payees = qobject_cast<OngletPayeesBus*>(s->onglets()->widget(2));
    ASSERT_TRUE(attendreQue([&] { return !payees->chargement() && payees->factures().size() == 2; }));
    // Invoices are listed by latest payment first: 10 December before 1 December.
    EXPECT_EQ(payees->factures().first().toMap().value("facture").toString(), "FACT20261210100000WXYZ");
    EXPECT_EQ(payees->liste()->item(1)->text(), "Facture N° : FACT20261201100000ABCD\nClient : Sodeico\nMontant : 150,00 USD\nPayée le : 2026-12-01");
    // The period applies to the payment date, not to the operation's. Both operations date from
    // before 5 December, yet the invoice paid on the 10th stays.
    payees->setPeriode(QDate(2026, 12, 5), QDate(2026, 12, 18));
    ASSERT_TRUE(attendreQue([&] { return !payees->chargement() && payees->factures().size() == 1; }));
    // A single date filters nothing.
    payees->setPeriode(QDate(2026, 12, 5), QDate());
    ASSERT_TRUE(attendreQue([&] { return !payees->chargement() && payees->factures().size() == 2; }));
    saisir(payees, "N° facture", "ABCD");
    ASSERT_TRUE(attendreQue([&] { return !payees->chargement() && payees->factures().size() == 1; }));
    attendre(payees->_rePrint(payees->factures().first().toMap()));
    ASSERT_TRUE(attendreQue([] { return dialogue("OptionsFacture") != nullptr; }));
    EXPECT_TRUE(pdftotext(derniereFacture()).contains("FACT20261201100000ABCD"));
    dialogue("OptionsFacture")->close();
    EXPECT_TRUE(trouver<QPushButton>(payees, "Supprimer")->isVisibleTo(payees));
    // As with the payment, the question is answered between the start of the task and the wait for
    // its end.
    auto suppression = payees->_deleteFacture("FACT20261201100000ABCD");
    repondre("Oui");
    attendre(std::move(suppression));
    // Deleting keeps the row and sets its status to 1, the value that the home leaves out of its
    // counts. The etat column goes back to "no".
    const QVariantMap r = bdd().rawQuery("SELECT status, etat FROM ventes WHERE client = 'Sodeico'").first();
    EXPECT_EQ(r.value("status").toString(), "1");
    EXPECT_EQ(r.value("etat").toString(), "no");
    // The search for ABCD is still in force, so the list is empty although Bralima's invoice
    // exists.
    ASSERT_TRUE(attendreQue([&] { return !payees->chargement() && payees->factures().isEmpty(); }));
}

TEST_F(LocationBus, EnLigneLesOngletsPassentParLeScript)
{
    enLigne(true);
    ligne("clients", {{"client", "Sodeico"}, {"iu", "CL1"}, {"adresse", "Bd 30 Juin"}}, true);
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02", true);
    operation("Sodeico", "CL1", "USD", 50, "2026-12-03", true);
    operation("Bralima", "CL2", "FC", 10, "2026-12-03", true);
    auto* d = ouvrir();
    auto* s = factures(d);
    s->onglets()->setCurrentIndex(1);
    auto* clients = qobject_cast<OngletClientsBus*>(s->onglets()->widget(1));
    // Waits for the count as well as for the loaded flag, because the next line takes the first
    // group and needs the list to be filled.
    ASSERT_TRUE(attendreQue([&] { return clients->charge() && clients->groupes().size() == 2; }));
    const QVariantMap g = clients->groupes().first().toMap();
    EXPECT_EQ(g.value("client").toString(), "Sodeico");
    // Both operations share the client and the currency, so they form one group of 150 + 50 = 200.
    EXPECT_EQ(g.value("total").toDouble(), 200.0);
    auto paiement = clients->_payerClient(g);
    repondre("Oui");
    attendre(std::move(paiement));
    ASSERT_TRUE(attendreQue([] { return dialogue("OptionsFacture") != nullptr; }));
    const QString t = pdftotext(derniereFacture()).simplified();
    EXPECT_TRUE(t.contains("Adresse : Bd 30 Juin")) << t.toStdString();
    EXPECT_TRUE(t.contains("Total USD : 200.00 USD")) << t.toStdString();
    // Only Sodeico's two rows may become paid on the server, under a number made at the payment.
    // Bralima's stays unpaid, and the local table stays empty.
    int payees = 0;
    for (const auto& l : demo::locationbus::lignes(serveur(), "ventes", "M1"))
        if (l.value("status").toString() == "0") {
            ++payees;
            EXPECT_TRUE(l.value("facture").toString().startsWith("FACT20261218093015"));
        }
    EXPECT_EQ(payees, 2);
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) n FROM ventes").first().value("n").toInt(), 0);
}

// Builds the invoice directly from given lines, without a screen or a stored row, to check what is
// printed and how totals are made.
TEST_F(LocationBus, LaFactureA4SelonSesLignes)
{
    const QDateTime quand(QDate(2026, 12, 18), QTime(9, 30));
    struct Cas {
        const char* nom;
        QVariantList lignes;
        QString adresseClient;
        QStringList presents, absents;
    };
    // Without lines the headings are printed but no total, and a client address made of spaces
    // gives no address line. In the second case the USD total is 1500.50 and not 3001.00: "1500,5"
    // is read, while "1 500,5" has a space inside and counts as 0. The line without a currency
    // gets a total of its own, "Total : 3.00".
    const QList<Cas> cas = {
        {"sans ligne", {}, "  ", {"Date", "Désignation", "Montant", "Nom : Client"}, {"Total", "Adresse :"}},
        {"deux devises et une sans",
         {QVariantMap{{"produit", "Aller"}, {"tot_pv", "1500,5"}, {"devise", "USD"}, {"date_operation", "2026-12-01"}, {"heure", "08:00"}},
          QVariantMap{{"produit", "Retour"}, {"tot_pv", 2000}, {"devise", "FC"}},
          QVariantMap{{"produit", "Bagage"}, {"tot_pv", "1 500,5"}, {"devise", "USD"}},
          QVariantMap{{"produit", "Divers"}, {"tot_pv", 3.0}}},
         "Rue 1",
         {"1500.50 USD", "Total USD : 1500.50 USD", "Total FC : 2000.00 FC", "Total : 3.00", "Adresse : Rue 1", "2026-12-01 08:00"},
         {}},
    };
    for (const Cas& c : cas) {
        // The capture must exist before generateA4 runs, since the number of lines is logged
        // during the call.
        CaptureConsole console;
        const QByteArray pdf = FactureService::generateA4("", c.adresseClient, "Client", "", quand, "Trans", "F1", "", c.lignes);
        const QString t = pdftotext(pdf).simplified();
        for (const QString& p : c.presents) EXPECT_TRUE(t.contains(p)) << c.nom << ": " << p.toStdString() << "\n" << t.toStdString();
        for (const QString& a : c.absents) EXPECT_FALSE(t.contains(a)) << c.nom << ": " << a.toStdString();
        // The company lines print even when empty.
        EXPECT_TRUE(t.contains("Tél :")) << c.nom;
        EXPECT_TRUE(console.texte().contains(QStringLiteral("Nombre ventes PDF : %1").arg(c.lignes.size()))) << c.nom;
    }
    // Totals keep the order in which currencies first occur.
    const QString t = pdftotext(FactureService::generateA4("", "", "C", "", quand, "T", "F2", "", cas.at(1).lignes)).simplified();
    EXPECT_LT(t.indexOf("Total USD"), t.indexOf("Total FC"));
    // This reader takes stored values, not typed ones, and never fails: spaces around a number are
    // ignored, but a space inside it, a missing value or a boolean gives 0. The same space is
    // accepted by the form's own reader, which turns " 1 250,5 " into 1250.5.
    const struct {
        QVariant v;
        double d;
    } nombres[] = {{QVariant(2.5), 2.5}, {QVariant(3), 3}, {QVariant(" 12,5 "), 12.5}, {QVariant("1 500"), 0}, {QVariant(), 0}, {QVariant(true), 0}};
    for (const auto& n : nombres) EXPECT_EQ(FactureService::_toDouble(n.v), n.d) << n.v.toString().toStdString();
}

TEST_F(LocationBus, LesCartesOuvrentLeurEcranEtLeDetailDesFlux)
{
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02", false, "0");
    ligne("depenses", {{"montant", 20.0}, {"devise", "FC"}, {"date_operation", "2026-12-05"}});
    auto* d = ouvrir();
    emit d->carte("Bus")->clicked();
    EXPECT_TRUE(attendreQue([&] { return f->route() == "BusScreen"; }));
    // Goes back to the home, so that the next card is clicked on the screen the user would be
    // seeing.
    f->nav->pop();
    emit d->carte("Total facturé")->clicked();
    EXPECT_NE(f->fenetre->findChild<FeuillesFacturesBus*>(), nullptr);
    f->fenetre->findChild<FeuillesFacturesBus*>()->fermer();
    emit d->carte("Flux du mois")->clicked();
    QWidget* flux = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (flux = dialogue("DetailFluxBus")) != nullptr; }));
    QStringList textes;
    for (auto* l : flux->findChildren<QLabel*>()) textes << l->text();
    // The whole list is compared, so an extra label or another order fails as well. Each currency
    // occurs on one side only: 150 stays positive and the 20 FC of expenses becomes -20.00.
    EXPECT_EQ(textes, (QStringList{"Détail des flux du mois", "Entrées par devise:", "USD: 150.00", "Sorties par devise:", "FC: 20.00",
                                   "Solde par devise:", "USD: 150.00, FC: -20.00"}));
    cliquer(flux, "Rapport de Trésorerie");
    EXPECT_TRUE(attendreQue([&] { return f->route() == "RapportCaisseScreen"; }));
}

// Four actions of the invoice sheet run against a server that refuses everything. Each must show
// the server's message in a red bar and open no invoice.
TEST_F(LocationBus, LesEchecsDuReleveDuPaiementDeLaReimpressionEtDeLaSuppressionSAffichentEnRouge)
{
    enLigne(true);
    prefs().setString("role", "admin");
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02", true);
    auto* d = ouvrir();
    auto* s = factures(d);
    s->onglets()->setCurrentIndex(1);
    auto* clients = qobject_cast<OngletClientsBus*>(s->onglets()->widget(1));
    ASSERT_TRUE(attendreQue([&] { return clients->charge() && clients->groupes().size() == 1; }));
    // The group is copied while the server still answers; once the error is forced it could no
    // longer be loaded.
    const QVariantMap groupe = clients->groupes().first().toMap();
    auto* payees = qobject_cast<OngletPayeesBus*>(s->onglets()->widget(2));
    // No invoice has been paid in this case, so one is written by hand with the keys that a
    // reprint needs.
    const QVariantMap facture{{"facture", "FACT20261201100000ABCD"}, {"client", "Sodeico"}, {"client_iu", "CL1"}};
    serveur().forcer(scriptBus, demo::Reponse::json({{"status", "error"}, {"message", "Base indisponible"}}));
    // The actions are stored as functions, not as tasks, because a task starts when it is created.
    // Each one thus begins in its own round, after the bars of the previous round are closed.
    const std::function<QCoro::Task<>()> actions[] = {
        [&] { return clients->_genererFactureClient(groupe); },
        [&] {
            auto t = clients->_payerClient(groupe);
            repondre("Oui");
            return t;
        },
        [&] { return payees->_rePrint(facture); },
        [&] {
            auto t = payees->_deleteFacture("FACT20261201100000ABCD");
            repondre("Oui");
            return t;
        },
    };
    int n = 0;
    for (const auto& action : actions) {
        SCOPED_TRACE(++n);
        // Each action shows the same text, so a bar left from the previous round would pass for
        // the new one.
        for (auto* b : BarreMessage::visibles(f->fenetre.get())) b->close();
        attendre(action());
        ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Erreur : Base indisponible"); }));
        bool rouge = false;
        // Several bars may be visible at once; it is enough that one of them is red.
        for (auto* b : BarreMessage::visibles(f->fenetre.get())) rouge |= b->fond() == BarreMessage::rouge();
        EXPECT_TRUE(rouge);
        EXPECT_EQ(dialogue("OptionsFacture"), nullptr);
    }
    serveur().nePlusForcer(scriptBus);
    // Nothing was paid nor deleted on the server.
    for (const auto& l : demo::locationbus::lignes(serveur(), "ventes", "M1")) EXPECT_EQ(l.value("status").toString(), "6");
}

// Fills each tab with 30 rows of long names and checks, on a wide and a narrow window, that the
// rows are high enough for all their lines.
TEST_F(LocationBus, LesTroisOngletsSeLisentLargesEtEtroits)
{
    for (int c = 0; c < 30; ++c) {
        operation(QString("Entreprise de transport au nom assez long %1").arg(c), QString("CL%1").arg(c), c % 3 ? "FC" : "USD", 100 + c);
        // Each client also gets a paid operation, so the third tab has as many rows as the other
        // two.
        operation(QString("Entreprise de transport au nom assez long %1").arg(c), QString("CL%1").arg(c), "FC", 5000, "2026-12-01", false, "0");
    }
    // The last three digits come from the row's id, so id 2 ends in 002. Each paid row thus has a
    // number of its own and shows as a separate invoice.
    bdd().rawUpdate("UPDATE ventes SET facture = 'FACT20261201100000' || substr('000' || id, -3), date_expiration = '2026-12-01' WHERE status = '0'");
    for (const int largeur : {1366, 420}) {
        auto* d = ouvrir(largeur);
        auto* s = factures(d);
        for (int onglet = 0; onglet < 3; ++onglet) {
            s->onglets()->setCurrentIndex(onglet);
            // A QListWidget is a QListView too, so this one lookup works for the tabs built on
            // either class.
            auto* liste = s->onglets()->widget(onglet)->findChild<QListView*>();
            ASSERT_NE(liste, nullptr) << onglet;
            ASSERT_TRUE(attendreQue([&] { return liste->isVisible() && liste->model()->rowCount() == 30; })) << onglet << " " << liste->model()->rowCount();
            // Every row of the first screenful is laid out whole: its last line is not cut.
            const QRect premiere = liste->visualRect(liste->model()->index(0, 0));
            // The number of text lines a row has in each tab: five for an unpaid operation, three
            // for a client and four for a paid invoice.
            const int lignes[] = {5, 3, 4};
            EXPECT_GE(premiere.height(), liste->fontMetrics().lineSpacing() * lignes[onglet]) << onglet;
            capture(s, QString("location_bus_onglet%1_%2.png").arg(onglet).arg(largeur));
        }
        // Closes the window and its sheet before the next width, so that the following round
        // measures widgets laid out from the start at that width.
        f.reset();
    }
}

TEST_F(LocationBus, LaRechercheDesFacturesPayeesSuitLaRegleDeLaLectureLocale)
{
    // The tab narrows the period's invoices in memory: it must keep what the table's LIKE keeps.
    const char* numeros[] = {"FACT20261201100000ABCD", "FACT20261202100000abcd", "FACT20261203100000A%C_", "FACT20261204100000ÉTÉ1", "F2026"};
    int n = 0;
    for (const char* numero : numeros) {
        operation(QString("Client %1").arg(n), QString("CL%1").arg(n), "USD", 10 + n, "2026-12-02", false, "0");
        // The numbers are passed as parameters, so their % and _ are stored as plain characters.
        // Each update finds its row through the client key given just above.
        bdd().rawUpdate("UPDATE ventes SET facture = ?, date_expiration = '2026-12-01' WHERE id_produit = ?", {QString::fromUtf8(numero), QString("CL%1").arg(n)});
        ++n;
    }
    const transport::Contexte c{"M1", "S1", false};
    // The full list is read once without a search; the in-memory filter narrows this same list for
    // each text below.
    const QVariantList toutes = attendre(locationbus::facturesPayees(c, {}, {}, {}));
    ASSERT_EQ(toutes.size(), 5);
    // The texts mix wildcards, upper and lower case, accents and a backslash. No result is written
    // down for them: the table's answer is the reference, and the filter has to give the same
    // numbers in the same order.
    for (const char* recherche : {"abcd", "ABCD", "%", "_", "a%c", "A_C", "10000_a", "%C\\_", "été", "ÉTÉ", "2026", "x", "F2026", "FACT2026120%100000a"}) {
        const QString r = QString::fromUtf8(recherche);
        QStringList parSql, enMemoire;
        for (const QVariant& v : attendre(locationbus::facturesPayees(c, {}, {}, r))) parSql << v.toMap().value("facture").toString();
        for (const QVariant& v : locationbus::filtrerFacturesPayees(toutes, r)) enMemoire << v.toMap().value("facture").toString();
        EXPECT_EQ(enMemoire, parSql) << recherche;
    }
    // Typed in the tab, the search shows the same rows without reading the table again.
    auto* d = ouvrir();
    auto* s = factures(d);
    s->onglets()->setCurrentIndex(2);
    auto* payees = qobject_cast<OngletPayeesBus*>(s->onglets()->widget(2));
    ASSERT_TRUE(attendreQue([&] { return !payees->chargement() && payees->factures().size() == 5; }));
    saisir(payees, "N° facture", "abcd");
    // Checked right after typing, without waiting: a new reading of the table would have raised
    // the loading flag.
    EXPECT_FALSE(payees->chargement());
    EXPECT_EQ(payees->factures().size(), 2);
    ASSERT_EQ(payees->liste()->count(), 2);
    // The row's buttons act on the invoice shown in that row of the narrowed list.
    payees->liste()->setCurrentRow(1);
    // The first line of the row reads "Facture N° : " and the number, so the part after " : " is
    // the invoice to expect in the PDF.
    const QString numero = payees->liste()->item(1)->text().section('\n', 0, 0).section(" : ", 1);
    EXPECT_TRUE(numero.endsWith("abcd", Qt::CaseInsensitive)) << numero.toStdString();
    cliquer(payees, "Réimprimer");
    ASSERT_TRUE(attendreQue([] { return dialogue("OptionsFacture") != nullptr; }));
    EXPECT_TRUE(pdftotext(derniereFacture()).contains(numero));
    dialogue("OptionsFacture")->close();
    saisir(payees, "N° facture", "");
    EXPECT_EQ(payees->liste()->count(), 5);
    // A start that every number shares keeps the rows as they are, the chosen one with them.
    payees->liste()->setCurrentRow(3);
    // The pointer is kept to prove that the row is the same object afterwards. A list rebuilt with
    // equal texts would lose the selection and fail here.
    QListWidgetItem* choisie = payees->liste()->item(3);
    saisir(payees, "N° facture", "F");
    EXPECT_EQ(payees->liste()->item(3), choisie);
    EXPECT_EQ(payees->liste()->currentRow(), 3);
    // "FACT" drops F2026 and leaves four rows; going back to "F" must bring it back from the full
    // list.
    saisir(payees, "N° facture", "FACT");
    EXPECT_EQ(payees->liste()->count(), 4);
    saisir(payees, "N° facture", "F");
    EXPECT_EQ(payees->liste()->count(), 5);
}

TEST_F(LocationBus, UnNumeroDeFactureQueLaSuccursaleADejaEstTireDeNouveau)
{
    operation("Sodeico", "CL1", "USD", 150, "2026-12-02", false, "0");
    // Runs before the other branch's row is added, because without a condition it would overwrite
    // that number too.
    bdd().rawUpdate("UPDATE ventes SET facture = 'FACT20261218093015AAAA'");
    // Another branch's number does not count.
    ligne("ventes", {{"produit", "Navette"}, {"facture", "FACT20261218093015BBBB"}, {"id_suc", "S2"}, {"iu", "LBX"}});
    // The first two draws give a number branch S1 already has and are thrown away. BBBB is taken
    // only in S2, so it is accepted, and CCCC must be left over.
    QStringList tirages{"AAAA", "AAAA", "BBBB", "CCCC"};
    // takeFirst needs a list that is not empty, so each scenario has to provide at least as many
    // draws as the code will ask for.
    const auto tirage = [&] { return tirages.takeFirst(); };
    const transport::Contexte c{"M1", "S1", false};
    EXPECT_EQ(locationbus::nouveauNumero(c, "FACT", QDateTime(QDate(2026, 12, 18), QTime(9, 30, 15)), tirage), "FACT20261218093015BBBB");
    EXPECT_EQ(tirages, QStringList{"CCCC"});
    // The statement's "F" numbers follow the same rule; online the server keeps them apart.
    tirages = {"AAAA"};
    // With a single draw available, the online call has to accept it at once, without looking for
    // duplicates in the local table.
    EXPECT_EQ(locationbus::nouveauNumero({"M1", "S1", true}, "F", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), tirage), "F20260102030405AAAA");
}
