// The doctors and staff registers, the rooms, the beds and a room's bed grid.
#include "components/barre_message.h"
#include "hopital/chambres_lits_screen.h"
#include "hopital/medecins_screen.h"
#include "hopital/patients_screen.h"
#include "components/vue_web.h"
#include <QAction>
#include <QUrl>
#include <functional>
#include "hopital/traitement_patient.h"
#include "outils_hopital.h"
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace zolt;
using namespace zolt::test;

namespace {

class Registres : public HopitalTest {
protected:
    // Works on a register screen whose cards have a "supprimer" entry. It accepts the dialog and
    // runs the pending events once, so callers still wait for the outcome themselves. A missing
    // dialog ends this helper, not the calling test.
    template <typename E>
    void confirmerSuppression(E* e, const QString& titre, const QString& dialogueNom)
    {
        actionCarte(e, titre, "supprimer");
        QDialog* d = dialogueOuvert(dialogueNom);
        ASSERT_NE(d, nullptr);
        cliquer(d, "accepter");
        QCoreApplication::processEvents();
    }
};

// ---- Doctors and staff ------------------------------------------------------------------------

TEST_F(Registres, EachPeoplesRegisterOpensTheMessagingPageForItsOwnCategory)
{
    QStringList pages;
    // The replacement factory records the address and hands back a bare widget in place of a web
    // view. It holds a reference to the local list, so it must not stay registered after this
    // test.
    enregistrerFabriqueVueWebParGenre([&pages](GenreVueWeb genre, const QString& adresse) -> QWidget* {
        EXPECT_EQ(genre, GenreVueWeb::Simple);
        pages << adresse;
        return new QWidget;
    });
    // This preference comes back as the "secteur" value in the expected query.
    prefs().setString("secteur", "HOPITAL");
    struct Cas {
        const char* entree;
        const char* categorie;
        // The three screens are different types, so each case carries a function that opens its
        // own screen when the loop reaches it, not when the table is built.
        std::function<QWidget*()> ouvrirEcran;
    };
    const Cas cas[] = {
        {"Envoyer SMS ou Email aux Patients", "patients", [this] { return ouvrir<PatientsScreen>(1366); }},
        {"Envoyer SMS ou Email aux Médecins", "medecins", [this] { return ouvrir<MedecinsScreen>(1366); }},
        {"Envoyer SMS ou Email aux Personnels", "personnels", [this] { return ouvrir<PersonnelMedecinsScreen>(1366); }},
    };
    for (const Cas& c : cas) {
        // Emptied for each screen, so that the size check below counts just the page opened by
        // this screen's entry.
        pages.clear();
        QWidget* e = c.ouvrirEcran();
        QAction* action = nullptr;
        // The entry is found by its visible text. The texts hold accented letters, hence the
        // conversion from UTF-8 before comparing.
        for (QAction* a : e->findChildren<QAction*>())
            if (a->text() == QString::fromUtf8(c.entree)) action = a;
        ASSERT_NE(action, nullptr) << c.entree;
        action->trigger();
        ASSERT_EQ(pages.size(), 1) << c.entree;
        // Path and query are compared separately, which leaves the host of the address out of the
        // test.
        const QUrl u(pages.first());
        EXPECT_EQ(u.path(), "/zolt/mob/connexion_envoisms.php");
        EXPECT_EQ(u.query(), QStringLiteral("secteur=HOPITAL&idm=M1&idsuc=S1&categorie=") + c.categorie) << pages.first().toStdString();
    }
    // Removes the factory that refers to the local list before that list is destroyed.
    enregistrerFabriqueVueWebParGenre({});
}

TEST_F(Registres, ADoctorNeedsNamesAndGenderAndIsWrittenWithItsSpecialtyAndSalary)
{
    // The key of a new row starts with the clock's digits: 2026-12-18 11:02:03 gives
    // 20261218110203, checked below. The search by "202612" relies on it too.
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(11, 2, 3)));
    auto* e = ouvrir<MedecinsScreen>(1366);
    cliquer(e, "ajouter");
    QDialog* d = dialogueOuvert("DialogueAjoutPersonne");
    ASSERT_NE(d, nullptr);
    saisir(d, "nom", "Lumbala");
    saisir(d, "prenom", "Aline");
    // At this point just the two names are filled in. The save is refused with a message inside
    // the dialog, which stays open and is completed in the next steps.
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([d] { return BarreMessage::textesVisibles(d).contains("Tous les champs sont requis!"); }));
    cliquer(d, "choisir_genre");
    choisirDansFeuille("FeuilleGenre", "Mme");
    // The sheet's choice may reach the field a little later, so the test waits for the text before
    // it goes on.
    ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "genre")->text() == "Mme"; }));
    cliquer(d, "choisir_role");
    choisirDansFeuille("FeuilleSpecialite", "Pédiatrie");
    ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "role")->text() == "Pédiatrie"; }));
    // A space groups the thousands and a comma starts the decimals, so this text is stored as
    // 1250.5.
    saisir(d, "salaire", "1 250,50");
    saisir(d, "tel", "0812345678");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return titres(e) == QStringList{"Lumbala Aline"}; }));
    const QVariantMap m = ligne("SELECT * FROM medecins");
    EXPECT_EQ(m.value("specialisation").toString(), "Pédiatrie");
    EXPECT_DOUBLE_EQ(m.value("salaire").toDouble(), 1250.5);
    EXPECT_EQ(m.value("status").toString(), "0");
    EXPECT_TRUE(m.value("iu").toString().startsWith("20261218110203"));
    // The upload ends after the card has appeared. Its message is awaited first, because the row's
    // "etat" is read straight afterwards.
    ASSERT_TRUE(attendreQue([&] { return f->aAffiche("Médecins synchronisés en ligne avec succès !"); }));
    // Sent by the screen's own upload, so the background synchronisation does not send it again.
    EXPECT_EQ(ligne("SELECT * FROM medecins").value("etat").toString(), "ok");
    // The chosen specialty stands in the next add dialog; a listed telephone is not written twice.
    cliquer(e, "ajouter");
    d = dialogueOuvert("DialogueAjoutPersonne");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(d, "role")->text(), "Pédiatrie");
    saisir(d, "nom", "Autre");
    saisir(d, "prenom", "Docteur");
    // The gender is filled in so that the required-fields check cannot be what stops this save;
    // the telephone already listed is then what decides.
    trouver<QLineEdit>(d, "genre")->setText("Mr.");
    saisir(d, "tel", "0812345678");
    cliquer(d, "enregistrer");
    // A refused duplicate still closes the dialog, so the row count is what proves that nothing
    // was written.
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueAjoutPersonne") == nullptr; }));
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM medecins").toInt(), 1);
    // Searching finds by specialty and by the key's digits.
    saisir(e, "recherche", "pédi");
    EXPECT_EQ(titres(e).size(), 1);
    // These are the first six digits of the key 20261218110203, given by the fixed clock.
    saisir(e, "recherche", "202612");
    EXPECT_EQ(titres(e).size(), 1);
    capture(e, "medecins_1366");
}

