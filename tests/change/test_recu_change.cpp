// The exchange receipt: both layouts read back from their PDFs, the QR code holding the
// operation's key, the identity defaults, the shared text and the A4 printed once by itself.
#include "change/impression_transaction_change.h"
#include "outils_change.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Each test builds the receipt screen from the same sample operation and changes the keys it
// needs, so an expected text can be traced back to the map below. The clock is fixed in the tests
// whose output carries the time of printing or sharing.
class RecuChange : public ChangeTest {
protected:
    static QVariantMap operation()
    {
        return {{"date_operation", "2026-12-18 09:00:00"}, {"provenance", "USD"}, {"restituer", "FC"}, {"montant_recu", 100.0}, {"montant_remis", 280000.0},
                {"taux_applique", 2800.0}, {"profit", 5000.0}, {"devise_profit", "FC"}, {"user", "kasa@change.cd"}, {"nom_user", "Kasa"}, {"client", "Mbuyi"},
                {"tel_client", "0990"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"iu", "20261218090000AB12"}};
    }
};

TEST_F(RecuChange, A4CarriesTheTableTheSummaryAndTheSignaturesButNotTheProfit)
{
    prefs().setString("telephone", "0811");
    // The fixed time differs from the recorded 09:00:00 on purpose: the A4 must print 10:02:05,
    // which shows that its date comes from the clock and not from date_operation.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 2, 5)));
    ImpressionTransactionChange e(operation());
    const QByteArray a4 = e._createPdfA4();
    // simplified() turns each run of white space, narrow no-break spaces and line breaks included,
    // into one plain space. That is why "280 000,00" can be searched with an ordinary space, and a
    // label next to its value in the table reads as one phrase.
    const QString t = pdftotext(a4).simplified();
    for (const char* attendu : {"Change Lumière", "Tel: 0811", "OPÉRATION DE", "CHANGE", "Date: 18/12/2026 10:02:05", "Opérateur: Kasa",
                                "N° Opération: 20261218090000AB12", "Client: Mbuyi", "Devise donnée USD", "Montant donné 100,00 USD", "Devise reçue FC",
                                "Montant reçu 280 000,00 FC", "Taux appliqué 2800.0", "RÉCAPITULATIF", "Signature du caissier", "Signature du client",
                                "Scannez pour vérifier"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("5 000")) << "the profit is not printed";
    // The customer's telephone is in the operation but stays off the page, while the shop's own
    // number is printed.
    EXPECT_FALSE(t.contains("0990"));
    EXPECT_FALSE(t.contains("Application: ZOLT"));
    // 210 mm at 72 points per 25.4 mm make 595.28 points, the width of an A4 page.
    EXPECT_NEAR(taillePagePdf(a4).width(), 595.28, 1);
    EXPECT_EQ(lireCode(a4), "20261218090000AB12");
}

TEST_F(RecuChange, RollIs80mmHighWithItsRowsMentionAndDefaults)
{
    // Set to empty rather than removed: an empty identity preference must fall back to the default
    // texts expected below.
    for (const char* k : {"entreprise", "adresse", "telephone"}) prefs().setString(k, "");
    struct Cas {
        const char* mention;
        const char* zolt;
        bool mentionVue, applicationVue;
    };
    // The mention is left out both when empty and when it is the word "null" stored as text. The
    // application line needs "oui": "non" and an empty preference both hide it.
    const Cas cas[] = {{"Merci et à bientôt", "oui", true, true}, {"null", "non", false, false}, {"", "", false, false}};
    for (const Cas& c : cas) {
        prefs().setString("mention_facture", QString::fromUtf8(c.mention));
        prefs().setString("zolt", c.zolt);
        QVariantMap sansClient = operation();
        // With the key missing altogether, the "Client:" label must still be printed, and the
        // check on "null" below also covers its value.
        sansClient.remove("client");
        ImpressionTransactionChange e(sansClient);
        const QByteArray r = e._createPdfThermique();
        const QString t = pdftotext(r).simplified();
        for (const char* attendu : {"Mon Entreprise", "Adresse non définie", "Tel: Non disponible", "OPÉRATION DE CHANGE", "N° Opération:",
                                    "Opérateur:", "Client:", "Donne:", "100,00 USD", "Reçoit:", "280 000,00 FC", "Taux appliqué:", "2800.0"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
        EXPECT_EQ(t.contains(QString::fromUtf8("Merci et à bientôt")), c.mentionVue) << c.mention;
        EXPECT_FALSE(t.contains("null"));
        EXPECT_EQ(t.contains("Application: ZOLT"), c.applicationVue) << c.zolt;
        // In points, 58 mm make 164.41 and 80 mm make 226.77, so the page is 58 mm wide and 80 mm
        // high.
        EXPECT_NEAR(taillePagePdf(r).width(), 164.41, 0.5);
        EXPECT_NEAR(taillePagePdf(r).height(), 226.77, 0.5);
        EXPECT_EQ(lireCode(r, 0, 8), "20261218090000AB12");
    }
}

TEST_F(RecuChange, SharedTextIsTheTicketLineByLineWithTheTimeOfSharing)
{
    ImpressionTransactionChange e(operation());
    // Fixed after the screen is built, so the expected date proves that the clock is read when the
    // text is made. The 59 seconds are cut, not rounded up: 08:05:59 is shared as 08:05.
    Horloge::fixer(QDateTime(QDate(2026, 12, 19), QTime(8, 5, 59)));
    const QString tirets(19, '-');
    // The whole text is compared, so the U+202F between thousands, the 19 dashes of each rule and
    // the final line break all count.
    EXPECT_EQ(e.textePartage(), QString::fromUtf8("OPÉRATION DE CHANGE\n") + tirets + QString::fromUtf8("\nDonné : 100,00 USD\nReçu : 280\u202F000,00 FC\n"
                                                                                                    "Taux : 2800.0\nN° Opération : 20261218090000AB12\n"
                                                                                                    "Date : 19/12/2026 08:05\nOpérateur : kasa@change.cd\n") +
                                        tirets + QString::fromUtf8("\nMerci de votre confiance\n"));
}

TEST_F(RecuChange, RecordedDateShowsInFrenchOrAsItIs)
{
    struct Cas {
        QVariant valeur;
        const char* attendu;
    };
    // A space or a "T" may separate date and time, and a date alone reads as midnight. A text that
    // is no date comes back unchanged, and a null value gives an empty text.
    const QList<Cas> cas{{QVariant(), ""},
                         {"2026-12-18 09:00:00", "18/12/2026 09:00:00"},
                         {"2026-12-18T17:45:03", "18/12/2026 17:45:03"},
                         {"2026-12-18", "18/12/2026 00:00:00"},
                         {"hier soir", "hier soir"},
                         {"", ""}};
    for (const Cas& c : cas) EXPECT_EQ(ImpressionTransactionChange::_formatDate(c.valeur), QString::fromUtf8(c.attendu)) << c.valeur.toString().toStdString();
}

TEST_F(RecuChange, ScreenShowsTheOperationWithItsRecordedDateAndTheRateAsItsOwnNumber)
{
    f = std::make_unique<Fenetre>(1366, 800);
    FauxDialogue impression;
    QVariantMap op = operation();
    op.insert("client", "");
    // Only the received amount is changed. The screen must still show 280 000,00 FC, not the 3 456
    // 600 that 1234.5 at 2800 would give: it displays what was recorded and recalculates nothing.
    op.insert("montant_recu", 1234.5);
    auto* e = new ImpressionTransactionChange(op);
    f->nav->push(e);
    // Opening the screen starts a print by itself. Waiting until the dialog has opened once and
    // printing has ended keeps the checks from reading a screen still at work.
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && !e->impressionEnCours(); }));
    struct Cas {
        const char* nom;
        const char* valeur;
    };
    // Labels are found by "recu_" followed by their caption, so renaming a caption breaks the
    // lookup. The empty customer keeps its row, with no text in it.
    for (const Cas& c : {Cas{"recu_N° Opération", "20261218090000AB12"}, Cas{"recu_Date", "18/12/2026 09:00:00"}, Cas{"recu_Opérateur", "kasa@change.cd"},
                         Cas{"recu_Client", ""}, Cas{"recu_Donné", "1\u202F234,50 USD"}, Cas{"recu_Reçu", "280\u202F000,00 FC"},
                         Cas{"recu_Taux appliqué", "2800.0"}}) {
        auto* l = e->findChild<QLabel*>(QString::fromUtf8(c.nom));
        ASSERT_NE(l, nullptr) << c.nom;
        EXPECT_EQ(l->text(), QString::fromUtf8(c.valeur)) << c.nom;
    }
    QStringList textes;
    for (auto* l : e->findChildren<QLabel*>()) textes << l->text();
    EXPECT_TRUE(textes.contains(QString::fromUtf8("Détail de l'opération")));
    EXPECT_TRUE(textes.contains(QString::fromUtf8("Reçu de change")));
    struct Bouton {
        const char* nom;
        const char* texte;
        const char* icone;
        const char* couleur;
    };
    for (const Bouton& b : {Bouton{"boutonImprimer", "Réimprimer", "print", "#1976D2"}, Bouton{"boutonPartager", "Partager", "share", "#2E7D32"}}) {
        auto* bouton = trouver<QPushButton>(e, b.nom);
        ASSERT_NE(bouton, nullptr) << b.nom;
        EXPECT_EQ(bouton->text(), QString::fromUtf8(b.texte));
        EXPECT_EQ(iconeDe(bouton), b.icone);
        EXPECT_TRUE(bouton->styleSheet().contains(b.couleur)) << b.nom;
    }
    QVariantMap entier = operation();
    // A whole number in the map is written "2800", while the double of the sample gives "2800.0":
    // the type of the stored value decides the text.
    entier.insert("taux_applique", 2800);
    EXPECT_TRUE(ImpressionTransactionChange(entier).textePartage().contains("Taux : 2800\n"));
}

