/*
 * Finds printers on the local network and sends them PDFs over IPP, with coroutines on Qt sockets.
 * A search derives subnets from the machine's addresses, probes the IPP and raw ports in batches,
 * then queries the hosts whose IPP port opened. Queries and print jobs share _poster, which makes
 * one HTTP exchange under a deadline. Connections are opened on addresses that adresseAutorisee
 * has accepted. The interfaces, ports and loopback restriction come from one replaceable setting
 * shared by the whole process.
 */
#include "impression/imprimantes_reseau.h"
#include "impression/lecteur_http.h"
#include "plateforme/journal.h"
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <qcoro/qcoroabstractsocket.h>
#include <qcoro/qcorosignal.h>
#include <vector>

namespace zolt {

// ---- The printer record ---------------------------------------------------------------------

QString ImprimanteReseau::uri() const
{
    return QStringLiteral("ipp://") + adresseIp + QStringLiteral(":631/") + (chemin.isEmpty() ? QStringLiteral("ipp/print") : chemin);
}

std::optional<ImprimanteReseau> ImprimanteReseau::depuisIdentifiant(const QString& identifiant)
{
    if (!identifiant.startsWith(QLatin1String("ipp://"))) return std::nullopt;
    // Strict parsing refuses a malformed address instead of repairing it, and the caller then
    // treats the identifier as not being a network printer.
    const QUrl uri(identifiant, QUrl::StrictMode);
    if (!uri.isValid() || uri.host().isEmpty()) return std::nullopt;
    ImprimanteReseau i;
    i.adresseIp = uri.host();
    i.ipp = true;
    i.chemin = uri.path().startsWith(QLatin1Char('/')) ? uri.path().mid(1) : uri.path();
    // The identifier says nothing about formats, so PDF is assumed for a printer rebuilt from it.
    i.formats = {QStringLiteral("application/pdf")};
    return i;
}

QString ImprimanteReseau::libelle() const
{
    if (!modele.isEmpty()) return modele;
    if (!nomImprimante.isEmpty()) return nomImprimante;
    if (port9100 && !ipp) return QStringLiteral("Imprimante (port 9100)");
    return QStringLiteral("Imprimante réseau");
}

QStringList ImprimanteReseau::formatsBureau() const
{
    QStringList r;
    // Media names are searched for a fragment. The underscore matters: "iso_a4_210x297mm" counts
    // as A4, while "iso_a4-extra_235.5x322.3mm" does not.
    auto offert = [&](const char* morceau) {
        return std::any_of(medias.begin(), medias.end(), [&](const QString& m) { return m.contains(QLatin1String(morceau)); });
    };
    if (offert("a3_")) r << QStringLiteral("A3");
    if (offert("a4_")) r << QStringLiteral("A4");
    if (offert("a5_")) r << QStringLiteral("A5");
    return r;
}

// ---- Where the network side meets the machine -------------------------------------------------

namespace {
bool estBouclage(const QString& adresse)
{
    QHostAddress a;
    return a.setAddress(adresse) && a.protocol() == QAbstractSocket::IPv4Protocol && a.isLoopback();
}

ReseauImprimantes& reseauCourant()
{
    // Built at first use, so the environment variables are read once; afterwards setReseau() is
    // what changes the setting.
    static ReseauImprimantes r = ReseauImprimantes::parDefaut();
    return r;
}

// Only dotted IPv4 literals are contacted: a typed name would otherwise go to the resolver, and
// in the loopback mode nothing outside 127.0.0.0/8 may be reached.
QHostAddress adresseAutorisee(const QString& adresse)
{
    QHostAddress a;
    const QString t = adresse.trimmed();
    static const QRegularExpression quad(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    if (!quad.match(t).hasMatch() || !a.setAddress(t) || a.protocol() != QAbstractSocket::IPv4Protocol)
        throw std::runtime_error(QStringLiteral("Adresse IP invalide : %1").arg(adresse).toStdString());
    if (reseauCourant().bouclageSeulement && !a.isLoopback())
        throw std::runtime_error(QStringLiteral("Adresse hors de la boucle locale refusée : %1").arg(adresse).toStdString());
    return a;
}

}

ReseauImprimantes ReseauImprimantes::duSysteme()
{
    ReseauImprimantes r;
    r.interfaces = [] {
        QList<QStringList> liste;
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
            QStringList adresses;
            for (const QNetworkAddressEntry& e : i.addressEntries()) {
                const QHostAddress ip = e.ip();
                // Loopback and self-assigned link-local addresses (169.254.x.x) are left out, so
                // no search is run around them. An interface with nothing left does not appear in
                // the list.
                if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback() || ip.isLinkLocal()) continue;
                adresses << ip.toString();
            }
            if (!adresses.isEmpty()) liste << adresses;
        }
        return liste;
    };
    return r;
}

