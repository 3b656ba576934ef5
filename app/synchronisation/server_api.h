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
class QHostAddress;

namespace zolt {

class SqliteDb;

// The shop's local-network HTTP server: the client devices check that it is there, read the
// branch's products and a product's open cart totals, and have the stock of what they sold
// rebuilt from this device's own journal. Every request carries the shop's key in the header
// X-Zolt-Cle, checked before anything else. A request that creates rows may carry its sender's
// key for that one action in X-Zolt-Demande: it is then acted on once, however often it comes
// (synchronisation/demandes_uniques.h).
class ServeurLocal : public QObject {
    Q_OBJECT
public:
    static ServeurLocal& instance();
    static constexpr quint16 portParDefaut = 8080;
    static constexpr qsizetype corpsMaximal = 1024 * 1024;
    static constexpr const char* nomEnteteCle = "X-Zolt-Cle";
    static constexpr const char* nomEnteteDemande = "X-Zolt-Demande";
    static constexpr const char* cleSecrete = "cle_reseau_local";
    // No peer can hold the process's descriptors, nor shut out the devices that know the key. A
    // connection counts as without the key from the moment it is taken until the key's header line
    // has been read (its header is read as soon as its line arrives); at most `sansCleMax` such
    // connections are held, never more, and a few per peer address. Every connection is taken at
    // once, one per pass of the event loop (a device's request sent meanwhile is there when its
    // turn comes), so the listening queue never fills and a device's connection never waits
    // behind a flood. What came on a newcomer is read before anything is decided. When the share
    // is full, one of them leaves: one that sent bytes without the key, then one silent past a
    // short grace, oldest first, its late bytes read before it goes, so a device whose key is on
    // its way stays; else, all being new, one that the newcomer outranks, oldest first: for a
    // newcomer from an address whose connections lately showed the key (a device), one from an
    // address whose did not, those that lately left without it first; for another newcomer from an
    // address none of whose connections lately left without the key, one from an address some of
    // whose did, then one from an address holding more of the share than the newcomer's; else the
    // newcomer itself.
    // Connections that have shown the key have their own budget and never go for keyless ones:
    // past `connexionsMax` of them, a new connection is closed at once. A connection that does not
    // show the key in time, is silent before its request is whole, whose request is not whole by
    // the deadline, or whose answer is not taken in time, is closed.
    static constexpr int connexionsMax = 128;
    static constexpr int sansCleMax = 64;
    static constexpr int sansCleParAdresse = 16;
    // The key's header comes within the first bytes of any request.
    static constexpr qsizetype octetsAvantCle = 8 * 1024;
    // A connection that has sent nothing yet is not closed for a newcomer before this.
    static constexpr int graceMs = 250;
    // How long an address stays one whose connections left without the key, and how many such
    // addresses are remembered (past that, the rest count as any other).
    static constexpr int memoireSansCleMs = 30'000;
    static constexpr int adressesRetenuesMax = 4096;
    // Hundreds of peers each have at most a connection or two waiting to be taken: the system's
    // queue holds them all (up to its own limit), so that no device's connection is turned away.
    static constexpr int fileEcoute = 4096;
    static constexpr int delaiInactiviteParDefautMs = 10'000;
    static constexpr int delaiRequeteParDefautMs = 30'000;
    static constexpr int delaiCleParDefautMs = 2'000;
    static constexpr int delaiEnvoiParDefautMs = 15'000;
    // Tests shorten them.
    void setDelais(int inactiviteMs, int requeteMs)
    {
        _delaiInactiviteMs = inactiviteMs;
        _delaiRequeteMs = requeteMs;
    }
    void setDelaisCleEtEnvoi(int cleMs, int envoiMs)
    {
        _delaiCleMs = cleMs;
        _delaiEnvoiMs = envoiMs;
    }
    int connexionsOuvertes() const { return int(_connexions.size()); }
    int connexionsSansCle() const { return int(_sansCle.size()); }
    int connexionsAvecCle() const { return int(_connexions.size() - _sansCle.size()); }
    // The most connections without the key held at once since the server started.
    int piqueSansCle() const { return _piqueSansCle; }

