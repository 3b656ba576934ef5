// The exchange and mobile-money home: its counts, menu and cash-ledger card, the synthesis of a
// period per currency (local and online, branch and period filters) and the profit report.
#include "components/barre_message.h"
#include "mobile_money/dashboard_mobile_money.h"
#include "outils_agent.h"
#include "outils_impression.h"
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QJsonArray>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Turns the number format's narrow and no-break spaces into plain blanks so that amounts can be
// compared with typed text. Unlike lisibleAgent(), it leaves runs of white space alone; the PDF
// cases add simplified() themselves.
QString lisibleAccueil(QString t) { return t.replace(QChar(0x202F), ' ').replace(QChar(0x00A0), ' '); }

// Cases put rows in the local database or the demo server and set the preferences first, then
// build the home, which reads them while loading. What changes afterwards shows only after a
// refresh, a new choice of period or branch, or a new home.
class AccueilMobileMoney : public AgentTest {
protected:
    // Puts a new home in a new window and returns once its counts and its synthesis have both
    // loaded. The window replaces the previous one, so a pointer from an earlier call must not be
    // used any more. It needs a stored merchant: without one the two loads never end.
    DashboardMobileMoney* accueil(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        auto* e = new DashboardMobileMoney;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([&] { return !e->chargementComptes() && !e->chargementSyntheses(); }));
        return e;
    }
    // Inserts a live row of merchant M1, branch S1, unless the case says otherwise. The map is
    // taken by value, so the caller's copy is not touched.
    static void ligne(const QString& table, QVariantMap v)
    {
        // value() falls back to the default only when the key is absent, so a row given with "M9",
        // "S2" or status "1" keeps it.
        v.insert("idm", v.value("idm", "M1"));
        v.insert("id_suc", v.value("id_suc", "S1"));
        v.insert("status", v.value("status", "0"));
        DatabaseService::instance().insert(table, v);
    }
    // A day of agent operations and exchanges in two branches, with rows that never count.
    static void journeeLocale()
    {
        ligne("operations_mobile_money", {{"operation", "DEPOT"}, {"devise", "USD"}, {"montant", 100}, {"date_operation", "2026-12-18 08:15:00"}});
        // The last minute of the day still counts in it.
        ligne("operations_mobile_money", {{"operation", "DEPOT"}, {"devise", "FC"}, {"montant", 5000}, {"date_operation", "2026-12-18 23:59:00"}});
        ligne("operations_mobile_money", {{"operation", "RETRAIT"}, {"devise", "USD"}, {"montant", 40}, {"date_operation", "2026-12-18 09:00:00"}});
        // A withdrawal fee is an earning: it goes to the profit, not to the withdrawals. With the
        // exchange profit of 3 below, the USD profit of S1 is 5.
        ligne("operations_mobile_money",
              {{"operation", "FRAIS DE RETRAIT"}, {"devise", "USD"}, {"montant", 2}, {"date_operation", "2026-12-18 09:00:00"}, {"reseau", "M-Pesa"}});
        // Another branch: left out for the cashier of S1, added for an administrator, 100 + 7 =
        // 107.
        ligne("operations_mobile_money", {{"operation", "DEPOT"}, {"devise", "USD"}, {"montant", 7}, {"date_operation", "2026-12-18 10:00:00"}, {"id_suc", "S2"}});
        // Status 1 marks a deleted row. Each row that must not count has its own large amount, so
        // a wrong total tells which one slipped in.
        ligne("operations_mobile_money", {{"operation", "DEPOT"}, {"devise", "USD"}, {"montant", 900}, {"date_operation", "2026-12-18"}, {"status", "1"}});
        // One second before the day begins.
        ligne("operations_mobile_money", {{"operation", "DEPOT"}, {"devise", "USD"}, {"montant", 800}, {"date_operation", "2026-12-17 23:59:59"}});
        // The right day, but in a format the synthesis does not read as a date.
        ligne("operations_mobile_money", {{"operation", "DEPOT"}, {"devise", "USD"}, {"montant", 700}, {"date_operation", "18/12/2026 10:00"}});
        ligne("operations_mobile_money", {{"operation", "DEPOT"}, {"devise", ""}, {"montant", 0}, {"date_operation", "2026-12-18"}});
        ligne("operations_mobile_money", {{"operation", "RETRAIT"}, {"devise", ""}, {"montant", 5}, {"date_operation", "2026-12-18"}});
        // One exchange feeds three sums, each under its own currency: 10 received in USD, 28000
        // handed over in FC, a profit of 3 in USD.
        ligne("operations_changes", {{"provenance", "USD"}, {"restituer", "FC"}, {"montant_recu", 10}, {"montant_remis", 28000}, {"profit", 3},
                                     {"devise_profit", "USD"}, {"date_operation", "2026-12-18 11:00:00"}});
        // The same exchange the other way round, in S2: its profit of 500 FC appears only when
        // that branch is in scope.
        ligne("operations_changes", {{"provenance", "FC"}, {"restituer", "USD"}, {"montant_recu", 29000}, {"montant_remis", 10}, {"profit", 500},
                                     {"devise_profit", "FC"}, {"date_operation", "2026-12-18 12:00:00"}, {"id_suc", "S2"}});
    }
    // Writes the sums as "USD=100,FC=5000", in the order the currencies are held.
    // QString::number() keeps six significant digits, so test amounts have to stay below a million
    // to be written in full.
    static QString nombres(const SommesParDevise& m)
    {
        QStringList l;
        for (const QString& d : m.devises()) l << d + "=" + QString::number(m.valeur(d));
        return l.join(",");
    }
};

