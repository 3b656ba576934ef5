// The roll receipt and the A4 invoice of a sale, read back with pdftotext.
#include "factures/documents_facture.h"
#include "factures/facture_context.h"
#include "outils_factures.h"
#include "outils_impression.h"
#include "plateforme/horloge.h"
#include "scripts_factures.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace zolt;
using namespace zolt::test;

// Builds sales in the test database, generates their roll receipt and A4 invoice, and compares the
// text, page sizes and QR codes of the resulting PDFs with fixed expectations. Preferences and
// rows are written first, because donnees() gathers them into one DonneesFacture that both
// generators then read. Two tests skip the PDFs and check the context loaders directly, one on the
// device's rows and one on the server's answers. The date helper reads Horloge, so it follows the
// clock the rest of the program uses.
QString FactureTest::aujourdhui() { return Horloge::maintenant().date().toString("yyyy-MM-dd"); }

namespace {
// pdftotext reads the French group separator as a space.
QString texteDe(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}).replace(QChar(0x202F), ' ').replace(QChar(0xA0), ' '); }

// One row of the currency table. The three text lists are matched as substrings, so spacing,
// decimals and the position of the currency sign all count.
struct CasDevise {
    const char* nom;
    // The position gives the article its name, Art0 then Art1. The currency may be in lower case
    // or empty: the case without one expects totals in FC.
    QList<QPair<QString, double>> lignes;   // currency, unit price (quantity 2)
    bool convertir;
    QStringList rouleau;   // texts expected on the roll
    QStringList a4;        // texts expected on the A4 invoice
    // Checked against both documents, so a text that belongs on one of them cannot be listed here.
    QStringList absents;   // texts on neither
};

// FactureTest supplies the database, the preferences and ligne(), while WithParamInterface
// supplies GetParam(). TEST_P needs both in one class.
class Recus : public FactureTest, public ::testing::WithParamInterface<CasDevise> {};
}

TEST_P(Recus, RollAndA4ShowTheCurrencyCase)
{
    const CasDevise& c = GetParam();
    prefs().setString("convertir_enfc", c.convertir ? "oui" : "non");
    int i = 0;
    for (const auto& [devise, pv] : c.lignes) ligne(QStringLiteral("Art%1").arg(i++), 2, pv, devise);
    // The preference and the lines must be in place before this call. Both documents are then made
    // from the same d, so they describe the same sale.
    const DonneesFacture d = donnees();
    const QString rouleau = texteDe(genererRecuRouleau(d));
    const QString a4 = texteDe(genererFactureA4(d));
    // EXPECT lets the loop go on after a miss, so one run reports each lacking text together with
    // the full text of the document.
    for (const QString& t : c.rouleau) EXPECT_TRUE(rouleau.contains(t)) << c.nom << " roll lacks " << t.toStdString() << "\n" << rouleau.toStdString();
    for (const QString& t : c.a4) EXPECT_TRUE(a4.contains(t)) << c.nom << " A4 lacks " << t.toStdString() << "\n" << a4.toStdString();
    for (const QString& t : c.absents) {
        EXPECT_FALSE(rouleau.contains(t)) << c.nom << " roll has " << t.toStdString();
        EXPECT_FALSE(a4.contains(t)) << c.nom << " A4 has " << t.toStdString();
    }
}

