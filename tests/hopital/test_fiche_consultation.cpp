// The consultation sheet: printed when its screen opens and again at each "Imprimer", with the
// patient, the consultation's fields, its amounts (converted to FC only by the exact rule) and
// the company's heading.
#include "hopital/imprimer_consultation.h"
#include "outils_hopital.h"
#include "outils_impression.h"
#include "pilotage_ecrans.h"
#include <QLabel>
#include <QRegularExpression>

using namespace zolt;
using namespace zolt::test;

namespace {
// One consultation of 15000 USD paid in full, with the company heading. Its key is also put in the
// "facture" preference, which is how the sheet finds the row to print.
class Fiche : public HopitalTest {
protected:
    void SetUp() override
    {
        HopitalTest::SetUp();
        prefs().setString("entreprise", "Clinique Espoir");
        prefs().setString("adresse", "Av. du Lac 4");
        prefs().setString("telephone", "0990001122");
        prefs().setString("devise", "USD");
        prefs().setString("facture", "20261218100000AB");
        patient("P1", "Kabila", "Jean");
        bdd().insert("consultations", {{"iu", "20261218100000AB"}, {"id_patient", "P1"}, {"nom", "Kabila"}, {"prenom", "Jean"},
                                       {"cout_consultation", 15000.0}, {"montant_paye", 15000.0}, {"medecin", "Dr Lumbala"},
                                       {"date_consultation", "2026-12-18"}, {"diagnostic", "Paludisme"}, {"statut_paiement", "Payé"},
                                       {"mode_paiement", "Cash"}, {"idm", "M1"}, {"id_suc", "S1"}});
    }
};
}

TEST_F(Fiche, LaFicheSImprimeALOuvertureEtAChaqueAppuiAvecSesChamps)
{
    prefs().setString("nomsuccursale", "Goma");
    prefs().setString("zolt", "oui");
    // Must exist before the screen opens, because the first print starts with the opening. It
    // keeps the PDF of each print dialog for the checks.
    FauxDialogue dialogue;
    auto* e = ouvrir<ImprimerConsultationScreen>(1366);
    // Waits for the dialog and also for the screen's own count to be back at zero, so the next
    // press does not meet a print still under way.
    ASSERT_TRUE(attendreQue([&] { return dialogue.ouvertures().size() == 1 && e->impressions() == 0; }));
    const QString t = texteDePdf(dialogue.ouvertures().first().pdf);
    // The expected texts hold accents, so they are turned from UTF-8 into QString before the
    // search.
    for (const char* attendu : {"Clinique Espoir", "Succursale : Goma", "Fiche de Consultation", "Adresse : Av. du Lac 4", "Agent : Agent Mbuyi",
                                "Numéro : 20261218100000AB", "Kabila Jean", "Paludisme", "Coût de consultation", "15000.0 USD",
                                "Signature du Médecin", "Dr Lumbala", "Application: ZOLT", "par Norvanta"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(attendu))) << attendu << "\n" << t.toStdString();
    // Paid in full: nothing left.
    EXPECT_TRUE(QRegularExpression("Reste à payer\\s+0\\.0 USD").match(t).hasMatch()) << t.toStdString();
    EXPECT_EQ(trouver<QLabel>(e, "texteReimpression")->text(), "Vous pouvez réimprimer autant de fois en cliquant sur le bouton Imprimer");
    capture(e, "fiche_consultation_1366");
    // Each press prints again, reading the consultation anew.
    bdd().update("consultations", {{"diagnostic", "Typhoïde"}}, "iu = ?", {"20261218100000AB"});
    cliquer(e, "imprimer");
    // Two openings in all: the one made by the screen and the one made by the press.
    ASSERT_TRUE(attendreQue([&] { return dialogue.ouvertures().size() == 2 && e->impressions() == 0; }));
    EXPECT_TRUE(texteDePdf(dialogue.ouvertures().last().pdf).contains("Typhoïde"));
    // "Retour" leaves the patients register alone.
    cliquer(e, "retour");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "PatientsScreen"; }));
    EXPECT_EQ(f->nav->profondeur(), 1);
}

TEST_F(Fiche, ConversionEnFcEtSuccursaleSelonLesPreferences)
{
    struct Cas {
        const char* convertir;
        const char* taux;
        const char* succursale;
        const char* cout;
        bool ligneSuccursale;
    };
    // The first rate loses its blanks and its comma becomes a decimal point: 15000 times 2500.5 is
    // 37507500. "OUI" is not "oui" and a rate of 0 is refused, so those two stay in USD. The
    // branch line is left out when the branch bears the company's name, and is printed even when
    // the branch name is empty.
    const std::vector<Cas> cas{{"oui", " 2 500,5 ", "Clinique Espoir", "37507500.0 FC", false},
                               {"OUI", "2500", "", "15000.0 USD", true},
                               {"oui", "0", "Goma", "15000.0 USD", true}};
    for (const auto& c : cas) {
        prefs().setString("convertir_enfc", c.convertir);
        prefs().setString("taux", c.taux);
        prefs().setString("nomsuccursale", c.succursale);
        // Built without a screen. The preferences are read again at the call, so one test can go
        // through the three cases.
        const QString t = texteDePdf(ImprimerConsultationScreen::ficheConsultation(FormatPdf::a4()));
        EXPECT_TRUE(t.contains(c.cout)) << c.convertir << " " << c.taux << "\n" << t.toStdString();
        EXPECT_EQ(t.contains("Succursale :"), c.ligneSuccursale) << c.succursale;
        // The "zolt" preference is not set in this test, so the footer must be absent.
        EXPECT_FALSE(t.contains("Application: ZOLT"));
    }
    // A consultation of another branch is not printed.
    prefs().setString("idsuc", "S2");
    EXPECT_THROW(ImprimerConsultationScreen::ficheConsultation(FormatPdf::a4()), std::runtime_error);
}