// The counts take both branches together, unlike the synthesis, which keeps a cashier to their
// own.
TEST_F(AccueilMobileMoney, CountsLiveRowsLocallyAndEveryListedRowOnline)
{
    for (const auto& [table, n] : QList<QPair<QString, int>>{{"devises", 2}, {"produits_change", 1}, {"resaux", 3}}) {
        // Rows alternate between S1 and S2: with three networks, two are in S1 and one in S2, and
        // all three must count.
        for (int i = 0; i < n; ++i) ligne(table, {{"iu", table + QString::number(i)}, {"id_suc", i % 2 ? "S2" : "S1"}});
        // The next two rows must not count: one deleted, one of another merchant.
        ligne(table, {{"iu", table + "x"}, {"status", "1"}});
        ligne(table, {{"iu", table + "y"}, {"idm", "M9"}});
    }
    auto* e = accueil();
    EXPECT_EQ(e->nbDevises(), 2);
    EXPECT_EQ(e->nbServicesChange(), 1);
    EXPECT_EQ(e->nbReseaux(), 3);
    EXPECT_EQ(trouver<QPushButton>(e, "tuileReseaux")->text(), "Réseaux\n3");
    // Refreshing (F5, the desktop's pull-to-refresh) reads the tables again.
    ligne("resaux", {{"iu", "resaux-nouveau"}});
    // A key press reaches the page's shortcut only in the active window, so the window is
    // activated and the page focused first.
    QApplication::setActiveWindow(f->fenetre.get());
    e->setFocus();
    QTest::keyClick(e, Qt::Key_F5);
    EXPECT_TRUE(attendreQue([&] { return e->nbReseaux() == 4; }));

    // Online, another merchant (the local rows above may reach the server through the synchronisation).
    enLigne();
    // Changed before the new home is built, since the merchant is read while it loads.
    prefs().setString("idm", "M2");
    demo::stockerLignes(serveur(), "resaux", "M2",
                        {QJsonObject{{"libelle", "M-Pesa"}, {"status", "0"}, {"iu", "R1"}}, QJsonObject{{"libelle", "Orange"}, {"status", "0"}, {"iu", "R2"}}});
    auto* l = accueil();
    EXPECT_EQ(l->nbReseaux(), 2);
    EXPECT_FALSE(postes("/zolt/mob/api_resaux.php", "list").isEmpty());
    // The last request is looked at because earlier ones may come from the synchronisation or from
    // the first merchant.
    EXPECT_EQ(postes("/zolt/mob/api_resaux.php", "list").last().champ("idm"), "M2");
}

// With no merchant stored, neither load ever finishes and the tiles keep their waiting dots.
TEST_F(AccueilMobileMoney, WithoutAMerchantNothingIsCounted)
{
    prefs().remove("idm");
    // Built by hand: accueil() would wait for loads that do not end here.
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new DashboardMobileMoney;
    f->nav->push(e);
    // Time for the loads to end, if they were wrongly going to.
    patienter(100);
    EXPECT_TRUE(e->chargementComptes());
    EXPECT_EQ(trouver<QPushButton>(e, "tuileDevises")->text(), "Devises\n...");
    EXPECT_TRUE(e->chargementSyntheses());
}

