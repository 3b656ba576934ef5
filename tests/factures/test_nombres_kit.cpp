// Number rules of the sales documents, and the PDF kit's tables, pages, boxes and columns.
#include "fixture.h"
#include "outils_impression.h"
#include "services/nombres.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

using namespace zolt;
using namespace zolt::test;

namespace {
// Makes formatted amounts comparable with texts typed with ordinary spaces: both the narrow and
// the regular no-break space become plain ones.
QString ascii(QString t) { return t.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' ')); }
}

// This reader refuses nothing: what it cannot read gives 0. The comma is a decimal mark, spaces
// inside the number are dropped and trailing text such as " FC" is ignored. With two points the
// first one is the decimal mark and the second is skipped, so "1.234.5" gives 1.2345.
TEST(Nombres, LenientAmountReading)
{
    const QList<QPair<QVariant, double>> cas{
        {QVariant(), 0},           {QVariant(12), 12},          {QVariant(2.5), 2.5},         {QString("1,5"), 1.5},
        {QString("12 500"), 12500}, {QString("1 500,75"), 1500.75}, {QString("1.234.5"), 1.2345}, {QString("abc"), 0},
        {QString(""), 0},          {QString(" -3,25 FC"), -3.25}, {QString("12\u202F500"), 12500},
    };
    for (const auto& [v, attendu] : cas) EXPECT_DOUBLE_EQ(nombres::lireMontant(v), attendu) << v.toString().toStdString();
}

TEST(Nombres, RateFallsBackBelowOneOrUnreadable)
{
    // The bound itself is excluded: "1" falls back to 2300 like unreadable text, while "1.01" is
    // kept as it is.
    for (const char* t : {"", "0", "1", "0.5", "abc"}) EXPECT_EQ(nombres::lireTaux(t), 2300) << t;
    EXPECT_EQ(nombres::lireTaux("2800"), 2800);
    EXPECT_EQ(nombres::lireTaux("1.01"), 1.01);
}

TEST(Nombres, AmountsCompareAtTheCurrencysCent)
{
    struct Cas {
        double a, b;
        const char* devise;
        int attendu;
    };
    const double restant = 0.30 - 0.10; // 0.19999999999999998 in binary
    // Differences under half the smallest unit count as equal: 0.004 USD equals 0 but 0.006 does
    // not, and in XAF, which has no cents, 1500.4 equals 1500 but 1500.6 does not. The pair 1e20
    // and 1e19 must still be ordered, although such amounts counted in cents would not fit a
    // 64-bit integer.
    const Cas cas[] = {
        {restant, 0.20, "USD", 0}, {0.1 + 0.2, 0.3, "", 0}, {0.20, 0.21, "USD", -1}, {0.21, 0.20, "CDF", 1},
        {0.004, 0, "USD", 0},      {0.006, 0, "USD", 1},    {-0.006, 0, "USD", -1},  {1500.4, 1500, "XAF", 0},
        {1500.6, 1500, "XAF", 1},  {1500.6, 1500, "xaf", 1}, {1500.6, 1500, "EUR", 1}, {1e20, 1e19, "USD", 1},
    };
    for (const Cas& c : cas) EXPECT_EQ(nombres::comparerMontants(c.a, c.b, QString::fromLatin1(c.devise)), c.attendu) << c.a << " " << c.b << " " << c.devise;
    // 0.30 - 0.10 falls just short of 0.20 in binary, so a plain >= would say that this amount
    // does not cover it. couvre, depasse and estNul have to agree with the rounded comparison, or
    // an exact payment would leave a debt.
    EXPECT_TRUE(nombres::couvre(restant, 0.20));
    EXPECT_FALSE(nombres::depasse(0.20, restant));
    EXPECT_TRUE(nombres::depasse(0.21, restant));
    EXPECT_TRUE(nombres::estNul(0.30 - 0.10 - 0.20));
    EXPECT_FALSE(nombres::estNul(0.01));
}

