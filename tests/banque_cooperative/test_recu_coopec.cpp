// The deposit receipt: both layouts read back from their PDFs, the duplicate marks, the shared
// text, the format dialog and the A4 printed once when it opens.
#include "banque_cooperative/impression_coopec_screen.h"
#include "outils_coopec.h"
#include "outils_impression.h"
#include "services/nombres.h"
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRadioButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Cases share one sample deposit; those that need a window build it in f, and the PDF and text
// checks call the screen's own builders directly.
class RecuCoopec : public CoopecTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        // The window goes, with the screens pushed in it, before the base fixture takes down what
        // they may still use.
        f.reset();
        CoopecTest::TearDown();
    }
    static QVariantMap depot()
    {
        return {{"idtrans", "090514030325E12D7781"}, {"nomMembre", "Mado Lunda"}, {"telephoneMembre", "0990001122"}, {"montant", 1500.5},
                {"devise", "FC"}, {"compte", "3301"}, {"entreprise", "Coop du Reçu"}, {"adresse", "Rue 1"}, {"telephone", "0811"},
                {"zolt", "oui"}, {"userAgent", "Amani"}};
    }
    // simplified() turns line breaks and runs of spaces into single spaces, so an expected phrase
    // is found wherever the layout wraps it and whichever space separates the thousands.
    static QString texte(const QByteArray& pdf) { return pdftotext(pdf).simplified(); }
};

TEST_F(RecuCoopec, TheA4ReceiptNamesTheDepositTheMemberAndTheAmount)
{
    // No window is needed to build a PDF. The heading expected below is not the deposit's own
    // "Coop du Reçu" and "0811", which the roll prints instead.
    ImpressionCoopecScreen e(depot(), false);
    const QString t = texte(e._createPdfA4());
    for (const char* attendu : {"Coop Lumière", "Tel: 0990000000", "REÇU DE DÉPÔT", "Date: 18/12/2026 10:00:00", "Opérateur: Amani",
                                "N° opération: 090514030325E12D7781", "Membre: Mado Lunda", "Tél: 0990001122", "Compte: 3301", "MONTANT TOTAL",
                                "1 500,50", "FC", "Signature du caissier", "Signature du membre", "Scannez pour vérifier"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("DUPLICATA"));
    // 210 mm / 25.4 * 72 = 595.28 points, the width of an A4 page.
    EXPECT_NEAR(taillePagePdf(e._createPdfA4()).width(), 595.28, 1);
    // The QR text carries the amount unformatted, 1500.5 and not "1 500,50", and takes its time
    // from the argument, hence 10:00:01 here against 10:00:00 on the page.
    EXPECT_EQ(e.texteQr(QDateTime(QDate(2026, 12, 18), QTime(10, 0, 1))), "090514030325E12D7781|Mado Lunda|1500.5|FC|18/12/2026 10:00:01");
}

TEST_F(RecuCoopec, ADuplicateIsMarkedOnScreenOnBothLayoutsAndInTheText)
{
    // The word "null" stored as a preference must not reach the paper; the roll is checked for it
    // below.
    prefs().setString("mention_facture", "null");
    prefs().setString("zolt", "oui");
    f = std::make_unique<Fenetre>(1366, 800);
    FauxDialogue impression;
    auto* e = new ImpressionCoopecScreen(depot(), true);
    f->nav->push(e);
    // Waits for the print to finish as well as start; an assertion, since first() below needs a
    // non-empty list.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && !e->impressionEnCours(); }));
    EXPECT_TRUE(impression.ouvertures().first().nom.startsWith("Reçu_090514030325E12D7781"));
    EXPECT_NE(trouverAffiche<QLabel>(e, "duplicataBarre"), nullptr);
    EXPECT_NE(trouverAffiche<QLabel>(e, "duplicataCarte"), nullptr);
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("recu_coopec_1366.png"));
    EXPECT_TRUE(texte(e->_createPdfA4()).contains("DUPLICATA"));
    // Both layouts are written out for viewing, to ZOLT_CAPTURES or else the test's folder. A file
    // that cannot be opened is skipped without failing the test.
    for (const auto& [nom, pdf] : QList<QPair<QString, QByteArray>>{{"recu_coopec_a4.pdf", e->_createPdfA4()}, {"recu_coopec_rouleau.pdf", e->_createPdfThermique()}}) {
        QFile sortie(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath(nom));
        if (sortie.open(QIODevice::WriteOnly)) sortie.write(pdf);
    }
    const QString rouleau = texte(e->_createPdfThermique());
    for (const char* attendu : {"Coop du Reçu", "Tel: 0811", "*** DUPLICATA ***", "REÇU DE DÉPÔT", "ID:", "090514030325E12D7781", "Membre:",
                                "Téléphone:", "Compte:", "Agent:", "Amani", "MONTANT", "1 500,50 FC", "Application: ZOLT", "par Norvanta"})
        EXPECT_TRUE(rouleau.contains(QString::fromUtf8(attendu))) << attendu << "\n" << rouleau.toStdString();
    EXPECT_FALSE(rouleau.contains("null"));
    // 58 mm / 25.4 * 72 = 164.41 points wide; the height of 226.77 points is 80 mm by the same
    // sum.
    EXPECT_NEAR(taillePagePdf(e->_createPdfThermique()).width(), 164.41, 0.5);
    EXPECT_NEAR(taillePagePdf(e->_createPdfThermique()).height(), 226.77, 0.5);
    const QString partage = e->textePartage(QDateTime(QDate(2026, 12, 18), QTime(10, 5)));
    // Here the currency comes before the amount, the reverse of the roll, and the time has no
    // seconds.
    EXPECT_EQ(partage, "DUPLICATA - REÇU DE DÉPÔT\n-------------------\nN° opération : 090514030325E12D7781\nDate : 18/12/2026 10:05\n"
                       "Membre : Mado Lunda\nTél : 0990001122\nCompte : 3301\nOpérateur : Amani\n-------------------\n"
                       "MONTANT : FC " + nombres::montantDeuxDecimales(1500.5) + "\n-------------------\nMerci pour votre confiance\n");
}

