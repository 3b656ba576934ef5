#include "impression/imprimantes_reseau.h"
#include "plateforme/journal.h"
#include <QHostAddress>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QtEndian>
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
    const QUrl uri(identifiant, QUrl::StrictMode);
    if (!uri.isValid() || uri.host().isEmpty()) return std::nullopt;
    ImprimanteReseau i;
    i.adresseIp = uri.host();
    i.ipp = true;
    i.chemin = uri.path().startsWith(QLatin1Char('/')) ? uri.path().mid(1) : uri.path();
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
    if (liste.isEmpty()) return duSysteme();
    auto port = [](const char* variable, quint16 repli) {
        bool ok = false;
        const int p = qEnvironmentVariable(variable).toInt(&ok);
        return ok && p > 0 && p < 65536 ? quint16(p) : repli;
    };
    return bouclage(liste.split(QLatin1Char(','), Qt::SkipEmptyParts), port("ZOLT_PORT_IPP", 631), port("ZOLT_PORT_BRUT", 9100));
}

const ReseauImprimantes& ImprimantesReseau::reseau() { return reseauCourant(); }
void ImprimantesReseau::setReseau(ReseauImprimantes r) { reseauCourant() = std::move(r); }

// ---- IPP messages -----------------------------------------------------------------------------

QByteArray ImprimantesReseau::requete(quint16 op, quint32 idRequete, const QList<AttributIpp>& attributs)
{
    QByteArray m;
    auto u16 = [&](quint16 v) {
        m.append(char(v >> 8));
        m.append(char(v & 0xFF));
    };
    m.append(char(1));
    m.append(char(1));
    u16(op);
    u16(quint16(idRequete >> 16));
    u16(quint16(idRequete & 0xFFFF));
    m.append(char(0x01));
    for (const AttributIpp& a : attributs) {
        // Lengths are two bytes: a longer name or value is cut rather than corrupting the message.
        const QByteArray nom = a.nom.toUtf8().left(0xFFFF);
        const QByteArray valeur = a.valeur.toUtf8().left(0xFFFF);
        m.append(char(a.tag));
        u16(quint16(nom.size()));
        m.append(nom);
        u16(quint16(valeur.size()));
        m.append(valeur);
    }
    m.append(char(0x03));
    return m;
}

QList<AttributIpp> ImprimantesReseau::operation(const QString& uriImprimante)
{
    return {{0x47, QStringLiteral("attributes-charset"), QStringLiteral("utf-8")},
            {0x48, QStringLiteral("attributes-natural-language"), QStringLiteral("fr")},
            {0x45, QStringLiteral("printer-uri"), uriImprimante}};
}

ReponseIpp ImprimantesReseau::lireReponse(const QByteArray& b)
{
    const qsizetype n = b.size();
    if (n < 8) throw ErreurFormatIpp("Réponse IPP trop courte.");
    auto octet = [&](qsizetype i) { return int(quint8(b.at(i))); };
    ReponseIpp r;
    r.statut = octet(2) * 256 + octet(3);
    QString dernier;
    qsizetype i = 8;
    while (i < n) {
        const int tag = octet(i);
        if (tag == 0x03) break;
        if (tag < 0x10) {   // a group delimiter
            ++i;
            continue;
        }
        if (n - i < 3) break;
        const int lnom = octet(i + 1) * 256 + octet(i + 2);
        qsizetype p = i + 3;
        if (p + lnom > n) break;
        const QString nom = QString::fromUtf8(b.constData() + p, lnom);
        p += lnom;
        if (p + 2 > n) break;
        const int lval = octet(p) * 256 + octet(p + 1);
        p += 2;
        if (p + lval > n) break;
        const QByteArray valeur = b.mid(p, lval);
        i = p + lval;
        const QString cle = nom.isEmpty() ? dernier : nom;
        dernier = cle;
        QString texte;
        if (tag == 0x21 || tag == 0x23) {
            texte = lval == 4 ? QString::number(qFromBigEndian<qint32>(valeur.constData())) : QString();
        } else if (tag == 0x22) {
            texte = lval >= 1 && valeur.at(0) != 0 ? QStringLiteral("true") : QStringLiteral("false");
        } else if (tag >= 0x40) {
            texte = QString::fromUtf8(valeur);
        } else {
            continue;   // out-of-band values, octet strings, dates, ranges, collections
        }
        r.attributs[cle].append(texte);
    }
    return r;
}