TEST_F(Registres, OnlyTheExactAdminRoleDeletesAndADeletedMemberStaysStored)
{
    bdd().insert("personnelsHopital", {{"nom", "Ngoy"}, {"prenom", "Paul"}, {"fonction", "Infirmier"}, {"idm", "M1"}, {"id_suc", "S1"},
                                       {"iu", "X1"}, {"status", "0"}});
    struct Cas { const char* role; bool supprime; };
    // The cases share one stored row, so "Admin" has to come last: it removes the member from the
    // list that the refused roles before it still need to find. "admin" and "ADMIN" show that the
    // comparison respects case.
    const std::vector<Cas> cas = {{"admin", false}, {"ADMIN", false}, {"Caissier", false}, {"Admin", true}};
    for (const auto& c : cas) {
        prefs().setString("role", c.role);
        auto* e = ouvrir<PersonnelMedecinsScreen>(1366);
        ASSERT_EQ(titres(e), QStringList{"Ngoy Paul"}) << c.role;
        confirmerSuppression(e, "Ngoy Paul", "DialogueSupprimerPersonne");
        // For a refused role the condition holds as soon as the card is still there; for "Admin"
        // it waits until the list is empty.
        EXPECT_TRUE(attendreQue([&] { return (titres(e).isEmpty()) == c.supprime; })) << c.role;
        if (!c.supprime)
            EXPECT_TRUE(f->aAffiche("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer."));
    }
    // The deletion hides the member by setting status to 1. The row itself can still be read.
    EXPECT_EQ(ligne("SELECT status FROM personnelsHopital").value("status").toString(), "1");
}

