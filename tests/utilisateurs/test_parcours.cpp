// An administrator's road through users and branches, from the main dashboard: a user added
// with a role and rights is there after a restart, products are copied to another branch twice
// (the second copy adds nothing), the switcher lands on the new branch's sector route, and the
// live status labels every branch.
#include "components/feuille_bas.h"
#include "utilisateurs/succursale_switcher.h"
#include "tableau_de_bord/dashboard.h"
#include "utilisateurs/gestion_utilisateurs.h"
#include "marchand_de_test.h"
#include "plateforme/horloge.h"
#include "services/api_http.h"
#include "comptes/connexion_service.h"
#include "services/mot_de_passe.h"
#include "utilisateurs/succursales_service.h"
#include "utilisateurs/utilisateurs_service.h"
#include "utilisateurs/succursales_screen.h"
#include "utilisateurs/succursales_status_screen.h"
#include "utilisateurs/user_form.h"
#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>

namespace zolt::test {
namespace {

class ParcoursAdministrateur : public AvecMarchand {};

// The stages share one demo server and one local base, so their order matters: the user must exist
// before the restart and the sign-in, and the branch before the import, the copies, the status and
// the switch.
TEST_F(ParcoursAdministrateur, UtilisateursSuccursalesEtStatut)
{
    const QString parking = demo::succursales::ajouter(serveur(), idm, "Parking Nord", "PARKING");
    // These two times are read back as labels in the status stage, once the clock is fixed at
    // 12:00 on 15 June 2025.
    demo::succursales::definirDerniereVente(serveur(), idsuc, "2025-06-15 11:55:00");
    demo::succursales::definirDerniereVente(serveur(), parking, "2025-05-01 08:00:00");

    // Users: an "Appro" who may change prices and sell at a loss.
    {
        Fenetre f;
        auto* e = new GestionUtilisateursScreen;
        f.nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }, 20000));
        cliquer(e, "ajouterUtilisateur");
        UserForm* form = e->formulaire();
        ASSERT_NE(form, nullptr);
        saisir(form, "nom", "Tshala Grâce");
        saisir(form, "email", "grace@boutique.cd");
        saisir(form, "motDePasse", "Gr4ce-Pass");
        choisir(form, "role", "Appro");
        // The QPointer turns null when the form is destroyed. That is the sign that the save went
        // through; if the form stays open, the wait fails and prints the messages shown.
        QPointer<UserForm> garde(form);
        cliquer(form, "enregistrer");
        ASSERT_TRUE(attendreQue([&] { return !garde; }, 20000)) << f.messages().join(" | ").toStdString();
        // The card is awaited separately, since the form can be gone before the list has been
        // rebuilt with the new user.
        ASSERT_TRUE(attendreQue([&] { return trouverAffiche<QFrame>(e, "carte_grace@boutique.cd") != nullptr; }, 20000));
        // The device's row learns the server's number of the new user from the list it reloads.
        const ChampsFormulaire liste = {{"action", "list"}, {"idm", idm}};
        const ReponseApi r = attendre(ApiHttp::instance().post("/zolt/mob/api_utilisateurs_mobile.php", liste));
        QString idServeur;
        // The server's own number is looked up by username, so the local id_enligne is compared
        // with an independent answer and not with a value the screen supplies.
        for (const auto& v : r.json.value("data").toArray())
            if (v.toObject().value("username").toString() == "grace@boutique.cd") idServeur = QString::number(v.toObject().value("id").toInteger());
        ASSERT_FALSE(idServeur.isEmpty()) << r.corps.toStdString();
        // Polled because the local row may be updated after the card has appeared.
        EXPECT_TRUE(attendreQue([&] {
            return bdd().rawQuery("SELECT id_enligne FROM login WHERE email = 'grace@boutique.cd'").value(0).value("id_enligne").toString() == idServeur;
        }));
        entreeMenu(trouverAffiche<QFrame>(e, "carte_grace@boutique.cd"), "actionsUtilisateur", "modifier");
        form = e->formulaire();
        ASSERT_NE(form, nullptr);
        trouver<QCheckBox>(form, "modifier_vente")->setChecked(true);
        trouver<QCheckBox>(form, "vente_perte")->setChecked(true);
        // The pointer must be aimed at the second form before the click. It is already null from
        // the first one, and the wait below would otherwise pass at once without any save.
        garde = form;
        cliquer(form, "enregistrer");
        ASSERT_TRUE(attendreQue([&] { return !garde; }, 20000)) << f.messages().join(" | ").toStdString();
        // The reload is left to finish before the block ends, because the window and its screen
        // are destroyed there and the services are remade just after.
        ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }, 20000));
    }
    redemarrer();
    {
        Fenetre f;
        auto* e = new GestionUtilisateursScreen;
        f.nav->push(e);
        ASSERT_TRUE(attendreQue([e] { return !e->etat().loading; }, 20000));
        // Nothing is typed again after the restart, so the role, the icon and the ticked rights
        // seen from here on come from what was stored.
        QFrame* c = trouverAffiche<QFrame>(e, "carte_grace@boutique.cd");
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(trouver<QLabel>(c, "role")->text(), "Appro");
        EXPECT_EQ(iconeDe(trouver<QLabel>(c, "role")), "inventory_2");
        entreeMenu(c, "actionsUtilisateur", "modifier");
        UserForm* form = e->formulaire();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(trouver<QCheckBox>(form, "modifier_vente")->isChecked());
        EXPECT_TRUE(trouver<QCheckBox>(form, "vente_perte")->isChecked());
        // A right that was never ticked must stay off; with the two checks above, this shows that
        // the rights are kept one by one and not granted together.
        EXPECT_FALSE(trouver<QCheckBox>(form, "supprimer_vente")->isChecked());
        // The local row must hold no value in password, while mdp must hold a form that MotDePasse
        // can verify against what was typed.
        const auto l = bdd().rawQuery("SELECT password, mdp FROM login WHERE email = 'grace@boutique.cd'").first();
        EXPECT_TRUE(l.value("password").isNull());
        EXPECT_TRUE(MotDePasse::verifier("Gr4ce-Pass", l.value("mdp").toString()));
    }
    // The new user signs in online with the merchant's company and its own role, not with the
    // administrator's protected-action password.
    {
        // Posted straight to the sign-in script, without a screen, so the answer shows what the
        // server itself stored for this user.
        const ChampsFormulaire champs = {{"email", "grace@boutique.cd"}, {"mdp", "Gr4ce-Pass"}};
        const ReponseApi r = attendre(ApiHttp::instance().post(ConnexionService::scriptConnexion, champs));
        ASSERT_TRUE(r.succes());
        EXPECT_EQ(r.json.value("status").toString(), "success");
        EXPECT_EQ(r.json.value("role").toString(), "Appro");
        EXPECT_EQ(r.json.value("idm").toString(), idm);
        EXPECT_EQ(r.json.value("idsuc").toString(), idsuc);
        EXPECT_EQ(r.json.value("modifier_vente").toString(), "oui");
        EXPECT_FALSE(r.json.contains("mdpadmin"));
        // The same address with another password must be refused; without this, the success above
        // could come from a server that accepts anything.
        const ChampsFormulaire faux = {{"email", "grace@boutique.cd"}, {"mdp", "autre-chose"}};
        EXPECT_EQ(attendre(ApiHttp::instance().post(ConnexionService::scriptConnexion, faux)).json.value("status").toString(), "error");
    }

    // Branches: pulled from the server, then the products of the main branch copied twice.
    Horloge::fixer(QDateTime(QDate(2025, 6, 15), QTime(12, 0, 0)));
    Fenetre f;
    f.nav->push(new Dashboard);
    entreeMenu(f.courant(), "menuDashboard", "Succursales");
    auto* page = qobject_cast<SuccursalPage*>(f.courant());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(attendreQue([page] { return !page->etat().busy; }, 20000));
    entreeMenu(page, "menuSuccursales", "importer");
    // Two branches are expected: the merchant's main one and Parking Nord, added on the server at
    // the start. Waiting for busy to clear as well keeps the copy from starting during the import.
    ASSERT_TRUE(attendreQue([&] { return page->etat().succursales.size() == 2 && !page->etat().busy; }, 20000));
    for (const char* code : {"7001", "7002"})
        bdd().insert("produits", {{"produit", QString("Article ") + code}, {"barcode", code}, {"pv", 3.0}, {"qte", 4.0}, {"idm", idm},
                                  {"id_suc", idsuc}, {"iu", QString("VEK") + code}, {"status", 0}});
    // An article without a barcode, so the second copy has to recognise it by something else. If
    // duplicates were found by barcode alone, the second pass would copy 1 and ignore 2 instead of
    // ignoring all 3.
    bdd().insert("produits", {{"produit", "Sans code"}, {"pv", 1.0}, {"qte", 2.0}, {"idm", idm}, {"id_suc", idsuc}, {"iu", "VEK7003"}, {"status", 0}});
    // The first pass finds the target branch without products and copies 3, ignoring 0; the second
    // finds the same 3 there and copies 0, ignoring 3.
    for (int passe = 0; passe < 2; ++passe) {
        entreeMenu(page, "menuSuccursales", "copierProduits");
        QDialog* d = nullptr;
        ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("DialogueCopieProduits")) != nullptr; }));
        choisir(d, "source", "Principale");
        choisir(d, "cible", "Parking Nord");
        cliquer(d, "copier");
        // The dialog must be gone before the next pass, or the lookup there could return this one
        // instead of the newly opened one.
        ASSERT_TRUE(attendreQue([&] { return dialogue<QDialog>("DialogueCopieProduits") == nullptr; }));
    }
    // Both results are read after the loop, so the first message must still be visible when the
    // second has been shown.
    EXPECT_TRUE(f.aAffiche("Copie terminée: 3 copiés, 0 ignorés"));
    EXPECT_TRUE(f.aAffiche("Copie terminée: 0 copiés, 3 ignorés"));
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(*) AS n FROM produits WHERE id_suc = ?", {parking}).first().value("n").toInt(), 3);
    // As many distinct iu as rows: the copies must not share an identifier among themselves.
    EXPECT_EQ(bdd().rawQuery("SELECT COUNT(DISTINCT iu) AS n FROM produits WHERE id_suc = ?", {parking}).first().value("n").toInt(), 3);

    // Back on the dashboard, the live status of both branches.
    cliquer(page, "retour");
    ASSERT_EQ(f.route(), "Dashboard");
    // Its page comes with its figures, read in a worker.
    auto* accueil = qobject_cast<Dashboard*>(f.courant());
    // The null test comes first, so a failed cast fails the assertion instead of being
    // dereferenced in the wait.
    ASSERT_TRUE(accueil && attendreQue([accueil] { return !accueil->chargementFigures(); }));
    cliquer(f.courant(), "boutonCloud");
    auto* statut = f.superpose<SuccursalesStatusModal>("SuccursalesStatusModal");
    ASSERT_NE(statut, nullptr);
    ASSERT_TRUE(attendreQue([statut] { return !statut->chargement() && statut->lignes().size() == 2; }, 20000));
    // From 11:55 to the fixed 12:00 is 5 minutes.
    EXPECT_EQ(trouver<QLabel>(trouverAffiche<QWidget>(statut, "ligne_0"), "libelle")->text(), "il y a 5 min");
    // From 1 May 08:00 to 15 June 12:00 is 45 days and 4 hours, which is expected to read as 2
    // months and to be marked red.
    EXPECT_EQ(trouver<QLabel>(trouverAffiche<QWidget>(statut, "ligne_1"), "libelle")->text(), "il y a 2 mois");
    EXPECT_EQ(trouverAffiche<QWidget>(statut, "ligne_1")->property("couleur").toString(), "rouge");
    cliquer(statut, "fermer");

    // The switcher of a sector home: to the parking branch, landing on its sector's home.
    auto* hote = new QWidget;
    hote->setObjectName("AccueilSecteur");
    // The callback does nothing, so the route reached below is the work of the switcher and of the
    // dashboard it opens. The host is its parent and owns it.
    auto* s = new SuccursaleSwitcher([](const QString&, const QString&) {}, hote);
    f.nav->replace(hote);
    ASSERT_TRUE(attendreQue([s] { return s->charge(); }, 20000));
    cliquer(s, "changerSuccursale");
    // The lookup chain passes a null on: without a visible sheet, trouver returns null and
    // toucherLigne reports the missing list.
    toucherLigne(trouver<QListWidget>(f.superpose<FeuilleBas>("FeuilleChangerSuccursale"), "listeSuccursales"), "Parking Nord");
    // The dashboard that the switch opens may already have routed on to the sector's home.
    ASSERT_TRUE(attendreQue([&] { return f.route() == "Dashboard" || f.route() == "DashboardParkingScreen"; }));
    // Checked as soon as either route is seen: the session must already carry the new branch and
    // sector by then, since the final route depends on the sector.
    EXPECT_EQ(prefs().texte("idsuc"), parking);
    EXPECT_EQ(prefs().texte("secteur"), "PARKING");
    ASSERT_TRUE(attendreQue([&] { return f.route() == "DashboardParkingScreen"; }));
}
}
}