TEST(Nombres, NonFiniteAmountsAreRefusedNeverEqual)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const double x : {nan, inf, -inf}) {
        // Pairs are tried in both orders, since the bad amount may stand on either side. couvre
        // answers false and depasse true, so such an amount neither settles a sum nor passes under
        // a limit. Plain operators would not do this: comparisons with < or > are false for a NaN,
        // so it would seem to exceed nothing. Even infinity against itself is not comparable.
        for (const double y : {0.0, 100.0, nan, inf}) {
            EXPECT_EQ(nombres::comparerMontants(x, y), nombres::nonComparable) << x << " " << y;
            EXPECT_EQ(nombres::comparerMontants(y, x), nombres::nonComparable) << y << " " << x;
            EXPECT_FALSE(nombres::couvre(x, y)) << x << " " << y;
            EXPECT_FALSE(nombres::couvre(y, x)) << y << " " << x;
            EXPECT_TRUE(nombres::depasse(x, y)) << x << " " << y;
            EXPECT_TRUE(nombres::depasse(y, x)) << y << " " << x;
        }
        EXPECT_FALSE(nombres::estNul(x)) << x;
    }
}

// Typed as a person types them: what the one reader of typed amounts accepts, and what it
// refuses with a French message.
TEST(Nombres, TypedAmountsReadByTheOneReader)
{
    // valeur is compared only when ok is true; a refusal has to carry a message instead.
    struct Cas {
        const char* texte;
        bool ok;
        double valeur;
    };
    // Spaces are accepted only between proper groups of three: "1 000 000" reads, "15 00" and "1
    // 5000" do not. The upper limit is inclusive, so 1000000000000 passes and one cent more is
    // refused. Exponents, hexadecimal, signs, "inf" and digits other than 0 to 9 are refused,
    // although general number parsers accept several of them. A leading comma is refused too,
    // while leading zeros are allowed.
    const Cas cas[] = {
        {"1500", true, 1500},         {"1500,50", true, 1500.5},     {"1500.50", true, 1500.5},   {"1 500,50", true, 1500.5},
        {"1\u00A0500,50", true, 1500.5}, {"1\u202F500", true, 1500}, {" 12 ", true, 12},          {"0", true, 0},
        {"007,5", true, 7.5},         {"1 000 000", true, 1e6},      {"1500,500", false, 0},  {"999999999999,99", true, 999999999999.99},
        {"1000000000000", true, 1e12}, {"1000000000000,01", false, 0}, {"inf", false, 0},         {"-inf", false, 0},
        {"nan", false, 0},            {"NaN", false, 0},             {"infinity", false, 0},      {"1e308", false, 0},
        {"1e400", false, 0},          {"1E3", false, 0},             {"-5", false, 0},            {"+5", false, 0},
        {"1500.505", false, 0},       {"1,500.50", false, 0},        {"1.500,50", false, 0},      {"15 00", false, 0},
        {"1 5000", false, 0},         {"12a", false, 0},             {"", false, 0},              {"   ", false, 0},
        {",5", false, 0},             {"0x10", false, 0},            {"١٢", false, 0},            {"99999999999999999999", false, 0},
    };
    for (const Cas& c : cas) {
        const nombres::Saisie s = nombres::lireSaisie(QString::fromUtf8(c.texte));
        EXPECT_EQ(s.ok, c.ok) << c.texte << " : " << s.erreur.toStdString();
        if (c.ok) EXPECT_EQ(s.valeur, c.valeur) << c.texte;
        else EXPECT_FALSE(s.erreur.isEmpty()) << c.texte;
        // Holds for refusals as well: a caller that reads valeur without looking at ok still gets
        // a finite number.
        EXPECT_TRUE(std::isfinite(s.valeur)) << c.texte;
    }
    // What the field allows: a negative correction, an optional field, a rate's decimals, no cents.
    EXPECT_EQ(nombres::lireSaisie("-5", {.negatif = true}).valeur, -5);
    // The default rules refuse an empty field and accept zero; these two options reverse each of
    // those choices.
    EXPECT_TRUE(nombres::lireSaisie("", {.videVautZero = true}).ok);
    EXPECT_FALSE(nombres::lireSaisie("0", {.zeroPermis = false}).ok);
    EXPECT_EQ(nombres::lireSaisie("2750,1234", {.decimales = 4}).valeur, 2750.1234);
    // The currency decides the number of decimals: "1500,5" is refused in XAF, while "15,25" reads
    // in USD. FCFA follows the same rule as XAF.
    EXPECT_FALSE(nombres::lireSaisieMontant("1500,5", QStringLiteral("XAF")).ok);
    EXPECT_EQ(nombres::lireSaisieMontant("1500", QStringLiteral("XAF")).valeur, 1500);
    EXPECT_EQ(nombres::lireSaisieMontant("15,25", QStringLiteral("USD")).valeur, 15.25);
    EXPECT_FALSE(nombres::lireSaisieMontant("1500,5", QStringLiteral("FCFA")).ok);
    // With montant false the message speaks of « La valeur » instead of « Le montant », and it
    // quotes the limit that was passed.
    EXPECT_EQ(nombres::lireSaisie("150", {.maximum = 100, .montant = false}).erreur, QStringLiteral("La valeur dépasse 100."));
    EXPECT_EQ(nombres::lireSaisie("inf").erreur, QStringLiteral("« inf » n'est pas un nombre : saisissez des chiffres, avec une virgule ou un "
                                                                 "point pour les décimales (par exemple 1 500,50)."));
    EXPECT_EQ(nombres::lireSaisie("-5").erreur, QStringLiteral("Le montant ne peut pas être négatif."));
}

