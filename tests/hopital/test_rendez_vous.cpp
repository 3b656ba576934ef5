// Appointments booked from the patients register, the edit dialog of a recorded consultation,
// and the consultations and appointments reports of the history screen.
#include "hopital/historique_consultations.h"
#include "hopital/patients_screen.h"
#include "hopital/rendez_vous_hopital.h"
#include "outils_hopital.h"
#include "outils_impression.h"
#include <QPlainTextEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

// Every test starts from patient P1 and doctor D1 in branch S1, with the clock stopped at
// 2026-12-18 10:20:30. Keys and dates written during a test can therefore be compared exactly.
class RendezVous : public HopitalTest {
protected:
    void SetUp() override
    {
        HopitalTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 20, 30)));
        patient("P1", "Kabila", "Jean");
        bdd().insert("medecins", {{"nom", "Lumbala"}, {"prenom", "Aline"}, {"iu", "D1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    }
    // Stores a consultation of Kabila Jean with the columns the caller adds.
    static void consultation(const QString& iu, QVariantMap plus)
    {
        // Inserting a map into a map replaces the values of keys already present, so a caller
        // cannot choose another name, telephone or key through `plus`.
        plus.insert({{"iu", iu}, {"nom", "Kabila"}, {"prenom", "Jean"}, {"telephone", "0990000000"}, {"idm", "M1"}});
        // The branch is handled apart because a caller may set it: S1 is filled in only when none
        // was given, which lets a test place a row in S2.
        if (!plus.contains("id_suc")) plus.insert("id_suc", "S1");
        bdd().insert("consultations", plus);
    }
};

TEST_F(RendezVous, BookedFromThePatientRowWithEveryFieldRequired)
{
    // Read before the screen opens, to be compared with the row after the booking.
    const QVariantMap avant = ligne("SELECT * FROM patients WHERE iu = 'P1'");
    auto* e = ouvrir<PatientsScreen>(1366);
    actionCarte(e, "Kabila Jean", "rendezvous");
    QDialog* d = dialogueOuvert("DialogueRendezVous");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Rendez-vous pour Kabila Jean");
    // Saving the untouched dialog must be refused, and the same dialog is then filled in.
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([d] { return BarreMessage::textesVisibles(d).contains("Tous les champs sont requis!"); }));
    saisir(d, "motif_consultation", "Contrôle");
    // A day in the past is accepted; the doctor comes from the picker only.
    trouver<QLineEdit>(d, "prochaine_consultation")->setText("2025-03-14");
    trouver<QLineEdit>(d, "heure_prochain")->setText("09:30");
    EXPECT_TRUE(trouver<QLineEdit>(d, "medecin")->isReadOnly());
    cliquer(d, "choisir_medecin");
    choisirDansFeuille("FeuilleMedecins", "Lumbala - Aline");
    // The picker fills in the doctor's key as well as the name. The wait is on the key, since it
    // is stored with the appointment.
    ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "id_medecin")->text() == "D1"; }));
    // Checked before the second save, to show that the refused one wrote nothing.
    EXPECT_TRUE(ligne("SELECT * FROM consultations").isEmpty());
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] {
        return f->aAffiche("✅ Rendez-vous de Kabila programmé avec succès pour 2025-03-14 avec le Médecin : Lumbala Aline à 09:30");
    })) << f->messages().join("|").toStdString();
    EXPECT_TRUE(attendreQue([] { return dialogue("DialogueRendezVous") == nullptr; }));
    const QVariantMap r = ligne("SELECT * FROM consultations");
    EXPECT_EQ(r.value("catego").toString(), "RDV");
    // An appointment is stored in the consultations table, marked "RDV", with no payment and a
    // cost of 0.
    EXPECT_EQ(r.value("statut_paiement").toString(), "Pas de paiement");
    EXPECT_EQ(r.value("prochaine_consultation").toString(), "2025-03-14");
    EXPECT_EQ(r.value("heure_prochain").toString(), "09:30");
    // The consultation date is the day of the booking, taken from the clock, while the
    // appointment's own day stays in "prochaine_consultation".
    EXPECT_EQ(r.value("date_consultation").toString(), "2026-12-18");
    // The key is the fixed clock written as digits: 2026-12-18 10:20:30 gives 20261218102030.
    EXPECT_EQ(r.value("iu").toString(), "20261218102030");
    EXPECT_EQ(r.value("id_patient").toString(), "P1");
    EXPECT_EQ(r.value("medecin").toString(), "Lumbala Aline");
    EXPECT_EQ(r.value("id_medecin").toString(), "D1");
    EXPECT_EQ(r.value("user").toString(), "Agent Mbuyi");
    EXPECT_DOUBLE_EQ(r.value("cout_consultation").toDouble(), 0);
    // The patient's own row is left as it was (the register's upload may have marked it sent).
    QVariantMap apres = ligne("SELECT * FROM patients WHERE iu = 'P1'"), attendu = avant;
    apres.remove("etat");
    attendu.remove("etat");
    EXPECT_EQ(apres, attendu);
    // Booking also sends the consultations to the server, possibly a moment after the dialog has
    // closed.
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_consultations.php").isEmpty(); }));
}