TEST_F(AccueilMobileMoney, TheMenuFollowsTheRoleAndTheMode)
{
    // One role and mode, with the entries the menu must then have and those it must not.
    struct Cas {
        const char* role;
        bool enLigne;
        QStringList presents, absents;
    };
    // The role is compared exactly: "admin" in small letters gives no administrator's rights. The
    // second case also goes online, where the export and import of local data have no place.
    const QList<Cas> cas{
        {"Admin", false, {"Rapport profit", "Succursales", "Travailleurs", "Transactions Mobile Money", "Exporter les données en ligne",
                          "Importer les données en local", "Télécharger logo", "Nous contacter", "Déconnexion"}, {}},
        {"admin", true, {"Comptes de Trésorerie", "Dépense", "Profil", "Fichiers Sauvegardés", "Annonces", "Déconnexion"},
         {"Rapport profit", "Succursales", "Travailleurs", "Transactions Mobile Money", "Exporter les données en ligne", "Importer les données en local"}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.role);
        prefs().setString("role", c.role);
        enLigne(c.enLigne);
        auto* e = accueil();
        EXPECT_EQ(e->isAdmin(), QString(c.role) == "Admin");
        const QStringList menu = e->entreesMenu();
        for (const QString& p : c.presents) EXPECT_TRUE(menu.contains(p)) << p.toStdString();
        for (const QString& a : c.absents) EXPECT_FALSE(menu.contains(a)) << a.toStdString();
        // The two ends of the menu are the same in both cases, whatever entries come between.
        EXPECT_EQ(menu.first(), "Comptes de Trésorerie");
        EXPECT_EQ(menu.last(), "Déconnexion");
        EXPECT_NE(e->findChild<QAction*>("Deconnexion"), nullptr);
    }
}

TEST_F(AccueilMobileMoney, TheLedgerCardFollowsItsSwitchWhichDefaultsToOui)
{
    // With the switch absent, the home not only behaves as for "oui" but also stores that value,
    // as the next check shows.
    prefs().remove("gestion_solde_caisse");
    auto* e = accueil();
    EXPECT_EQ(prefs().texte("gestion_solde_caisse"), "oui");
    EXPECT_NE(trouverAffiche<QFrame>(e, "carteSoldeCaisse"), nullptr);
    cliquer(e, "ouvrirSoldeCaisse");
    EXPECT_EQ(f->nav->profondeur(), 2);   // above the home
    prefs().setString("gestion_solde_caisse", "non");
    // A new home is built because the card is decided from the switch as it stands then.
    auto* sans = accueil();
    EXPECT_EQ(trouverAffiche<QFrame>(sans, "carteSoldeCaisse"), nullptr);
}

// One day, the user's own branch: the rows of that day count whatever their hour; other
// branches, deleted rows, other days and unreadable dates do not.
TEST_F(AccueilMobileMoney, TheLocalSynthesisSumsTheDayPerCurrency)
{
    journeeLocale();
    auto* e = accueil();
    // Only the 100 USD of 08:15 and the 5000 FC of 23:59 remain: the deposits of 7, 900, 800 and
    // 700 are each excluded for a different reason.
    EXPECT_EQ(nombres(e->mmDepot()), "USD=100,FC=5000");
    EXPECT_EQ(nombres(e->mmRetrait()), "USD=40,FC=5");
    // Money received is summed under the currency that came in, money returned under the one that
    // went out.
    EXPECT_EQ(nombres(e->chRecu()), "USD=10");
    EXPECT_EQ(nombres(e->chRestitue()), "FC=28000");
    // 3 from the exchange plus 2 from the withdrawal fee.
    EXPECT_EQ(nombres(e->profit()), "USD=5");
    // One text per currency, with deposits then withdrawals. FC comes before USD here although the
    // sums hold USD first.
    EXPECT_EQ(lisibleAccueil(e->lignesSection("Mobile Money").join("/")), "FC|5 000,00|5,00/USD|100,00|40,00");
    // A currency present on one side only still gets its row, with 0,00 on the other side.
    EXPECT_EQ(lisibleAccueil(e->lignesSection("Change").join("/")), "FC|0,00|28 000,00/USD|10,00|0,00");
    EXPECT_TRUE(e->lignesSection("Profit").isEmpty());   // administrators only
    // The period is already today, so there is no button to come back to it.
    EXPECT_EQ(trouver<QToolButton>(e, "syntheseAujourdhui"), nullptr);
    EXPECT_EQ(trouver(e, "syntheseSuccursale"), nullptr);
}

