/*
 * Checks the home screen of the PRESENCE_CARTE role: which sectors lead to it, what its tiles and
 * labels show, and how signing out can be cancelled. The screen takes its sector and names from
 * the preferences, so these are written before it is built.
 */
#include "ecole/presence_cartes_screen.h"
#include "ecole/presence_ecole_screen.h"
#include "outils_ecole.h"
#include "tableau_de_bord/routage_accueil.h"
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace zolt::test {
namespace {

class AccueilPresenceCartes : public AvecEcole {};

TEST_F(AccueilPresenceCartes, LeRoleArriveSurSonAccueilDansLesSecteursScolairesSeulement)
{
    // The sector is compared without regard to case: "ecole" is accepted here like "UNIVERSITE".
    EXPECT_EQ(cibleAccueil("PRESENCE_CARTE", "ecole", ""), QStringLiteral("PresenceCartesScreen"));
    EXPECT_EQ(cibleAccueil("PRESENCE_CARTE", "UNIVERSITE", ""), QStringLiteral("PresenceCartesScreen"));
    EXPECT_NE(cibleAccueil("PRESENCE_CARTE", "BOUTIQUE", ""), QStringLiteral("PresenceCartesScreen"));
}

TEST_F(AccueilPresenceCartes, LesTuilesSuiventLeSecteurEtOuvrentLeursEcrans)
{
    struct Cas {
        const char* secteur;
        const char* cartes;
    };
    // The two sectors open the same screen; the name of the cards tile is what differs.
    for (const Cas& c : {Cas{"ECOLE", "Cartes des apprenants"}, Cas{"UNIVERSITE", "Cartes des étudiants"}}) {
        prefs().setString("secteur", c.secteur);
        prefs().setString("entreprise", "Complexe Lumière");
        prefs().setString("nom", "Agent Marie");
        Fenetre f(1366, 800);
        auto* e = new PresenceCartesScreen;
        f.nav->push(e);
        EXPECT_EQ(trouver<QPushButton>(e, "tuileCartes")->accessibleName(), QString::fromUtf8(c.cartes));
        EXPECT_EQ(trouver<QLabel>(e, "nomUtilisateur")->text(), QStringLiteral("Agent Marie"));
        EXPECT_EQ(trouver<QLabel>(e, "nomEntreprise")->text(), QStringLiteral("Complexe Lumière"));
        cliquer(e, "tuilePresence");
        ASSERT_TRUE(attendreQue([&] { return qobject_cast<PresenceEcoleScreen*>(f.courant()) != nullptr; }));
        // Going back puts the home screen on top again before the window is torn down.
        f.nav->pop();
    }
    // Cancelling the sign-out keeps the user.
    prefs().setString("nom", "");
    Fenetre f(1366, 800);
    auto* e = new PresenceCartesScreen;
    f.nav->push(e);
    EXPECT_FALSE(trouver<QLabel>(e, "nomUtilisateur")->isVisible());
    cliquer(e, "seDeconnecter");
    auto* d = dialogue<QDialog>("confirmationDeconnexion");
    ASSERT_NE(d, nullptr);
    cliquer(d, "boutonNon");
    // Lets the dialog's answer be handled first; otherwise the checks below would pass before a
    // sign-out could happen.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.courant(), e);
    // The stored idm shows that the session was not cleared, which the screen alone would not
    // prove.
    EXPECT_EQ(prefs().getString("idm").value_or(""), idm);
}
}
}
