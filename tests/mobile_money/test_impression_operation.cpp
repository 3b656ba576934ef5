// The agent operation's receipt: both layouts read back from their PDFs for a deposit and a
// withdrawal, the shared text and the identity defaults.
#include "mobile_money/impression_operation.h"
#include "outils_agent.h"
#include "outils_impression.h"

using namespace zolt;
using namespace zolt::test;

namespace {

// One receipt map, built for a deposit or a withdrawal, feeds an ImpressionOperation whose A4 and
// thermal PDFs are turned back into text and searched for wording. The first test runs both
// operation types through a table of expected and forbidden phrases; the second alters the map
// before building, to see what the receipt does without a total and with a network transaction
// number. The clock is fixed before each object is built.
class RecuOperation : public AgentTest {
protected:
    static QVariantMap recu(const QString& type)
    {
        // The figures agree with each other: a withdrawal of 1000 with 15 of fees gives 1015,
        // which is 1.5 %, while a deposit has no fee and a total equal to its amount.
        QVariantMap r{{"reseau", "M-Pesa"}, {"client", "Kabila"}, {"tel_client", "0990"}, {"devise", "FC"}, {"montant", 1000.0}, {"iu", "20261218100000AB12"},
                      {"type_operation", type}, {"frais", type == "RETRAIT" ? 15.0 : 0.0}, {"total", type == "RETRAIT" ? 1015.0 : 1000.0}};
        if (type == "RETRAIT") r.insert("pourcentage_applique", 1.5);
        return r;
    }
};

TEST_F(RecuOperation, BothLayoutsCarryTheWordingOfTheirOperation)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 2, 5)));
    struct Cas {
        QString type;
        QStringList presents, absents;
    };
    const QList<Cas> cas{
        {"DEPOT", {"OPÉRATION DE", "DÉPÔT", "Montant 1 000,00 FC", "Total 1 000,00 FC", "Réseau: M-Pesa", "Mon Entreprise"}, {"Pourcentage", "Frais", "ID Trans"}},
        {"RETRAIT", {"OPÉRATION DE", "RETRAIT", "Pourcentage 1.5%", "Frais de retrait 15,00 FC", "Total 1 015,00 FC", "Frais : 15,00 FC"}, {"ID Trans", "DÉPÔT"}},
    };
    for (const auto& c : cas) {
        ImpressionOperation e(recu(c.type));
        const QByteArray a4 = e._createPdfA4();
        const QString t = lisibleAgent(pdftotext(a4));
        for (const auto& p : c.presents) EXPECT_TRUE(t.contains(p)) << p.toStdString() << "\n" << t.toStdString();
        for (const auto& a : c.absents) EXPECT_FALSE(t.contains(a)) << a.toStdString();
        // 595.28 points is the width of an A4 sheet, 210 mm at 72 points per inch.
        EXPECT_NEAR(taillePagePdf(a4).width(), 595.28, 1);
        const QString rouleau = lisibleAgent(pdftotext(e._createPdfThermique()));
        EXPECT_TRUE(rouleau.contains("N° Opération: 20261218100000AB12") || rouleau.contains("20261218100000AB12")) << rouleau.toStdString();
        EXPECT_TRUE(rouleau.contains(c.type == "DEPOT" ? "DÉPÔT" : "RETRAIT")) << rouleau.toStdString();
    }
}

TEST_F(RecuOperation, SharedTextAndMissingTotal)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 2, 5)));
    QVariantMap r = recu("DEPOT");
    // With no total in the map the A4 page must still print "Total 1 000,00 FC", here equal to the
    // amount because the deposit's fee is zero.
    r.remove("total");
    r.insert("idtrans_reseau", "TX9");
    ImpressionOperation e(r);
    // Both kinds of no-break space become plain spaces, so the expected amounts can be typed with
    // ordinary ones.
    const QStringList l = e.textePartage().replace(QChar(0x202F), ' ').replace(QChar(0x00A0), ' ').split('\n');
    ASSERT_GE(l.size(), 12);
    EXPECT_EQ(l[0], QString::fromUtf8("DÉPÔT MOBILE MONEY"));
    EXPECT_EQ(l[1], QString(32, '-'));
    EXPECT_EQ(l[3], "Montant : 1 000,00 FC");
    EXPECT_EQ(l[4], "");
    EXPECT_EQ(l[5], QString::fromUtf8("N° Opération : 20261218100000AB12"));
    EXPECT_EQ(l[10], "Merci de votre confiance");
    const QString a4 = lisibleAgent(pdftotext(e._createPdfA4()));
    EXPECT_TRUE(a4.contains("Total 1 000,00 FC")) << a4.toStdString();
    EXPECT_TRUE(a4.contains("ID Trans réseau TX9")) << a4.toStdString();
}
}
