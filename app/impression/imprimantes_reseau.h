#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace zolt {

// A printer of the local network as the discovery found it (or as an identifier describes it).
struct ImprimanteReseau {
    QString adresseIp;
    bool ipp = false;        // port 631 accepted a connection, or the printer answered IPP
    bool port9100 = false;   // the raw printing port accepted a connection
    QString chemin;          // IPP resource path that answered: "ipp/print", "ipp" or "" (root)
    QString modele;
    QString nomImprimante;
    QStringList formats;     // document-format-supported
    QStringList medias;      // media-supported
    bool couleur = false;

    // "ipp://<address>:631/<path>", the path being ipp/print when none answered.
    QString uri() const;
    // The network printer a chosen identifier "ipp://<host>[:port]/<path>" names, taken to
    // accept PDF; nothing for any other identifier.
    static std::optional<ImprimanteReseau> depuisIdentifiant(const QString& identifiant);
    bool pdfDirect() const { return formats.contains(QStringLiteral("application/pdf")); }
    QString libelle() const;
    // A3, A4, A5 (in that order) among the media the printer offers.
    QStringList formatsBureau() const;
    bool operator==(const ImprimanteReseau&) const = default;
};

struct AttributIpp {
    quint8 tag;
    QString nom;
    QString valeur;
};

struct ReponseIpp {
    QHash<QString, QStringList> attributs;   // values in order of arrival
    int statut = 0;
};

// A printer answer that is not an IPP message.
class ErreurFormatIpp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A local network as the discovery scans it: the first three octets and this machine's address.
struct SousReseau {
    QString base;
    QString moi;
    bool operator==(const SousReseau&) const = default;
};

// What the printer network code takes from the machine. The product reads the real interfaces
// and uses ports 631 and 9100. Tests and development give loopback addresses (and free ports):
// in that mode nothing outside 127.0.0.0/8 is ever contacted, and loopback addresses stand for
// the machine's private networks.
struct ReseauImprimantes {
    // The IPv4 addresses of each interface, in order (loopback and link-local left out by the
    // product's own list).
    std::function<QList<QStringList>()> interfaces;
    bool bouclageSeulement = false;
    quint16 portIpp = 631;
    quint16 portBrut = 9100;

    static ReseauImprimantes duSysteme();
    // Only the given loopback addresses, as interfaces; any other address is dropped.
    static ReseauImprimantes bouclage(const QStringList& adresses, quint16 portIpp = 631, quint16 portBrut = 9100);
    // The product's source, unless ZOLT_IMPRIMANTES_BOUCLAGE lists loopback addresses
    // (development): then those, with ZOLT_PORT_IPP and ZOLT_PORT_BRUT when set.
    static ReseauImprimantes parDefaut();
};

// Driverless printing: IPP/1.1 over plain HTTP, and the search for printers on the local network.
class ImprimantesReseau {
public:
    static constexpr quint16 printJob = 0x0002;
    static constexpr quint16 getPrinterAttributes = 0x000B;

    // The IPP message of an operation, without document data.
    static QByteArray requete(quint16 operation, quint32 idRequete, const QList<AttributIpp>& attributs);
    // The three attributes every request starts with.
    static QList<AttributIpp> operation(const QString& uriImprimante);
    // POSTs an IPP body to the printer; the answer's body, or nothing when the HTTP status is not
    // 200. The connection must open within `delai` and the whole exchange end within twice it;
    // an answer larger than a printer sends (LecteurHttp's limits) is refused. Connection,
    // time-out, size and address errors are thrown (std::runtime_error, in French).
    static QCoro::Task<std::optional<QByteArray>> _poster(QString adresse, QString chemin, QByteArray corps,
                                                          std::chrono::milliseconds delai = std::chrono::seconds(4));
    // Reads an IPP answer; a message cut short gives what came before the cut. Throws
    // ErreurFormatIpp on fewer than 8 bytes.
    static ReponseIpp lireReponse(const QByteArray& octets);
    // Sends a finished PDF with Print-Job. Nothing when the printer accepted it, otherwise the
    // reason in French. Never throws.
    static QCoro::Task<std::optional<QString>> imprimerPdf(ImprimanteReseau imprimante, QByteArray pdf, QString nomTravail);

    // The printers of the first two private networks of the machine, in address order. The
    // progress function gets 0..1 on the interface thread (its owner may be gone by then).
    static QCoro::Task<QList<ImprimanteReseau>> rechercher(std::function<void(double)> progres = {});
    // What the printer at that address says it is (Get-Printer-Attributes on ipp/print, ipp,
    // then the root); nothing when none answers.
    static QCoro::Task<std::optional<ImprimanteReseau>> interroger(QString adresse);
    static QList<SousReseau> sousReseaux();
    static bool _privee(const QString& adresse);
    static int _ordreIp(const QString& a, const QString& b);
    static QCoro::Task<bool> _ouvert(QString adresse, quint16 port);

    static const ReseauImprimantes& reseau();
    static void setReseau(ReseauImprimantes r);
};
}
