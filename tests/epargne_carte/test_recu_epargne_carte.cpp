// The card-savings receipt: its lines by kind, both layouts read back from their PDFs, the QR
// code holding the receipt number, the shared text and the A4 printed once when it opens.
#include "epargne_carte/imprimer_carte_epargne.h"
#include "outils_epargne_carte.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "services/nombres.h"
#include <QDir>

using namespace zolt;
using namespace zolt::test;

namespace {

// Only the last case opens the receipt in a window; the others build an ImprimerCarteEpargne
// straight from a map and read its lines, texts and PDF bytes, so f stays null for them.
class RecuEpargneCarte : public EpargneCarteTest {
protected:
    std::unique_ptr<Fenetre> f;
    void TearDown() override
    {
        f.reset();
        EpargneCarteTest::TearDown();
    }
    // A complete deposit of 3 boxes at 500, hence 1500. The balance differs from the amount, so a
    // receipt that mixed the two up would fail.
    static QVariantMap depot()
    {
        return {{"type", "depot"}, {"titre", "Dépôt"}, {"membre", "Kasa Lea"}, {"telephone", "0990001122"}, {"numero", "12345"}, {"mise", 500.0},
                {"devise", "FC"}, {"mois", "Décembre"}, {"annee", "2026"}, {"date_operation", "2026-12-18"}, {"montant", 1500.0}, {"nombre_case", "3"},
                {"solde", 1000.0}, {"user", "Jean"}, {"iu", "1797580800000123"}};
    }
    static QStringList libelles(const ImprimerCarteEpargne& e)
    {
        QStringList l;
        for (const auto& [libelle, valeur] : e._lignes()) l << libelle;
        return l;
    }
};

TEST_F(RecuEpargneCarte, TheLinesFollowTheKindOfOperation)
{
    struct Cas {
        QVariantMap changes;
        QStringList attendus;
    };
    const QStringList tous = {"Membre", "Téléphone", "Opération", "N° Carte", "Mise", "Période", "Nombre de cases", "Montant", "Solde", "Date", "Agent", "N° Reçu"};
    // A count of 0 drops the boxes line of the withdrawal; an absent phone and a blank month with
    // a blank year drop the phone and period lines.
    const QList<Cas> cas = {
        {{}, tous},
        {{{"type", "retrait"}, {"titre", "Retrait"}, {"nombre_case", 0}},
         {"Membre", "Téléphone", "Opération", "N° Carte", "Mise", "Période", "Montant", "Solde", "Date", "Agent", "N° Reçu"}},
        {{{"telephone", QVariant()}, {"mois", ""}, {"annee", ""}},
         {"Membre", "Opération", "N° Carte", "Mise", "Nombre de cases", "Montant", "Solde", "Date", "Agent", "N° Reçu"}},
    };
    for (const Cas& c : cas) {
        QVariantMap d = depot();
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it) {
            // A null value in the changes means the key is missing from the map; an empty text or
            // a 0 isn't null and is written in, so both absent and blank fields are tried.
            if (it.value().isNull()) d.remove(it.key());
            else d.insert(it.key(), it.value());
        }
        ImprimerCarteEpargne e(d);
        EXPECT_EQ(libelles(e), c.attendus);
    }
    QVariantMap annee = depot();
    annee.insert("mois", "");
    ImprimerCarteEpargne e(annee);
    // With the month blank the period is the year alone, without a leading space. Index 5 counts
    // the phone line, which this map has.
    EXPECT_EQ(e._lignes().value(5), (QPair<QString, QString>{"Période", "2026"}));
    // An amount that can't be read is shown as zero, and with no currency the text ends at the
    // space that would precede it. Type and title have fallbacks of their own.
    ImprimerCarteEpargne vide(QVariantMap{{"montant", "abc"}});
    EXPECT_EQ(vide._type(), "depot");
    EXPECT_EQ(vide._titre(), "Opération");
    EXPECT_TRUE(vide._lignes().contains({"Montant", "0,00 "}));
}

