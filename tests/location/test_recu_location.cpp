// The rental receipt: both layouts read back from their PDFs (text, page size, QR code), the
// shared text, and the A4 printed once when the screen opens, the roll on request.
#include "../transport/outils_transport.h"
#include "location/impression_location.h"
#include "outils_impression.h"
#include "plateforme/dossiers.h"
#include "services/nombres.h"
#include "services/pdf/rendu_pdf.h"
#include <QDialog>
#include <QDir>
#include <QRadioButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// The shop's address and telephone and the clock are fixed here, so that the tests can compare
// receipt text literally. Each test builds its own ImpressionLocation from recu() and reads the
// result back from the PDF, the shared text or the recorded print jobs.
class RecuLocation : public TransportTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        TransportTest::SetUp();
        prefs().setString("adresse", "Av. du Lac 12");
        prefs().setString("telephone", "0990000000");
        // The five seconds matter: the A4 page and its code show "18/12/2026 10:00:05", while the
        // shared text stops at the minute, "18/12/2026 10:00".
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0, 5)));
    }
    void TearDown() override
    {
        // The window goes first, so that no screen is still alive when the base fixture undoes its
        // own set-up.
        f.reset();
        TransportTest::TearDown();
    }
    // One contract whose amounts agree with each other: 1500 planned less 10 paid leaves 1490, and
    // the deposit of 100 stays out of that sum. The tests look for these values, so a change here
    // must be carried into their expected texts.
    static QVariantMap recu()
    {
        return {{"numero_contrat", "LOC-20261218095500"},
                {"client", "Mado Kasa"},
                {"telephone", "0810000000"},
                {"adresse", "Goma"},
                {"article", "Camion benne"},
                {"categorie", "VEHICULE"},
                {"type_tarif", "JOUR"},
                {"quantite", 3},
                {"date_debut", "18/12/2026 09:55"},
                {"date_fin_prevue", "21/12/2026 09:55"},
                {"total_prevu", 1500.0},
                {"total_paye", 10.0},
                {"montant_paye_maintenant", 10.0},
                {"reste", 1490.0},
                {"devise", "USD"},
                {"caution", 100.0},
                {"operateur", "U1"}};
    }
};
}

