/*
 * Runs a small HTTP server on loopback within a Qt event loop. Functions queued through
 * Inscription run in the constructor and fill two handler tables, one by path and one by path and
 * action. Each connection gathers bytes in its own buffer until the headers and the announced body
 * are there; the request is then parsed, kept if asked, matched to a forced reply or a handler,
 * and answered once before the connection closes. Handlers run inside the read slot, so a slow one
 * holds up the other connections. The SQLite store opens before the port, and stopping drops both,
 * then tries to hold the port number.
 */
#include "serveur_demo.h"
#include "plateforme/horloge.h"
#include "services/sqlite_db.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace demo {

namespace {
// Built at the first call, so static Inscription objects in other source files can register
// whatever order those files are initialised in.
std::vector<std::function<void(ServeurDemo&)>>& inscriptions()
{
    static std::vector<std::function<void(ServeurDemo&)>> v;
    return v;
}

QByteArray texteStatut(int statut)
{
    switch (statut) {
    case 200: return "OK";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Splits before decoding, so an encoded separator stays in its value: "a=1%262&b" gives a = "1&2"
// and b = "". When a name comes twice, the last value wins.
QMap<QString, QString> lireFormulaire(const QByteArray& corps)
{
    QMap<QString, QString> champs;
    for (const QByteArray& paire : corps.split('&')) {
        if (paire.isEmpty()) continue;
        const qsizetype egal = paire.indexOf('=');
        QByteArray cle = egal < 0 ? paire : paire.left(egal);
        QByteArray valeur = egal < 0 ? QByteArray() : paire.mid(egal + 1);
        // Plus signs turn into spaces before the percent decoding; the other way round, a real
        // plus sent as %2B would be lost. "1%2B1+x" gives "1+1 x".
        cle.replace('+', ' ');
        valeur.replace('+', ' ');
        champs.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(cle)), QString::fromUtf8(QByteArray::fromPercentEncoding(valeur)));
    }
    return champs;
}

// Compared with the announced Content-Length, so an oversized body is refused before it is waited
// for.
constexpr qsizetype corpsMaximal = 64 * 1024 * 1024;
}

// Only queues the function: it reaches servers constructed afterwards, not one that already
// exists.
Inscription::Inscription(std::function<void(ServeurDemo&)> f) { inscriptions().push_back(std::move(f)); }

Reponse Reponse::json(const QJsonObject& objet, int statut)
{
    return Reponse{statut, QJsonDocument(objet).toJson(QJsonDocument::Compact), "application/json; charset=utf-8", 0};
}

// The status stays 200 unless one is passed: the failure is then told by the body's "status" field
// alone.
Reponse Reponse::erreur(const QString& message, int statut)
{
    return json(QJsonObject{{"status", "error"}, {"message", message}}, statut);
}

Reponse Reponse::brut(const QByteArray& corps, const QByteArray& type, int statut) { return Reponse{statut, corps, type, 0}; }

Reponse Reponse::coupure(int delaiMs)
{
    Reponse r;
    r.delaiMs = delaiMs;
    r.couper = true;
    return r;
}

ServeurDemo::ServeurDemo()
{
    // Two functions that register the same path leave the handler of whichever ran last, since
    // route replaces.
    for (const auto& f : inscriptions()) f(*this);
}

ServeurDemo::~ServeurDemo()
{
    // arreter may take the port again to hold it, so the release has to come after it.
    arreter();
    libererPort();
}

void ServeurDemo::libererPort()
{
    if (_portGarde >= 0) ::close(_portGarde);
    _portGarde = -1;
}

