// The treatment screen driven by its widgets: a care line added, checked off, the stay paid and
// the patient discharged, each dialog showing the figures of the moment.
#include "components/barre_message.h"
#include "hopital/admission_hopital.h"
#include "hopital/traitement_patient.h"
#include "outils_hopital.h"
#include "outils_impression.h"
#include <QAccessible>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>

using namespace zolt;
using namespace zolt::test;

namespace {

// Each test starts from the same state: the Kabila stay exists and the treatment screen is already
// open on it, for patient P1 on bed L1 of room A. The helpers below use fatal assertions, which
// end only the helper; the test that called it carries on.
class SejourEcran : public HopitalTest {
protected:
    QString stay;
    // Set by SetUp before each test body runs; the helpers read it too, so none of them can be
    // called before the screen is opened.
    Traitementpatient* e = nullptr;
    void SetUp() override
    {
        HopitalTest::SetUp();
        prefs().setString("devise", "USD");
        prefs().setString("entreprise", "Clinique Espoir");
        // The staff member that ajouter() picks in the doctor list. The list shows nom then
        // prenom, "Mado Kasa", and the choice must resolve to the iu, PH1.
        bdd().insert("personnelsHopital", {{"nom", "Mado"}, {"prenom", "Kasa"}, {"iu", "PH1"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}});
        stay = sejourKabila();
        // Opened last, once the preferences, the staff member and the stay it is given are in
        // place.
        e = ouvrir<Traitementpatient>(1366, QString("L1"), QString("A"), 20.0, QString("P1"), QString("Kabila Jean"), stay);
    }
    // Waits for the dialog to close (its save ended) and for the screen's uploads to end.
    void attendreFin(const QString& nom)
    {
        // A finished dialog may be destroyed or only hidden, so both count as closed. The name is
        // looked up again at each poll rather than keeping a pointer that could dangle.
        ASSERT_TRUE(attendreQue([&] { return dialogue(nom) == nullptr || !dialogue(nom)->isVisible(); })) << nom.toStdString();
        ASSERT_TRUE(attendreQue([&] { return !e->envoiEnCours(); }, 10000));
    }
    // Adds one care line through the dialog and leaves exactly that line behind: 10 units at 30
    // over 5 days, starting 2026-12-15. Other tests count on these figures: a cost of 300, and 60
    // for one day.
    void ajouter()
    {
        cliquer(e, "ajouterSoin");
        auto* d = dialogueOuvert("DialogueAjoutSoin");
        ASSERT_NE(d, nullptr);
        saisir(d, "description", "Paracétamol");
        saisir(d, "prix_unitaire", "30");
        saisir(d, "quantite", "10");
        saisir(d, "duree", "5");
        // The start date is read-only and chosen on the calendar.
        EXPECT_TRUE(trouver<QLineEdit>(d, "date_debut")->isReadOnly());
        cliquer(d, "choisir_date_debut");
        QDialog* cal = dialogueOuvert("DialogueDate");
        ASSERT_NE(cal, nullptr);
        // Selecting a date on the calendar is not enough: the field is filled after "validerDate",
        // hence the wait on its text below.
        trouver<QCalendarWidget>(cal, "calendrier")->setSelectedDate(QDate(2026, 12, 15));
        cliquer(cal, "validerDate");
        ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "date_debut")->text() == "2026-12-15"; }));
        choisir(d, "medecin", "Mado Kasa");
        EXPECT_EQ(trouver<QLineEdit>(d, "idmedecin")->text(), "PH1");
        // Without a form nothing is written and the dialog stays.
        cliquer(d, "enregistrer");
        // Runs the pending events first, so that a dialog that was going to close has had the
        // chance to do so before it is checked as still visible.
        QCoreApplication::processEvents();
        // The message may be shown in the dialog's own window or in the screen's, and either is
        // accepted.
        EXPECT_TRUE(BarreMessage::textesVisibles(d->window()).contains("Tous les champs sont requis!")
                    || BarreMessage::textesVisibles(e->window()).contains("Tous les champs sont requis!"));
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM soins").toInt(), 0);
        // The form was the only thing withheld, so the same dialog, with its other values still in
        // place, now saves.
        choisir(d, "forme_pharmac", "Sirop");
        cliquer(d, "enregistrer");
        attendreFin("DialogueAjoutSoin");
    }
};

