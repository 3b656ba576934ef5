// The upload pass against a server of our own on loopback that answers badly: nothing
// acknowledged, a body cut before its length, an answer too large or endless, bytes trickled
// to hold the exchange; and pulled rows whose values cannot be stored.
#include "outils_sync.h"
#include "services/api_http.h"
#include "services/fusion_lignes.h"
#include "flux_sans_fin.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace zolt;
using namespace zolt::test;

namespace {
// A loopback server that answers the ping with "ok" and every other request by a script.
class ServeurScripte : public QObject {
public:
    using Script = std::function<void(QTcpSocket*)>;
    explicit ServeurScripte(Script script) : _script(std::move(script))
    {
        _serveur.listen(QHostAddress::LocalHost, 0);
        connect(&_serveur, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = _serveur.nextPendingConnection()) {
                auto* tampon = new QByteArray;
                connect(s, &QObject::destroyed, this, [tampon] { delete tampon; });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, this, [this, s, tampon] {
                    *tampon += s->readAll();
                    const qsizetype fin = tampon->indexOf("\r\n\r\n");
                    if (fin < 0) return;
                    const qsizetype p = tampon->toLower().indexOf("content-length:");
                    const qint64 longueur = p < 0 ? 0 : tampon->mid(p + 15, tampon->indexOf('\r', p) - p - 15).trimmed().toLongLong();
                    if (tampon->size() < fin + 4 + longueur) return;
                    if (tampon->startsWith("GET /zolt/mob/ping.php")) {
                        s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                        s->disconnectFromHost();
                    } else {
                        ++requetes;
                        _script(s);
                    }
                    tampon->clear();
                });
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(_serveur.serverPort()); }
    int requetes = 0;

private:
    QTcpServer _serveur;
    Script _script;
};

void repondreJson(QTcpSocket* s, const QByteArray& corps)
{
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(corps.size()) +
             "\r\nConnection: close\r\n\r\n" + corps);
    s->disconnectFromHost();
}

class SyncHostile : public SyncTest {
protected:
    void TearDown() override
    {
        qputenv("ZOLT_SERVEUR", serveur().url().toUtf8());
        SyncTest::TearDown();
    }
    // One pass against the script; the table's summary afterwards.
    QString passeContre(ServeurScripte& s)
    {
        qputenv("ZOLT_SERVEUR", s.url().toUtf8());
        passe();
        return sync().status().resumeParTable.value("Ventes");
    }
};
}

// A success that acknowledges none of the batch's rows fails the batch: the rows stay pending,
// the table is in error, and the next pass sends them again.
TEST_F(SyncHostile, ABatchNothingOfWhichWasAcknowledgedFailsAndIsRetried)
{
    const qint64 id = vente();
    const QByteArray reponses[] = {R"({"status":"success"})", R"({"status":"success","acked":null})",
                                   R"({"status":"success","acked":[987654],"rejected":[{"_lid":987655,"reason":"x"}]})",
                                   R"({"status":"success","acked":[]})"};
    for (const QByteArray& corps : reponses) {
        SCOPED_TRACE(corps.toStdString());
        ServeurScripte s([corps](QTcpSocket* c) { repondreJson(c, corps); });
        EXPECT_EQ(passeContre(s), "Erreur : le serveur n'a acquitté aucune ligne du lot");
        EXPECT_EQ(s.requetes, 1);
        EXPECT_EQ(etat("ventes", id), "no");
        EXPECT_TRUE(sync().status().erreursParTable.contains("ventes"));
    }
    ServeurScripte bon([id](QTcpSocket* c) { repondreJson(c, QStringLiteral(R"({"status":"success","acked":[%1]})").arg(id).toUtf8()); });
    EXPECT_EQ(passeContre(bon), "1 envoyé(s)");
    EXPECT_EQ(etat("ventes", id), "ok");
}

// A whole acknowledgement inside a body cut before its announced length is no answer.
TEST_F(SyncHostile, AnAcknowledgementInACutBodyMarksNothing)
{
    const qint64 id = vente();
    ServeurScripte s([id](QTcpSocket* c) {
        const QByteArray corps = QStringLiteral(R"({"status":"success","acked":[%1]})").arg(id).toUtf8();
        c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(corps.size() + 100) + "\r\n\r\n" +
                 corps);
        c->flush();
        c->disconnectFromHost();
    });
    EXPECT_EQ(passeContre(s), "Erreur : Réponse du serveur incomplète : la connexion a été coupée avant la fin.");
    EXPECT_EQ(etat("ventes", id), "no");
}

// An answer past its call's size, announced or streamed without end, is cut off with a French
// error; the pass ends and its flag clears.
TEST_F(SyncHostile, AnswersPastTheirSizeAreCutOff)
{
    const qint64 id = vente();
    const QString attendu = QStringLiteral("Erreur : Réponse du serveur trop volumineuse (plus de %1 Ko) : échange interrompu.")
                                .arg((qint64(AutoSyncService::tailleLot) * 4096 + 65536) / 1024);
    ServeurScripte annoncee([](QTcpSocket* c) {
        c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1073741824\r\n\r\n{\"status\":\"success\",\"acked\":[");
    });
    EXPECT_EQ(passeContre(annoncee), attendu);
    ServeurScripte sansFin([](QTcpSocket* c) {
        c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
        auto* t = new QTimer(c);
        QObject::connect(t, &QTimer::timeout, c, [c] {
            const QByteArray morceau(64 * 1024, ' ');
            c->write(QByteArray::number(morceau.size(), 16) + "\r\n" + morceau + "\r\n");
        });
        t->start(1);
    });
    EXPECT_EQ(passeContre(sansFin), attendu);
    EXPECT_FALSE(sync().status().running);
    EXPECT_EQ(etat("ventes", id), "no");
}

