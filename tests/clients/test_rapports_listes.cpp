// The customer lists: all customers, unpaid balances and customers to deliver, on the shared A4 page.
#include "clients/rapport_ca_clients.h"
#include "clients/rapport_clients_listes.h"
#include "clients/rapport_clients_page.h"
#include "components/barre_message.h"
#include "components/navigateur.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace zolt;
using namespace zolt::test;

namespace test_rapports_listes {

// Checks three customer reports, the full list, the unpaid balances and the orders to deliver,
// from rows in memory to the text of the PDF. One set of five customers feeds most tests, each row
// made to fall in or out of a report for a different reason. The underscored methods are called
// directly with a branch and return a document or nothing, while listeClients and listeImpayes run
// the whole flow through branch choice and dialog. Preferences for role and branch steer both, so
// tests change them before the call. The last tests cover page breaks and the replacement of
// characters in printable text.
QString texteDe(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' ').simplified(); }

class RapportsListes : public ZoltTest {
protected:
    // The role starts as Admin, which enables turnover and the branch choice; tests of the other
    // behaviour switch it to Caissier. The pinned clock sets the turnover year, the printed date
    // and the names of saved files.
    void SetUp() override
    {
        ZoltTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 2, 18), QTime(9, 30)));
        ouvrirBase();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
        p.setString("nomsuccursale", "Centre");
        p.setString("role", "Admin");
        p.setString("devise", "FC");
        p.setString("entreprise", "Boutique Alpha");
        p.setString("adresse", "Av. du Port 4");
        p.setString("telephone", "0810");
        p.setString("nom", "Agent Un");
        nav = navigateurAffiche();
        // Amounts come as integers, as strings or not at all, and each must read as a number, a
        // missing one as 0. Awa has paid 200 too much, Cito belongs to S2, Dina's pickup date
        // cannot be read, and Eyo's order is closed and has no amount.
        clients = {{{"client", "bola"}, {"tel", "0991"}, {"email", "b@x.cd"}, {"adresse", "Gombe"}, {"id_suc", "S1"}, {"montant", 500}, {"montant_paye", "120.5"},
                    {"date_retrait", "2026-02-20"}, {"date_depot", "2026-02-01"}, {"description", "Costume"}, {"status_commande", "ouvert"}},
                   {{"client", "Awa"}, {"tel", "0992"}, {"id_suc", "S1"}, {"montant", 1000}, {"montant_paye", 1200},
                    {"date_retrait", "2026-02-10"}, {"description", "Robe"}},
                   {{"client", "Cito"}, {"id_suc", "S2"}, {"montant", "2000"}, {"montant_paye", 0}, {"date_retrait", "2026-02-28"}},
                   {{"client", "Dina"}, {"id_suc", "S1"}, {"montant", 300}, {"date_retrait", "inconnu"}},
                   {{"client", "Eyo"}, {"id_suc", "S1"}, {"date_retrait", "2026-02-15"}, {"status_commande", "clos"}}};
    }
    void TearDown() override
    {
        supprimerDialoguesOuverts();
        nav.reset();
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // Inserts a sale that counts by default, of the given total with no discount or tax. Entries
    // in autres replace the defaults of the same name.
    void vente(const QString& client, double total, const QString& date, const QVariantMap& autres = {})
    {
        QVariantMap v{{"produit", "P"}, {"qte", 1}, {"tot_pv", total}, {"remise", 0}, {"tva", 0}, {"client", client},
                      {"status", "0"},  {"idm", "M1"}, {"id_suc", "S1"},  {"date_operation", date}};
        for (auto it = autres.cbegin(); it != autres.cend(); ++it) v[it.key()] = it.value();
        bdd().insert("ventes", v);
    }
    RapportsClients& rapports() { return RapportsClients::de(nav->currentWidget()); }
    std::unique_ptr<Navigateur> nav;
    Lignes clients;
};