TEST_F(RecuLocation, LeRecuA4PorteLeContratLesMontantsEtUnCodeLisible)
{
    ImpressionLocation e(recu());
    const QByteArray pdf = e._createPdfA4();
    // Page sizes are in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.28 and 297 mm gives
    // 841.89, which is A4 upright.
    const QSizeF page = taillePagePdf(pdf);
    EXPECT_NEAR(page.width(), 595.28, 1);
    EXPECT_NEAR(page.height(), 841.89, 1);
    // simplified() turns every run of spaces and line breaks into one space, so a label that the
    // layout wraps over two lines is still found.
    const QString t = pdftotext(pdf, {}).simplified();
    for (const char* attendu : {"REÇU DE LOCATION", "Trans Kivu", "Av. du Lac 12", "Date: 18/12/2026 10:00:05", "Opérateur: Agent Mbuyi",
                                "Client: Mado Kasa", "Tél: 0810000000", "N° Contrat", "LOC-20261218095500", "Camion benne", "Type tarif", "JOUR",
                                "Date fin prévue", "21/12/2026 09:55", "Total prévu", "Reste à payer", "MONTANT ENCAISSÉ AUJOURD'HUI",
                                "Signature du caissier", "Signature du client"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // No-break spaces have become plain ones through simplified(), so the first spelling matches
    // thousands grouped by whichever kind of space. The second accepts the form that
    // montantDeuxDecimales() itself gives.
    EXPECT_TRUE(t.contains(QString::fromUtf8("USD 1 490,00")) || t.contains("USD " + nombres::montantDeuxDecimales(1490))) << t.toStdString();
    // The code holds five fields in a fixed order, joined by '|': contract number, client, amount
    // paid, remainder, and the time of the receipt, with its seconds. The amounts carry no
    // currency.
    EXPECT_EQ(lireCode(pdf), "LOC-20261218095500|Mado Kasa|10,00|" + nombres::montantDeuxDecimales(1490) + "|18/12/2026 10:00:05");
}

TEST_F(RecuLocation, LeRouleauSuitLaLargeurLaMentionEtLePied)
{
    struct Cas {
        QString mention, zolt;
        bool mentionVue, piedVu;
    };
    // The mention has to be a real text: both an empty preference and the word "null" print
    // nothing. The foot line appears with "oui" and is absent with "non" or an empty value.
    for (const Cas& c : QList<Cas>{{"Merci pour la location", "oui", true, true}, {"null", "non", false, false}, {"", "", false, false}}) {
        prefs().setString("mention_facture", c.mention);
        prefs().setString("zolt", c.zolt);
        QVariantMap sansDevise = recu();
        // Without a currency the amounts must still read "USD 10,00", and the missing telephone
        // must not come out as the word "null".
        sansDevise.remove("devise");
        sansDevise.remove("telephone");
        ImpressionLocation e(sansDevise);
        const QByteArray pdf = e._createPdfThermique();
        // The roll is 58 mm wide: 58 / 25.4 * 72 = 164.41 points. Its height of 226.77 points is
        // 80 mm.
        EXPECT_NEAR(taillePagePdf(pdf).width(), 164.41, 0.5);
        EXPECT_NEAR(taillePagePdf(pdf).height(), 226.77, 0.5);
        const QString t = pdftotext(pdf, {}).simplified();
        EXPECT_TRUE(t.contains("USD 10,00")) << t.toStdString();
        EXPECT_TRUE(t.contains(QString::fromUtf8("Durée: 3 JOUR"))) << t.toStdString();
        EXPECT_EQ(t.contains("Merci pour la location"), c.mentionVue) << c.mention.toStdString();
        EXPECT_FALSE(t.contains("null"));
        EXPECT_EQ(t.contains("Application: ZOLT"), c.piedVu) << c.zolt.toStdString();
    }
}

// The receipt logo saved by the merchant heads both layouts.
TEST_F(RecuLocation, LeLogoDuRecuEnTeteLesDeuxFormats)
{
    // QImage::save() does not create folders, so the path has to exist before the logo is written.
    QDir().mkpath(Dossiers::donnees() + "/img");
    QImage logo(60, 60, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(Dossiers::donnees() + "/img/logo.png", "PNG"));
    // Counts the clearly red pixels of the first page. The margins of 200 and 60 let slightly
    // blended pixels at the logo's edge count too, and a PDF that cannot be opened gives -1, which
    // fails the "more than 100" checks.
    const auto pixelsRouges = [](const QByteArray& pdf) {
        RenduPdf rendu;
        if (!rendu.ouvrirOctets(pdf)) return -1;
        const QImage page = rendu.rendre(0, 2).convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            }
        return n;
    };
    ImpressionLocation e(recu());
    EXPECT_GT(pixelsRouges(e._createPdfA4()), 100);
    EXPECT_GT(pixelsRouges(e._createPdfThermique()), 100);
    // The logo is taken away so that it does not head receipts made later from the same data
    // folder. The two checks above are EXPECT, so this line is reached even when they fail.
    QFile::remove(Dossiers::donnees() + "/img/logo.png");
}

TEST_F(RecuLocation, LeTextePartageSuitSonOrdre)
{
    ImpressionLocation e(recu());
    const QStringList l = e.textePartageAt(Horloge::maintenant()).split('\n');
    // Stops the test before the indexed reads below: at(15) needs at least sixteen lines.
    ASSERT_GE(l.size(), 16);
    EXPECT_EQ(l.at(0), QString::fromUtf8("REÇU DE LOCATION"));
    EXPECT_EQ(l.at(1), QString(19, '-'));
    EXPECT_EQ(l.at(2), QString::fromUtf8("N° Contrat : LOC-20261218095500"));
    EXPECT_EQ(l.at(6), QString::fromUtf8("Période : 18/12/2026 09:55 - 21/12/2026 09:55"));
    EXPECT_EQ(l.at(9), QString::fromUtf8("Total déjà payé : USD 10,00"));
    EXPECT_EQ(l.at(13), "Date : 18/12/2026 10:00");
    EXPECT_EQ(l.at(14), QString::fromUtf8("Opérateur : Agent Mbuyi"));
    EXPECT_EQ(l.at(15), "Merci de votre confiance");
}

TEST_F(RecuLocation, OuvrirImprimeLeA4UneFoisPuisLeRouleauSurDemande)
{
    FauxDialogue impression;
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ImpressionLocation(recu());
    f->nav->push(e);
    // Both conditions are needed: the job has to be recorded and also finished, so that the roll
    // is not requested while the A4 is still printing.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && !e->impressionEnCours(); }));
    EXPECT_NEAR(impression.ouvertures().first().format.largeur, 595.28, 1);
    EXPECT_TRUE(impression.ouvertures().first().nom.startsWith(QString::fromUtf8("Reçu_Location_")));
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("recu_location_1366.png"));
    e->_showFormatDialog();
    // The dialog is looked up after _showFormatDialog() has returned, so that call must not block
    // until the user has chosen.
    auto* d = dialogue<QDialog>("dialogueFormat");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->findChild<QRadioButton*>("choixA4")->isChecked());
    d->findChild<QRadioButton*>("choixThermique")->setChecked(true);
    cliquer(d, "boutonImprimerFormat");
    // The count goes from 1 to 2: the choice adds exactly one job, read below at index 1, and the
    // A4 is not printed again.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 2 && !e->impressionEnCours(); }));
    EXPECT_NEAR(impression.ouvertures().at(1).format.largeur, 164.41, 0.5);
    EXPECT_EQ(e->format(), EcranRecu::Format::thermique);
}
