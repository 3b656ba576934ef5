// A withdrawal with its fee, and the deletion of a withdrawal from the history, each killed in a
// child process while its transaction commits, then run again on the same profile: the restart
// finds either nothing of it or all of it (operations and account totals), never an operation
// without its account's move.
#include "epargne_credit/operations_screen_state.h"
#include "fixture.h"
#include "processus_enfant.h"
#include "plateforme/horloge.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QProcess>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace test_arret_epargne {

// Kills a process in the middle of a commit and checks what SQLite finds in the savings profile
// afterwards. Two child tests do the recording: each opens the profile, adds what is missing from
// it and, when told to stop, sets two SQLite hooks just before its last write. The parent tests
// wait for the marker those hooks print, kill the child, run it again without the stop and read
// the totals it leaves. This flag links the two hooks. It turns true at the first written row of
// operations and is never reset, since the process stops at the next commit.
bool operationEcrite = false;

void surEcriture(void*, int, const char*, const char* table, sqlite3_int64)
{
    // The account's write is reported only when an operation row came before it. Both lines print
    // into the same stdout buffer, so this marker is already there when surCommit flushes, and the
    // parent reads it ahead of DANS_LA_TRANSACTION.
    if (std::strcmp(table, "comptes_epargne") == 0 && operationEcrite) std::printf("COMPTE_ECRIT\n");
    if (std::strcmp(table, "operations") == 0) operationEcrite = true;
}

// Every row of the withdrawal is written: the commit stops for good and the parent kills the child.
int surCommit(void*)
{
    // A zero return lets SQLite go on with the commit, so transactions that touch no operation
    // pass through untouched.
    if (!operationEcrite) return 0;
    std::printf("DANS_LA_TRANSACTION\n");
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop. The hook must not return: zero would
    // finish the commit and any other value would turn it into a rollback, and neither is the
    // state the parent wants to kill.
    for (;;) ::pause();
}

class EnfantEpargne : public ZoltTest {};

class ArretEpargne : public ZoltTest {
protected:
    // Both launches of one test get this same path, so the second child finds what the first one
    // left on disk.
    QString profil() const { return dossier() + "/profil"; }
    std::unique_ptr<QProcess> lancer(bool arreter)
    {
        return lancerEnfant({"EnfantEpargne.DISABLED_RetireAvecFrais", "ZOLT_TEST_ENFANT_EPARGNE", "ZOLT_TEST_ARRET_EPARGNE"}, profil(), serveur().url(), arreter);
    }
};

TEST_F(EnfantEpargne, DISABLED_RetireAvecFrais)
{
    // Started without its profile variable, the child skips itself instead of writing its rows in
    // some other profile.
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_EPARGNE").isEmpty()) GTEST_SKIP() << "lancé par ArretEpargne";
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"email", "caisse@coop.cd"}, {"internet_only", "non"}})
        prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    // The second run opens a profile that already holds the product, and a second insert would
    // leave two of them to choose from.
    if (db.db().scalaire("SELECT COUNT(*) FROM produit_epargne").toInt() == 0)
        db.insert("produit_epargne", {{"produit", "Epargne libre"}, {"iu", "PE1"}, {"pourcentage_retrait", 2}, {"idm", "M1"}, {"status", "0"}});
    OperationsScreenState s({"MB1", "0990", "Mado Kasa", "Particulier", "EPARGNE ET CREDIT", "S1", ""});
    s.initState();
    // Products load asynchronously. Without this wait, first() below could be called on an empty
    // list.
    attendreQue([&] { return !s._chargement && !s._produitsEpargne.isEmpty(); });
    s.choisirProduit(s._produitsEpargne.first());
    s.choisirDevise("FC");
    // The deposit is recorded by the first run only and commits before the hooks exist, so the
    // withdrawal is the first operation they can stop. It also gives the account the 1000 from
    // which 200 and its fee are taken.
    if (db.db().scalaire("SELECT COUNT(*) FROM operations").toInt() == 0) {
        s._montantController->setText("1000");
        attendre(s._enregistrerOperation());
        attendreQue([&] { return !s._chargement; });
    }
    s.choisirOperation("retrait");
    s._montantController->setText("200");
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_EPARGNE")) {
        // Hooks belong to one connection, so they go on the handle DatabaseService itself uses.
        // Set any earlier, they would stop the deposit.
        sqlite3_update_hook(db.db().handle(), surEcriture, nullptr);
        sqlite3_commit_hook(db.db().handle(), surCommit, nullptr);
    } else {
        std::printf("AVANT=%d\n", db.db().scalaire("SELECT COUNT(*) FROM operations").toInt());
    }
    // With the hooks in place this call never comes back: the process stays inside surCommit until
    // it is killed.
    attendre(s._enregistrerOperation());
    attendreQue([&] { return !s._chargement; });
    std::fflush(stdout);
}

