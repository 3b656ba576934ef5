// The patients register and the admission to a bed, driven through their widgets.
#include "components/barre_message.h"
#include "hopital/admission_hopital.h"
#include "hopital/paiement_consultation.h"
#include "hopital/patients_screen.h"
#include "hopital/consultation_dialog.h"
#include "outils_hopital.h"
#include "services/schema/totaux_liste.h"
#include <QCalendarWidget>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

class Patients : public HopitalTest {
protected:
    void remplirAjout(QDialog* d, const QString& nom, const QString& prenom, const QString& tel)
    {
        saisir(d, "nom", nom);
        saisir(d, "prenom", prenom);
        saisir(d, "telephone", tel);
    }
};

TEST_F(Patients, TheRegisterListsTheBranchsLivePatientsAndSearchesByName)
{
    patient("P1", "KABILA", "Jean");
    patient("P2", "Mukendi", "Marie");
    patient("P3", "Kabongo", "Paul", "S2");
    bdd().insert("patients", {{"iu", "P4"}, {"nom", "Kabuya"}, {"prenom", "Eve"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "1"}});
    auto* e = ouvrir<PatientsScreen>(1366);
    EXPECT_EQ(titres(e), QStringList({"KABILA Jean", "Mukendi Marie"}));
    struct Cas { const char* texte; QStringList attendus; };
    const std::vector<Cas> cas = {{"kab", {"KABILA Jean"}}, {"MAR", {"Mukendi Marie"}}, {"zzz", {}}, {"", {"KABILA Jean", "Mukendi Marie"}}};
    for (const auto& c : cas) {
        saisir(e, "recherche", c.texte);
        EXPECT_EQ(titres(e), c.attendus) << c.texte;
    }
    capture(e, "patients_1366");
}

TEST_F(Patients, AddingWritesTheRowAndAsksBeforeANamesakeOfTheBranch)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0, 5)));
    patient("P-ancien", "Kabila", "Jean");
    patient("P-ailleurs", "Tshala", "Rose", "S2");
    auto* e = ouvrir<PatientsScreen>(1366);

    // A namesake in another branch asks nothing.
    cliquer(e, "ajouter");
    QDialog* d = dialogueOuvert("DialogueAjoutPatient");
    ASSERT_NE(d, nullptr);
    remplirAjout(d, "Tshala", "Rose", "0811111111");
    choisir(d, "groupe_sanguin", "AB-");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return titres(e).contains("Tshala Rose"); }));
    const QVariantMap p = ligne("SELECT * FROM patients WHERE nom = 'Tshala' AND id_suc = 'S1'");
    EXPECT_TRUE(p.value("iu").toString().startsWith("P20261218100005")) << p.value("iu").toString().toStdString();
    EXPECT_EQ(p.value("iu").toString().size(), 19);
    EXPECT_EQ(p.value("groupe_sanguin").toString(), "AB-");
    EXPECT_EQ(p.value("genre").toString(), "Mr.");
    EXPECT_EQ(p.value("type").toString(), "");
    EXPECT_EQ(p.value("code_chambre").toString(), "no");
    EXPECT_EQ(p.value("status").toString(), "0");
    EXPECT_TRUE(f->aAffiche("✅ Patient ajouté avec succès !"));
    // Its upload went to the server with the branch's rows.
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_patients.php").isEmpty(); }));

    // A namesake of this branch: "Annuler" saves nothing, "Insérer quand même" a second row.
    for (const bool quandMeme : {false, true}) {
        cliquer(e, "ajouter");
        d = dialogueOuvert("DialogueAjoutPatient");
        ASSERT_NE(d, nullptr);
        remplirAjout(d, "Kabila", "Jean", "0822222222");
        cliquer(d, "enregistrer");
        QDialog* q = dialogueOuvert("DialoguePatientExistant");
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(trouver<QLabel>(q, "texteConfirmation")->text(),
                  "Un patient avec le nom Kabila Jean et le numéro de téléphone 0990000000 existe déjà. Voulez-vous insérer quand même ?");
        cliquer(q, quandMeme ? "accepter" : "refuser");
        ASSERT_TRUE(attendreQue([] { return dialogue("DialogueAjoutPatient") == nullptr || !dialogue("DialogueAjoutPatient")->isVisible(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM patients WHERE nom = 'Kabila'").toInt(), quandMeme ? 2 : 1);
    }
}

TEST_F(Patients, EditingRefusesATotalThatIsNoNumberAndKeepsTheDialogOpen)
{
    patient("P1", "Kabila", "Jean");
    auto* e = ouvrir<PatientsScreen>(1366);
    actionCarte(e, "Kabila Jean", "modifier");
    QDialog* d = dialogueOuvert("DialogueModifierPatient");
    ASSERT_NE(d, nullptr);
    saisir(d, "total_facture", "douze");
    cliquer(d, "enregistrer");
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->aAffiche("Le total facturé doit être un nombre. " + nombres::lireSaisie("douze").erreur)) << f->messages().join('|').toStdString();
    EXPECT_TRUE(d->isVisible());
    saisir(d, "total_facture", "1 500,50");
    saisir(d, "prenom", "Jean-Pierre");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return titres(e).contains("Kabila Jean-Pierre"); }));
    EXPECT_DOUBLE_EQ(ligne("SELECT total_facture FROM patients").value("total_facture").toDouble(), 1500.5);
}

