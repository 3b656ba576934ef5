#include "serveur_local_de_test.h"
#include "import_par_lots.h"
#include "outils_sync.h"
#include "outils_impression.h"
#include "components/barre_message.h"
#include "plateforme/canaux.h"
#include "plateforme/secrets.h"
#include "synchronisation/server_api.h"
#include "synchronisation/server_manager.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include "services/ecriture_en_fond.h"
#include "services/sqlite_db.h"
#include <QSemaphore>
#include <vector>
#include <memory>
#include <QElapsedTimer>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <iostream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace {
struct Reponse {
    int statut = 0;
    QByteArray corps;
    QByteArray entetes;
};

class ServeurLocalTest : public SyncTest {
protected:
    void SetUp() override
    {
        SyncTest::SetUp();
        port = portLibre();
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        Canaux::instance().enregistrer(canal::reseau, gestionnaireCbor([](const QString&, const QCborValue&) {
                                           return ReponseCanal::succes(QStringLiteral("127.0.0.1"));
                                       }));
    }
    void TearDown() override
    {
        ServeurLocal::instance().stopServer();
        ServeurLocal::instance().setDelais(ServeurLocal::delaiInactiviteParDefautMs, ServeurLocal::delaiRequeteParDefautMs);
        ServeurLocal::instance().setDelaisCleEtEnvoi(ServeurLocal::delaiCleParDefautMs, ServeurLocal::delaiEnvoiParDefautMs);
        qunsetenv("ZOLT_PORT_SERVEUR_LOCAL");
        SyncTest::TearDown();
    }
    void demarrer()
    {
        port = lancerServeurLocal();
        const auto lue = attendre(Secrets::lire(ServeurLocal::cleSecrete));
        ASSERT_TRUE(lue.has_value()) << "la clé du réseau local se relit";
        cle = *lue;
    }
    // One exchange of raw bytes over loopback.
    Reponse appeler(const QByteArray& methode, const QByteArray& chemin, std::optional<QByteArray> avecCle, const QByteArray& corps = {},
                    std::optional<qint64> longueurAnnoncee = {})
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!attendreQue([&] { return s.state() == QAbstractSocket::ConnectedState; })) return {};
        QByteArray r = methode + ' ' + chemin + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (avecCle) r += "X-Zolt-Cle: " + *avecCle + "\r\n";
        r += "Content-Length: " + QByteArray::number(longueurAnnoncee.value_or(corps.size())) + "\r\n\r\n" + corps;
        s.write(r);
        QByteArray recu;
        attendreQue([&] {
            recu += s.readAll();
            return s.state() == QAbstractSocket::UnconnectedState;
        });
        recu += s.readAll();
        Reponse rep;
        rep.statut = recu.mid(9, 3).toInt();
        rep.corps = recu.mid(recu.indexOf("\r\n\r\n") + 4);
        rep.entetes = recu.left(recu.indexOf("\r\n\r\n"));
        return rep;
    }
    Reponse get(const QByteArray& chemin) { return appeler("GET", chemin, cle.toUtf8()); }
    // A connection that says nothing yet.
    std::unique_ptr<QTcpSocket> connecter()
    {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(attendreQue([&] { return s->state() == QAbstractSocket::ConnectedState; }));
        return s;
    }
    qint64 produit(const QString& barcode, double qte, const QVariant& nature = "Article")
    {
        return bdd().insert("produits", {{"produit", "P" + barcode}, {"barcode", barcode}, {"qte", qte}, {"pa", 1}, {"pv", 2}, {"idm", "M1"},
                                         {"id_suc", "S1"}, {"status", 0}, {"nature", nature}, {"etat", "ok"}});
    }
    quint16 port = 0;
    QString cle;
};
}

// A device's stock update that reaches the serving device during an import (a worker's long
// write, committed in short batches) is done at once, between two batches, as with no import;
// the products list, a read, is answered meanwhile.
TEST_F(ServeurLocalTest, AStockUpdateDuringAnImportIsDoneAtOnce)
{
    demarrer();
    const qint64 savon = produit("111", 10);
    EXPECT_EQ(get("/actualiserStock/" + QByteArray::number(savon) + "/10/1/1").corps, "Mise à jour : 1 ligne(s)");
    bdd().insert("ventes", {{"id_produit", QString::number(savon)}, {"barcode", "111"}, {"qte", 3}, {"status", "0"}, {"nature", "Produit"},
                            {"idm", "M1"}, {"id_suc", "S1"}, {"iu", newIu()}});
    ImportParLots import;
    ASSERT_TRUE(attendreQue([&] { return import.aCommence(); }));
    const QByteArray chemin = "/produits/updateStock/" + QByteArray::number(savon) + "/0/0/0";
    const Reponse faite = get(chemin);
    EXPECT_EQ(faite.statut, 200);
    EXPECT_EQ(faite.corps, "Fait");
    EXPECT_EQ(QJsonDocument::fromJson(get("/produits/M1/S1").corps).object().value("produits").toArray().size(), 1);
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE id = ?", {savon}).value(0).value("qte").toDouble(), 7);
    EXPECT_TRUE(import.enCours()) << "la mise à jour a attendu la fin de l'import";
    import.terminer();
    EXPECT_FALSE(import.erreur());
}

