// The received mobile-money transactions: the conversions, the payments the gateway holds listed
// with their totals, the filters (applied on "Appliquer" only), the branch choice, overlapping
// and failed loads, the cards and table widths, and the PDF report of what is shown.
#include "mobile_money/transaction_mobile_money.h"
#include "components/feuille_bas.h"
#include "components/liste_adaptative.h"
#include "impression/lire_pdf.h"
#include "outils_agent.h"
#include "outils_impression.h"
#include "plateforme/dossiers.h"
#include "scripts_appercu_ventes.h"
#include "services/api_http.h"
#include "services/passerelle_mobile_money.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// The route name is shared by listes(), which picks out the recorded posts to it, and by the tests
// that replace its "list" answer, so both watch the same request.
const QString scriptTransactions = "/zolt/mob/api_transactions_mobile_money.php";

// Payments enter through the demo gateway with payer(), and ouvrir() then opens the screen, which
// loads its first list by itself; what that list should show must therefore be paid before.
// listes().size() serves as the count of loads: a step that reloads raises it by one, and a step
// that must not leaves it unchanged. repondreListe() replaces the server's answer when a test
// needs rows or totals of its own.
class TransactionsMM : public AgentTest {
protected:
    // One check before confirmation is what lets payer() read "0" from a single status request.
    void SetUp() override
    {
        AgentTest::SetUp();
        demo::definirVerificationsAvantConfirmation(serveur(), 1);
    }
    // A payment asked through the gateway at that time; confirmed by one status check when paid.
    void payer(const QString& client, double montant, const QString& devise, const QString& mode, const QDateTime& quand, bool paye, const QString& idsuc = "S1")
    {
        // The branch travels through the preference, not through the request structure, so it has
        // to be set before the body is built.
        prefs().setString("idsuc", idsuc);
        DemandePaiementMobile d;
        d.mode = mode;
        d.client = client;
        d.numero = "0990000001";
        d.montant = montant;
        d.devise = devise;
        // The total equals the amount, so the totals expected in the tests are plain sums of the
        // amounts passed in.
        d.montantTotal = montant;
        // The time given to the body dates the payment, which lets a test place one in another
        // month than the current one.
        const ReponseApi r = attendre(ApiHttp::instance().postJson("/qirma/mob/process_payment_tarvixpos.php", PasserelleMobileMoney::corpsDemande(d, quand)));
        const QString id = r.json.value("TransactionID").toString();
        ASSERT_FALSE(id.isEmpty()) << r.corps.toStdString();
        if (paye) {
            // An unpaid payment skips this check and stays unconfirmed; the list then gives it the
            // code "2".
            ASSERT_EQ(attendre(PasserelleMobileMoney::etatReference(id)), "0");
        }
        // Back to S1, so that the next payment and the screen start from the usual branch whatever
        // branch this payment used.
        prefs().setString("idsuc", "S1");
    }
    TransactionMobileMoneyScreen* ouvrir(int largeur = 1366) { return ouvrirEcran<TransactionMobileMoneyScreen>(largeur); }
    QList<demo::Requete> listes() { return postes(scriptTransactions, "list"); }
    // Keeps the order of the screen's rows, so comparing the result checks the sorting as well as
    // the selection.
    static QStringList clients(const TransactionMobileMoneyScreen* e)
    {
        QStringList r;
        for (const auto& t : e->transactions()) r << t.value("entreprise").toString();
        return r;
    }
    // A list answer of our own: rows and totals as given.
    void repondreListe(const QJsonArray& data, const QJsonArray& totaux, int delaiMs = 0)
    {
        // The handler runs after this helper has returned, so the arrays are captured by copy. The
        // filters of the request are ignored: each list request gets the same rows until the route
        // is replaced again.
        serveur().routeAction(scriptTransactions, "list", [data, totaux, delaiMs](const demo::Requete&, demo::ServeurDemo&) {
            demo::Reponse r = demo::Reponse::json(QJsonObject{{"status", "success"}, {"data", data}, {"totaux", totaux}});
            r.delaiMs = delaiMs;
            return r;
        });
    }
};

