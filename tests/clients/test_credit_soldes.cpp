/*
 * Checks what CreditService reads and derives from stored sales and tickets: unpaid invoices,
 * balances, cached customer totals and the one-time repairs. The first suite seeds rows through
 * the shared fixture, asks the service and expects the same figures in local and online mode,
 * except where the repairs leave the server's totals alone. A second suite covers rules that need
 * no mode: rate and pivot, number formats, totals set by hand, live tickets and ticket keys.
 */
#include "test_credit_outils.h"
#include "services/nombres.h"
#include <QSet>

using namespace zolt;
using namespace zolt::test;

namespace test_credit_soldes {

// Adds nothing to the fixture but a suite name of its own. The row helpers it inherits are public,
// which lets the case tables below call them through a reference.
class SoldesCredit : public CreditFixture {};

// An unpaid invoice as expected from the service, with `reste` in the pivot currency and `date` as
// the oldest dated line of the invoice.
struct Facture {
    QString numero;
    double reste;
    QString date;
};

// Each case is one customer of its own, with its lines and tickets, and the unpaid invoices
// expected, oldest first.
struct Cas {
    const char* nom;
    QString pivot;
    // Seeds the case's rows once the test is running. It is given the fixture and the customer's
    // name because the table is built before the names are chosen.
    std::function<void(SoldesCredit&, const QString&)> donnees;
    QList<Facture> attendues;
};

// The customers share one merchant and reuse numbers such as F1, so tickets must be matched on the
// customer as well as on the invoice; otherwise a payment from one case would lower the remainder
// in a later one.
TEST_P(SoldesCredit, UnpaidInvoicesAndBalancesFollowTheLinesAndTicketsInBothModes)
{
    const std::vector<Cas> cas = {
        {"dollars vers francs, code en minuscules", "FC",
         [](SoldesCredit& t, const QString& c) {
             // 10 USD at 2300 is 23000 FC, whatever the case of the code. A currency that is
             // neither of the two known here, "EURO", is taken at face value, so 500 stays 500.
             t.vente(c, "F1", 10, "2026-12-01", {{"devise", "USD"}});
             t.vente(c, "F2", 10, "2026-12-02", {{"devise", "usd"}});
             t.vente(c, "F3", 500, "2026-12-03", {{"devise", "EURO"}});
         },
         {{"F1", 23000, "2026-12-01"}, {"F2", 23000, "2026-12-02"}, {"F3", 500, "2026-12-03"}}},
        {"francs vers dollars", "USD",
         [](SoldesCredit& t, const QString& c) {
             // The rate divides in this direction: 4600 / 2300 = 2. A line with no currency counts
             // as already in the pivot, so 7 stays 7.
             t.vente(c, "F1", 4600, "2026-12-01", {{"devise", "FC"}});
             t.vente(c, "F2", 7, "2026-12-02", {{"devise", ""}});
         },
         {{"F1", 2, "2026-12-01"}, {"F2", 7, "2026-12-02"}}},
        {"taxe et remise, paiements vivants seulement", "FC",
         [](SoldesCredit& t, const QString& c) {
             // The line is worth 1000 + 160 - 60 = 1100. Off that come 300 and 0.1 USD = 230,
             // which leaves 570. The ticket with status "1" is ignored, while the one whose status
             // column is left out counts as live.
             t.vente(c, "F1", 1000, "2026-12-01", {{"tva", 160.0}, {"remise", 60.0}});
             t.ticket(c, "F1", 300);
             t.ticket(c, "F1", 200, {{"status", "1"}});
             t.ticket(c, "F1", 0.1, {{"devise", "USD"}, {"status", QVariant()}});
         },
         {{"F1", 1100 - 300 - 230, "2026-12-01"}}},
        {"seuil de 0,009", "FC",
         [](SoldesCredit& t, const QString& c) {
             // The limit itself is treated as paid: 0.009 is not listed, 0.0091 is.
             t.vente(c, "F1", 0.009);
             t.vente(c, "F2", 0.0091);
         },
         {{"F2", 0.0091, "2026-12-01"}}},
        {"date la plus ancienne des lignes, ordre des factures", "FC",
         [](SoldesCredit& t, const QString& c) {
             // F2 comes first although its number is higher, since its oldest line is from 1
             // March. Its line without a date must not win as the smallest text, or the invoice
             // would show an empty date.
             t.vente(c, "F1", 10, "2026-03-05");
             t.vente(c, "F1", 10, "2026-03-04");
             t.vente(c, "F2", 10, "");
             t.vente(c, "F2", 10, "2026-03-01");
         },
         {{"F2", 20, "2026-03-01"}, {"F1", 20, "2026-03-04"}}},
        {"facture soldée, ligne retirée, ligne annulée, autre marchand", "FC",
         [](SoldesCredit& t, const QString& c) {
             // F1 to F4 and the line without an invoice number each fail one condition and must
             // not appear. F5 passes because one of its lines is still on credit, and then its
             // settled line counts in the total as well: 40 + 60 = 100.
             t.vente(c, "F1", 100, "2026-12-01", {{"status", "0"}});
             t.vente(c, "F2", 100, "2026-12-01", {{"delete_time", "2026-12-05T10:00:00.000000"}});
             t.vente(c, "F3", 100, "2026-12-01", {{"status", "1"}});
             t.vente(c, "F4", 100, "2026-12-01", {{"idm", "M2"}});
             t.vente(c, "", 100, "2026-12-01");
             t.vente(c, "F5", 40, "2026-12-01", {{"status", "0"}});
             t.vente(c, "F5", 60, "2026-12-01");
         },
         {{"F5", 100, "2026-12-01"}}},
        {"facture entièrement payée", "FC",
         [](SoldesCredit& t, const QString& c) {
             t.vente(c, "F1", 100);
             t.ticket(c, "F1", 100);
         },
         {}},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString nom = QString("Client %1").arg(++n);
        // The pivot is set before the service is asked, since remainders are converted to it and
        // each invoice must report it as its currency.
        prefs().setString("devise", c.pivot);
        c.donnees(*this, nom);
        CreditService credit;
        const auto factures = attendre(credit.facturesNonSoldees(nom));
        ASSERT_EQ(factures.size(), c.attendues.size());
        double total = 0;
        for (int i = 0; i < factures.size(); ++i) {
            EXPECT_EQ(factures[i].value("facture").toString(), c.attendues[i].numero);
            EXPECT_NEAR(factures[i].value("reste").toDouble(), c.attendues[i].reste, 1e-9);
            // The total and the paid part are converted too, so their difference must equal the
            // remainder.
            EXPECT_NEAR(factures[i].value("total").toDouble() - factures[i].value("paye").toDouble(), c.attendues[i].reste, 1e-9);
            EXPECT_EQ(factures[i].value("date").toString(), c.attendues[i].date);
            EXPECT_EQ(factures[i].value("devise").toString(), c.pivot);
            total += c.attendues[i].reste;
        }
        EXPECT_NEAR(attendre(credit.soldeClient(nom)), total, 1e-9);
    }
}

// A sale is stored under a blank name on purpose, so an empty result comes from the check on the
// name and not from a lack of rows. Online, the request log must stay empty as well, which shows
// that the check is made before the server is called.
TEST_P(SoldesCredit, ABlankNameAsksNothing)
{
    vente("  ", "F1", 100);
    serveur().oublierRequetes();
    CreditService credit;
    EXPECT_TRUE(attendre(credit.facturesNonSoldees("   ")).isEmpty());
    attendre(credit.recalculerCacheClient("  "));
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_credit.php").isEmpty());
}

// Bruno's line is settled and Chloé's is removed, so Alice alone has credit. Her situation comes
// from the customer row, 300 / 100 / 200, and not from her one invoice of 100. An unknown customer
// gives zero and an empty currency, not an error.
TEST_P(SoldesCredit, CustomersWithCreditAndSituation)
{
    vente("Alice", "F1", 100);
    vente("Bruno", "F2", 100, "2026-12-01", {{"status", "0"}});
    vente("Chloé", "F3", 100, "2026-12-01", {{"delete_time", "2026-12-05T10:00:00"}});
    client("Alice", 300, 100, 200);
    CreditService credit;
    EXPECT_EQ(attendre(credit.clientsAvecCreditParFacture()), QSet<QString>{"Alice"});
    const auto s = attendre(credit.situationClient("Alice"));
    EXPECT_DOUBLE_EQ(s.value("montant").toDouble(), 300);
    EXPECT_DOUBLE_EQ(s.value("paye").toDouble(), 100);
    EXPECT_DOUBLE_EQ(s.value("restant").toDouble(), 200);
    EXPECT_EQ(s.value("devise").toString(), "FC");
    const auto z = attendre(credit.situationClient("Inconnu"));
    EXPECT_DOUBLE_EQ(z.value("restant").toDouble(), 0);
    EXPECT_EQ(z.value("devise").toString(), "");
}

// A cached remainder clearly above the invoices is a previous debt that the recalculation must not
// wipe out. An excess of 0.4 (1000 against 999.6) is treated as rounding and overwritten; an
// excess of 0.6 (1000.6 against 1000) leaves the row untouched. A cache below the invoices is
// brought up to them.
TEST_P(SoldesCredit, CacheRecalculationKeepsAPreviousDebt)
{
    struct Cas {
        const char* nom;
        double restantCache;
        double restes;
        bool ecrit;
    };
    const std::vector<Cas> cas = {
        {"écrit les restes des factures", 1000, 999.6, true},
        {"dette antérieure : inchangé", 1000.6, 1000, false},
        {"cache en retard", 10, 250, true},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString nom = QString("Client %1").arg(++n);
        // The line is 100 above the wanted remainder and the ticket pays those 100, so a rewritten
        // row shows `restes` + 100, 100 and `restes`. The starting 5000 and 7 match none of these,
        // so a row that was left alone can be told from one rewritten.
        vente(nom, "F" + QString::number(n), c.restes + 100);
        ticket(nom, "F" + QString::number(n), 100);
        const QString iu = client(nom, 5000, 7, c.restantCache);
        CreditService credit;
        attendre(credit.recalculerCacheClient(nom));
        const auto row = cache(iu);
        EXPECT_NEAR(row.value("montant_restant").toDouble(), c.ecrit ? c.restes : c.restantCache, 1e-9);
        EXPECT_NEAR(row.value("montant").toDouble(), c.ecrit ? c.restes + 100 : 5000, 1e-9);
        EXPECT_NEAR(row.value("montant_paye").toDouble(), c.ecrit ? 100 : 7, 1e-9);
        EXPECT_EQ(row.value("status_commande").toString(), "encours");
    }
}

// A settled line still belongs to its invoice and is listed; a removed one is not. Each row must
// bring its `id`, which the removal of an article later needs to name the line.
TEST_P(SoldesCredit, ArticlesOfAnInvoiceAreItsLiveLinesById)
{
    vente("Alice", "F1", 100, "2026-12-01", {{"barcode", "111"}, {"qte", 2.0}});
    vente("Alice", "F1", 50, "2026-12-01", {{"status", "0"}, {"barcode", "222"}});
    vente("Alice", "F1", 70, "2026-12-01", {{"status", "1"}, {"delete_time", "2026-12-03T08:00:00"}});
    vente("Alice", "F2", 10);
    CreditService credit;
    const auto a = attendre(credit.articlesFacture("F1"));
    ASSERT_EQ(a.size(), 2);
    EXPECT_DOUBLE_EQ(a[0].value("tot_pv").toDouble(), 100);
    EXPECT_DOUBLE_EQ(a[0].value("qte").toDouble(), 2);
    EXPECT_EQ(texteOuVide(a[0].value("barcode")), "111");
    EXPECT_EQ(texteOuVide(a[1].value("status")), "0");
    EXPECT_FALSE(texteOuVide(a[0].value("id")).isEmpty());
}

// Locally the totals are rebuilt from the invoice: 400 less two tickets of 5 gives 390. The date
// repair shortens the form with a "T" to the day and leaves the form with a space as it is.
TEST_P(SoldesCredit, OneTimeRepairsRunOncePerMerchant)
{
    vente("Alice", "F1", 400);
    const QString iu = client("Alice", 0, 0, 0);
    ticket("Alice", "F1", 5, {{"date_operation", "2026-03-04T10:20:00"}});
    const QString garde = ticket("Alice", "F1", 5, {{"date_operation", "2026-03-04 10:20:00"}});
    CreditService credit;
    attendre(credit.backfillSiNecessaire());
    EXPECT_EQ(prefs().texte("credit_backfill_v1"), "M1");
    // Online, the repair only marks itself done; the server keeps its own totals.
    EXPECT_DOUBLE_EQ(cache(iu).value("montant_restant").toDouble(), enLigne() ? 0 : 390);
    attendre(credit.normaliserDatesJournaliers());
    EXPECT_EQ(prefs().texte("journaliers_date_fix_v1"), "1");
    QStringList dates;
    for (const auto& t : tickets("Alice")) dates << texteOuVide(t.value("date_operation"));
    dates.sort();
    EXPECT_EQ(dates, (QStringList{"2026-03-04", "2026-03-04 10:20:00"}));
    EXPECT_EQ(texteOuVide(ligne("journaliers", garde).value("date_operation")), "2026-03-04 10:20:00");

    // A second run for the same merchant changes nothing; another merchant runs it again.
    vente("Alice", "F2", 100);
    // F2 would raise the remainder to 490 if the repair ran again, so 390 shows that it was
    // skipped. The backfill mark holds the merchant's key, which is why switching to M2 makes it
    // run and replaces the mark.
    serveur().oublierRequetes();
    attendre(credit.backfillSiNecessaire());
    attendre(credit.normaliserDatesJournaliers());
    EXPECT_DOUBLE_EQ(cache(iu).value("montant_restant").toDouble(), enLigne() ? 0 : 390);
    EXPECT_TRUE(serveur().requetesVers("/zolt/mob/api_credit.php").isEmpty());
    prefs().setString("idm", "M2");
    attendre(credit.backfillSiNecessaire());
    EXPECT_EQ(prefs().texte("credit_backfill_v1"), "M2");
}

INSTANTIATE_TEST_SUITE_P(Modes, SoldesCredit, ::testing::Bool(), nomMode);

// ---- Settings and numbers: one mode is enough.

class ReglagesCredit : public ZoltTest {};

TEST_F(ReglagesCredit, RateAndPivotFromThePreferences)
{
    // Text that isn't a plain number, a missing preference, 0 and 1 fall back to 2300. A decimal
    // comma isn't accepted here, so "2500,5" gives the default and not 2500.5.
    const std::vector<std::pair<std::optional<QString>, double>> taux = {
        {"1", 2300}, {"0", 2300}, {"mot", 2300}, {"2500,5", 2300}, {std::nullopt, 2300}, {"2500", 2500}, {"2750.5", 2750.5}};
    for (const auto& [texte, attendu] : taux) {
        SCOPED_TRACE(texte.value_or("absent").toStdString());
        if (texte) prefs().setString("taux", *texte);
        else prefs().remove("taux");
        EXPECT_DOUBLE_EQ(CreditService().tauxCourant(), attendu);
    }
    prefs().setString("devise", "");
    EXPECT_EQ(CreditService().pivotCourant(), "FC");
    prefs().setString("devise", "USD");
    prefs().setString("taux", "2000");
    // 5000 FC at 2000 is 2.5 USD, so the conversion follows the rate and pivot just stored, not
    // the defaults.
    EXPECT_DOUBLE_EQ(CreditService().convertirVersPivot("FC", 5000), 2.5);
}

TEST_F(ReglagesCredit, NumberRules)
{
    // Unlike the rate, this reading accepts a decimal comma and outer spaces. A space inside the
    // number makes it unreadable, and unreadable text gives 0, not the digits read so far.
    const std::vector<std::pair<QVariant, double>> lus = {
        {QVariant(12.5), 12.5}, {QVariant("12,5"), 12.5}, {QVariant(" 7 "), 7}, {QVariant("1 500"), 0},
        {QVariant("abc"), 0},   {QVariant(), 0},          {QVariant(qint64(3)), 3}};
    for (const auto& [v, d] : lus) EXPECT_DOUBLE_EQ(nombres::lireDecimal(v), d) << v.toString().toStdString();
    // Whole numbers keep one decimal and small ones are written out without an exponent, the form
    // in which amounts are sent to the server.
    const std::vector<std::pair<double, QString>> courts = {{2300, "2300.0"}, {2750.5, "2750.5"}, {0.1, "0.1"}, {1e-7, "0.0000001"}, {-3, "-3.0"}};
    for (const auto& [v, t] : courts) EXPECT_EQ(nombres::reelCourt(v), t);
    // Halves go towards plus infinity, so 2.5 gives 3 but -2.5 gives -2, not -3.
    const std::vector<std::pair<double, QString>> entiers = {{2.5, "3"}, {2.4, "2"}, {0.5, "1"}, {-2.5, "-2"}, {1234.5, "1235"}};
    for (const auto& [v, t] : entiers) EXPECT_EQ(nombres::entierArrondi(v), t);
}

// The total is rebuilt as debt plus paid, 1250.5 + 200 = 1450.5, so that setting a debt by hand
// never changes what was paid. A debt of 0.009 still counts as closed, the same limit as for
// unpaid invoices.
TEST_F(ReglagesCredit, DebtSetByHandKeepsWhatIsPaid)
{
    struct Cas {
        double dette, paye, montant;
        const char* statut;
    };
    for (const auto& c : std::vector<Cas>{{0, 200, 200, "clos"}, {1250.5, 200, 1450.5, "encours"}, {0.009, 0, 0.009, "clos"}}) {
        const auto t = CreditService::totauxAjustes(c.dette, c.paye);
        EXPECT_DOUBLE_EQ(t.montant, c.montant);
        EXPECT_DOUBLE_EQ(t.paye, c.paye);
        EXPECT_DOUBLE_EQ(t.restant, c.dette);
        EXPECT_EQ(t.statut, c.statut);
    }
}

// A settled credit invoice counts through its tickets: its lines count only without a live one.
TEST_F(ReglagesCredit, PaidLinesCountOnlyWithoutALiveTicket)
{
    // This fixture doesn't open the database by itself as the credit one does, so it must be done
    // before the first insert.
    ouvrirBase();
    const auto vente = [](const char* client, const char* facture) {
        bdd().insert("ventes", {{"client", client}, {"facture", facture}, {"status", "0"}, {"idm", "M1"}, {"tot_pv", 100.0}});
    };
    const auto ticket = [](const char* client, const char* facture, const char* statut) {
        bdd().insert("journaliers", {{"client", client}, {"facture", facture}, {"status", statut}, {"idm", "M1"}, {"montant", 100.0}});
    };
    vente("Alice", "F1");
    ticket("Alice", "F1", "0");
    vente("Alice", "F2");
    ticket("Alice", "F2", "1");
    vente("Alice", "F3");
    vente("Bruno", "F4");
    // Alice's live ticket bears the number of Bruno's invoice. It must not hide his line, since
    // customer and invoice are matched together. F2 counts because its ticket is cancelled, F3
    // because it has none, and F1 alone is left out.
    ticket("Alice", "F4", "0");
    QStringList comptees;
    for (const auto& l : bdd().rawQuery("SELECT facture FROM ventes v WHERE status = '0' AND " + CreditService::sqlSansTicketVivant() +
                                        " ORDER BY facture"))
        comptees << l.value("facture").toString();
    EXPECT_EQ(comptees, (QStringList{"F2", "F3", "F4"}));
    // The same rule applied to rows in memory. It looks at tickets alone, so the pair Alice and F4
    // is returned although no sale matches it.
    const auto vivants = CreditService::facturesAvecTicketVivant(bdd().rawQuery("SELECT client, facture, status FROM journaliers"));
    EXPECT_EQ(vivants, (QSet<QPair<QString, QString>>{{"Alice", "F1"}, {"Alice", "F4"}}));
}

// With the clock stopped, the time can't tell two keys apart, so the generator has to move forward
// by itself. Keys are compared as text, and their constant length of 15 keeps that order from
// breaking when a number gains a digit.
TEST_F(ReglagesCredit, TicketKeysStrictlyIncreaseUnderAStillClock)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    QString avant = CreditService::cleTicket();
    for (int i = 0; i < 50; ++i) {
        const QString k = CreditService::cleTicket();
        ASSERT_TRUE(k.startsWith("JCR"));
        ASSERT_EQ(k.size(), 15);
        ASSERT_GT(k, avant);
        avant = k;
    }
    Horloge::liberer();
}
}
