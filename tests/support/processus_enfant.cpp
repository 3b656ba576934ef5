/*
 * Runs a disabled case of the test program again in a child process, whose death leaves the
 * parent's test alive. The two sides share no memory: the parent passes the profile folder, the
 * server address and the stop flag in environment variables, and follows the child through the
 * text it prints. entrerDansLeProfil reads the profile and server back; ouvrirBaseEnfant and
 * valeurSql then query the database the child named.
 */
#include "processus_enfant.h"
#include "demarrage/reinitialisation.h"
#include <QCoreApplication>
#include <QProcessEnvironment>
#include <csignal>
#include <unistd.h>

namespace zolt::test {

std::unique_ptr<QProcess> lancerEnfant(const CasEnfant& cas, const QString& profil, const QString& serveur,
                                       bool arreter, const QList<QPair<QString, QString>>& autres)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(cas.variableProfil, profil);
    env.insert(QStringLiteral("ZOLT_TEST_SERVEUR_PARENT"), serveur);
    if (arreter) env.insert(cas.variableArret, QStringLiteral("1"));
    for (const auto& [nom, valeur] : autres) env.insert(nom, valeur);
    // Inserted last, so `autres` cannot replace it, whereas a name in `autres` does replace one
    // set above.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + cas.filtre});
    return p;
}

QString entrerDansLeProfil(const QString& variableProfil)
{
    const QString profil = qEnvironmentVariable(variableProfil.toUtf8().constData());
    // Returns before any variable is changed, so a run without a parent keeps its own environment.
    if (profil.isEmpty()) return {};
    qputenv("XDG_DATA_HOME", (profil + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (profil + "/config").toUtf8());
    qputenv("ZOLT_SERVEUR", qgetenv("ZOLT_TEST_SERVEUR_PARENT"));
    reinitialiserServices();
    return profil;
}

sqlite3* ouvrirBaseEnfant(const QByteArray& sortie)
{
    const int debut = sortie.indexOf("BASE=");
    if (debut < 0) return nullptr;
    const int fin = sortie.indexOf('\n', debut);
    sqlite3* db = nullptr;
    // With "BASE=/t/a.db\n" at 0, fin is 12 and 12 - 0 - 5 = 7 bytes are taken: "/t/a.db".
    if (sqlite3_open_v2(sortie.mid(debut + 5, fin - debut - 5).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite can give a handle even when opening fails, and that handle still has to be
        // closed.
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

// A NULL in that column reads as 0; -1 also stands for SQL that does not compile.
double valeurSql(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    const double v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : -1;
    sqlite3_finalize(st);
    return v;
}

void ArretEnfantTest::arreterPuisRelancer(const CasEnfant& cas, QByteArray& sortie, int& code)
{
    auto premier = lancerEnfant(cas, profil(), serveur().url(), true);
    QByteArray avant;
    ASSERT_TRUE(attendreQue([&] {
        avant += premier->readAll();
        return avant.contains("DANS_LA_TRANSACTION") || premier->state() == QProcess::NotRunning;
    }, 60000));
    // processId() is 0 once the child has ended, and kill(0, SIGKILL) would strike the whole
    // process group, this program included.
    ASSERT_EQ(premier->state(), QProcess::Running) << avant.toStdString();
    ::kill(pid_t(premier->processId()), SIGKILL);
    ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));

    auto second = lancerEnfant(cas, profil(), serveur().url(), false);
    ASSERT_TRUE(attendreQue([&] { return second->state() == QProcess::NotRunning; }, 60000));
    sortie = second->readAll();
    code = second->exitCode();
}
}