TEST_F(ServeurLocalTest, EveryRouteAnswersWithTheKeyAndNothingWithoutIt)
{
    demarrer();
    ASSERT_FALSE(cle.isEmpty());
    const qint64 savon = produit("111", 10);
    produit("222", 5, QVariant());   // a NULL nature is left out of the list
    produit("333", 5, "Consommable");
    bdd().insert("ventes", {{"id_produit", QString::number(savon)}, {"barcode", "111"}, {"qte", 2}, {"tot_pv", 4}, {"tva", 1}, {"remise", 0.5},
                            {"status", "3"}, {"idm", "M1"}, {"id_suc", "S1"}, {"iu", newIu()}});

    EXPECT_EQ(get("/utilisateurs").corps, "ok");
    const auto produits = QJsonDocument::fromJson(get("/produits/M1/S1").corps).object().value("produits").toArray();
    ASSERT_EQ(produits.size(), 1);
    EXPECT_EQ(produits.at(0).toObject().value("barcode").toString(), "111");
    const auto totaux = QJsonDocument::fromJson(get("/produits/nombreVente/" + QByteArray::number(savon)).corps).object();
    EXPECT_DOUBLE_EQ(totaux.value("totalMontant").toDouble(), 5);
    EXPECT_DOUBLE_EQ(totaux.value("totalCount").toDouble(), 2);
    const auto vide = QJsonDocument::fromJson(get("/produits/nombreVente/999").corps).object();
    EXPECT_DOUBLE_EQ(vide.value("totalMontant").toDouble(), 0);
    EXPECT_EQ(QJsonDocument::fromJson(get("/searchProduits/" + QByteArray::number(savon)).corps).array().size(), 1);
    EXPECT_EQ(get("/searchProduits/424242").corps, "[]");
    EXPECT_EQ(appeler("POST", "/utilisateur", cle.toUtf8(), "nom=a").corps, "Ajouté");
    EXPECT_EQ(appeler("PUT", "/utilisateur/3", cle.toUtf8(), "nom=a").corps, "Modifié");
    EXPECT_EQ(appeler("DELETE", "/utilisateur/3", cle.toUtf8()).corps, "Supprimé");

    // The stock is rebuilt from this device's journal, whatever quantities the client sends.
    EXPECT_EQ(get("/actualiserStock/" + QByteArray::number(savon) + "/99/1/1").corps, "Mise à jour : 1 ligne(s)");
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE id = ?", {savon}).value(0).value("qte").toDouble(), 10);
    bdd().insert("ventes", {{"id_produit", QString::number(savon)}, {"barcode", "111"}, {"qte", 3}, {"status", "0"}, {"nature", "Produit"}, {"idm", "M1"}, {"id_suc", "S1"},
                            {"iu", newIu()}});
    EXPECT_EQ(get("/produits/updateStock/" + QByteArray::number(savon) + "/0/0/0").corps, "Fait");
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE id = ?", {savon}).value(0).value("qte").toDouble(), 7);
    EXPECT_EQ(get("/actualiserStock/777/1/1/1").corps, "Mise à jour : 0 ligne(s)");

    bdd().insert("ventes", {{"id_categorie", "MINERVAL"}, {"operation", "2026-2027"}, {"barcode", "EL1"}, {"tot_pv", 150}, {"status", 0},
                            {"idm", "M1"}, {"id_suc", "S1"}, {"iu", newIu()}});
    const QByteArray demande = R"({"categorie":"MINERVAL","operation":"2026-2027","barcode":"EL1","idm":"M1","idsuc":"S1"})";
    EXPECT_DOUBLE_EQ(QJsonDocument::fromJson(appeler("POST", "/totalPaye", cle.toUtf8(), demande).corps).object().value("totalPaye").toDouble(), 150);

    struct Cas {
        const char* nom;
        Reponse reponse;
        int statut;
    };
    const QByteArray ids = "/actualiserStock/" + QByteArray::number(savon);
    const std::vector<Cas> refus = {
        {"sans clé", appeler("GET", "/utilisateurs", std::nullopt), 401},
        {"mauvaise clé", appeler("GET", "/utilisateurs", QByteArray("AAAAA-BBBBB")), 401},
        {"mauvaise clé, route qui écrit", appeler("GET", ids + "/1/1/1", QByteArray("x")), 401},
        {"route inconnue", get("/inconnue"), 404},
        {"segment vide", get("/produits//S1"), 404},
        {"quantité non numérique", get(ids + "/a/1/1"), 500},
        {"identifiant non numérique", get("/searchProduits/abc"), 500},
        {"JSON invalide", appeler("POST", "/totalPaye", cle.toUtf8(), "{pas du json"), 400},
        {"corps de plus de 1 Mio", appeler("POST", "/totalPaye", cle.toUtf8(), "{}", 2 * 1024 * 1024), 413},
    };
    for (const auto& c : refus) {
        EXPECT_EQ(c.reponse.statut, c.statut) << c.nom;
        if (c.statut == 401) EXPECT_TRUE(c.reponse.corps.isEmpty()) << c.nom;
    }
    EXPECT_DOUBLE_EQ(bdd().rawQuery("SELECT qte FROM produits WHERE id = ?", {savon}).value(0).value("qte").toDouble(), 7);
}

