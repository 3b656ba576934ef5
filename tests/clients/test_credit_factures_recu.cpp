// The debt payment receipt: what it states, its roll width, its font sizes, its pages.
#include "clients/recu_dette.h"
#include "fixture.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "outils_impression.h"
#include <QRegularExpression>
#include <QVariantMap>
#include <gtest/gtest.h>

using namespace zolt;
using namespace zolt::test;

namespace test_credit_factures_recu {

// Receipts are built from fixed data and checked through the finished PDF: its text, page sizes,
// page count and word heights. An invoice row made here goes into the payment data from recu, then
// through construireRecuDette, and lignes turns the result into comparable text. Roll width and
// font sizes come from two process-wide singletons, so a test sets them before building and the
// fixture resets them afterwards. The last test skips the PDF and checks the per-currency sums
// directly.
QVariantMap rang(const QString& facture, double total, double paye, double reste, const QString& devise)
{
    return {{"facture", facture}, {"total", total}, {"paye", paye}, {"reste", reste}, {"devise", devise}, {"date", "2025-03-04"}};
}

// Everything but the invoices is constant. The 2300 FC payment is independent of the rows passed
// in, so a test can vary the debts without changing the payment lines.
DonneesRecuDette recu(QList<QVariantMap> factures)
{
    DonneesRecuDette d;
    d.entreprise = "Boutique Kasa";
    d.succursale = "Limete";
    d.agent = "Agent Un";
    d.client = "Kabila Jean";
    d.date = "04/03/2025 10:20";
    d.mode = "Cash";
    d.devise = "FC";
    d.montant = 2300;
    d.factures = std::move(factures);
    return d;
}

// The text's lines, blanks squeezed, empty ones dropped.
QStringList lignes(const QByteArray& pdf)
{
    QStringList r;
    for (QString l : pdftotext(pdf).split('\n')) {
        // Any Unicode space becomes a plain one, including no-break spaces between digit groups,
        // which is why the expected strings use ordinary spaces. A form feed at a page end is
        // whitespace too and disappears here.
        l = l.simplified();
        if (!l.isEmpty()) r << l;
    }
    return r;
}

class RecuDette : public ZoltTest {
protected:
    // Both settings outlive a test, so a width or font size left behind would change the
    // measurements of whichever test runs next.
    void TearDown() override
    {
        LargeurTicket::instance().reinitialiser();
        PoliceRecu::instance().reinitialiser();
        ZoltTest::TearDown();
    }
};

TEST_F(RecuDette, StatesThePaymentTheSituationPerCurrencyAndEachUnpaidInvoiceInOrder)
{
    // On an 80 mm roll every label keeps to one line.
    LargeurTicket::instance().setChoisie(LargeurTicket::entreeDe(80));
    // FC sums two rows: 1000 + 2500.5 = 3500.5 due, 400 paid, 600 + 2500.5 = 3100.5 left. USD has
    // its own block, with no conversion. The 2300 paid today appears only on its own line and is
    // not added to the 400.
    const QByteArray pdf = construireRecuDette(
        recu({rang("F1", 1000, 400, 600, "FC"), rang("F2", 2500.5, 0, 2500.5, "FC"), rang("(dette antérieure)", 50, 0, 50, "USD")}));
    // Fixed labels are expected without accents, while text from the data, such as the name of the
    // earlier debt, keeps them.
    const QStringList attendu{"Boutique Kasa",
                              "Limete",
                              "RECU DE PAIEMENT DE DETTE",
                              "Client : Kabila Jean",
                              "Date : 04/03/2025 10:20",
                              "Agent : Agent Un",
                              "Paye aujourd'hui : 2 300,00 FC",
                              "Mode : Cash",
                              "Situation par devise",
                              "Total du (FC) 3 500,50",
                              "Total paye (FC) 400,00",
                              "Reste (FC) 3 100,50",
                              "Total du (USD) 50,00",
                              "Total paye (USD) 0,00",
                              "Reste (USD) 50,00",
                              "Factures non soldees",
                              "No F1",
                              "T 1 000,00 P 400,00 R 600,00 FC",
                              "No F2",
                              "T 2 500,50 P 0,00 R 2 500,50 FC",
                              "No (dette antérieure)",
                              "T 50,00 P 0,00 R 50,00 USD",
                              "Merci"};
    // Comparing the whole list also catches an extra, missing or misplaced line.
    EXPECT_EQ(lignes(pdf), attendu);
    EXPECT_EQ(pagesPdf(pdf), 1);
}

TEST_F(RecuDette, ASettledDebtWithoutBranchHasNoCurrencyBlockAndSaysSo)
{
    DonneesRecuDette d = recu({});
    d.succursale.clear();
    const QStringList l = lignes(construireRecuDette(d));
    // With the branch cleared its line is left out altogether, so the title moves up to directly
    // below the company name.
    EXPECT_EQ(l.value(1), "RECU DE PAIEMENT DE DETTE");
    const int situation = int(l.indexOf("Situation par devise"));
    // indexOf gives -1 when the heading is absent, and the offsets below would then point at the
    // top of the receipt.
    ASSERT_GE(situation, 0);
    // Currency blocks are derived from the invoices, so an empty list leaves nothing between the
    // two headings.
    EXPECT_EQ(l.value(situation + 1), "Factures non soldees");
    EXPECT_EQ(l.value(situation + 2), "Aucune (dette soldee).");
}

TEST_F(RecuDette, IsAsWideAsTheChosenRollOr58MillimetresAndAsLongAsItsContent)
{
    // No roll is chosen here, so the default width applies: 58 mm x 72 / 25.4 = 164.41 points.
    const QByteArray court = construireRecuDette(recu({rang("F1", 10, 0, 10, "FC")}));
    // Page sizes are written in whole points.
    EXPECT_NEAR(taillePagePdf(court).width(), 164.41, 0.6);
    // Nineteen more invoices must add over 200 points, a little more than 10 points for each
    // two-line entry.
    const QByteArray long_ = construireRecuDette(recu(QList<QVariantMap>(20, rang("F1", 10, 0, 10, "FC"))));
    EXPECT_GT(taillePagePdf(long_).height(), taillePagePdf(court).height() + 200);

    const auto rouleau = LargeurTicket::entreeDe(80);
    ASSERT_TRUE(rouleau);
    LargeurTicket::instance().setChoisie(rouleau);
    // The page takes the roll's printable width, not the nominal 80 mm used to look it up.
    EXPECT_NEAR(taillePagePdf(construireRecuDette(recu({}))).width(), rouleau->imprimableMm * 72 / 25.4, 0.6);
}

TEST_F(RecuDette, ABodySizeOfTwiceTheDefaultDoublesTheNominalSizes)
{
    // Measures the first "Merci" on the receipt. A missing word yields 0, which the check before
    // the division rules out for the normal size.
    const auto hauteur = [](const QByteArray& pdf) { return hauteursMots(pdf).value("Merci").value(0); };
    const double normale = hauteur(construireRecuDette(recu({})));
    // The header size keeps its default, so the closing word must follow the body size for the
    // ratio to reach 2.
    PoliceRecu::instance().definir(PoliceRecu::enteteParDefaut, 2 * PoliceRecu::corpsParDefaut);
    const double double_ = hauteur(construireRecuDette(recu({})));
    ASSERT_GT(normale, 0);
    EXPECT_NEAR(double_ / normale, 2.0, 0.15);
}

TEST_F(RecuDette, AReceiptLongerThanAPdfPageMayBeGoesOnOverPagesOfThatHeight)
{
    const QByteArray pdf = construireRecuDette(recu(QList<QVariantMap>(1200, rang("F9", 10, 0, 10, "FC"))));
    const int pages = pagesPdf(pdf);
    ASSERT_GE(pages, 2);
    // Pages are numbered from 1, and a failure prints the number of the page that is too tall.
    for (int p = 1; p <= pages; ++p) EXPECT_LE(taillePagePdf(pdf, p).height(), hauteurMaxPagePdf + 0.5) << p;
    // An exact count shows that no invoice number is lost or repeated where one page ends and the
    // next begins.
    EXPECT_EQ(lignes(pdf).count("No F9"), 1200);
    EXPECT_EQ(lignes(pdf).last(), "Merci");
}

TEST(TotauxParDevise, SumsPerCurrencyInTheOrderTheyFirstAppearMissingAmountsCountingZero)
{
    // The third row returns to FC after USD and must join the first group: its missing total and
    // payment count as 0, giving 100, 40 and 60 + 5 = 65. The fourth has no currency and forms a
    // group with an empty name.
    const QList<TotauxDevise> t = totauxParDevise({rang("A", 100, 40, 60, "FC"), rang("B", 10, 0, 10, "USD"),
                                                   QVariantMap{{"facture", "C"}, {"reste", 5}, {"devise", "FC"}},
                                                   QVariantMap{{"facture", "D"}, {"total", 7}, {"reste", 7}}});
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0].devise, "FC");
    // Exact comparison is sound here because small whole numbers add without rounding in a double.
    EXPECT_EQ(t[0].sommes, (std::array<double, 3>{100, 40, 65}));
    EXPECT_EQ(t[1].devise, "USD");
    EXPECT_EQ(t[2].devise, "");
    EXPECT_EQ(t[2].sommes, (std::array<double, 3>{7, 0, 7}));
}
}
