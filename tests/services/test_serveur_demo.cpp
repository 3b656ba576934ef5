// The demo server itself: what it keeps of the requests, and connections left half-sent.
#include "fixture.h"
#include "services/api_http.h"
#include <QTcpSocket>

using namespace zolt;

namespace {
// Runs a second server beside the fixture's, so that the request limit, idle delay and forced
// answer set here leave the shared one alone.
class ServeurDemoTest : public test::ZoltTest {
protected:
    void SetUp() override
    {
        ZoltTest::SetUp();
        ASSERT_TRUE(autre.demarrer(0, dossier() + "/autre"));
    }
    // Waits for each answer before returning, so requests arrive one at a time and numeros() can
    // be compared in order.
    void demander(int n) { attendre(ApiHttp::instance().get(autre.url() + "/zolt/mob/ping.php?n=" + QString::number(n))); }
    QStringList numeros() const
    {
        QStringList r;
        for (const auto& q : autre.requetes()) r << q.champ("n");
        return r;
    }
    demo::ServeurDemo autre;
};
}

TEST_F(ServeurDemoTest, RequestsAreKeptOnlyWhileAskedAndOnlyTheLastOnes)
{
    demander(1);
    EXPECT_TRUE(autre.requetes().isEmpty());   // a running server grows nothing by default

    autre.garderRequetes(3);
    for (int n = 2; n <= 6; ++n) demander(n);
    EXPECT_EQ(numeros(), QStringList({"4", "5", "6"}));
    // Lowering the limit drops the oldest kept requests at once, without waiting for a new one.
    autre.garderRequetes(2);
    EXPECT_EQ(numeros(), QStringList({"5", "6"}));
    autre.garderRequetes(0);
    demander(7);
    EXPECT_TRUE(autre.requetes().isEmpty());
}

TEST_F(ServeurDemoTest, AConnectionThatFallsSilentBeforeItsRequestIsWholeIsClosed)
{
    autre.setDelaiInactivite(200);
    autre.garderRequetes(10);
    struct Cas {
        const char* nom;
        QByteArray envoi;
    };
    // The last case announces 100 bytes of body and sends 7, so its request never becomes whole.
    for (const Cas& c : {Cas{"rien", {}}, Cas{"tête coupée", "POST /zolt/mob/signin.php HTTP/1.1\r\nContent-"},
                         Cas{"corps coupé", "POST /zolt/mob/signin.php HTTP/1.1\r\nContent-Length: 100\r\n\r\nemail=a"}}) {
        SCOPED_TRACE(c.nom);
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, autre.port());
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write(c.envoi);
        // The client never disconnects itself, so reaching this state shows that the server closed
        // the connection.
        EXPECT_TRUE(attendreQue([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 5000));
    }
    EXPECT_TRUE(autre.requetes().isEmpty());

    // A whole request whose answer comes later than the idle delay still gets it.
    demo::Reponse lente = demo::Reponse::json({{"status", "ok"}});
    // 600 ms is three times the idle delay of 200 ms set above.
    lente.delaiMs = 600;
    autre.forcer("/zolt/mob/ping.php", lente);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, autre.port());
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write("GET /zolt/mob/ping.php HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray recu;
    EXPECT_TRUE(attendreQue([&] {
        // The answer may come in several pieces, so they are gathered until the body shows.
        recu += client.readAll();
        return recu.contains("\"ok\"");
    }, 5000));
    EXPECT_TRUE(recu.startsWith("HTTP/1.1 200"));
}