TEST_F(AccueilMobileMoney, AnAdministratorSeesEveryBranchOrTheOneChosen)
{
    journeeLocale();
    prefs().setString("role", "Admin");
    auto* e = accueil();
    EXPECT_EQ(e->sucScopeLabel(), "Toutes les succursales");
    // 100 from S1 and 7 from S2.
    EXPECT_EQ(nombres(e->mmDepot()), "USD=107,FC=5000");
    EXPECT_EQ(nombres(e->profit()), "USD=5,FC=500");
    EXPECT_EQ(lisibleAccueil(e->lignesSection("Profit").join("/")), "FC|500,00/USD|5,00");
    // Narrows the synthesis to one branch; once awaited, the new sums are in place.
    attendre(e->choisirPortee("S2", "Gombe"));
    EXPECT_EQ(nombres(e->mmDepot()), "USD=7");
    EXPECT_EQ(nombres(e->profit()), "FC=500");
    EXPECT_TRUE(trouver<QPushButton>(e, "syntheseSuccursale")->text().startsWith("Gombe"));
    // A period with nothing in it.
    attendre(e->choisirPeriode(QDate(2026, 12, 1), QDate(2026, 12, 2)));
    EXPECT_EQ(e->lignesSection("Change"), QStringList{"Aucune donnée pour la période"});
    EXPECT_NE(trouver<QToolButton>(e, "syntheseAujourdhui"), nullptr);
    cliquer(e, "syntheseAujourdhui");
    // Both conditions are needed: the dates can already be today's while the sums still belong to
    // the old period.
    ASSERT_TRUE(attendreQue([&] { return e->dateDebut().date() == QDate(2026, 12, 18) && !e->chargementSyntheses(); }));
    // Going back to today keeps the chosen branch: 7, not the 107 of all branches.
    EXPECT_EQ(nombres(e->mmDepot()), "USD=7");
}

// Picking a start after the end moves the end, and an end before the start moves the start.
TEST_F(AccueilMobileMoney, PickingOneEndOfThePeriodKeepsItInOrder)
{
    // The home starts on 18 December for both ends, and each choice below starts from the period
    // the previous one left.
    auto* e = accueil();
    // The day picked, then the period the home settles on.
    const auto choisir = [&](const QString& puce, QDate jour, QDate debut, QDate fin) {
        cliquer(e, puce);
        ASSERT_TRUE(attendreQue([] { return dialogue("choixDate") != nullptr; }));
        trouver<QCalendarWidget>(dialogue("choixDate"), "calendrier")->setSelectedDate(jour);
        cliquer(dialogue("choixDate"), "validerDate");
        EXPECT_TRUE(attendreQue([&] { return e->dateDebut().date() == debut && e->dateFin().date() == fin && !e->chargementSyntheses(); }))
            << e->dateDebut().date().toString().toStdString() << " " << e->dateFin().date().toString().toStdString();
    };
    // The 20th lies after the end, the 18th: the end follows to the 20th.
    choisir("syntheseDu", QDate(2026, 12, 20), QDate(2026, 12, 20), QDate(2026, 12, 20));
    // The 5th lies before the start, now the 20th: the start follows to the 5th.
    choisir("syntheseAu", QDate(2026, 12, 5), QDate(2026, 12, 5), QDate(2026, 12, 5));
    // The 9th lies after the 5th, so the period is already in order and the start stays.
    choisir("syntheseAu", QDate(2026, 12, 9), QDate(2026, 12, 5), QDate(2026, 12, 9));
}

