// The silent import killed at a random moment in a child process, then run again on the same
// profile: it resumes from its stored step and page and ends with the rows an uninterrupted run
// writes, each once.
#include "outils_import.h"
#include "processus_enfant.h"
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>

using namespace zolt;
using namespace zolt::test;

namespace {
// Gives the child's test a suite name of its own, which the parent names when it launches the
// process.
class EnfantImport : public ImportTest {};

class ArretImport : public ImportTest {
protected:
    std::unique_ptr<QProcess> lancer(const QString& profil)
    {
        // The child is given the address of this process's demo server, so its requests can be
        // counted from here.
        return lancerEnfant({"EnfantImport.DISABLED_ImporteTout", "ZOLT_TEST_ENFANT_IMPORT", "ZOLT_TEST_ARRET_IMPORT"}, profil, serveur().url(), false);
    }
    // Runs the child to its end; its output.
    QByteArray jusquauBout(const QString& profil)
    {
        auto p = lancer(profil);
        QByteArray sortie;
        EXPECT_TRUE(attendreQue([&] {
            sortie += p->readAll();
            return p->state() == QProcess::NotRunning;
        }, 120000));
        // Output can still arrive between the last read of the loop and the check of the state, so
        // what remains is read once more after the exit.
        sortie += p->readAll();
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0) << sortie.toStdString();
        return sortie;
    }
    // What a run left, in a form two runs can be compared by.
    static QStringList contenu(sqlite3* db)
    {
        QStringList r;
        // The first two counts work as a pair: a page written twice would raise COUNT(*) and leave
        // COUNT(DISTINCT iu) as it was. The totals also catch rows that are present but hold other
        // values.
        for (const char* sql : {"SELECT COUNT(*) FROM ventes", "SELECT COUNT(DISTINCT iu) FROM ventes", "SELECT COUNT(*) FROM ventes WHERE etat = 'ok'",
                                "SELECT TOTAL(tot_pv) FROM ventes", "SELECT COUNT(*) FROM entre_sorties WHERE operation <> 'Report initial'",
                                "SELECT COUNT(*) FROM clients", "SELECT TOTAL(qte) FROM produits"})
            r << QStringLiteral("%1 = %2").arg(QString::fromLatin1(sql)).arg(valeurSql(db, sql));
        return r;
    }
};
}

TEST_F(EnfantImport, DISABLED_ImporteTout)
{
    // The DISABLED_ prefix keeps this out of ordinary runs, and this check skips it when disabled
    // tests are run without the parent's profile.
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_IMPORT").isEmpty()) GTEST_SKIP() << "lancé par ArretImport";
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    // SetUp stored these before the profile was entered, so they are stored again now.
    prefs().setString("idm", "M1");
    prefs().setString("idsuc", "S1");
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    std::printf("ENFANT_PRET\n");
    // Output to a pipe is buffered; without the flush the parent could wait for ENFANT_PRET until
    // the import had ended.
    std::fflush(stdout);
    ASSERT_TRUE(attendre(DashboardImportService().importAllSilencieux(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, {})));
}

TEST_F(ArretImport, AKilledImportResumesAndEndsAsAnUninterruptedOne)
{
    ventesServeur(9000);
    QList<QJsonObject> mouvements, clients;
    for (int i = 0; i < 300; ++i) {
        mouvements << QJsonObject{{"iu", QStringLiteral("E%1").arg(i)}, {"barcode", "111"}, {"qte", 3}, {"operation", "Entrée"}, {"id_suc", "S1"},
                                  {"date_operation", "2026-11-02"}};
        clients << QJsonObject{{"iu", QStringLiteral("K%1").arg(i)}, {"nom", QStringLiteral("Client %1").arg(i)}, {"idm", "M1"}};
    }
    demo::stockerLignes(serveur(), "entre_sorties", "M1", mouvements);
    demo::stockerLignes(serveur(), "clients", "M1", clients);
    demo::stockerLignes(serveur(), "produits", "M1",
                        {QJsonObject{{"iu", "P1"}, {"barcode", "111"}, {"produit", "Pain"}, {"qte", 40}, {"pv", 10}, {"status", "0"}, {"id_suc", "S1"}}});

    // The run nobody interrupts.
    const QByteArray reference = jusquauBout(dossier() + "/reference");
    sqlite3* attendu = ouvrirBaseEnfant(reference);
    ASSERT_NE(attendu, nullptr) << reference.toStdString();
    const QStringList voulu = contenu(attendu);
    sqlite3_close(attendu);

    for (int tour = 0; tour < 3; ++tour) {
        SCOPED_TRACE(tour);
        // Every round has its own profile, so no round resumes from what an earlier one stored.
        const QString profil = dossier() + QStringLiteral("/tue%1").arg(tour);
        auto premier = lancer(profil);
        QByteArray sortie;
        ASSERT_TRUE(attendreQue([&] {
            sortie += premier->readAll();
            // The delay before the kill starts at the ready mark, so the child's start-up time
            // does not use it up. A child that exits early also ends the wait.
            return sortie.contains("ENFANT_PRET") || premier->state() == QProcess::NotRunning;
        }, 60000));
        // Somewhere inside the run: between two pages, inside a page's commit, or in another step.
        const int apres = 50 + int(QRandomGenerator::global()->bounded(1500));
        // The server's record already holds the requests of the earlier runs; the difference from
        // this count belongs to this child.
        const auto debut = serveur().requetesVers(DashboardImportService::scriptImport).size();
        // The wait lasts 50 to 1549 ms. Its result is not checked, since the child may finish
        // first, and the second run must leave the same rows in that case too.
        attendreQue([&] { return premier->state() == QProcess::NotRunning; }, apres);
        // SIGKILL cannot be caught, so the child gets no chance to commit or clean up. The check
        // on the process id matters because kill with 0 would signal the whole process group, this
        // test included.
        if (premier->state() == QProcess::Running && premier->processId() > 0) ::kill(pid_t(premier->processId()), SIGKILL);
        ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));
        const auto faites = serveur().requetesVers(DashboardImportService::scriptImport).size() - debut;
        SCOPED_TRACE(QStringLiteral("tué après %1 ms et %2 requêtes").arg(apres).arg(faites).toStdString());

        const QByteArray fin = jusquauBout(profil);
        sqlite3* db = ouvrirBaseEnfant(fin);
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(contenu(db), voulu);
        sqlite3_close(db);
    }
}