TEST_F(SejourEcran, ALineAddedIsListedAndTheAddDialogKeepsItsValues)
{
    ajouter();
    ASSERT_EQ(e->soins().size(), 1);
    EXPECT_EQ(trouver<QListWidget>(e, "listeSoins")->count(), 1);
    // The cost is unit price times quantity, 30 × 10 = 300; the duration of 5 days does not
    // multiply it.
    EXPECT_DOUBLE_EQ(e->soins().first().value("cout").toDouble(), 300);
    // The state is read from the label's accessible name, the text a screen reader is given.
    EXPECT_EQ(trouver<QLabel>(e, "statutSoin")->accessibleName(), "en attente");
    capture(e, "traitement_soins_1366");
    cliquer(e, "ajouterSoin");
    auto* d = dialogueOuvert("DialogueAjoutSoin");
    ASSERT_NE(d, nullptr);
    // A second opening after a successful save still holds the previous entry, so a similar line
    // can be added without typing it all again.
    EXPECT_EQ(trouver<QLineEdit>(d, "description")->text(), "Paracétamol");
    EXPECT_EQ(trouver<QComboBox>(d, "forme_pharmac")->currentText(), "Sirop");
    capture(d, "ajout_soin");
    cliquer(d, "annuler");
}

TEST_F(SejourEcran, TheNameSuggestsTheBranchsLiveProductsAndAChoiceFillsNameAndPrice)
{
    // The one product that should be suggested: live, in branch S1, with a category that the
    // "biot" case relies on.
    bdd().insert("produits", {{"produit", "Amoxicilline 500"}, {"pv", 2500.0}, {"id_categorie", "Antibiotiques"}, {"idm", "M1"}, {"id_suc", "S1"},
                              {"status", "0"}, {"iu", "PR1"}});
    // Its name also matches "amox", but it belongs to branch S2.
    bdd().insert("produits", {{"produit", "Amoxicilline sirop"}, {"pv", 10.0}, {"idm", "M1"}, {"id_suc", "S2"}, {"status", "0"}, {"iu", "PR2"}});
    // Shares the category of PR1 but has status "1"; without the status filter "biot" would give
    // two suggestions instead of one.
    bdd().insert("produits", {{"produit", "Ampicilline"}, {"pv", 10.0}, {"id_categorie", "Antibiotiques"}, {"idm", "M1"}, {"id_suc", "S1"},
                              {"status", "1"}, {"iu", "PR3"}});
    cliquer(e, "ajouterSoin");
    auto* d = dialogueOuvert("DialogueAjoutSoin");
    ASSERT_NE(d, nullptr);
    auto* liste = trouver<QListWidget>(d, "suggestionsProduits");
    struct Cas { const char* texte; int n; };
    // "amox" is found in the product name and "biot" only in the category "Antibiotiques", so both
    // columns are searched, and from the middle of a word. "zzz" matches nothing and must hide the
    // list.
    for (const auto& c : std::vector<Cas>{{"amox", 1}, {"biot", 1}, {"zzz", 0}}) {
        saisir(d, "description", c.texte);
        EXPECT_EQ(liste->count(), c.n) << c.texte;
        EXPECT_EQ(liste->isVisible(), c.n > 0) << c.texte;
    }
    saisir(d, "description", "amox");
    ASSERT_EQ(liste->count(), 1);
    // Emits the signal directly in place of a mouse click; the count asserted just above
    // guarantees that item 0 exists.
    liste->itemClicked(liste->item(0));
    EXPECT_EQ(trouver<QLineEdit>(d, "description")->text(), "Amoxicilline 500");
    EXPECT_EQ(trouver<QLineEdit>(d, "prix_unitaire")->text(), "2500.0");
    // The chosen name matches the product itself, yet writing it into the field must not bring the
    // suggestions back.
    EXPECT_EQ(liste->count(), 0);
    EXPECT_FALSE(liste->isVisible());
    cliquer(d, "annuler");
}