namespace {
// Relays the first of: data to read, the end of the connection, the delay.
class AttenteSocket : public QObject {
    Q_OBJECT
public:
    enum Evenement { donnees, fermee, delaiDepasse };
signals:
    void fin(int evenement);
};

QCoro::Task<int> attendreSocket(QTcpSocket* s, std::chrono::milliseconds delai)
{
    if (s->bytesAvailable() > 0) co_return AttenteSocket::donnees;
    if (s->state() != QAbstractSocket::ConnectedState) co_return AttenteSocket::fermee;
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
    if (s->state() == QAbstractSocket::ConnectedState) co_return true;
    if (s->state() == QAbstractSocket::UnconnectedState) co_return false;
    const int e = co_await qCoro(&relais, &AttenteSocket::fin);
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
const QString messageCoupe = QStringLiteral("L'imprimante a coupé la connexion.");
}

// HTTP/1.1 by hand over one connection: the request is sent exactly once (an HTTP library may
// send a POST again after a dropped connection, and a printer would print the job twice).
QCoro::Task<std::optional<QByteArray>> ImprimantesReseau::_poster(QString adresse, QString chemin, QByteArray corps,
                                                                std::chrono::milliseconds delai)
{
    const QHostAddress hote = adresseAutorisee(adresse);
    const quint16 port = reseau().portIpp;
    const PriseTcp garde;
    QTcpSocket* prise = garde.prise;
    if (!co_await connecter(prise, hote, port, delai))
        echouer(prise->error() == QAbstractSocket::ConnectionRefusedError ? QStringLiteral("Connexion refusée par l'imprimante.")
                                                                           : messageDelai);

    const QByteArray tete = "POST /" + QUrl::toPercentEncoding(chemin, "/") + " HTTP/1.1\r\nHost: " + hote.toString().toLatin1() + ':' +
                            QByteArray::number(port) + "\r\nContent-Type: application/ipp\r\nContent-Length: " +
                            QByteArray::number(corps.size()) + "\r\nConnection: close\r\n\r\n";
    prise->write(tete);
    prise->write(corps);
    // The whole body goes out, each piece within the delay.
    while (prise->bytesToWrite() > 0) {
        if (!co_await qCoro(prise).waitForBytesWritten(delai)) {
            if (prise->state() != QAbstractSocket::ConnectedState) echouer(messageCoupe);
            echouer(messageDelai);
        }
    }

    QByteArray tampon;
    auto lireEncore = [&](bool finPermise) -> QCoro::Task<bool> {
        const int e = co_await attendreSocket(prise, delai);
        const QByteArray morceau = prise->readAll();
        tampon += morceau;
        if (e == AttenteSocket::delaiDepasse) echouer(messageDelai);
        if (e == AttenteSocket::fermee && morceau.isEmpty()) {
            if (!finPermise) echouer(messageCoupe);
            co_return false;
        }
        co_return true;
    };

    // The head, after any interim 1xx answers.
    int statut = 0;
    QHash<QByteArray, QByteArray> entetes;
    for (;;) {
        qsizetype fin;
        while ((fin = tampon.indexOf("\r\n\r\n")) < 0) co_await lireEncore(false);
        const QList<QByteArray> lignes = tampon.left(fin).split('\n');
        const QList<QByteArray> premiere = lignes.value(0).trimmed().split(' ');
        bool ok = false;
        statut = premiere.value(1).toInt(&ok);
        if (!premiere.value(0).startsWith("HTTP/") || !ok) echouer(QStringLiteral("Réponse HTTP illisible."));
        entetes.clear();
        for (qsizetype i = 1; i < lignes.size(); ++i) {
            const qsizetype deux = lignes[i].indexOf(':');
            if (deux > 0) entetes.insert(lignes[i].left(deux).trimmed().toLower(), lignes[i].mid(deux + 1).trimmed());
        }
        tampon.remove(0, fin + 4);
        if (statut >= 200) break;
    }
    // Any other status: the body is not wanted, the connection is dropped with it.
    if (statut != 200) co_return std::nullopt;

    if (entetes.value("transfer-encoding").toLower().contains("chunked")) {
        QByteArray corpsRecu;
        for (;;) {
            qsizetype finLigne;
            while ((finLigne = tampon.indexOf("\r\n")) < 0) co_await lireEncore(false);
            bool ok = false;
            const qint64 taille = tampon.left(finLigne).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok || taille < 0) echouer(QStringLiteral("Réponse HTTP illisible."));
            if (taille == 0) break;
            while (tampon.size() < finLigne + 2 + taille + 2) co_await lireEncore(false);
            corpsRecu += tampon.mid(finLigne + 2, taille);
            tampon.remove(0, finLigne + 2 + taille + 2);
        }
        co_return corpsRecu;
    }
    if (entetes.contains("content-length")) {
        bool ok = false;
        const qint64 longueur = entetes.value("content-length").toLongLong(&ok);
        if (!ok || longueur < 0) echouer(QStringLiteral("Réponse HTTP illisible."));
        while (tampon.size() < longueur) co_await lireEncore(false);
        co_return tampon.left(longueur);
    }
    // No length given: the body ends with the connection.
    while (co_await lireEncore(true)) {
    }
    co_return tampon;
}

