// The tax receipt: the A4 and the roll read back from their PDFs with the QR code holding the
// payment's key, the optional lines, the shared text, the card and the A4 printed once by itself.
#include "fixture_taxes.h"
#include "outils_impression.h"
#include "taxes/imprimer_recu_taxes.h"
#include <QAbstractButton>
#include <QDialog>
#include <QLabel>

using namespace zolt;
using namespace zolt::test;

namespace {

// Holds the one payment that the receipt tests start from. Each test takes its own copy and
// removes or replaces fields to see how the A4, the roll and the shared text cope with a gap.
class RecuTaxes : public TaxesTest {
protected:
    // Builds a new map on each call, so a key removed in one test is still there in the next. The
    // day and the hour are separate fields, the amount is a double, and iu is the key that the QR
    // code must give back.
    static QVariantMap operation()
    {
        return {{"date_operation", "2026-12-18"}, {"heure", "09:30"}, {"libelle_taxes", QString::fromUtf8("Étalage")}, {"iu_libelle_taxes", "L1"},
                {"iu_service_taxes", "S1"}, {"nom_service", QString::fromUtf8("Marché")}, {"idm", "M1"}, {"id_suc", "S1"}, {"montant", 1500.0},
                {"devise", "FC"}, {"user", "agent@mairie.cd"}, {"nom_user", "Kalala"}, {"mode_paiement", "Cash"}, {"iu", "20261218093000"},
                {"code_contribuable", "K-01"}, {"nom_contribuable", "Mbuyi"}, {"tel_contribuable", "0811"}, {"status", "0"}};
    }
};

TEST_F(RecuTaxes, A4CarriesTheCompanyTheRowsTheTotalAndTheKeyInItsQrCode)
{
    prefs().setString("telephone", "0811000");
    prefs().setString("mention_facture_personalise", "Merci de votre civisme");
    prefs().setString("zolt", "oui");
    // The clock says 10:02:05 while the payment says 09:30, so the "Date: 18/12/2026 10:02:05"
    // expected below can only come from the clock at printing.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 2, 5)));
    ImprimerRecuTaxesScreen e(operation());
    const QByteArray a4 = e._createPdfA4();
    // simplified() turns each run of spaces and line breaks into one space, so a label and its
    // value placed apart on the page still match as "Service Marché", and the thousands separator
    // of "1 500,00" matches whichever Unicode space is used.
    const QString t = pdftotext(a4).simplified();
    for (const char* attendu : {"MAIRIE DE KASA", "Succursale: Marché central", "Tel: 0811000", "RECU DE PAIEMENT", "Date: 18/12/2026 10:02:05",
                                "N° Operation: 20261218093000", "Agent: Kalala", "Contribuable: Mbuyi", "Code: K-01", "Service Marché", "Libelle Étalage",
                                "Mode de paiement Cash", "TOTAL PAYE", "1 500,00 FC", "Scannez pour verifier", "Merci de votre civisme",
                                "Application : ZOLT", "par Norvanta"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // A4 is 210 mm wide: 210 / 25.4 x 72 = 595.28 points.
    EXPECT_NEAR(taillePagePdf(a4).width(), 595.28, 1);
    EXPECT_EQ(lireCode(a4), "20261218093000");

    // Without key no code; a branch named as the company is not printed; the agent falls back
    // on the e-mail; no service line without a service.
    prefs().setString("nomsuccursale", "Mairie de Kasa");
    prefs().setString("zolt", "non");
    QVariantMap sans = operation();
    // Four fields go at once, but code_contribuable and user stay: they must still print as "Code:
    // K-01" and as the agent's e-mail.
    for (const char* k : {"iu", "nom_user", "nom_service", "nom_contribuable"}) sans.remove(k);
    ImprimerRecuTaxesScreen e2(sans);
    const QByteArray a4b = e2._createPdfA4();
    const QString t2 = pdftotext(a4b).simplified();
    EXPECT_FALSE(t2.contains("Succursale"));
    EXPECT_FALSE(t2.contains("Norvanta")) << "no credit lines unless asked";
    EXPECT_FALSE(t2.contains("Service"));
    EXPECT_TRUE(t2.contains("Agent: agent@mairie.cd"));
    EXPECT_TRUE(t2.contains("Code: K-01")) << "the code prints alone on the A4";
    EXPECT_TRUE(lireCode(a4b).isEmpty());
}

TEST_F(RecuTaxes, RollIs58mmWideWithItsRowsAndTheCreditLinesOnlyWhenAsked)
{
    for (const auto& [zolt, credit] : QList<QPair<QString, bool>>{{"oui", true}, {"non", false}}) {
        SCOPED_TRACE(zolt.toStdString());
        prefs().setString("zolt", zolt);
        prefs().setString("mention_facture_personalise", "Merci de votre civisme");
        ImprimerRecuTaxesScreen e(operation());
        const QByteArray r = e._createPdfThermique();
        const QString t = pdftotext(r).simplified();
        for (const char* attendu : {"MAIRIE DE KASA", "PREUVE DE PAIEMENT", "N° Operation:", "Service:", "Libelle:", "Contribuable:", "Code:", "Mode:", "Agent:",
                                    "TOTAL PAYE:", "1 500,00 FC", "Merci de votre civisme"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
        EXPECT_EQ(t.contains("ZOLT"), credit);
        // 58 mm / 25.4 x 72 = 164.41 points; the height is left unchecked.
        EXPECT_NEAR(taillePagePdf(r).width(), 164.41, 0.5);
        // The code closes the roll, on its last page.
        EXPECT_EQ(lireCode(r, pagesPdf(r) - 1, 8), "20261218093000");
    }
    // On the roll the code shows only with the name.
    QVariantMap sansNom = operation();
    // The code K-01 is still in the map, yet it must vanish with the name; the A4 without a name
    // keeps it.
    sansNom.remove("nom_contribuable");
    ImprimerRecuTaxesScreen e(sansNom);
    EXPECT_FALSE(pdftotext(e._createPdfThermique()).contains("K-01"));
}

TEST_F(RecuTaxes, SharedTextListsEveryLineEvenEmptyOnes)
{
    QVariantMap op = operation();
    op.remove("nom_contribuable");
    // Text that is not a number must come out as 0,00, and the missing currency as FC.
    op.insert("montant", "abc");
    op.remove("devise");
    ImprimerRecuTaxesScreen e(op);
    const QString attendu = QString::fromUtf8("RECU DE PAIEMENT DE TAXE\n-------------------------\nN° Operation: 20261218093000\nDate: 2026-12-18 09:30\n"
                                              "Service: Marché\nLibelle: Étalage\nContribuable: \n-------------------------\nMONTANT PAYE: 0,00 FC\n"
                                              "Mode: Cash\nAgent: Kalala\n-------------------------\nMerci.\n");
    // The whole text is compared, so the space after the empty "Contribuable:" and the final line
    // break count too. The date here is the payment's own, 09:30, not the clock's.
    EXPECT_EQ(e.textePartage(), attendu);
}

TEST_F(RecuTaxes, OpeningPrintsOneA4AndTheFormatChoiceSticks)
{
    f = std::make_unique<Fenetre>(1366, 800);
    // Must exist before the screen is pushed, because opening the screen starts the print without
    // any click.
    FauxDialogue impression;
    auto* e = new ImprimerRecuTaxesScreen(operation());
    f->nav->push(e);
    // Waits for the dialog and for the end of the job, since printing goes on after the push
    // returns.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && !e->impressionEnCours(); }));
    EXPECT_EQ(e->format(), EcranRecu::Format::a4);
    EXPECT_TRUE(impression.ouvertures().first().nom.startsWith("Recu_Taxe_"));
    // Leaves time for a second, unwanted print to start before the openings are counted again.
    patienter(50);
    capture(e, "recu_taxes_1366.png");
    EXPECT_EQ(impression.ouvertures().size(), 1);
    QStringList textes;
    for (auto* l : e->findChildren<QLabel*>()) textes << l->text();
    for (const char* attendu : {"Preuve de paiement", "Detail de l'operation", "TOTAL PAYE", "1 500,00 FC", "Mbuyi", "K-01"})
        EXPECT_TRUE(textes.join('|').contains(QString::fromUtf8(attendu))) << attendu;
    e->_showFormatDialog();
    QDialog* d = e->dialogueFormat();
    ASSERT_NE(d, nullptr);
    QAbstractButton* rouleau = nullptr;
    for (auto* b : d->findChildren<QAbstractButton*>())
        if (b->text() == "Format Thermique (58mm)") rouleau = b;
    ASSERT_NE(rouleau, nullptr);
    rouleau->click();
    // Closing by reject after the click shows that the click alone set the format: leaving the
    // dialog does not bring the A4 back.
    d->reject();
    EXPECT_EQ(e->format(), EcranRecu::Format::thermique);
}
}