// The conversions are static, so they are checked without opening a screen or touching the server.
TEST_F(TransactionsMM, ConversionsStatusesAndPresets)
{
    using T = TransactionMobileMoneyScreen;
    // Read from the locale instead of written out, because the French group separator is one of
    // several kinds of space depending on the locale data.
    const QString e = QLocale(QLocale::French).groupSeparator();
    EXPECT_EQ(T::_fmt(T::_d("1500.5")), "1" + e + "500,5");
    EXPECT_EQ(T::_fmt(2000), "2" + e + "000");
    // At most two decimals, rounded, and no trailing zeros: 12.345 gives "12,35", 1500.5 keeps one
    // decimal and 2000 has none.
    EXPECT_EQ(T::_fmt(12.345), "12,35");
    EXPECT_EQ(T::_fmt(T::_d("abc")), "0");
    EXPECT_DOUBLE_EQ(T::_d(QVariant()), 0);
    EXPECT_DOUBLE_EQ(T::_d(7), 7);
    EXPECT_EQ(T::_dt("2025-03-07 09:05:00"), "07/03/2025 09:05:00");
    EXPECT_EQ(T::_dt("2025-03-07T09:05:00"), "07/03/2025 09:05:00");
    // A date that cannot be read is shown as received, so the information is not lost; only a null
    // one gives an empty text.
    EXPECT_EQ(T::_dt("hier soir"), "hier soir");
    EXPECT_EQ(T::_dt(QVariant()), "");
    EXPECT_EQ(T::_s(QVariant(), "Client"), "Client");
    // The default replaces a null value only; an empty text is a value and stays empty.
    EXPECT_EQ(T::_s("", "Client"), "");
    // Among these codes none counts as paid: an empty or missing one is labelled and coloured as a
    // failure, just like "1", whether it comes as text or as a number.
    for (const QVariant& code : {QVariant("1"), QVariant("2"), QVariant(""), QVariant(), QVariant(1)}) {
        EXPECT_EQ(T::_statutLabel(code), QString::fromUtf8("Échoué")) << code.toString().toStdString();
        EXPECT_EQ(T::_statutColor(code), T::_statutColor("1"));
    }
    EXPECT_EQ(T::_statutLabel("0"), QString::fromUtf8("Payé"));
    EXPECT_NE(T::_statutColor("0"), T::_statutColor("1"));
    // The network wins when it is filled in; an empty one falls back to the payment mode.
    EXPECT_EQ(T::reseauDe({{"reseau", ""}, {"modePaiement", "Orange Money"}}), "Orange Money");
    EXPECT_EQ(T::reseauDe({{"reseau", "MPESA"}, {"modePaiement", "Orange Money"}}), "MPESA");
    struct Cas {
        QString cle;
        QDate jour, debut, fin;
    };
    // A preset ends on the day given, not at the end of the period: "mois" on 18 December gives 1
    // to 18 December. Weeks start on Monday, so Sunday the 20th goes back to the 14th while Monday
    // the 14th is a range of one day.
    const QList<Cas> cas{{"semaine", QDate(2026, 12, 14), QDate(2026, 12, 14), QDate(2026, 12, 14)},   // a Monday
                         {"semaine", QDate(2026, 12, 20), QDate(2026, 12, 14), QDate(2026, 12, 20)},   // a Sunday
                         {"annee", QDate(2027, 1, 1), QDate(2027, 1, 1), QDate(2027, 1, 1)},
                         {"jour", QDate(2026, 12, 18), QDate(2026, 12, 18), QDate(2026, 12, 18)},
                         {"mois", QDate(2026, 12, 18), QDate(2026, 12, 1), QDate(2026, 12, 18)}};
    for (const auto& c : cas) {
        const auto p = T::preset(c.cle, c.jour);
        EXPECT_EQ(p.first, c.debut) << c.cle.toStdString();
        EXPECT_EQ(p.second, c.fin) << c.cle.toStdString();
    }
}

