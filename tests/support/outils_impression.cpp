/*
 * Reads finished PDFs back with the poppler tools and ZXing, and plays the printer and the print
 * dialog for tests. The PDF helpers write the bytes to a temporary file, run a tool to its end and
 * parse what it prints, so a tool that fails shows as an empty or zero result. ImprimanteIpp
 * drives real processes, whereas PairIpp answers from the test's own event loop, which must turn
 * for a reply to leave. FauxDialogue installs a replacement for the dialog and keeps its state in
 * shared pointers, because an opening may still be waiting when the fake is destroyed.
 */
#include "outils_impression.h"
#include "services/pdf/rendu_pdf.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <qcoro/qcorosignal.h>
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

namespace zolt::test {

quint16 portLibre(const QString& adresse)
{
    // A port the system hands out for outgoing connections (its ephemeral range, 32768 and up)
    // may be taken by any connection of the many test programs running side by side before the
    // program under test binds it; ports below that range are only ever taken by a listen that
    // names them, so a random free one among them stays free until the case uses it.
    QTcpServer s;
    // Draws from 20000 to 31999, since bounded(12000) gives 0 to 11999. A listen that succeeds
    // shows the port is free; the local server closes on return and leaves it to the caller.
    for (int essai = 0; essai < 200; ++essai) {
        const quint16 port = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        if (s.listen(QHostAddress(adresse), port)) return port;
    }
    // After 200 refusals the system chooses. If this listen fails too, serverPort() gives 0.
    s.listen(QHostAddress(adresse), 0);
    return s.serverPort();
}

namespace {
// Keeps standard output alone: error text and exit code are dropped, and a tool that cannot start
// gives an empty string.
QString executer(const QString& programme, const QStringList& arguments)
{
    QProcess p;
    p.start(programme, arguments);
    // No deadline of its own: on a loaded machine a long document takes pdftotext more than any
    // fixed wait, and a partial text would fail the case for the wrong reason. The case's own
    // time limit still ends a tool that hangs.
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The bytes in a temporary file for the command-line tools.
struct FichierTemporaire {
    // The file is deleted with this object, so it must stay in scope until the tool has ended.
    QTemporaryFile f{QDir::tempPath() + QStringLiteral("/zolt-test-XXXXXX.pdf")};
    explicit FichierTemporaire(const QByteArray& octets)
    {
        f.open();
        f.write(octets);
        // The tool opens the file by name from another process, so the buffered bytes have to be
        // written out first.
        f.flush();
    }
    QString chemin() const { return f.fileName(); }
};
}

QString pdftotext(const QByteArray& pdf, const QStringList& options)
{
    FichierTemporaire f(pdf);
    // The closing "-" sends the text to standard output rather than to a file beside the input.
    return executer(QStringLiteral("pdftotext"), options + QStringList{f.chemin(), QStringLiteral("-")});
}

QSizeF taillePagePdf(const QByteArray& pdf, int page)
{
    FichierTemporaire f(pdf);
    // The same page as first and last limits the output to one size line. Pages count from 1 here,
    // but from 0 in lireCode and in CellulePdf.
    const QString sortie = executer(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                                                 QString::number(page), f.chemin()});
    // Given a page range, pdfinfo numbers its size lines: "Page    1 size: 595.28 x 841.89 pts"
    // gives 595.28 by 841.89. With no match the result is a default QSizeF, whose isValid() is
    // false.
    static const QRegularExpression re(QStringLiteral("Page\\s+\\d+\\s+size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    const auto m = re.match(sortie);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

int pagesPdf(const QByteArray& pdf)
{
    FichierTemporaire f(pdf);
    const QString sortie = executer(QStringLiteral("pdfinfo"), {f.chemin()});
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(sortie);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString pdffonts(const QByteArray& pdf)
{
    FichierTemporaire f(pdf);
    return executer(QStringLiteral("pdffonts"), {f.chemin()});
}

// Boxes are in points from the top left of the page. Pages are not told apart: a word found on
// pages 1 and 2 has both boxes in one list.
QHash<QString, QList<QRectF>> boitesMots(const QByteArray& pdf)
{
    const QString html = pdftotext(pdf, {QStringLiteral("-bbox")});
    static const QRegularExpression re(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QHash<QString, QList<QRectF>> r;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const double x0 = m.captured(1).toDouble(), y0 = m.captured(2).toDouble();
        const double x1 = m.captured(3).toDouble(), y1 = m.captured(4).toDouble();
        QString mot = m.captured(5);
        mot.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        r[mot].append(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
    }
    return r;
}

QList<QList<MotPdf>> motsParPage(const QByteArray& pdf)
{
    const QString html = pdftotext(pdf, {QStringLiteral("-bbox-layout")});
    // The first alternative marks a new page and captures nothing, the second is a word; a single
    // pass thus keeps words with their page.
    static const QRegularExpression re(QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<QList<MotPdf>> pages;
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            // A page without words still gets a list, which keeps index n on page n + 1.
            pages.append(QList<MotPdf>());
            continue;
        }
        // last() needs a non-empty list, so a word met before any page mark opens one.
        if (pages.isEmpty()) pages.append(QList<MotPdf>());
        QString mot = m.captured(5);
        mot.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        mot.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&#39;"), QStringLiteral("'"));
        // Ampersands come back last: done first, the escaped form of a literal "&lt;" would be
        // decoded twice and end as "<".
        mot.replace(QStringLiteral("&apos;"), QStringLiteral("'")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        pages.last().append({mot, QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return pages;
}

QStringList defautsCellules(const QByteArray& pdf, const QList<CellulePdf>& cellules)
{
    if (cellules.isEmpty()) return {};
    // Blanks are ignored on both sides, since a cell may wrap and words come back without their
    // spaces: "1 250" read as "1" then "250" still matches.
    const auto sansBlancs = [](const QString& t) {
        QString r;
        for (const QChar c : t)
            if (!c.isSpace()) r += c;
        return r;
    };
    // Glyph boxes and the cell's box are both in points; a word may stand a hair outside.
    constexpr double tolerance = 1.0;
    const QList<QList<MotPdf>> pages = motsParPage(pdf);
    // A case that takes the temporary folder away leaves nothing to read the document with.
    if (pages.isEmpty()) return {};
    QStringList defauts;
    for (const CellulePdf& c : cellules) {
        // A page index out of range gives an empty list, so a cell with text there is reported as
        // reading empty.
        const QList<MotPdf> mots = pages.value(c.page);
        const QRectF large = c.zone.adjusted(-tolerance, -tolerance, tolerance, tolerance);
        QList<MotPdf> dedans;
        for (const MotPdf& m : mots) {
            // A word belongs to the cell where it starts or where its middle falls. For a cell
            // from 100 to 150, a word from 140 to 170 has its middle outside at 155 but starts
            // inside at 140.2: it counts, and is reported as leaving.
            const QPointF debut(m.boite.left() + 0.2, m.boite.center().y());
            if (!large.contains(debut) && !large.contains(m.boite.center())) continue;
            if (!large.contains(m.boite))
                defauts << QStringLiteral("page %1 : « %2 » sort de sa cellule « %3 » (%4 à %5 pour %6 à %7)")
                               .arg(c.page + 1)
                               .arg(m.texte, c.texte)
                               .arg(m.boite.left(), 0, 'f', 1)
                               .arg(m.boite.right(), 0, 'f', 1)
                               .arg(c.zone.left(), 0, 'f', 1)
                               .arg(c.zone.right(), 0, 'f', 1);
            // A word that sticks out still counts for the spelling check, so an overflowing cell
            // with its whole text gets the overflow fault alone.
            dedans << m;
        }
        // Puts the words in reading order. Centres at 100 and 101.5 are on one line and go by
        // their left edge; 100 and 112 are two lines.
        std::stable_sort(dedans.begin(), dedans.end(), [](const MotPdf& a, const MotPdf& b) {
            if (std::abs(a.boite.center().y() - b.boite.center().y()) > 2) return a.boite.center().y() < b.boite.center().y();
            return a.boite.left() < b.boite.left();
        });
        QString lu;
        for (const MotPdf& m : dedans) lu += m.texte;
        if (sansBlancs(lu) != sansBlancs(c.texte))
            defauts << QStringLiteral("page %1 : la cellule « %2 » se lit « %3 »").arg(c.page + 1).arg(c.texte, lu);
    }
    return defauts;
}

QHash<QString, QList<double>> hauteursMots(const QByteArray& pdf)
{
    QHash<QString, QList<double>> r;
    const auto boites = boitesMots(pdf);
    for (auto it = boites.begin(); it != boites.end(); ++it)
        for (const QRectF& b : it.value()) r[it.key()].append(b.height());
    return r;
}

QString lireCode(const QByteArray& pdf, int page, double pixelsParPoint)
{
    RenduPdf rendu;
    if (!rendu.ouvrirOctets(pdf)) return {};
    // One grey byte per pixel, as ImageFormat::Lum expects. At 4 pixels per point, a page of 595
    // by 842 points becomes about 2380 by 3368 pixels.
    const QImage image = rendu.rendre(page, pixelsParPoint).convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints options;
    options.setTryHarder(true);
    // The view only points at the image's pixels, so the image must outlive the read. The row
    // length in bytes is passed because QImage pads rows to 4 bytes: 2381 pixels take 2384.
    const ZXing::ImageView vue(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum, int(image.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(vue, options);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
}

// ---- ippeveprinter ------------------------------------------------------------------------

ImprimanteIpp::ImprimanteIpp(const QString& modele)
{
    // The bus starts before the printer, whose environment names the bus's socket. On failure
    // nothing is thrown: demarree() stays false and erreur() says why.
    QDir().mkpath(spool());
    // The print command writes the job's attributes (IPP_*) beside its file.
    const QString script = _dossier.path() + QStringLiteral("/attributs.sh");
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    // The printer runs this once the document is wholly received; the attributes appear at once
    // (written aside, then renamed), and they mark the job as complete for travaux().
    f.write("#!/bin/sh\nenv | grep -E '^(IPP_|CONTENT_TYPE)' | sort > \"$1.env.part\" && mv \"$1.env.part\" \"$1.env\"\n");
    f.close();
    // The printer runs the script as a program, which needs the execute permission.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString bus = _dossier.path() + QStringLiteral("/bus");
    _dbus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                 QStringLiteral("--address=unix:path=") + bus});
    if (!_dbus.waitForStarted(30000)) {
        _erreur = QStringLiteral("dbus-daemon introuvable");
        return;
    }
    QElapsedTimer t;
    t.start();
    // The waits below end as soon as the tool is up; their limits are for a loaded machine.
    while (!QFile::exists(bus) && t.elapsed() < 30000) QThread::msleep(10);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=") + bus);
    _imprimante.setProcessEnvironment(env);
    // Error output joins standard output, so the message built from readAll() below carries both.
    _imprimante.setProcessChannelMode(QProcess::MergedChannels);
    // On two loaded cores the tool, now and then, never comes to listen (it says nothing and keeps
    // running): it is then ended and started again on another port, three times at most.
    for (int essai = 0; essai < 3; ++essai) {
        _port = portLibre();
        _imprimante.start(QStringLiteral("ippeveprinter"),
                          {QStringLiteral("-n"), QStringLiteral("localhost"), QStringLiteral("-p"), QString::number(_port), QStringLiteral("-r"),
                           QStringLiteral("off"), QStringLiteral("-k"), QStringLiteral("-c"), script, QStringLiteral("-d"), spool(),
                           QStringLiteral("-f"), QStringLiteral("application/pdf"), QStringLiteral("-M"), QStringLiteral("Tarvix"),
                           QStringLiteral("-m"), modele, QStringLiteral("Essai")});
        if (!_imprimante.waitForStarted(30000)) {
            _erreur = QStringLiteral("ippeveprinter introuvable");
            return;
        }
        t.restart();
        // A started process may not listen yet; only a connection proves it does. The probe sends
        // nothing and closes as it leaves scope.
        while (t.elapsed() < 30000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, _port);
            if (s.waitForConnected(200)) {
                _demarree = true;
                return;
            }
            // A tool that has ended will never listen, so the rest of the 30 seconds is not spent
            // on it.
            if (_imprimante.state() == QProcess::NotRunning) break;
            QThread::msleep(50);
        }
        _erreur = QStringLiteral("ippeveprinter ne répond pas : ") + QString::fromUtf8(_imprimante.readAll());
        // QProcess refuses to start again while its process runs, so this one must be gone before
        // the next try.
        if (_imprimante.state() != QProcess::NotRunning) {
            _imprimante.kill();
            _imprimante.waitForFinished(3000);
        }
    }
}

ImprimanteIpp::~ImprimanteIpp()
{
    // The printer ends before the bus it uses. The temporary folder, declared first among the
    // members, is removed last, after both processes.
    for (QProcess* p : {&_imprimante, &_dbus}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(3000)) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
}

QStringList ImprimanteIpp::travaux() const
{
    QDir d(spool());
    QStringList r;
    // A document still being received is not a job yet: reading it then would find it cut short.
    for (const QString& f : d.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
        if (QFileInfo::exists(d.filePath(f) + QStringLiteral(".env"))) r << d.filePath(f);
    return r;
}

QHash<QString, QString> ImprimanteIpp::attributs(const QString& travail) const
{
    QHash<QString, QString> r;
    QFile f(travail + QStringLiteral(".env"));
    if (!f.open(QIODevice::ReadOnly)) return r;
    for (const QByteArray& ligne : f.readAll().split('\n')) {
        // Cuts at the first "=", as a value may hold others: "IPP_JOB_NAME=a=b" gives the value
        // "a=b". Lines without a name are skipped.
        const int i = ligne.indexOf('=');
        if (i > 0) r.insert(QString::fromUtf8(ligne.left(i)), QString::fromUtf8(ligne.mid(i + 1)));
    }
    return r;
}

// ---- Scripted peer ------------------------------------------------------------------------

PairIpp::PairIpp(const QString& adresse, quint16 port)
{
    // With port 0 the system chooses and port() tells which. A listen that fails shows only
    // through ecoute().
    _serveur.listen(QHostAddress(adresse), port);
    connect(&_serveur, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = _serveur.nextPendingConnection()) {
            // Each connection has its own buffer, kept alive by the lambda below after this one
            // returns.
            auto tampon = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QTcpSocket::readyRead, s, [this, s, tampon] {
                // A request may arrive in several pieces: each one is added, and parsing starts
                // again from the head until the whole is there.
                tampon->append(s->readAll());
                const int fin = tampon->indexOf("\r\n\r\n");
                if (fin < 0) return;
                Requete r;
                const QList<QByteArray> lignes = tampon->left(fin).split('\n');
                // "POST /ipp/print HTTP/1.1" gives "/ipp/print"; value() gives an empty path when
                // the line is malformed.
                r.chemin = QString::fromLatin1(lignes.value(0).split(' ').value(1));
                for (int i = 1; i < lignes.size(); ++i) {
                    const int c = lignes[i].indexOf(':');
                    if (c > 0)
                        r.entetes.insert(QString::fromLatin1(lignes[i].left(c)).toLower(), QString::fromLatin1(lignes[i].mid(c + 1).trimmed()));
                }
                const int longueur = r.entetes.value(QStringLiteral("content-length")).toInt();
                // With a head of 200 bytes and a body of 50, waits for 254: the blank line's mark
                // takes 4. Without a Content-Length the body counts as empty.
                if (tampon->size() < fin + 4 + longueur) return;
                r.corps = tampon->mid(fin + 4, longueur);
                tampon->clear();
                // Recorded before the script answers, so requests() holds even those that are cut
                // or left in silence.
                _requetes.append(r);
                const Reponse rep = _script ? _script(r) : Reponse{200, reponseIpp(0)};
                // The order decides when several fields are set: silence, then repete, brut,
                // couper, and last the ordinary HTTP answer.
                if (rep.silence) return;
                if (!rep.repete.isEmpty()) {
                    s->write(rep.brut);
                    // The socket owns the timer, so the repeated writes stop when the closed
                    // connection is deleted.
                    auto* minuterie = new QTimer(s);
                    connect(minuterie, &QTimer::timeout, s, [s, morceau = rep.repete] { s->write(morceau); });
                    minuterie->start(rep.periodeMs);
                    return;
                }
                if (!rep.brut.isEmpty()) {
                    s->write(rep.brut);
                    s->flush();
                    s->disconnectFromHost();
                    return;
                }
                if (rep.couper) {
                    s->abort();
                    return;
                }
                QByteArray http = "HTTP/1.1 " + QByteArray::number(rep.statutHttp) + (rep.statutHttp == 200 ? " OK" : " Erreur") +
                                  "\r\nContent-Type: application/ipp\r\nContent-Length: " + QByteArray::number(rep.corps.size()) +
                                  "\r\nConnection: close\r\n\r\n" + rep.corps;
                s->write(http);
                s->flush();
                // Closing waits for the bytes still to be written, unlike abort() above, which
                // drops the connection at once.
                s->disconnectFromHost();
            });
        }
    });
}

QByteArray PairIpp::reponseIpp(int statut, const QByteArray& attributs)
{
    QByteArray b;
    // IPP version 1.1, then the status on two bytes, high one first: 0x0503 gives 05 and 03. The
    // request id that follows is always 2, on four bytes.
    b.append(char(1)).append(char(1)).append(char(statut >> 8)).append(char(statut & 0xFF));
    b.append(char(0)).append(char(0)).append(char(0)).append(char(2));
    // 0x04 opens the printer attributes group and 0x03 ends the message. The attributes must come
    // already encoded, as they are copied untouched.
    if (!attributs.isEmpty()) b.append(char(0x04)).append(attributs);
    b.append(char(0x03));
    return b;
}

// ---- Print dialog -------------------------------------------------------------------------

FauxDialogue::FauxDialogue(Reponse r)
    : _ouvertures(std::make_shared<QList<Ouverture>>()), _reponse(std::make_shared<Reponse>(r)), _porte(std::make_shared<QTimer>())
{
    // The replacement captures these pointers and not the object, so a held opening can finish
    // after the fake is gone, and repondre() still changes the answer of an installed one.
    auto ouvertures = _ouvertures;
    auto reponse = _reponse;
    auto porte = _porte;
    porte->setSingleShot(true);
    DialogueImpression::remplacer([ouvertures, reponse, porte](QString nom, FormatPdf format, ConstructeurPdf constructeur, QString titre) -> QCoro::Task<bool> {
        // The parameters live in this coroutine's frame for its whole run.
        const QByteArray pdf = co_await constructeur(format);
        // Recorded once the PDF is built: a builder that throws leaves no opening behind. The
        // answer is read after that, so it is the one in force at this moment.
        ouvertures->append({nom, format, pdf, DialogueImpression::titreDialogue(titre)});
        if (*reponse == Reponse::retenue) {
            auto garde = porte;   // the timer outlives the wait even if the fake goes first
            co_await qCoro(garde.get(), &QTimer::timeout);
            co_return false;
        }
        switch (*reponse) {
        case Reponse::imprime: co_return true;
        case Reponse::annule: co_return false;
        case Reponse::erreur: throw std::runtime_error("Fenêtre d'impression en panne");
        case Reponse::plantage:
        case Reponse::retenue: break;
        }
        // Reached for plantage: the process dies here, without unwinding or destructors.
        std::abort();
    });
}

// The timer fires on a later turn of the event loop, so a held opening resumes there and not
// inside this call.
void FauxDialogue::liberer() { _porte->start(0); }

FauxDialogue::~FauxDialogue()
{
    // The replacement is withdrawn before the held opening is released, so code that resumes and
    // prints again does not meet this fake.
    DialogueImpression::remplacer({});
    liberer();
}
}
