// The parents' dashboard: school groups, the fees per currency and year, and sign-out.
#include "comptes/logout_service.h"
#include "ecole/parent_dashboard.h"
#include "outils_parents.h"
#include <QComboBox>
#include <QJsonArray>
#include <QListWidget>
#include <QMenu>
#include <QToolButton>

namespace zolt::test {
namespace {

class TableauParent : public EspaceParent {
protected:
    // The dashboard of the signed-in parent, loaded.
    ParentDashboard* ouvrir(Fenetre& f)
    {
        auto* t = new ParentDashboard(telParent);
        f.nav->push(t);
        attendreQue([&] { return !t->loading() && !t->loadingSitu(); }, 30000);
        // A widget a redraw adds to a shown layout is shown by a queued call: let it run.
        QCoreApplication::processEvents();
        return t;
    }

    // The situation lines the server answers, whatever the school and year asked.
    void situation(const QJsonArray& data, const QJsonValue& annees, const QJsonValue& annee)
    {
        serveur().routeAction("/zolt/mob/api_parent_mobile.php", "get_situation_globale", [=](const demo::Requete&, demo::ServeurDemo&) {
            QJsonObject o{{"status", "success"}, {"data", data}};
            if (!annees.isUndefined()) o.insert("annees", annees);
            if (!annee.isUndefined()) o.insert("annee", annee);
            return demo::Reponse::json(o);
        });
    }