// A cost as the edit dialog reads it: an empty field is 0; what is no amount of cents is refused.
TEST_F(RendezVous, ReadingATypedCost)
{
    struct Cas {
        const char* texte;
        bool lu;
        double attendu;
    };
    // "inf" and "1e3" are texts a plain conversion to double would accept, so they show that the
    // reader is stricter. "12,505" has one decimal too many for cents, while " 1 250,75 " is
    // trimmed and its thousands are joined.
    for (const Cas& c : {Cas{"12,5", true, 12.5}, Cas{" 1 250,75 ", true, 1250.75}, Cas{"250", true, 250}, Cas{"", true, 0}, Cas{"abc", false, 0},
                         Cas{"inf", false, 0}, Cas{"1e3", false, 0}, Cas{"-5", false, 0}, Cas{"12,505", false, 0}}) {
        // With this option an empty text reads as 0 without an error. A refused text also has the
        // value 0, so callers must test the result itself and not its value.
        const nombres::Saisie s = hopital::montantSaisi(c.texte, {.videVautZero = true});
        EXPECT_EQ(bool(s), c.lu) << c.texte;
        EXPECT_DOUBLE_EQ(s.valeur, c.attendu) << c.texte;
        // An error text is present exactly when the reading failed.
        EXPECT_EQ(s.erreur.isEmpty(), c.lu) << c.texte;
    }
}

TEST_F(RendezVous, TheEditDialogRewritesTheSixteenFieldsAndKeepsThePaymentStatus)
{
    bdd().insert("medecins", {{"nom", "Tshala"}, {"prenom", "Anne"}, {"iu", "D2"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    consultation("C1", {{"date_consultation", "2026-12-10"}, {"cout_consultation", 250.0}, {"montant_paye", 100.0}, {"statut_paiement", "Incomplet"},
                        {"diagnostic", "Paludisme"}, {"medecin", "Lumbala Aline"}, {"id_medecin", "D1"}, {"etat", "yes"}});
    auto* e = ouvrir<HistoriqueConsulationsScreen>(1366);
    // The dialog is opened with the row as the list loaded it, without going through the card's
    // menu.
    e->modifier(e->consultations().first());
    QDialog* d = dialogueOuvert("DialogueModifierConsultation");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Consultation : Kabila Jean");
    EXPECT_EQ(trouver<QLineEdit>(d, "cout_consultation")->text(), "250.0");
    EXPECT_EQ(trouver<QLineEdit>(d, "montant_paye")->text(), "100.0");
    // The paid amount is shown but cannot be edited, so the 100 stored must come through the save
    // unchanged.
    EXPECT_FALSE(trouver<QLineEdit>(d, "montant_paye")->isEnabled());
    EXPECT_EQ(trouver<QPlainTextEdit>(d, "diagnostic")->toPlainText(), "Paludisme");
    // The trailing space is deliberate: the text has to be stored as typed, without trimming.
    trouver<QPlainTextEdit>(d, "diagnostic")->setPlainText("Typhoïde ");
    saisir(d, "cout_consultation", "1 2,5");
    cliquer(d, "choisir_medecin");
    choisirDansFeuille("FeuilleMedecins", "Tshala - Anne");
    // The row must receive the new doctor's key along with the name, so the key is awaited before
    // saving.
    ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "id_medecin")->text() == "D2"; }));
    // Digits split off the thousands the wrong way are no amount: the dialog stays with the reason.
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([d] { return BarreMessage::textesVisibles(d).contains("Coût : " + nombres::lireSaisie("1 2,5").erreur); }))
        << BarreMessage::textesVisibles(d).join('|').toStdString();
    EXPECT_TRUE(d->isVisible());
    // The refused cost left the stored 250 in place.
    EXPECT_DOUBLE_EQ(ligne("SELECT cout_consultation FROM consultations WHERE iu = 'C1'").value("cout_consultation").toDouble(), 250);
    saisir(d, "cout_consultation", "12,5");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Consultation mise à jour"); })) << f->messages().join("|").toStdString();
    const QVariantMap r = ligne("SELECT * FROM consultations WHERE iu = 'C1'");
    EXPECT_EQ(r.value("diagnostic").toString(), "Typhoïde ");
    EXPECT_DOUBLE_EQ(r.value("cout_consultation").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(r.value("montant_paye").toDouble(), 100);
    // The cost falls to 12.5 while 100 is already paid, yet the status stays "Incomplet": the edit
    // does not work it out again.
    EXPECT_EQ(r.value("statut_paiement").toString(), "Incomplet");
    EXPECT_EQ(r.value("medecin").toString(), "Tshala Anne");
    EXPECT_EQ(r.value("id_medecin").toString(), "D2");
    // The row was stored with "yes", so an edit resets this mark to "no".
    EXPECT_EQ(r.value("etat").toString(), "no");
    // The list has to show the new cost before its first row is copied for the next step.
    ASSERT_TRUE(attendreQue([e] { return e->consultations().first().value("cout_consultation").toDouble() == 12.5; }));

    // A row gone since the list was loaded is not written again.
    const QVariantMap charge = e->consultations().first();
    bdd().rawQuery("DELETE FROM consultations");
    // The copied row still holds the values of a consultation deleted from the table, so the
    // dialog can open although there is nothing left to update.
    e->modifier(charge);
    d = dialogueOuvert("DialogueModifierConsultation");
    ASSERT_NE(d, nullptr);
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Échec de la mise à jour"); }));
    // A failed update must not bring the row back as a new one.
    EXPECT_TRUE(ligne("SELECT * FROM consultations").isEmpty());
}