// Awa's turnover is 100 - 10 discount + 5 tax = 95, plus 50 on credit in another branch, so 145.
// With bola's 20 the total is 165. The sales of 2025, of status 1 and of M2 are worth 999 each, so
// counting one by mistake would be plain in the figures.
TEST_F(RapportsListes, TheCustomerListSortsByNameAndCountsThisYearsTurnoverOnce)
{
    vente("Awa", 100, "2026-01-05", {{"remise", 10}, {"tva", 5}});
    vente("Awa", 50, "2026-02-10", {{"status", "5"}, {"id_suc", "S2"}});   // credit, other branch
    vente("Awa", 999, "2025-12-31");                                         // last year
    vente("Awa", 999, "2026-02-10", {{"status", "1"}});
    vente("bola", 20, "2026-02-01");
    vente("bola", 999, "2026-02-01", {{"idm", "M2"}});
    // The branch filters customers, not their sales: Cito is left out, yet Awa's sale in S2 still
    // counts.
    const auto pdf = rapports()._openClientsList(clients, "S1");
    ASSERT_TRUE(pdf);
    const QString t = texteDe(*pdf);
    // Awa comes before bola although its capital differs from the lower-case b, so the names are
    // sorted without regard to case.
    for (const char* a : {"Boutique Alpha", "Centre", "LISTE DES CLIENTS", "Adresse: Av. du Port 4", "Tél: 0810", "Agent: Agent Un",
                          "Date: 2026-02-18 09:30", "Succursale: Centre", "Clients: 4", "# Client Tél Email Adresse C.A.",
                          "1 Awa 0992 145.00", "2 bola 0991 b@x.cd Gombe 20.00", "3 Dina 0.00", "4 Eyo 0.00",
                          "Nombre de clients 4", "C.A. total (année) 165.00 FC", "ZOLT par Norvanta • Page 1/1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
    // Without the administrator's role, or online, there is no turnover.
    prefs().setString("role", "Caissier");
    // An empty branch means all branches, which brings Cito back and prints Toutes as the label.
    const QString sans = texteDe(*rapports()._openClientsList(clients, ""));
    EXPECT_FALSE(sans.contains("C.A.")) << sans.toStdString();
    EXPECT_TRUE(sans.contains("Succursale: Toutes"));
    EXPECT_TRUE(sans.contains("Clients: 5"));
}

// The balance is the amount less what was paid: Cito 2000, bola 500 - 120.50 = 379.50, and Dina
// 300 because a missing payment counts as 0. Awa at -200 and Eyo at 0 are left out of the lines
// and of the totals.
TEST_F(RapportsListes, UnpaidBalancesLargestFirstWithPointDecimals)
{
    prefs().setString("role", "Caissier");
    const QString t = texteDe(*rapports()._openClientsList1(clients, ""));
    for (const char* a : {"CLIENTS AVEC DETTE", "Clients: 3", "# Client Tél Montant Payé Solde", "1 Cito 2000.00 0.00 2000.00",
                          "2 bola 0991 500.00 120.50 379.50", "3 Dina 300.00 0.00 300.00", "Montant total 2800.00 FC",
                          "Total payé 120.50 FC", "Solde dû 2679.50 FC"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Awa"));   // paid more than owed
    // With Awa alone nobody owes anything, so no document is returned and a message says so.
    EXPECT_FALSE(rapports()._openClientsList1({clients[1]}, ""));
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Aucun client avec un solde impayé."));
}

// Both ends of the period count: Awa is picked up on the 10th and bola on the 20th. Eyo's date
// fits but the order is closed, while Awa has no status and is treated as open. Awa's overpayment
// stays as -200, unlike in the unpaid list, so the total due is 379.50 - 200 = 179.50.
TEST_F(RapportsListes, CustomersToDeliverKeepOpenOrdersPickedUpInThePeriod)
{
    const QString t = texteDe(*rapports()._openSalesReport(clients, QDate(2026, 2, 10), QDate(2026, 2, 20), "S1"));
    for (const char* a : {"CLIENTS À LIVRER", "Période: 2026-02-10 - 2026-02-20", "Commandes: 2",
                          "# Client Tél Description Dépôt Retrait Montant Payé Solde", "1 Awa 0992 Robe 2026-02-10 1000.00 1200.00 -200.00",
                          "2 bola 0991 Costume 2026-02-01 2026-02-20 500.00 120.50 379.50", "Solde dû 179.50 FC"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
    // A reversed period is not swapped; it matches nothing and gives the empty message.
    EXPECT_FALSE(rapports()._openSalesReport(clients, QDate(2026, 2, 20), QDate(2026, 2, 10), "S1"));
    EXPECT_TRUE(BarreMessage::textesVisibles(nav->currentWidget()).contains("Aucun client à livrer sur cette période."));
}

TEST_F(RapportsListes, AUserWhoIsNotAdministratorIsNotAskedForABranch)
{
    prefs().setString("role", "Caissier");
    // The task runs in the background because it waits on the dialog, which the test has to
    // operate meanwhile.
    executerEnBoucle(rapports().listeClients(clients), [](std::exception_ptr) {});
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    cliquer(d, "sauvegarder");
    ASSERT_TRUE(attendreQue([&] { return !QDir(Dossiers::norvanta()).entryList({"*.pdf"}).isEmpty(); }));
    // The name carries the pinned date and time, 260218 for 18 February 2026 and 093000 for
    // 09:30:00. Comparing the whole folder also shows that one save writes one file.
    EXPECT_EQ(QDir(Dossiers::norvanta()).entryList({"*.pdf"}), QStringList{"listeClients_260218_093000.pdf"});
    QFile f(Dossiers::norvanta() + "/listeClients_260218_093000.pdf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(texteDe(f.readAll()).contains("Clients: 4"));   // the own branch only
    // The temporary copy stays, named after the milliseconds.
    EXPECT_TRUE(QFile::exists(Dossiers::temporaire() + "/listeClients_" + QString::number(Horloge::msDepuisEpoque()) + ".pdf"));
}

TEST_F(RapportsListes, AnAdministratorPicksTheBranchInTheSheet)
{
    // The added row is what offers Annexe in the sheet and what gives S2 its label further down.
    bdd().insert("succursal", {{"nom_succursal", "Annexe"}, {"id_suc", "S2"}, {"idm", "M1"}});
    executerEnBoucle(rapports().listeImpayes(clients), [](std::exception_ptr) {});
    QListWidget* l = nullptr;
    // The sheet is looked up from the window, since it is laid over the screen and not inside it.
    ASSERT_TRUE(attendreQue([&] { return (l = trouverAffiche<QListWidget>(nav->window(), "listeSuccursales")) != nullptr; }));
    toucherLigne(l, "Annexe");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    d->reject();
    EXPECT_EQ(rapports()._sucLabel("S2"), "Annexe");
    EXPECT_EQ(rapports()._sucLabel("S1"), "Centre");
    // A branch without a known name is shown by its identifier.
    EXPECT_EQ(rapports()._sucLabel("S9"), "S9");
}

TEST_F(RapportsListes, ALongTableRepeatsItsHeaderAndCountsItsPages)
{
    Lignes beaucoup;
    // Numbers are padded to three digits, Client 000 to Client 119, so name order and number order
    // agree.
    for (int i = 0; i < 120; ++i) beaucoup << QVariantMap{{"client", QStringLiteral("Client %1").arg(i, 3, 10, QLatin1Char('0'))}, {"id_suc", "S1"}};
    prefs().setString("role", "Caissier");
    const QByteArray pdf = *rapports()._openClientsList(beaucoup, "");
    const int pages = pagesPdf(pdf);
    // At least three pages guarantees a middle page, neither first nor last, on which the repeated
    // header is checked.
    ASSERT_GE(pages, 3);
    for (int p = 1; p <= pages; ++p) {
        // Setting the first and last page to p extracts that page alone, so a header on another
        // page cannot satisfy the check.
        const QString page = pdftotext(pdf, {"-raw", "-f", QString::number(p), "-l", QString::number(p)}).simplified();
        EXPECT_TRUE(page.contains("# Client Tél Email Adresse")) << p;
        EXPECT_TRUE(page.contains(QStringLiteral("Page %1/%2").arg(p).arg(pages))) << p;
    }
}

// Symbols with an equivalent are replaced, accented letters are kept, and the rest disappears
// without trimming. Thus "ok ✓✔✅" keeps its trailing space, and the dropped emoji and ideograph
// leave two spaces after Ali.
TEST_F(RapportsListes, PrintableTextReplacesSymbolsAndDropsTheRest)
{
    const QList<QPair<QString, QString>> cas{{"A → B", "A - B"}, {"x ⇒ y", "x => y"}, {"“Jo” ‘Li’", "\"Jo\" 'Li'"}, {"Prix €", "Prix EUR"},
                                             {"No№1", "NoNo1"}, {"ok ✓✔✅", "ok "}, {"★☆", "**"}, {"Zolt™", "Zolt(TM)"},
                                             {"Été à Noël…", "Été à Noël..."}, {"Ali 😀 李", "Ali  "}, {"a–b—c•d·e", "a-b-c-d-e"}};
    for (const auto& [entree, sortie] : cas) EXPECT_EQ(rapport_clients::pdfSafe(entree), sortie) << entree.toStdString();
}
}
