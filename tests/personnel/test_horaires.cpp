// The service-hours screen: the default week, what it reads back, the tolerance bounds and the
// save, locally (seven rows, revived rather than doubled) and through the server.
#include "components/interrupteur.h"
#include "outils_personnel.h"
#include "personnel/horaires_service_screen.h"
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>

using namespace zolt;
using namespace zolt::personnel;
using namespace zolt::test;

namespace {
// Unlike the register's fixture, this one owns its window, so it must also destroy it in the right
// order at the end.
class Horaires : public PersonnelTest {
protected:
    std::unique_ptr<Fenetre> f;
    HorairesServiceScreen* ouvrir(int largeur = 1366)
    {
        f = std::make_unique<Fenetre>(largeur, 800);
        // A blank page lies under the screen so that it has somewhere to go back to. The tests
        // recognise a successful save by the route no longer being HorairesServiceScreen.
        f->nav->push(new QWidget);
        auto* e = new HorairesServiceScreen;
        f->nav->push(e);
        EXPECT_TRUE(attendreQue([e] { return !e->chargement(); }));
        return e;
    }
    // A save may still be running when a test ends, so each screen left in the window is given
    // time to finish. The window is then destroyed before the base class tears down its own part.
    void TearDown() override
    {
        if (f)
            for (auto* e : f->fenetre->findChildren<HorairesServiceScreen*>()) attendreQue([e] { return !e->occupe(); });
        f.reset();
        PersonnelTest::TearDown();
    }
    // The search starts from the panel of the day, because the buttons have the same names in
    // every panel. The text holds the label and the time on two lines.
    static QString bouton(HorairesServiceScreen* e, const QString& jour, const QString& cle)
    {
        return trouver<QPushButton>(trouver(e, "jour_" + jour), cle)->text();
    }
};
}

TEST_F(Horaires, SemaineParDefautPuisSeptLignesEnregistrees)
{
    auto* e = ouvrir();
    for (const QString& j : joursSemaine()) {
        EXPECT_EQ(bouton(e, j, "heure_debut"), "Début\n08:00");
        EXPECT_EQ(bouton(e, j, "heure_fin"), "Fin\n17:00");
    }
    EXPECT_EQ(trouver<QLabel>(e, "tolerance")->text(), "0 min");
    // Zero is the lower bound, so the minus button is disabled there.
    EXPECT_FALSE(trouver<QToolButton>(e, "moinsTolerance")->isEnabled());
    // Sunday off, Monday's start moved through the time picker, tolerance 5.
    trouver<Interrupteur>(trouver(e, "jour_Dimanche"), "travaille")->click();
    EXPECT_TRUE(trouverAffiche<QLabel>(trouver(e, "jour_Dimanche"), "repos")->isVisible());
    cliquer(trouver(e, "jour_Lundi"), "heure_debut");
    auto* d = dialogue<QDialog>("choixHeure");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QTimeEdit>(d, "heure")->time(), QTime(8, 0));
    trouver<QTimeEdit>(d, "heure")->setTime(QTime(7, 5));
    cliquer(d, "OK");
    EXPECT_EQ(bouton(e, "Lundi", "heure_debut"), "Début\n07:05");
    // Each click adds one minute: five clicks from 0 give the 5 found in the rows below.
    for (int i = 0; i < 5; ++i) cliquer(e, "plusTolerance");
    cliquer(e, "Enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->route() != "HorairesServiceScreen"; }));
    EXPECT_TRUE(f->aAffiche("Horaires enregistrés"));
    const Lignes l = bdd().rawQuery("SELECT * FROM horaires_service ORDER BY id");
    // A day off is stored as well, so a week is always seven rows.
    ASSERT_EQ(l.size(), 7);
    // The key joins "HS", the merchant, the branch and the day, which gives each day of a branch
    // its own fixed key.
    EXPECT_EQ(l[0]["iu"], "HSM1_S1_Lundi");
    EXPECT_EQ(l[0]["heure_debut"], "07:05");
    EXPECT_EQ(l[6]["jour"], "Dimanche");
    EXPECT_EQ(l[6]["actif"], "non");
    // Sunday keeps its hours although it is off; only actif changes.
    EXPECT_EQ(l[6]["heure_debut"], "08:00");
    for (const auto& r : l) {
        // The tolerance is a single setting on the screen but is written on every row.
        EXPECT_EQ(r["minutes_tolere"].toInt(), 5);
        EXPECT_EQ(r["etat"], "no");
    }
}

