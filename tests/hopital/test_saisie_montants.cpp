// Amounts typed in the hospital's money dialogs, driven as a user types them: what is not a finite
// amount of the merchant's cents under the bound is refused with the field's name and its reason
// before anything is written, the dialog stays open with the text as typed, and what reads is
// written exactly.
#include "components/barre_message.h"
#include "hopital/chambres_lits_screen.h"
#include "hopital/historique_consultations.h"
#include "hopital/litiges_hopital.h"
#include "hopital/patients_screen.h"
#include "hopital/traitement_patient.h"
#include "outils_hopital.h"
#include "outils_impression.h"
#include "saisies_montants.h"
#include "services/nombres.h"
#include <QComboBox>
#include <QLineEdit>
#include <functional>

using namespace zolt;
using namespace zolt::test;

namespace {

// Each test seeds its records once, then passes every text of saisiesArgent() to essayer() with a
// lambda that opens the dialog, the field to type in, its label, the tables to count and a check
// for accepted texts. essayer() owns the shared sequence: count rows, open, type, save, then
// branch on whether the case is accepted. The database is not reset between the texts of one test,
// so the checks compare with counts taken just before, or look at the newest row, never at
// absolute totals.
class SaisieMontantsHopital : public HopitalTest {
protected:
    void SetUp() override
    {
        HopitalTest::SetUp();
        prefs().setString("devise", "USD");
    }
    // The table name is joined into the SQL because SQLite cannot bind an identifier as a
    // parameter; callers here pass only literal names.
    static int lignes(const QString& table) { return bdd().db().scalaire("SELECT COUNT(*) FROM " + table).toInt(); }
    static double dernier(const QString& sql) { return bdd().db().scalaire(sql).toDouble(); }
    // Types the text into the dialog's field and confirms. A refused text: the field's label and
    // the reader's reason in red over the dialog, still open with the text, no success shown and
    // none of the tables moved; an accepted one: `verifier` checks what was written.
    void essayer(const SaisieTypee& c, const std::function<QDialog*()>& ouvrirDialogue, const QString& champ, const QString& libelle,
                 const QStringList& tables, const std::function<void(const QMap<QString, int>&)>& verifier)
    {
        // The texts of a test share the same assertion lines, so the trace adds the typed text to
        // a failure message, including those raised inside `verifier`.
        SCOPED_TRACE(c.texte);
        // Counted before the dialog opens, so a row written by merely opening it would also show
        // as a change.
        QMap<QString, int> avant;
        for (const QString& t : tables) avant.insert(t, lignes(t));
        QDialog* d = ouvrirDialogue();
        // A fatal assertion returns from this function only; the loop in the test goes on with the
        // next text.
        ASSERT_NE(d, nullptr);
        saisir(d, champ, QString::fromUtf8(c.texte));
        cliquer(d, "enregistrer");
        // The accepted branch must return here: what follows expects an open dialog and unchanged
        // tables. A fatal assertion inside `verifier` likewise ends only that lambda.
        if (c.accepte) {
            verifier(avant);
            return;
        }
        // The expected reason comes from the same reader, not from a literal. For the room rate it
        // is "Tarif journalier : " followed by whatever lireSaisie() reports, so rewording a
        // reason needs no change here, while a dialog that drops the field's label fails.
        const QString attendu = libelle + " : " + nombres::lireSaisie(QString::fromUtf8(c.texte)).erreur;
        // Polled for up to 2000 ms, since the message need not be there as soon as the click
        // returns. On failure the messages that are visible are printed, joined with '|'.
        EXPECT_TRUE(attendreQue([&] { return BarreMessage::textesVisibles(d).contains(attendu); }, 2000))
            << BarreMessage::textesVisibles(d).join('|').toStdString();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(trouver<QLineEdit>(d, champ)->text(), QString::fromUtf8(c.texte));
        for (const QString& m : BarreMessage::textesVisibles(d)) EXPECT_FALSE(m.contains("succès")) << m.toStdString();
        // The route that the consultation and dispute payments wait for after an accepted text; a
        // refusal must not lead to it.
        EXPECT_NE(f->route(), "ImprimerScreen");
        // With an empty table list this loop checks nothing, so such a test has to compare stored
        // values itself, as ConsultationCost does.
        for (auto it = avant.cbegin(); it != avant.cend(); ++it) EXPECT_EQ(lignes(it.key()), it.value()) << it.key().toStdString();
        // A refused dialog is still open at this point and is dismissed before the next text opens
        // its own.
        cliquer(d, "annuler");
    }
};

// The payment of a consultation: its receipt row, or nothing.
TEST_F(SaisieMontantsHopital, ConsultationPayment)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(9, 0, 0)));
    patient("P1", "Kabila", "Jean");
    bdd().insert("consultations", {{"iu", "C1"}, {"id_patient", "P1"}, {"cout_consultation", 100000.0}, {"idm", "M1"}, {"id_suc", "S1"}});
    // The patient's totals agree with the consultation: 100000 billed, 0 paid. Nothing resets them
    // between texts, so accepted payments add up against the same balance.
    bdd().update("patients", {{"total_facture", 100000.0}, {"total_paye", 0.0}, {"derniere_consultation", "C1"}}, "iu = 'P1'");
    for (const SaisieTypee& c : saisiesArgent())
        essayer(
            c,
            [this] {
                auto* e = ouvrir<PatientsScreen>(1366);
                actionCarte(e, "Kabila Jean", "payer");
                return dialogueOuvert("DialoguePaiementConsultation");
            },
            "montant", "Montant", {"ventes"},
            [&](const QMap<QString, int>& avant) {
                // The table is read only once the receipt screen is reached, so the count cannot
                // run ahead of the write.
                ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
                EXPECT_EQ(lignes("ventes"), avant.value("ventes") + 1);
                // The highest id is the row just written, because the previous line has
                // established that exactly one was added.
                EXPECT_DOUBLE_EQ(dernier("SELECT pv FROM ventes ORDER BY id DESC LIMIT 1"), c.valeur);
            });
}