// Two of the five payments must drop out: Cito is unconfirmed and Dodo falls on 30 November, the
// day before the period. Autre belongs to S2 but stays, since no branch is chosen at first. FC is
// then 1500.5 + 5 = 1505.5, and USD is 20 without Cito's 30.
TEST_F(TransactionsMM, FreshScreenListsThisMonthsPaidPaymentsWithTheirTotals)
{
    payer("Awa", 1500.5, "FC", "MPESA", QDateTime(QDate(2026, 12, 1), QTime(8, 0)), true);
    payer("Bola", 20, "USD", "Orange Money", QDateTime(QDate(2026, 12, 18), QTime(9, 5)), true);
    payer("Cito", 30, "USD", "MPESA", QDateTime(QDate(2026, 12, 17), QTime(9, 0)), false);
    payer("Dodo", 99, "FC", "MPESA", QDateTime(QDate(2026, 11, 30), QTime(23, 0)), true);
    payer("Autre", 5, "FC", "MPESA", QDateTime(QDate(2026, 12, 2), QTime(9, 0)), true, "S2");
    auto* e = ouvrir();
    const auto l = listes();
    // Opening the screen sends one list request, not one for each filter it initialises.
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].champ("code"), "0");
    // An empty field means no restriction: all branches here, all currencies on the next line.
    EXPECT_EQ(l[0].champ("id_suc"), "");
    EXPECT_EQ(l[0].champ("devise"), "");
    EXPECT_EQ(l[0].champ("idm"), "M1");
    EXPECT_EQ(l[0].champ("date_debut"), "2026-12-01");
    EXPECT_EQ(l[0].champ("date_fin"), "2026-12-18");
    // The payment recorded last comes first, whatever its date: Autre, of 2 December, stands above
    // Bola, of the 18th.
    EXPECT_EQ(clients(e), QStringList({"Autre", "Bola", "Awa"}));
    EXPECT_EQ(e->devises(), QStringList({"FC", "USD"}));
    EXPECT_DOUBLE_EQ(e->totaux().value("FC"), 1505.5);
    EXPECT_DOUBLE_EQ(e->totaux().value("USD"), 20);
    EXPECT_EQ(trouver<QLabel>(e, "nombreTransactions")->text(), "3 transaction(s)");
    EXPECT_EQ(trouver<QLabel>(e, "resumeFiltres")->text(), QString::fromUtf8("Payé • 01/12/26–18/12/26"));
    EXPECT_EQ(trouver<QLabel>(e, "libelleSuccursale")->text(), "Toutes les succursales");
    QStringList pilules;
    for (auto* p : e->findChildren<QLabel*>("totalDevise")) pilules << lisibleAgent(p->text());
    EXPECT_EQ(pilules, QStringList({"1 505,5 FC", "20 USD"}));
    // Wide: the table; its Orange Money payment shows the mode in the network's place.
    EXPECT_TRUE(e->liste()->enTable());
    // The cells are searched as one joined text, so the checks do not depend on the position of a
    // column.
    const QString table = [&] {
        QStringList t;
        for (auto* l : e->liste()->vueTable()->findChildren<QLabel*>()) t << l->text();
        return t.join('|');
    }();
    for (const char* attendu : {"Date & heure", "N° Transaction", "18/12/2026 09:05:00", "Orange Money", "Payé"})
        EXPECT_TRUE(table.contains(QString::fromUtf8(attendu))) << attendu;
    // The capture is for the eye and no check rests on it. It goes to the ZOLT_CAPTURES folder
    // when that is set, otherwise to the test's own folder.
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("transactions_mm_1366.png"));
}