// At 2800 FC for a dollar, the converted case prices the article at 1250 × 2800 = 3 500 000 FC,
// twice that is 7 000 000, and "Soit USD" leads back to 2 500. The FC case gives 2 × 1234.5 =
// 2469, and 2469 / 2800 = 0.88 after rounding. With two currencies each gets its own block and
// total, 20$ and 10 000FC, and neither conversion nor equivalent appears although conversion is
// on. The closing lambda renames "usd-converti" because GoogleTest accepts no hyphen in a
// parameter name.
INSTANTIATE_TEST_SUITE_P(
    Devises, Recus,
    ::testing::Values(
        // 2 × 1250 $ = 2500 $; × 2800 = 7 000 000 FC.
        CasDevise{"usd", {{"USD", 1250}}, false,
                  {"Art0 2 1250 2500$", "Total TTC: 2 500$", "Equiv. en FC : 7 000 000"},
                  {"Art0 2 1250$ 2500$", "TOTAL TTC: 2 500,00$", "Equiv. FC: 7 000 000,00FC"},
                  {"Soit USD"}},
        CasDevise{"usd-converti", {{"usd", 1250}}, true,
                  {"Art0 2 3500000 7000000", "Total TTC: 7 000 000FC", "Soit USD : 2 500"},
                  {"Art0 2 3500000FC 7000000FC", "TOTAL TTC: 7 000 000,00FC", "Soit USD: 2 500,00$"},
                  {"Equiv."}},
        CasDevise{"fc", {{"FC", 1234.5}}, false,
                  {"Art0 2 1234,50 2469FC", "Total TTC: 2 469FC", "Equiv. en USD : 0,88"},
                  {"TOTAL TTC: 2 469,00FC", "Equiv. USD: 0,88$"},
                  {"Soit USD"}},
        CasDevise{"plusieurs", {{"USD", 10}, {"FC", 5000}}, true,
                  {"Devise: USD", "Devise: FC", "Total TTC: 20$", "Total TTC: 10 000FC", "Art0 2 10 20$"},
                  {"Devise: USD", "Devise: FC", "TOTAL TTC: 20,00$", "TOTAL TTC: 10 000,00FC"},
                  {"Equiv.", "Soit USD"}},
        CasDevise{"aucune", {{"", 100}}, false,
                  {"Art0 2 100 200", "Total TTC: 200FC"},
                  {"TOTAL TTC: 200,00FC"},
                  {"Equiv.", "Soit USD", "Devise:"}}),
    [](const auto& i) { return std::string(i.param.nom) == "usd-converti" ? "usdConverti" : std::string(i.param.nom); });

TEST_F(FactureTest, SchoolReceiptUsesTheSchoolWordingAndFeeTotals)
{
    prefs().setString("secteur", "UNIVERSITE");
    prefs().setString("ann", "2025-2026");
    bdd().insert("classes", {{"code", "C1"}, {"nom", "L2 Informatique"}});
    bdd().insert("sections", {{"code", "SE"}, {"nom", "Sciences"}});
    bdd().insert("fraisAutres", {{"code", "FX"}, {"montant", 300}, {"idm", "M1"}, {"id_suc", "S9"}});
    // For a school the sale row's columns take other roles: print_resto holds the class code
    // printed as "Promotion", tableid the section code, and id_categorie the fee being paid. The
    // operation column carries the same school year as the "ann" preference.
    ligne("Frais d'examen", 1, 120, "USD", {{"id_categorie", "FX"}, {"operation", "2025-2026"}, {"barcode", "MAT1"},
                                          {"print_resto", "C1"}, {"tableid", "SE"}});
    const DonneesFacture d = donnees();
    // A fee defined only in another branch of the merchant still counts.
    EXPECT_DOUBLE_EQ(d.contexte.totalAPayer, 300);
    // One payment of 1 × 120 against a fee of 300 leaves 300 - 120 = 180, the amount both
    // documents must show as "Reste a payer".
    EXPECT_DOUBLE_EQ(d.contexte.totalPaye, 120);
    EXPECT_DOUBLE_EQ(d.contexte.soldeFrais, 180);
    const QString rouleau = texteDe(genererRecuRouleau(d));
    for (const char* t : {"BORDEREAU DE PAIEMENT", "Étudiant(e): Kabila Jean", "Promotion: L2 Informatique", "Section: Sciences",
                          "Libelle Montant", "Total a payer: 300$", "Reste a payer: 180$"})
        EXPECT_TRUE(rouleau.contains(t)) << t << "\n" << rouleau.toStdString();
    // The tax wording of an ordinary sale must give way to the fee totals; the A4 has its own
    // shorter form of it, checked at the end.
    EXPECT_FALSE(rouleau.contains("Total Hors Taxe"));
    // The title may wrap in the invoice's 150 pt box.
    const QString a4 = texteDe(genererFactureA4(d)).simplified();
    for (const char* t : {"BORDEREAU DE PAIEMENT", "INFORMATIONS APPRENANT", "Promotion: L2 Informatique", "LIBELLE MONTANT",
                          "Total a payer: 300,00$", "Reste a payer: 180,00$"})
        EXPECT_TRUE(a4.contains(t)) << t << "\n" << a4.toStdString();
    EXPECT_FALSE(a4.contains("Total HT"));
}

