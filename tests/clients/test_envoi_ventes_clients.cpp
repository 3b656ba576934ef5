// The customers screen's upload of the waiting sales (after a subscription payment), two at once
// and beside a background pass, in either order: each waiting sale reaches the server once, by
// whichever road read it first, and none is left waiting.
#include "clients/gestion_clients_state.h"
#include "marchand_de_test.h"
#include "services/auto_sync_service.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <optional>

namespace zolt::test {
namespace {

class EnvoiVentesClients : public AvecMarchand {
protected:
    void SetUp() override
    {
        AvecMarchand::SetUp();
        serveur().garderRequetes(2000);
    }
    void vente(const QString& iu)
    {
        bdd().insert("ventes", {{"facture", "F" + iu}, {"client", "Mbuyi"}, {"produit", "Abonnement"}, {"qte", 1}, {"pv", 10.0}, {"tot_pv", 10.0},
                                {"devise", "USD"}, {"idm", idm}, {"id_suc", idsuc}, {"status", "0"}, {"iu", iu}, {"date_operation", "2026-12-18"}});
    }
    int enAttente() { return bdd().db().scalaire("SELECT COUNT(*) FROM ventes WHERE etat = 'no'").toInt(); }
    // The sales the requests since the `depuis`-th carried, by the screen's script or the pass.
    int recues(qsizetype depuis)
    {
        int n = 0;
        const QList<demo::Requete>& r = serveur().requetes();
        for (qsizetype i = depuis; i < r.size(); ++i) {
            const demo::Requete& q = r.at(i);
            if (q.chemin == QLatin1String(GestionClientsState::scriptSyncVentes))
                n += int(QJsonDocument::fromJson(q.champ("ventes").toUtf8()).array().size());
            else if (q.chemin == QLatin1String("/zolt/mob/api_auto_sync.php") && q.champ("action") == QLatin1String("sync_ventes"))
                n += int(QJsonDocument::fromJson(q.champ("data").toUtf8()).array().size());
        }
        return n;
    }
    void calme() { EXPECT_TRUE(attendreQue([] { return !AutoSyncService::instance().passeEnCours(); })); }
};

TEST_F(EnvoiVentesClients, DeuxEnvoisOuUnEnvoiAuxCotesDeLaPasseEnvoientChaqueVenteUneFois)
{
    // The pass alone sends the sales: beside it, each goes by one road or the other.
    vente("A1");
    qsizetype avant = serveur().requetes().size();
    attendre(AutoSyncService::instance().syncNow(true, true));
    calme();
    ASSERT_EQ(recues(avant), 1) << "the background pass sends the sales";
    ASSERT_EQ(enAttente(), 0);

    for (const char* iu : {"K1", "K2", "K3"}) vente(QString::fromLatin1(iu));
    avant = serveur().requetes().size();
    {
        QCoro::Task<> premier = GestionClientsState::_syncVentesBackground();
        QCoro::Task<> second = GestionClientsState::_syncVentesBackground();
        attendre(std::move(premier));
        attendre(std::move(second));
    }
    EXPECT_EQ(recues(avant), 3) << "two uploads at once";
    EXPECT_EQ(enAttente(), 0);

    for (const bool passeDAbord : {false, true}) {
        SCOPED_TRACE(passeDAbord ? "la passe puis l'envoi" : "l'envoi puis la passe");
        const QString p = passeDAbord ? QStringLiteral("P") : QStringLiteral("E");
        for (int i = 1; i <= 3; ++i) vente(p + QString::number(i));
        ASSERT_EQ(enAttente(), 3);
        avant = serveur().requetes().size();
        std::optional<QCoro::Task<>> passe;
        if (passeDAbord) passe.emplace(AutoSyncService::instance().syncNow(true, true));
        QCoro::Task<> envoi = GestionClientsState::_syncVentesBackground();
        if (!passeDAbord) passe.emplace(AutoSyncService::instance().syncNow(true, true));
        attendre(std::move(envoi));
        attendre(std::move(*passe));
        calme();
        EXPECT_EQ(recues(avant), 3) << "an upload beside a pass";
        EXPECT_EQ(enAttente(), 0);
    }
}
}
}