TEST_F(TransactionsMM, CardsBelowEightHundredTwentyPixelsTableFromIt)
{
    payer("Awa", 1500, "FC", "MPESA", QDateTime(QDate(2026, 12, 3), QTime(8, 0)), true);
    // The two widths sit on either side of the limit: 819 still gives cards, 820 already gives the
    // table.
    for (const auto& [largeur, table] : QList<QPair<int, bool>>{{819, false}, {820, true}}) {
        auto* e = ouvrir(largeur);
        EXPECT_EQ(e->liste()->enTable(), table) << largeur;
        f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(QString("transactions_mm_%1.png").arg(largeur)));
        if (!table) {
            auto* carte = e->liste()->vueCartes()->findChild<QWidget*>("carteTransaction");
            ASSERT_NE(carte, nullptr);
            EXPECT_EQ(trouver<QLabel>(carte, "clientTransaction")->text(), "Awa");
            EXPECT_EQ(lisibleAgent(trouver<QLabel>(carte, "montantTransaction")->text()), "1 500 FC");
            EXPECT_EQ(trouver<QLabel>(carte, "texteStatut")->text(), QString::fromUtf8("Payé"));
            EXPECT_TRUE(trouver<QLabel>(carte, "numeroTransaction")->text().startsWith(QString::fromUtf8("N° TX")));
        }
        // The window of this width goes away before the next one is opened.
        f.reset();
    }
}

// Each payment fails one filter or none: Awa is paid this month, Bola is unconfirmed, Cito was
// paid in June. The default filters therefore leave Awa alone, and the wider ones must bring in
// the two others.
TEST_F(TransactionsMM, FiltersChangeNothingUntilAppliedAndResetGoesBack)
{
    payer("Awa", 10, "FC", "MPESA", QDateTime(QDate(2026, 12, 3), QTime(8, 0)), true);
    payer("Bola", 20, "USD", "MPESA", QDateTime(QDate(2026, 12, 4), QTime(8, 0)), false);
    payer("Cito", 30, "USD", "MPESA", QDateTime(QDate(2026, 6, 4), QTime(8, 0)), true);
    auto* e = ouvrir();
    ASSERT_EQ(clients(e), QStringList({"Awa"}));
    // Dismissed: nothing changes and nothing is asked.
    entreeMenu(e, "boutonMenu", "Filtrer");
    FeuilleBas* feuille = e->feuilleFiltre();
    ASSERT_NE(feuille, nullptr);
    choisir(feuille, "choixStatut", "Tous");
    cliquer(feuille, "presetAnnee");
    feuille->fermer();
    // Leaves time for a request sent by mistake to show up; without the wait, the count below
    // could be read too early.
    patienter(50);
    EXPECT_EQ(listes().size(), 1);
    EXPECT_EQ(e->filtres().statut, "0");
    EXPECT_EQ(e->filtres().debut, QDate(2026, 12, 1));

    // A first day after the last moves the last to it.
    e->_openFilterSheet();
    // Reopening gives a new sheet, so the pointer to the dismissed one must not be used again.
    feuille = e->feuilleFiltre();
    // The last day picked, 20 November, is before the first day, 1 December. The first day is
    // brought back to it, and both buttons end up with the same date instead of a reversed range.
    cliquer(feuille, "dateFin");
    choisirJourCalendrier(QDate(2026, 11, 20));
    EXPECT_TRUE(attendreQue([&] { return trouver<QPushButton>(feuille, "dateDebut")->text().endsWith("20/11/2026"); }));
    EXPECT_TRUE(trouver<QPushButton>(feuille, "dateFin")->text().endsWith("20/11/2026"));
    // The preset replaces both dates just picked: the request below carries 1 January to 18
    // December.
    cliquer(feuille, "presetAnnee");
    choisir(feuille, "choixStatut", "Tous");
    choisir(feuille, "choixDevise", "USD");
    f->fenetre->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("transactions_filtre_1366.png"));
    EXPECT_EQ(listes().size(), 1);
    cliquer(feuille, "boutonAppliquer");
    // The request is counted before its answer is shown, so the end of the loading is awaited too;
    // otherwise the rows read below could still be the old ones.
    ASSERT_TRUE(attendreQue([&] { return listes().size() == 2 && !e->chargement(); }));
    const demo::Requete r = listes().last();
    EXPECT_EQ(r.champ("code"), "");
    EXPECT_EQ(r.champ("devise"), "USD");
    EXPECT_EQ(r.champ("date_debut"), "2026-01-01");
    EXPECT_EQ(r.champ("date_fin"), "2026-12-18");
    // Awa is left out by the currency. Cito comes first although June is earlier, because it was
    // recorded after Bola.
    EXPECT_EQ(clients(e), QStringList({"Cito", "Bola"}));
    EXPECT_EQ(trouver<QLabel>(e, "resumeFiltres")->text(), QString::fromUtf8("Tous statuts • 01/01/26–18/12/26"));
    // The unconfirmed payment reads as failed.
    EXPECT_EQ(e->transactions().last().value("code").toString(), "2");

    e->_openFilterSheet();
    // Resetting reloads at once, without "Appliquer", and restores the period too: Cito's payment
    // of June is gone again.
    cliquer(e->feuilleFiltre(), "boutonReinitialiserFiltres");
    ASSERT_TRUE(attendreQue([&] { return listes().size() == 3 && !e->chargement(); }));
    EXPECT_EQ(listes().last().champ("code"), "0");
    EXPECT_EQ(listes().last().champ("devise"), "");
    EXPECT_EQ(clients(e), QStringList({"Awa"}));
}