bool ServeurDemo::demarrer(quint16 port, const QString& dossier, QString* erreur)
{
    // The held port is given up first, since the caller may ask for that same number again.
    libererPort();
    _dossier = dossier;
    QDir().mkpath(dossier);
    try {
        _stockage = std::make_unique<zolt::SqliteDb>();
        _stockage->ouvrir(dossier + QStringLiteral("/serveur-demo.db"));
        _stockage->query(QStringLiteral("PRAGMA journal_mode = WAL"));
        // The store's writes run inside a transaction with savepoints, and its tables carry
        // triggers: every statement keeps a journal of the pages it changes, which in a file
        // cost the upload a write to the disk for each row. In memory they last the statement.
        _stockage->exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        // One row per recipient: a new code replaces the one before it.
        _stockage->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS codes (destinataire TEXT PRIMARY KEY, code TEXT, motif TEXT, emis TEXT)"));
    } catch (const std::exception& e) {
        if (erreur) *erreur = QString::fromUtf8(e.what());
        return false;
    }
    _serveur = std::make_unique<QTcpServer>();
    if (!_serveur->listen(QHostAddress::LocalHost, port)) {
        if (erreur) *erreur = _serveur->errorString();
        _serveur.reset();
        return false;
    }
    // One signal can stand for several waiting connections, so the loop takes them until none is
    // left.
    connect(_serveur.get(), &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = _serveur->nextPendingConnection()) {
            // Half-sent requests do not pile up: silence before the request is whole closes it.
            auto* inactivite = new QTimer(s);
            // lire finds the timer again by this name. As a child of the socket, it goes with it.
            inactivite->setObjectName(QStringLiteral("inactivite"));
            inactivite->setSingleShot(true);
            connect(inactivite, &QTimer::timeout, s, &QTcpSocket::abort);
            inactivite->start(_delaiInactiviteMs);
            connect(s, &QTcpSocket::readyRead, this, [this, s, inactivite] {
                // Each arrival restarts the wait, so a slow upload lives on as long as no single
                // gap reaches the limit.
                inactivite->start(_delaiInactiviteMs);
                lire(s);
            });
            connect(s, &QTcpSocket::disconnected, this, [this, s] {
                // Buffers are keyed by the socket's address: one left behind could be picked up by
                // a later socket at the same address. The socket is deleted later because it is
                // still emitting this signal.
                _tampons.remove(s);
                s->deleteLater();
            });
        }
    });
    return true;
}

void ServeurDemo::arreter()
{
    // Read before closing, because a closed server reports port 0.
    const quint16 ancien = _serveur && _serveur->isListening() ? _serveur->serverPort() : 0;
    if (_serveur) _serveur->close();
    // Accepted sockets are children of the server and go with it, which also empties the pointers
    // that late answers hold.
    _serveur.reset();
    _stockage.reset();
    // Nothing was listening: a second stop ends here and leaves a port already held as it is.
    if (ancien == 0) return;
    libererPort();
    // Close-on-exec keeps the descriptor out of programs started from here, which would otherwise
    // keep the port bound.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    const int oui = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &oui, sizeof oui);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(ancien);
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // If the bind fails, the port is not held and _portGarde stays -1.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof adresse) == 0) _portGarde = fd;
    else ::close(fd);
}

bool ServeurDemo::estDemarre() const { return _serveur && _serveur->isListening(); }
// 0 once stopped, even while the old port is held, so url() then ends in ":0".
quint16 ServeurDemo::port() const { return _serveur ? _serveur->serverPort() : 0; }
QString ServeurDemo::url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void ServeurDemo::route(const QString& chemin, Gestionnaire g) { _routes.insert(chemin, std::move(g)); }

void ServeurDemo::routeAction(const QString& chemin, const QString& action, Gestionnaire g)
{
    _actions[chemin].insert(action, std::move(g));
}

zolt::SqliteDb& ServeurDemo::stockage()
{
    // Thrown inside a handler, this becomes the 500 answer made by traiter.
    if (!_stockage) throw std::runtime_error("serveur de démonstration non démarré");
    return *_stockage;
}

void ServeurDemo::emettreCode(const QString& destinataire, const QString& code, const QString& motif)
{
    // Lower case here and in dernierCode, so the spelling of an address does not matter. The copy
    // in memory is what dernierCode reads, and it works without an open store.
    _codes.insert(destinataire.toLower(), code);
    if (_stockage)
        _stockage->execute(QStringLiteral("INSERT OR REPLACE INTO codes VALUES (?, ?, ?, ?)"),
                           {destinataire.toLower(), code, motif, zolt::Horloge::maintenantUtc().toString(Qt::ISODate)});
    const QByteArray ligne = QStringLiteral("📨 [serveur-demo] code %1 pour %2 : %3\n").arg(motif, destinataire, code).toUtf8();
    std::fwrite(ligne.constData(), 1, size_t(ligne.size()), stdout);
    std::fflush(stdout);
}

QString ServeurDemo::dernierCode(const QString& destinataire) const { return _codes.value(destinataire.toLower()); }

void ServeurDemo::garderRequetes(int nombre)
{
    _requetesGardees = std::max(0, nombre);
    while (_requetes.size() > _requetesGardees) _requetes.removeFirst();
}

QList<Requete> ServeurDemo::requetesVers(const QString& chemin) const
{
    QList<Requete> r;
    for (const auto& q : _requetes)
        if (q.chemin == chemin) r.append(q);
    return r;
}