TEST_F(Registres, StaffKeepTheirTypedFunctionAndEditingReportsAMissingRow)
{
    bdd().insert("personnelsHopital", {{"nom", "Ngoy"}, {"prenom", "Paul"}, {"fonction", "Infirmier"}, {"idm", "M1"}, {"id_suc", "S1"},
                                       {"iu", "X1"}, {"status", "0"}, {"salaire", 300.0}});
    auto* e = ouvrir<PersonnelMedecinsScreen>(1366);
    actionCarte(e, "Ngoy Paul", "modifier");
    QDialog* d = dialogueOuvert("DialogueModifierPersonne");
    ASSERT_NE(d, nullptr);
    // A stored salary of 300.0 is shown with one decimal, not as "300".
    EXPECT_EQ(trouver<QLineEdit>(d, "salaire")->text(), "300.0");
    // Staff functions are typed freely into the field that the doctors' dialog fills from the
    // specialty sheet.
    saisir(d, "role", "Infirmier chef");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([] { return dialogue("DialogueModifierPersonne") == nullptr; }));
    EXPECT_EQ(ligne("SELECT fonction FROM personnelsHopital").value("fonction").toString(), "Infirmier chef");
    // The row went away meanwhile: the dialog stays with the message.
    actionCarte(e, "Ngoy Paul", "modifier");
    d = dialogueOuvert("DialogueModifierPersonne");
    ASSERT_NE(d, nullptr);
    // The row is removed directly in the database while the dialog is open, so the save finds
    // nothing to update and has to report it.
    bdd().db().exec("DELETE FROM personnelsHopital");
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Échec de la mise à jour : aucun enregistrement trouvé."); }));
    EXPECT_TRUE(d->isVisible());
}

// ---- Rooms and beds ---------------------------------------------------------------------------

