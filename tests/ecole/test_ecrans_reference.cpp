/*
 * Drives the sections, classes, options and years screens through their dialogs, against a local
 * database and a demo server. In local mode a change is written to the table and then posted to a
 * sync script; online it goes through the server and leaves the table alone. The tests open a
 * screen with ouvrir, act on it, and wait for it to settle before they read tables or requests.
 * AnneeCourante builds on the same helpers for the box that makes a year the current one, where
 * the server's answer decides whether anything is saved.
 */
#include "ecole/ecran_reference.h"
#include "outils_ecole.h"
#include "plateforme/horloge.h"
#include "services/preferences_service.h"
#include <QCheckBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTableView>

namespace zolt::test {
namespace {

class EcransReference : public AvecEcole {
protected:
    // Returns once the list and the learner counts are both loaded, so a test may read affiches()
    // or effectif() at once. A wait that runs out is recorded as a failure, but the screen is
    // still returned.
    template <typename T>
    T* ouvrir(Fenetre& f)
    {
        auto* e = new T;
        f.nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->comptesEnAttente(); }));
        return e;
    }

    // Adds the uploads to what ouvrir waits for. The dialog can close while the row is still on
    // its way, so reading requetesVers before this could miss the request.
    static void attendreCalme(EcranReference* e)
    {
        EXPECT_TRUE(attendreQue([e] { return !e->occupe() && !e->comptesEnAttente() && e->envoisEnCours() == 0; }));
    }

    // Opens the add dialog and types its fields.
    QDialog* remplirAjout(EcranReference* e, const QString& nom, const QString& code)
    {
        cliquer(e, QStringLiteral("boutonAjouter"));
        auto* d = dialogue<QDialog>(QStringLiteral("dialogueAjout"));
        EXPECT_NE(d, nullptr);
        // The ASSERT macros need a function returning void, so the helper hands back null and the
        // callers assert on it.
        if (!d) return nullptr;
        saisir(d, QStringLiteral("champNom"), nom);
        saisir(d, QStringLiteral("champCode"), code);
        return d;
    }

    // Reads the raw table, deleted rows and other branches included, in order of insertion. The
    // table name is joined to the text because SQL cannot bind an identifier; the callers pass
    // fixed names.
    Lignes locales(const QString& table)
    {
        return bdd().rawQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE idm=? ORDER BY id"), {idm});
    }

    static QStringList noms(const Lignes& l)
    {
        QStringList r;
        for (const auto& x : l) r << x.value("nom").toString();
        return r;
    }

    // A hidden label counts as no error, even if it still holds a text.
    static QString texteErreurDialogue(QDialog* d)
    {
        auto* l = d ? d->findChild<QLabel*>(QStringLiteral("erreurDialogue")) : nullptr;
        return l && l->isVisible() ? l->text() : QString();
    }
};

TEST_F(EcransReference, UneSectionAjouteeLocalementPartAuServeurAvecUneCleDUneSecondeEtQuatreSignes)
{
    Fenetre f(1366, 800);
    auto* e = ouvrir<SectionsScreen>(f);
    EXPECT_EQ(trouver<QLabel>(e, QStringLiteral("listeVide"))->text(), QStringLiteral("Aucune section"));
    QDialog* d = remplirAjout(e, QStringLiteral("Scientifique"), QStringLiteral("SC"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Ajouter une Section"));
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("dialogueAjout")); }));
    attendreCalme(e);

    const Lignes l = locales(QStringLiteral("sections"));
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].value("id_suc").toString(), idsuc);
    // Fourteen digits of date and time down to the second, then four capitals or digits, as in
    // 20260302083000 followed by four signs.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}[A-Z0-9]{4}$")).match(l[0].value("iu").toString()).hasMatch())
        << l[0].value("iu").toString().toStdString();
    const auto envois = requetesVers("sync_sections.php");
    // One addition makes one upload, holding just the new row.
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].champ("idsuc"), idsuc);
    const QJsonArray rangs = QJsonDocument::fromJson(envois[0].champ("sections").toUtf8()).array();
    ASSERT_EQ(rangs.size(), 1);
    // The id must travel as a JSON number, not as text.
    EXPECT_TRUE(rangs[0].toObject().value("id").isDouble());
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Sections synchronisées en ligne avec succès !")));
    EXPECT_TRUE(e->tableauAffiche());
    EXPECT_EQ(trouver<QTableView>(e, QStringLiteral("tableauReference"))->model()->index(0, 0).data().toString(), QStringLiteral("Scientifique"));
}