TEST_F(Patients, DeletingAPatientFreesItsBedInOneStep)
{
    chambre("C1", 2, 10);
    lit("L1", "C1");
    patient("P1", "Kabila", "Jean");
    bdd().transaction([](Transaction& t) {
        hopital::ouvrirSejour(t, {"P1", "Kabila Jean", "C1", "L1", 3, QDate(2026, 12, 1)}, nullptr);
    });
    auto* e = ouvrir<PatientsScreen>(1366);
    actionCarte(e, "Kabila Jean", "supprimer");
    QDialog* d = dialogueOuvert("DialogueSupprimerPatient");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLabel>(d, "texteConfirmation")->text(), "Voulez-vous vraiment supprimer ce patient ?");
    cliquer(d, "accepter");
    ASSERT_TRUE(attendreQue([&] { return titres(e).isEmpty(); }));
    EXPECT_EQ(ligne("SELECT status FROM patients").value("status").toString(), "1");
    const QVariantMap l = ligne("SELECT * FROM admissionHopital WHERE code = 'L1'");
    EXPECT_EQ(l.value("codepatient").toString(), "no");
    EXPECT_EQ(l.value("nompatient").toString(), "no");
}

// ---- Admission --------------------------------------------------------------------------------

TEST_F(Patients, AdmissionPutsThePatientInAFreeBedOfTheBranchUntilStartPlusDays)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(8, 0)));
    chambre("C1", 3, 25);
    chambre("C2", 3, 40);
    lit("L1", "C1");
    lit("L2", "C2");
    lit("L1", "C1", "S2");   // the same code in another branch
    patient("P1", "Kabila", "Jean");
    auto* e = ouvrir<PatientsScreen>(1366);
    actionCarte(e, "Kabila Jean", "hospitaliser");
    QDialog* d = dialogueOuvert("DialogueHospitaliser");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Hospitaliser Kabila Jean");

    // Nothing chosen yet: every field is required.
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([d] { return BarreMessage::textesVisibles(d).contains("Tous les champs sont requis!"); }));

    // A bed of a room, then another room: the bed is emptied.
    cliquer(d, "choisir_lit");
    choisirDansFeuille("FeuilleLits", "L2 - Lit L2");
    EXPECT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "lit")->text() == "L2"; }));
    cliquer(d, "choisir_chambre");
    choisirDansFeuille("FeuilleChambres", "C1 - Chambre C1 (25.0/jr)");
    EXPECT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "chambre")->text() == "C1"; }));
    EXPECT_EQ(trouver<QLineEdit>(d, "lit")->text(), "");
    cliquer(d, "choisir_lit");
    choisirDansFeuille("FeuilleLits", "L1");
    EXPECT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "lit")->text() == "L1"; }));
    saisir(d, "jours", "7");
    cliquer(d, "choisir_date_debut");
    QDialog* cal = dialogueOuvert("DialogueDate");
    ASSERT_NE(cal, nullptr);
    trouver<QCalendarWidget>(cal, "calendrier")->setSelectedDate(QDate(2026, 12, 10));
    cliquer(cal, "validerDate");
    ASSERT_TRUE(attendreQue([&] { return trouver<QLineEdit>(d, "date_debut")->text() == "2026-12-10"; }));
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("✅ Patient(e) hospitalisé(e) avec succès"); }));

    const QVariantMap p = ligne("SELECT * FROM patients WHERE iu = 'P1'");
    EXPECT_EQ(p.value("code_chambre").toString(), "C1");
    EXPECT_EQ(p.value("code_lit").toString(), "L1");
    EXPECT_EQ(p.value("nbre_jours").toInt(), 7);
    EXPECT_EQ(p.value("date_debut").toString(), "2026-12-10");
    EXPECT_EQ(p.value("date_sortie").toString(), "2026-12-17");
    EXPECT_TRUE(p.value("iu_hospital").toString().startsWith("UH20261218080000"));
    const QVariantMap lit1 = ligne("SELECT * FROM admissionHopital WHERE code = 'L1' AND id_suc = 'S1'");
    EXPECT_EQ(lit1.value("codepatient").toString(), "P1");
    EXPECT_EQ(lit1.value("nompatient").toString(), "Kabila Jean");
    EXPECT_EQ(lit1.value("iu_hospital").toString(), p.value("iu_hospital").toString());
    EXPECT_EQ(ligne("SELECT codepatient FROM admissionHopital WHERE code = 'L1' AND id_suc = 'S2'").value("codepatient").toString(), "no");
    // The card turns green and no longer offers the admission.
    ASSERT_TRUE(attendreQue([&] { return !e->cartes().isEmpty() && e->cartes().first()->property("hospitalise").toBool(); }));
    EXPECT_EQ(e->cartes().first()->menu()->findChild<QAction*>("hospitaliser"), nullptr);
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_admissions_hopital.php").isEmpty(); }));
}