// A payment on an unpaid stay balance (dispute): its receipt row, or nothing.
TEST_F(SaisieMontantsHopital, DisputePayment)
{
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(16, 0, 0)));
    patient("P1", "Kabila", "Jean");
    // The dispute starts with nothing paid, and every accepted text of the loop is paid against
    // this one row.
    bdd().insert("litigeHopital", {{"iu", "BS1"}, {"idpatient", "P1"}, {"iu_hospital", "UH1"}, {"montant", 100000.0}, {"paye", 0.0},
                                   {"patient", "Kabila Jean"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"telephone", "0990000000"}});
    for (const SaisieTypee& c : saisiesArgent())
        essayer(
            c,
            [this] {
                auto* e = ouvrir<LitigeHopitalScreen>(1366);
                actionCarte(e, "Kabila Jean", "payer");
                return dialogueOuvert("DialoguePayerLitige");
            },
            "montant", "Montant", {"ventes"},
            [&](const QMap<QString, int>& avant) {
                ASSERT_TRUE(attendreQue([&] { return f->route() == "ImprimerScreen"; }));
                EXPECT_EQ(lignes("ventes"), avant.value("ventes") + 1);
                EXPECT_DOUBLE_EQ(dernier("SELECT pv FROM ventes ORDER BY id DESC LIMIT 1"), c.valeur);
            });
}

// A payment towards a running stay, from the treatment screen.
TEST_F(SaisieMontantsHopital, StayPayment)
{
    FauxDialogue imprimante;
    // Only the stay's key comes back from the helper. The bed, room, rate and patient are repeated
    // as literals when the screen opens, so they have to agree with what the helper seeds.
    const QString sejour = sejourKabila();
    bdd().insert("facturepatient", {{"idpatient", "P1"}, {"prix", 100000.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "F1"}});
    for (const SaisieTypee& c : saisiesArgent())
        essayer(
            c,
            [&] {
                auto* e = ouvrir<Traitementpatient>(1366, QString("L1"), QString("A"), 20.0, QString("P1"), QString("Kabila Jean"), sejour);
                entreeMenu(e, "menuTraitement", "payer");
                return dialogueOuvert("DialoguePayer");
            },
            "montant", "Montant", {"ventes"},
            [&](const QMap<QString, int>& avant) {
                // This test waits on the row count itself and does not look at the route.
                ASSERT_TRUE(attendreQue([&] { return lignes("ventes") == avant.value("ventes") + 1; }));
                EXPECT_DOUBLE_EQ(dernier("SELECT pv FROM ventes ORDER BY id DESC LIMIT 1"), c.valeur);
            });
}