TEST_F(RecuCoopec, WithoutCurrencyOrCompanyTheDefaultsAreShown)
{
    prefs().setString("entreprise", "");
    // The deposit still says "oui" for this key, so the missing "Application: ZOLT" line shows
    // that the preference decides.
    prefs().setString("zolt", "non");
    QVariantMap d = depot();
    d.remove("devise");
    // A null phone keeps its line with nothing after the colon. The shared text is not simplified,
    // so the trailing space counts in the check below.
    d.insert("telephoneMembre", QVariant());
    ImpressionCoopecScreen e(d, false);
    const QString a4 = texte(e._createPdfA4());
    EXPECT_TRUE(a4.contains("Do Ruvave"));
    EXPECT_TRUE(a4.contains("USD"));
    const QString rouleau = texte(e._createPdfThermique());
    EXPECT_TRUE(rouleau.contains("Coop du Reçu"));
    EXPECT_TRUE(rouleau.contains("1 500,50 USD"));
    EXPECT_FALSE(rouleau.contains("Application: ZOLT"));
    EXPECT_TRUE(e.textePartage(Horloge::maintenant()).contains("\nTél : \n"));
    EXPECT_TRUE(e.textePartage(Horloge::maintenant()).contains("MONTANT : USD " + nombres::montantDeuxDecimales(1500.5)));
}

TEST_F(RecuCoopec, TheRollChoiceSticksAfterCancelAndAPrintRequestedDuringAPrintIsDropped)
{
    f = std::make_unique<Fenetre>(1366, 800);
    // This reply holds the first print open until liberer(), which keeps impressionEnCours() true
    // while a second one is requested.
    FauxDialogue impression(FauxDialogue::Reponse::retenue);
    auto* e = new ImpressionCoopecScreen(depot(), false);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    EXPECT_TRUE(e->impressionEnCours());
    e->_showFormatDialog();
    auto* d = dialogue<QDialog>("dialogueFormat");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QRadioButton*>("choixThermique")->text(), "Format Thermique (58mm)");
    d->findChild<QRadioButton*>("choixThermique")->click();
    cliquer(d, "boutonImprimerFormat");
    EXPECT_TRUE(attendreQue([&] { return impression.ouvertures().size() >= 1; }));
    // A print that must not start gives no event to wait for, so a fixed delay leaves it time to
    // show up before the count is read.
    patienter(100);
    EXPECT_EQ(impression.ouvertures().size(), 1);
    impression.liberer();
    ASSERT_TRUE(attendreQue([&] { return !e->impressionEnCours(); }));
    e->_showFormatDialog();
    d = dialogue<QDialog>("dialogueFormat");
    ASSERT_NE(d, nullptr);
    // The choice made for the dropped print was still kept: the reopened dialog starts on the
    // roll, and cancelling it leaves format() there.
    EXPECT_TRUE(d->findChild<QRadioButton*>("choixThermique")->isChecked());
    cliquer(d, "boutonAnnulerFormat");
    EXPECT_EQ(e->format(), EcranRecu::Format::thermique);
}
}
