// The debt actions of a customer's card: which buttons a card offers, the adjustment sheet's
// reading of the new debt, and the adjustment itself locally and through the server (the same
// totals both ways), followed by the payment voucher.
#include "clients/client_ajustement.h"
#include "clients/gestion_clients.h"
#include "clients/gestion_clients_state.h"
#include "marchand_de_test.h"
#include "scripts_sync.h"
#include "services/database_service.h"
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace zolt::test {
namespace test_gestion_dette {

class DetteTest : public AvecMarchand {
protected:
    void SetUp() override
    {
        AvecMarchand::SetUp();
        serveur().garderRequetes(100);
    }
};

TEST_F(DetteTest, BoutonsSelonLEtatLeRoleEtLesFacturesACredit)
{
    struct Cas {
        const char* role;
        const char* statut;
        double montant, paye;
        bool avecFactures;
        QStringList attendus;
    };
    const Cas cas[] = {
        {"Admin", "encours", 100, 100, false, {"Clôturer", "Ajuster"}},
        {"User", "encours", 100, 100, false, {"Clôturer"}},
        {"Admin", "encours", 100, 40, true, {"Clôturer", "Payer"}},
        {"Admin", "encours", 100, 40, false, {"Clôturer", "Payer", "Ajuster"}},
        {"Admin", "clos", 100, 40, false, {"Payer"}},
        {"Admin", "clos", 100, 100, false, {}},
    };
    for (const auto& c : cas) {
        GestionClientsState etat;
        etat.reglages.role = c.role;
        if (c.avecFactures) etat.clientsCredit.insert("Mbuyi");
        const QVariantMap client{{"client", "Mbuyi"}, {"status_commande", c.statut}, {"montant", c.montant}, {"montant_paye", c.paye}};
        EXPECT_EQ(etat._boutonsDette(client), c.attendus) << c.role << " " << c.statut << " " << c.montant - c.paye;
    }
}

TEST_F(DetteTest, LaNouvelleDetteSeLitAvecUneVirgulePasAvecDesBlancs)
{
    struct Cas { const char* texte; double attendu; };
    const Cas cas[] = {{"1250,50", 1250.5}, {" 300.25 ", 300.25}, {"0", 0}, {"1 250,50", -1}, {"abc", -1}, {"", -1}};
    for (const auto& c : cas) EXPECT_DOUBLE_EQ(ClientAjustement::lireMontant(c.texte), c.attendu) << c.texte;

    Fenetre f;
    auto* feuille = new ClientAjustement(f.fenetre.get(), "Mbuyi", 1500);
    feuille->ouvrir();
    QSignalSpy confirme(feuille, &ClientAjustement::confirme);
    EXPECT_EQ(feuille->champ()->text(), "1500.00");
    saisir(feuille, "nouvelleDette", "-5");
    cliquer(feuille, "enregistrer");
    EXPECT_TRUE(f.aAffiche("Montant invalide."));
    EXPECT_EQ(dialogue<QDialog>("confirmerAjustement"), nullptr);

    saisir(feuille, "nouvelleDette", "1250,50");
    cliquer(feuille, "enregistrer");
    QDialog* d = nullptr;
    ASSERT_TRUE(attendreQue([&] { return (d = dialogue<QDialog>("confirmerAjustement")) != nullptr; }, 5000));
    EXPECT_EQ(trouver<QLabel>(d, "question")->text(), QString::fromUtf8("Ramener la dette de 1\u202f500,00 à 1\u202f250,50 pour Mbuyi ?"));
    cliquer(d, "oui");
    ASSERT_TRUE(attendreQue([&] { return confirme.size() == 1; }, 5000));
    EXPECT_DOUBLE_EQ(confirme.first().first().toDouble(), 1250.5);
}

TEST_F(DetteTest, LAjustementDonneLesMemesTotauxEnLocalEtEnLigne)
{
    struct Cas { double nouvelle; double montant; const char* statut; };
    const Cas cas[] = {{1250.5, 1450.5, "encours"}, {0, 200, "clos"}};
    for (const auto& c : cas) {
        // Locally: the customer row.
        const qint64 id = bdd().insert("clients", {{"client", "Mbuyi"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"iu", "CMBUYI"},
                                                   {"montant", 900.0}, {"montant_paye", "200"}, {"montant_restant", 700.0}, {"etat", "ok"},
                                                   {"status_commande", "encours"}});
        GestionClientsState local;
        local._loadPrefs();
        QSignalSpy bon(&local, &GestionClientsState::bonDePaiement);
        const QVariantMap client = bdd().rawQuery("SELECT * FROM clients WHERE id = ?", {id}).first();
        EXPECT_TRUE(attendre(local._adjustClient(client, c.nouvelle)));
        const auto l = bdd().rawQuery("SELECT * FROM clients WHERE id = ?", {id}).first();
        EXPECT_DOUBLE_EQ(l.value("montant").toDouble(), c.montant);
        EXPECT_DOUBLE_EQ(l.value("montant_restant").toDouble(), c.nouvelle);
        EXPECT_EQ(l.value("status_commande").toString(), c.statut);
        EXPECT_EQ(l.value("etat").toString(), "no");
        ASSERT_EQ(bon.size(), 1);
        EXPECT_EQ(bon.first().value(0).toString(), "Mbuyi");
        EXPECT_DOUBLE_EQ(bon.first().value(1).toDouble(), c.montant);
        EXPECT_DOUBLE_EQ(bon.first().value(2).toDouble(), 200);
        EXPECT_DOUBLE_EQ(bon.first().value(3).toDouble(), c.nouvelle);
        bdd().execute("DELETE FROM clients");

        // Online: the server's row, the same totals.
        prefs().setString("internet_only", "oui");
        demo::stockerLignes(serveur(), "clients", idm,
                            {QJsonObject{{"client", "Mbuyi"}, {"iu", "CENLIGNE"}, {"id_suc", idsuc}, {"status", "0"}, {"montant", 900.0},
                                         {"montant_paye", 200.0}, {"montant_restant", 700.0}}});
        GestionClientsState enLigne;
        enLigne._loadPrefs();
        attendre(enLigne._fetchClients());
        // The local row's background upload may have reached the server too: take the server's own.
        const auto parCle = [](const auto& lignes) {
            for (const auto& l : lignes)
                if (l.value("iu") == "CENLIGNE") return l;
            return std::decay_t<decltype(lignes.first())>();
        };
        const QVariantMap duServeur = parCle(enLigne.clients);
        ASSERT_FALSE(duServeur.isEmpty());
        EXPECT_TRUE(attendre(enLigne._adjustClient(duServeur, c.nouvelle)));
        const auto q = serveur().requetesVers("/zolt/mob/api_clients.php").last();
        EXPECT_EQ(q.champ("montant"), GestionClientsState::reelCourt(c.montant));
        const QJsonObject o = parCle(demo::lignesStockees(serveur(), "clients", idm));
        EXPECT_DOUBLE_EQ(o.value("montant").toDouble(), c.montant);
        EXPECT_DOUBLE_EQ(o.value("montant_restant").toDouble(), c.nouvelle);
        EXPECT_EQ(o.value("status_commande").toString(), c.statut);
        prefs().setString("internet_only", "non");
    }
    EXPECT_EQ(GestionClientsState::reelCourt(1500), "1500.0");
    EXPECT_EQ(GestionClientsState::reelCourt(1250.5), "1250.5");
}

TEST_F(DetteTest, UnRefusDuServeurNAjusteRienNiNImprime)
{
    prefs().setString("internet_only", "oui");
    serveur().forcer("/zolt/mob/api_clients.php", demo::Reponse::erreur("Client verrouillé"));
    GestionClientsState etat;
    etat._loadPrefs();
    QSignalSpy bon(&etat, &GestionClientsState::bonDePaiement);
    QStringList messages;
    QObject::connect(&etat, &GestionClientsState::message, [&](const QString& t, const QColor&, auto) { messages << t; });
    EXPECT_FALSE(attendre(etat._adjustClient({{"id", 3}, {"client", "Mbuyi"}, {"montant_paye", 0.0}}, 10)));
    EXPECT_EQ(messages, QStringList({"Erreur ajustement: Exception: Client verrouillé"}));
    EXPECT_EQ(bon.size(), 0);
}
}
}