TEST_F(RecuChange, OpeningPrintsOneA4AndTheDialogReprintsOnTheRoll)
{
    f = std::make_unique<Fenetre>(1366, 800);
    FauxDialogue impression;
    auto* e = new ImpressionTransactionChange(operation());
    // The roll is the format before the screen is shown; the automatic print on opening is what
    // switches it to A4.
    EXPECT_EQ(e->format(), EcranRecu::Format::thermique);
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && !e->impressionEnCours(); }));
    EXPECT_EQ(e->format(), EcranRecu::Format::a4);
    EXPECT_TRUE(impression.ouvertures().first().nom.startsWith("Operation_Change_"));
    // The pause gives a second automatic print time to appear, so the count of one read after it
    // means something.
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("recu_change_1366.png"));
    EXPECT_EQ(impression.ouvertures().size(), 1);
    e->_showFormatDialog();
    QDialog* d = e->dialogueFormat();
    ASSERT_NE(d, nullptr);
    // The choice is found by its caption, the loop leaving a null pointer when no button carries
    // it.
    QAbstractButton* rouleau = nullptr;
    for (auto* b : d->findChildren<QAbstractButton*>())
        if (b->text() == "Format Thermique (80mm)") rouleau = b;
    ASSERT_NE(rouleau, nullptr);
    rouleau->click();
    EXPECT_EQ(e->format(), EcranRecu::Format::thermique);
}
}
