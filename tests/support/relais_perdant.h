#pragma once
// A loopback relay between a device and the serving device that can lose an answer once the
// serving device has written it: the device's connection is dropped before any byte of the answer
// reaches it. Qt's network access then sends the request again by itself, on a new connection;
// when every sending of a request lost its answer, the device is told the connection failed.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace zolt::test {

// The length of the whole HTTP message at the start of `tampon` (headers and body), 0 while
// incomplete.
inline qsizetype longueurMessageHttp(const QByteArray& tampon)
{
    const qsizetype fin = tampon.indexOf("\r\n\r\n");
    if (fin < 0) return 0;
    qsizetype corps = 0;
    for (const QByteArray& ligne : tampon.left(fin).split('\n')) {
        const QByteArray l = ligne.trimmed().toLower();
        if (l.startsWith("content-length:")) corps = l.mid(15).trimmed().toLongLong();
    }
    return tampon.size() >= fin + 4 + corps ? fin + 4 + corps : 0;
}

class RelaisPerdant : public QObject {
public:
    explicit RelaisPerdant(quint16 portServeur) : _port(portServeur)
    {
        _ecoute.listen(QHostAddress::LocalHost, 0);
        connect(&_ecoute, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = _ecoute.nextPendingConnection()) accueillir(s);
        });
    }
    QString adresse() const { return QStringLiteral("http://127.0.0.1:%1").arg(_ecoute.serverPort()); }

    // How many of the next answers are lost; negative: every one. With `seulement`, only the
    // answers to requests of that method are lost (a form's checks pass, its write is lost).
    int aPerdre = 0;
    QByteArray seulement;
    // Requests handed to the serving device, and answers it wrote that were lost.
    int transmises = 0;
    int perdues = 0;
    // Requests of that method handed to the serving device.
    int transmisesDe(const QByteArray& methode) const { return _parMethode.value(methode); }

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
            transmettre(client, requete);
        });
    }
    void transmettre(QTcpSocket* client, const QByteArray& requete)
    {
        ++transmises;
        ++_parMethode[requete.left(requete.indexOf(' '))];
        auto* amont = new QTcpSocket(this);
        auto reponse = std::make_shared<QByteArray>();
        QPointer<QTcpSocket> c(client);
        connect(amont, &QTcpSocket::connected, amont, [amont, requete] { amont->write(requete); });
        const bool perdable = seulement.isEmpty() || requete.startsWith(seulement + ' ');
        connect(amont, &QTcpSocket::readyRead, this, [this, amont, reponse, c, perdable] {
            *reponse += amont->readAll();
            const qsizetype n = longueurMessageHttp(*reponse);
            if (n == 0) return;
            amont->disconnectFromHost();
            amont->deleteLater();
            if (!c) return;
            // The serving device wrote its whole answer: it acted on the request.
            if (perdable && aPerdre != 0) {
                if (aPerdre > 0) --aPerdre;
                ++perdues;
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
    QHash<QByteArray, int> _parMethode;
};
}
