// The customer's upload after a save posts the customer only while he waits to go up, and marks
// him sent once the server took him: the background pass does not send him again, and a customer
// received from the server is never posted back over another device's change.
#include "appareils_de_test.h"
#include "clients/gestion_clients_state.h"
#include "marchand_de_test.h"
#include "scripts_sync.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include <QJsonArray>
#include <QJsonDocument>

namespace zolt::test {
namespace {

class EnvoiClientMarque : public AvecMarchand {
protected:
    void SetUp() override
    {
        AvecMarchand::SetUp();
        serveur().garderRequetes(100000);
        GestionClientsState etat;
        etat._ensureClientsTable();
    }
    qint64 client(const QString& cle, const QString& etat)
    {
        return bdd().insert(QStringLiteral("clients"), {{"client", "Client " + cle}, {"tel", "0810000000"}, {"idm", idm}, {"id_suc", idsuc},
                                                        {"status", "0"}, {"iu", cle}, {"etat", etat}});
    }
    QStringList postes(qsizetype depuis)
    {
        return clesPosteesDepuis(serveur(), QStringLiteral("sync_clients.php"), QStringLiteral("clients"), depuis);
    }
    QStringList passe()
    {
        AutoSyncService& sync = AutoSyncService::instance();
        EXPECT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        const qsizetype depuis = serveur().requetes().size();
        attendre(sync.syncNow(true, true));
        EXPECT_TRUE(attendreQue([&] { return !sync.passeEnCours(); }, 120000));
        return clesEnvoyeesDepuis(serveur(), depuis);
    }
    QString etat(const QString& cle) { return bdd().db().scalaire(QStringLiteral("SELECT etat FROM clients WHERE iu = ?"), {cle}).toString(); }
};

TEST_F(EnvoiClientMarque, UnClientEnvoyeNeRepartPasAvecLaPasseEtUnClientRecuNEstPasEnvoye)
{
    passe();
    const qint64 ici = client(QStringLiteral("CL-ICI"), QStringLiteral("no"));
    client(QStringLiteral("CL-RECU"), QStringLiteral("ok"));
    ASSERT_EQ(etat(QStringLiteral("CL-RECU")), "ok");
    // By his row number, as after a change, and by his key, as after an addition.
    for (const bool parNumero : {true, false}) {
        SCOPED_TRACE(parNumero ? "par numéro" : "par clé");
        if (!parNumero) EXPECT_EQ(bdd().update(QStringLiteral("clients"), {{"tel", "0820000000"}}, QStringLiteral("id = ?"), {ici}), 1);
        ASSERT_EQ(etat(QStringLiteral("CL-ICI")), "no");
        const qsizetype depuis = serveur().requetes().size();
        attendre(parNumero ? GestionClientsState::_syncClientsBackground(ici, QString())
                           : GestionClientsState::_syncClientsBackground(std::nullopt, QStringLiteral("CL-ICI")));
        EXPECT_EQ(postes(depuis), QStringList{QStringLiteral("CL-ICI")});
        EXPECT_EQ(etat(QStringLiteral("CL-ICI")), "ok");
        const QStringList parLaPasse = passe();
        EXPECT_FALSE(parLaPasse.contains(QStringLiteral("CL-ICI"))) << parLaPasse.join(' ').toStdString();
    }
    const qsizetype depuis = serveur().requetes().size();
    attendre(GestionClientsState::_syncClientsBackground(std::nullopt, QStringLiteral("CL-RECU")));
    EXPECT_EQ(postes(depuis), QStringList());
    EXPECT_FALSE(passe().contains(QStringLiteral("CL-RECU")));
    EXPECT_FALSE(demo::ligneStockee(serveur(), QStringLiteral("clients"), idm, QStringLiteral("CL-RECU")).has_value());
}
}
}