// Online, exchanges and mobile-money operations are separate tables, yet the profit shown must
// join the exchange profit with the withdrawal fees, as it does locally.
TEST_F(AccueilMobileMoney, TheOnlineSynthesisMergesFeesIntoTheProfit)
{
    enLigne();
    prefs().setString("role", "Admin");
    // The server holds its amounts as text; they have to be read as numbers before being added.
    demo::stockerLignes(serveur(), "operations_mobile_money", "M1",
                        {QJsonObject{{"operation", "DEPOT"}, {"devise", "USD"}, {"montant", "100"}, {"date_operation", "2026-12-18 08:00:00"}, {"status", "0"},
                                     {"id_suc", "S1"}, {"iu", "A"}},
                         QJsonObject{{"operation", "FRAIS DE RETRAIT"}, {"devise", "USD"}, {"montant", "2.5"}, {"date_operation", "2026-12-18 09:00:00"},
                                     {"status", "0"}, {"id_suc", "S2"}, {"iu", "B"}}});
    demo::stockerLignes(serveur(), "operations_changes", "M1",
                        {QJsonObject{{"provenance", "USD"}, {"restituer", "FC"}, {"montant_recu", "10"}, {"montant_remis", "28000"}, {"profit", "3"},
                                     {"devise_profit", "USD"}, {"date_operation", "2026-12-18 11:00:00"}, {"status", "0"}, {"id_suc", "S1"}, {"iu", "C"}}});
    auto* e = accueil();
    EXPECT_EQ(nombres(e->mmDepot()), "USD=100");
    // 3 from the exchange in S1 plus 2.5 of fees in S2: an administrator gets both branches.
    EXPECT_EQ(nombres(e->profit()), "USD=5.5");
    EXPECT_EQ(nombres(e->chRestitue()), "FC=28000");
    const auto envoi = postes("/zolt/mob/api_operations_change.php", "totaux_devise");
    ASSERT_FALSE(envoi.isEmpty());
    EXPECT_EQ(envoi.last().champ("id_suc"), "");
    // The period travels as plain days without an hour, and a single day has the same value at
    // both ends.
    EXPECT_EQ(envoi.last().champ("date_debut"), "2026-12-18");
    EXPECT_EQ(envoi.last().champ("date_fin"), "2026-12-18");
}

// The helpers behind the synthesis, checked without a window. _rowsToMap reads database rows,
// _listToMap reads the server's JSON, and _mergeAdd joins two results.
TEST(SommesAccueil, RowsListsAndMerges)
{
    // A null currency counts as FC, so its "3" makes FC 3. An unreadable total such as "x" adds
    // nothing, and USD stays at 4.5.
    const Lignes lignes{{{"devise", "USD"}, {"total", 4.5}}, {{"devise", ""}, {"total", 0}}, {{"devise", QVariant()}, {"total", "3"}},
                        {{"devise", "USD"}, {"total", "x"}}, {{"devise", "EUR"}, {"total", "1.25"}}};
    const SommesParDevise m = DashboardMobileMoney::_rowsToMap(lignes);
    // Currencies keep the order in which they were first met.
    EXPECT_EQ(m.devises(), (QStringList{"USD", "FC", "EUR"}));
    EXPECT_DOUBLE_EQ(m.valeur("USD"), 4.5);
    EXPECT_DOUBLE_EQ(m.valeur("FC"), 3);
    // Totals are accepted both as JSON numbers and as text.
    const SommesParDevise l = DashboardMobileMoney::_listToMap(QJsonArray{QJsonObject{{"devise", "FC"}, {"total", 12}}, QJsonObject{{"devise", "USD"}, {"total", "2.5"}}});
    // Anything other than a list gives empty sums instead of an error.
    EXPECT_TRUE(DashboardMobileMoney::_listToMap(QJsonValue("pas une liste")).estVide());
    // USD 4.5 + 2.5 = 7 and FC 3 + 12 = 15. EUR, present on one side only, is kept. The order is
    // that of the first argument, although the second begins with FC.
    const SommesParDevise s = DashboardMobileMoney::_mergeAdd(m, l);
    EXPECT_EQ(s.devises(), (QStringList{"USD", "FC", "EUR"}));
    EXPECT_DOUBLE_EQ(s.valeur("USD"), 7);
    EXPECT_DOUBLE_EQ(s.valeur("FC"), 15);
    EXPECT_DOUBLE_EQ(m.valeur("FC"), 3);   // the arguments stay as they were
    EXPECT_EQ(lisibleAccueil(DashboardMobileMoney::_fmt(1234.5)), "1 234,50");
}