TEST_F(Patients, AStayOpensOnlyInAFreeBedForAPatientWithoutOne)
{
    chambre("C1", 3, 25);
    lit("L1", "C1");
    lit("L2", "C1");
    patient("P1", "Kabila", "Jean");
    patient("P2", "Tshala", "Rose");
    struct Cas { const char* patient; const char* lit; bool ouvre; const char* erreur; };
    const std::vector<Cas> cas = {{"P1", "L1", true, ""},
                                  {"P2", "L1", false, "Ce lit n'est plus libre."},
                                  {"P1", "L2", false, "Ce patient occupe déjà un lit."},
                                  {"P2", "L2", true, ""}};
    QSet<QString> cles;
    for (const auto& c : cas) {
        QString erreur;
        QString cle;
        try {
            bdd().transaction([&](Transaction& t) {
                cle = hopital::ouvrirSejour(t, {c.patient, "X", "C1", c.lit, 2, QDate(2026, 12, 1)}, &erreur);
                if (cle.isEmpty()) throw std::runtime_error("refus");
            });
        } catch (const std::exception&) {
            cle.clear();
        }
        EXPECT_EQ(!cle.isEmpty(), c.ouvre) << c.patient << c.lit;
        EXPECT_EQ(erreur, c.erreur) << c.patient << c.lit;
        if (!cle.isEmpty()) cles.insert(cle);
    }
    // Two stays opened in one second still have two keys.
    EXPECT_EQ(cles.size(), 2);
    EXPECT_EQ(ligne("SELECT codepatient FROM admissionHopital WHERE code = 'L1'").value("codepatient").toString(), "P1");
}

TEST_F(Patients, SuggestionsComeFromTheBranchsLiveConsultationsOnAWhitelistedColumn)
{
    for (int i = 0; i < 30; ++i)
        bdd().insert("consultations", {{"motif_consultation", QString("Fièvre %1").arg(i % 25)}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", QString::number(i)}});
    bdd().insert("consultations", {{"motif_consultation", "Fièvre ailleurs"}, {"idm", "M1"}, {"id_suc", "S2"}, {"iu", "a"}});
    bdd().insert("consultations", {{"motif_consultation", "Fièvre effacée"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "b"}, {"status", "1"}});
    const QStringList r = PatientsScreen::searchInDatabase("motif_consultation", "Fièvre");
    EXPECT_EQ(r.size(), 20);
    EXPECT_EQ(QSet<QString>(r.begin(), r.end()).size(), 20);
    EXPECT_FALSE(r.contains("Fièvre ailleurs"));
    EXPECT_FALSE(r.contains("Fièvre effacée"));
    EXPECT_TRUE(PatientsScreen::searchInDatabase("nom FROM patients --", "x").isEmpty());
}
}

namespace {
// ---- Consultation payment ---------------------------------------------------------------------

class Paiement : public HopitalTest {
protected:
    void SetUp() override
    {
        HopitalTest::SetUp();
        Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 0, 0)));
        patient("P1", "Kabila", "Jean");
        bdd().insert("consultations", {{"iu", "C1"}, {"id_patient", "P1"}, {"cout_consultation", 5000.0}, {"idm", "M1"}, {"id_suc", "S1"}});
        bdd().insert("ventes", {{"id_produit", "C1"}, {"id_categorie", "CONSULTATION"}, {"nature", "CONSULTATION"}, {"pv", 2000.0}, {"status", "0"},
                                {"idm", "M1"}, {"id_suc", "S1"}, {"facture", "FS20261218090000"}});
        bdd().update("patients", {{"total_facture", 5000.0}, {"total_paye", 2000.0}, {"derniere_consultation", "C1"}}, "iu = 'P1'");
    }
};