TEST_F(Horaires, LectureDesLignesEtRenaissanceDUnJourSupprime)
{
    horaire("Lundi", "09:30", "18:00", 0, {{"status", "1"}});
    horaire("Mardi", "07:00", "15:00", 0);
    horaire("Mercredi", QString(), QString(), 7, {{"actif", "non"}});
    horaire("lundi", "06:00", "12:00", 0);
    horaire("Jeudi", "9", "16:00", 0);
    auto* e = ouvrir();
    // Wednesday's 7 is shown although the other live rows say 0, and although that day is off and
    // is neither the first nor the last row.
    EXPECT_EQ(trouver<QLabel>(e, "tolerance")->text(), "7 min");
    EXPECT_EQ(bouton(e, "Lundi", "heure_debut"), "Début\n08:00");   // deleted row and small initial ignored
    EXPECT_EQ(bouton(e, "Mardi", "heure_debut"), "Début\n07:00");
    EXPECT_FALSE(e->semaine().jours.value("Mercredi").actif);
    // "9" opens the picker at 09:00.
    cliquer(trouver(e, "jour_Jeudi"), "heure_debut");
    auto* d = dialogue<QDialog>("choixHeure");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(trouver<QTimeEdit>(d, "heure")->time(), QTime(9, 0));
    cliquer(d, "Annuler");
    // Cancelling leaves the stored "9" as it is; reading it as 09:00 for the picker does not
    // rewrite it.
    EXPECT_EQ(bouton(e, "Jeudi", "heure_debut"), "Début\n9");
    // More turns than needed: from 7, 53 clicks reach 60, where the button is disabled and the
    // remaining turns do nothing.
    for (int i = 0; i < 70; ++i)
        if (trouver<QToolButton>(e, "plusTolerance")->isEnabled()) cliquer(e, "plusTolerance");
    EXPECT_EQ(trouver<QLabel>(e, "tolerance")->text(), "60 min");
    cliquer(e, "Enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->route() != "HorairesServiceScreen"; }));
    // The deleted Monday comes back live instead of a second Monday.
    const Lignes lundi = bdd().rawQuery("SELECT * FROM horaires_service WHERE jour = 'Lundi'");
    ASSERT_EQ(lundi.size(), 1);
    EXPECT_EQ(lundi[0]["status"], "0");
    // The comparison minds the case: it drops the stray "lundi" but keeps "Lundi". The 7 are the
    // four seeded days, Monday included, and the three added by the save.
    EXPECT_EQ(bdd().rawQuery("SELECT id FROM horaires_service WHERE idm = 'M1' AND id_suc = 'S1' AND jour <> 'lundi'").size(), 7);
}

TEST_F(Horaires, EnLigneAllerRetourEtRefus)
{
    enLigne(true);
    auto* e = ouvrir();
    e->setTolere(3);
    cliquer(trouver(e, "jour_Samedi"), "heure_fin");
    auto* d = dialogue<QDialog>("choixHeure");
    ASSERT_NE(d, nullptr);
    trouver<QTimeEdit>(d, "heure")->setTime(QTime(13, 0));
    cliquer(d, "OK");
    cliquer(e, "Enregistrer");
    ASSERT_TRUE(attendreQue([&] { return f->route() != "HorairesServiceScreen"; }));
    // In online mode the save leaves the device's table empty.
    EXPECT_TRUE(bdd().rawQuery("SELECT id FROM horaires_service").isEmpty());
    // A second screen reads back what the server kept.
    auto* e2 = ouvrir();
    EXPECT_EQ(bouton(e2, "Samedi", "heure_fin"), "Fin\n13:00");
    EXPECT_EQ(e2->semaine().tolere, 3);
    // A refusal without message keeps the screen open with the user's choices.
    serveur().forcer("/zolt/mob/api_presence_travailleur.php", demo::Reponse::json(QJsonObject{{"status", "error"}}));
    // 9 differs from the 3 held by the server, so the later check can tell a kept choice from a
    // reloaded value.
    e2->setTolere(9);
    cliquer(e2, "Enregistrer");
    // The route cannot serve as the signal here, since a refused save must not leave the screen.
    ASSERT_TRUE(attendreQue([&] { return !e2->enregistrementEnCours(); }));
    // The reply carries no message, so the general word "Échec" takes its place.
    EXPECT_TRUE(f->aAffiche("Erreur : Exception: Échec"));
    EXPECT_EQ(f->route(), "HorairesServiceScreen");
    EXPECT_EQ(e2->semaine().tolere, 9);
    // The button must be usable again so that the user can retry.
    EXPECT_TRUE(trouver<QPushButton>(e2, "Enregistrer")->isEnabled());
}