TEST_F(SejourEcran, ACheckOffBillsTheDayAndTheLineShowsAdministered)
{
    ajouter();
    const QString id = e->soins().first().value("id").toString();
    // Each line's buttons carry the line's id in their object name, so the id has to be read from
    // the screen first.
    cliquer(e, "pointer_" + id);
    auto* d = dialogueOuvert("DialoguePointage");
    ASSERT_NE(d, nullptr);
    // One day's share of the line: 300 over 5 days gives 60.0.
    EXPECT_EQ(trouver<QLineEdit>(d, "montantAPayer")->text(), "60.0");
    choisir(d, "modePointage", "Ajouter à la facture");
    capture(d, "pointage");
    cliquer(d, "enregistrer");
    attendreFin("DialoguePointage");
    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT SUM(prix) FROM facturepatient").toDouble(), 60);
    // The same 60 must reach the patient's running total as well as the bill line, or the two
    // would disagree on what is owed.
    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT total_hospit FROM patients WHERE iu = 'P1'").toDouble(), 60);
    // The label is searched for at each poll and checked for null, since the list may be refreshed
    // while the test waits.
    ASSERT_TRUE(attendreQue([&] { return trouver<QLabel>(e, "statutSoin") && trouver<QLabel>(e, "statutSoin")->accessibleName() == "administré"; }));
}

TEST_F(SejourEcran, PaymentAndDischargeShowTodaysFiguresAndPrintTheirDocuments)
{
    // Stands in for the print dialog and keeps each printed PDF in order of printing. It must be
    // in place before the first print and live until the last one is read.
    FauxDialogue imprimante;
    // Billed after the screen opened: the dialogs count it.
    bdd().insert("facturepatient", {{"idpatient", "P1"}, {"prix", 40.0}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "F1"}});
    entreeMenu(e, "menuTraitement", "payer");
    auto* d = dialogueOuvert("DialoguePayer");
    ASSERT_NE(d, nullptr);
    // The 40 just billed counts in the 100.0, which leaves 60 for the rest of the stay; no care
    // line was added in this test.
    EXPECT_TRUE(trouver<QLabel>(d, "chiffresSejour")->text().contains("Total à payer : 100.0 USD"));
    EXPECT_EQ(trouver<QLineEdit>(d, "montant")->text(), "100.0");
    capture(d, "payer");
    // An empty amount, zero and text that is not a number are each refused with the dialog left
    // open. The count of ventes below checks that none of the three tries wrote a payment.
    for (const char* refuse : {"", "0", "abc"}) {
        saisir(d, "montant", refuse);
        cliquer(d, "enregistrer");
        QCoreApplication::processEvents();
        EXPECT_TRUE(d->isVisible()) << refuse;
    }
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM ventes").toInt(), 0);
    // A partial payment: 100 due less 30 paid leaves the 70 expected on the receipt, in the menu
    // and in the discharge dialog.
    saisir(d, "montant", "30");
    cliquer(d, "enregistrer");
    attendreFin("DialoguePayer");
    ASSERT_TRUE(attendreQue([&] { return imprimante.ouvertures().size() == 1; }, 10000));
    // The receipt writes the amount with a decimal comma, "70,00", where the screen's menu and
    // dialogs write "70.00".
    EXPECT_TRUE(texteDePdf(imprimante.ouvertures().first().pdf).contains("Solde restant : 70,00 USD"));
    EXPECT_DOUBLE_EQ(bdd().db().scalaire("SELECT total_paye_hospit FROM patients WHERE iu = 'P1'").toDouble(), 30);

    // Emitted by hand, as Qt does before showing a menu, so that the entry's text carries the
    // current balance without the menu being displayed.
    e->menu()->aboutToShow();
    EXPECT_TRUE(e->menu()->findChild<QAction*>("marquerSortie")->text().endsWith("Solde : 70.00 USD"));
    entreeMenu(e, "menuTraitement", "marquerSortie");
    auto* s = dialogueOuvert("DialogueSortie");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(trouver<QLabel>(s, "chiffresSortie")->text().contains("Solde : 70.00 USD"));
    capture(s, "sortie");
    // Saving does not discharge yet: it opens a confirmation, and the discharge follows only from
    // "accepter".
    cliquer(s, "enregistrer");
    auto* c = dialogueOuvert("ConfirmerSortie");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(trouver<QLabel>(c, "texteConfirmation")->text(), "Vous êtes sûr de vouloir marquer la sortie  du (de la) Patient (e) Kabila Jean ?");
    cliquer(c, "accepter");
    attendreFin("DialogueSortie");
    ASSERT_TRUE(attendreQue([&] { return imprimante.ouvertures().size() == 2; }, 10000));
    EXPECT_TRUE(texteDePdf(imprimante.ouvertures().last().pdf).contains("Bon de Sortie"));
    EXPECT_TRUE(e->sorti());
    // Leaving with a balance records a dispute that holds the full amount due and the amount paid,
    // 100 and 30, not the difference of 70.
    const QVariantMap l = ligne("SELECT * FROM litigeHopital");
    EXPECT_DOUBLE_EQ(l["montant"].toDouble(), 100);
    EXPECT_DOUBLE_EQ(l["paye"].toDouble(), 30);
    // The bed is released: its admission row stays, with "no" in place of the patient.
    EXPECT_EQ(ligne("SELECT codepatient FROM admissionHopital WHERE code = 'L1'")["codepatient"].toString(), "no");
}
}