// The deletion road: a deposit and a withdrawal recorded, then the withdrawal deleted from the
// history; its account's totals move inside the deletion's own transaction.
class EnfantSuppressionEpargne : public ZoltTest {};

TEST_F(EnfantSuppressionEpargne, DISABLED_SupprimeLeRetrait)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_EPARGNE").isEmpty()) GTEST_SKIP() << "lancé par ArretEpargne";
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"email", "caisse@coop.cd"}, {"internet_only", "non"}})
        prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    if (db.db().scalaire("SELECT COUNT(*) FROM produit_epargne").toInt() == 0)
        db.insert("produit_epargne", {{"produit", "Epargne libre"}, {"iu", "PE1"}, {"pourcentage_retrait", 2}, {"idm", "M1"}, {"status", "0"}});
    OperationsScreenState s({"MB1", "0990", "Mado Kasa", "Particulier", "EPARGNE ET CREDIT", "S1", ""});
    s.initState();
    attendreQue([&] { return !s._chargement && !s._produitsEpargne.isEmpty(); });
    s.choisirProduit(s._produitsEpargne.first());
    s.choisirDevise("FC");
    // Recording both operations before the hooks are set leaves the deletion as the one
    // transaction that can be stopped. On the second run the rows are there and the loop is
    // skipped, so the totals are not counted twice.
    if (db.db().scalaire("SELECT COUNT(*) FROM operations").toInt() == 0)
        for (const char* o : {"depot", "retrait"}) {
            s.choisirOperation(o);
            s._montantController->setText(QString::fromLatin1(o) == "depot" ? "1000" : "200");
            attendre(s._enregistrerOperation());
            attendreQue([&] { return !s._chargement; });
        }
    // With no live withdrawal, value(0) gives an empty map and the deletion below is skipped. The
    // parent then sees it in the figures.
    const QVariantMap retrait = db.rawQuery("SELECT * FROM operations WHERE operation = 'retrait' AND status = '0'").value(0);
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_EPARGNE")) {
        sqlite3_update_hook(db.db().handle(), surEcriture, nullptr);
        sqlite3_commit_hook(db.db().handle(), surCommit, nullptr);
    } else {
        // Prints the money out before the deletion: 200 plus the 2 % fee of 4 gives 204.
        std::printf("AVANT=%d\n", int(db.db().scalaire("SELECT sortie FROM comptes_epargne").toDouble()));
    }
    if (!retrait.isEmpty()) attendre(s._supprimerOperationHybride(retrait));
    std::fflush(stdout);
}