TEST_F(ServeurLocalTest, ThePanelStartsTheServerThatCurlReachesWithTheKeyOnly)
{
    auto* panneau = new ServerManager;
    std::unique_ptr<ServerManager> garde(panneau);
    panneau->resize(500, 200);
    panneau->show();
    auto* bouton = panneau->findChild<QPushButton*>("basculerServeur");
    EXPECT_EQ(bouton->text(), "Démarrer le serveur");
    QTest::mouseClick(bouton, Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return ServeurLocal::instance().ecoute(); }));
    EXPECT_EQ(prefs().texte("server_url"), "http://127.0.0.1:" + QString::number(port)) << "the address clients are given is the one it listens on";
    EXPECT_EQ(bouton->text(), "Arrêter le serveur");
    cle = *attendre(Secrets::lire(ServeurLocal::cleSecrete));
    ASSERT_TRUE(attendreQue([&] { return panneau->findChild<QLabel*>("cleServeur")->text().contains(cle); }));

    const QString url = QStringLiteral("http://127.0.0.1:%1/utilisateurs").arg(port);
    auto curl = [&](const QStringList& args) {
        QProcess p;
        p.start("curl", QStringList{"-s", "--noproxy", "*", "-w", "|%{http_code}"} + args + QStringList{url});
        attendreQue([&] { return p.state() == QProcess::NotRunning; }, 10000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    EXPECT_EQ(curl({"-H", "X-Zolt-Cle: " + cle}), "ok|200");
    EXPECT_EQ(curl({}), "|401");

    QTest::mouseClick(bouton, Qt::LeftButton);
    EXPECT_FALSE(ServeurLocal::instance().ecoute());
    EXPECT_FALSE(prefs().contient("server_url"));
    EXPECT_EQ(panneau->findChild<QLabel*>("statutServeur")->text(), "Serveur arrêté");
}

TEST_F(ServeurLocalTest, AFailedStartTakesBackTheAddressAndAStoredOneAloneShowsNothingRunning)
{
    QTcpServer occupe;
    ASSERT_TRUE(occupe.listen(QHostAddress::LocalHost, port));
    ServerManager panneau;
    panneau.show();
    QTest::mouseClick(panneau.findChild<QPushButton*>("basculerServeur"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return panneau.findChild<QLabel*>("statutServeur")->text() == "Serveur non démarré"; }));
    EXPECT_FALSE(prefs().contient("server_url"));
    EXPECT_TRUE(BarreMessage::textesVisibles(&panneau).value(0).startsWith("Erreur: "));

    // An address left from an earlier run is not a running server.
    prefs().setString("server_url", "http://127.0.0.1:8080");
    ServerManager relu;
    EXPECT_EQ(relu.findChild<QPushButton*>("basculerServeur")->text(), "Démarrer le serveur");
}

TEST_F(ServeurLocalTest, ThePanelIsCapturedAtTheProfilesWidth)
{
    ServerManager panneau;
    panneau.resize(760, 220);
    panneau.show();
    QTest::mouseClick(panneau.findChild<QPushButton*>("basculerServeur"), Qt::LeftButton);
    ASSERT_TRUE(attendreQue([&] { return !panneau.findChild<QLabel*>("cleServeur")->text().isEmpty(); }));
    const QString capture = qEnvironmentVariable("ZOLT_CAPTURES");
    if (!capture.isEmpty()) panneau.grab().save(capture + "/server_manager.png");
    EXPECT_TRUE(panneau.findChild<QLabel*>("noteServeur")->isVisible());
}

namespace {
bool fermee(QTcpSocket& s) { return s.state() == QAbstractSocket::UnconnectedState; }
}

