/*
 * Measures whether a second process can take the write lock of an SQLite database while some work
 * runs on it. pendant() leads the whole exchange: it starts the Python client, waits for PRETE,
 * times the work, then has arreter() create the stop file and read the BILAN line. The two
 * processes talk only through that file and the client's output, gathered in _sortie. The
 * resulting Bilan is judged by ecart(), which is empty when the work left the lock free often
 * enough.
 */
#include "sonde_verrou.h"
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace zolt::test {

namespace {
// The other process: a plain SQLite client, on the same file, timed by its own monotonic clock.
const char* const script = R"(
import os, sqlite3, sys, time
base, arret = sys.argv[1], sys.argv[2]
c = sqlite3.connect(base, timeout=0, isolation_level=None)
# A writer, not a copier of the log: its own commits would otherwise copy the program's pages
# into the file, with their flushes, as soon as the log holds a thousand.
c.execute("PRAGMA wal_autocheckpoint = 0")
prises, entre, attente_max, premiere = 0, 0, 0.0, True
# The holds between two of the others' commits, with none of theirs in between, make one pause of
# theirs: a pause that follows one of their commits and is followed by another came in the middle
# of a work that commits several times.
version, pause_apres_un_autre = None, False
while not os.path.exists(arret):
    debut = precedent = time.monotonic()
    while True:
        # A try that comes long after the one before: this process was not running meanwhile
        # (a loaded machine), so the lock was not refused to it all that time.
        essai = time.monotonic()
        if essai - precedent > 0.020:
            debut = essai
        precedent = essai
        try:
            c.execute("BEGIN IMMEDIATE")
            break
        except sqlite3.OperationalError:
            if os.path.exists(arret):
                break
            time.sleep(0.002)
    if c.in_transaction:
        attente_max = max(attente_max, time.monotonic() - debut)
        prises += 1
        v = c.execute("PRAGMA data_version").fetchone()[0]
        if version is not None and v != version:
            if pause_apres_un_autre:
                entre += 1
            pause_apres_un_autre = True
        version = v
        time.sleep(0.0005)
        c.execute("COMMIT")
        if premiere:
            print("PRETE", flush=True)
            premiere = False
    time.sleep(0.002)
print("BILAN %d %d %.3f" % (prises, entre, attente_max * 1000.0), flush=True)
)";
}

SondeVerrou::SondeVerrou(const QString& base)
{
    _arret = _dossier.filePath(QStringLiteral("arret"));
    _p = std::make_unique<QProcess>();
    // A Python error, such as a database that cannot be opened, thus lands in _sortie and reaches
    // the message of ecart().
    _p->setProcessChannelMode(QProcess::MergedChannels);
    _p->start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), base, _arret});
    _p->waitForStarted(30000);
}

SondeVerrou::~SondeVerrou()
{
    // After a normal arreter() the process has ended already, so it is not stopped twice;
    // otherwise this may block until the client finishes.
    if (_p && _p->state() != QProcess::NotRunning) arreter();
}

bool SondeVerrou::prete()
{
    // Added to what came before, since the word may arrive in pieces and arreter() searches the
    // same text later.
    _sortie += _p->readAll();
    return _sortie.contains("PRETE");
}

SondeVerrou::Bilan SondeVerrou::arreter()
{
    // Opening for writing creates the file, and its mere existence ends the client's loop; nothing
    // is written in it.
    QFile f(_arret);
    // Without its stop file it would never end: it is stopped then, and gives no measure.
    if (!f.open(QIODevice::WriteOnly) || !_p->waitForFinished(120000)) {
        _p->kill();
        _p->waitForFinished(5000);
    }
    f.close();
    _sortie += _p->readAll();
    Bilan b;
    b.sortie = _sortie.right(4000);
    const int i = _sortie.lastIndexOf("BILAN ");
    if (i < 0) return b;
    // "BILAN 120 4 2.500" gives the three fields 120, 4 and 2.500; i + 6 skips the word and its
    // space.
    const QList<QByteArray> champs = _sortie.mid(i + 6, _sortie.indexOf('\n', i) - i - 6).trimmed().split(' ');
    if (champs.size() != 3) return b;
    b.lu = true;
    b.prises = champs.at(0).toInt();
    // If the work commits three times and the client gets the lock after each, the first change of
    // data_version only marks a pause, and the second and third each count one: 2 pauses.
    b.pausesPrises = champs.at(1).toInt();
    b.attenteMaxMs = champs.at(2).toDouble();
    return b;
}

SondeVerrou::Bilan SondeVerrou::pendant(const QString& base, const std::function<void()>& travail)
{
    SondeVerrou sonde(base);
    QElapsedTimer attente;
    attente.start();
    // The work starts only once the client has held the lock and released it, so Python's start-up
    // is not part of the measure.
    while (!sonde.prete()) {
        // A minute is for a machine that runs nothing else; a process that has not taken a lock
        // by then will not.
        if (attente.elapsed() > 60000 || sonde._p->state() == QProcess::NotRunning) {
            Bilan b = sonde.arreter();
            // The work was not run, so even a BILAN line that could be read must not pass for a
            // measure.
            b.lu = false;
            return b;
        }
        // Lets QProcess take in output without an event loop, for 50 ms at most, so that the time
        // limit and the state are looked at again.
        sonde._p->waitForReadyRead(50);
    }
    QElapsedTimer duree;
    duree.start();
    travail();
    // Read before arreter(), whose wait for the client to end would otherwise lengthen the work
    // and loosen the limit in ecart().
    const double ms = duree.nsecsElapsed() / 1e6;
    Bilan b = sonde.arreter();
    b.travailMs = ms;
    return b;
}

std::string SondeVerrou::Bilan::ecart(int pausesMin) const
{
    if (!lu) return "l'autre processus n'a rien dit : " + sortie.toStdString();
    QStringList r;
    if (pausesPrises < pausesMin)
        r << QStringLiteral("l'autre processus n'a eu le verrou qu'en %1 pause(s) du travail (au moins %2 attendues)").arg(pausesPrises).arg(pausesMin);
    // For a work of 200 ms the limit is 50 ms: a wait of 49.9 passes, 50 does not.
    if (!(attenteMaxMs < travailMs / 4))
        r << QStringLiteral("l'autre processus a attendu le verrou %1 ms, un quart du travail ou plus (%2 ms)").arg(attenteMaxMs, 0, 'f', 1).arg(travailMs, 0, 'f', 1);
    return r.join(QStringLiteral(" ; ")).toStdString();
}

std::string SondeVerrou::Bilan::resume() const
{
    return QStringLiteral("%1 prise(s) du verrou, en %2 pause(s) du travail, attente la plus longue %3 ms, travail %4 ms")
        .arg(prises)
        .arg(pausesPrises)
        .arg(attenteMaxMs, 0, 'f', 1)
        .arg(travailMs, 0, 'f', 1)
        .toStdString();
}
}
