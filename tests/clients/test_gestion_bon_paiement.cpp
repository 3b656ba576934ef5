// The customer payment voucher: its lines by sector and settings, its way to the documents
// printer (a real IPP printer on loopback), and the error dialog when printing fails.
#include "clients/client_bon_paiement.h"
#include "fixture.h"
#include "impression/imprimantes_choisies.h"
#include "impression/imprimantes_reseau.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include "plateforme/horloge.h"
#include "services/pdf/format_pdf.h"
#include "services/preferences_service.h"
#include <QDialog>
#include <QFile>
#include <QLabel>

namespace zolt::test {
namespace test_gestion_bon_paiement {

// Builds the customer payment voucher as a PDF, reads its text back with pdftotext and follows it
// through the print call. The content depends on the preferences and the clock, so SetUp fixes
// both and a test then changes the settings it studies. Printing is tried two ways: with a chosen
// network printer, which receives the file, and with a substitute print dialog that fails, which
// must lead to the error window.
class BonPaiementTest : public ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        // One-digit hour, minute and second are chosen on purpose: the voucher writes them without
        // leading zeros, as "9:5:7".
        Horloge::fixer(QDateTime(QDate(2025, 1, 5), QTime(9, 5, 7)));
        auto& p = prefs();
        p.setString("nom", "Kasa Mbuyi");
        p.setString("entreprise", "Boutique Kasa");
        p.setString("nomsuccursale", "Limete");
        p.setString("adresse", "Av. Kasa-Vubu 4");
        p.setString("telephone", "0812345678");
        p.setString("ann", "2024-2025");
    }
    void TearDown() override
    {
        // The stopped clock is shared by the whole process, so it is released for the tests that
        // follow.
        Horloge::liberer();
        ZoltTest::TearDown();
    }
    // The raw option keeps the text in the order it was drawn, so a label and its amount stay
    // together for the contains() checks.
    static QString texte(const QByteArray& pdf) { return pdftotext(pdf, {"-raw"}); }
};

TEST_F(BonPaiementTest, LignesSelonLeSecteurEtLesReglages)
{
    struct Cas {
        const char* secteur;
        const char* succursale;
        const char* zolt;
        QStringList presents, absents;
    };
    // The school case also names the branch like the business and sets zolt to "non": the branch
    // line and the application line must both disappear. The last case leaves zolt empty and
    // checks the university wording.
    const Cas cas[] = {
        {"VENTE EN GROS", "Limete", "oui",
         {"Boutique Kasa", "Succursale: Limete", "Paiement Progressif", "Agent: Kasa Mbuyi", "Client(e): Mbuyi Jean", "Date: 2025-01-05 9:5:7",
          "Montant total: 150.00FC", "Total payé: 50.50FC", "Total restant: 99.50FC", "Application: ZOLT", "par Norvanta"},
         {"Bordereau", "Apprenant", "Année"}},
        {"ecole", "Boutique Kasa", "non",
         {"Bordereau de Paiement", "Apprenant(e): Mbuyi Jean", "Année: 2024-2025"},
         {"Succursale:", "Application: ZOLT", "Paiement Progressif"}},
        {"UNIVERSITE", "Limete", "", {"Bordereau de Paiement", "Étudiant(e): Mbuyi Jean", "Année académique: 2024-2025"}, {"Apprenant"}},
    };
    for (const auto& c : cas) {
        prefs().setString("secteur", c.secteur);
        prefs().setString("nomsuccursale", c.succursale);
        prefs().setString("zolt", c.zolt);
        // Amounts are printed with two decimals: 50.5 becomes "50.50FC", FC being the currency
        // when none is set.
        const QString t = texte(construireBonPaiement(FormatPdf::a4(), "Mbuyi Jean", 150, 50.5, 99.5));
        for (const QString& p : c.presents) EXPECT_TRUE(t.contains(p)) << c.secteur << " : " << p.toStdString() << "\n" << t.toStdString();
        for (const QString& a : c.absents) EXPECT_FALSE(t.contains(a)) << c.secteur << " : " << a.toStdString();
    }
    // A currency set by the merchant, and a debt adjusted to nothing.
    prefs().setString("devise", "USD");
    EXPECT_TRUE(texte(construireBonPaiement(FormatPdf::a4(), "X", 20, 20, 0)).contains("Total restant: 0.00USD"));
}

TEST_F(BonPaiementTest, LeBonVaALImprimanteDesDocuments)
{
    ImprimanteIpp ipp;
    ASSERT_TRUE(ipp.demarree()) << ipp.erreur().toStdString();
    ImprimantesReseau::setReseau(ReseauImprimantes::bouclage({}, ipp.port(), portLibre()));
    // The address names port 631 while the test printer listens on ipp.port(); the loopback
    // network installed just before must lead the job there.
    ImprimantesChoisies::choisirDocument("ipp://127.0.0.1:631/ipp/print");
    FauxDialogue faux;
    attendre(_openPrintDialog1(nullptr, "Mbuyi Jean", 1500, 500, 1000));
    // With a documents printer chosen, the voucher goes out without opening a print dialog.
    EXPECT_TRUE(faux.ouvertures().isEmpty());
    ASSERT_TRUE(attendreQue([&] { return ipp.travaux().size() == 1; }, 15000));
    // The printer lists each job as the path of a file holding the received bytes.
    QFile f(ipp.travaux().first());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(texte(pdf).contains("Total restant: 1000.00FC")) << texte(pdf).toStdString();
    // A4 is 210 mm wide: 210 / 25.4 × 72 gives about 595.3 points.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.3, 1);
}

TEST_F(BonPaiementTest, UneImpressionEnPanneSAfficheDansLaFenetreErreur)
{
    FauxDialogue faux(FauxDialogue::Reponse::erreur);
    Fenetre f;
    // A QPointer turns null if the window is destroyed, so the asynchronous call can tell that its
    // parent has gone.
    QPointer<QWidget> ecran(f.fenetre.get());
    attendre(_openPrintDialog1(ecran, "Mbuyi Jean", 10, 0, 10));
    auto* d = dialogue<QDialog>("erreurImpression");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Erreur");
    // The failure's own text reaches the user unchanged.
    EXPECT_EQ(trouver<QLabel>(d, "texteErreur")->text(), "Fenêtre d'impression en panne");
    cliquer(d, "ok");
}
}
}
