// The gym receipt: its lines, both PDFs by their text and pages, the print once in A4 at opening,
// the format that holds, a second press ignored while printing, and the shared text.
#include "outils_impression.h"
#include "outils_salle.h"
#include "plateforme/canaux.h"
#include "salle_sport/imprimer_abonnement_salle.h"
#include <QCborMap>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace zolt;
using namespace zolt::test;

namespace {
// Tests build receipts from the map paiement() returns. Most call the receipt's methods directly,
// without showing it; only the printing test pushes it on the window f, because opening it there
// starts a print.
class RecuSalle : public SalleTest {
protected:
    std::unique_ptr<Fenetre> f;
    void SetUp() override
    {
        // The base setup comes first, then the three preferences the receipts print as their
        // header, so each test starts from the same business details.
        SalleTest::SetUp();
        prefs().setString("entreprise", "Gym Kivu");
        prefs().setString("adresse", "Av. du Lac 12");
        prefs().setString("telephone", "0990000000");
    }
    void TearDown() override
    {
        // The window goes first, so a receipt still shown in it is not left alive during the base
        // teardown.
        f.reset();
        SalleTest::TearDown();
    }
    static QVariantMap paiement(const QString& categorie, const QString& tel = "0812")
    {
        QVariantMap p{{"nom", "Amani"}, {"categorie", categorie}, {"montant", "45000"}, {"devise", "FC"}, {"mode_paiement", "Banque"},
                      {"date_paiement", "2026-03-15"}, {"date_echeance", "2026-06-15"}, {"iu", "V123456789012"}, {"user", "Caissier"}};
        // An empty number leaves the key out of the map altogether, so the receipt meets an absent
        // telephone and not a blank one.
        if (!tel.isEmpty()) p.insert("telephone", tel);
        return p;
    }
};
// U+202F, the narrow no-break space that separates thousands: 45000 is shown as 45, this
// character, then 000,00.
const QString nb(QChar(0x202F));
}

TEST_F(RecuSalle, LignesSelonLaCategorieEtLeTelephone)
{
    struct Cas {
        QString categorie, tel, type;
        bool ligneTel;
    };
    // JOUR has the same label as ACCES; only COACHING has its own. The JOUR case is also the one
    // without a telephone.
    for (const auto& c : {Cas{"ACCES", "0812", "Abonnement accès salle", true}, Cas{"JOUR", "", "Abonnement accès salle", false},
                          Cas{"COACHING", "0812", "Coaching personnalisé", true}}) {
        ImprimerAbonnementSalle e(paiement(c.categorie, c.tel));
        QStringList libelles;
        for (const auto& [l, v] : e._lignes()) libelles << l;
        // Comparing whole lists checks the order of the lines as well as their presence.
        QStringList attendu{"Abonné", "Téléphone", "Type", "Montant payé", "Mode de paiement", "Date de paiement", "Date de fin", "N° Reçu"};
        if (!c.ligneTel) attendu.removeAll("Téléphone");
        EXPECT_EQ(libelles, attendu) << c.categorie.toStdString();
        EXPECT_EQ(e._categorieLabel(), c.type);
        for (const QByteArray& pdf : {e.pdfRouleau(), e.pdfA4()}) {
            const QString t = pdftotext(pdf, {}).simplified();
            EXPECT_TRUE(t.contains(c.type)) << t.toStdString();
            EXPECT_EQ(t.contains("Téléphone"), c.ligneTel);
            // Either spelling passes: QChar counts U+202F as a space, so simplified() turns it
            // into a plain one.
            EXPECT_TRUE(t.contains("45" + nb + "000,00 FC") || t.contains("45 000,00 FC")) << t.toStdString();
            EXPECT_TRUE(t.contains("V123456789012"));
        }
    }
    // Absent values: no amount prints 0,00, no due date a dash, no mode "Cash".
    ImprimerAbonnementSalle vide(QVariantMap{{"nom", "X"}});
    // Without a telephone the lines move up by one: 0 is the member, 1 the type, 2 the amount, 3
    // the mode, 4 the payment date and 5 the end date. The space after 0,00 stays because the
    // currency that would follow it is absent.
    EXPECT_EQ(vide._lignes().at(2).second, "0,00 ");
    EXPECT_EQ(vide._lignes().at(3).second, "Cash");
    EXPECT_EQ(vide._lignes().at(5).second, "—");
}