TEST_F(EcransReference, DeuxAjoutsDeLaMemeSecondeOntDesClesDistinctes)
{
    // With the clock held at 08:30:00, both keys begin with 20260302083000 and can differ only by
    // their last four signs. Without it the two additions might fall in different seconds and
    // prove nothing.
    Horloge::fixer(QDateTime(QDate(2026, 3, 2), QTime(8, 30, 0)));
    Fenetre f(1366, 800);
    auto* e = ouvrir<ClassesScreen>(f);
    // Calls the screen directly, without the dialog; the third argument is the parent option's
    // code.
    attendre(e->ajouter(QStringLiteral("6e A"), QStringLiteral("6A"), QStringLiteral("BIO")));
    attendre(e->ajouter(QStringLiteral("6e B"), QStringLiteral("6B"), QStringLiteral("BIO")));
    attendreCalme(e);
    const Lignes l = locales(QStringLiteral("classes"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_TRUE(l[0].value("iu").toString().startsWith(QStringLiteral("20260302083000")));
    EXPECT_TRUE(l[1].value("iu").toString().startsWith(QStringLiteral("20260302083000")));
    EXPECT_NE(l[0].value("iu"), l[1].value("iu"));
    EXPECT_EQ(l[0].value("optiona").toString(), QStringLiteral("BIO"));
    // Lets the clock run again for whatever test comes next.
    Horloge::liberer();
}

TEST_F(EcransReference, UnDoublonMemeCacheParLaRechercheEstRefuseEtLeDialogueResteOuvert)
{
    semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
    semer(QStringLiteral("sections"), {{"nom", "Effacée"}, {"code", "EF"}, {"status", "1"}});
    Fenetre f(1366, 800);
    auto* e = ouvrir<SectionsScreen>(f);
    // The search matches nothing, so the list shown is empty. A duplicate check that looked only
    // at the displayed rows would let the first two cases through.
    saisir(e, QStringLiteral("champRecherche"), QStringLiteral("zzz"));
    attendreCalme(e);
    EXPECT_TRUE(e->affiches().isEmpty());

    struct Cas {
        const char* nom;
        const char* code;
        bool refuse;
    };
    // The name alone or the code alone is enough to refuse. "Effacée" with EF repeats both values
    // of a deleted row and is accepted, since deleted rows do not reserve their name or code.
    for (const Cas& c : {Cas{"Scientifique", "NEW", true}, Cas{"Nouvelle", "SC", true}, Cas{"Effacée", "EF", false}}) {
        QDialog* d = remplirAjout(e, QString::fromUtf8(c.nom), QString::fromUtf8(c.code));
        ASSERT_NE(d, nullptr);
        cliquer(d, QStringLiteral("boutonEnregistrer"));
        if (c.refuse) {
            ASSERT_TRUE(attendreQue([d] { return !texteErreurDialogue(d).isEmpty(); })) << c.nom;
            EXPECT_EQ(texteErreurDialogue(d), QStringLiteral("Ce nom ou ce code existe déjà."));
            EXPECT_TRUE(d->isVisible());
            // The button works again after the refusal, so the user can correct the entry and
            // retry.
            EXPECT_TRUE(trouver<QWidget>(d, QStringLiteral("boutonEnregistrer"))->isEnabled());
            d->reject();
            // Runs the pending deletions now. Otherwise the closed dialog could still be found by
            // its object name when the next case looks for its own.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("dialogueAjout")); })) << c.nom;
        }
    }
    attendreCalme(e);
    // The new "Effacée" is a second row beside the deleted one, which is not revived.
    EXPECT_EQ(noms(locales(QStringLiteral("sections"))), (QStringList{"Scientifique", "Effacée", "Effacée"}));
}

TEST_F(EcransReference, LaSuppressionDemandeLeRoleAdminEtGardeLaLigne)
{
    semerReference(QStringLiteral("optionsEcole"), QStringLiteral("Biochimie"), QStringLiteral("BIO"), QStringLiteral("SC"));
    Fenetre f(1366, 800);
    auto* e = ouvrir<OptionsScreen>(f);
    ASSERT_EQ(e->affiches().size(), 1);
    // The role is compared exactly: "admin" in lower case is refused just like "Caissier".
    for (const char* role : {"admin", "Caissier"}) {
        prefs().setString("role", role);
        EXPECT_FALSE(attendre(e->supprimer(e->affiches()[0].value("id").toLongLong())));
        EXPECT_TRUE(f.aAffiche(QStringLiteral("Vous n'êtes pas autorisé à supprimer, seul un utilisateur avec le rôle Admin peut supprimer.")));
    }
    EXPECT_EQ(e->affiches().size(), 1);
    prefs().setString("role", "Admin");
    // The button acts on the selected row, so a selection must come first.
    trouver<QTableView>(e, QStringLiteral("tableauReference"))->selectRow(0);
    cliquer(e, QStringLiteral("boutonSupprimer"));
    auto* d = dialogue<QDialog>(QStringLiteral("confirmationSuppression"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QLabel>(d, QStringLiteral("questionSuppression"))->text(),
              QStringLiteral("Êtes-vous sûr de vouloir supprimer cette option ?"));
    cliquer(d, QStringLiteral("boutonConfirmerSuppression"));
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("confirmationSuppression")); }));
    attendreCalme(e);
    EXPECT_TRUE(e->affiches().isEmpty());
    const Lignes l = locales(QStringLiteral("optionsEcole"));
    ASSERT_EQ(l.size(), 1);
    // Deleting sets status to 1 and keeps the row, which lets the deletion be posted to the server
    // like any other change.
    EXPECT_EQ(l[0].value("status").toString(), QStringLiteral("1"));
    const auto envoi = requetesVers("sync_options_ecole.php").last();
    EXPECT_EQ(QJsonDocument::fromJson(envoi.champ("options_ecole").toUtf8()).array()[0].toObject().value("status").toString(), QStringLiteral("1"));
}