ReseauImprimantes ReseauImprimantes::bouclage(const QStringList& adresses, quint16 portIpp, quint16 portBrut)
{
    QList<QStringList> liste;
    for (const QString& a : adresses)
        if (estBouclage(a.trimmed())) liste << QStringList{a.trimmed()};
    ReseauImprimantes r;
    r.interfaces = [liste] { return liste; };
    r.bouclageSeulement = true;
    r.portIpp = portIpp;
    r.portBrut = portBrut;
    return r;
}

ReseauImprimantes ReseauImprimantes::parDefaut()
{
    const QString liste = qEnvironmentVariable("ZOLT_IMPRIMANTES_BOUCLAGE");
    // A non-empty list of addresses is what switches the program to loopback mode; the port
    // variables are read in that mode alone.
    if (liste.isEmpty()) return duSysteme();
    auto port = [](const char* variable, quint16 repli) {
        bool ok = false;
        const int p = qEnvironmentVariable(variable).toInt(&ok);
        // Text that is not a number, zero, or a value past 65535 gives the fallback port, so the
        // narrowing to 16 bits cannot wrap.
        return ok && p > 0 && p < 65536 ? quint16(p) : repli;
    };
    return bouclage(liste.split(QLatin1Char(','), Qt::SkipEmptyParts), port("ZOLT_PORT_IPP", 631), port("ZOLT_PORT_BRUT", 9100));
}

const ReseauImprimantes& ImprimantesReseau::reseau() { return reseauCourant(); }
void ImprimantesReseau::setReseau(ReseauImprimantes r) { reseauCourant() = std::move(r); }

