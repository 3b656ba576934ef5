// The subscriber receipt: totals per currency in order of appearance, the A4 and roll
// documents read back as text, and the screen driven through its dialogs (also as the hotel
// opens it by name).
#include "abonnes/imprimer_prestation_abonne.h"
#include "components/registre_ecrans.h"
#include "impression/logo_recu.h"
#include "outils_impression.h"
#include "outils_abonnes.h"
#include "pilotage_ecrans.h"
#include "plateforme/canaux.h"
#include "plateforme/dossiers.h"
#include "plateforme/horloge.h"
#include "services/preferences_service.h"
#include <QCborMap>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>

using namespace zolt;
using namespace zolt::abonnes;
using namespace zolt::test;

namespace {

// Builds one four-line receipt and one company header, then checks what the receipt code makes of
// them: totals per currency, an A4 page, a roll ticket, the logo lookup and the screen itself. The
// document tests pass fixed dates, turn the PDF back into text and search that text, so wording
// and number format count as much as presence. The window tests push the screen, wait for its
// action dialog and its header to be ready, and then click. Waiting for the header matters because
// the documents are built from it. Tests that change a field work on their own copy of the
// receipt.
RecuAbonne recuDeTest()
{
    RecuAbonne r;
    r.abonne = {{"nom", "Société Mwamba"}, {"iu", "123456789012"}, {"categorie", "Société"}, {"telephone", "0990000001"}};
    r.lignes = {{{"date_operation", "2026-12-01"}, {"heure_operation", "08:10"}, {"montant", 10.5}, {"devise", "USD"}, {"nom_user", "Lubo"}},
                {{"date_operation", "2026-12-02"}, {"heure_operation", "08:20"}, {"montant", "2500.25"}, {"devise", ""}, {"nom_user", "Lubo"}},
                {{"date_operation", "2026-12-03"}, {"heure_operation", "08:30"}, {"montant", 4.5}, {"devise", "USD"}, {"nom_user", "Lubo"}},
                {{"date_operation", "2026-12-04"}, {"heure_operation", "08:40"}, {"montant", "abc"}, {"nom_user", "Lubo"}}};
    r.numeroOperation = "900000000001";
    r.titre = "REÇU DE PRESTATIONS";
    return r;
}

// Company and branch carry the same name on purpose, which lets a test check that the branch is
// then dropped. The mention is the word "null" as text, a value the roll must treat as no mention.
EnteteRecuAbonne enteteDeTest()
{
    EnteteRecuAbonne e;
    e.entreprise = "Eau Pure Kin";
    e.succursale = "Eau Pure Kin";
    e.adresse = "12 av. Kasa-Vubu";
    e.telephone = "0812345678";
    e.mention = "null";
    e.operateur = "Lubo";
    return e;
}

// Adds nothing to the window fixture; it gives the tests that need folders, preferences or a
// window a suite name of their own.
class RecuAbonneTest : public AvecFenetre {
protected:
};

TEST(TotauxRecuAbonne, CurrenciesInOrderOfAppearanceMissingOnesAreFc)
{
    // The four lines give USD 10.5 + 4.5 = 15 and FC 2500.25 + 0. The second line has an empty
    // currency and the fourth has none at all; both fall under FC. The text "2500.25" is read as a
    // number just like the real numbers beside it.
    const auto t = totauxParDevise(recuDeTest().lignes);
    ASSERT_EQ(t.size(), 2);
    EXPECT_EQ(t[0].first, "USD");
    EXPECT_DOUBLE_EQ(t[0].second, 15);
    EXPECT_EQ(t[1].first, "FC");
    EXPECT_DOUBLE_EQ(t[1].second, 2500.25);   // the unreadable amount counts as 0
    // Case is kept: "usd" is another currency.
    EXPECT_EQ(totauxParDevise({{{"montant", 1}, {"devise", "usd"}}, {{"montant", 1}, {"devise", "USD"}}}).size(), 2);
    // No lines means no totals at all, not a zero total in FC. The A4 test without lines relies on
    // this to print no total row.
    EXPECT_TRUE(totauxParDevise({}).isEmpty());
}

TEST(DocumentsRecuAbonne, A4CarriesHeaderHolderTableAndTotals)
{
    RecuAbonne r = recuDeTest();
    r.modePaiement = "Cash";
    r.note = "Première ligne\nSeconde ligne";
    // The empty third argument leaves the logo out, and the passed date makes the printed day
    // predictable.
    const QByteArray pdf = recuA4(r, enteteDeTest(), {}, QDate(2026, 12, 18));
    const QSizeF page = taillePagePdf(pdf);
    // PDF sizes are in points, 72 to the inch: 210 mm / 25.4 × 72 = 595.28 and 297 mm gives
    // 841.89.
    EXPECT_NEAR(page.width(), 595.28, 1);
    EXPECT_NEAR(page.height(), 841.89, 1);
    // Label and value stand apart in the header box: compare with the blanks collapsed.
    const QString t = pdftotext(pdf).simplified();
    // "0,00 FC" is the row of the amount "abc": the line stays in the table with a zero instead of
    // being dropped. The company name is expected in capitals, unlike on the roll, and both lines
    // of the note must survive the line break.
    for (const char* attendu : {"EAU PURE KIN", "REÇU DE PRESTATIONS", "N° Op.: 900000000001", "Date: 18/12/2026", "Mode de paiement: Cash",
                                "INFORMATIONS ABONNÉ", "Nom: Société Mwamba", "Catégorie: Société", "N° IU: 123456789012", "Tél: 0990000001",
                                "10,50 USD", "2 500,25 FC", "0,00 FC", "TOTAL USD:", "15,00 USD", "TOTAL FC:", "2 500,25 FC", "Première ligne",
                                "Seconde ligne", "Merci de votre confiance.", "Tel: 0812345678"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // The branch equal to the company name is left out; the USD total comes before the FC one.
    EXPECT_FALSE(t.contains("Succursale:"));
    EXPECT_LT(t.indexOf("TOTAL USD:"), t.indexOf("TOTAL FC:"));
}

TEST(DocumentsRecuAbonne, A4LeavesOutWhatIsEmpty)
{
    RecuAbonne r = recuDeTest();
    // The holder keeps just a name, so category and telephone have nothing to print. The IU label
    // is still expected, even without a value.
    r.abonne = {{"nom", "Kabila"}};
    r.lignes.clear();
    EnteteRecuAbonne e = enteteDeTest();
    // A branch that differs from the company name is printed, the counterpart of the equal names
    // in the test above.
    e.succursale = "Limete";
    const QString t = pdftotext(recuA4(r, e, {}, QDate(2026, 12, 18)));
    EXPECT_TRUE(t.contains("Succursale: Limete"));
    EXPECT_TRUE(t.contains("N° IU:"));
    // "Tél:" with its accent is the holder's line; the header writes "Tel:" without one, so the
    // company telephone does not disturb this check.
    for (const char* absent : {"Mode de paiement", "Catégorie:", "Tél:", "TOTAL "}) EXPECT_FALSE(t.contains(QString::fromUtf8(absent))) << absent;
    EXPECT_TRUE(t.contains("Heure"));   // the table keeps its header row
}

TEST(DocumentsRecuAbonne, RollWithCodeMentionAndSignature)
{
    struct Cas {
        const char* mention;
        const char* zolt;
        bool mentionImprimee;
        bool signature;
    };
    // The first case has the word "null" as mention and asks for the signature, the second has a
    // real mention and refuses the signature, the third leaves both empty. An empty setting
    // therefore counts as no for the signature, and "null" counts as no mention.
    for (const Cas& c : {Cas{"null", "oui", false, true}, Cas{"Merci !", "non", true, false}, Cas{"", "", false, false}}) {
        EnteteRecuAbonne e = enteteDeTest();
        e.mention = c.mention;
        e.zolt = c.zolt;
        // Hour, minute and second are all below ten, so the expected "09:05:07" also proves the
        // padding with zeros.
        const QByteArray pdf = recuRouleau(recuDeTest(), e, {}, QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7)));
        const QString t = pdftotext(pdf);
        EXPECT_TRUE(t.contains("Eau Pure Kin")) << t.toStdString();   // as stored, not in capitals
        for (const char* attendu : {"18/12/2026 09:05:07", "900000000001", "Opérateur:", "Client:", "Société Mwamba", "TOTAL USD:", "15,00 USD"})
            EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu;
        // The test receipt has no payment mode, and the roll must then omit the label too.
        EXPECT_FALSE(t.contains("Mode:"));
        EXPECT_FALSE(t.contains("08:10"));   // no time on the roll
        EXPECT_EQ(t.contains("null"), false);
        EXPECT_EQ(t.contains("Merci !"), c.mentionImprimee);
        EXPECT_EQ(t.contains("Application: ZOLT"), c.signature);
        EXPECT_EQ(t.contains("par Norvanta"), c.signature);
        // The ticket continues on further 80 mm pages: the code stands on one of them.
        QStringList codes;
        // Where the code lands depends on how the ticket is cut into pages, so all pages are read
        // and the number is looked for among the results.
        for (int page = 0; page < pagesPdf(pdf); ++page) codes << lireCode(pdf, page);
        EXPECT_TRUE(codes.contains("900000000001")) << codes.join('|').toStdString();
        EXPECT_GT(pagesPdf(pdf), 1);
        // 80 mm / 25.4 × 72 = 226.77 points.
        EXPECT_NEAR(taillePagePdf(pdf).height(), 226.77, 1);
    }
}

TEST_F(RecuAbonneTest, LogoComesFromDocumentsThenDataFolder)
{
    // With no logo file in either folder the reader returns a null image, which callers can test
    // for.
    EXPECT_TRUE(lireLogoRecu().isNull());
    QImage rouge(8, 8, QImage::Format_RGB32);
    rouge.fill(Qt::red);
    QDir().mkpath(Dossiers::donnees() + "/img");
    ASSERT_TRUE(rouge.save(Dossiers::donnees() + "/img/logo.png"));
    // The first call found nothing and this one finds the new file, so a missing logo must not be
    // remembered between calls.
    EXPECT_EQ(lireLogoRecu().pixelColor(0, 0), QColor(Qt::red));
    QDir().mkpath(Dossiers::documents() + "/img");
    // A text file under the logo's name in the documents folder, the place looked at first, forces
    // the fallback to the red image in the data folder.
    QFile casse(Dossiers::documents() + "/img/logo.png");
    ASSERT_TRUE(casse.open(QIODevice::WriteOnly));
    casse.write("pas une image");
    casse.close();
    EXPECT_EQ(lireLogoRecu().pixelColor(0, 0), QColor(Qt::red));   // an unreadable file is passed over
    QImage bleu(8, 8, QImage::Format_RGB32);
    bleu.fill(Qt::blue);
    // The file is named .jpg but holds PNG data, so it loads only if the format is taken from the
    // content. It also shows that the .jpg name is accepted in the documents folder.
    ASSERT_TRUE(bleu.save(Dossiers::documents() + "/img/logo.jpg", "PNG"));
    QFile::remove(Dossiers::documents() + "/img/logo.png");
    // The red logo is still in the data folder, so blue proves that the documents folder wins.
    EXPECT_EQ(lireLogoRecu().pixelColor(0, 0), QColor(Qt::blue));
}

TEST_F(RecuAbonneTest, ScreenSummarisesThenOffersItsActions)
{
    // Set before the screen exists, because the screen loads its header from the preferences; the
    // name comes back further down in the sharing subject.
    prefs().setString("entreprise", "Eau Pure Kin");
    f = std::make_unique<Fenetre>(1366, 800);
    // The screen registry takes its arguments as variants, so the typed lines are repacked into a
    // variant list.
    QVariantList lignes;
    for (const auto& l : recuDeTest().lignes) lignes << l;
    auto* e = creerEcran("ImprimerPrestationAbonne", {{"abonne", recuDeTest().abonne}, {"lignes", lignes}, {"numeroOperation", "900000000001"},
                                                      {"titre", "REÇU DE PRESTATIONS"}});
    // Stops here if the name leads to another class; the unchecked cast below depends on it.
    ASSERT_NE(qobject_cast<ImprimerPrestationAbonne*>(e), nullptr);
    f->nav->push(e);
    auto* ecran = static_cast<ImprimerPrestationAbonne*>(e);
    // Nothing was clicked: the dialog opens by itself once the screen is shown.
    ASSERT_TRUE(attendreQue([&] { return ecran->dialogueActions() && ecran->dialogueActions()->isVisible(); }));
    EXPECT_EQ(trouver<QLabel>(e, "nombreLignes")->text(), "4 prestation(s)");
    EXPECT_EQ(trouver<QLabel>(e, "total_USD")->accessibleName(), "Total USD : 15,00");
    EXPECT_EQ(trouver<QLabel>(e, "total_FC")->accessibleName(), QString::fromUtf8("Total FC : 2\u202F500,25"));
    // The header is loaded apart from the screen, so the actions wait for it; a document made
    // earlier could miss the company data.
    ASSERT_TRUE(attendreQue([&] { return ecran->enteteChargee(); }));
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("imprimer_prestation_abonne.png"));