TEST_F(Registres, RoomsShowTheirPatientsAgainstTheirLimitFromOneGroupedCount)
{
    chambre("A", 4, 25);
    chambre("B", 2, 40);
    chambre("Z", 2, 40, "S2");
    // P3 lies in a room A of branch S2 and P4 has "no" for its room, so neither counts: room A
    // ends with P1 and P2, room B with nobody. Room Z belongs to S2 and is not listed.
    for (const auto& [iu, ch, suc] : std::vector<std::tuple<QString, QString, QString>>{
             {"P1", "A", "S1"}, {"P2", "A", "S1"}, {"P3", "A", "S2"}, {"P4", "no", "S1"}}) {
        patient(iu, "N" + iu, "X", suc);
        // The room is set by a separate update once the patient row exists.
        bdd().update("patients", {{"code_chambre", ch}}, "iu = ?", {iu});
    }
    auto* e = ouvrir<ChambreHopitalScreen>(1366);
    EXPECT_EQ(titres(e), QStringList({"A", "B"}));
    const auto occ = ChambreHopitalScreen::occupation();
    EXPECT_EQ(occ.value("A"), 2);
    // A room without patients has to read as 0, which the card then shows against its limit of 2.
    EXPECT_EQ(occ.value("B"), 0);
    EXPECT_EQ(e->cartes().at(0)->property("occupation").toString(), "2 Patient(s) / 4 lit(s)");
    EXPECT_EQ(e->cartes().at(1)->property("occupation").toString(), "0 Patient(s) / 2 lit(s)");
    // The daily rate reads as a rate per day.
    EXPECT_TRUE(trouver<QLabel>(e->cartes().at(0), "categorieTarif")->text().endsWith("\n25.0 / jour")) << trouver<QLabel>(e->cartes().at(0), "categorieTarif")->text().toStdString();
    capture(e, "chambres_1366");
    // A tap opens the room's beds; a drag towards the end edits, the other way deletes.
    QTest::mouseClick(e->cartes().at(0), Qt::LeftButton, {}, QPoint(200, 20));
    ASSERT_TRUE(attendreQue([&] { return f->route() == "DetailLit"; }));
    EXPECT_EQ(trouver<QLabel>(f->courant(), "codeChambre")->text(), "A");
    // The rooms screen stays alive under the bed grid, so `e` and its cards can still be used
    // after the return.
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] { return f->route() == "ChambreHopitalScreen"; }));
    auto* carte = e->cartes().at(1);
    // Pressed at x = 50 and released at x = 200, the pointer travels 150 to the right, which asks
    // for an edit. The move event is built by hand so that it carries the left button as held
    // down.
    QTest::mousePress(carte, Qt::LeftButton, {}, QPoint(50, 20));
    QMouseEvent deplace(QEvent::MouseMove, QPointF(200, 20), carte->mapToGlobal(QPointF(200, 20)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(carte, &deplace);
    QTest::mouseRelease(carte, Qt::LeftButton, {}, QPoint(200, 20));
    QDialog* d = dialogueOuvert("DialogueModifierChambre");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLineEdit>(d, "description")->text(), "Chambre B");
    cliquer(d, "annuler");
    // From x = 300 to x = 100 the travel is 200 to the left, which asks for a deletion. No move
    // event is sent: the press and release points are enough to tell the direction.
    QTest::mousePress(carte, Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseRelease(carte, Qt::LeftButton, {}, QPoint(100, 20));
    ASSERT_NE(dialogueOuvert("DialogueSupprimerChambre"), nullptr);
    // Refusing the dialog leaves both rooms listed.
    cliquer(dialogue("DialogueSupprimerChambre"), "refuser");
    EXPECT_EQ(titres(e), QStringList({"A", "B"}));
}

TEST_F(Registres, ARoomIsAddedWithItsCategoryRateAndLimit)
{
    auto* e = ouvrir<ChambreHopitalScreen>(1366);
    cliquer(e, "ajouter");
    QDialog* d = dialogueOuvert("DialogueAjoutChambre");
    ASSERT_NE(d, nullptr);
    saisir(d, "description", "Pédiatrie");
    saisir(d, "code", "P-01");
    // The limit is already wrong here, but the category is still empty, and the message about
    // required fields comes before the reading of numbers.
    saisir(d, "nombre_max", "x");
    saisir(d, "tarif", "1 500,75");
    cliquer(d, "enregistrer");
    EXPECT_TRUE(attendreQue([d] { return BarreMessage::textesVisibles(d).contains("Tous les champs sont requis!"); }));
    cliquer(d, "choisir_categorie");
    choisirDansFeuille("FeuilleCategorie", "VIP");
    ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "categorie")->text() == "VIP"; }));
    // A bed limit that is no whole number is refused with its reason; nothing is written.
    cliquer(d, "enregistrer");
    // The expected text joins the field's label to the reason given by the number reader itself,
    // called with no decimals allowed. Rewording that reason therefore does not break this test.
    EXPECT_TRUE(attendreQue([d] {
        return BarreMessage::textesVisibles(d).contains("Nombre maximum de Patients : " + nombres::lireSaisie("x", {.decimales = 0}).erreur);
    })) << BarreMessage::textesVisibles(d).join('|').toStdString();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(bdd().db().scalaire("SELECT COUNT(*) FROM chambresHopital").toInt(), 0);
    // Zero is a valid limit: it is stored as 0 and is not taken for a missing field.
    saisir(d, "nombre_max", "0");
    cliquer(d, "enregistrer");
    ASSERT_TRUE(attendreQue([&] { return titres(e) == QStringList{"P-01"}; }));
    const QVariantMap c = ligne("SELECT * FROM chambresHopital");
    EXPECT_EQ(c.value("type").toString(), "VIP");
    EXPECT_EQ(c.value("nombre_max").toInt(), 0);
    EXPECT_DOUBLE_EQ(c.value("tarif").toDouble(), 1500.75);
    // Saving a room also sends it to the server. The request is awaited because it may leave after
    // the list has been refreshed.
    ASSERT_TRUE(attendreQue([&] { return !serveur().requetesVers("/zolt/mob/sync_chambres_hopital.php").isEmpty(); }));
}