namespace {
// Relays the first of: data to read, the end of the connection, the delay.
class AttenteSocket : public QObject {
    Q_OBJECT
public:
    // connecter() uses the same values, where donnees means that the connection opened.
    enum Evenement { donnees, fermee, delaiDepasse };
signals:
    void fin(int evenement);
};

QCoro::Task<int> attendreSocket(QTcpSocket* s, std::chrono::milliseconds delai)
{
    // Data is looked for before the state, because bytes may still wait in the buffer after the
    // other side has closed.
    if (s->bytesAvailable() > 0) co_return AttenteSocket::donnees;
    // A socket already closed would send no further signal, and the wait would last until the
    // timer.
    if (s->state() != QAbstractSocket::ConnectedState) co_return AttenteSocket::fermee;
    // The relay is the context object of the connections below, so they end with this coroutine
    // and a later socket signal cannot reach a destroyed local.
    AttenteSocket relais;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    QObject::connect(s, &QTcpSocket::readyRead, &relais, [&relais] { emit relais.fin(AttenteSocket::donnees); });
    QObject::connect(s, &QTcpSocket::disconnected, &relais, [&relais] { emit relais.fin(AttenteSocket::fermee); });
    QObject::connect(s, &QAbstractSocket::errorOccurred, &relais, [&relais] { emit relais.fin(AttenteSocket::fermee); });
    QObject::connect(&minuterie, &QTimer::timeout, &relais, [&relais] { emit relais.fin(AttenteSocket::delaiDepasse); });
    minuterie.start(delai);
    co_return co_await qCoro(&relais, &AttenteSocket::fin);
}

// Connects within the delay; a refusal ends the wait at once (unlike waiting for "connected" alone).
QCoro::Task<bool> connecter(QTcpSocket* s, const QHostAddress& hote, quint16 port, std::chrono::milliseconds delai)
{
    AttenteSocket relais;
    QTimer minuterie;
    minuterie.setSingleShot(true);
    QObject::connect(s, &QTcpSocket::connected, &relais, [&relais] { emit relais.fin(AttenteSocket::donnees); });
    QObject::connect(s, &QAbstractSocket::errorOccurred, &relais, [&relais] { emit relais.fin(AttenteSocket::fermee); });
    QObject::connect(&minuterie, &QTimer::timeout, &relais, [&relais] { emit relais.fin(AttenteSocket::delaiDepasse); });
    minuterie.start(delai);
    s->connectToHost(hote, port);
    // The state is read directly after the call because a signal sent during connectToHost would
    // be missed: qCoro starts listening at the await below.
    if (s->state() == QAbstractSocket::ConnectedState) co_return true;
    if (s->state() == QAbstractSocket::UnconnectedState) co_return false;
    const int e = co_await qCoro(&relais, &AttenteSocket::fin);
    // The state is checked again, since the connection may have dropped between the signal and the
    // resumption.
    co_return e == AttenteSocket::donnees && s->state() == QAbstractSocket::ConnectedState;
}

// The socket of one exchange, without proxy. Shut in every case, errors included; deleted
// later because a signal of the socket may be what resumed the coroutine that owns it.
struct PriseTcp {
    QTcpSocket* prise = new QTcpSocket;
    PriseTcp() { prise->setProxy(QNetworkProxy::NoProxy); }
    ~PriseTcp()
    {
        prise->abort();
        prise->deleteLater();
    }
    PriseTcp(const PriseTcp&) = delete;
    PriseTcp& operator=(const PriseTcp&) = delete;
};

[[noreturn]] void echouer(const QString& message) { throw std::runtime_error(message.toStdString()); }
const QString messageDelai = QStringLiteral("L'imprimante ne répond pas (délai dépassé).");
}

