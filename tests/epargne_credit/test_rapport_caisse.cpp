// The cash report: cash movements only, per currency with opening balances, labels, totals and
// running balances, locally and from the demo server, and its landscape A4 PDF.
#include "epargne_credit/rapport_caisse_epargne.h"
#include "epargne_credit/rapports_epargne.h"
#include "outils_epargne.h"
#include "outils_impression.h"
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {

// Tests seed the local database, run caisse_epargne::charger() on a filter, wait for it with
// attendre() and check the rows, currencies and totals it yields. Rows added through operation()
// also go to the demo server, so the same movements can be read locally or online; rows inserted
// straight through bdd() stay local. Seeded rows must carry merchant M1 and branch S1 and a
// December 2026 date to match filtres(). The last test goes through the screen instead and reads
// the PDF it leaves behind.
class RapportCaisse : public EpargneTest {
protected:
    void operation(const QString& op, double montant, const QString& devise, const QString& jour, const QString& type = "Epargne",
                   const QString& user = "caisse@coop.cd", const QString& statut = "0")
    {
        // The key comes from the counter (C1, C2 and so on), so each operation of a test has its
        // own.
        bdd().insert("operations", {{"iu_membre", "MB1"}, {"operation", op}, {"montant", montant}, {"devise", devise}, {"id_user", user}, {"type", type},
                                    {"date_operation", jour}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", statut}, {"mode_paiement", "Cash"},
                                    {"depose_par", "Mado"}, {"iu", QStringLiteral("C%1").arg(++_n)}});
        // The row is read back instead of being rebuilt, so the server gets the columns as the
        // database stored them, id included. The highest id is the row just inserted.
        demo::epargne::ajouterLigneEpargne(serveur(), "operations", bdd().rawQuery("SELECT * FROM operations ORDER BY id DESC LIMIT 1").value(0));
    }
    caisse_epargne::Filtres filtres(const QString& user = "Tous")
    {
        // The payment mode is not set here: the structure's own default applies, which the online
        // test sees sent as "Tous".
        caisse_epargne::Filtres f;
        f.idm = "M1";
        f.idsuc = "S1";
        f.debut = "2026-12-01";
        f.fin = "2026-12-31";
        f.utilisateur = user;
        f.secteur = "EPARGNE ET CREDIT";
        return f;
    }
    // The labels keep the order of the rows, so comparing the list checks the sequence as well as
    // the content.
    QStringList libelles(const caisse_epargne::Donnees& d)
    {
        QStringList l;
        for (const auto& r : d.lignes) l << r.value("libelle").toString();
        return l;
    }
    // Raised before use, and GoogleTest builds a new fixture for each test, so the keys start
    // again at C1.
    int _n = 0;
};

TEST_F(RapportCaisse, CashOnlyPerCurrencyWithRunningBalancesAndTotals)
{
    operation("depot", 100, "USD", "2026-12-01");
    operation("retrait", 40, "USD", "2026-12-02");
    operation("frais", 2, "USD", "2026-12-02");          // moves no cash: left out
    operation("Taux interet", 5, "USD", "2026-12-02");   // likewise
    operation("octroi", 10, "USD", "2026-12-03", "Credit");
    operation("remboursement", 4, "USD", "2026-12-31", "Credit");   // the end date is included
    operation("depot", 999, "USD", "2027-01-01");        // after the period
    operation("depot", 999, "USD", "2026-12-05", "Epargne", "caisse@coop.cd", "1");   // deleted
    const auto d = attendre(caisse_epargne::charger(filtres()));
    // FC is listed although no movement uses it.
    EXPECT_EQ(d.devises, (QStringList{"FC", "USD"}));
    EXPECT_EQ(libelles(d), (QStringList{"Dépôt Épargne", "Retrait Épargne", "Octroi de crédit", "Remboursement de crédit"}));
    EXPECT_EQ(d.totaux["FC"]["solde"], 0);
    // Entries are the deposit and the repayment, 100 + 4 = 104; exits are the withdrawal and the
    // credit granted, 40 + 10 = 50, which leaves 54.
    EXPECT_EQ(d.totaux["USD"]["entree"], 104);
    EXPECT_EQ(d.totaux["USD"]["sortie"], 50);
    EXPECT_EQ(d.totaux["USD"]["solde"], 54);
    // 100, then 100 - 40 = 60, 60 - 10 = 50 and 50 + 4 = 54: the balance on the last row equals
    // the currency's total.
    const QList<double> courants{100, 60, 50, 54};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(caisse_epargne::_calculateCurrentBalance(d.lignes, i, "USD", d.soldesInitiaux), courants[i]) << i;
}

// Each row of the PDF carries its currency's balance after it, from the opening balance on.
TEST_F(RapportCaisse, ThePdfCarriesEachRowsRunningBalancePerCurrency)
{
    // This opening balance becomes the first of the five rows. FC then runs 1000, 1007 while USD
    // runs 100, 70, 320, each untouched by the other's rows.
    bdd().insert("solde_caisse", {{"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-12-01"}, {"status", "0"}, {"caisse", "caisse@coop.cd"},
                                  {"devise", "FC"}, {"montant", 1000}});
    operation("depot", 100, "USD", "2026-12-02");
    operation("depot", 7, "FC", "2026-12-03");
    operation("retrait", 30, "USD", "2026-12-04");
    operation("depot", 250, "USD", "2026-12-05");
    const auto d = attendre(caisse_epargne::charger(filtres()));
    // Fatal on purpose: the last loop indexes a list of five expected values by row, so a sixth
    // row would read past its end.
    ASSERT_EQ(d.lignes.size(), 5);
    // Each figure must stand between blanks or at an edge of the text, so 70,00 is not found
    // inside 170,00.
    const QString texte = pdftotext(caisse_epargne::pdf(filtres(), d, "Coop", "", "", "Tous"));
    // USD stands at 70 only on the withdrawal's row: no amount or total shows that figure.
    for (const char* solde : {"1 007,00", "70,00", "320,00"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\s)") + QRegularExpression::escape(QString::fromUtf8(solde)) + QStringLiteral("(\\s|$)"))
                        .match(texte)
                        .hasMatch())
            << solde << "\n" << texte.toStdString();
    // The balance can be asked for one currency at any row: the FC opening gives 0 USD, and the FC
    // deposit on the third row leaves USD at 100.
    for (int i = 0; i < d.lignes.size(); ++i)
        EXPECT_EQ(caisse_epargne::_calculateCurrentBalance(d.lignes, i, "USD", d.soldesInitiaux), (QList<double>{0, 100, 100, 70, 320}[i])) << i;
}

TEST_F(RapportCaisse, OpeningBalancesOfThePeriodComeFirstAndExpensesAreExits)
{
    // The two December balances add up to a single opening row, 50 + 50 = 100; the one of 30
    // November falls before the period and is not carried over.
    for (auto [jour, montant] : QList<QPair<QString, double>>{{"2026-12-01", 50}, {"2026-12-10", 50}, {"2026-11-30", 70}})
        bdd().insert("solde_caisse", {{"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", jour}, {"status", "0"}, {"caisse", "caisse@coop.cd"},
                                      {"mode_paiement", "Cash"}, {"devise", "FC"}, {"montant", montant}});
    bdd().insert("solde_caisse", {{"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-12-02"}, {"status", "0"}, {"devise", "EURO"}, {"montant", 20}});
    // The category ends up in the label, "Dépense - Loyer", and the beneficiary in the client
    // column.
    bdd().insert("depenses", {{"montant", 30}, {"devise", "FC"}, {"date_operation", "2026-12-03"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                              {"categorie", "Loyer"}, {"beneficiaire", "Bailleur"}});
    operation("depot", 5, "FC", "2026-12-02", "Cotisation");
    const auto d = attendre(caisse_epargne::charger(filtres()));
    EXPECT_EQ(d.devises, QStringList{"FC"});   // the EURO opening balance adds no currency
    EXPECT_EQ(libelles(d), (QStringList{"SOLDE INITIAL", "Dépôt", "Dépense - Loyer"}));
    // The opening amount sits under a key that ends with its currency.
    EXPECT_EQ(d.lignes[0].value("solde_initial_FC").toDouble(), 100);
    // 100 of opening balance + 5 deposited - 30 spent = 75.
    EXPECT_EQ(d.totaux["FC"]["solde"], 75);
    // Asked with contains(), because indexing a constant Qt map gives a default value for a
    // missing key and would not tell absence from zero.
    EXPECT_FALSE(d.totaux.contains("EURO"));
    EXPECT_EQ(d.lignes[2].value("client").toString(), "Bailleur");
}

TEST_F(RapportCaisse, LabelsFollowTheAccountTypeAndTheSector)
{
    struct Cas {
        const char *op, *type, *secteur, *libelle;
    };
    // Only the type "Epargne" changes with the sector: in "ONG" it reads "Cotisation". Deposits
    // and withdrawals of other types keep the bare word, and credit labels are the same in both
    // sectors. The short form "rembours" gives the label that "remboursement" gets in the first
    // test.
    for (const auto& c : QList<Cas>{{"depot", "Epargne", "EPARGNE ET CREDIT", "Dépôt Épargne"},
                                    {"depot", "Epargne", "ONG", "Dépôt Cotisation"},
                                    {"retrait", "Epargne", "ONG", "Retrait Cotisation"},
                                    {"depot", "Cotisation", "ONG", "Dépôt"},
                                    {"retrait", "Produit", "EPARGNE ET CREDIT", "Retrait"},
                                    {"octroi", "Credit", "ONG", "Octroi de crédit"},
                                    {"rembours", "Credit", "ONG", "Remboursement de crédit"}})
        EXPECT_EQ(caisse_epargne::_formatOperationLibelle(c.op, c.type, c.secteur), QString::fromUtf8(c.libelle)) << c.op << c.type << c.secteur;
    // Slash, blank, colon and backslash each become one underscore; accented letters, hyphens and
    // underscores stay.
    for (auto [entree, texte] : QList<QPair<QString, QString>>{{"Rapport Décembre/2026", "Rapport_Décembre_2026"}, {"a b:c\\d", "a_b_c_d"}, {"x-y_z", "x-y_z"}})
        EXPECT_EQ(caisse_epargne::nomFichierSur(entree), texte);
}

TEST_F(RapportCaisse, OneUserCountsTheirOperationsTheirExpensesByNameAndTheirOpeningBalances)
{
    // This row ties the email to the name. Both are needed, because operations and opening
    // balances hold the cashier's email while expenses hold the name in "user".
    bdd().insert("login", {{"nom", "Amani"}, {"email", "caisse@coop.cd"}, {"idm", "M1"}});
    operation("depot", 10, "FC", "2026-12-02");
    operation("depot", 7, "FC", "2026-12-02", "Epargne", "autre@coop.cd");
    bdd().insert("depenses", {{"montant", 3}, {"devise", "FC"}, {"date_operation", "2026-12-03"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                              {"user", "Amani"}, {"motif", "Eau"}});
    bdd().insert("depenses", {{"montant", 4}, {"devise", "FC"}, {"date_operation", "2026-12-03"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"},
                              {"user", "Autre"}, {"motif", "Gaz"}});
    bdd().insert("solde_caisse", {{"idm", "M1"}, {"id_suc", "S1"}, {"date_operation", "2026-12-01"}, {"status", "0"}, {"caisse", "autre@coop.cd"},
                                  {"devise", "FC"}, {"montant", 9}});
    const auto d = attendre(caisse_epargne::charger(filtres("caisse@coop.cd")));
    // No opening row appears, since the only balance belongs to the other cashier. An expense
    // without category takes its reason as label.
    EXPECT_EQ(libelles(d), (QStringList{"Dépôt Épargne", "Eau"}));
    // 10 deposited - 3 spent = 7. The other cashier's 7, 4 and 9 count only in the next check,
    // where everyone together comes to 19.
    EXPECT_EQ(d.totaux["FC"]["solde"], 7);
    EXPECT_EQ(attendre(caisse_epargne::charger(filtres())).totaux["FC"]["solde"], 10 + 7 - 3 - 4 + 9);
}

TEST_F(RapportCaisse, OnlineTheServerIsAskedOnceWithTheFiltersAndItsFeeRowsAreLeftOut)
{
    // Requests must be recorded before the load, or there would be nothing to count afterwards.
    serveur().garderRequetes(10);
    operation("depot", 100, "USD", "2026-12-01");
    operation("frais", 2, "USD", "2026-12-02");
    auto f = filtres();
    // This flag alone moves the load from the local database to the server; the other filters are
    // those of the local tests.
    f.enLigne = true;
    const auto d = attendre(caisse_epargne::charger(f));
    const auto req = serveur().requetesVers("/zolt/mob/api_epargne_credit_mobile.php");
    // Fatal because the next checks read the first request.
    ASSERT_EQ(req.size(), 1);
    EXPECT_EQ(req[0].champ("action"), "get_rapport_tresorerie");
    // "Tous" as user is sent as an empty id_user, whereas "Tous" as payment mode is sent as it
    // stands.
    EXPECT_EQ(req[0].champ("id_user"), "");
    EXPECT_EQ(req[0].champ("mode_paiement"), "Tous");
    EXPECT_EQ(d.devises, (QStringList{"FC", "USD"}));
    EXPECT_EQ(libelles(d), QStringList{"Dépôt Épargne"});
}

TEST_F(RapportCaisse, TheScreenNeedsDatesAndAUserAndWritesALandscapeReport)
{
    bdd().insert("login", {{"nom", "Amani"}, {"email", "caisse@coop.cd"}, {"idm", "M1"}});
    operation("depot", 1500, "FC", "2026-12-02");
    operation("depot", 100, "USD", "2026-12-03");
    Fenetre f(1366, 800);
    auto* e = new RapportCaisseScreenFinances;
    f.nav->push(e);
    // The user list must be loaded before an entry can be picked from it further down.
    ASSERT_TRUE(attendreQue([e] { return e->chargementFini(); }));
    e->setDateDebut(QDate(2026, 12, 1));
    e->setDateFin(QDate(2026, 12, 31));
    // Both dates are valid at this point, so the refusal comes from the user alone: none is
    // selected when the screen opens.
    cliquer(e, "genererRapport");
    EXPECT_TRUE(attendreQue([&] { return f.aAffiche("Veuillez sélectionner les dates et un utilisateur"); }));
    // A start after the end clears the end.
    e->setDateDebut(QDate(2027, 1, 5));
    EXPECT_TRUE(f.aAffiche("La date de fin ne peut pas être avant la date de début"));
    EXPECT_EQ(trouver<QLineEdit>(e, "dateFin")->text(), "");
    // The end has to be given again since it was just cleared. The start goes back first, so that
    // the new end does not fall before it.
    e->setDateDebut(QDate(2026, 12, 1));
    e->setDateFin(QDate(2026, 12, 31));
    auto* users = trouver<QComboBox>(e, "filtreUtilisateur");
    // findText() gives -1 for a text that is not in the list, which would leave no user selected
    // and have the report refused.
    users->setCurrentIndex(users->findText("Tous les utilisateurs"));
    cliquer(e, "genererRapport");
    // Generation goes on after the click returns, so the PDF is read only once enCours() has
    // dropped.
    ASSERT_TRUE(fermerOptions([e] { return !e->enCours(); }));
    const QByteArray pdf = e->dernierPdf();
    const QSizeF taille = taillePagePdf(pdf);
    // A4 in points with the long side across: 297 mm is 841.89 and 210 mm is 595.28.
    EXPECT_NEAR(taille.width(), 841.89, 1);
    EXPECT_NEAR(taille.height(), 595.28, 1);
    const QString texte = pdftotext(pdf);
    for (const char* attendu : {"Coop Lumière", "Rapport de Trésorerie", "Période: 2026-12-01 - 2026-12-31", "Caissier: Tous les utilisateurs", "Entrée FC",
                                "Solde USD", "TOTAUX", "1 500,00", "Dépôt Épargne"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << texte.toStdString();
    // With every mode included the heading has no payment line; it appears below once "Cash" is
    // chosen.
    EXPECT_FALSE(texte.contains("Mode de paiement : "));
    // One cashier: the heading names them.
    users->setCurrentIndex(users->findText("Amani"));
    auto* modes = trouver<QComboBox>(e, "filtreModePaiement");
    // On a combo box that is not editable, setCurrentText() can only select an existing entry, so
    // "Cash" is added first.
    modes->addItem("Cash");
    modes->setCurrentText("Cash");
    cliquer(e, "genererRapport");
    ASSERT_TRUE(fermerOptions([e] { return !e->enCours(); }));
    const QString second = pdftotext(e->dernierPdf());
    EXPECT_TRUE(second.contains("Caissier: Amani"));
    EXPECT_TRUE(second.contains("Mode de paiement : Cash"));
}
}