TEST_F(EcransReference, EnLigneLesOptionsPassentParLeServeurSansToucherLaTableLocale)
{
    enLigne(true);
    // Gives the parent picker a section to offer.
    semerReference(QStringLiteral("sections"), QStringLiteral("Scientifique"), QStringLiteral("SC"));
    Fenetre f(1366, 800);
    auto* e = ouvrir<OptionsScreen>(f);
    // Counted before anything is done, so the comparison at the end shows that the three online
    // operations changed nothing locally.
    const int localesAvant = locales(QStringLiteral("optionsEcole")).size();
    QDialog* d = remplirAjout(e, QStringLiteral("Biochimie"), QStringLiteral("BIO"));
    ASSERT_NE(d, nullptr);
    cliquer(d, QStringLiteral("choisirParent"));
    QListWidget* liste = nullptr;
    // The picker is looked for everywhere and not inside the dialog, and it is waited for because
    // it may not be there right after the click.
    ASSERT_TRUE(attendreQue([&] { return (liste = trouverPartout<QListWidget>(QStringLiteral("listeParents"))) != nullptr; }));
    toucherLigne(liste, QStringLiteral("SC - Scientifique"));
    // The picker shows "SC - Scientifique", but the field keeps only the code.
    EXPECT_EQ(trouver<QLineEdit>(d, QStringLiteral("champParent"))->text(), QStringLiteral("SC"));
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("dialogueAjout")); }));
    attendreCalme(e);
    ASSERT_EQ(e->affiches().size(), 1);
    EXPECT_EQ(e->affiches()[0].value("section").toString(), QStringLiteral("SC"));

    attendre(e->modifier(e->affiches()[0].value("id").toLongLong(), QStringLiteral("Bio-chimie"), QStringLiteral("SC")));
    EXPECT_EQ(e->affiches()[0].value("nom").toString(), QStringLiteral("Bio-chimie"));
    ASSERT_TRUE(attendre(e->supprimer(e->affiches()[0].value("id").toLongLong())));
    EXPECT_TRUE(e->affiches().isEmpty());
    EXPECT_EQ(locales(QStringLiteral("optionsEcole")).size(), localesAvant);
    // Online, nothing may go by the local mode's sync script either.
    EXPECT_TRUE(requetesVers("sync_options_ecole.php").isEmpty());
}