// HTTP/1.1 by hand over one connection: the request is sent exactly once (an HTTP library may
// send a POST again after a dropped connection, and a printer would print the job twice).
// The connection must open within the delay, and the whole exchange end within twice the delay:
// a printer that trickles its answer cannot hold the program longer than that.
QCoro::Task<std::optional<QByteArray>> ImprimantesReseau::_poster(QString adresse, QString chemin, QByteArray corps,
                                                                std::chrono::milliseconds delai)
{
    // A refused address throws before a socket exists. From here on, connection and protocol
    // failures are thrown, while an empty result means that the printer answered with an HTTP
    // status other than 200.
    const QHostAddress hote = adresseAutorisee(adresse);
    const quint16 port = reseau().portIpp;
    // With a delay of 60 seconds the connection has 60 at most, and the exchange ends by 120.
    const QDeadlineTimer echeance(2 * delai);
    // What is left of the common deadline, given to each wait in turn so that the steps share one
    // budget; held at zero or above so that no wait starts with a negative time.
    auto reste = [&echeance] { return std::chrono::milliseconds(std::max<qint64>(0, echeance.remainingTime())); };
    const PriseTcp garde;
    QTcpSocket* prise = garde.prise;
    if (!co_await connecter(prise, hote, port, std::min(delai, reste())))
        echouer(prise->error() == QAbstractSocket::ConnectionRefusedError ? QStringLiteral("Connexion refusée par l'imprimante.")
                                                                           : messageDelai);

    // Slashes are excluded from the encoding so that "ipp/print" stays a path, while a space
    // becomes %20. Content-Length counts the bytes of the whole body, PDF included, and
    // "Connection: close" asks the printer to close after its answer.
    const QByteArray tete = "POST /" + QUrl::toPercentEncoding(chemin, "/") + " HTTP/1.1\r\nHost: " + hote.toString().toLatin1() + ':' +
                            QByteArray::number(port) + "\r\nContent-Type: application/ipp\r\nContent-Length: " +
                            QByteArray::number(corps.size()) + "\r\nConnection: close\r\n\r\n";
    prise->write(tete);
    prise->write(corps);
    while (prise->bytesToWrite() > 0) {
        // False covers both a timeout and a lost connection; the socket's state tells which
        // message applies.
        if (!co_await qCoro(prise).waitForBytesWritten(reste())) {
            if (prise->state() != QAbstractSocket::ConnectedState) echouer(LecteurHttp::messageCoupe());
            echouer(messageDelai);
        }
    }

    LecteurHttp lecteur;
    while (lecteur.etat() == LecteurHttp::Etat::aSuivre) {
        const int e = co_await attendreSocket(prise, reste());
        // What has arrived is read before the event is judged, because a closing connection or an
        // expired wait may leave a complete answer in the buffer.
        const QByteArray morceau = prise->readAll();
        if (lecteur.ajouter(morceau) != LecteurHttp::Etat::aSuivre) break;
        // The deadline is checked even when data came, otherwise small pieces arriving steadily
        // would keep the loop going.
        if (e == AttenteSocket::delaiDepasse || echeance.hasExpired()) echouer(messageDelai);
        // The end is declared once nothing remains to read. If the last bytes come with the
        // closing, this turn parses them and the next one, finding an empty buffer and a closed
        // socket, calls finDeConnexion().
        if (e == AttenteSocket::fermee && morceau.isEmpty()) lecteur.finDeConnexion();
    }
    if (lecteur.etat() == LecteurHttp::Etat::erreur) echouer(lecteur.erreur());
    // Any other status: the body is not wanted, the connection is dropped with it.
    if (lecteur.statut() != 200) co_return std::nullopt;
    co_return lecteur.corps();
}

// An empty result means that the job was accepted; otherwise the text is the reason, in words for
// the user. Errors thrown by the exchange or by the reading of the answer are turned into such
// text.
QCoro::Task<std::optional<QString>> ImprimantesReseau::imprimerPdf(ImprimanteReseau imprimante, QByteArray pdf, QString nomTravail)
{
    if (!imprimante.pdfDirect()) co_return QStringLiteral("Cette imprimante n'accepte pas le PDF en direct.");
    QList<AttributIpp> attributs = operation(imprimante.uri());
    attributs << AttributIpp{0x42, QStringLiteral("requesting-user-name"), QStringLiteral("ZOLT")}
              << AttributIpp{0x42, QStringLiteral("job-name"), nomTravail}
              << AttributIpp{0x49, QStringLiteral("document-format"), QStringLiteral("application/pdf")};
    // In IPP the document follows the encoded attributes directly, in the same HTTP body.
    const QByteArray corps = requete(printJob, 2, attributs) + pdf;
    try {
        const auto reponse = co_await _poster(imprimante.adresseIp, imprimante.chemin, corps, std::chrono::seconds(60));
        if (!reponse) co_return QStringLiteral("L'imprimante n'a pas répondu.");
        const ReponseIpp r = lireReponse(*reponse);
        // IPP success codes go up to 0x00FF, so 0x0001 is an accepted job with a remark, while
        // 0x0400 is a refusal and is shown as "0x400".
        if (r.statut > 0x00FF)
            co_return QStringLiteral("L'imprimante a refusé le document (code IPP 0x%1).").arg(QString::number(r.statut, 16));
        journal(QStringLiteral("🖨️ [IPP] Travail « %1 » accepté par %2").arg(nomTravail, imprimante.adresseIp));
        co_return std::nullopt;
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    } catch (...) {
        co_return QStringLiteral("Erreur inconnue de l'imprimante.");
    }
}