TEST_F(TransactionsMM, BranchChoiceNarrowsAndNamesTheList)
{
    payer("Awa", 10, "FC", "MPESA", QDateTime(QDate(2026, 12, 3), QTime(8, 0)), true, "S1");
    payer("Bola", 20, "FC", "MPESA", QDateTime(QDate(2026, 12, 4), QTime(8, 0)), true, "S2");
    // The three branches cover the forms the screen accepts: "id_suc" with "nom_succursal", "id"
    // with "succursal", and an identifier alone, which is listed as "Sans nom".
    serveur().forcer("/zolt/mob/api_liste_succursale.php",
                     demo::Reponse::json(QJsonObject{{"status", "success"},
                                                     {"data", QJsonArray{QJsonObject{{"id_suc", "S1"}, {"nom_succursal", "Gombe"}},
                                                                         QJsonObject{{"id", "S2"}, {"succursal", "Limete"}}, QJsonObject{{"id_suc", "S3"}}}}}));
    auto* e = ouvrir();
    ASSERT_EQ(clients(e), QStringList({"Bola", "Awa"}));
    // Dismissing the sheet changes nothing.
    e->_chooseSuccursale();
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleSuccursales") != nullptr; }));
    auto* liste = trouver<QListWidget>(f->superpose("feuilleSuccursales"), "listeSuccursales");
    QStringList lignes;
    for (int i = 0; i < liste->count(); ++i) lignes << liste->item(i)->text();
    // The empty second row stands between the choice of all branches and the branches themselves,
    // so a row's index is not its branch's index.
    EXPECT_EQ(lignes, QStringList({"Toutes les succursales", "", "Gombe\nID: S1", "Limete\nID: S2", "Sans nom\nID: S3"}));
    static_cast<FeuilleBas*>(f->superpose("feuilleSuccursales"))->fermer();
    patienter(50);
    EXPECT_EQ(listes().size(), 1);

    e->_chooseSuccursale();
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleSuccursales") != nullptr; }));
    // Unlike the filter sheet, touching a branch applies it and reloads immediately.
    toucherLigne(trouver<QListWidget>(f->superpose("feuilleSuccursales"), "listeSuccursales"), "Limete");
    ASSERT_TRUE(attendreQue([&] { return listes().size() == 2 && !e->chargement(); }));
    // S2 came under the key "id" in the branch list, and still reaches the request as "id_suc".
    EXPECT_EQ(listes().last().champ("id_suc"), "S2");
    EXPECT_EQ(clients(e), QStringList({"Bola"}));
    EXPECT_EQ(trouver<QLabel>(e, "libelleSuccursale")->text(), "Limete");

    // A failing branch list says so and still offers all branches.
    serveur().forcer("/zolt/mob/api_liste_succursale.php", demo::Reponse::brut("Fatal error", "text/html"));
    e->_chooseSuccursale();
    ASSERT_TRUE(attendreQue([&] { return f->superpose("feuilleSuccursales") != nullptr; }));
    EXPECT_TRUE(f->messages().join('|').startsWith(QString::fromUtf8("Erreur chargement succursales : "))) << f->messages().join('|').toStdString();
    // S2 is still the chosen branch at this point, so this row is the way back to the full list
    // even when the branches cannot be read.
    toucherLigne(trouver<QListWidget>(f->superpose("feuilleSuccursales"), "listeSuccursales"), "Toutes les succursales");
    ASSERT_TRUE(attendreQue([&] { return listes().size() == 3 && !e->chargement(); }));
    EXPECT_EQ(listes().last().champ("id_suc"), "");
    EXPECT_EQ(trouver<QLabel>(e, "libelleSuccursale")->text(), "Toutes les succursales");
}

