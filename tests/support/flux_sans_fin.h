/*
 * Drives blocking Qt sockets on a worker thread without an event loop, and shares its progress
 * with the owner through atomics. The constructor returns once the worker listens, so a client can
 * connect at once; the destructor ends the stream and joins the thread.
 */
#pragma once
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <thread>

namespace zolt::test {

// A server on its own thread that answers the first request with an endless chunked stream,
// written as fast as the connection takes it, and counts what it could write.
class FluxSansFin {
public:
    FluxSansFin()
    {
        QTcpServer pret;
        pret.listen(QHostAddress::LocalHost, 0);
        port = pret.serverPort();
        pret.close();
        _fil = std::thread([this] {
            QTcpServer serveur;
            if (!serveur.listen(QHostAddress::LocalHost, port)) return;
            _ecoute = true;
            if (!serveur.waitForNewConnection(20000)) return;
            QTcpSocket* c = serveur.nextPendingConnection();
            QByteArray requete;
            while (!requete.contains("\r\n\r\n") && c->waitForReadyRead(5000)) requete += c->readAll();
            c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
            // The chunk size is in hexadecimal: 10000 announces the 65536 spaces that follow.
            const QByteArray morceau = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
            while (!_fin && c->state() == QAbstractSocket::ConnectedState && ecrits < (qint64(4) << 30)) {
                // write() only queues, so the 1 MiB bound makes `ecrits` follow what the peer
                // takes, ahead by that queue at most plus one chunk; chunk framing is counted too.
                if (c->bytesToWrite() < 1024 * 1024) ecrits += c->write(morceau);
                // Without an event loop, this wait is what sends the queue; its 50 ms limit lets
                // `_fin` be seen when the client stops reading.
                c->waitForBytesWritten(50);
            }
            // Stays false when the loop ended through `_fin` or the 4 GiB cap with the client
            // still connected.
            ferme = c->state() != QAbstractSocket::ConnectedState;
            delete c;
        });
        while (!_ecoute) std::this_thread::yield();
    }
    ~FluxSansFin()
    {
        _fin = true;
        _fil.join();
    }
    quint16 port = 0;
    std::atomic<qint64> ecrits{0};
    std::atomic<bool> ferme{false};

private:
    std::atomic<bool> _ecoute{false};
    std::atomic<bool> _fin{false};
    std::thread _fil;
};
}
