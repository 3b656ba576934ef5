// A request between a device and the serving device can be lost on its way there (the serving
// device never sees it) or on its way back (the serving device acted, the device heard nothing).
// A loopback relay loses either; whatever was lost, asking again ends with one effect.
#include "outils_restaurant.h"
#include "relais_perdant.h"
#include "restaurant/caisse_resto_en_ligne.h"
#include "restaurant/tables_reseau.h"
#include "synchronisation/envois_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

using namespace zolt;
using namespace zolt::test;
namespace reseau = restaurant::reseau;

namespace {

// Relays whole HTTP messages between a device and the serving device on loopback.
class Relais : public QObject {
public:
    enum class Mode { Passe, PerdAller, PerdRetour };
    explicit Relais(quint16 portServeur) : _port(portServeur)
    {
        _ecoute.listen(QHostAddress::LocalHost, 0);
        connect(&_ecoute, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = _ecoute.nextPendingConnection()) accueillir(s);
        });
    }
    QString adresse() const { return QStringLiteral("http://127.0.0.1:%1").arg(_ecoute.serverPort()); }
    Mode mode = Mode::Passe;
    int perdus = 0;

private:
    void accueillir(QTcpSocket* client)
    {
        client->setParent(this);
        auto tampon = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, tampon] {
            *tampon += client->readAll();
            const qsizetype n = longueurMessageHttp(*tampon);
            if (n == 0) return;
            const QByteArray requete = tampon->left(n);
            tampon->remove(0, n);
            if (mode == Mode::PerdAller) {
                ++perdus;
                client->abort();
                return;
            }
            transmettre(client, requete);
        });
    }
    void transmettre(QTcpSocket* client, const QByteArray& requete)
    {
        auto* amont = new QTcpSocket(this);
        auto reponse = std::make_shared<QByteArray>();
        QPointer<QTcpSocket> c(client);
        connect(amont, &QTcpSocket::connected, amont, [amont, requete] { amont->write(requete); });
        connect(amont, &QTcpSocket::readyRead, this, [this, amont, reponse, c] {
            *reponse += amont->readAll();
            const qsizetype n = longueurMessageHttp(*reponse);
            if (n == 0) return;
            amont->disconnectFromHost();
            amont->deleteLater();
            if (!c) return;
            if (mode == Mode::PerdRetour) {
                ++perdus;
                c->abort();
                return;
            }
            c->write(reponse->left(n));
            c->disconnectFromHost();
        });
        amont->connectToHost(QHostAddress::LocalHost, _port);
    }
    QTcpServer _ecoute;
    quint16 _port;
};

class RelaisReseau : public AvecServeurLocal {
protected:
    void SetUp() override
    {
        AvecServeurLocal::SetUp();
        relais = std::make_unique<Relais>(port);
    }
    void TearDown() override
    {
        relais.reset();
        AvecServeurLocal::TearDown();
    }
    // This device asks for a table (and records a hold it is given); the refusal's text, empty
    // when the serving device gave the table.
    QString demander(const QString& table) { return refus([&] { attendre(reseau::tenirTable(relais->adresse(), cle, table)); }); }
    // Another device asks: the devices of one test share this database, so it only asks.
    QString demanderAilleurs(const QString& appareilAutre, const QString& table)
    {
        const QString ici = prefs().texte("appareil_id");
        appareil(appareilAutre);
        const QString r = refus([&] { attendre(reseau::demanderTable(relais->adresse(), cle, table)); });
        appareil(ici);
        return r;
    }
    template <typename F>
    static QString refus(F&& f)
    {
        try {
            f();
        } catch (const restaurant::RefusResto& r) {
            return r.texte();
        }
        return {};
    }
    std::unique_ptr<Relais> relais;
};
}

TEST_F(RelaisReseau, AHoldLostEitherWayIsTakenOnceWhenAskedAgain)
{
    appareil("A");
    // Lost on its way: the serving device never heard of it, and nothing is written here.
    relais->mode = Relais::Mode::PerdAller;
    EXPECT_EQ(demander("T1"), restaurant::messageConnexion());
    EXPECT_GE(relais->perdus, 1);
    EXPECT_FALSE(reseau::detenteur("T1").has_value());
    EXPECT_FALSE(reseau::tenueConfirmee("T1"));
    // Answer lost: the serving device holds it for this device, which still writes nothing.
    relais->mode = Relais::Mode::PerdRetour;
    const int avant = relais->perdus;
    EXPECT_EQ(demander("T1"), restaurant::messageConnexion());
    EXPECT_GT(relais->perdus, avant);
    EXPECT_EQ(reseau::detenteur("T1"), std::optional<QString>("A"));
    EXPECT_FALSE(reseau::tenueConfirmee("T1"));
    // Asked again: the same hold, now known here too, and still refused to another device.
    relais->mode = Relais::Mode::Passe;
    EXPECT_EQ(demander("T1"), "");
    EXPECT_TRUE(reseau::tenueConfirmee("T1"));
    EXPECT_EQ(reseau::detenteur("T1"), std::optional<QString>("A"));
    EXPECT_EQ(demanderAilleurs("B", "T1"), reseau::messageTableServie);
}

TEST_F(RelaisReseau, TheOutboxKeepsWhatWasNotAnsweredAndSendsItOnce)
{
    appareil("A");
    ASSERT_EQ(demander("T2"), "");
    // A give-back queued while the way is cut, then while answers are lost: it stays queued
    // until one answer comes back, and the table is free once.
    EnvoisServeurLocal::mettreEnAttente(QStringLiteral("POST"), QStringLiteral("/tables/rendre"),
                            QJsonObject{{QStringLiteral("iu_table"), QStringLiteral("T2")}, {QStringLiteral("appareil"), QStringLiteral("A")}});
    relais->mode = Relais::Mode::PerdAller;
    EXPECT_EQ(attendre(EnvoisServeurLocal::instance().envoyer(relais->adresse(), cle)).restants, 1);
    EXPECT_EQ(reseau::detenteur("T2"), std::optional<QString>("A"));
    relais->mode = Relais::Mode::PerdRetour;
    EXPECT_EQ(attendre(EnvoisServeurLocal::instance().envoyer(relais->adresse(), cle)).restants, 1);
    EXPECT_FALSE(reseau::detenteur("T2").has_value());
    // Another device takes the freed table; the give-back sent again must not free it from that device.
    relais->mode = Relais::Mode::Passe;
    ASSERT_EQ(demanderAilleurs("B", "T2"), "");
    EXPECT_EQ(attendre(EnvoisServeurLocal::instance().envoyer(relais->adresse(), cle)).restants, 0);
    EXPECT_EQ(EnvoisServeurLocal::nombreEnAttente(), 0);
    EXPECT_EQ(reseau::detenteur("T2"), std::optional<QString>("B"));
}