QCoro::Task<std::optional<QString>> ImprimantesReseau::imprimerPdf(ImprimanteReseau imprimante, QByteArray pdf, QString nomTravail)
{
    if (!imprimante.pdfDirect()) co_return QStringLiteral("Cette imprimante n'accepte pas le PDF en direct.");
    QList<AttributIpp> attributs = operation(imprimante.uri());
    attributs << AttributIpp{0x42, QStringLiteral("requesting-user-name"), QStringLiteral("ZOLT")}
              << AttributIpp{0x42, QStringLiteral("job-name"), nomTravail}
              << AttributIpp{0x49, QStringLiteral("document-format"), QStringLiteral("application/pdf")};
    const QByteArray corps = requete(printJob, 2, attributs) + pdf;
    try {
        const auto reponse = co_await _poster(imprimante.adresseIp, imprimante.chemin, corps, std::chrono::seconds(60));
        if (!reponse) co_return QStringLiteral("L'imprimante n'a pas répondu.");
        const ReponseIpp r = lireReponse(*reponse);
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
    co_return co_await connecter(prise, hote, port, std::chrono::milliseconds(700));
}

QCoro::Task<std::optional<ImprimanteReseau>> ImprimantesReseau::interroger(QString adresse)
{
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
        for (qsizetype k = 0; k < morceau.size(); ++k) {
            if (co_await sondes631[size_t(k)]) hotesIpp.insert(morceau[k]);
            if (co_await sondes9100[size_t(k)]) hotesBrut.insert(morceau[k]);
        }
        dire(double(debut + morceau.size()) / double(candidats.size()) * 0.85);
    }
    QStringList hotes = QStringList(hotesIpp.begin(), hotesIpp.end());
    for (const QString& a : hotesBrut)
        if (!hotesIpp.contains(a)) hotes << a;
    std::sort(hotes.begin(), hotes.end(), [](const QString& a, const QString& b) { return _ordreIp(a, b) < 0; });

    QList<ImprimanteReseau> trouvees;
    for (const QString& a : hotes) {
        std::optional<ImprimanteReseau> i;
        if (hotesIpp.contains(a)) i = co_await interroger(a);
        if (i) {
            i->port9100 = hotesBrut.contains(a);
        } else {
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
