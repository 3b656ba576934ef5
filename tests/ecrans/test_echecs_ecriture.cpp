// A write the database refuses, on screens of several areas: the user reads what was not saved
// and what to do, in French, never SQLite's text nor the statement it ran, and nothing is written.
#include "clients/formule.h"
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "clients/client_formulaire.h"
#include "components/feuille_bas.h"
#include "marchand_de_test.h"
#include "navigateur_de_test.h"
#include "proforma/historique_bon.h"
#include "services/database_service.h"
#include "tresorerie/gestion_compte.h"
#include <QDialog>
#include <QListView>
#include <functional>

namespace zolt::test {
namespace test_echecs_ecriture {

class EchecsEcriture : public AvecMarchand {
protected:
    void TearDown() override
    {
        bdd().db().exec("PRAGMA query_only = 0");
        supprimerDialoguesOuverts();
        AvecMarchand::TearDown();
    }
    int lignes(const char* table) { return bdd().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))).toInt(); }
};

struct Cas {
    const char* nom;
    const char* table;   // where the write would have gone
    std::function<QWidget*(Fenetre&)> ouvrir;
    std::function<void(Fenetre&, QWidget*)> ecrire;
    QString quoi;
};

TEST_F(EchecsEcriture, UneEcritureRefuseeDitEnFrancaisCeQuiNAPasEteEnregistre)
{
    bdd().insert("bons_commandes", {{"produit", "Ciment"}, {"qte", 3}, {"pa", 12.5}, {"status", "0"}, {"num", "20261201100000"},
                                    {"fournisseur", "Lukala"}, {"idm", idm}, {"id_suc", idsuc}, {"date_operation", "2026-12-01"},
                                    {"iu", "B1"}, {"etat", "ok"}});
    const QList<Cas> cas = {
        {"formule", "formules",
         [](Fenetre& f) -> QWidget* {
             auto* e = new FormuleScreen;
             f.nav->push(e);
             EXPECT_TRUE(attendreQue([e] { return e->charge(); }));
             return e;
         },
         [](Fenetre& f, QWidget* e) {
             cliquer(e, "ajouter");
             FeuilleBas* s = nullptr;
             ASSERT_TRUE(attendreQue([&] { return (s = f.superpose<FeuilleBas>("feuilleAjoutFormule")) != nullptr; }));
             saisir(s, "champDescription", "Abonnement Or");
             saisir(s, "champPrix", "25");
             cliquer(s, "validerFormulaire");
         },
         "La formule n'a pas été enregistrée."},
        {"client", "clients",
         [](Fenetre& f) -> QWidget* {
             auto* e = new GestionClients;
             f.nav->push(e);
             EXPECT_TRUE(attendreQue([e] { return !e->etat().loading; }));
             return e;
         },
         [](Fenetre&, QWidget* w) {
             auto* e = static_cast<GestionClients*>(w);
             cliquer(e, "ajouterClient");
             ASSERT_NE(e->formulaire(), nullptr);
             saisir(e->formulaire(), "nomClient", "Lukaku");
             cliquer(e->formulaire(), "enregistrer");
         },
         "Le client n'a pas été enregistré."},
        {"compte de trésorerie", "compte_tresorerie",
         [](Fenetre& f) -> QWidget* {
             auto* e = new GestionCompteScreen;
             f.nav->push(e);
             EXPECT_TRUE(attendreQue([e] { return e->ouvert() && !e->chargement(); }));
             return e;
         },
         [](Fenetre&, QWidget* w) {
             static_cast<GestionCompteScreen*>(w)->ajouterParDialogue();
             QDialog* d = nullptr;
             ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("dialogueNouveauCompte")) != nullptr; }));
             saisir(d, "nomCompte", "Wave");
             cliquer(d, "Enregistrer");
         },
         "Le compte n'a pas été créé."},
        // A deletion that used to fail without a word.
        {"bon de commande supprimé", "bons_commandes",
         [](Fenetre& f) -> QWidget* {
             auto* h = new HistoriqueBonScreen;
             f.nav->push(h);
             EXPECT_TRUE(attendreQue([h] { return h->modele()->toutes().size() == 1; }));
             return h;
         },
         [](Fenetre&, QWidget* w) {
             auto* h = static_cast<HistoriqueBonScreen*>(w);
             h->vue()->setCurrentIndex(h->modele()->index(0, 0));
             cliquer(h, "supprimer");
         },
         "Le bon de commande n'a pas été supprimé."},
    };
    const QString lectureSeule = QStringLiteral(" Le fichier des données est en lecture seule : vérifiez ses droits d'écriture, puis réessayez.");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Fenetre f(1366, 800);
        QWidget* e = c.ouvrir(f);
        const int avant = lignes(c.table);
        const QString modifiees = bdd().db().scalaire("SELECT group_concat(etat || status) FROM bons_commandes").toString();
        bdd().db().exec("PRAGMA query_only = 1");
        c.ecrire(f, e);
        EXPECT_TRUE(attendreQue([&] { return f.aAffiche(c.quoi + lectureSeule); })) << f.messages().join(" | ").toStdString();
        bdd().db().exec("PRAGMA query_only = 0");
        for (const QString& m : f.messages())
            for (const char* anglais : {"readonly", "attempt", "INSERT", "UPDATE", "DELETE", "database"})
                EXPECT_FALSE(m.contains(QLatin1String(anglais), Qt::CaseInsensitive)) << m.toStdString();
        EXPECT_EQ(lignes(c.table), avant);
        EXPECT_EQ(bdd().db().scalaire("SELECT group_concat(etat || status) FROM bons_commandes").toString(), modifiees);
        supprimerDialoguesOuverts();
    }
}
}
}