// « 1.000 » is a thousand to whoever writes thousands with a point: where a field allows fewer
// than three decimals, a mark followed by three digits is never read, and the message says how
// to write each meaning. Zeros no such habit writes still read, and so do three decimals where
// the field allows them.
TEST(Nombres, ThousandsWrittenWithAMarkAreNeverReadAsDecimals)
{
    // The sets differ mainly by the decimals they allow, which decides whether three digits after
    // a mark can be read. `argent` is left at the defaults. The table below keeps pointers to
    // these objects, so they must be declared before it and live as long as it does.
    const nombres::ReglesSaisie argent{}, sansCentimes{.decimales = 0}, compte{.decimales = 0, .montant = false},
        uneDecimale{.decimales = 1, .montant = false}, correction{.negatif = true}, kilos{.decimales = 3, .montant = false},
        taux{.decimales = 4, .zeroPermis = false};
    // erreur is compared word for word when given, because the advice has to quote the typed text
    // and offer spellings that the reader accepts.
    struct Cas {
        const char* texte;
        const char* devise; // nullptr: the rules alone
        const nombres::ReglesSaisie* regles;
        bool ok;
        double valeur;
        const char* erreur; // nullptr: any refusal
    };
    // A text is ambiguous when one to three digits, without a leading zero, stand before a mark
    // and exactly three follow: "1.000" or "12,300". "1500,500" and "01.500" do not fit this and
    // get the ordinary message about decimals. "1.505" gets no spelling with cents, since cutting
    // it to 1.50 would change the amount. The sign is checked first: where negatives are not
    // allowed, "-1.000" is refused for being negative.
    const Cas cas[] = {
        {"1.000", "USD", &argent, false, 0, "« 1.000 » : écrivez 1000 ou 1 000 pour les milliers, ou 1.00 si le point marque les centimes."},
        {"12,300", "USD", &argent, false, 0, "« 12,300 » : écrivez 12300 ou 12 300 pour les milliers, ou 12,30 si la virgule marque les centimes."},
        {"250.000", "FC", &argent, false, 0, "« 250.000 » : écrivez 250000 ou 250 000 pour les milliers, ou 250.00 si le point marque les centimes."},
        {"1.500", "USD", &argent, false, 0, "« 1.500 » : écrivez 1500 ou 1 500 pour les milliers, ou 1.50 si le point marque les centimes."},
        {"1.505", "USD", &argent, false, 0, "« 1.505 » : écrivez 1505 ou 1 505 pour les milliers ; au plus 2 décimales après la virgule."},
        {"1,000", "XOF", &argent, false, 0, "« 1,000 » : écrivez 1000 ou 1 000 pour les milliers, sans point ni virgule ; le montant se saisit sans décimales."},
        {"10.000", "XAF", &argent, false, 0, "« 10.000 » : écrivez 10000 ou 10 000 pour les milliers, sans point ni virgule ; le montant se saisit sans décimales."},
        {"1.500", "XAF", &argent, false, 0, "« 1.500 » : écrivez 1500 ou 1 500 pour les milliers, sans point ni virgule ; le montant se saisit sans décimales."},
        {"250.000", "FCFA", &argent, false, 0, "« 250.000 » : écrivez 250000 ou 250 000 pour les milliers, sans point ni virgule ; le montant se saisit sans décimales."},
        {" 1.000 ", nullptr, &sansCentimes, false, 0, "« 1.000 » : écrivez 1000 ou 1 000 pour les milliers, sans point ni virgule ; le montant se saisit sans décimales."},
        {"1.000", nullptr, &compte, false, 0, "« 1.000 » : écrivez 1000 ou 1 000 pour les milliers, sans point ni virgule ; la valeur se saisit sans décimales."},
        {"12,300", nullptr, &uneDecimale, false, 0, "« 12,300 » : écrivez 12300 ou 12 300 pour les milliers, ou 12,3 si la virgule marque les décimales."},
        {"-1.000", "USD", &correction, false, 0, "« -1.000 » : écrivez -1000 ou -1 000 pour les milliers, ou -1.00 si le point marque les centimes."},
        {"-1.000", "USD", &argent, false, 0, "Le montant ne peut pas être négatif."},
        // A whole part no thousands habit writes before a mark: too many decimals, or none allowed.
        {"1500,500", "USD", &argent, false, 0, "Au plus 2 décimales après la virgule."},
        {"1 500,000", "USD", &argent, false, 0, "Au plus 2 décimales après la virgule."},
        {"01.500", "USD", &argent, false, 0, "Au plus 2 décimales après la virgule."},
        {"1500.000", "XAF", &argent, false, 0, "Saisissez un nombre entier, sans décimales."},
        {"1.000.000", "USD", &argent, false, 0, nullptr},
        // Zeros no thousands habit writes, as the program itself fills a field (« 5000.0 »).
        {"5000.0", "USD", &argent, true, 5000, nullptr},
        {"5000.0", "XAF", &argent, true, 5000, nullptr},
        {"12.50", "USD", &argent, true, 12.5, nullptr},
        {"12,5", "USD", &argent, true, 12.5, nullptr},
        {"1.00", "XAF", &argent, true, 1, nullptr},
        {"1.0000", "USD", &argent, true, 1, nullptr},
        {"1 000", "XAF", &argent, true, 1000, nullptr},
        {"0,500", "USD", &argent, true, 0.5, nullptr},
        {"0.000", "XAF", &argent, true, 0, nullptr},
        // Fields of three decimals or more read three digits as decimals.
        {"1.500", nullptr, &kilos, true, 1.5, nullptr},
        {"1,000", nullptr, &kilos, true, 1, nullptr},
        {"12,300", nullptr, &kilos, true, 12.3, nullptr},
        {"2800.000", nullptr, &taux, true, 2800, nullptr},
        {"2 800,125", nullptr, &taux, true, 2800.125, nullptr},
    };
    for (const Cas& c : cas) {
        const QString texte = QString::fromUtf8(c.texte);
        // The same `argent` rules serve for USD and XAF: lireSaisieMontant narrows the decimals to
        // those of the currency, so "1.500" in XAF gets the advice for amounts without decimals.
        // Entries with no currency go through the rules alone.
        const nombres::Saisie s = c.devise ? nombres::lireSaisieMontant(texte, QString::fromLatin1(c.devise), *c.regles) : nombres::lireSaisie(texte, *c.regles);
        EXPECT_EQ(s.ok, c.ok) << c.texte << " " << (c.devise ? c.devise : "") << " : " << s.erreur.toStdString();
        // Padding zeros do not count as extra decimals: "1.0000" in USD gives 1 and "5000.0" in
        // XAF gives 5000, even though the digits after the mark exceed or equal what the currency
        // allows.
        if (c.ok) EXPECT_EQ(s.valeur, c.valeur) << c.texte;
        else if (c.erreur) EXPECT_EQ(s.erreur, QString::fromUtf8(c.erreur)) << c.texte;
        else EXPECT_FALSE(s.erreur.isEmpty()) << c.texte;
    }
}