TEST_F(Paiement, APaymentNeverTakesThePaidTotalAboveTheCost)
{
    struct Cas { double montant; const char* erreur; double total; const char* statut; };
    // The receipt of 2000 already here leaves the consultation part paid.
    const std::vector<Cas> cas = {{0, "Veuillez saisir le montant", 2000, "Incomplet"},
                                  {3500, "Le montant payé ne peut pas dépasser le coût de la consultation", 2000, "Incomplet"},
                                  {1000, "", 3000, "Incomplet"},
                                  {2000, "", 5000, "Payé"},
                                  {1, "Le montant payé ne peut pas dépasser le coût de la consultation", 5000, "Payé"}};
    QSet<QString> recus;
    for (const auto& c : cas) {
        QString erreur;
        const QString recu = hopital::payerConsultation({"P1", "Kabila Jean", "C1", c.montant, "Mpesa"}, &erreur);
        EXPECT_EQ(erreur, c.erreur) << c.montant;
        EXPECT_EQ(recu.isEmpty(), !QString(c.erreur).isEmpty()) << c.montant;
        if (!recu.isEmpty()) recus.insert(recu);
        EXPECT_DOUBLE_EQ(ligne("SELECT total_paye FROM patients").value("total_paye").toDouble(), c.total) << c.montant;
        EXPECT_EQ(ligne("SELECT statut_paiement FROM consultations").value("statut_paiement").toString(), c.statut) << c.montant;
    }
    // Two payments of one second: the second receipt number moves past the ones the branch holds.
    EXPECT_EQ(recus, QSet<QString>({"FS20261218090001", "FS20261218090002"}));
    const QVariantMap v = ligne("SELECT * FROM ventes WHERE facture = 'FS20261218090002'");
    EXPECT_EQ(v.value("mode_paiement").toString(), "Mpesa");
    EXPECT_EQ(v.value("nature").toString(), "CONSULTATION");
    EXPECT_EQ(v.value("id_categorie").toString(), "CONSULTATION");
    EXPECT_TRUE(v.value("iu").toString().startsWith("20261218090002"));
}

TEST_F(Paiement, SmallPaymentsThatAddUpToTheCostSettleIt)
{
    // A cost of 0.30 paid as 0.10 then 0.20: the real sum 0.30000000000000004 neither goes over
    // the cost nor leaves it unpaid; one more cent goes over.
    bdd().update("consultations", {{"cout_consultation", 0.30}}, "iu = 'C1'");
    bdd().update("ventes", {{"pv", 0.10}}, "id_produit = 'C1'");
    struct Cas { double montant; const char* erreur; const char* statut; };
    const Cas cas[] = {{0.20, "", "Payé"}, {0.01, "Le montant payé ne peut pas dépasser le coût de la consultation", "Payé"}};
    for (const Cas& c : cas) {
        QString erreur;
        hopital::payerConsultation({"P1", "Kabila Jean", "C1", c.montant, "Cash"}, &erreur);
        EXPECT_EQ(erreur, c.erreur) << c.montant;
        EXPECT_EQ(ligne("SELECT statut_paiement FROM consultations").value("statut_paiement").toString(), c.statut) << c.montant;
    }
}