TEST_F(RendezVous, ConsultationsReportLeavesAppointmentsOutAndAddsUp)
{
    prefs().setString("entreprise", "Clinique du Lac");
    prefs().setString("nomsuccursale", "Goma");
    // C1 and C2 are the rows the report keeps: costs 100 + 50.5 = 150.50, paid 40 + 50.5 = 90.50,
    // and 60 + 0 = 60.00 still due.
    consultation("C1", {{"date_consultation", "2026-12-10"}, {"cout_consultation", 100.0}, {"montant_paye", 40.0}, {"motif_consultation", "Fièvre"},
                        {"medecin", "Lumbala Aline"}, {"catego", "no"}});
    // Dated the first day of the period, so its share in the totals shows that the start date is
    // included.
    consultation("C2", {{"date_consultation", "2026-12-01"}, {"cout_consultation", 50.5}, {"montant_paye", 50.5}, {"catego", "no"}});
    // From here on each row fails for one reason of its own: R1 is an appointment, C3 has status
    // 1, C4 belongs to S2, and C5 falls on the day before the period.
    consultation("R1", {{"date_consultation", "2026-12-11"}, {"cout_consultation", 999.0}, {"motif_consultation", "Contrôle"}, {"catego", "RDV"}});
    consultation("C3", {{"date_consultation", "2026-12-12"}, {"cout_consultation", 7.0}, {"catego", "no"}, {"status", "1"}});
    consultation("C4", {{"date_consultation", "2026-12-12"}, {"cout_consultation", 8.0}, {"catego", "no"}, {"id_suc", "S2"}});
    consultation("C5", {{"date_consultation", "2026-11-30"}, {"cout_consultation", 9.0}, {"catego", "no"}});
    // The one-digit hour, minute and second show that the report prints them without a leading
    // zero, as 9:5:7.
    const QDateTime maintenant(QDate(2026, 12, 18), QTime(9, 5, 7));
    const QByteArray pdf = hopital::rapportConsultations(QDate(2026, 12, 1), QDate(2026, 12, 31), maintenant);
    // 595.28 points is the width of an A4 page; one point of difference is allowed.
    EXPECT_NEAR(taillePagePdf(pdf).width(), 595.28, 1);
    // Runs of white space become single spaces, which lets the amounts of one table row be
    // searched as "100.00 40.00 60.00".
    const QString t = texteDePdf(pdf).simplified();
    for (const char* a : {"Clinique du Lac", "Succursale : Goma", "Rapport des Consultations", "Agent: Agent Mbuyi", "Date: 2026-12-18 9:5:7",
                          "Période: 2026-12-01 - 2026-12-31", "Fièvre", "100.00 40.00 60.00", "Total 150.50 90.50 60.00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
    // The amounts are looked for anywhere in the text, so a kept row whose cost ends in "7.00",
    // such as 27.00, would make this fail.
    for (const char* absent : {"Contrôle", "999", "7.00", "8.00", "9.00"}) EXPECT_FALSE(t.contains(QString::fromUtf8(absent))) << absent;
    // A period without consultations still gives a report, with its totals at zero.
    const QString vide = texteDePdf(hopital::rapportConsultations(QDate(2025, 1, 1), QDate(2025, 1, 31), maintenant)).simplified();
    EXPECT_TRUE(vide.contains("Total 0.00 0.00 0.00")) << vide.toStdString();
}

TEST_F(RendezVous, AppointmentsReportOfOneDoctorFromItsDialog)
{
    // Stands in for the print dialog and keeps the PDF of each opening. It must exist before the
    // report is asked for.
    FauxDialogue imprimante;
    consultation("R1", {{"prochaine_consultation", "2026-12-20"}, {"heure_prochain", "09:30"}, {"motif_consultation", "Contrôle"}, {"catego", "RDV"},
                        {"id_medecin", "D1"}, {"medecin", "Lumbala Aline"}});
    // A consultation whose doctor is D1 by key counts, whatever its doctor's name says.
    consultation("C1", {{"prochaine_consultation", "2026-12-22"}, {"heure_prochain", "11:00"}, {"motif_consultation", "Suivi"}, {"catego", "no"},
                        {"id_medecin", "D1"}, {"medecin", "Autre nom"}});
    // R2 is inside the period but belongs to doctor D9; R3 is D1's but falls after the last day.
    // Each of the two filters thus has a row to leave out.
    consultation("R2", {{"prochaine_consultation", "2026-12-21"}, {"motif_consultation", "Autre médecin"}, {"catego", "RDV"}, {"id_medecin", "D9"}});
    consultation("R3", {{"prochaine_consultation", "2027-01-05"}, {"motif_consultation", "Plus tard"}, {"catego", "RDV"}, {"id_medecin", "D1"}});
    auto* e = ouvrir<HistoriqueConsulationsScreen>(1366);
    // The two menu entries are just looked for by name; the report itself is started by a direct
    // call.
    EXPECT_NE(e->findChild<QAction*>("rapportConsultations"), nullptr);
    EXPECT_NE(e->findChild<QAction*>("rapportRendezVous"), nullptr);
    e->rapportRendezVous();
    QDialog* d = dialogueOuvert("DialoguePeriodeRendezVous");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Sélectionnez une période et un médecin");
    trouver<QLineEdit>(d, "date_debut")->setText("2026-12-18");
    trouver<QLineEdit>(d, "date_fin")->setText("2026-12-31");
    // Both dates are set but no doctor is chosen yet. The save is refused and the dialog keeps the
    // dates already entered.
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([d] { return BarreMessage::textesVisibles(d).contains("Veuillez remplir tous les champs."); }));
    EXPECT_EQ(trouver<QLineEdit>(d, "date_debut")->text(), "2026-12-18");
    cliquer(d, "choisir_medecin");
    choisirDansFeuille("FeuilleMedecins", "Lumbala - Aline");
    ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "id_medecin")->text() == "D1"; }));
    cliquer(d, "enregistrer");
    // The wait is given a longer limit of its own, and the text is read only once the PDF has
    // reached the print dialog.
    ASSERT_TRUE(attendreQue([&] { return imprimante.ouvertures().size() == 1; }, 10000));
    const QString t = texteDePdf(imprimante.ouvertures().first().pdf).simplified();
    // The day and the hour are stored in two columns and printed side by side. "Suivi" must be
    // there although its row names another doctor, because its key is D1.
    for (const char* a : {"Rendez-vous", "Médecin : Lumbala Aline", "Contrôle", "2026-12-20 09:30", "Suivi", "2026-12-22 11:00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(a))) << a << "\n" << t.toStdString();
    for (const char* absent : {"Autre médecin", "Plus tard"}) EXPECT_FALSE(t.contains(QString::fromUtf8(absent))) << absent;
}
}