// The two readers the report depends on: dates put in day/month/year form, and the server's lists
// turned into rows with numeric amounts.
TEST(DatesRapportProfit, ReadableDatesAndTheRest)
{
    EXPECT_EQ(DashboardMobileMoney::_dfmt("2026-12-18 10:02:03"), "18/12/2026");
    EXPECT_EQ(DashboardMobileMoney::_dfmt("2026-12-18"), "18/12/2026");
    EXPECT_EQ(DashboardMobileMoney::_dfmt("18/12/2026 10:02"), "18/12/2026");   // unreadable: its first 10 characters
    EXPECT_EQ(DashboardMobileMoney::_dfmt("hier"), "hier");
    EXPECT_EQ(DashboardMobileMoney::_dfmt(QVariant()), "");
    // The amounts become numbers while the list is read: "2.5" gives 2.5 and an unreadable "abc"
    // gives 0, so sums never meet text.
    const auto l = DashboardMobileMoney::_coerceList(QJsonArray{QJsonObject{{"profit", "2.5"}, {"montant", "abc"}, {"reseau", "M"}}});
    ASSERT_EQ(l.size(), 1);
    EXPECT_DOUBLE_EQ(l.first().value("profit").toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(l.first().value("montant").toDouble(), 0);
    EXPECT_TRUE(DashboardMobileMoney::_coerceList(QJsonValue(3)).isEmpty());
}

// The report of a period: earnings of exchanges and fees, expenses, balances; with the tithe two
// more columns, a negative balance giving no tithe.
TEST_F(AccueilMobileMoney, TheProfitReportWithAndWithoutTheTithe)
{
    journeeLocale();
    prefs().setString("role", "Admin");
    prefs().setString("entreprise", "Kin Change");
    prefs().setString("adresse", "Av. du Commerce 12");
    // No operation is in EUR, so this expense alone has to bring an EUR line into the report:
    // profit 0, balance -30.
    ligne("depenses", {{"devise", "EUR"}, {"montant", 30}, {"categorie", "Loyer"}, {"motif", "Décembre"}, {"date_operation", "2026-12-18"}});
    // With the 5 USD of profit, this leaves a balance of 4.
    ligne("depenses", {{"devise", "USD"}, {"montant", 1}, {"categorie", "Eau"}, {"motif", "Bidon"}, {"date_operation", "2026-12-18 14:00:00"}});
    auto* e = accueil();
    struct Cas {
        bool dime;
        QStringList presents, absents;
    };
    // With the tithe, a tenth of the USD balance of 4 is 0,40 and 3,60 remains. The EUR balance of
    // -30 gives 0,00 and stays as it is.
    const QList<Cas> cas{
        {false, {"Devise Profit Dépenses Solde", "EUR 0,00 30,00 -30,00", "FC 500,00 0,00 500,00", "USD 5,00 1,00 4,00"}, {"1/10", "Net après"}},
        {true, {"1/10", "Net après 1/10", "EUR 0,00 30,00 -30,00 0,00 -30,00", "USD 5,00 1,00 4,00 0,40 3,60"}, {}},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.dime);
        // The permission is on in both cases, so dime_active alone decides whether the two columns
        // appear.
        prefs().setString("dime_autorisee", "oui");
        prefs().setString("dime_active", c.dime ? "oui" : "non");
        // The home is not rebuilt between the cases: the tithe settings are read at this point.
        // The period also takes in 17 December, whose only row is a deposit and so adds no profit.
        const DonneesRapportProfit d = attendre(e->donneesRapportProfit(QDate(2026, 12, 1), QDate(2026, 12, 18)));
        // Building the PDF needs only the data just read, not the page.
        const QByteArray pdf = DashboardMobileMoney::construireRapportProfit(d);
        if (qEnvironmentVariableIsSet("ZOLT_CAPTURES")) {
            QFile sortie(qEnvironmentVariable("ZOLT_CAPTURES") + QString("/rapport_profit_%1.pdf").arg(c.dime ? "dime" : "simple"));
            if (sortie.open(QIODevice::WriteOnly)) sortie.write(pdf);
        }
        // With white space folded, the cells of a table row stand one blank apart and can be
        // compared as a single line.
        const QString t = lisibleAccueil(pdftotext(pdf)).simplified();
        for (const QString& p : c.presents) EXPECT_TRUE(t.contains(p)) << p.toStdString() << "\n" << t.toStdString();
        for (const QString& a : c.absents) EXPECT_FALSE(t.contains(a)) << a.toStdString();
        for (const QString& p : {"Kin Change", "RAPPORT PROFIT & DÉPENSES", "Période: 2026-12-01 au 2026-12-18", "Succursale: Toutes les succursales",
                                 "Adresse: Av. du Commerce 12", "Change USD→FC", "M.Money frais (M-Pesa)", "Total USD", "Loyer Décembre EUR 30,00",
                                 "ZOLT par Norvanta • Page 1/1"})
            EXPECT_TRUE(t.contains(p)) << p.toStdString() << "\n" << t.toStdString();
        EXPECT_FALSE(t.contains("Tél:"));   // no telephone stored: left out
        // An A4 page, 210 x 297 mm, measured in points.
        EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
        EXPECT_NEAR(taillePagePdf(pdf).height(), 841.89, 1);
    }
    // A period whose start lies after its end reads nothing: the three empty rows.
    prefs().setString("dime_active", "non");
    const QString vide = lisibleAccueil(pdftotext(DashboardMobileMoney::construireRapportProfit(
                                            attendre(e->donneesRapportProfit(QDate(2026, 12, 18), QDate(2026, 12, 1))))))
                             .simplified();
    // Each of the three tables keeps one placeholder row instead of being left empty.
    for (const QString& p : {"- 0 0 0", "- Aucune opération 0", "- Aucune dépense 0"}) EXPECT_TRUE(vide.contains(p)) << p.toStdString() << "\n" << vide.toStdString();
}