    static QStringList textesDe(QWidget* w, const QString& nom)
    {
        QStringList t;
        for (auto* l : w->findChildren<QLabel*>(nom)) t << l->text();
        return t;
    }
};

TEST_F(TableauParent, LesLignesSeRegroupentParDeviseEtLeSoldeSeDeduit)
{
    struct Cas {
        const char* nom;
        QVariantMap ligne;
        double solde;
        bool regle;
    };
    const std::vector<Cas> cas = {
        {"payé sans solde", {{"du", 100}, {"paye", 100}}, 0, true},
        {"solde minuscule", {{"du", 100}, {"paye", 0}, {"solde", 0.00005}}, 0.00005, true},
        {"solde d'un centime", {{"du", 100}, {"paye", 100}, {"solde", 0.01}}, 0.01, false},
        {"montants absents", {}, 0, true},
        {"solde nul explicite", {{"du", 100}, {"paye", 20}, {"solde", QVariant()}}, 80, false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_DOUBLE_EQ(soldeLigne(c.ligne), c.solde);
        EXPECT_EQ(ligneReglee(c.ligne), c.regle);
    }
    const QList<CarteDevise> cartes = parDevise({{{"devise", "USD"}, {"du", 10}, {"paye", 4}},
                                                 {{"devise", "FC"}, {"du", 1000}, {"paye", 1000}},
                                                 {{"devise", "USD"}, {"du", 5.5}, {"paye", 5}}});
    ASSERT_EQ(cartes.size(), 2);
    EXPECT_EQ(cartes[0].devise, "USD");
    EXPECT_EQ(cartes[0].lignes.size(), 2);
    EXPECT_DOUBLE_EQ(cartes[0].du(), 15.5);
    EXPECT_DOUBLE_EQ(cartes[0].paye(), 9);
    EXPECT_EQ(cartes[1].devise, "FC");
}

TEST_F(TableauParent, LesCartesDeDeviseMontrentRegleResteEtLeTotalDesSommes)
{
    semerApprenant("M77", "000000000001", "Kabila", {{"tel_tutaire", telParent}});
    connecter(telParent);
    situation(QJsonArray{QJsonObject{{"devise", "USD"}, {"libelle", "Minerval"}, {"du", 100}, {"paye", 100}},
                         QJsonObject{{"devise", "FC"}, {"du", 1500.5}, {"paye", 500}},
                         QJsonObject{{"devise", "USD"}, {"libelle", "Tenue"}, {"du", 40}, {"paye", 10}, {"solde", 25}}},
              QJsonArray{"2025-2026", "2024-2025"}, "2023-2024");
    Fenetre f(1366, 800);
    ParentDashboard* t = ouvrir(f);
    ASSERT_TRUE(t->message().isEmpty()) << t->message().toStdString();
    const auto cartes = t->findChildren<QFrame*>("carteDevise");
    ASSERT_EQ(cartes.size(), 2);
    EXPECT_EQ(cartes[0]->property("devise").toString(), "USD");
    EXPECT_EQ(cartes[1]->property("devise").toString(), "FC");
    EXPECT_EQ(textesDe(cartes[0], "totalPaye"), QStringList{"Payé 110.00 USD"});
    EXPECT_EQ(textesDe(cartes[0], "etatLigne"), (QStringList{"Réglé", "Reste"}));
    EXPECT_EQ(textesDe(cartes[0], "statSolde"), (QStringList{"0.00 USD", "25.00 USD"}));
    // The footer's remainder comes from the sums (140 − 110), not from the lines' balances.
    EXPECT_EQ(textesDe(cartes[0], "piedDevise"), QStringList{"Total — Dû 140.00 · Payé 110.00 · Reste 30.00 USD"});
    // One line: no footer; a missing label reads "Frais"; no thousands grouping.
    EXPECT_TRUE(textesDe(cartes[1], "piedDevise").isEmpty());
    EXPECT_EQ(textesDe(cartes[1], "libelleLigne"), QStringList{"Frais"});
    EXPECT_EQ(textesDe(cartes[1], "statDû"), QStringList{"1500.50 FC"});
    // A year that the list lacks goes in front and is the one shown.
    auto* annees = trouver<QComboBox>(t, "anneeSituation");
    ASSERT_EQ(annees->count(), 3);
    EXPECT_EQ(annees->itemText(0), "2023-2024");
    EXPECT_EQ(annees->currentText(), "2023-2024");
    const auto demandes = appels("get_situation_globale");
    ASSERT_EQ(demandes.size(), 1);
    EXPECT_EQ(demandes[0].champ("annee"), "");
    EXPECT_EQ(demandes[0].champ("idm"), "M77");
    EXPECT_EQ(demandes[0].champ("token"), attendre(ParentApi::jeton()));
    // Choosing another year asks for it; choosing the same one asks nothing.
    t->choisirAnnee("2024-2025");
    ASSERT_TRUE(attendreQue([&] { return appels("get_situation_globale").size() == 2 && !t->loadingSitu(); }));
    EXPECT_EQ(appels("get_situation_globale")[1].champ("annee"), "2024-2025");
    t->choisirAnnee(t->annee());
    patienter(100);
    EXPECT_EQ(appels("get_situation_globale").size(), 2);
}

TEST_F(TableauParent, DeuxEcolesSeChoisissentEtLaSituationSuitLEcole)
{
    semerApprenant("M77", "000000000001", "Kabila", {{"tel_tutaire", telParent}});
    semerApprenant("M88", "000000000009", "Tshala", {{"tel_mere", telParent}, {"tot_frais", 50}});
    semerApprenant("M88", "000000000010", "Mbuyi", {{"tel_pere", telParent}});
    semerLigne("anneescolaire", "M88", {{"iu", "A1"}, {"code", "A1"}, {"nom", "2025-2026"}, {"idm", "M88"}, {"id_suc", "S1"}, {"status", "0"}});
    semerLigne("ventes", "M88", {{"iu", "V1"}, {"barcode", "000000000009"}, {"id_categorie", "FRSC"}, {"operation", "2025-2026"}, {"tot_pv", 20},
                                 {"idm", "M88"}, {"id_suc", "S1"}, {"status", "0"}});
    connecter(telParent);
    Fenetre f(1366, 800);
    ParentDashboard* t = ouvrir(f);
    EXPECT_EQ(t->idsEcoles(), (QStringList{"M77", "M88"}));
    EXPECT_EQ(t->idm(), "M77");
    EXPECT_TRUE(trouver<QToolButton>(t, "Changer d'école")->isVisible());
    EXPECT_EQ(trouver<QLabel>(t, "titreEcran")->text(), "École M77");
    EXPECT_EQ(trouver<QLabel>(t, "enteteEnfants")->text(), "Mes enfants (1)");
    EXPECT_TRUE(trouver<QLabel>(t, "aucunFrais")->isVisible());

    trouver<QToolButton>(t, "Changer d'école")->click();
    auto* liste = f.superpose<QWidget>("choixEcole") ? f.superpose<QWidget>("choixEcole")->findChild<QListWidget*>("listeEcoles") : nullptr;
    ASSERT_NE(liste, nullptr);
    ASSERT_EQ(liste->count(), 2);
    EXPECT_EQ(liste->item(1)->text(), "École M88\n2 enfant(s)");
    toucherLigne(liste, "École M88");
    EXPECT_EQ(t->idm(), "M88");
    EXPECT_EQ(trouver<QLabel>(t, "titreEcran")->text(), "École M88");
    EXPECT_EQ(trouver<QLabel>(t, "enteteEnfants")->text(), "Mes enfants (2)");
    ASSERT_TRUE(attendreQue([&] { return !t->loadingSitu() && !t->situation().isEmpty(); }));
    EXPECT_EQ(appels("get_situation_globale").last().champ("annee"), "");
    EXPECT_EQ(appels("get_situation_globale").last().champ("idm"), "M88");
    EXPECT_EQ(t->annee(), "2025-2026");
    EXPECT_EQ(textesDe(t, "totalPaye"), QStringList{"Payé 20.00 USD"});

    // After a reload in which the current school is gone, the first school becomes current.
    demo::stockerLignes(serveur(), "apprenants", "M88",
                        {QJsonObject{{"iu", "M88000000000009"}, {"code", "000000000009"}, {"idm", "M88"}, {"id_suc", "S1"}, {"status", "1"}},
                         QJsonObject{{"iu", "M88000000000010"}, {"code", "000000000010"}, {"idm", "M88"}, {"id_suc", "S1"}, {"status", "1"}}});
    attendre(t->_load());
    EXPECT_EQ(t->idm(), "M77");
    EXPECT_FALSE(trouver<QToolButton>(t, "Changer d'école")->isVisible());
}

TEST_F(TableauParent, UnRechargementRefuseOuImpossibleGardeLeMenu)
{
    struct Cas {
        const char* nom;
        std::optional<demo::Reponse> forcee;
        QString attendu;
    };
    const std::vector<Cas> cas = {
        {"aucun enfant", std::nullopt, "Aucun enfant lié à ce numéro."},
        {"refus sans message", demo::Reponse::json({{"status", "error"}}), "Erreur."},
        {"refus avec message", demo::Reponse::erreur("Compte suspendu."), "Compte suspendu."},
        {"coupure", demo::Reponse::coupure(), "Connexion impossible. Vérifiez votre accès Internet."},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.forcee) serveur().forcer("/zolt/mob/api_parent_mobile.php", *c.forcee);
        Fenetre f(1366, 800);
        ParentDashboard* t = ouvrir(f);
        EXPECT_EQ(t->message(), c.attendu);
        EXPECT_EQ(trouver<QLabel>(t, "messageTableau")->text(), c.attendu);
        EXPECT_TRUE(trouver<QLabel>(t, "messageTableau")->isVisible());
        EXPECT_TRUE(aEntreeMenu(t, "Menu", "Deconnexion"));
        EXPECT_TRUE(appels("get_situation_globale").isEmpty());
        serveur().nePlusForcer("/zolt/mob/api_parent_mobile.php");
    }
}

TEST_F(TableauParent, LaDeconnexionOublieLeParentGardeLesReglagesDeLAppareilEtOuvreLaConnexion)
{
    semerApprenant("M77", "000000000001", "Kabila", {{"tel_tutaire", telParent}});
    connecter(telParent);
    prefs().setString("fcm_token", "jeton-push");
    prefs().setString("auto_sync_active", "oui");
    prefs().setString("reseau_local", "serveur");
    prefs().setString("email", "");
    prefs().setString("idm", "M77");
    Fenetre f(1366, 800);
    f.nav->push(new QWidget);
    ParentDashboard* t = ouvrir(f);
    // The network is gone by now: sign-out still completes.
    serveur().forcer("/zolt/mob/api_push.php", demo::Reponse::coupure());
    entreeMenu(t, "Menu", "Deconnexion");
    ASSERT_TRUE(attendreQue([&] { return f.route() == "LoginPageWindows"; }, 15000));
    EXPECT_EQ(f.nav->profondeur(), 1);
    EXPECT_FALSE(prefs().contient("parent_tel"));
    EXPECT_FALSE(prefs().contient("idm"));
    EXPECT_FALSE(prefs().contient("fcm_token"));
    EXPECT_EQ(prefs().texte("auto_sync_active"), "oui");
    EXPECT_EQ(prefs().texte("reseau_local"), "serveur");
    EXPECT_TRUE(attendre(ParentApi::jeton()).isEmpty());
    EXPECT_TRUE(attendre(ParentApi::connexionEnregistree()).isEmpty());
    bool oubliDemande = false;
    for (const auto& q : serveur().requetesVers("/zolt/mob/api_push.php"))
        oubliDemande = oubliDemande || (q.champ("action") == "delete_token" && q.champ("token") == "jeton-push");
    EXPECT_TRUE(oubliDemande);
}
}
}