// Connections that never show the key cannot shut out the devices that know it: each newcomer
// past a peer address's share, or past the whole share, closes the oldest of them, so keyed
// requests are answered while the flood goes on; the flood's connections close when they have not
// shown the key in time, and a wrong key is refused as soon as its line arrives.
TEST_F(ServeurLocalTest, AKeylessFloodLeavesRoomForKeyedRequests)
{
    demarrer();
    ServeurLocal::instance().setDelaisCleEtEnvoi(60'000, ServeurLocal::delaiEnvoiParDefautMs);
    struct Cas {
        const char* quoi;
        int adresses;   // 0: the keyed client's own address; else peers 127.0.0.2, 127.0.0.3...
        int parAdresse;
        int ouvertesMax;
    };
    const Cas cas[] = {
        {"l'adresse du client", 0, 130, ServeurLocal::sansCleParAdresse},
        {"dix autres adresses", 10, 13, ServeurLocal::sansCleMax},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        std::vector<std::pair<std::unique_ptr<QTcpSocket>, QHostAddress>> flot;
        auto brancher = [&](QTcpSocket& s, const QHostAddress& depuis) {
            if (!depuis.isNull()) s.bind(depuis);
            s.connectToHost(QHostAddress::LocalHost, port);
            s.write("GET /utilisateurs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Autre: ");
        };
        for (int a = 0; a < std::max(1, c.adresses); ++a) {
            for (int i = 0; i < c.parAdresse; ++i) {
                const QHostAddress depuis = c.adresses == 0 ? QHostAddress() : QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + a));
                flot.emplace_back(std::make_unique<QTcpSocket>(), depuis);
                brancher(*flot.back().first, depuis);
            }
            // Taken in batches, as a flood's connections come.
            ASSERT_TRUE(attendreQue([&] {
                return std::all_of(flot.begin(), flot.end(), [](const auto& f) { return f.first->state() != QAbstractSocket::ConnectingState; });
            }));
        }
        // The flood holds connections, within its shares once their bytes are read. The server
        // takes one connection per pass of its event loop: on a slow machine most of the flood
        // still waits in the system's queue when the clients see themselves connected.
        ASSERT_TRUE(attendreQue([&] {
            const int n = ServeurLocal::instance().connexionsSansCle();
            return n > c.ouvertesMax / 2 && n <= c.ouvertesMax;
        })) << ServeurLocal::instance().connexionsSansCle();
        EXPECT_LE(ServeurLocal::instance().connexionsOuvertes(), c.ouvertesMax) << "aucune autre connexion";
        // The flood keeps trickling and reconnecting while keyed requests come.
        QTimer goutte;
        QObject::connect(&goutte, &QTimer::timeout, [&] {
            for (auto& [s, depuis] : flot) {
                if (fermee(*s))
                    brancher(*s, depuis);
                else
                    s->write("a");
            }
        });
        goutte.start(200);
        QList<int> statuts;
        for (int i = 0; i < 20; ++i) statuts << get("/utilisateurs").statut;
        goutte.stop();
        EXPECT_EQ(statuts, QList<int>(20, 200));
        EXPECT_TRUE(attendreQue([&] { return ServeurLocal::instance().connexionsSansCle() <= c.ouvertesMax; }));
        flot.clear();
        ASSERT_TRUE(attendreQue([] { return ServeurLocal::instance().connexionsOuvertes() == 0; }));
    }

    // Not shown in time, wrong, or missing from the header: closed, nothing answered but 401.
    ServeurLocal::instance().setDelaisCleEtEnvoi(300, ServeurLocal::delaiEnvoiParDefautMs);
    auto muette = connecter();
    muette->write("GET /utilisateurs HTTP/1.1\r\n");
    QTimer goutte;
    QObject::connect(&goutte, &QTimer::timeout, muette.get(), [&] { muette->write("X"); });
    goutte.start(50);
    EXPECT_TRUE(attendreQue([&] { return fermee(*muette); }, 10000)) << "un octet de temps en temps ne garde pas la connexion";
    goutte.stop();
    auto fausse = connecter();
    fausse->write("GET /utilisateurs HTTP/1.1\r\nX-Zolt-Cle: faux\r\n");
    QByteArray recu;
    EXPECT_TRUE(attendreQue([&] {
        recu += fausse->readAll();
        return fermee(*fausse);
    }));
    EXPECT_TRUE(recu.startsWith("HTTP/1.1 401")) << recu.toStdString();
    EXPECT_EQ(appeler("GET", "/utilisateurs", std::nullopt).statut, 401);
    EXPECT_EQ(get("/utilisateurs").statut, 200);
}

// Past the cap, all keyed, a new connection is closed at once; a keyed client that never reads a
// large answer gives its slot back when the answer's time is up.
TEST_F(ServeurLocalTest, KeyedConnectionsPastTheCapAreClosedAndAnUnreadAnswerTimesOut)
{
    demarrer();
    ServeurLocal::instance().setDelais(60'000, 60'000);
    std::vector<std::unique_ptr<QTcpSocket>> cles;
    for (int i = 0; i < ServeurLocal::connexionsMax; ++i) {
        cles.push_back(connecter());
        // Keyed, the request never finished.
        cles.back()->write("GET /utilisateurs HTTP/1.1\r\nX-Zolt-Cle: " + cle.toUtf8() + "\r\n");
    }
    ASSERT_TRUE(attendreQue([] {
        return ServeurLocal::instance().connexionsOuvertes() == ServeurLocal::connexionsMax && ServeurLocal::instance().connexionsSansCle() == 0;
    }));
    QTcpSocket deTrop;
    deTrop.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(attendreQue([&] { return fermee(deTrop); })) << "la connexion de trop est fermée aussitôt";
    EXPECT_FALSE(fermee(*cles.front()));
    cles.clear();
    ASSERT_TRUE(attendreQue([] { return ServeurLocal::instance().connexionsOuvertes() == 0; }));

    bdd().transaction([&](Transaction& t) {
        for (int i = 0; i < 3000; ++i)
            t.insert("produits", {{"produit", QStringLiteral("P%1 ").arg(i) + QString(2000, 'x')}, {"barcode", QString::number(1000 + i)}, {"qte", i},
                                  {"pa", 1}, {"pv", 2}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"nature", "Article"}, {"etat", "ok"}});
    });
    ServeurLocal::instance().setDelaisCleEtEnvoi(ServeurLocal::delaiCleParDefautMs, 300);
    QTcpSocket lecteurAbsent;
    lecteurAbsent.setReadBufferSize(4096);
    lecteurAbsent.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(attendreQue([&] { return lecteurAbsent.state() == QAbstractSocket::ConnectedState; }));
    lecteurAbsent.write("GET /produits/M1/S1 HTTP/1.1\r\nX-Zolt-Cle: " + cle.toUtf8() + "\r\n\r\n");
    ASSERT_TRUE(attendreQue([] { return ServeurLocal::instance().connexionsOuvertes() == 0; }, 20000))
        << "la réponse jamais lue ne garde pas sa place";
    EXPECT_EQ(get("/utilisateurs").statut, 200);
}

