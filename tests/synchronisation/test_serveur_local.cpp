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
#include "services/sqlite_db.h"
#include <vector>
#include <memory>
#include <QElapsedTimer>
#include <QTimer>

using namespace zolt;
using namespace zolt::test;

namespace {
struct Reponse {
    int statut = 0;
    QByteArray corps;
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
        attendre(ServeurLocal::instance().startServer("127.0.0.1"));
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
        // The flood holds connections, within its shares once their bytes are read.
        ASSERT_TRUE(attendreQue([&] { return ServeurLocal::instance().connexionsSansCle() <= c.ouvertesMax; }));
        EXPECT_GT(ServeurLocal::instance().connexionsSansCle(), c.ouvertesMax / 2);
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
