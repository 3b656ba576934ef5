#pragma once
#include "fixture.h"
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <memory>
#include <sqlite3.h>

namespace zolt::test {

// A kill test runs a disabled case of its own program in a child process, on a profile folder of
// its own, stops it for good inside a commit, kills it, then runs it again on the same profile
// and reads the database the child names on its output ("BASE=<path>").
struct CasEnfant {
    QString filtre;           // "Suite.DISABLED_Case"
    QString variableProfil;   // carries the profile folder to the child
    QString variableArret;    // set for the run that stops inside its commit
};

// Starts the case in a child process; `autres` are further environment variables.
std::unique_ptr<QProcess> lancerEnfant(const CasEnfant& cas, const QString& profil, const QString& serveur,
                                       bool arreter, const QList<QPair<QString, QString>>& autres = {});

// In the child: takes the profile's folders and the parent's demo server, with fresh services.
// Gives the profile, or nothing when the case was not started by its parent.
QString entrerDansLeProfil(const QString& variableProfil);

// The database the child printed, opened for reading; nullptr when it printed none.
sqlite3* ouvrirBaseEnfant(const QByteArray& sortie);

// The first column of the first row, or -1.
double valeurSql(sqlite3* db, const char* sql);

// The parent's side of a kill test: the profile its child runs on, killed inside its commit then
// run again.
class ArretEnfantTest : public ZoltTest {
protected:
    QString profil() const { return dossier() + "/profil"; }
    // The case started to stop inside its commit and killed (SIGKILL) once it prints
    // DANS_LA_TRANSACTION, then run again to its end on the same profile: that second run's
    // output and exit code. Its failures are fatal to the caller: ASSERT_NO_FATAL_FAILURE.
    void arreterPuisRelancer(const CasEnfant& cas, QByteArray& sortie, int& code);
};
}
