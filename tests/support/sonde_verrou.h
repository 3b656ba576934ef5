#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace zolt::test {

// A writer of another process beside the program, as a second device's server, a backup or any
// tool would be: it asks for the database's write lock (BEGIN IMMEDIATE, no busy wait of its
// own) every two milliseconds, holds it for a moment, lets it go, and keeps the longest time it
// had to go on asking before it got it. For the checks that a long work leaves the lock to
// others between two of its batches.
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
        double attenteMaxMs = 0; // its longest wait for it
        QByteArray sortie;       // what it printed, to tell why when it did not answer
    };
    // Stops the other process and reads what it measured.
    Bilan arreter();

private:
    // Its own folder: a test's temporary folder goes with the test.
    QTemporaryDir _dossier;
    std::unique_ptr<QProcess> _p;
    QString _arret;
    QByteArray _sortie;
};
}