TEST_F(Paiement, PayingAnOlderConsultationLeavesThePatientAtHisLatestOne)
{
    // A newer consultation of 3000, 1000 paid with it: the patient's figure follows it.
    hopital::Consultation nouvelle;
    nouvelle.iuPatient = "P1";
    nouvelle.nom = "Kabila";
    nouvelle.prenom = "Jean";
    nouvelle.champs = {{"motif_consultation", "Toux"}, {"diagnostic", "Grippe"}, {"traitement", "Repos"}};
    nouvelle.cout = 3000;
    nouvelle.paye = 1000;
    const QString c2 = hopital::enregistrerConsultation(nouvelle).cle;
    ASSERT_FALSE(c2.isEmpty());
    const auto totalPatient = [] { return ligne("SELECT total_paye FROM patients WHERE iu = 'P1'").value("total_paye").toDouble(); };
    const auto payeDe = [](const QString& c) { return ligne("SELECT montant_paye FROM consultations WHERE iu = ?", {c}).value("montant_paye").toDouble(); };
    ASSERT_DOUBLE_EQ(totalPatient(), 1000);
    const auto sansEcart = [] {
        for (const auto& x : totaux::ecarts(bdd().db()))
            ADD_FAILURE() << x.total.toStdString() << " [" << x.cle.toStdString() << "] " << x.tenu << " / " << x.frais;
    };

    // The rest of the older one is taken and its receipt printed; the patient keeps his latest's.
    Horloge::fixer(Horloge::maintenant().addSecs(1));
    QString erreur;
    EXPECT_FALSE(hopital::payerConsultation({"P1", "Kabila Jean", "C1", 3000, "Cash"}, &erreur).isEmpty());
    EXPECT_TRUE(erreur.isEmpty()) << erreur.toStdString();
    EXPECT_DOUBLE_EQ(payeDe("C1"), 5000);
    EXPECT_EQ(ligne("SELECT statut_paiement FROM consultations WHERE iu = 'C1'").value("statut_paiement").toString(), "Payé");
    EXPECT_DOUBLE_EQ(totalPatient(), 1000);
    sansEcart();

    // His latest one paid: he follows it.
    Horloge::fixer(Horloge::maintenant().addSecs(1));
    EXPECT_FALSE(hopital::payerConsultation({"P1", "Kabila Jean", c2, 500, "Cash"}, &erreur).isEmpty()) << erreur.toStdString();
    EXPECT_DOUBLE_EQ(totalPatient(), 1500);
    EXPECT_DOUBLE_EQ(payeDe(c2), 1500);
    sansEcart();

    // A patient who is not in the branch fails the payment, and nothing of it stays.
    Horloge::fixer(Horloge::maintenant().addSecs(1));
    erreur.clear();
    EXPECT_TRUE(hopital::payerConsultation({"PX", "Inconnu", c2, 100, "Cash"}, &erreur).isEmpty());
    EXPECT_EQ(erreur, "Échec de la mise à jour du paiement");
    EXPECT_DOUBLE_EQ(payeDe(c2), 1500);
    sansEcart();
}

TEST_F(Paiement, TheDialogReadsTheFiguresWhenItOpensAndHandsTheReceiptOver)
{
    auto* e = ouvrir<PatientsScreen>(1366);
    // A payment recorded after the list was read is counted by the dialog.
    bdd().insert("ventes", {{"id_produit", "C1"}, {"id_categorie", "CONSULTATION"}, {"nature", "CONSULTATION"}, {"pv", 500.0}, {"status", "0"},
                            {"idm", "M1"}, {"id_suc", "S1"}});
    actionCarte(e, "Kabila Jean", "payer");
    QDialog* d = dialogueOuvert("DialoguePaiementConsultation");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "Paiement - Kabila Jean");
    EXPECT_TRUE(trouver<QLabel>(d, "chiffresConsultation")->text().contains("Reste : 2500.0"));
    EXPECT_EQ(trouver<QLineEdit>(d, "montant")->text(), "2500.0");
    choisir(d, "mode_paiement", "Orange Money");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
    EXPECT_EQ(prefs().getString("facture").value_or(""), "FS20261218090001");
    EXPECT_EQ(prefs().getString("client").value_or(""), "Kabila Jean");
    EXPECT_EQ(prefs().getString("iup").value_or(""), "P1");
    EXPECT_EQ(prefs().getString("modepai").value_or(""), "Orange Money");
    EXPECT_EQ(ligne("SELECT statut_paiement FROM consultations").value("statut_paiement").toString(), "Payé");
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_consultations.php").isEmpty(); }));
}
}