// What the program writes into a field it fills reads back as the same amount: no form refuses
// its own text.
TEST(Nombres, TheProgramsOwnFiguresReadBack)
{
    // The values have at most two decimals, because writers that round to cents could not give
    // back a finer amount. 1000 and 250000 bring in thousands separators, and 1e9 shows that no
    // writer falls into exponent form, which the reader refuses.
    const double montants[] = {0, 1, 12.3, 12.5, 1000, 1500.5, 3000, 250000, 999999.99, 1e9};
    for (const double v : montants) {
        // Gathers the spellings a form may be filled with, with point or comma, with or without
        // separators. A new writer used to fill fields belongs in this list.
        QStringList ecrits{nombres::reelCourt(v),           QString::number(v, 'f', 2),        nombres::montantSouple(v),
                           nombres::montantDeuxDecimales(v), nombres::montantTableau(v),        nombres::montantAuPlusDeuxDecimales(v),
                           nombres::tauxCourt(v),            QString::number(v, 'f', QLocale::FloatingPointShortest)};
        // Whole amounts are also written as "1000" and "1000.0"; with other amounts these two
        // formats could round the value and the check would fail for no good reason.
        if (!nombres::aDesDecimales(v)) ecrits << QString::number(v, 'f', 0) << QString::number(v, 'f', 1);
        for (const QString& t : ecrits) {
            const nombres::Saisie s = nombres::lireSaisieMontant(t, QStringLiteral("USD"));
            EXPECT_TRUE(s.ok) << t.toStdString() << " : " << s.erreur.toStdString();
            // Compared exactly, not within a tolerance: reopening and saving a form must not shift
            // the amount.
            EXPECT_EQ(s.valeur, v) << t.toStdString();
            // XAF takes whole amounts only, yet a text such as "1000.00" written by the program
            // must still be read there.
            if (!nombres::aDesDecimales(v)) EXPECT_EQ(nombres::lireSaisieMontant(t, QStringLiteral("XAF")).valeur, v) << t.toStdString();
        }
    }
}