TEST_F(TransactionsMM, TheLoadStartedLastIsShownAndAFailedLoadKeepsTheRows)
{
    auto* e = ouvrir();
    // The paid list answers late, the one for every status at once: the later request wins.
    serveur().routeAction(scriptTransactions, "list", [](const demo::Requete& r, demo::ServeurDemo&) {
        // The status code tells the two requests apart: "0" is the default filter, and "Tous"
        // sends an empty code. Each answer thus carries its own name and total, which shows whose
        // data ended up on the screen.
        const bool lent = r.champ("code") == "0";
        demo::Reponse rep = demo::Reponse::json(QJsonObject{
                {"status", "success"},
                {"data", QJsonArray{QJsonObject{{"entreprise", lent ? "Ancienne" : "Récente"}, {"code", "0"}, {"montant", "5"}, {"devise", "FC"}}}},
                {"totaux", QJsonArray{QJsonObject{{"devise", "FC"}, {"total", lent ? 1 : 2}}, QJsonObject{{"total", "7.5"}}}}});
        rep.delaiMs = lent ? 600 : 0;
        return rep;
    });
    // This request is answered after 600 ms; the one sent by "Appliquer" below overtakes it.
    e->_load();
    e->_openFilterSheet();
    choisir(e->feuilleFiltre(), "choixStatut", "Tous");
    cliquer(e->feuilleFiltre(), "boutonAppliquer");
    ASSERT_TRUE(attendreQue([&] { return !e->chargement(); }));
    // Longer than the 600 ms of the slow answer, so that it has arrived by the time the rows are
    // checked. Without this wait the test would pass before the old answer had a chance to
    // overwrite the new one.
    patienter(900);
    EXPECT_EQ(clients(e), QStringList({QString::fromUtf8("Récente")}));
    EXPECT_DOUBLE_EQ(e->totaux().value("FC"), 2);
    // The second total came without a currency and as text: it is counted under USD and read as a
    // number.
    EXPECT_DOUBLE_EQ(e->totaux().value("USD"), 7.5);
    EXPECT_FALSE(e->chargement());

    serveur().routeAction(scriptTransactions, "list",
                          [](const demo::Requete&, demo::ServeurDemo&) { return demo::Reponse::erreur(QString::fromUtf8("Base indisponible")); });
    e->_load();
    // The message carries the server's own reason, and the rows below are still those of the last
    // load that succeeded.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche(QString::fromUtf8("Erreur de chargement : Base indisponible")); }));
    EXPECT_EQ(clients(e), QStringList({QString::fromUtf8("Récente")}));
    EXPECT_FALSE(e->chargement());
    // A list that is not a list of objects is refused the same way.
    repondreListe(QJsonArray{QString("x")}, {});
    e->_load();
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && f->messages().join('|').contains("transaction illisible"); }));
    EXPECT_EQ(clients(e), QStringList({QString::fromUtf8("Récente")}));
}

TEST_F(TransactionsMM, EmptyListSaysSoAndHasNoReport)
{
    auto* e = ouvrir();
    EXPECT_TRUE(e->transactions().isEmpty());
    EXPECT_EQ(trouver<QLabel>(e, "texteVide")->text(), "Aucune transaction sur cette période");
    EXPECT_TRUE(trouver<QLabel>(e, "texteVide")->isVisible());
    EXPECT_FALSE(trouver<QWidget>(e, "totauxDevises")->isVisible());
    // The report stops at the empty list: a message, and no dialog for a file without rows.
    e->_openReport();
    EXPECT_TRUE(f->aAffiche(QString::fromUtf8("Aucune donnée à exporter sur cette période.")));
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
}