void ServeurDemo::lire(QTcpSocket* s)
{
    // A reference into the hash, which a removal would leave dangling: it is not used after a
    // socket is aborted nor once the handler has run.
    QByteArray& tampon = _tampons[s];
    tampon += s->readAll();
    const qsizetype finEntetes = tampon.indexOf("\r\n\r\n");
    if (finEntetes < 0) {
        if (tampon.size() > 64 * 1024) s->abort();
        return;
    }
    const QList<QByteArray> lignes = tampon.left(finEntetes).split('\n');
    // value() gives an empty string for a missing part, so a malformed first line ends as an
    // unknown path, not an access out of range.
    const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
    Requete r;
    r.methode = QString::fromLatin1(premiere.value(0));
    const QUrl url(QString::fromUtf8(premiere.value(1)));
    r.chemin = url.path();
    r.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    for (int i = 1; i < lignes.size(); ++i) {
        const qsizetype deuxPoints = lignes[i].indexOf(':');
        // Names are stored in lower case, so lookups must use it too. A repeated header keeps its
        // last value.
        if (deuxPoints > 0) r.entetes.insert(lignes[i].left(deuxPoints).trimmed().toLower(), lignes[i].mid(deuxPoints + 1).trimmed());
    }
    bool ok = true;
    const qsizetype longueur = r.entetes.value("content-length", "0").toLongLong(&ok);
    if (!ok || longueur < 0 || longueur > corpsMaximal) {
        s->write("HTTP/1.1 413 Payload Too Large\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
        s->disconnectFromHost();
        return;
    }
    // The 4 is the blank line's "\r\n\r\n": headers ending at 100 with a length of 50 need 154
    // bytes.
    if (tampon.size() < finEntetes + 4 + longueur) {
        // A large body comes in many reads: room for all of it at once, not a copy at each one.
        tampon.reserve(finEntetes + 4 + longueur);
        return;
    }
    r.corps = tampon.mid(finEntetes + 4, longueur);
    tampon.clear();
    // The request is whole: waiting for its answer (even a late one) is not idleness.
    if (auto* inactivite = s->findChild<QTimer*>(QStringLiteral("inactivite"))) inactivite->stop();

    // Query fields go in first, so a form field of the same name replaces them.
    for (const auto& [k, v] : r.query.queryItems(QUrl::FullyDecoded)) r.champs.insert(k, v);
    const QByteArray type = r.entetes.value("content-type");
    if (type.startsWith("application/x-www-form-urlencoded")) {
        const auto champs = lireFormulaire(r.corps);
        for (auto it = champs.cbegin(); it != champs.cend(); ++it) r.champs.insert(it.key(), it.value());
    } else if (type.startsWith("application/json")) {
        // A body that does not parse gives an empty object, and the handler still runs.
        r.json = QJsonDocument::fromJson(r.corps).object();
    }
    // Kept before handling, so requests that fail or get a forced reply are recorded too.
    if (_requetesGardees > 0) {
        _requetes.append(r);
        while (_requetes.size() > _requetesGardees) _requetes.removeFirst();
    }

    const Reponse rep = traiter(r);
    QByteArray sortie = "HTTP/1.1 " + QByteArray::number(rep.statut) + ' ' + texteStatut(rep.statut) + "\r\n";
    sortie += "Content-Type: " + rep.type + "\r\n";
    sortie += "Content-Length: " + QByteArray::number(rep.corps.size()) + "\r\n";
    for (const auto& [nom, valeur] : rep.entetes) sortie += nom + ": " + valeur + "\r\n";
    sortie += "Connection: close\r\n\r\n";
    sortie += rep.corps;
    // The client may hang up during the delay; the pointer is then null and nothing is sent.
    QPointer<QTcpSocket> socket(s);
    const bool couper = rep.couper;
    auto envoyer = [socket, sortie, couper] {
        if (!socket) return;
        if (couper) {
            socket->abort();
            return;
        }
        socket->write(sortie);
        // Closes only after the pending bytes are written, whereas abort drops them.
        socket->disconnectFromHost();
    };
    if (rep.delaiMs > 0)
        QTimer::singleShot(rep.delaiMs, this, envoyer);
    else
        envoyer();
}

Reponse ServeurDemo::traiter(const Requete& r)
{
    if (_forcees.contains(r.chemin)) return _forcees.value(r.chemin);
    Gestionnaire g;
    if (const auto actions = _actions.constFind(r.chemin); actions != _actions.constEnd())
        g = actions->value(r.champ(QStringLiteral("action")));
    if (!g) {
        const auto it = _routes.constFind(r.chemin);
        if (it == _routes.constEnd()) return Reponse::erreur(QStringLiteral("Script inconnu : ") + r.chemin, 404);
        g = *it;
    }
    try {
        return g(r, *this);
    } catch (const std::exception& e) {
        // The store's own text names tables and statements: it goes to the server's log, and
        // the device shows a French message it can tell its user.
        qWarning("Erreur interne sur %s : %s", qPrintable(r.chemin), e.what());
        return Reponse::erreur(QStringLiteral("Erreur interne du serveur : l'opération n'a pas été faite, réessayez."), 500);
    }
}
}
