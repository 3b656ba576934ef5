// The consultation of a patient: its row, the patient's figures and history, a stay opened only
// for a hospitalised patient in a free bed, and its receipt.
#include "components/barre_message.h"
#include "hopital/admission_hopital.h"
#include "hopital/consultation_dialog.h"
#include "hopital/patients_screen.h"
#include "outils_hopital.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

using namespace zolt;
using namespace zolt::test;

namespace {

// Starts from one patient without a stay and a room with two free beds, so a test can fill one bed
// and check that the other is untouched.
class ConsultationTest : public HopitalTest {
protected:
    void SetUp() override
    {
        HopitalTest::SetUp();
        // The seconds matter: keys and receipt numbers are built from this time, as in
        // "UH20261218102030" and "FS20261218102030".
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 20, 30)));
        chambre("A", 3, 20);
        lit("L1", "A");
        lit("L2", "A");
        patient("P1", "Kabila", "Jean");
    }
    // A consultation that passes the required-field check. The type is left at its default, which
    // the tests treat as ambulatory, and no bed is set; a test changes just the field it is about.
    static hopital::Consultation base(double cout = 0, double paye = 0)
    {
        hopital::Consultation c;
        c.iuPatient = "P1";
        c.nom = "Kabila";
        c.prenom = "Jean";
        c.telephone = "0990000000";
        c.champs = {{"motif_consultation", "Fièvre"}, {"diagnostic", "Paludisme"}, {"traitement", "Artésunate"},
                    {"examens_cliniques", "T 39"}, {"observations", "Repos"}};
        c.cout = cout;
        c.paye = paye;
        return c;
    }
};

TEST_F(ConsultationTest, StatusReceiptAndRequiredFields)
{
    struct Cas { double cout, paye; const char* statut; bool recu; };
    // The status compares paid with cost, and the receipt depends on something having been paid. 0
    // of 0 is "Non Payé" without a receipt, 2000 of 5000 is "Incomplet" with one, and 7000 of 5000
    // still counts as "Payé".
    const std::vector<Cas> cas = {{0, 0, "Non Payé", false}, {5000, 5000, "Payé", true}, {5000, 2000, "Incomplet", true}, {5000, 7000, "Payé", true}};
    for (const auto& c : cas) {
        const auto r = hopital::enregistrerConsultation(base(c.cout, c.paye));
        ASSERT_FALSE(r.cle.isEmpty()) << r.erreur.toStdString();
        const QVariantMap row = ligne("SELECT * FROM consultations WHERE iu = ?", {r.cle});
        EXPECT_EQ(row.value("statut_paiement").toString(), c.statut) << c.paye;
        EXPECT_EQ(row.value("catego").toString(), "no");
        EXPECT_EQ(!r.recu.isEmpty(), c.recu);
        // A receipt points to its consultation by id_produit, so the count is taken per key and
        // rows from earlier rounds do not disturb it.
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE id_produit = ?", {r.cle}).toInt(), c.recu ? 1 : 0);
        const QVariantMap p = ligne("SELECT * FROM patients WHERE iu = 'P1'");
        EXPECT_EQ(p.value("derniere_consultation").toString(), r.cle);
        // The patient's figure is that of the latest consultation, not a running sum: after the
        // third round it reads 5000, not 10000.
        EXPECT_DOUBLE_EQ(p.value("total_facture").toDouble(), c.cout);
    }
    auto sansMotif = base();
    // Two blanks count as an empty field. The treatment is the one cleared here, while the reason
    // for the visit stays filled.
    sansMotif.champs["traitement"] = "  ";
    const auto r = hopital::enregistrerConsultation(sansMotif);
    EXPECT_TRUE(r.cle.isEmpty());
    EXPECT_EQ(r.erreur, "Veuillez remplir les champs obligatoires.");
    // Four rows from the loop above; the refused fifth added none.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM consultations").toInt(), 4);
}

TEST_F(ConsultationTest, TheHistoryGrowsFromTheDefaultText)
{
    hopital::enregistrerConsultation(base(15000, 0));
    const QString h = ligne("SELECT historique FROM patients").value("historique").toString();
    // The leading "no" is the column's default, kept in front of the first entry. A field left
    // empty still prints its label, as "Examens complémentaires" does, and the cost takes one
    // decimal.
    EXPECT_EQ(h, "no\n\n✦ Date : 2026-12-18 ● Motif : Fièvre ● Examens : T 39 ● Diagnostic : Paludisme ● Traitement : Artésunate "
                 "● Examens complémentaires :  ● Observation: Repos ● Coût : 15000.0");
}