TEST_F(TransactionsMM, ReportHoldsTheRowsFiltersAndTotalsShown)
{
    prefs().setString("entreprise", "Kin Change");
    prefs().setString("adresse", "Av. du Commerce 12");
    QJsonArray data;
    // Days run from 01 to 18, inside the period shown. Row 0 has an amount given as text and no
    // network, so its mode must appear; row 1 carries a failure code. Even rows are in FC: 1500.5
    // + 22 × 10 = 1720.5. The 22 odd rows are in USD and make 220, so the totals sent agree with
    // the rows.
    for (int i = 0; i < 45; ++i)
        data.append(QJsonObject{{"sys", QString("2026-12-%1 09:05:00").arg(1 + i % 18, 2, 10, QChar('0'))},
                                {"entreprise", QString("Client %1").arg(i + 1)},
                                {"libelle", "Facture"},
                                {"telephone", "0990"},
                                {"reseau", i == 0 ? "" : "MPESA"},
                                {"modePaiement", "Orange Money"},
                                {"montant", i == 0 ? QJsonValue("1500.5") : QJsonValue(10)},
                                {"devise", i % 2 ? "USD" : "FC"},
                                {"code", i == 1 ? "1" : "0"}});
    // USD is sent first on purpose of the order check at the end: the report puts FC before it.
    repondreListe(data, QJsonArray{QJsonObject{{"devise", "USD"}, {"total", 220}}, QJsonObject{{"devise", "FC"}, {"total", "1720.5"}}});
    auto* e = ouvrir();
    ASSERT_EQ(e->transactions().size(), 45);
    const QByteArray pdf = e->_generatePdf();
    QFile apercu(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("rapport_transactions_mm.pdf"));
    if (apercu.open(QIODevice::WriteOnly)) apercu.write(pdf);
    const QSizeF page = taillePagePdf(pdf);
    // A4 in landscape, in points.
    EXPECT_NEAR(page.width(), 841.89, 1);
    EXPECT_NEAR(page.height(), 595.28, 1);
    const int pages = pagesPdf(pdf);
    // With a single page, the repeated header and the page numbers checked below would prove
    // nothing.
    ASSERT_GE(pages, 2);
    const QString t = lisibleAgent(pdftotext(pdf));
    for (const QString& attendu :
         {QString("Kin Change"), QString("TRANSACTIONS MOBILE MONEY"), QString("Adresse: Av. du Commerce 12"), QString("Agent: Mbuyi"),
          QString::fromUtf8("Période: 01/12/2026 → 18/12/2026"), QString("Succursale: Toutes"), QString::fromUtf8("Statut: Payé"),
          QString("Devise: Toutes"), QString("Transactions: 45"), QString::fromUtf8("1 01/12/2026 09:05:00 Client 1 Facture 0990 Orange Money 1 500,5 FC Payé"),
          QString::fromUtf8("2 02/12/2026 09:05:00 Client 2 Facture 0990 MPESA 10 USD Échoué"), QString("1 720,5 FC"), QString("220 USD"),
          QString::fromUtf8("ZOLT par Norvanta • Page 1/%1").arg(pages), QString("Page %1/%1").arg(pages)})
        EXPECT_TRUE(t.contains(attendu)) << attendu.toStdString() << "\n" << t.toStdString();
    // The company telephone is not set: its entry is left out. The header row is on every page.
    EXPECT_FALSE(t.contains(QString::fromUtf8("Tél:")));
    EXPECT_EQ(t.count("Date & heure"), pages);
    EXPECT_LT(t.indexOf("1 720,5 FC"), t.indexOf("220 USD"));

    // Saved: the copy in the report folder, shown in the viewer.
    entreeMenu(e, "boutonMenu", "Rapport PDF");
    // Declared outside the condition, which is tried repeatedly, so that the dialog it finds
    // remains available afterwards.
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueRapportGenere")) != nullptr; }));
    cliquer(d, "sauvegarder");
    // The name carries the date and time of the test's clock, 18 December 2026 at 10:00:00.
    const QString copie = Dossiers::norvanta() + "/transactionsMobileMoney_261218_100000.pdf";
    ASSERT_TRUE(attendreQue([&] { return QFile::exists(copie) && f->route() == "LirePDF"; }));
    QFile fichier(copie);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    EXPECT_TRUE(lisibleAgent(pdftotext(fichier.readAll())).contains("Transactions: 45"));
    // Only the report opened from the menu leaves a temporary file; the direct call to
    // _generatePdf() above left none there.
    const QStringList temporaires = QDir(Dossiers::temporaire()).entryList({"transactionsMobileMoney_*.pdf"});
    EXPECT_EQ(temporaires.size(), 1);
}