TEST_F(Registres, BedsStopAtTheRoomsLimitAndAnOccupiedBedIsNotDeleted)
{
    chambre("A", 2, 25);
    chambre("A", 9, 25, "S2");   // the same code in another branch gives this one no place
    lit("X", "A", "S2");
    auto* e = ouvrir<LitScreen>(1366);
    struct Cas { const char* code; const char* message; };
    // The cases build on each other and must keep this order. L1 takes the first of two places;
    // the second L1 is refused for its code while a place is still free; L2 takes the last place;
    // L3 then meets the limit. A null message means the bed is expected to be added.
    const std::vector<Cas> cas = {{"L1", nullptr}, {"L1", "Le code saisi est déjà utilisé!"}, {"L2", nullptr},
                                  {"L3", "Nombre de lits déjà atteint pour cette chambre!"}};
    for (const auto& c : cas) {
        cliquer(e, "ajouter");
        QDialog* d = dialogueOuvert("DialogueAjoutLit");
        ASSERT_NE(d, nullptr);
        saisir(d, "description", "Lit");
        saisir(d, "code", c.code);
        cliquer(d, "choisir_chambre");
        choisirDansFeuille("FeuilleChambres", "A - Chambre A");
        ASSERT_TRUE(attendreQue([d] { return trouver<QLineEdit>(d, "chambre")->text() == "A"; }));
        cliquer(d, "enregistrer");
        // The dialog closes whether the bed is added or refused, and a refusal is reported outside
        // it. The room dialog above differs: it stays open with its reason.
        ASSERT_TRUE(attendreQue([] { return dialogue("DialogueAjoutLit") == nullptr; })) << c.code;
        if (c.message) EXPECT_TRUE(f->aAffiche(c.message)) << c.code;
    }
    EXPECT_EQ(titres(e), QStringList({"L1", "L2"}));
    // An occupied bed stays; a free one goes.
    bdd().update("admissionHopital", {{"codepatient", "P1"}, {"nompatient", "Kabila Jean"}}, "code = 'L1'");
    // L1 now carries a patient's key, so even an accepted deletion is refused and the bed stays in
    // the list.
    confirmerSuppression(e, "L1", "DialogueSupprimerLit");
    EXPECT_TRUE(attendreQue([&] { return f->aAffiche("Ce lit est occupé : marquez d'abord la sortie du patient."); }));
    confirmerSuppression(e, "L2", "DialogueSupprimerLit");
    EXPECT_TRUE(attendreQue([&] { return titres(e) == QStringList{"L1"}; }));
}

