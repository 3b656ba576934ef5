#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QTcpServer;
class QTcpSocket;

namespace zolt {

class SqliteDb;

// The shop's local-network HTTP server: the client devices check that it is there, read the
// branch's products and a product's open cart totals, and have the stock of what they sold
// rebuilt from this device's own journal. Every request carries the shop's key in the header
// X-Zolt-Cle, checked before anything else.
class ServeurLocal : public QObject {
    Q_OBJECT
public:
    static ServeurLocal& instance();
    static constexpr quint16 portParDefaut = 8080;
    static constexpr qsizetype corpsMaximal = 1024 * 1024;
    static constexpr const char* nomEnteteCle = "X-Zolt-Cle";
    static constexpr const char* cleSecrete = "cle_reseau_local";
    // No peer can hold the process's descriptors: past this many open connections a new one is
    // closed at once; a connection silent before its request is whole, or whose request is not
    // whole by the deadline, is closed.
    static constexpr int connexionsMax = 128;
    static constexpr int delaiInactiviteParDefautMs = 10'000;
    static constexpr int delaiRequeteParDefautMs = 30'000;
    // Tests shorten both.
    void setDelais(int inactiviteMs, int requeteMs)
    {
        _delaiInactiviteMs = inactiviteMs;
        _delaiRequeteMs = requeteMs;
    }
    int connexionsOuvertes() const { return int(_connexions.size()); }

    // Listens on that address only (port 8080, or ZOLT_PORT_SERVEUR_LOCAL). Throws on failure.
    QCoro::Task<> startServer(QString adresse);
    void stopServer();
    bool ecoute() const;
    quint16 port() const;

    // The shop's key: drawn at random on this device the first time, kept in the credential store.
    static QCoro::Task<QString> cleReseau();
    static QString nouvelleCle();
    // Rebuilds one product's stock from the journal: 1 when done, 0 when there was nothing to do.
    static int recalculerDepuisJournal(qint64 id);

    struct Reponse {
        int statut = 200;
        QByteArray corps;
        QByteArray type = "text/plain; charset=utf-8";
    };
    struct Requete {
        QByteArray methode;
        QString chemin;
        QHash<QByteArray, QByteArray> entetes;
        QByteArray corps;
        // The path as sent, still percent-encoded: a value holding "/" stays one segment.
        QString cheminBrut;
    };
    Reponse traiter(const Requete& r) const;
    // An area's routes, asked after the key check and the server's own routes, in the order they
    // were added: the first answer wins; none answers 404. Each runs parameterised SQL only.
    using RouteLocale = std::function<std::optional<Reponse>(const Requete& r, const QStringList& segments)>;
    static void ajouterRoutes(RouteLocale routes);
    // The branch's products as the list route answers them, read on that connection.
    static QByteArray produitsEnJson(SqliteDb& db, const QString& idm, const QString& idSuc);

private:
    ServeurLocal();
    ~ServeurLocal() override;
    void lire(QTcpSocket* s);
    void repondre(QTcpSocket* s, const Requete& r, const Reponse& rep, qint64 dureeMs);
    void accueillir(QTcpSocket* s);
    // The product list is built in a worker, on a connection of its own: with thousands of
    // products each answer takes a good part of a second, and many clients call it.
    QCoro::Task<> repondreProduits(QPointer<QTcpSocket> s, Requete r, QString idm, QString idSuc, qint64 debutMs);

    std::unique_ptr<QTcpServer> _serveur;
    QString _cle;
    QHash<QTcpSocket*, QByteArray> _tampons;
    QSet<QTcpSocket*> _connexions;
    int _delaiInactiviteMs = delaiInactiviteParDefautMs;
    int _delaiRequeteMs = delaiRequeteParDefautMs;
};
}