// ---- Discovery --------------------------------------------------------------------------------

bool ImprimantesReseau::_privee(const QString& adresse)
{
    const QStringList parts = adresse.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    int o[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        o[i] = parts[i].toInt(&ok);
        if (!ok) return false;
    }
    return o[0] == 10 || (o[0] == 192 && o[1] == 168) || (o[0] == 172 && o[1] >= 16 && o[1] <= 31);
}

int ImprimantesReseau::_ordreIp(const QString& a, const QString& b)
{
    const QStringList pa = a.split(QLatin1Char('.')), pb = b.split(QLatin1Char('.'));
    for (int i = 0; i < 4; ++i) {
        const int x = i < pa.size() ? pa[i].toInt() : 0;
        const int y = i < pb.size() ? pb[i].toInt() : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QList<SousReseau> ImprimantesReseau::sousReseaux()
{
    QList<SousReseau> r;
    try {
        const auto& source = reseau();
        const QList<QStringList> interfaces = source.interfaces ? source.interfaces() : QList<QStringList>();
        for (const QStringList& adresses : interfaces) {
            for (const QString& a : adresses) {
                // Public addresses are skipped, so the search does not probe beyond private
                // networks. Loopback addresses are not private either, and pass in loopback mode
                // alone.
                if (!_privee(a) && !(source.bouclageSeulement && estBouclage(a))) continue;
                const QString base = a.left(a.lastIndexOf(QLatin1Char('.')));
                if (std::none_of(r.begin(), r.end(), [&](const SousReseau& s) { return s.base == base; })) r.append({base, a});
            }
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("⚠️ [Imprimantes] Interfaces réseau illisibles : ") + QString::fromUtf8(e.what()));
    }
    return r;
}

// The address is taken by value because the probe goes on running while the caller starts others.
// A refused address counts as a closed port, so one bad candidate does not stop a search.
QCoro::Task<bool> ImprimantesReseau::_ouvert(QString adresse, quint16 port)
{
    QHostAddress hote;
    try {
        hote = adresseAutorisee(adresse);
    } catch (...) {
        co_return false;
    }
    const PriseTcp garde;
    QTcpSocket* prise = garde.prise;
    // The connection is opened and then dropped by the guard without a byte being sent, so the
    // probe gives a raw port nothing to print.
    co_return co_await connecter(prise, hote, port, std::chrono::milliseconds(700));
}

QCoro::Task<std::optional<ImprimanteReseau>> ImprimantesReseau::interroger(QString adresse)
{
    // Tried in this order until one answers with a success code; the empty path addresses the root
    // of the printer's server.
    const QStringList chemins = {QStringLiteral("ipp/print"), QStringLiteral("ipp"), QString()};
    for (const QString& chemin : chemins) {
        const QString uri = QStringLiteral("ipp://") + adresse + QStringLiteral(":631/") + chemin;
        QList<AttributIpp> a = operation(uri);
        a << AttributIpp{0x44, QStringLiteral("requested-attributes"), QStringLiteral("printer-make-and-model")};
        for (const char* v : {"printer-name", "printer-info", "document-format-supported", "media-supported", "color-supported"})
            a << AttributIpp{0x44, QString(), QString::fromLatin1(v)};
        try {
            const auto corps = co_await _poster(adresse, chemin, requete(getPrinterAttributes, 1, a));
            if (!corps) continue;
            const ReponseIpp r = lireReponse(*corps);
            if (r.statut >= 0x0100) continue;
            // A missing attribute gives empty text, so a printer that reports little still yields
            // a record.
            auto premier = [&](const char* nom) { return r.attributs.value(QString::fromLatin1(nom)).value(0); };
            ImprimanteReseau i;
            i.adresseIp = adresse;
            i.ipp = true;
            i.chemin = chemin;
            i.modele = premier("printer-make-and-model");
            i.nomImprimante = premier("printer-info").isEmpty() ? premier("printer-name") : premier("printer-info");
            i.formats = r.attributs.value(QStringLiteral("document-format-supported"));
            i.medias = r.attributs.value(QStringLiteral("media-supported"));
            i.couleur = premier("color-supported") == QLatin1String("true");
            co_return i;
        } catch (...) {
            // A timeout, a refusal or an unreadable answer on one path leads to the next; errors
            // of the exchange do not reach the search.
            continue;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<QList<ImprimanteReseau>> ImprimantesReseau::rechercher(std::function<void(double)> progres)
{
    auto dire = [&](double v) {
        if (progres) progres(v);
    };
    // Two subnets at most, which bounds the search to 508 addresses on a machine with many
    // interfaces.
    const QList<SousReseau> reseaux = sousReseaux().mid(0, 2);
    QStringList candidats;
    for (const SousReseau& s : reseaux)
        for (int h = 1; h <= 254; ++h) {
            const QString a = s.base + QLatin1Char('.') + QString::number(h);
            if (a != s.moi) candidats << a;
        }
    const quint16 portIpp = reseau().portIpp, portBrut = reseau().portBrut;
    QSet<QString> hotesIpp, hotesBrut;
    constexpr int lot = 64;
    for (qsizetype debut = 0; debut < candidats.size(); debut += lot) {
        const QStringList morceau = candidats.mid(debut, lot);
        // Every probe of the batch is started before any is awaited: up to 128 connections at once.
        std::vector<QCoro::Task<bool>> sondes631, sondes9100;
        for (const QString& a : morceau) {
            sondes631.push_back(_ouvert(a, portIpp));
            sondes9100.push_back(_ouvert(a, portBrut));
        }
        // The order of the awaits does not matter to the result, as the probes are already
        // running; a batch lasts about as long as its slowest probe.
        for (qsizetype k = 0; k < morceau.size(); ++k) {
            if (co_await sondes631[size_t(k)]) hotesIpp.insert(morceau[k]);
            if (co_await sondes9100[size_t(k)]) hotesBrut.insert(morceau[k]);
        }
        // Probing fills the first 85 percent: after 64 of 253 addresses the value is about 0.215.
        // Without candidates the loop is not entered, so the division by zero cannot occur.
        dire(double(debut + morceau.size()) / double(candidats.size()) * 0.85);
    }
    QStringList hotes = QStringList(hotesIpp.begin(), hotesIpp.end());
    for (const QString& a : hotesBrut)
        if (!hotesIpp.contains(a)) hotes << a;
    // Sets have no useful order, so the hosts are sorted to be queried and listed by address.
    std::sort(hotes.begin(), hotes.end(), [](const QString& a, const QString& b) { return _ordreIp(a, b) < 0; });

    QList<ImprimanteReseau> trouvees;
    for (const QString& a : hotes) {
        std::optional<ImprimanteReseau> i;
        if (hotesIpp.contains(a)) i = co_await interroger(a);
        if (i) {
            i->port9100 = hotesBrut.contains(a);
        } else {
            // No usable IPP answer: the host is still recorded, with the ports that opened as all
            // that is known of it.
            i = ImprimanteReseau{};
            i->adresseIp = a;
            i->ipp = hotesIpp.contains(a);
            i->port9100 = hotesBrut.contains(a);
        }
        trouvees << *i;
    }
    dire(1.0);
    QList<ImprimanteReseau> r;
    for (const auto& i : trouvees)
        if (!i.modele.isEmpty() || !i.nomImprimante.isEmpty() || i.port9100) r << i;
    journal(QStringLiteral("🔎 [Imprimantes] %1 imprimante(s) trouvée(s) sur %2 adresse(s)").arg(r.size()).arg(candidats.size()));
    co_return r;
}
}

#include "imprimantes_reseau.moc"