TEST_F(ConsultationTest, AnAmbulatoryConsultationKeepsTheRunningStay)
{
    QString sejour;
    // Four days from 16 December set the planned exit to the 20th. The consultation on the 18th
    // must move neither date.
    bdd().transaction([&](Transaction& t) { sejour = hopital::ouvrirSejour(t, {"P1", "Kabila Jean", "A", "L1", 4, QDate(2026, 12, 16)}, nullptr); });
    auto c = base(100, 0);
    c.lit = "L2";   // left in the hidden field: an ambulatory consultation takes no bed
    c.chambre = "A";
    ASSERT_FALSE(hopital::enregistrerConsultation(c).cle.isEmpty());
    const QVariantMap p = ligne("SELECT * FROM patients WHERE iu = 'P1'");
    EXPECT_EQ(p.value("iu_hospital").toString(), sejour);
    EXPECT_EQ(p.value("code_lit").toString(), "L1");
    EXPECT_EQ(p.value("date_debut").toString(), "2026-12-16");
    EXPECT_EQ(p.value("date_sortie").toString(), "2026-12-20");
    // The type follows the latest consultation even though the stay goes on, so this column does
    // not tell whether the patient is in a bed.
    EXPECT_EQ(p.value("type").toString(), "Ambulatoire");
    EXPECT_EQ(ligne("SELECT codepatient FROM admissionHopital WHERE code = 'L2'").value("codepatient").toString(), "no");
    // Hospitalised again while in a bed: refused whole, nothing written.
    c.type = "Hospitalisé";
    const auto r = hopital::enregistrerConsultation(c);
    EXPECT_TRUE(r.cle.isEmpty());
    EXPECT_EQ(r.erreur, "Ce patient occupe déjà un lit.");
    // The one row is the ambulatory consultation recorded earlier in this test.
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM consultations").toInt(), 1);
}

TEST_F(ConsultationTest, AHospitalisedPatientWithAFreeBedOpensAStay)
{
    auto c = base(100, 100);
    c.type = "Hospitalisé";
    c.chambre = "A";
    c.lit = "L2";
    // Three days from 18 December give the exit date of the 21st checked below.
    c.jours = 3;
    const auto r = hopital::enregistrerConsultation(c);
    ASSERT_FALSE(r.cle.isEmpty()) << r.erreur.toStdString();
    // Compared by its beginning because the key may carry more after the time.
    EXPECT_TRUE(r.sejour.startsWith("UH20261218102030"));
    const QVariantMap p = ligne("SELECT * FROM patients WHERE iu = 'P1'");
    EXPECT_EQ(p.value("iu_hospital").toString(), r.sejour);
    EXPECT_EQ(p.value("date_sortie").toString(), "2026-12-21");
    const QVariantMap l = ligne("SELECT * FROM admissionHopital WHERE code = 'L2'");
    EXPECT_EQ(l.value("codepatient").toString(), "P1");
    // The stay's key is written on the patient and on the bed, and the two must match.
    EXPECT_EQ(l.value("iu_hospital").toString(), r.sejour);
    // The bed picker now lists only the other bed.
    const auto libres = hopital::litsLibres("A");
    ASSERT_EQ(libres.size(), 1);
    EXPECT_EQ(libres.first().value("code").toString(), "L1");
}

TEST_F(ConsultationTest, TheDialogRecordsAndOpensTheReceiptScreen)
{
    // Feeds the suggestions. It names no patient, which also keeps it out of the lookup by
    // id_patient at the end.
    bdd().insert("consultations", {{"motif_consultation", "Fièvre persistante"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "old"}});
    bdd().insert("medecins", {{"nom", "Lumbala"}, {"prenom", "Aline"}, {"iu", "D1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    auto* e = ouvrir<PatientsScreen>(1366);
    actionCarte(e, "Kabila Jean", "consulter");
    QDialog* d = dialogueOuvert("DialogueConsultation");
    ASSERT_NE(d, nullptr);
    // Stay fields show only for a hospitalised patient.
    EXPECT_FALSE(trouver<QLineEdit>(d, "lit")->isVisible());
    choisir(d, "type_patient", "Hospitalisé");
    EXPECT_TRUE(trouver<QLineEdit>(d, "lit")->isVisible());
    choisir(d, "type_patient", "Ambulatoire");
    // Saved while the required fields are empty: the dialog has to stay open with its message,
    // since the steps below go on filling it.
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([d] { return BarreMessage::textesVisibles(d).contains("Veuillez remplir les champs obligatoires."); }));
    // A suggestion from the branch's consultations replaces the text.
    trouver<QPlainTextEdit>(d, "motif_consultation")->setPlainText("Fièvre");
    auto* sugg = trouver<QListWidget>(d, "suggestions_motif_consultation");
    // The base holds a single consultation at this point, so one suggestion is expected.
    ASSERT_EQ(sugg->count(), 1);
    toucherLigne(sugg, "Fièvre persistante");
    EXPECT_EQ(trouver<QPlainTextEdit>(d, "motif_consultation")->toPlainText(), "Fièvre persistante");
    trouver<QPlainTextEdit>(d, "diagnostic")->setPlainText("Paludisme");
    trouver<QPlainTextEdit>(d, "traitement")->setPlainText("Artésunate");
    cliquer(d, "choisir_medecin");
    choisirDansFeuille("FeuilleMedecins", "Lumbala - Aline");
    // The choice reaches the dialog after the touch returns, hence the wait. This field takes the
    // doctor's key, while the saved row holds the name "Lumbala Aline".
    ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "id_medecin")->text() == "D1"; }));
    saisir(d, "cout", "5000");
    saisir(d, "paye", "2000");
    cliquer(d, "enregistrer");
    // The change of route marks the end of the save, so the rows are read after it.
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
    const QVariantMap c = ligne("SELECT * FROM consultations WHERE id_patient = 'P1'");
    EXPECT_EQ(c.value("medecin").toString(), "Lumbala Aline");
    EXPECT_EQ(c.value("statut_paiement").toString(), "Incomplet");
    // The receipt's number is handed to the receipt screen through this preference.
    EXPECT_EQ(prefs().getString("facture").value_or(""), "FS20261218102030");
    // The upload runs beside the change of screen and may come later, so it is awaited and not
    // read at once.
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_consultations.php").isEmpty(); }));
}
}