TEST_F(RecuSalle, PdfA4EtRouleau)
{
    // The mention is the word "null" stored as text, which the roll must not print. The
    // application line is expected on the roll and must be missing from the A4 sheet.
    prefs().setString("mention_facture", "null");
    prefs().setString("zolt", "oui");
    ImprimerAbonnementSalle e(paiement("ACCES"));
    const QByteArray a4 = e.pdfA4();
    // A4 is 210 mm wide, and 210 / 25.4 × 72 gives 595.28 points.
    EXPECT_NEAR(taillePagePdf(a4).width(), 595.28, 1);
    const QString ta4 = pdftotext(a4);
    // The edition date is the test's current day and time, not the payment's 2026-03-15, so a
    // mix-up of the two would show.
    for (const char* attendu : {"REÇU D'ABONNEMENT", "Gym Kivu", "Tel: 0990000000", "Date d'édition : 18/12/2026 10:00", "Opérateur : Caissier",
                                "Scannez pour vérifier", "V123456789012"})
        EXPECT_TRUE(ta4.contains(QString::fromUtf8(attendu))) << attendu << "\n" << ta4.toStdString();
    EXPECT_FALSE(ta4.contains("Application: ZOLT"));
    // The code holds the receipt number, the payment's iu.
    EXPECT_EQ(lireCode(a4), "V123456789012");
    const QByteArray rouleau = e.pdfRouleau();
    // 58 mm of paper is 58 / 25.4 × 72 = 164.41 points.
    EXPECT_NEAR(taillePagePdf(rouleau).width(), 164.41, 0.5);
    EXPECT_NEAR(taillePagePdf(rouleau).height(), 255.12, 0.5);
    EXPECT_EQ(pagesPdf(rouleau), 1);
    const QString tr = pdftotext(rouleau);
    EXPECT_TRUE(tr.contains("Application: ZOLT"));
    EXPECT_FALSE(tr.contains("null"));
    EXPECT_FALSE(tr.contains("Opérateur"));
    // A long mention runs onto a second page of the same size.
    prefs().setString("mention_facture", QString("Les abonnements ne sont ni remboursables ni cessibles. ").repeated(12));
    // A new receipt is built after the preference changes, so the long mention applies whether it
    // is read at construction or when the PDF is made.
    ImprimerAbonnementSalle longue(paiement("ACCES"));
    const QByteArray deux = longue.pdfRouleau();
    EXPECT_GE(pagesPdf(deux), 2);
    EXPECT_NEAR(taillePagePdf(deux, 2).height(), 255.12, 0.5);
}

TEST_F(RecuSalle, ImpressionUneFoisEnA4PuisLeFormatChoisiReste)
{
    // The fake dialog must be in place before the receipt is pushed, because the first print
    // starts without any press.
    FauxDialogue impression;
    f = std::make_unique<Fenetre>(1366, 800);
    auto* e = new ImprimerAbonnementSalle(paiement("ACCES"));
    f->nav->push(e);
    ASSERT_TRUE(attendreQue([&] { return impression.ouvertures().size() == 1; }));
    EXPECT_NEAR(impression.ouvertures().first().format.largeur, 595.28, 1);
    EXPECT_TRUE(impression.ouvertures().first().nom.startsWith("Recu_abonnement_"));
    EXPECT_EQ(e->findChild<QLabel*>("recu_Montant payé")->text(), "45" + nb + "000,00 FC");
    patienter(50);
    // The picture is only kept for viewing; no expectation rests on it.
    e->grab().save(QDir(qEnvironmentVariable("ZOLT_CAPTURES", dossier())).filePath("recu_salle_1366.png"));
    e->_showFormatDialog();
    {
        auto* d = dialogue<QDialog>("dialogueFormat");
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(d->findChild<QRadioButton*>("choixA4")->isChecked());
        EXPECT_EQ(d->findChild<QRadioButton*>("choixThermique")->text(), "Format Thermique (58mm)");
        d->findChild<QRadioButton*>("choixThermique")->setChecked(true);
        cliquer(d, "boutonAnnulerFormat");
    }
    // The choice took effect when the button was checked: leaving through boutonAnnulerFormat does
    // not undo it, and changing the format prints nothing.
    EXPECT_EQ(e->format(), EcranRecu::Format::thermique);
    EXPECT_EQ(impression.ouvertures().size(), 1);
    // Two presses while the first job is prepared print once.
    impression.repondre(FauxDialogue::Reponse::retenue);
    e->_imprimer();
    e->_imprimer();
    EXPECT_TRUE(e->impressionEnCours());
    EXPECT_EQ(e->findChild<QPushButton*>("boutonImprimer")->text(), "Réimprimer");
    EXPECT_FALSE(e->findChild<QPushButton*>("boutonImprimer")->isEnabled());
    impression.liberer();
    ASSERT_TRUE(attendreQue([&] { return !e->impressionEnCours(); }));
    // One opening comes from the screen itself and one from the two presses; a third would mean
    // the second press was not ignored.
    ASSERT_EQ(impression.ouvertures().size(), 2);
    EXPECT_NEAR(impression.ouvertures().at(1).format.largeur, 164.41, 0.5);
}

TEST_F(RecuSalle, TextePartageSansTelephone)
{
    QCborValue partage;
    // The handler takes the place of the share channel and keeps what it receives. It writes to
    // the local partage by reference, so it may only be called while this test runs.
    Canaux::instance().enregistrer(canal::partage, gestionnaireCbor([&](const QString&, const QCborValue& a) {
        partage = a;
        return ReponseCanal::succes(true);
    }));
    ImprimerAbonnementSalle e(paiement("COACHING"));
    e._partager();
    // The payment does carry the number 0812, yet no line shows it. Comparing the whole text also
    // fixes the order of the lines and the final line break.
    EXPECT_EQ(partage["texte"].toString(), "REÇU D'ABONNEMENT — Gym Kivu\n-------------------\nAbonné : Amani\nType : Coaching personnalisé\nMontant : 45" + nb +
                                               "000,00 FC\nMode : Banque\nPayé le : 2026-03-15\nValable jusqu'au : 2026-06-15\nN° Reçu : V123456789012\n"
                                               "-------------------\nMerci de votre confiance\n");
}