TEST_F(RecuEpargneCarte, BothLayoutsCarryTheLinesAndTheQrHoldsTheReceiptNumber)
{
    prefs().setString("entreprise", "Epargne Lumière");
    prefs().setString("telephone", "0811");
    prefs().setString("mention_facture", "null");
    prefs().setString("zolt", "oui");
    ImprimerCarteEpargne e(depot());
    const QByteArray a4 = e._createPdfA4();
    // simplified() turns each run of white space, no-break spaces included, into one plain space,
    // so the expected texts don't depend on line breaks or on the character that groups thousands.
    const QString t = pdftotext(a4).simplified();
    for (const char* attendu : {"Epargne Lumière", "Tel: 0811", "REÇU - DÉPÔT", "Date d'édition : 18/12/2026 10:00", "Agent : Jean", "Membre", "Kasa Lea",
                                "Nombre de cases", "1 500,00 FC", "1 000,00 FC", "1797580800000123", "Scannez pour vérifier"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("MONTANT TOTAL"));
    EXPECT_FALSE(t.contains("Signature"));
    // 595.28 points are 210 mm, the width of A4; below, 164.41 by 283.46 points are a page of 58
    // by 100 mm.
    EXPECT_NEAR(taillePagePdf(a4).width(), 595.28, 1);
    EXPECT_EQ(lireCode(a4), "1797580800000123");
    const QByteArray rouleau = e._createPdfThermique();
    const QString r = pdftotext(rouleau).simplified();
    for (const char* attendu : {"Epargne Lumière", "REÇU - DÉPÔT", "Membre:", "Kasa Lea", "N° Reçu:", "Application: ZOLT", "par Norvanta"})
        EXPECT_TRUE(r.contains(QString::fromUtf8(attendu))) << attendu << "\n" << r.toStdString();
    EXPECT_FALSE(r.contains("null"));
    EXPECT_NEAR(taillePagePdf(rouleau).width(), 164.41, 0.5);
    EXPECT_NEAR(taillePagePdf(rouleau).height(), 283.46, 0.5);
}

TEST_F(RecuEpargneCarte, TheSharedTextNamesTheOperationOnceAndLeavesOutBoxesOfAWithdrawal)
{
    QVariantMap r = depot();
    // The zero balance still has its line in the text, while the zero count of boxes has none.
    r.insert({{"type", "retrait"}, {"titre", "Retrait"}, {"nombre_case", 0}, {"solde", 0.0}});
    ImprimerCarteEpargne e(r);
    EXPECT_EQ(e.textePartage(), "REÇU - RETRAIT — Epargne Lumière\n-------------------\nMembre : Kasa Lea\nN° Carte : 12345\nMise : 500,00 FC\n"
                                "Montant : " + nombres::montantDeuxDecimales(1500) + " FC\nSolde : 0,00 FC\nDate : 2026-12-18\nAgent : Jean\nN° Reçu : 1797580800000123\n"
                                "-------------------\nMerci de votre confiance\n");
}

TEST_F(RecuEpargneCarte, OpeningPrintsOneA4ReceiptByItself)
{
    f = std::make_unique<Fenetre>(1366, 800);
    // The fake dialog exists before the screen is pushed, because the receipt prints without a
    // click once it is shown.
    FauxDialogue impression;
    auto* e = new ImprimerCarteEpargne(depot());
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1 && !e->impressionEnCours(); }));
    EXPECT_TRUE(impression.ouvertures().first().nom.startsWith("Recu_epargne_"));
    EXPECT_EQ(e->format(), EcranRecu::Format::a4);
    // The extra wait gives a second, unwanted print the time to show before the count is read
    // again.
    patienter(50);
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("recu_epargne_carte_1366.png"));
    EXPECT_EQ(impression.ouvertures().size(), 1);
}
}