namespace {
TEST_F(SejourEcran, DetailAndPrescriptionListTheBedsOpenLinesAndThePrescriptionIsSigned)
{
    FauxDialogue imprimante;
    // With this preference the prescription carries the line "Application: ZOLT", while the
    // treatment detail, checked at the end, does not.
    prefs().setString("zolt", "oui");
    ajouter();
    // An archived line of another patient on the same room and bed. Neither document may list it,
    // so sharing the bed is not enough to be printed.
    bdd().insert("soins", {{"description", "Ancien"}, {"idpatient", "P0"}, {"codechambre", "A"}, {"codelit", "L1"}, {"etat", "archive"},
                           {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "OLD"}});
    // No active doctor: the choice does not open.
    bdd().insert("medecins", {{"nom", "Lumbala"}, {"prenom", "Eric"}, {"iu", "MD0"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 1}});
    entreeMenu(e, "menuTraitement", "genererOrdonnance");
    QCoreApplication::processEvents();
    EXPECT_TRUE(BarreMessage::textesVisibles(e->window()).contains("Aucun médecin disponible."));
    EXPECT_EQ(dialogue("DialogueMedecin"), nullptr);
    bdd().insert("medecins", {{"nom", "Tshala"}, {"prenom", "Anne"}, {"specialisation", "Pédiatrie"}, {"email", "anne@clinique.cd"}, {"iu", "MD1"},
                              {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}});
    entreeMenu(e, "menuTraitement", "genererOrdonnance");
    auto* d = dialogueOuvert("DialogueMedecin");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QComboBox>(d, "medecinOrdonnance")->findText("Lumbala Eric"), -1);
    // Saving with no doctor chosen must keep the dialog open and print nothing.
    cliquer(d, "enregistrer");
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(imprimante.ouvertures().isEmpty());
    choisir(d, "medecinOrdonnance", "Tshala Anne");
    EXPECT_EQ(trouver<QLineEdit>(d, "idMedecinOrdonnance")->text(), "MD1");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return imprimante.ouvertures().size() == 1; }, 10000));
    const QString o = texteDePdf(imprimante.ouvertures().first().pdf);
    for (const char* a : {"Ordonnance Médicale", "Médecin: Tshala Anne", "Spécialisation médecin: Pédiatrie", "Email médecin: anne@clinique.cd",
                          "Patient(e) : Kabila Jean", "Paracétamol", "Sirop", "Signature du Médecin", "Application: ZOLT"})
        EXPECT_TRUE(o.contains(a)) << a << "\n" << o.toStdString();
    EXPECT_FALSE(o.contains("Ancien"));

    entreeMenu(e, "menuTraitement", "detailTraitement");
    ASSERT_TRUE(attendreQue([&] { return imprimante.ouvertures().size() == 2; }, 10000));
    const QString t = texteDePdf(imprimante.ouvertures().last().pdf);
    for (const char* a : {"Détail de traitement et prise en charge", "Patient(e) : Kabila Jean", "Paracétamol", "5 jour(s)", "du 2026-12-15",
                          "au2026-12-23", "Mado Kasa"})
        EXPECT_TRUE(t.contains(a)) << a << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Ancien"));
    EXPECT_FALSE(t.contains("Application: ZOLT"));
}
}