TEST_F(EcransReference, UneAjoutRefuseEnLigneResteOuvertAvecLeMessageDuServeur)
{
    enLigne(true);
    Fenetre f(1366, 800);
    auto* e = ouvrir<ClassesScreen>(f);
    // Forced after the screen has opened, so its loading succeeds and the refusal meets the
    // addition.
    serveur().forcer(QStringLiteral("/zolt/mob/api_ecole_mobile.php"), demo::Reponse::erreur(QStringLiteral("Quota atteint")));
    QDialog* d = remplirAjout(e, QStringLiteral("6e A"), QStringLiteral("6A"));
    ASSERT_NE(d, nullptr);
    cliquer(d, QStringLiteral("boutonEnregistrer"));
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Erreur : Quota atteint")); }));
    EXPECT_TRUE(d->isVisible());
}

TEST_F(EcransReference, LesEffectifsEtLesCartesEtroitesSuiventLeSecteur)
{
    // The sector is set both in Terms and in the preferences. It turns the title into "Promotions"
    // and the learners into "Étudiant(s)".
    Terms::setSecteur(QStringLiteral("UNIVERSITE"));
    prefs().setString("secteur", "UNIVERSITE");
    // Both classes have the code G1, so a count by code alone would give 3 for each. Matching the
    // option as well gives 2 for INFO and 1 for DROIT.
    semerReference(QStringLiteral("classes"), QStringLiteral("G1 Info"), QStringLiteral("G1"), QStringLiteral("INFO"));
    semerReference(QStringLiteral("classes"), QStringLiteral("G1 Droit"), QStringLiteral("G1"), QStringLiteral("DROIT"));
    semerApprenant("M1", "Kabila", "Jean", {{"optiona", "INFO"}, {"classe", "G1"}});
    semerApprenant("M2", "Amani", "Grace", {{"optiona", "INFO"}, {"classe", "G1"}});
    semerApprenant("M3", "Bolamba", "Paul", {{"optiona", "DROIT"}, {"classe", "G1"}});
    // A width of 600 is below largeurTableau, so the screen shows cards instead of the table.
    Fenetre f(600, 800);
    auto* e = ouvrir<ClassesScreen>(f);
    EXPECT_EQ(e->titre()->text(), QStringLiteral("Promotions"));
    EXPECT_FALSE(e->tableauAffiche());
    auto* cartes = trouver<QListView>(e, QStringLiteral("cartesReference"));
    ASSERT_EQ(cartes->model()->rowCount(), 2);
    // The cards are sorted by name: "G1 Droit" comes first although it was seeded second.
    const QString droit = cartes->model()->index(0, 0).data().toString();
    const QString info = cartes->model()->index(1, 0).data().toString();
    EXPECT_TRUE(droit.contains(QStringLiteral("Option: DROIT"))) << droit.toStdString();
    EXPECT_TRUE(droit.contains(QStringLiteral("1 Étudiant(s)"))) << droit.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("2 Étudiant(s)"))) << info.toStdString();
    EXPECT_TRUE(aEntreeMenu(e, QStringLiteral("menuReference"), QStringLiteral("Importer")));

    // At exactly largeurTableau the table must already be shown, so the limit belongs to the wide
    // layout.
    f.fenetre->resize(EcranReference::largeurTableau, 800);
    f.nav->setGeometry(0, 0, EcranReference::largeurTableau, 800);
    ASSERT_TRUE(attendreQue([e] { return e->tableauAffiche(); }));
}

