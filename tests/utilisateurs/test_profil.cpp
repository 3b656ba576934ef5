// The main dashboard's start checks and its way to the profile page, and what the profile page
// offers by role and sector: the users screen, the update card, the printers and the stamp.
#include "maj/section_mise_a_jour.h"
#include "tableau_de_bord/dashboard.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include "impression/cachet_recu_screen.h"
#include "impression/printer_services_screen.h"
#include "outils_utilisateurs.h"
#include "plateforme/horloge.h"
#include "profil/profile_screen.h"
#include "impression/ticket_en_attente.h"
#include <QDialog>
#include <QPushButton>

namespace zolt::test {
namespace {

class Profil : public AvecMarchand {
protected:
    // Dialogs are top-level windows, so destroying the test's window need not remove them. One
    // left visible could be found by dialogue() in a later test. They are scheduled for deletion
    // before the base class takes down the rest.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w)) w->deleteLater();
        AvecMarchand::TearDown();
    }
};

TEST_F(Profil, LeTableauDeBordDemandeLaConfirmationEtProposeLeTicketPerduUneFois)
{
    // Fixed before the ticket is written, because its ms is taken from the same clock: 60000 ms
    // back makes it one minute old, on the date it carries.
    Horloge::fixer(QDateTime(QDate(2026, 3, 5), QTime(18, 0)));
    prefs().setString(cleTicketEnAttente(idm),
                      QStringLiteral(R"({"numero":"F-77","client":"Mbala","date":"05/03/2026","ms":%1})").arg(Horloge::msDepuisEpoque() - 60000));
    Fenetre f;
    f.nav->push(new Dashboard);
    // The new merchant's address is not confirmed yet: the server is asked and the dialog opens.
    ASSERT_TRUE(attendreQue([] { return dialogue<QDialog>("DialogueVerificationEmail") != nullptr; }));
    const auto statut = serveur().requetesVers(QStringLiteral("/zolt/mob/api_email_verification.php"));
    // Exactly one request is expected here, and the same count is checked again at the end to show
    // that the second dashboard did not ask the server.
    ASSERT_EQ(statut.size(), 1);
    EXPECT_EQ(statut.first().champ("action"), "status");
    EXPECT_EQ(statut.first().champ("username"), "kasa@boutique.cd");
    QDialog* question = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (question = dialogue<QDialog>("TicketNonImprimeDialog")) != nullptr; }));
    EXPECT_TRUE(trouver<QLabel>(question, "texteTicketNonImprime")->text().contains("F-77 (Mbala)"));
    question->reject();
    dialogue<QDialog>("DialogueVerificationEmail")->reject();
    patienter(50);

    // A new dashboard in the same run asks neither again (the e-mail once a day, the ticket once).
    f.nav->replace(new Dashboard);
    // An absence cannot be awaited, so the new dashboard is given half a second in which a dialog
    // could open.
    patienter(500);
    EXPECT_EQ(dialogue<QDialog>("TicketNonImprimeDialog"), nullptr);
    EXPECT_EQ(dialogue<QDialog>("DialogueVerificationEmail"), nullptr);
    EXPECT_EQ(serveur().requetesVers(QStringLiteral("/zolt/mob/api_email_verification.php")).size(), 1);
}

TEST_F(Profil, LeMenuDuTableauDeBordOuvreLeProfilEtLeRetourYRevient)
{
    prefs().setBool("email_verifie", true);
    Fenetre f;
    f.nav->push(new Dashboard);
    entreeMenu(f.courant(), "menuDashboard", "Profil");
    ASSERT_EQ(f.route(), "ProfileScreen");
    auto* profil = f.courant();
    // No name is given, so the lookup goes by type alone.
    EXPECT_NE(trouver<MiseAJourSection>(profil, {}), nullptr);

    entreeMenu(profil, "menuProfil", "utilisateurs");
    ASSERT_EQ(f.route(), "GestionUtilisateursScreen");
    f.nav->pop();
    // The same widget must come back, not a fresh profile page: the navigator keeps the page
    // underneath while another covers it.
    ASSERT_EQ(f.courant(), profil);
    cliquer(profil, "imprimantes");
    ASSERT_EQ(f.route(), "PrinterServicesScreen");
    f.nav->pop();
    cliquer(profil, "retour");
    EXPECT_EQ(f.route(), "Dashboard");
    // A depth of 1 shows that the return went back to the first dashboard; pushing another would
    // give the same route but a deeper stack.
    EXPECT_EQ(f.nav->profondeur(), 1);
}

TEST_F(Profil, CeQueLeProfilOffreSelonLeRoleEtLeSecteur)
{
    struct Cas {
        const char* role;
        const char* secteur;
        bool utilisateurs;
        bool cachet;
    };
    // The role is compared with its case: "admin" gets neither offer where "Admin" gets both. The
    // stamp needs the role and a money sector together, so an "Admin" in wholesale sees the users
    // entry only.
    const Cas cas[] = {
        {"Admin", "VENTE EN GROS ET DETAIL", true, false},
        {"Admin", "CHANGE ET MOBILE MONEY", true, true},
        {"Admin", "AGENCE MOBILE MONEY", true, true},
        {"admin", "CHANGE ET MOBILE MONEY", false, false},
        {"Caissier", "CHANGE ET MOBILE MONEY", false, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.role) + " / " + c.secteur);
        // Role and sector are set before the page is built, and its offers are checked right after
        // the push, without waiting.
        prefs().setString("role", c.role);
        prefs().setString("secteur", c.secteur);
        // Made anew for each case and destroyed at the end of the pass, so no page built for
        // another role is left on screen.
        Fenetre f;
        auto* profil = new ProfileScreen;
        f.nav->push(profil);
        auto* menu = trouver<QToolButton>(profil, "menuProfil");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->menu()->findChild<QAction*>("utilisateurs") != nullptr, c.utilisateurs);
        // A button that was never created and one that was hidden on purpose both count as not
        // offered.
        EXPECT_EQ(trouverAffiche<QPushButton>(profil, "cachetRecus") != nullptr, c.cachet);
        EXPECT_NE(trouverAffiche<QPushButton>(profil, "imprimantes"), nullptr);
        if (c.cachet) {
            cliquer(profil, "cachetRecus");
            EXPECT_EQ(f.route(), "CachetRecuScreen");
        }
    }
}
}
}