TEST_F(ArretEpargne, AKillWhileAWithdrawalsDeletionCommitsLeavesItsAccountWithIt)
{
    const CasEnfant cas{"EnfantSuppressionEpargne.DISABLED_SupprimeLeRetrait", "ZOLT_TEST_ENFANT_EPARGNE", "ZOLT_TEST_ARRET_EPARGNE"};
    auto premier = lancerEnfant(cas, profil(), serveur().url(), true);
    QByteArray sortie;
    // Output arrives in pieces, so it is gathered over the polls and the marker is searched in the
    // whole. The child's end also stops the wait, which spares a crash the full minute.
    ASSERT_TRUE(attendreQue([&] {
        sortie += premier->readAll();
        return sortie.contains("DANS_LA_TRANSACTION") || premier->state() == QProcess::NotRunning;
    }, 60000));
    // Tells the two ways out of the wait apart: a child that has ended never reached the stop
    // inside the commit.
    ASSERT_EQ(premier->state(), QProcess::Running) << sortie.toStdString();
    EXPECT_TRUE(sortie.contains("COMPTE_ECRIT")) << sortie.toStdString();
    ::kill(pid_t(premier->processId()), SIGKILL);
    // The second child must not start while the first still holds its locks on the database.
    ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));

    auto second = lancerEnfant(cas, profil(), serveur().url(), false);
    ASSERT_TRUE(attendreQue([&] { return second->state() == QProcess::NotRunning; }, 60000));
    const QByteArray s2 = second->readAll();
    EXPECT_EQ(second->exitCode(), 0) << s2.toStdString();
    // After the restart the withdrawal and its fee still counted; the deletion then took the
    // withdrawal alone out of the account.
    EXPECT_TRUE(s2.contains("AVANT=204")) << s2.toStdString();
    sqlite3* db = ouvrirBaseEnfant(s2);
    ASSERT_NE(db, nullptr) << s2.toStdString();
    // The deposit and the fee are still live; the deleted withdrawal keeps its row under another
    // status.
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM operations WHERE status = '0'"), 2);
    EXPECT_EQ(valeurSql(db, "SELECT sortie FROM comptes_epargne"), 4);
    // The account must agree with its own rows: 4 in the total minus the live fee of 4 is 0. TOTAL
    // gives 0 rather than NULL when no row matches, so the subtraction still has a number.
    EXPECT_EQ(valeurSql(db, "SELECT sortie FROM comptes_epargne") - valeurSql(db, "SELECT TOTAL(montant) FROM operations WHERE status = '0' AND operation IN ('retrait', 'frais')"), 0);
    sqlite3_close(db);
}

TEST_F(ArretEpargne, AKillWhileTheWithdrawalCommitsLeavesNoHalfOfIt)
{
    auto premier = lancer(true);
    QByteArray sortie;
    ASSERT_TRUE(attendreQue([&] {
        sortie += premier->readAll();
        return sortie.contains("DANS_LA_TRANSACTION") || premier->state() == QProcess::NotRunning;
    }, 60000));
    ASSERT_EQ(premier->state(), QProcess::Running) << sortie.toStdString();
    // The account's totals were written inside the same transaction as the two rows.
    EXPECT_TRUE(sortie.contains("COMPTE_ECRIT")) << sortie.toStdString();
    ::kill(pid_t(premier->processId()), SIGKILL);
    ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));

    auto second = lancer(false);
    ASSERT_TRUE(attendreQue([&] { return second->state() == QProcess::NotRunning; }, 60000));
    const QByteArray s2 = second->readAll();
    EXPECT_EQ(second->exitCode(), 0) << s2.toStdString();
    // After the restart the deposit alone was there; the withdrawal then went through whole.
    EXPECT_TRUE(s2.contains("AVANT=1")) << s2.toStdString();
    sqlite3* db = ouvrirBaseEnfant(s2);
    ASSERT_NE(db, nullptr) << s2.toStdString();
    // Deposit, withdrawal and fee. A row surviving from the killed attempt would make it four or
    // more.
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM operations"), 3);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM operations WHERE operation = 'frais' AND montant = 4"), 1);
    // 200 withdrawn plus 4 of fee, counted once although the withdrawal was tried twice.
    EXPECT_EQ(valeurSql(db, "SELECT sortie FROM comptes_epargne"), 204);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM comptes_epargne"), 1);
    sqlite3_close(db);
}
}