TEST_F(FactureTest, ContextSkipsDeletedLinesAndPrefersTheSoldQuantity)
{
    // The sold quantity, 2, replaces the line's 5, so the product's total becomes 2 × 10 = 20 and
    // not 50.
    ligne("Vendu", 5, 10, "FC", {{"qte_vente", 2}});
    ligne("Supprime", 1, 10, "FC", {{"status", "1"}});
    // An explicit null in qte_vente must fall back to qte, here 3, and not be read as a sale of
    // zero.
    ligne("Simple", 3, 10, "FC", {{"qte_vente", QVariant()}});
    const auto c = attendre(chargerContexteLocal(bdd(), {"Kabila Jean", "F100", "M1", "", "S1", "BOUTIQUE", "oui"}));
    // ASSERT stops the test here if the deleted line slipped in or a line is lacking, since the
    // next checks index the list.
    ASSERT_EQ(c.produits.size(), 2);
    EXPECT_EQ(c.produits[0]["qte"].toDouble(), 2);
    EXPECT_EQ(c.produits[0]["total"].toDouble(), 20);
    EXPECT_EQ(c.produits[1]["qte"].toDouble(), 3);
    // The month's turnover counts the paid lines only.
    EXPECT_DOUBLE_EQ(c.totalCaClient, 50 + 30);
    // An empty client name must give a turnover of 0, not the sum of the sales of the whole shop.
    const auto sansClient = attendre(chargerContexteLocal(bdd(), {"", "F100", "M1", "", "S1", "BOUTIQUE", "oui"}));
    EXPECT_EQ(sansClient.totalCaClient, 0);
}

TEST_F(FactureTest, CustomerWithUnpaidInvoicesGetsTheCreditSituationOverPages)
{
    prefs().setString("devise", "FC");
    prefs().setString("secteur", "PRESSING");
    // This order still has 800 to pay. It gives the invoice a balance of its own, which the older
    // debts must then push off the page.
    bdd().insert("clients", {{"numero_ticket", "F100"}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 900}, {"montant_paye", 100},
                             {"montant_restant", 800}, {"date_retrait", "2026-12-20"}});
    ligne("Lavage", 1, 900, "FC");
    // Forty earlier credit invoices, each partly paid.
    for (int i = 0; i < 40; ++i) {
        // Two padded digits run from C00 to C39, so finding "C39" on the invoice shows that the
        // last debt was not lost at a page break.
        const QString f = QStringLiteral("C%1").arg(i, 2, 10, QChar('0'));
        bdd().insert("ventes", {{"produit", "Credit"}, {"qte", 1}, {"pv", 1000}, {"tot_pv", 1000}, {"devise", "FC"}, {"facture", f},
                                {"client", "Kabila Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "5"},
                                {"date_operation", QStringLiteral("2026-01-%1").arg(i % 28 + 1, 2, 10, QChar('0'))}});
        // The payment is tied to its debt by invoice number and client. Each invoice keeps 1000 -
        // 250 = 750 to pay, so forty of them make 40 000 due and 30 000 remaining.
        bdd().insert("journaliers", {{"facture", f}, {"client", "Kabila Jean"}, {"montant", 250}, {"idm", "M1"}, {"id_suc", "S1"},
                                     {"status", "0"}, {"devise", "FC"}});
    }
    const DonneesFacture d = donnees();
    ASSERT_EQ(d.impayes.size(), 40);
    const QByteArray a4 = genererFactureA4(d);
    EXPECT_GE(pagesPdf(a4), 2);
    const QString t = texteDe(a4);
    for (const char* x : {"SITUATION CREDIT DU CLIENT", "Total du (FC) : 40 000", "Reste a payer (FC) : 30 000", "Facture N° C39",
                          "FACTURE (A SOLDER)"})
        EXPECT_TRUE(t.contains(x)) << x;
    // The order balance is not printed when the customer owes on earlier invoices.
    EXPECT_FALSE(t.contains("FACTURATION A SOLDER"));
    const QByteArray rouleau = genererRecuRouleau(d);
    EXPECT_GE(pagesPdf(rouleau), 3);
    EXPECT_TRUE(texteDe(rouleau).contains("Reste a payer (FC) 30 000"));
    // A long roll is split into pages of hauteurPageRouleau instead of growing into one long page;
    // the margin of 1 absorbs rounding in the PDF's page size.
    EXPECT_NEAR(taillePagePdf(rouleau, 2).height(), hauteurPageRouleau, 1);
}