// A keyed client that announces a large body and sends it a few bytes at a time stays within the
// idle time-out but not within the request's deadline; a request sent whole in pieces in time is
// answered.
TEST_F(ServeurLocalTest, ARequestNotWholeByItsDeadlineIsClosed)
{
    demarrer();
    ServeurLocal::instance().setDelais(400, 1500);
    auto lent = connecter();
    lent->write("POST /totalPaye HTTP/1.1\r\nX-Zolt-Cle: " + cle.toUtf8() + "\r\nContent-Length: 1048576\r\n\r\n");
    QTimer goutte;
    QObject::connect(&goutte, &QTimer::timeout, lent.get(), [&] { lent->write("{\"a\":1,   "); });
    goutte.start(100);
    QElapsedTimer depuis;
    depuis.start();
    ASSERT_TRUE(attendreQue([&] { return fermee(*lent); }, 10000));
    EXPECT_GE(depuis.elapsed(), 1000) << "fermée à l'échéance de la requête, pas avant";
    goutte.stop();

    auto enMorceaux = connecter();
    const QByteArray requete = "GET /utilisateurs HTTP/1.1\r\nX-Zolt-Cle: " + cle.toUtf8() + "\r\n\r\n";
    enMorceaux->write(requete.left(10));
    QByteArray recu;
    QTimer::singleShot(200, enMorceaux.get(), [&] { enMorceaux->write(requete.mid(10)); });
    ASSERT_TRUE(attendreQue([&] {
        recu += enMorceaux->readAll();
        return fermee(*enMorceaux);
    }));
    EXPECT_TRUE(recu.startsWith("HTTP/1.1 200")) << recu.toStdString();
}

// The product list is read on a connection of its own in a worker: it holds only committed rows
// (the till's transaction in progress is not seen, nor waited for), and it is the same list the
// route gives.
TEST_F(ServeurLocalTest, TheProductListIsBuiltOffTheInterfaceThreadFromCommittedRows)
{
    demarrer();
    bdd().transaction([&](Transaction& t) {
        for (int i = 0; i < 2000; ++i)
            t.insert("produits", {{"produit", QStringLiteral("P%1").arg(i)}, {"barcode", QString::number(1000 + i)}, {"qte", i}, {"pa", 1},
                                  {"pv", 2}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"nature", "Article"}, {"etat", "ok"}});
    });
    const QByteArray attendu = ServeurLocal::produitsEnJson(bdd().db(), "M1", "S1");
    bdd().db().exec("BEGIN IMMEDIATE");
    bdd().db().execute("INSERT INTO produits (produit, barcode, idm, id_suc, status, nature) VALUES ('En cours', '9', 'M1', 'S1', '0', 'Article')");
    const Reponse r = get("/produits/M1/S1");
    bdd().db().exec("ROLLBACK");
    EXPECT_EQ(r.statut, 200);
    EXPECT_EQ(QJsonDocument::fromJson(r.corps).object().value("produits").toArray().size(), 2000);
    EXPECT_EQ(r.corps, attendu);
    EXPECT_FALSE(r.corps.contains("En cours"));
}

