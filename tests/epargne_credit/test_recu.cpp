// The operation receipt: both layouts read back from their PDFs (text, page size, QR codes),
// the A4 printed once when the screen opens, and the operation sent to the server.
#include "epargne_credit/impression_transaction.h"
#include "impression/largeur_ticket.h"
#include "outils_epargne.h"
#include "outils_impression.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Each test starts from the map given by retrait(), changes the keys it is about, and builds a
// receipt whose PDF is read back as text, page size and QR code. Most call _createPdfA4() or
// _createPdfThermique() directly, without showing the screen. The last test opens it in a window,
// where printing and sending start by themselves, with a fake print dialog recording what would be
// printed.
class Recu : public EpargneTest {
protected:
    // Held by the fixture so that TearDown() decides when the window goes; it stays null in tests
    // that show no screen.
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        EpargneTest::SetUp();
        prefs().setString("adresse", "Av. du Lac 12");
        prefs().setString("telephone", "0990000000");
    }
    void TearDown() override
    {
        // The window and its screens go before the base class takes down what they work with. On a
        // null pointer this does nothing.
        f.reset();
        EpargneTest::TearDown();
    }
    // The document kept beside the screen captures, to be looked at.
    void garder(const QByteArray& pdf, const QString& nom)
    {
        // Goes to the folder named by ZOLT_CAPTURES, or to the test's own folder when that is
        // unset. A file that cannot be opened is skipped without failing the test.
        QFile f(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
        if (f.open(QIODevice::WriteOnly)) f.write(pdf);
    }
    // Built anew at each call, so a test may change its copy freely. The same amount is written in
    // three ways: 100.00 on the A4, 100,00 FC on the roll and 100.0FC in the codes.
    static QVariantMap retrait()
    {
        return {{"type", "Epargne"},
                {"produit", "Epargne libre"},
                {"operation", "retrait"},
                {"montant", 100.0},
                {"devise", "FC"},
                {"client", "Mado Kasa Lunda"},
                {"type_client", "Particulier"},
                {"numero_compte", "12026121810000012"},
                {"frais", 2.0},
                {"mode_paiement", "Cash"},
                {"succursaleNom", "Agence Centre"},
                {"date", "2026-12-18 10:00:00"},
                {"iu", "C20261218100000AB12"},
                {"produit_details", QVariantMap{{"pourcentage_dat", 3}, {"pourcentage_retrait", 2}, {"frequence_interet", "Mensuelle"}}}};
    }
};

