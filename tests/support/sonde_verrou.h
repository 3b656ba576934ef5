#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

namespace zolt::test {

// A writer of another process beside the program, as a second device's server, a backup or any
// tool would be: it asks for the database's write lock (BEGIN IMMEDIATE, no busy wait of its
// own) every two milliseconds, holds it for a moment, lets it go, and keeps the longest time it
// had to go on asking before it got it. For the checks that a long work leaves the lock to
// others between two of its batches. Plain Qt: the benchmarks use it too.
class SondeVerrou {
public:
    explicit SondeVerrou(const QString& base);
    ~SondeVerrou();
    SondeVerrou(const SondeVerrou&) = delete;
    SondeVerrou& operator=(const SondeVerrou&) = delete;

    // True once the other process has taken the lock a first time.
    bool prete();
    struct Bilan {
        bool lu = false;         // the other process answered
        int prises = 0;          // times it got the lock
        // The pauses of the other connections' writes it got the lock in: between two of their
        // commits, each pause counted once however often it got in. The pauses of a work
        // written in several transactions; one written in one transaction has none, however
        // long it holds the lock.
        int pausesPrises = 0;
        double attenteMaxMs = 0; // its longest wait for it
        double travailMs = 0;    // the work's length, when measured by `pendant`
        QByteArray sortie;       // what it printed, to tell why when it did not answer

        // Whether the work met it as a long work written in short batches must: it got the lock
        // in at least `pausesMin` of the work's pauses, and never waited as long as a quarter of
        // the work (a work written in one transaction keeps it waiting for all of it). Both
        // figures are of the same run, so a loaded machine that slows the work slows the bound
        // with it. Empty when so, else what went wrong, with the figures.
        std::string ecart(int pausesMin) const;
        // The figures, for a message.
        std::string resume() const;
    };
    // Stops the other process and reads what it measured.
    Bilan arreter();

    // Starts a writer on `base`, runs `travail` once it is under way, timed, and stops it: what
    // it met during `travail`. Not `lu` when it never got under way (its output says why).
    static Bilan pendant(const QString& base, const std::function<void()>& travail);

private:
    // Its own folder: a test's temporary folder goes with the test.
    QTemporaryDir _dossier;
    std::unique_ptr<QProcess> _p;
    QString _arret;
    QByteArray _sortie;
};
}