// A flood of silent connections from a hundred loopback addresses, connecting again as soon as
// they are closed, never makes the server hold more connections without the key than its share;
// 120 keyed requests sent at once in the middle of it are all answered, none closed to make room.
TEST_F(ServeurLocalTest, AHundredAddressFloodStaysWithinTheKeylessShareAndNoKeyedRequestIsReset)
{
    demarrer();
    // The flood's connections go only to make room, never for their time.
    ServeurLocal::instance().setDelaisCleEtEnvoi(60'000, ServeurLocal::delaiEnvoiParDefautMs);
    constexpr int adresses = 100, parAdresse = 2, cles = 120;
    std::vector<std::pair<std::unique_ptr<QTcpSocket>, QHostAddress>> flot;
    const auto brancher = [&](QTcpSocket& s, const QHostAddress& depuis) {
        s.bind(depuis);
        s.connectToHost(QHostAddress::LocalHost, port);
    };
    for (int a = 0; a < adresses; ++a)
        for (int i = 0; i < parAdresse; ++i) {
            const QHostAddress depuis(QStringLiteral("127.0.0.%1").arg(2 + a));
            flot.emplace_back(std::make_unique<QTcpSocket>(), depuis);
            brancher(*flot.back().first, depuis);
        }
    int vus = 0;
    QTimer sonde;
    QObject::connect(&sonde, &QTimer::timeout, [&] { vus = std::max(vus, ServeurLocal::instance().connexionsSansCle()); });
    sonde.start(0);
    QTimer retour;
    QObject::connect(&retour, &QTimer::timeout, [&] {
        for (auto& [s, depuis] : flot)
            if (fermee(*s)) brancher(*s, depuis);
    });
    retour.start(50);
    ASSERT_TRUE(attendreQue([] { return ServeurLocal::instance().connexionsSansCle() >= ServeurLocal::sansCleMax; }, 10000))
        << "le flot remplit la part des connexions sans clé";

    for (int tour = 0; tour < 2; ++tour) {
        SCOPED_TRACE(tour);
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        QList<QByteArray> recus(cles);
        for (int i = 0; i < cles; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket* c = clients.back().get();
            QObject::connect(c, &QTcpSocket::readyRead, [c, &recus, i] { recus[i] += c->readAll(); });
            c->connectToHost(QHostAddress::LocalHost, port);
            c->write("GET /utilisateurs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zolt-Cle: " + cle.toUtf8() + "\r\n\r\n");
        }
        ASSERT_TRUE(attendreQue([&] { return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return fermee(*c); }); }, 30000));
        QStringList refusees;
        for (int i = 0; i < cles; ++i)
            if (!recus[i].startsWith("HTTP/1.1 200") || !recus[i].endsWith("\r\n\r\nok")) refusees << QString::number(i) + QLatin1Char(':') + QString::fromLatin1(recus[i].left(12));
        EXPECT_TRUE(refusees.isEmpty()) << refusees.size() << " requêtes avec la clé sans réponse: " << refusees.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(attendreQue([] { return ServeurLocal::instance().connexionsSansCle() >= ServeurLocal::sansCleMax; }, 5000))
            << "le flot tient toujours sa part";
    }
    sonde.stop();
    retour.stop();
    EXPECT_LE(vus, ServeurLocal::sansCleMax);
    EXPECT_EQ(ServeurLocal::instance().piqueSansCle(), ServeurLocal::sansCleMax);
    flot.clear();
    EXPECT_TRUE(attendreQue([] { return ServeurLocal::instance().connexionsOuvertes() == 0; }));
}

namespace {
using Chrono = std::chrono::steady_clock;

sockaddr_in adresseBoucle(int b, int c, int d, quint16 port = 0)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl((127u << 24) | (unsigned(b) << 16) | (unsigned(c) << 8) | unsigned(d));
    return a;
}