TEST(Nombres, FormatsByRule)
{
    // montantSouple shows cents only when there are some, and then two digits: 1500 gives "1 500"
    // but 1234.5 gives "1 234,50". montantDeuxDecimales writes them even for a whole amount.
    EXPECT_EQ(ascii(nombres::montantSouple(1500)), "1 500");
    EXPECT_EQ(ascii(nombres::montantSouple(1234.5)), "1 234,50");
    EXPECT_EQ(ascii(nombres::montantDeuxDecimales(1500)), "1 500,00");
    // No ascii() is needed here, because montantTableau does not group thousands.
    EXPECT_EQ(nombres::montantTableau(1234.5), "1234,50");
    EXPECT_EQ(nombres::montantTableau(1500), "1500");
    EXPECT_EQ(nombres::montantTableau(12.5), "12,50");
    // A quantity that is not whole takes at least two decimals, and a third only when it is
    // needed: 2.5 gives "2.50", 0.125 stays, 0.1234 is rounded to "0.123". 1e-7 is not whole
    // either, hence "0.00" and not "0".
    const QList<QPair<double, QString>> qte{{3, "3"}, {2.5, "2.50"}, {1.5, "1.50"}, {0.333, "0.333"}, {0.125, "0.125"},
                                            {0.1234, "0.123"}, {1.0 / 3, "0.333"}, {1e-7, "0.00"}};
    for (const auto& [v, t] : qte) EXPECT_EQ(nombres::quantite(v), t) << v;
    EXPECT_EQ(nombres::points(12.5), "12.50");
    EXPECT_EQ(nombres::points(0), "0.00");
}