namespace {
TEST_F(SejourEcran, TheEditDialogIsFilledFromTheLineAndADeletionAsksFirst)
{
    ajouter();
    // Read once and used to the end: the edit changes the row in place, so the same id still finds
    // the delete button and the database row.
    const QString id = e->soins().first().value("id").toString();
    cliquer(e, "modifier_" + id);
    auto* d = dialogueOuvert("DialogueModifSoin");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(d, "description")->text(), "Paracétamol");
    EXPECT_EQ(trouver<QLineEdit>(d, "prix_unitaire")->text(), "30.0");
    EXPECT_EQ(trouver<QComboBox>(d, "forme_pharmac")->currentText(), "Sirop");
    // The edit requires the dosage and the posology.
    cliquer(d, "enregistrer");
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    saisir(d, "description", "Ibuprofene");
    saisir(d, "dosage", "1 cp");
    saisir(d, "frequence", "Soir");
    cliquer(d, "enregistrer");
    attendreFin("DialogueModifSoin");
    ASSERT_EQ(e->soins().size(), 1);
    EXPECT_EQ(e->soins().first().value("description").toString(), "Ibuprofene");

    // "Annuler" keeps the line; "Confirmer" marks it deleted and the list empties.
    for (const char* bouton : {"refuser", "accepter"}) {
        cliquer(e, "supprimer_" + id);
        auto* c = dialogueOuvert("ConfirmerSuppressionSoin");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(trouver<QLabel>(c, "texteConfirmation")->text(), "Êtes-vous sûr de vouloir supprimer cet enregistrement ?");
        // Becomes null when the dialog is deleted, which a plain pointer could not tell.
        QPointer<QDialog> question(c);
        cliquer(c, bouton);
        // The answer is taken once the question is gone.
        ASSERT_TRUE(attendreQue([&] { return question.isNull(); }));
        ASSERT_TRUE(attendreQue([&] { return !e->envoiEnCours(); }, 10000));
        EXPECT_EQ(e->soins().size(), QString(bouton) == "refuser" ? 1 : 0) << bouton;
    }
    // Deletion is a mark, not a removal: the row is still in the table with status "1" although
    // the screen no longer lists it.
    EXPECT_EQ(ligne("SELECT status FROM soins WHERE id = ?", {id})["status"].toString(), "1");
}