TEST_F(Recu, TheA4ReceiptCarriesTheOperationItsProductAndAReadableCode)
{
    ImpressionTransaction e(retrait());
    const QByteArray pdf = e._createPdfA4();
    garder(pdf, "recu_operation_a4.pdf");
    const QSizeF page = taillePagePdf(pdf);
    // A4 upright, 210 by 297 mm in points.
    EXPECT_NEAR(page.width(), 595.28, 1);
    EXPECT_NEAR(page.height(), 841.89, 1);
    EXPECT_EQ(pagesPdf(pdf), 1);
    // simplified() turns line breaks and runs of blanks into single blanks, so a phrase is found
    // even when the layout wraps it.
    const QString t = pdftotext(pdf, {}).simplified();
    for (const char* attendu : {"REÇU DE TRANSACTION", "N°: C20261218100000AB12", "Coop Lumière", "Téléphone: 0990000000", "Date: 18/12/2026 10:00:00",
                                "Caissier: Amani", "Client: Mado Kasa Lunda", "DÉTAILS DE LA TRANSACTION", "Type d'opération", "Retrait", "MONTANT TOTAL",
                                "100.00", "CARACTÉRISTIQUES DU PRODUIT", "Taux DAT:", "3%", "Taux de retrait:", "2%", "Fréquence des intérêts:", "Mensuelle",
                                "Signature du caissier", "Signature du client", "Scannez pour vérifier la transaction"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // The code carries the date in its printed form, 18/12/2026, but the raw operation name
    // "retrait", not the label "Retrait".
    EXPECT_EQ(lireCode(pdf), "ID:C20261218100000AB12|DATE:18/12/2026 10:00:00|MONTANT:100.0FC|TYPE:Epargne|OPERATION:retrait");
}

TEST_F(Recu, ACreditReceiptShowsTheCreditRowsAndAReprintWithoutProductShowsNone)
{
    QVariantMap credit = retrait();
    // Inserting a map replaces the keys already there and keeps the rest, such as client and
    // account. The product details are replaced whole, so no savings rate is left to print.
    credit.insert({{"type", "Credit"}, {"operation", "octroi"}, {"montant", 1500.0}, {"produit_details", QVariantMap{{"taux", 5}, {"pourcentage_penalite", 1},
                                                                                                                      {"mode_remboursement", "Mensuel"}}}});
    const QString t = pdftotext(ImpressionTransaction(credit)._createPdfA4(), {}).simplified();
    for (const char* attendu : {"Taux d'intérêt:", "5%", "Taux de pénalité:", "Mode de remboursement:", "Octroi de crédit", "1500.00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu;
    EXPECT_FALSE(t.contains("Taux DAT:"));
    // An empty product map removes the whole section, heading included.
    credit.insert("produit_details", QVariantMap());
    credit.remove("iu");
    ImpressionTransaction sansProduit(credit);
    const QByteArray pdf = sansProduit._createPdfA4();
    const QString t2 = pdftotext(pdf, {}).simplified();
    EXPECT_FALSE(t2.contains("CARACTÉRISTIQUES DU PRODUIT"));
    // Without its key, the account number is the reference.
    EXPECT_TRUE(t2.contains("N°: 12026121810000012"));
    EXPECT_TRUE(lireCode(pdf).startsWith("ID:12026121810000012|"));
}

TEST_F(Recu, TheRollReceiptIsAsWideAsTheRollOnPagesOf80mm)
{
    // This setting turns on the footer with the application's name; "non" further down turns it
    // off.
    prefs().setString("zolt", "oui");
    prefs().setString("mention_facture", "Merci de votre fidélité");
    ImpressionTransaction e(retrait());
    const QByteArray pdf = e._createPdfThermique();
    garder(pdf, "recu_operation_rouleau.pdf");
    const QSizeF page = taillePagePdf(pdf);
    // 164.41 points are 58 mm, the width used when none has been chosen; 226.77 points are the 80
    // mm height of a page.
    EXPECT_NEAR(page.width(), 164.41, 0.5);
    EXPECT_NEAR(page.height(), 226.77, 0.5);
    // The receipt is longer than 80 mm, so it has to run over several pages.
    EXPECT_GE(pagesPdf(pdf), 2);
    const QString t = pdftotext(pdf, {}).simplified();
    for (const char* attendu : {"REÇU DE PAIEMENT", "Epargne libre", "N° Transaction: C20261218100000AB12", "Membre:", "Mado Kasa Lunda", "Succursale:", "Agence Centre",
                                "Frais:", "2.0", "Caissier:", "MONTANT", "100,00 FC", "Merci de votre fidélité", "Application: ZOLT", "par Norvanta"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Taux intérêt:"));
    // The code is on one of the pages.
    QString code;
    // Stops at the first page where a code is read; the text stays empty if none has one.
    for (int p = 0; p < pagesPdf(pdf) && code.isEmpty(); ++p) code = lireCode(pdf, p, 8);
    // Shorter than the A4 code: key, date without the time, and amount with its currency.
    EXPECT_EQ(code, "C20261218100000AB12|18/12/2026|100.0FC");
    // A chosen roll width wins; the "null" mention prints nothing; the footer is off.
    LargeurTicket::choisir(LargeurTicket::de(80));
    prefs().setString("zolt", "non");
    prefs().setString("mention_facture", "null");
    ImpressionTransaction large(retrait());
    const QByteArray pdf80 = large._createPdfThermique();
    // 80 mm make about 227 points, so 200 is enough to tell this roll from the 58 mm one.
    EXPECT_GT(taillePagePdf(pdf80).width(), 200);
    const QString t80 = pdftotext(pdf80, {}).simplified();
    EXPECT_FALSE(t80.contains("null"));
    EXPECT_FALSE(t80.contains("Application: ZOLT"));
    // The choice is not tied to one receipt, so it is withdrawn here: other tests expect the 58 mm
    // width.
    LargeurTicket::choisir(std::nullopt);
}

TEST_F(Recu, ARepaymentPrintsNoFeeLineAndAGrantPrintsItsInterest)
{
    QVariantMap r = retrait();
    // The fee of 2.0 is still in the map, so it is the operation that keeps the line from
    // printing.
    r.insert({{"type", "Credit"}, {"operation", "rembours"}});
    const QString t = pdftotext(ImpressionTransaction(r)._createPdfThermique(), {}).simplified();
    EXPECT_FALSE(t.contains("Frais:"));
    EXPECT_FALSE(t.contains("Taux intérêt:"));
    // For a grant the same "frais" value is printed as the interest, 50.0.
    r.insert({{"operation", "octroi"}, {"frais", 50.0}});
    EXPECT_TRUE(pdftotext(ImpressionTransaction(r)._createPdfThermique(), {}).simplified().contains("Taux intérêt: 50.0"));
    // An operation without a label of its own is printed under its raw name.
    r.insert({{"operation", "penalite"}});
    EXPECT_TRUE(pdftotext(ImpressionTransaction(r)._createPdfThermique(), {}).simplified().contains("penalite"));
}

TEST_F(Recu, OpeningPrintsTheA4OnceAndSendsTheOperationRowAlone)
{
    // Set before the screen opens, because opening it is what sends the operation.
    serveur().garderRequetes(20);
    // This row has the receipt's key and C2 does not. It also sits in another branch than C2, so
    // the row to send is found by its key and not by branch.
    bdd().insert("operations", {{"iu", "C20261218100000AB12"}, {"iu_membre", "MB1"}, {"montant", 100}, {"devise", "FC"}, {"operation", "retrait"},
                                {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}});
    bdd().insert("operations", {{"iu", "C2"}, {"iu_membre", "MB1"}, {"montant", 5}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    // Must exist before the screen is shown, since opening the receipt prints at once.
    FauxDialogue impression;
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ImpressionTransaction(retrait());
    f->nav->push(e);
    // Printing and sending both follow from the opening and may end in either order, so both are
    // waited for.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && e->envoiTermine(); }));
    EXPECT_NEAR(impression.ouvertures().first().format.largeur, 595.28, 1);
    EXPECT_TRUE(impression.ouvertures().first().nom.startsWith("Reçu_Transaction_C20261218100000AB12")) << impression.ouvertures().first().nom.toStdString();
    const auto envois = serveur().requetesVers("/zolt/mob/sync_operationsFinances.php");
    ASSERT_EQ(envois.size(), 1);
    const QJsonArray a = QJsonDocument::fromJson(envois.first().champ("operations").toUtf8()).array();
    // One row only: C2 is pending in the same table but must not travel with this receipt.
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a.first().toObject()["iu"].toString(), "C20261218100000AB12");
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("recu_operation_1366.png"));
    // The roll chosen in the layout dialog prints on the roll.
    e->_showFormatDialog();
    auto* d = dialogue<QDialog>("dialogueFormat");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->findChild<QRadioButton*>("choixA4")->isChecked());
    d->findChild<QRadioButton*>("choixThermique")->setChecked(true);
    cliquer(d, "boutonImprimerFormat");
    // The count is a running total: the A4 from the opening plus this roll. Exactly two shows that
    // the A4 was not printed again.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 2 && !e->impressionEnCours(); }));
    EXPECT_NEAR(impression.ouvertures().at(1).format.largeur, 164.41, 0.5);
    // Back replaces the receipt by the sector's home.
    cliquer(e, "boutonRetour");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DashboardPage"; }));
}
}