TEST_F(EcransReference, LesAnneesComptentLesApprenantsParAnneeDEntreeEtMarquentLAnneeCourante)
{
    prefs().setString("annee", "2025-2026");
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
    semerApprenant("M1", "Kabila", "Jean", {{"annee_entree", "A25"}});
    // M2 holds the year's name where M1 holds its code. Only the code is matched, which is why
    // 2025-2026 counts 1 learner and not 2.
    semerApprenant("M2", "Amani", "Grace", {{"annee_entree", "2025-2026"}});
    Fenetre f(600, 800);
    auto* e = ouvrir<AnneesScreen>(f);
    ASSERT_EQ(e->affiches().size(), 2);
    EXPECT_EQ(e->affiches()[0].value("nom").toString(), QStringLiteral("2025-2026"));
    EXPECT_EQ(e->effectif(e->affiches()[0]), 1);
    EXPECT_EQ(e->effectif(e->affiches()[1]), 0);
    auto* cartes = trouver<QListView>(e, QStringLiteral("cartesReference"));
    // This role tells the cards which year is the current one; it follows the "annee" preference
    // set above.
    EXPECT_TRUE(cartes->model()->index(0, 0).data(Qt::UserRole + 1).toBool());
    EXPECT_FALSE(cartes->model()->index(1, 0).data(Qt::UserRole + 1).toBool());
}

// The years' box: the server's word first, then the write, and only then the preference.
class AnneeCourante : public EcransReference {
protected:
    // Ticking the box is itself the action: it starts the server check and the save, with no click
    // on the save button.
    QCheckBox* cocher(QDialog* d)
    {
        auto* c = trouver<QCheckBox>(d, QStringLiteral("caseAnneeEnCours"));
        EXPECT_NE(c, nullptr);
        if (c) c->setChecked(true);
        return c;
    }
    // Reads the stored preference and gives an empty text when there is none.
    static QString annee() { return PreferencesService::instance().getString(QStringLiteral("annee")).value_or(QString()); }
};