    // A4: a new temporary file each time, then "Document généré".
    cliquer(ecran->dialogueActions(), "actionA4");
    QDialog* options = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (options = dialogue<QDialog>("dialogueDocumentGenere")) != nullptr; }));
    EXPECT_EQ(options->windowTitle(), "Document généré");
    // Exactly one file must match: the action writes one document, whose name carries the
    // operation number and a varying end.
    const QStringList temporaires = QDir(Dossiers::temporaire()).entryList({"recu_900000000001_*.pdf"});
    ASSERT_EQ(temporaires.size(), 1);
    cliquer(options, "actionSauvegarder");
    ASSERT_TRUE(attendreQue([&] { return !QDir(Dossiers::documents() + "/Norvanta").entryList({"recu_*.pdf"}).isEmpty(); }));
    // Saving also leads to another page, which must be on top before the pop below, or the pop
    // would remove the receipt screen itself.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "LirePDF" || f->nav->courant() != e; }));

    // Sharing writes the same file each time, with the company in subject and text.
    f->nav->pop();
    // Starts undefined, so isMap() stays false until the sharing handler has really been called.
    QCborValue partage;
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partage = a;
        return ReponseCanal::succes(true);
    }));
    cliquer(e, "boutonReimprimer");
    ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialogueActionsRecu") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueActionsRecu"), "actionPartager");
    ASSERT_TRUE(attendreQue([&] { return partage.isMap(); }));
    EXPECT_EQ(partage["sujet"].toString(), "Reçu prestations - Eau Pure Kin");
    EXPECT_EQ(partage["texte"].toString(), "Reçu de prestations de Eau Pure Kin");
    EXPECT_TRUE(partage["fichiers"][0].toString().endsWith("/recu_prestation_900000000001.pdf"));
    // The action is still running when the handler is called; the next click waits until the
    // screen is free again.
    ASSERT_TRUE(attendreQue([&] { return !ecran->occupe(); }));

    // A failed share is reported and leaves the screen usable.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([](const QString&, const QCborValue&) {
        return ReponseCanal::echec("refus", "partage indisponible");
    }));
    cliquer(e, "boutonReimprimer");
    ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("dialogueActionsRecu") != nullptr; }));
    cliquer(dialogue<QDialog>("dialogueActionsRecu"), "actionPartager");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Erreur partage: partage indisponible"); }));
    // The button must come back after a failure too, or the user could not try again.
    EXPECT_TRUE(attendreQue([&] { return trouver<QPushButton>(e, "boutonReimprimer")->isEnabled(); }));
}

TEST_F(RecuAbonneTest, ThermalPrintGoesToTheReceiptPrinter)
{
    // Put in place before the window and the click, so that the opening of the print dialog is
    // recorded here along with its PDF.
    FauxDialogue faux;
    f = std::make_unique<Fenetre>(1366, 800);
    // Built straight from a receipt, the second way in besides the lookup by name with variant
    // arguments.
    auto* ecran = new ImprimerPrestationAbonne(recuDeTest());
    f->nav->push(ecran);
    ASSERT_TRUE(attendreQue([&] { return ecran->dialogueActions() != nullptr; }));
    ASSERT_TRUE(attendreQue([&] { return ecran->enteteChargee(); }));
    cliquer(ecran->dialogueActions(), "actionThermique");
    ASSERT_TRUE(attendreQue([&] { return !faux.ouvertures().isEmpty(); }));
    const QString t = pdftotext(faux.ouvertures().first().pdf);
    EXPECT_TRUE(t.contains("REÇU DE PRESTATIONS"));
    EXPECT_TRUE(t.contains("TOTAL FC:"));
    // Lets the print action finish before the window and the recorder go out of scope.
    ASSERT_TRUE(attendreQue([&] { return !ecran->occupe(); }));
}
}