// The unit price of a care line: the line with its cost, or nothing.
TEST_F(SaisieMontantsHopital, CareLinePrice)
{
    const QString sejour = sejourKabila();
    for (const SaisieTypee& c : saisiesArgent())
        essayer(
            c,
            [&] {
                auto* e = ouvrir<Traitementpatient>(1366, QString("L1"), QString("A"), 20.0, QString("P1"), QString("Kabila Jean"), sejour);
                cliquer(e, "ajouterSoin");
                QDialog* d = dialogueOuvert("DialogueAjoutSoin");
                // A null dialog is handed back untouched, so essayer() reports it instead of the
                // next lines typing into a null pointer.
                if (!d) return d;
                // The other fields get valid values, leaving the price as the only reason for a
                // refusal.
                saisir(d, "description", "Paracétamol");
                saisir(d, "quantite", "2");
                choisir(d, "forme_pharmac", "Sirop");
                return d;
            },
            "prix_unitaire", "Prix unitaire", {"soins"},
            [&](const QMap<QString, int>& avant) {
                ASSERT_TRUE(attendreQue([&] { return lignes("soins") == avant.value("soins") + 1; }));
                EXPECT_DOUBLE_EQ(dernier("SELECT prix_unitaire FROM soins ORDER BY id DESC LIMIT 1"), c.valeur);
                // The cost is the quantity of 2 times the price: 12.5 would give 25. Doubling a
                // double adds no rounding, so it cannot blur the comparison.
                EXPECT_DOUBLE_EQ(dernier("SELECT cout FROM soins ORDER BY id DESC LIMIT 1"), 2 * c.valeur);
            });
}

// A room's daily rate.
TEST_F(SaisieMontantsHopital, RoomRate)
{
    int n = 0;
    for (const SaisieTypee& c : saisiesArgent()) {
        // The counter moves on for refused texts too, so no two cases type the same room code, and
        // an accepted room can be found by its own code.
        const QString code = QStringLiteral("R%1").arg(++n);
        essayer(
            c,
            [&] {
                auto* e = ouvrir<ChambreHopitalScreen>(1366);
                cliquer(e, "ajouter");
                QDialog* d = dialogueOuvert("DialogueAjoutChambre");
                if (!d) return d;
                saisir(d, "description", "Pédiatrie");
                saisir(d, "code", code);
                saisir(d, "nombre_max", "4");
                cliquer(d, "choisir_categorie");
                choisirDansFeuille("FeuilleCategorie", "VIP");
                // The category comes from a sheet, not from typing, so its field is awaited before
                // the dialog is handed over to be saved.
                attendreQue([d] { return trouver<QLineEdit>(d, "categorie")->text() == "VIP"; });
                return d;
            },
            "tarif", "Tarif journalier", {"chambresHopital"},
            [&](const QMap<QString, int>& avant) {
                ASSERT_TRUE(attendreQue([&] { return lignes("chambresHopital") == avant.value("chambresHopital") + 1; }));
                EXPECT_DOUBLE_EQ(ligne("SELECT tarif FROM chambresHopital WHERE code = ?", {code}).value("tarif").toDouble(), c.valeur);
            });
    }
}

// The cost of a recorded consultation, in its edit dialog.
TEST_F(SaisieMontantsHopital, ConsultationCost)
{
    patient("P1", "Kabila", "Jean");
    // The cost of 250 and the 100 already paid are the two reference values: the first must
    // survive a refusal, the second an accepted edit.
    bdd().insert("consultations", {{"iu", "C1"}, {"id_patient", "P1"}, {"nom", "Kabila"}, {"prenom", "Jean"}, {"cout_consultation", 250.0},
                                   {"montant_paye", 100.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "yes"}});
    // Remembers whether a text has been accepted yet, since the stored cost is 250 only until
    // then.
    bool modifie = false;
    for (const SaisieTypee& c : saisiesArgent()) {
        // No table is counted: an edit changes a row in place, so a row count could not reveal a
        // wrong write. The stored values are compared instead.
        essayer(
            c,
            [this] {
                auto* e = ouvrir<HistoriqueConsulationsScreen>(1366);
                // The list must be filled before first() is called, which is not valid on an empty
                // container.
                attendreQue([e] { return !e->consultations().isEmpty(); });
                e->modifier(e->consultations().first());
                return dialogueOuvert("DialogueModifierConsultation");
            },
            "cout_consultation", "Coût", {},
            [&](const QMap<QString, int>&) {
                ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Consultation mise à jour"); }));
                EXPECT_DOUBLE_EQ(ligne("SELECT cout_consultation FROM consultations WHERE iu = 'C1'").value("cout_consultation").toDouble(), c.valeur);
                // The edit may move the cost only; the amount already paid stays at 100 whatever
                // cost was typed.
                EXPECT_DOUBLE_EQ(ligne("SELECT montant_paye FROM consultations WHERE iu = 'C1'").value("montant_paye").toDouble(), 100);
            });
        // A refusal leaves the stored cost as it was.
        modifie = modifie || c.accepte;
        // The flag is updated just above, so the accepted text itself is exempt, and so are later
        // refusals, for which 250 is no longer the reference.
        if (!modifie) EXPECT_DOUBLE_EQ(ligne("SELECT cout_consultation FROM consultations WHERE iu = 'C1'").value("cout_consultation").toDouble(), 250) << c.texte;
    }
}
}
