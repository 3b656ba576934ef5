// The program keeps its lock on its database file for as long as it runs: after a long write, the
// log's copy and its emptying, another process that opens the file and closes it must find the
// program still there, leave its live log in place, and see the program's next commit; that
// commit survives the program killed with -9. On Linux a process loses every POSIX lock it holds
// on a file when it closes any descriptor of that file, so a single stray descriptor is enough
// to lose all of it.
#include "fixture.h"
#include "processus_enfant.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace {

// Rows large enough that the long write leaves a log past the size the copy cuts it back to.
constexpr int lignesLongues = 24000;

class EnfantVerrouFichier : public ZoltTest {};

TEST_F(EnfantVerrouFichier, DISABLED_GardeSonVerrou)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_VERROU").isEmpty()) GTEST_SKIP() << "lancé par VerrouFichier";
    auto& service = DatabaseService::instance();
    service.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(service.chemin()));
    bdd().insert("clients", {{"iu", "K-AVANT"}, {"client", "Avant"}, {"idm", "M1"}, {"id_suc", "S1"}});
    // A long write through the worker's own connection, then the log copied to its end and
    // emptied, as after an import.
    auto longue = ecrireEnFond(service.chemin(), [](Transaction& t, const RapportEcriture&) {
        for (int i = 0; i < lignesLongues; ++i) {
            t.execute(QStringLiteral("INSERT INTO clients (iu, client, idm, id_suc, email) VALUES (?, ?, 'M1', 'S1', hex(randomblob(700)))"),
                      {QStringLiteral("K-L%1").arg(i), QStringLiteral("Client %1").arg(i)});
            t.pointDeLot();
        }
        return 0;
    });
    attendre(std::move(longue));
    SqliteDb::copierJournal(service.chemin()).waitForFinished();
    // The program's own connection goes on: its commits start its background copies too.
    for (int i = 0; i < 50; ++i) bdd().insert("clients", {{"iu", QStringLiteral("K-S%1").arg(i)}, {"client", "Suite"}, {"idm", "M1"}, {"id_suc", "S1"}});
    bdd().db().attendreCopieJournal();
    std::printf("APRES_LONGUE\n");
    std::fflush(stdout);
    char ligne[64] = {};
    if (!std::fgets(ligne, sizeof ligne, stdin)) return;
    bdd().insert("clients", {{"iu", "K-APRES"}, {"client", "Après"}, {"idm", "M1"}, {"id_suc", "S1"}});
    std::printf("ECRIT\n");
    std::fflush(stdout);
    // Killed here.
    attendreQue([] { return false; }, 600000);
}

// The POSIX locks a process holds on a file, as the system lists them beside the process's
// descriptors of the file (/proc/PID/fdinfo: each lock beside the one it was taken through), each
// list read in one go. Not from /proc/locks: that list of every lock on the machine is read a
// page at a time and shifts between two pages as other processes take or drop locks, so that on
// a machine busy with other tests the program's entry could be missed.
int verrousDe(qint64 pid, const QString& fichier)
{
    const QString cible = QFileInfo(fichier).canonicalFilePath();
    if (cible.isEmpty()) return -1;
    const QString descripteurs = QStringLiteral("/proc/%1/fd").arg(pid);
    int n = 0;
    for (const QString& fd : QDir(descripteurs).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descripteurs + '/' + fd).symLinkTarget() != cible) continue;
        QFile f(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& l : f.readAll().split('\n')) {
            // "lock:	1: POSIX  ADVISORY  READ 1234 08:02:131 128 128"
            const QList<QByteArray> champs = l.simplified().split(' ');
            if (champs.size() >= 6 && champs.at(0) == "lock:" && champs.at(2) == "POSIX" && champs.at(5).toLongLong() == pid) ++n;
        }
    }
    return n;
}

// The sqlite3 command, as a backup or any reader of the file would run it: it opens the file,
// reads, and closes it.
QString lireAvecLaCommande(const QString& base, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {base, sql});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("échec : ") + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class VerrouFichier : public ZoltTest {
protected:
    static QByteArray jusqua(QProcess& p, QByteArray& sortie, const QByteArray& marque)
    {
        attendreQue([&] {
            sortie += p.readAll();
            return sortie.contains(marque) || p.state() == QProcess::NotRunning;
        }, 180000);
        return sortie;
    }
};

TEST_F(VerrouFichier, UnLecteurDUnAutreProcessusNePrendRienAuProgramme)
{
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) GTEST_SKIP() << "commande sqlite3 absente";
    const QString profil = dossier() + "/profil";
    auto enfant = lancerEnfant({"EnfantVerrouFichier.DISABLED_GardeSonVerrou", "ZOLT_TEST_ENFANT_VERROU", {}}, profil, serveur().url(), false);
    QByteArray sortie;
    jusqua(*enfant, sortie, "APRES_LONGUE");
    ASSERT_TRUE(sortie.contains("APRES_LONGUE")) << sortie.toStdString();
    const int debut = sortie.indexOf("BASE=") + 5;
    const QString base = QString::fromUtf8(sortie.mid(debut, sortie.indexOf('\n', debut) - debut)).trimmed();
    const qint64 pid = enfant->processId();

    // Still locked after the long write, the copies and the log's emptying.
    EXPECT_GT(verrousDe(pid, base), 0) << "le programme ne tient plus de verrou sur sa base";
    EXPECT_GT(verrousDe(pid, base + "-shm"), 0) << "le programme ne tient plus de verrou sur sa mémoire partagée";

    // Another process reads the file and closes it: the program's log stays.
    EXPECT_EQ(lireAvecLaCommande(base, QStringLiteral("SELECT count(*) FROM clients WHERE iu = 'K-AVANT'")), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(base + "-wal")) << "un lecteur a supprimé le journal du programme";

    // The program's next commit is seen by the next reader, and survives a kill.
    enfant->write("ECRIS\n");
    jusqua(*enfant, sortie, "ECRIT");
    ASSERT_TRUE(sortie.contains("ECRIT")) << sortie.toStdString();
    EXPECT_EQ(lireAvecLaCommande(base, QStringLiteral("SELECT count(*) FROM clients WHERE iu = 'K-APRES'")), QStringLiteral("1"));
    ::kill(pid_t(pid), SIGKILL);
    enfant->waitForFinished(30000);
    EXPECT_EQ(lireAvecLaCommande(base, QStringLiteral("SELECT count(*) FROM clients WHERE iu IN ('K-AVANT', 'K-APRES')")), QStringLiteral("2"));
    EXPECT_EQ(lireAvecLaCommande(base, QStringLiteral("SELECT count(*) FROM clients WHERE iu LIKE 'K-L%'")), QString::number(lignesLongues));
}
}