// From the menu: the period dialog, then the report offered; a server failure is told in red.
TEST_F(AccueilMobileMoney, TheReportIsOfferedFromTheMenuAndAFailureIsTold)
{
    journeeLocale();
    prefs().setString("role", "Admin");
    auto* e = accueil();
    // Triggers the entry itself, found by its object name, without opening the menu.
    e->findChild<QAction*>("Rapport profit")->trigger();
    ASSERT_TRUE(attendreQue([] { return dialogue("dialogueRapportProfit") != nullptr; }));
    // The start offered is the first day of the current month.
    EXPECT_TRUE(trouver<QPushButton>(dialogue("dialogueRapportProfit"), "debutRapportProfit")->text().endsWith("01/12/2026"));
    cliquer(dialogue("dialogueRapportProfit"), "genererRapportProfit");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueRapportGenere") != nullptr; }));
    // The file is already on disk when the dialog offers it.
    ASSERT_TRUE(QFile::exists(e->dernierRapport()));
    EXPECT_TRUE(QFileInfo(e->dernierRapport()).fileName().startsWith("rapport_profit_"));
    // Closed here so that the last check of this case can only find a dialog of the failed report.
    dialogue("DialogueRapportGenere")->close();

    enLigne();
    serveur().forcer("/zolt/mob/api_operations_change.php", demo::Reponse::erreur("Base indisponible"));
    // The synthesis uses the same failing address, so this also shows that a load which fails
    // still ends: accueil() waits for it.
    auto* l = accueil();
    const QString avant = l->dernierRapport();
    attendre(l->_generateProfitReport(QDate(2026, 12, 1), QDate(2026, 12, 18)));
    // Compared with the path from before the call: a failure must not put forward a file that was
    // not made.
    EXPECT_EQ(l->dernierRapport(), avant);
    EXPECT_TRUE(BarreMessage::textesVisibles(l).join("|").contains("Erreur génération rapport: Base indisponible"))
        << BarreMessage::textesVisibles(l).join("|").toStdString();
    EXPECT_EQ(dialogue("DialogueRapportGenere"), nullptr);
}

TEST_F(AccueilMobileMoney, PicturesOfTheHome)
{
    journeeLocale();
    prefs().setString("role", "Admin");
    prefs().setString("entreprise", "Kin Change");
    // A wide window and a narrow one.
    for (int largeur : {1366, 820}) {
        auto* e = accueil(largeur);
        // The synthesis shows as soon as its load ends, not a turn later.
        bool carteVisible = false;
        // The synthesis sections share one object name; a single visible one is enough. Nothing
        // waits between accueil() and this loop, so a card shown a turn late would fail it.
        for (auto* c : e->findChildren<QFrame*>("sectionSynthese")) carteVisible = carteVisible || c->isVisible();
        EXPECT_TRUE(carteVisible);
        patienter(50);
        QPixmap image = f->fenetre->grab();
        // Contents too wide for the window would push it beyond the width asked for.
        EXPECT_EQ(image.width(), largeur);
        if (qEnvironmentVariableIsSet("ZOLT_CAPTURES"))
            image.save(qEnvironmentVariable("ZOLT_CAPTURES") + QString("/accueil_mobile_money_%1.png").arg(largeur));
        EXPECT_FALSE(e->lignesSection("Mobile Money").isEmpty());
    }
}
}