    // Listens on that address only (port 8080, or ZOLT_PORT_SERVEUR_LOCAL). Throws on failure.
    QCoro::Task<> startServer(QString adresse);
    void stopServer();
    bool ecoute() const;
    quint16 port() const;
    // The port startServer listens on: 8080, or ZOLT_PORT_SERVEUR_LOCAL when it is set.
    static quint16 portConfigure();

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
        // The peer's address as this server sees it: what a device holds is bound to it.
        QString adresseDistante;
    };
    // Checks the key, then answers through the routes; a request other than a read that carries
    // its action's key is answered once for that key, whichever route takes it.
    Reponse traiter(const Requete& r) const;
    // An area's routes, asked after the key check and the server's own routes, in the order they
    // were added: the first answer wins; none answers 404. Each runs parameterised SQL only.
    using RouteLocale = std::function<std::optional<Reponse>(const Requete& r, const QStringList& segments)>;
    static void ajouterRoutes(RouteLocale routes);
    // A route whose answer is large (a whole list) is built in a worker, on a connection of its
    // own, so that many clients asking it never hold the interface thread: the route answers the
    // builder, or nothing when the request is not its own. Asked before the others.
    using ConstructionEnFond = std::function<Reponse(SqliteDb& lecture)>;
    using RouteEnFond = std::function<std::optional<ConstructionEnFond>(const Requete& r, const QStringList& segments)>;
    static void ajouterRoutesEnFond(RouteEnFond routes);
    // The branch's products as the list route answers them, read on that connection.
    static QByteArray produitsEnJson(SqliteDb& db, const QString& idm, const QString& idSuc);

private:
    ServeurLocal();
    ~ServeurLocal() override;
    // The server's own routes, then the areas': the first that takes the request answers.
    Reponse router(const Requete& r) const;
    void lire(QTcpSocket* s);
    void repondre(QTcpSocket* s, const Requete& r, const Reponse& rep, qint64 dureeMs);
    // Takes the connection waiting, from the event loop: the next one comes on the next pass.
    void accepter();
    void accueillir(QTcpSocket* s);
    // Brings the share without the key back under its cap once a newcomer without it is in.
    void placer(QTcpSocket* nouvelle);
    // Closes a connection that has not shown the key, to make room.
    void ecarter(QTcpSocket* s);
    // The connection without the key that may go first (of that address when given): the oldest
    // that sent bytes without it, else the oldest silent one past its grace; or none.
    QTcpSocket* plusVieilleSansCle(const QHostAddress& adresse) const;
    // Reads the bytes come on a connection and not yet read: whether it no longer lacks the key
    // (shown, refused or gone).
    bool rattraper(QTcpSocket* s);
    // Makes one connection without the key leave, s when s is given, else the first that may
    // (of that address when given): false when none may.
    bool libererUne(const QHostAddress& adresse, QTcpSocket* s = nullptr);
    // Brings each address back within its share, as far as it can.
    void resserrerAdresses();
    // Whether a connection from that address lately left without showing the key.
    bool adresseSuspecte(const QHostAddress& adresse) const { return retenue(_suspectes, adresse); }
    void retenirSuspecte(const QHostAddress& adresse) { retenir(_suspectes, adresse); }
    // Whether a connection from that address lately showed the key: a device of the shop.
    bool adresseConnue(const QHostAddress& adresse) const { return retenue(_connues, adresse); }
    bool retenue(const QHash<QHostAddress, qint64>& adresses, const QHostAddress& adresse) const;
    void retenir(QHash<QHostAddress, qint64>& adresses, const QHostAddress& adresse);
    // Which connection without the key gives its place to a newcomer when none may leave on its
    // own: null when the newcomer is the one to go.
    QTcpSocket* cedantePour(QTcpSocket* nouvelle) const;
    // Whether the key's header line has arrived in the bytes read so far: yes, no (a wrong key, or
    // none before the header's end or the first bytes' limit), or not yet.
    enum class Cle { Montree, Refusee, Attendue };
    Cle cleVue(const QByteArray& tampon) const;
    // A large answer (the product list: with thousands of products each takes a good part of a
    // second, and many clients call it) is built in a worker, on a connection of its own.
    QCoro::Task<> repondreEnFond(QPointer<QTcpSocket> s, Requete r, ConstructionEnFond construire, qint64 debutMs);

    std::unique_ptr<QTcpServer> _serveur;
    QString _cle;
    QHash<QTcpSocket*, QByteArray> _tampons;
    QSet<QTcpSocket*> _connexions;
    QList<QTcpSocket*> _sansCle;   // in the order they came
    QHash<QTcpSocket*, qint64> _arrivees;   // on _horloge
    QElapsedTimer _horloge;
    QHash<QHostAddress, qint64> _suspectes;   // when last, on _horloge
    QHash<QHostAddress, qint64> _connues;   // when last, on _horloge
    bool _enResserrage = false;
    int _piqueSansCle = 0;
    int _delaiInactiviteMs = delaiInactiviteParDefautMs;
    int _delaiRequeteMs = delaiRequeteParDefautMs;
    int _delaiCleMs = delaiCleParDefautMs;
    int _delaiEnvoiMs = delaiEnvoiParDefautMs;
};
}
