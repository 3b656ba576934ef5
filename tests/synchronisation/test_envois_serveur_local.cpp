// The outbox of a client device: what the serving device must hear waits in this device's
// database until the serving device has answered it. Against the real local-network server on
// loopback: which answers keep a request and which settle it, and when it leaves again by itself.
#include "serveur_local_de_test.h"
#include "outils_sync.h"
#include "outils_impression.h"
#include "plateforme/canaux.h"
#include "plateforme/secrets.h"
#include "services/ecriture_en_fond.h"
#include "synchronisation/envois_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QTcpServer>
#include <QTcpSocket>

using namespace zolt;
using namespace zolt::test;

namespace {

class BoiteEnvois : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        port = lancerServeurLocal();
        cle = *attendre(Secrets::lire(ServeurLocal::cleSecrete));
        adresse = QStringLiteral("http://127.0.0.1:%1").arg(port);
        prefs().setString("server_url", adresse);
        savon = bdd().insert("produits", {{"produit", "Savon"}, {"barcode", "111"}, {"qte", 10}, {"pa", 1}, {"pv", 2}, {"idm", "M1"},
                                          {"id_suc", "S1"}, {"status", 0}, {"nature", "Produit"}});
    }
    void TearDown() override
    {
        EnvoisServeurLocal::instance().reinitialiser();
        ServeurLocal::instance().stopServer();
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        SyncTest::TearDown();
    }
    int reportsInitiaux() { return bdd().db().scalaire("SELECT COUNT(*) FROM entre_sorties WHERE barcode = '111' AND operation = 'Report initial'").toInt(); }
    quint16 port = 0;
    QString cle, adresse;
    qint64 savon = 0;
};

// A serving device of an older release, busy with a long write of its own: it answers every
// request 503 with when to send it again, on the port of the real one (stopped meanwhile).
struct AncienServeurOccupe {
    QTcpServer serveur;
    explicit AncienServeurOccupe(quint16 port)
    {
        ServeurLocal::instance().stopServer();
        EXPECT_TRUE(serveur.listen(QHostAddress::LocalHost, port));
        QObject::connect(&serveur, &QTcpServer::newConnection, &serveur, [this] {
            while (QTcpSocket* s = serveur.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    if (!s->readAll().contains("\r\n\r\n")) return;
                    s->write("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
                             "Connection: close\r\n\r\n");
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
};

struct CasReponse {
    const char* nom;
    QString chemin;          // %1: the product's row
    bool cleFausse;
    bool serveurArrete;
    bool occupe;   // an older serving device busy with a long write
    bool reste;                        // the request stays queued
    ReponseServeurLocal::Etat etat;    // as the outbox read the answer
};
}

TEST_F(BoiteEnvois, ARequestStaysOnNoAnswerARefusedKeyOrABusyServerAndAnyOtherAnswerSettlesIt)
{
    const CasReponse cas[] = {
        {"fait", "/actualiserStock/%1/9/9/18", false, false, false, false, ReponseServeurLocal::Etat::Ok},
        {"occupé", "/actualiserStock/%1/9/9/18", false, false, true, true, ReponseServeurLocal::Etat::Occupe},
        {"clé refusée", "/actualiserStock/%1/9/9/18", true, false, false, true, ReponseServeurLocal::Etat::Autre},
        {"pas de réponse", "/actualiserStock/%1/9/9/18", false, true, false, true, ReponseServeurLocal::Etat::Connexion},
        {"route inconnue", "/inconnue/%1", false, false, false, false, ReponseServeurLocal::Etat::Autre},
        {"demande illisible", "/actualiserStock/%1/x/9/18", false, false, false, false, ReponseServeurLocal::Etat::Autre},
    };
    auto& boite = EnvoisServeurLocal::instance();
    for (const CasReponse& c : cas) {
        SCOPED_TRACE(c.nom);
        bdd().db().exec("DELETE FROM entre_sorties");
        if (c.serveurArrete) ServeurLocal::instance().stopServer();
        const qint64 id = EnvoisServeurLocal::mettreEnAttente("GET", c.chemin.arg(savon));
        std::optional<AncienServeurOccupe> tenue;
        if (c.occupe) tenue.emplace(port);
        const EnvoisServeurLocal::Issue issue = attendre(boite.envoyer(adresse, c.cleFausse ? cle + "X" : cle));
        EXPECT_EQ(issue.restants, c.reste ? 1 : 0);
        EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), c.reste ? 1 : 0);
        ASSERT_TRUE(issue.pour(id).has_value());
        EXPECT_EQ(issue.pour(id)->etat, c.etat);
        EXPECT_EQ(issue.arret.has_value(), c.reste);
        // Sent again by itself only while something waits.
        EXPECT_EQ(boite.delaiPlanifieMs() > 0, c.reste);
        EXPECT_EQ(reportsInitiaux(), c.etat == ReponseServeurLocal::Etat::Ok ? 1 : 0);
        boite.reinitialiser();
        if (tenue) {
            tenue.reset();
            attendre(ServeurLocal::instance().startServer("127.0.0.1"));
        }
        if (c.serveurArrete) attendre(ServeurLocal::instance().startServer("127.0.0.1"));
        bdd().db().exec("DELETE FROM envois_reseau");
    }
}

// Busy, the serving device says when to send again; the outbox waits that long, twice as long at
// each failure in a row, and the request leaves by itself once it is free again.
TEST_F(BoiteEnvois, TheTimerHonoursRetryAfterBacksOffAndSendsTheRequestOnceTheServerIsFree)
{
    auto& boite = EnvoisServeurLocal::instance();
    const qint64 id = EnvoisServeurLocal::mettreEnAttente("GET", QStringLiteral("/produits/updateStock/%1/9/9/18").arg(savon));
    std::optional<AncienServeurOccupe> tenue;
    tenue.emplace(port);
    EnvoisServeurLocal::Issue issue = attendre(boite.envoyer(adresse, cle));
    ASSERT_EQ(issue.pour(id)->etat, ReponseServeurLocal::Etat::Occupe);
    EXPECT_EQ(issue.pour(id)->reessayerApresS, 1);
    EXPECT_EQ(boite.delaiPlanifieMs(), 1000);
    issue = attendre(boite.envoyer(adresse, cle));
    EXPECT_EQ(boite.delaiPlanifieMs(), 2000);
    // The serving device away: no answer, still the same line of failures.
    tenue.reset();
    issue = attendre(boite.envoyer(adresse, cle));
    EXPECT_EQ(issue.pour(id)->etat, ReponseServeurLocal::Etat::Connexion);
    EXPECT_EQ(boite.delaiPlanifieMs(), 4000);
    attendre(ServeurLocal::instance().startServer("127.0.0.1"));
    EXPECT_EQ(reportsInitiaux(), 0);
    // Asked to go again (a screen's start): sent by itself, with the key kept on this device.
    boite.relancer();
    ASSERT_TRUE(attendreQue([&] { return EnvoisServeurLocal::nombreEnAttente() == 0 && !boite.envoiEnCours(); }, 15000));
    EXPECT_EQ(reportsInitiaux(), 1);
    EXPECT_EQ(boite.delaiPlanifieMs(), -1);
}