class KitPdfFactures : public ZoltTest {};

TEST_F(KitPdfFactures, TableSplitsBetweenRowsWithOrWithoutItsHeader)
{
    for (bool repeter : {true, false}) {
        DocumentPdf d(FormatPdf::a5());
        TableauPdf t;
        t.colonnes = {{"Produit", 3}, {"Montant", 1, Qt::AlignRight}};
        t.repeterEntete = repeter;
        for (int i = 0; i < 60; ++i) t.lignes << QStringList{QStringLiteral("Ligne%1").arg(i), QString::number(i)};
        d.tableau(t);
        const QByteArray pdf = d.construire();
        const int pages = pagesPdf(pdf);
        // Without a second page the header count below would be 1 in both modes and would prove
        // nothing about repeating.
        ASSERT_GE(pages, 2);
        const QString texte = pdftotext(pdf, {"-raw"});
        // The header cells share a line in the raw text, so each printed header counts once: one
        // per page when repeated, otherwise one in the whole document.
        EXPECT_EQ(texte.count("Produit Montant"), repeter ? pages : 1) << texte.toStdString();
        // Every row is on one page, whole, in order.
        QRegularExpression re("Ligne(\\d+) (\\d+)");
        int attendu = 0;
        // The label and the number must both equal the running index, so a row that is lost,
        // doubled, cut or out of order shifts the sequence. The final count of 60 catches rows
        // missing at the end, which the loop alone would not notice.
        for (auto it = re.globalMatch(texte); it.hasNext();) {
            const auto m = it.next();
            EXPECT_EQ(m.captured(1).toInt(), attendu);
            EXPECT_EQ(m.captured(2).toInt(), attendu);
            ++attendu;
        }
        EXPECT_EQ(attendu, 60);
    }
}

TEST_F(KitPdfFactures, HeaderLeftLastOnAPageGoesWithItsFirstRow)
{
    DocumentPdf d(FormatPdf::a5());
    // Fill the page so that only the header would fit.
    const double utile = FormatPdf::a5().zoneUtile().height();
    // Leaves 14 pt at the bottom of the page, not enough for the header and its first row
    // together.
    d.espace(utile - 14);
    TableauPdf t;
    t.colonnes = {{"Entete", 1}};
    t.lignes = {{"PremiereLigne"}};
    d.tableau(t);
    const QByteArray pdf = d.construire();
    ASSERT_EQ(pagesPdf(pdf), 2);
    // Extracts page 2 alone, so a header left behind on page 1 would not be found here.
    const QString page2 = pdftotext(pdf, {"-f", "2", "-l", "2", "-raw"});
    EXPECT_TRUE(page2.contains("Entete")) << page2.toStdString();
    EXPECT_TRUE(page2.contains("PremiereLigne"));
}