namespace {
// "Télécharger logo": the picture is written in the support folder's "img"; a failed download
// keeps the logo already there and is told in red.
TEST_F(AccueilMobileMoney, TheLogoDownloadKeepsTheOldLogoOnAFailure)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    {
        // The block ends the buffer's life before the bytes are copied into the route below.
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    // The bytes are captured by value, as the route answers later.
    serveur().route("/logos/kin.png", [png](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut(png, "image/png"); });
    // Its name and its announced type say JPEG, but the body is no picture: only reading the
    // contents can tell.
    serveur().route("/logos/casse.jpg", [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::brut("pas une image", "image/jpeg"); });
    auto* e = accueil();
    const QDir img(dossierDonnees() + "/img");
    prefs().setString("logo", serveur().url() + "/logos/kin.png");
    // The action's object name is shorter than its menu text, "Télécharger logo".
    e->findChild<QAction*>("Télécharger")->trigger();
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Logo mis à jour avec succès"); }));
    EXPECT_TRUE(img.exists("logo.png"));
    prefs().setString("logo", serveur().url() + "/logos/casse.jpg");
    // Called directly and awaited, so the folder can be checked as soon as the download has
    // failed.
    attendre(e->checkAndDownloadLogo());
    // The old file carries another extension than the failed one, so both are checked: the PNG is
    // still there and no JPEG was left beside it.
    EXPECT_TRUE(img.exists("logo.png"));
    EXPECT_FALSE(img.exists("logo.jpg"));
    // Only the start of the message is compared, as the reason after it may vary.
    EXPECT_TRUE(attendreQue([&] {
        for (const QString& m : f->messages())
            if (m.startsWith("Erreur: ")) return true;
        return false;
    }));
}
}

namespace {
// Two loads of the synthesis overlap: the one started last is shown, even when the first answers later.
TEST_F(AccueilMobileMoney, OverlappingLoadsShowTheOneStartedLast)
{
    enLigne();
    auto* e = accueil();
    // An answer with one USD total and a chosen delay in milliseconds; the total shown later tells
    // which load it came from.
    const auto totaux = [](const QString& total, int delai) {
        demo::Reponse r = demo::Reponse::json(QJsonObject{{"status", "success"}, {"recu", QJsonArray{QJsonObject{{"devise", "USD"}, {"total", total}}}},
                                                          {"restitue", QJsonArray{}}, {"profit", QJsonArray{}}});
        r.delaiMs = delai;
        return r;
    };
    serveur().forcer("/zolt/mob/api_operations_change.php", totaux("111", 900));
    // The home has already sent requests to this address, so the first load is recognised by the
    // count rising above this one.
    const qsizetype avant = serveur().requetesVers("/zolt/mob/api_operations_change.php").size();
    // Started but not awaited: the future is kept so that the case can wait for its end later.
    auto premiere = e->choisirPeriode(QDate(2026, 12, 1), QDate(2026, 12, 18));
    // The first load's exchange request is out, and slow.
    ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/api_operations_change.php").size() > avant; }));
    // Changed only once the first request has reached the server, which therefore keeps the slow
    // answer of 111; the next load gets 222 at once.
    serveur().forcer("/zolt/mob/api_operations_change.php", totaux("222", 0));
    attendre(e->choisirPeriode(QDate(2026, 12, 2), QDate(2026, 12, 18)));
    EXPECT_DOUBLE_EQ(e->chRecu().valeur("USD"), 222);
    // Waits for the slow answer to come in. Without this the next check would pass before the late
    // 111 had any chance to overwrite the 222.
    attendre(std::move(premiere));
    EXPECT_DOUBLE_EQ(e->chRecu().valeur("USD"), 222);
    // The outdated load must not leave the home marked as loading either.
    EXPECT_FALSE(e->chargementSyntheses());
}
}