// Peers of the network that never show the key, in a thread of their own as they would be on
// other machines: each connection the server closes is opened again at once, until the time is
// up. Connections that trickle send one byte of a header line every 0.2 s; silent ones send
// nothing; those with a wrong key send a whole request with it.
class PairsHostiles {
public:
    enum class Genre { Goutte, Muette, MauvaiseCle };
    struct Groupe {
        Genre genre;
        int reseau;   // from 127.0.<reseau>.1 to 127.0.<reseau>.100
        int nombre;
    };
    PairsHostiles(quint16 port, std::vector<Groupe> groupes, std::chrono::milliseconds duree)
        : _port(port), _groupes(std::move(groupes)), _duree(duree), _fil([this] { tourner(); })
    {
    }
    ~PairsHostiles() { _fil.join(); }
    int ouvertes() const { return _ouvertes; }
    int refusees401() const { return _refusees401; }

private:
    struct Pair {
        Genre genre;
        sockaddr_in source;
        int fd = -1;
        bool branche = false;
        int envoyes = 0;
    };
    void ouvrir(Pair& p)
    {
        p.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (p.fd < 0) return;
        // Closed by a reset: nothing lingers between two connections of a peer.
        const linger sansAttente{1, 0};
        ::setsockopt(p.fd, SOL_SOCKET, SO_LINGER, &sansAttente, sizeof sansAttente);
        const sockaddr_in vers = adresseBoucle(0, 0, 1, _port);
        if (::bind(p.fd, reinterpret_cast<const sockaddr*>(&p.source), sizeof p.source) != 0 ||
            (::connect(p.fd, reinterpret_cast<const sockaddr*>(&vers), sizeof vers) != 0 && errno != EINPROGRESS)) {
            fermer(p);
            return;
        }
        p.branche = false;
        p.envoyes = 0;
        ++_ouvertes;
    }
    static void fermer(Pair& p)
    {
        if (p.fd >= 0) ::close(p.fd);
        p.fd = -1;
    }
    void tourner()
    {
        std::vector<Pair> pairs;
        for (const Groupe& g : _groupes)
            for (int i = 0; i < g.nombre; ++i) pairs.push_back({g.genre, adresseBoucle(0, g.reseau, 1 + i % 100)});
        const QByteArray entete = "GET /utilisateurs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Autre: " + QByteArray(4000, 'a');
        const QByteArray mauvaiseCle = "GET /utilisateurs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zolt-Cle: AAAAA-BBBBB-CCCCC-DDDDD\r\n\r\n";
        const auto fin = Chrono::now() + _duree;
        auto prochaineGoutte = Chrono::now();
        std::vector<pollfd> attente;
        std::vector<Pair*> quiAttend;
        char tampon[4096];
        while (Chrono::now() < fin) {
            const auto maintenant = Chrono::now();
            for (Pair& p : pairs)
                if (p.fd < 0) ouvrir(p);
            if (maintenant >= prochaineGoutte) {
                for (Pair& p : pairs)
                    if (p.genre == Genre::Goutte && p.branche && p.envoyes < entete.size() && ::send(p.fd, entete.constData() + p.envoyes, 1, MSG_NOSIGNAL) == 1)
                        ++p.envoyes;
                prochaineGoutte = maintenant + std::chrono::milliseconds(200);
            }
            attente.clear();
            quiAttend.clear();
            for (Pair& p : pairs)
                if (p.fd >= 0) {
                    attente.push_back({p.fd, short(p.branche ? POLLIN : POLLOUT), 0});
                    quiAttend.push_back(&p);
                }
            if (::poll(attente.data(), nfds_t(attente.size()), 10) <= 0) continue;
            for (size_t i = 0; i < attente.size(); ++i) {
                Pair& p = *quiAttend[i];
                const short ev = attente[i].revents;
                if (!ev) continue;
                if (!p.branche && (ev & POLLOUT) && !(ev & (POLLERR | POLLHUP))) {
                    p.branche = true;
                    if (p.genre == Genre::MauvaiseCle) ::send(p.fd, mauvaiseCle.constData(), size_t(mauvaiseCle.size()), MSG_NOSIGNAL);
                    continue;
                }
                const ssize_t n = (ev & POLLIN) ? ::recv(p.fd, tampon, sizeof tampon, 0) : 0;
                if (n > 0) {
                    if (QByteArray::fromRawData(tampon, int(n)).startsWith("HTTP/1.1 401")) ++_refusees401;
                    continue;
                }
                if (n < 0 && errno == EAGAIN && !(ev & (POLLERR | POLLHUP))) continue;
                // Closed by the server, or the connection failed: opened again on the next turn.
                fermer(p);
            }
        }
        for (Pair& p : pairs) fermer(p);
    }
    quint16 _port;
    std::vector<Groupe> _groupes;
    std::chrono::milliseconds _duree;
    std::atomic<int> _ouvertes{0};
    std::atomic<int> _refusees401{0};
    std::thread _fil;
};

// One of the shop's devices on another machine (127.0.0.2): a request with the key on a
// connection of its own, sent as soon as it is connected or, from a busy device, a moment later;
// how long the connection took, and the whole answer. It gives up after 30 s.
struct Echange {
    qint64 connexionMs = -1;
    qint64 reponseMs = -1;
    QByteArray recu;
};
Echange demanderAvecCle(quint16 port, const QByteArray& cle, std::chrono::milliseconds avantEnvoi)
{
    Echange e;
    const auto debut = Chrono::now();
    const auto depuis = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Chrono::now() - debut).count(); };
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return e;
    const timeval trenteSecondes{30, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &trenteSecondes, sizeof trenteSecondes);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &trenteSecondes, sizeof trenteSecondes);
    const sockaddr_in source = adresseBoucle(0, 0, 2), vers = adresseBoucle(0, 0, 1, port);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&vers), sizeof vers) == 0) {
        e.connexionMs = depuis();
        std::this_thread::sleep_for(avantEnvoi);
        const QByteArray requete = "GET /utilisateurs HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zolt-Cle: " + cle + "\r\n\r\n";
        if (::send(fd, requete.constData(), size_t(requete.size()), MSG_NOSIGNAL) == requete.size()) {
            char tampon[1024];
            ssize_t n;
            while ((n = ::recv(fd, tampon, sizeof tampon, 0)) > 0) e.recu.append(tampon, int(n));
            if (n == 0) e.reponseMs = depuis();
        }
    }
    ::close(fd);
    return e;
}
}