TEST_F(FactureTest, QrCodesHoldTheNumberAndOnTheA4TheClient)
{
    prefs().setString("afficher_qrcode", "oui");
    ligne("Pain", 1, 500, "FC");
    const DonneesFacture d = donnees();
    EXPECT_EQ(lireCode(genererFactureA4(d)), "F100 -- Kabila Jean");
    const QByteArray rouleau = genererRecuRouleau(d);
    // Pages are counted from 0 here, so this reads the last one: on the roll the code comes at the
    // end, and it holds the number alone.
    EXPECT_EQ(lireCode(rouleau, pagesPdf(rouleau) - 1), "F100");
}

TEST_F(FactureTest, OnlineContextComesFromTheServerAndFailsToEmpty)
{
    // What the device sent earlier is what the server answers with.
    ligne("Pain", 2, 500, "FC");
    const auto lignes = bdd().rawQuery("SELECT * FROM ventes");
    QJsonArray a;
    for (const auto& l : lignes) a.append(QJsonObject::fromVariantMap(l));
    demo::lignes_recues::stocker(serveur(), "ventes", "M1", a);
    // With the local rows gone, the product found below, 2 × 500 = 1000, can only have come from
    // the server.
    bdd().execute("DELETE FROM ventes");
    const auto c = attendre(chargerContexteEnLigne({"Kabila Jean", "F100", "M1", "", "S1", "BOUTIQUE", "non"}));
    ASSERT_EQ(c.produits.size(), 1);
    EXPECT_EQ(c.produits[0]["total"].toDouble(), 1000);

    // Three kinds of bad answer: a refusal in valid JSON, a success whose total is text instead of
    // a number, and a body that is not JSON. Each must give an empty context, without partial
    // products.
    const QList<QPair<QByteArray, const char*>> refus{{R"({"status":"error"})", "Erreur API imprimer"},
                                                      {R"({"status":"success","totalPaye":"12"})", "non numérique"},
                                                      {"<html>", "Reponse serveur invalide"}};
    for (const auto& [corps, ligneJournal] : refus) {
        // The forced answer takes the place of the stored rows for this address, so the same
        // request that succeeded above now meets each bad body in turn.
        serveur().forcer("/zolt/mob/api_imprimer.php", demo::Reponse::brut(corps, "application/json"));
        const auto vide = attendre(chargerContexteEnLigne({"Kabila Jean", "F100", "M1", "", "S1", "BOUTIQUE", "non"}));
        EXPECT_TRUE(vide.produits.isEmpty()) << ligneJournal;
    }
}