TEST_F(Registres, TheBedGridShowsTheRoomsLiveBedsOfTheBranchAndReloadsAfterTheTreatmentScreen)
{
    struct Largeur { int w; int colonnes; };
    // Each pair sits on both sides of a threshold: 799 gives 3 columns and 800 gives 6, 1199 still
    // gives 6 and 1200 gives 8.
    for (const auto& c : std::vector<Largeur>{{1199, 6}, {1200, 8}, {799, 3}, {800, 6}})
        EXPECT_EQ(DetailLit::colonnesPour(c.w), c.colonnes) << c.w;
    chambre("A", 5, 20);
    lit("L1", "A");
    lit("L2", "A");
    lit("L3", "A", "S2");
    // L4 has status 1 and L3 belongs to S2, so of the four beds coded for room A just L1 and L2
    // may appear.
    bdd().insert("admissionHopital", {{"code", "L4"}, {"codechambre", "A"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", "d"}, {"status", "1"}});
    patient("P1", "Kabila", "Jean");
    // Opening a stay puts P1 into L1 and leaves L2 free, which gives the grid one tile of each
    // kind.
    bdd().transaction([](Transaction& t) { hopital::ouvrirSejour(t, {"P1", "Kabila Jean", "A", "L1", 3, QDate(2026, 12, 1)}, nullptr); });
    auto* e = ouvrir<DetailLit>(1366, QString("Chambre A"), 20.0, QString("A"));
    ASSERT_EQ(e->litsAffiches().size(), 2);
    auto tuiles = e->findChildren<QPushButton*>("tuileLit");
    ASSERT_EQ(tuiles.size(), 2);
    // The search also looks at the patient's name, without regard to case: "KABILA" keeps the bed
    // of Kabila Jean and drops the free one.
    saisir(e, "recherche", "KABILA");
    EXPECT_EQ(e->litsAffiches().size(), 1);
    // Both tiles must be back before the clicks below, since the free bed was filtered out by the
    // previous search.
    saisir(e, "recherche", "");
    capture(e, "grille_lits_1366");
    // A free bed says so; an occupied one opens the treatment screen.
    for (auto* t : e->findChildren<QPushButton*>("tuileLit"))
        if (!t->property("occupe").toBool()) QTest::mouseClick(t, Qt::LeftButton);
    EXPECT_TRUE(f->aAffiche("Ce lit est vide! Il faut commencer par enregistrer un patient hospitalisé."));
    // The tiles are looked up again and told apart by their "occupe" property, so no pointer taken
    // before the searches is relied on.
    for (auto* t : e->findChildren<QPushButton*>("tuileLit"))
        if (t->property("occupe").toBool()) QTest::mouseClick(t, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return f->route() == "Traitementpatient"; }));
    // The discharge happened there: back on the grid, the bed reads free.
    bdd().update("admissionHopital", {{"codepatient", "no"}, {"nompatient", "no"}}, "code = 'L1'");
    // The bed is freed in the database before the return, because coming back to the grid is what
    // makes it read the beds again.
    f->nav->pop();
    ASSERT_TRUE(attendreQue([&] {
        // "no" in the patient's name marks a free bed. The wait ends once neither L1 nor L2 names
        // a patient.
        for (const auto& l : e->litsAffiches())
            if (l.value("nompatient").toString() != "no") return false;
        return true;
    }));
}
}

namespace {
// At the narrow width the cards keep their menu and the round "+" stays inside the window.
TEST_F(Registres, RegistersFitTheNarrowWindow)
{
    chambre("A", 4, 25);
    patient("P1", "Kabila", "Jean-Pierre Mukendi Tshilombo");
    for (const int largeur : {819, 820}) {
        auto* e = ouvrir<ChambreHopitalScreen>(largeur);
        // Pending events are handled first so that the positions measured below come from a
        // finished layout.
        QCoreApplication::processEvents();
        auto* plus = trouver<QPushButton>(e, "ajouter");
        ASSERT_NE(plus, nullptr);
        // A widget's geometry is relative to its parent, so this comparison holds for a button
        // placed directly on the screen.
        EXPECT_TRUE(e->rect().contains(plus->geometry())) << largeur;
        ASSERT_FALSE(e->cartes().isEmpty());
        auto* carte = e->cartes().first();
        // The right edge of the menu button is converted to the screen's coordinates before it is
        // compared with the screen's width.
        EXPECT_LE(carte->boutonMenu()->mapTo(e, QPoint(carte->boutonMenu()->width(), 0)).x(), e->width()) << largeur;
        capture(e, QString("chambres_%1").arg(largeur));
        // No bed was added to room A in this test, so the grid is opened empty at this width.
        auto* g = ouvrir<DetailLit>(largeur, QString("Chambre A"), 25.0, QString("A"));
        capture(g, QString("grille_lits_%1").arg(largeur));
    }
}
}
