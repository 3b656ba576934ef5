#pragma once
#include "impression/dialogue_impression.h"
#include "services/pdf/mise_en_page_pdf.h"
#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSizeF>
#include <QString>
#include <QTcpServer>
#include <QTimer>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>

namespace zolt::test {

// A free TCP port on the loopback (the kernel picks it).
quint16 portLibre(const QString& adresse = QStringLiteral("127.0.0.1"));

// poppler-utils on PDF bytes.
QString pdftotext(const QByteArray& pdf, const QStringList& options = {QStringLiteral("-layout")});
QSizeF taillePagePdf(const QByteArray& pdf, int page = 1);   // points, from pdfinfo
int pagesPdf(const QByteArray& pdf);
QString pdffonts(const QByteArray& pdf);
// Words with their boxes (pdftotext -bbox): text -> heights of its occurrences.
QHash<QString, QList<double>> hauteursMots(const QByteArray& pdf);
QHash<QString, QList<QRectF>> boitesMots(const QByteArray& pdf);
// The words of each page (pdftotext -bbox-layout), in the order the file gives them.
struct MotPdf {
    QString texte;
    QRectF boite;
};
QList<QList<MotPdf>> motsParPage(const QByteArray& pdf);
// Each table cell of the document read back: a word that leaves its cell's box, or a cell whose
// words do not spell its whole text, is one fault (French, naming the cell).
QStringList defautsCellules(const QByteArray& pdf, const QList<CellulePdf>& cellules);
// ZXing on a page rendered at the given resolution: the text of the one code it finds, empty
// when none reads.
QString lireCode(const QByteArray& pdf, int page = 0, double pixelsParPoint = 4);

// A real IPP printer (ippeveprinter) on 127.0.0.1 and a free port, with a private D-Bus
// daemon so that it does not look for the machine's. Each job lands in the spool folder as
// N-<job name>.pdf, with the job's attributes written beside it (N-<job name>.pdf.env).
class ImprimanteIpp {
public:
    explicit ImprimanteIpp(const QString& modele = QStringLiteral("Bureau 200"));
    ~ImprimanteIpp();
    bool demarree() const { return _demarree; }
    QString erreur() const { return _erreur; }
    quint16 port() const { return _port; }
    QString spool() const { return _dossier.path() + QStringLiteral("/spool"); }
    // The jobs received so far, oldest first (the PDF files).
    QStringList travaux() const;
    // The attributes of the job whose file is given (IPP_JOB_NAME=…, as the printer saw them).
    QHash<QString, QString> attributs(const QString& travail) const;

private:
    QTemporaryDir _dossier;
    QProcess _dbus;
    QProcess _imprimante;
    quint16 _port = 0;
    bool _demarree = false;
    QString _erreur;
};

// A printer of our own on a loopback address, for the answers real printers rarely give. It
// reads each HTTP request whole, keeps it, then answers as scripted.
class PairIpp : public QObject {
    Q_OBJECT
public:
    struct Requete {
        QString chemin;
        QHash<QString, QString> entetes;   // lower-case names
        QByteArray corps;
    };
    // The answer to a request: HTTP status and body, or cut the connection, or say nothing.
    struct Reponse {
        int statutHttp = 200;
        QByteArray corps;
        bool couper = false;
        bool silence = false;
        QByteArray brut;   // when given: written as it is, head included, then the connection closes
        // When given with brut: brut is written, then this every periodeMs, and the connection
        // stays open (a printer that never stops talking).
        QByteArray repete;
        int periodeMs = 0;
    };
    using Script = std::function<Reponse(const Requete&)>;

    explicit PairIpp(const QString& adresse = QStringLiteral("127.0.0.1"), quint16 port = 0);
    quint16 port() const { return _serveur.serverPort(); }
    bool ecoute() const { return _serveur.isListening(); }
    void setScript(Script s) { _script = std::move(s); }
    QList<Requete> requetes() const { return _requetes; }

    static QByteArray reponseIpp(int statut, const QByteArray& attributs = {});

private:
    QTcpServer _serveur;
    Script _script;
    QList<Requete> _requetes;
};

// The system print dialog replaced for offscreen tests: every opening is recorded with the PDF
// its builder gives for the format it was opened with, and answered as told.
class FauxDialogue {
public:
    struct Ouverture {
        QString nom;
        FormatPdf format;
        QByteArray pdf;
        QString titre;   // the dialog's title, as the system dialog would show it
    };
    // plantage: the program dies with the dialog up (a crash while printing).
    // retenue: stays open until liberer(), then cancelled.
    enum class Reponse { imprime, annule, erreur, plantage, retenue };
    explicit FauxDialogue(Reponse r = Reponse::imprime);
    ~FauxDialogue();
    void repondre(Reponse r) { *_reponse = r; }
    QList<Ouverture> ouvertures() const { return *_ouvertures; }
    void liberer();

private:
    std::shared_ptr<QTimer> _porte;
    std::shared_ptr<QList<Ouverture>> _ouvertures;
    std::shared_ptr<Reponse> _reponse;
};
}