// Peers of the network that never show the key, hundreds of them trickling a header or silent
// (or sending a wrong key), reconnecting as soon as they are closed, never keep the shop's own
// devices out: every keyed request is answered, while the server never holds more connections
// without the key than its share. The peers are given a minute to show their key, so that they
// leave only to make room: a server that kept them would leave a device waiting past its 30 s,
// where one that makes room answers in milliseconds (the longest it took is printed).
TEST_F(ServeurLocalTest, KeyedDevicesAreServedWhateverKeylessPeersDo)
{
    // Some six hundred descriptors for the peers, as many again for the server's side: this
    // process only, given back at the end.
    struct LimiteDescripteurs {
        rlimit avant{};
        LimiteDescripteurs()
        {
            ::getrlimit(RLIMIT_NOFILE, &avant);
            rlimit plus = avant;
            plus.rlim_cur = std::max(avant.rlim_cur, std::min<rlim_t>(4096, avant.rlim_max));
            ::setrlimit(RLIMIT_NOFILE, &plus);
        }
        ~LimiteDescripteurs() { ::setrlimit(RLIMIT_NOFILE, &avant); }
    } limite;
    demarrer();
    ServeurLocal::instance().setDelaisCleEtEnvoi(60'000, ServeurLocal::delaiEnvoiParDefautMs);
    using G = PairsHostiles::Genre;
    struct Cas {
        const char* quoi;
        std::vector<PairsHostiles::Groupe> groupes;
        int demandes;   // one every 0.25 s
    };
    const Cas cas[] = {
        {"300 qui gouttent et 300 muettes", {{G::Goutte, 1, 300}, {G::Muette, 2, 300}}, 20},
        {"600 muettes", {{G::Muette, 2, 600}}, 16},
        {"300 avec une mauvaise clé", {{G::MauvaiseCle, 3, 300}}, 8},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.quoi);
        const int demandes = c.demandes;
        std::vector<Echange> echanges;
        int vus = 0;
        QTimer sonde;
        QObject::connect(&sonde, &QTimer::timeout, [&] { vus = std::max(vus, ServeurLocal::instance().connexionsSansCle()); });
        sonde.start(1);
        std::atomic<bool> fini{false};
        int ouvertes = 0, refusees401 = 0;
        {
            auto pairs = std::make_unique<PairsHostiles>(port, c.groupes, std::chrono::milliseconds(700 + 250 * demandes + 300));
            // The device starts asking once the peers hold the server, and stops before them.
            std::thread appareil([&, cleOctets = cle.toUtf8(), p = port] {
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                for (int i = 0; i < demandes; ++i) {
                    const auto prochaine = Chrono::now() + std::chrono::milliseconds(250);
                    echanges.push_back(demanderAvecCle(p, cleOctets, std::chrono::milliseconds(i % 2 ? 50 : 0)));
                    std::this_thread::sleep_until(prochaine);
                }
            });
            std::atomic<bool> appareilFini{false};
            std::thread guetteur([&] {
                appareil.join();
                appareilFini = true;
            });
            attendreQue([&] { return appareilFini.load(); }, 60'000);
            guetteur.join();
            ouvertes = pairs->ouvertes();
            refusees401 = pairs->refusees401();
            // The peers stop by themselves; the server keeps serving meanwhile.
            std::thread fin([&] {
                pairs.reset();
                fini = true;
            });
            attendreQue([&] { return fini.load(); }, 20'000);
            fin.join();
        }
        sonde.stop();
        ASSERT_EQ(echanges.size(), size_t(demandes));
        QStringList lents;
        qint64 pireConnexion = 0, pireReponse = 0;
        int servies = 0;
        for (size_t i = 0; i < echanges.size(); ++i) {
            const Echange& e = echanges[i];
            const bool servie = e.recu.startsWith("HTTP/1.1 200") && e.recu.endsWith("\r\n\r\nok") && e.reponseMs >= 0;
            if (servie) ++servies;
            if (!servie || e.connexionMs < 0)
                lents << QStringLiteral("%1: connexion %2 ms, réponse %3 ms « %4 »").arg(i).arg(e.connexionMs).arg(e.reponseMs).arg(QString::fromLatin1(e.recu.left(12)));
            pireConnexion = std::max(pireConnexion, e.connexionMs < 0 ? 30000 : e.connexionMs);
            pireReponse = std::max(pireReponse, e.reponseMs < 0 ? 30000 : e.reponseMs);
        }
        std::cout << "[ " << c.quoi << " ] " << servies << '/' << demandes << " servies, pire connexion " << pireConnexion << " ms, pire réponse "
                  << pireReponse << " ms, au plus " << vus << " sans clé, " << ouvertes << " connexions hostiles" << std::endl;
        EXPECT_TRUE(lents.isEmpty()) << lents.size() << " requêtes avec la clé sans réponse:\n" << lents.join(QLatin1Char('\n')).toStdString();
        EXPECT_LE(vus, ServeurLocal::sansCleMax);
        EXPECT_LE(ServeurLocal::instance().piqueSansCle(), ServeurLocal::sansCleMax);
        // The peers did press: the share filled, and many more connections came than it holds.
        EXPECT_GE(ouvertes, 600);
        if (c.groupes.front().genre == G::MauvaiseCle) EXPECT_GE(refusees401, 300) << "une mauvaise clé est refusée d'un 401";
        else EXPECT_EQ(vus, ServeurLocal::sansCleMax);
        ASSERT_TRUE(attendreQue([] { return ServeurLocal::instance().connexionsOuvertes() == 0; }, 10'000));
    }
}