TEST_F(AnneeCourante, AccepteeLAnneeEstAjouteePuisDevientCourante)
{
    // Starts from another year, so the change of preference can be seen.
    prefs().setString("annee", "2024-2025");
    Fenetre f(1366, 800);
    auto* e = ouvrir<AnneesScreen>(f);
    QDialog* d = remplirAjout(e, QStringLiteral("2025-2026"), QStringLiteral("A25"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QCheckBox>(d, QStringLiteral("caseAnneeEnCours"))->text(), QStringLiteral("Définir comme année en cours"));
    cocher(d);
    ASSERT_TRUE(attendreQue([] { return !dialogue<QDialog>(QStringLiteral("dialogueAjout")); }));
    EXPECT_EQ(annee(), QStringLiteral("2025-2026"));
    EXPECT_TRUE(f.aAffiche(QStringLiteral("Succès : Année scolaire définie.")));
    const auto check = requetesVers("checkanne.php");
    // The server is asked once, with the year's name and the branch.
    ASSERT_EQ(check.size(), 1);
    EXPECT_EQ(check[0].champ("nom"), QStringLiteral("2025-2026"));
    EXPECT_EQ(check[0].champ("idsuc"), idsuc);
    attendreCalme(e);
    EXPECT_EQ(noms(locales(QStringLiteral("anneescolaire"))), (QStringList{"2025-2026"}));
}

TEST_F(AnneeCourante, UnRefusOuUnNomPrisLaisseLaPreferenceEtLeDialogue)
{
    prefs().setString("annee", "2024-2025");
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
    Fenetre f(1366, 800);
    auto* e = ouvrir<AnneesScreen>(f);

    // Any answer that arrives is not enough: "refus" is not the agreement expected, so the
    // addition stops before the write.
    serveur().forcer(QStringLiteral("/zolt/mob/checkanne.php"), demo::Reponse::brut("refus", "text/plain"));
    QDialog* d = remplirAjout(e, QStringLiteral("2025-2026"), QStringLiteral("A25"));
    ASSERT_NE(d, nullptr);
    QCheckBox* c = cocher(d);
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Erreur : La requête a échoué.")); }));
    EXPECT_TRUE(d->isVisible());
    // The box stays ticked after the failure, and the dialog stays open with what was typed.
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(annee(), QStringLiteral("2024-2025"));
    d->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A name already held: the server may agree, but nothing is written, so the year stays.
    serveur().nePlusForcer(QStringLiteral("/zolt/mob/checkanne.php"));
    // The code A99 is new, so the name alone causes the refusal here.
    d = remplirAjout(e, QStringLiteral("2024-2025"), QStringLiteral("A99"));
    ASSERT_NE(d, nullptr);
    cocher(d);
    ASSERT_TRUE(attendreQue([d] { return !texteErreurDialogue(d).isEmpty(); }));
    EXPECT_EQ(texteErreurDialogue(d), QStringLiteral("Ce nom ou ce code existe déjà."));
    EXPECT_EQ(annee(), QStringLiteral("2024-2025"));
    EXPECT_EQ(locales(QStringLiteral("anneescolaire")).size(), 1);
}

TEST_F(AnneeCourante, LaModificationDeLAnneeCouranteNOffrePasLaCaseEtUnServeurMuetEchoueApresDixSecondes)
{
    prefs().setString("annee", "2024-2025");
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2024-2025"), QStringLiteral("A24"));
    semerReference(QStringLiteral("anneescolaire"), QStringLiteral("2025-2026"), QStringLiteral("A25"));
    Fenetre f(1366, 800);
    auto* e = ouvrir<AnneesScreen>(f);
    ASSERT_EQ(e->affiches().size(), 2);
    // The latest year comes first, so index 1 is 2024-2025, the current year. Its dialog has no
    // box, as there is nothing to change.
    e->ouvrirModification(e->affiches()[1]);
    auto* d = dialogue<QDialog>(QStringLiteral("dialogueModification"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QCheckBox>(d, QStringLiteral("caseAnneeEnCours")), nullptr);
    d->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Its answer kept for ten minutes: the check ends by its own 10 s time-out or not at all.
    demo::Reponse muet = demo::Reponse::brut("success", "text/plain");
    muet.delaiMs = 600'000;
    serveur().forcer(QStringLiteral("/zolt/mob/checkanne.php"), muet);
    // Index 0 is 2025-2026, which is not current, so its dialog does offer the box.
    e->ouvrirModification(e->affiches()[0]);
    d = dialogue<QDialog>(QStringLiteral("dialogueModification"));
    ASSERT_NE(d, nullptr);
    QElapsedTimer chrono;
    chrono.start();
    cocher(d);
    // The wait may last 100 s, far beyond the expected 10 s but well under the ten minutes of the
    // delayed answer, so the message can only come from the time-out.
    ASSERT_TRUE(attendreQue([&] { return f.aAffiche(QStringLiteral("Erreur : La requête a échoué.")); }, 100'000));
    // Shows that the failure came from waiting and not from an immediate error; the bound leaves
    // one second of margin below the 10 s.
    EXPECT_GE(chrono.elapsed(), 9000);
    EXPECT_EQ(annee(), QStringLiteral("2024-2025"));
    EXPECT_TRUE(d->isVisible());
}
}
}