TEST_F(TransactionsMM, ReportWithoutTotalsAndWithAnUnwritableFolder)
{
    // The single row is worth 5 FC but the answer has no totals. The report then prints "Total 0":
    // it shows the server's totals and does not add up the rows.
    repondreListe(QJsonArray{QJsonObject{{"entreprise", "Awa"}, {"code", "1"}, {"montant", 5}, {"devise", "FC"}}}, QJsonArray());
    auto* e = ouvrir();
    e->_openFilterSheet();
    choisir(e->feuilleFiltre(), "choixStatut", QString::fromUtf8("Échoué"));
    cliquer(e->feuilleFiltre(), "boutonAppliquer");
    // The answer is the same under any filter, so the filter's own value is awaited to know that
    // the new status is in force before the report is made.
    ASSERT_TRUE(attendreQue([&] { return !e->chargement() && e->filtres().statut == "1"; }));
    const QString t = lisibleAgent(pdftotext(e->_generatePdf()));
    EXPECT_TRUE(t.contains("ZOLT TRANSACTIONS MOBILE MONEY")) << t.toStdString();
    EXPECT_TRUE(t.contains(QString::fromUtf8("Statut: Échoué"))) << t.toStdString();
    EXPECT_TRUE(t.contains("Total 0")) << t.toStdString();
    EXPECT_EQ(pagesPdf(e->_generatePdf()), 1);
    // A temporary folder that cannot be written (a file stands in its place): a red message, no dialog.
    QFile bouchon(dossier() + "/bouchon");
    ASSERT_TRUE(bouchon.open(QIODevice::WriteOnly));
    bouchon.close();
    // Kept so that the variable can be put back right after the call, before any check can end the
    // test with the folder still redirected.
    const QByteArray ancien = qgetenv("TMPDIR");
    qputenv("TMPDIR", bouchon.fileName().toUtf8());
    // The report is written within this call: the variable is restored on the next line, and the
    // message is expected without waiting.
    e->_openReport();
    qputenv("TMPDIR", ancien);
    EXPECT_TRUE(f->messages().join('|').startsWith("Erreur rapport : ")) << f->messages().join('|').toStdString();
    EXPECT_EQ(dialogue<QDialog>("DialogueRapportGenere"), nullptr);
}

TEST_F(TransactionsMM, ClosingTheScreenDuringALoadDropsItsAnswer)
{
    auto* e = ouvrir();
    // Set once the first load is over, so that only the load started below is delayed.
    repondreListe(QJsonArray{QJsonObject{{"entreprise", "Awa"}, {"code", "0"}}}, QJsonArray(), 300);
    e->_load();
    // Makes sure the answer is still pending when the screen is closed; otherwise the test would
    // not exercise that case.
    ASSERT_TRUE(e->chargement());
    f->nav->pop();
    // Twice the delay of the answer, so it arrives with the screen already gone; it must neither
    // reach it nor raise a message.
    patienter(600);
    EXPECT_TRUE(f->messages().isEmpty());
    f.reset();
    // Lets events still queued run after the window itself has been destroyed.
    patienter(50);
}
}