// The card's buttons are out of a screen reader's reach: its row announces every line, and the
// buttons under the list act on the chosen row, enabled only while one is chosen.
TEST_F(SejourEcran, ACareLinesActionsAreReachedOutsideItsCard)
{
    ajouter();
    auto* liste = trouver<QListWidget>(e, "listeSoins");
    ASSERT_EQ(liste->count(), 1);
    // Goes through the accessibility interface of the list itself, so it reads what a screen
    // reader would announce for the row, not the labels drawn on the card.
    const QString annonce = QAccessible::queryAccessibleInterface(liste)->tableInterface()->cellAt(0, 0)->text(QAccessible::Name);
    for (const char* partie : {"Paracétamol", "Posologie: ", "Coût: ", "Mado Kasa", "Statut: "}) EXPECT_TRUE(annonce.contains(partie)) << partie;
    // Clears any current row first, so that the disabled state is tested whatever the list had
    // selected.
    liste->setCurrentItem(nullptr);
    for (const char* nom : {"pointerSoinChoisi", "modifierSoinChoisi", "supprimerSoinChoisi"}) EXPECT_FALSE(trouver<QPushButton>(e, nom)->isEnabled()) << nom;
    liste->setCurrentRow(0);
    capture(e, "soins_actions");
    cliquer(e, "modifierSoinChoisi");
    auto* d = dialogueOuvert("DialogueModifSoin");
    ASSERT_NE(d, nullptr);
    // The dialog shows the chosen row's description, which proves the shared button acted on that
    // row.
    EXPECT_EQ(trouver<QLineEdit>(d, "description")->text(), "Paracétamol");
    d->reject();
    attendreFin("DialogueModifSoin");
    cliquer(e, "supprimerSoinChoisi");
    auto* c = dialogueOuvert("ConfirmerSuppressionSoin");
    ASSERT_NE(c, nullptr);
    cliquer(c, "refuser");
    // The refused deletion leaves the line in place and still chosen, so the check-off button can
    // open its dialog.
    cliquer(e, "pointerSoinChoisi");
    ASSERT_NE(dialogueOuvert("DialoguePointage"), nullptr);
}

// A keystroke matching many products lists the first of them; scrolling to the end of the list
// brings the next ones, until every matching product is listed once.
TEST_F(SejourEcran, TheSuggestionsOfAShortTextComeAPageAtATimeAsTheListIsScrolled)
{
    // Rows 7, 57, 107, 157 and 207 go to branch S2 (i % 50 == 7), which leaves 245 of the 250 for
    // S1. Each price is i + 1, so a name and its price can be checked together.
    bdd().transaction([](Transaction& t) {
        for (int i = 0; i < 250; ++i)
            t.insert("produits", {{"produit", QString("Amoxicilline %1").arg(i)}, {"pv", 1.0 + i}, {"idm", "M1"}, {"id_suc", i % 50 == 7 ? "S2" : "S1"},
                                  {"status", "0"}, {"iu", QString("PA%1").arg(i)}});
    });
    cliquer(e, "ajouterSoin");
    auto* d = dialogueOuvert("DialogueAjoutSoin");
    ASSERT_NE(d, nullptr);
    auto* liste = trouver<QListWidget>(d, "suggestionsProduits");
    saisir(d, "description", "amox");
    EXPECT_EQ(liste->count(), 100);
    // Scrolls to the end to ask for the next page. The scroll bar's maximum stays 0 until the list
    // is laid out, and moving to 0 would load nothing, hence the wait.
    const auto finDeListe = [&] {
        EXPECT_TRUE(attendreQue([&] {
            QCoreApplication::processEvents();
            return liste->verticalScrollBar()->maximum() > 0;
        }));
        liste->verticalScrollBar()->setValue(liste->verticalScrollBar()->maximum());
    };
    finDeListe();
    EXPECT_EQ(liste->count(), 200);
    finDeListe();
    EXPECT_EQ(liste->count(), 245);   // the branch's 245, the five of the other branch left out
    // One more scroll past the last page must add nothing, neither a repeat nor a row of the other
    // branch.
    finDeListe();
    EXPECT_EQ(liste->count(), 245);
    QSet<QString> vus;
    for (int i = 0; i < liste->count(); ++i) vus.insert(liste->item(i)->text());
    // The names are all different, so 245 distinct texts for 245 items means no product was listed
    // twice across the pages.
    EXPECT_EQ(vus.size(), 245);
    EXPECT_TRUE(vus.contains("Amoxicilline 249\n250.0"));
    // A new keystroke starts again from the first page of its own matches.
    saisir(d, "description", "amoxicilline 24");
    // Matches 24 and 240 to 249, eleven names, none of them among the rows given to S2. A count
    // above 11 would mean items of the earlier search were kept.
    EXPECT_EQ(liste->count(), 11);
    EXPECT_EQ(liste->item(0)->text(), "Amoxicilline 24\n25.0");
    cliquer(d, "annuler");
}
}