TEST_F(KitPdfFactures, RollWithAPageHeightContinuesOnPagesOfThatSize)
{
    TicketPdf t(229.6, 2);
    t.setHauteurPage(323.15);
    // 80 rows are enough for three pages or more at this height, which gives a first, a middle and
    // a last page to measure.
    for (int i = 0; i < 80; ++i) t.texte(QStringLiteral("Rangee%1").arg(i), {10});
    const QByteArray pdf = t.construire();
    const int pages = pagesPdf(pdf);
    EXPECT_GE(pages, 3);
    // Each page is measured, the last one included: it must keep the full size even when its rows
    // do not fill it.
    for (int p = 1; p <= pages; ++p) {
        const QSizeF s = taillePagePdf(pdf, p);
        EXPECT_NEAR(s.width(), 229.6, 1);
        EXPECT_NEAR(s.height(), 323.15, 1);
    }
    // The last row on the last page shows that nothing was dropped when the text moved on from
    // page to page.
    EXPECT_TRUE(pdftotext(pdf, {"-f", QString::number(pages), "-l", QString::number(pages), "-raw"}).contains("Rangee79"));
    // Without a page height the roll stays one page as long as its content.
    TicketPdf u(229.6, 2);
    for (int i = 0; i < 80; ++i) u.texte(QStringLiteral("Rangee%1").arg(i), {10});
    // The same 80 rows fit one page here, so the breaks above come from setHauteurPage and not
    // from the amount of text.
    EXPECT_EQ(pagesPdf(u.construire()), 1);
}

TEST_F(KitPdfFactures, LandscapeBoxesAndColumnsSideBySide)
{
    DocumentPdf d(FormatPdf::a4Paysage());
    ColonnePdf gauche, droite, encadre;
    gauche.texte("GaucheHaut", {10});
    droite.texte("DroiteHaut", {10});
    encadre.texte("DansLeCadre", {10});
    StyleCadre cadre;
    cadre.fond = QColor(0xee, 0xee, 0xff);
    cadre.rayon = 4;
    cadre.largeur = 150;
    cadre.alignement = Qt::AlignRight;
    droite.cadre(encadre, cadre);
    // The right column has a fixed width of 200 pt and the left one, with weight 1, takes what
    // remains. Both columns are filled before this call, the framed text included.
    d.colonnes({{gauche, 1}, {droite, 0, 200}}, 10);
    d.ligne("Etiquette", "Valeur", {10}, {10, true}, false);
    const QByteArray pdf = d.construire();
    const QSizeF s = taillePagePdf(pdf);
    // A4 turned on its side: 297 by 210 mm, which is 841.89 by 595.28 pt.
    EXPECT_NEAR(s.width(), 841.89, 1);
    EXPECT_NEAR(s.height(), 595.28, 1);
    const auto boites = boitesMots(pdf);
    // Checked before the boxes are read, because [0] on a word that was not found would index an
    // empty list.
    ASSERT_TRUE(boites.contains("GaucheHaut") && boites.contains("DroiteHaut") && boites.contains("DansLeCadre"));
    // Same top, left column at the left margin, right column within its 200 pt at the right.
    EXPECT_NEAR(boites["GaucheHaut"][0].top(), boites["DroiteHaut"][0].top(), 1);
    EXPECT_LT(boites["GaucheHaut"][0].left(), 80);
    // With a margin of 57 pt the column starts at 841.89 - 57 - 200 = 584.89; the last 1 is a
    // tolerance. The frame check below works the same way with its width of 150.
    EXPECT_GT(boites["DroiteHaut"][0].left(), 841.89 - 57 - 200 - 1);
    // The framed text sits inside the box aligned to the right, below the column's text.
    EXPECT_GT(boites["DansLeCadre"][0].left(), 841.89 - 57 - 150 - 1);
    // Vertical positions grow downwards in these boxes, so a top greater than the other bottom
    // means lower on the page.
    EXPECT_GT(boites["DansLeCadre"][0].top(), boites["DroiteHaut"][0].bottom());
    // Side by side from the left: the value follows its label closely.
    EXPECT_LT(boites["Valeur"][0].left() - boites["Etiquette"][0].right(), 10);
}