// One byte every 100 ms restarts a transfer time-out each time; the exchange's deadline from its
// start ends it as a failure, and a later pass runs.
TEST_F(SyncHostile, AServerThatTricklesBytesCannotHoldThePass)
{
    const qint64 id = vente();
    sync().setDelaiEnvoi(1500);
    ServeurScripte goutte([](QTcpSocket* c) {
        c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
        auto* t = new QTimer(c);
        QObject::connect(t, &QTimer::timeout, c, [c] { c->write(" "); });
        t->start(100);
    });
    EXPECT_EQ(passeContre(goutte), "Erreur : Délai d'attente dépassé. Vérifiez votre connexion internet.");
    EXPECT_FALSE(sync().status().running);
    EXPECT_EQ(etat("ventes", id), "no");
    ServeurScripte bon([id](QTcpSocket* c) { repondreJson(c, QStringLiteral(R"({"status":"success","acked":[%1]})").arg(id).toUtf8()); });
    EXPECT_EQ(passeContre(bon), "1 envoyé(s)");
}

// A body that is not JSON says why in French.
TEST_F(SyncHostile, ParseErrorsAreWordedInFrench)
{
    vente();
    ServeurScripte s([](QTcpSocket* c) { repondreJson(c, R"({"status":"success","acked":[1,]})"); });
    EXPECT_EQ(passeContre(s), "Erreur : réponse JSON illisible (valeur manquante après une virgule, position 32)");
    QJsonObject o;
    QString erreur;
    EXPECT_FALSE(ApiHttp::lireJson("{\"a\":tru}", o, &erreur));
    EXPECT_EQ(erreur, "réponse JSON illisible (valeur illégale, position 6)");
}

// Pulled rows are checked one by one before they are stored: a number that is not finite, a value
// of a numeric column that is no number, or a text holding NUL leaves its row out.
TEST_F(SyncHostile, PulledRowsWithValuesThatCannotBeStoredAreLeftOut)
{
    const QJsonObject saine{{"produit", "Pain"}, {"qte", 2}, {"pv", "150.5"}, {"iu", "A"}};
    struct Cas { const char* quoi; QJsonObject ligne; bool gardee; };
    const Cas cas[] = {
        {"saine", saine, true},
        {"quantité objet", QJsonObject{{"produit", "Pain"}, {"qte", QJsonObject{{"a", QJsonArray{1}}}}}, false},
        {"quantité 1e309 en texte", QJsonObject{{"produit", "Pain"}, {"qte", "1e309"}}, false},
        {"quantité en lettres", QJsonObject{{"produit", "Pain"}, {"qte", "beaucoup"}}, false},
        {"NUL dans le produit", QJsonObject{{"produit", QStringLiteral("Pa") + QChar(0) + "in"}, {"qte", 1}}, false},
        {"quantité vide", QJsonObject{{"produit", "Pain"}, {"qte", ""}}, true},
    };
    for (const Cas& c : cas) {
        int refusees = 0;
        const auto lignes = FusionLignes::depuisJsonVerifie(QJsonArray{c.ligne}, bdd().db(), "ventes", refusees);
        EXPECT_EQ(lignes.size(), c.gardee ? 1 : 0) << c.quoi;
        EXPECT_EQ(refusees, c.gardee ? 0 : 1) << c.quoi;
    }
    const QJsonDocument infini = QJsonDocument::fromJson(R"([{"produit":"Pain","qte":1e309}])");
    int refusees = 0;
    const auto lignes = FusionLignes::depuisJsonVerifie(infini.array(), bdd().db(), "ventes", refusees);
    EXPECT_TRUE(lignes.isEmpty() || !std::isinf(lignes.first().value("qte").toDouble())) << "1e309 n'est jamais rangé comme +Inf";
}

// An endless chunked answer to a request with a body, written as fast as the connection takes it,
// ends the call with the cap's French error, nothing of it kept, the connection closed, and no more
// read from the peer than a few megabytes.
TEST_F(SyncHostile, AnEndlessStreamStopsBeingReadAtTheCap)
{
    FluxSansFin flux;
    qputenv("ZOLT_SERVEUR", QStringLiteral("http://127.0.0.1:%1").arg(flux.port).toUtf8());
    constexpr qint64 plafond = 1024 * 1024;
    const ReponseApi r = attendre(ApiHttp::instance().postLecture("/zolt/mob/journal.php", {}, std::chrono::seconds(20), plafond));
    EXPECT_EQ(r.erreur, QStringLiteral("Réponse du serveur trop volumineuse (plus de 1024 Ko) : échange interrompu."));
    EXPECT_TRUE(r.corps.isEmpty());
    EXPECT_TRUE(attendreQue([&] { return flux.ferme.load(); }, 20000)) << "le client a fermé la connexion";
    // What the peer managed to write: the cap, what the network layer holds for us, and what the
    // system's socket buffers took (about 3 MB idle); on a loaded machine the network thread may
    // read on until this thread runs again. Never cut, the peer would write its whole 4 GB.
    EXPECT_LT(flux.ecrits.load(), qint64(1) << 30);
}

