// The program killed while it uploads: the next runs on the same profile leave every row sent
// once, with its local content.
#include "outils_sync.h"
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>
#include <cstdio>

using namespace zolt;
using namespace zolt::test;

namespace {
// Runs in the child process only. It is a separate fixture so that the filter passed by `lancer`
// can name its one test.
class EnfantSync : public SyncTest {};
class ArretBrutalTest : public SyncTest {
protected:
    // Starts the child on the profile folder; it adds `ajouter` sales, then uploads until none waits.
    std::unique_ptr<QProcess> lancer(int ajouter)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZOLT_TEST_ENFANT_SYNC", dossier() + "/profil");
        env.insert("ZOLT_TEST_SERVEUR_PARENT", serveur().url());
        env.insert("ZOLT_TEST_AJOUTER", QString::number(ajouter));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        // Errors and standard output share one stream, so the marker and any failure text both
        // come out of `readAll`.
        p->setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same test binary. The DISABLED_ prefix keeps its test out of an
        // ordinary run, hence the flag that lets it run here.
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=EnfantSync.DISABLED_EnvoieJusquauBout"});
        return p;
    }
    // True only if the child ended by itself within 60 seconds with code 0. A failed assertion in
    // the child gives another code, so rows still waiting there make this false.
    bool finir(QProcess& p)
    {
        return attendreQue([&] { return p.state() == QProcess::NotRunning; }, 60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }
    void tuer(QProcess& p)
    {
        // Only the child itself, and only while it runs (a pid of 0 would name the whole group).
        const qint64 pid = p.processId();
        if (p.state() == QProcess::NotRunning || pid <= 0) return;
        ::kill(pid_t(pid), SIGKILL);
        // Waits for the process to be gone, so that the next child does not open the profile while
        // this one still holds it.
        attendreQue([&] { return p.state() == QProcess::NotRunning; }, 10000);
    }
};
}

TEST_F(EnfantSync, DISABLED_EnvoieJusquauBout)
{
    const QString profil = qEnvironmentVariable("ZOLT_TEST_ENFANT_SYNC");
    if (profil.isEmpty()) GTEST_SKIP() << "lancé par ArretBrutalTest";
    reinitialiserServices();
    // Set before `ouvrirBase`, so that the database opens under the shared profile, where the
    // parent later looks for it.
    qputenv("XDG_DATA_HOME", (profil + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (profil + "/config").toUtf8());
    qputenv("ZOLT_SERVEUR", qgetenv("ZOLT_TEST_SERVEUR_PARENT"));
    ouvrirBase();
    prefs().setString("idm", "M1");
    prefs().setString("idsuc", "S1");
    const int ajouter = qEnvironmentVariableIntValue("ZOLT_TEST_AJOUTER");
    // Rows left by the earlier rounds shift the new values: with 15 already there, the first new
    // sale gets quantity 1 + 15 % 7 = 2, price 115 and barcode 9015.
    const int deja = bdd().rawQuery("SELECT COUNT(*) AS n FROM ventes").value(0).value("n").toInt();
    for (int i = 0; i < ajouter; ++i) vente(1 + (deja + i) % 7, 100 + deja + i, QString::number(9000 + deja + i));
    // Printed once all the sales are inserted, so a kill after it can't change how many rows the
    // parent expects. The flush matters because output to a pipe is buffered.
    std::printf("ENFANT_PRET\n");
    std::fflush(stdout);
    for (int i = 0; i < 30 && enAttente("ventes") > 0; ++i) {
        passe();
        patienter(100);
    }
    ASSERT_EQ(enAttente("ventes"), 0);
}

TEST_F(ArretBrutalTest, AKillBetweenStoringAndTheAcknowledgementLosesNothingAndStoresNothingTwice)
{
    int inserees = 0;
    for (int tour = 0; tour < 4; ++tour) {
        SCOPED_TRACE(tour);
        // Counted before the child starts, so a higher count means this child has sent a request.
        const int avant = int(serveur().requetesVers("/zolt/mob/api_auto_sync.php").size());
        auto enfant = lancer(15);
        inserees += 15;
        QByteArray sortie;
        ASSERT_TRUE(attendreQue([&] {
            // Accumulated because each read empties the buffer and the marker may arrive in
            // pieces.
            sortie += enfant->readAll();
            return sortie.contains("ENFANT_PRET");
        }, 30000));
        if (tour % 2 == 0) {
            // The server stores the batch, then holds its answer: the program dies before the ack.
            demo::ajouterPanne(serveur(), "api_auto_sync.php", "sync_ventes", {demo::Panne::Type::RetenirApres, 20});
            ASSERT_TRUE(attendreQue([&] { return serveur().requetesVers("/zolt/mob/api_auto_sync.php").size() > avant; }, 30000));
            patienter(50);
        } else {
            // At a random moment of the child's run.
            patienter(200 + QRandomGenerator::global()->bounded(1500));
        }
        tuer(*enfant);
        // A fault left in place could hold the answers of the next child.
        demo::viderPannes(serveur());
    }
    // Adds no sale: it only has to finish what the killed runs left waiting.
    auto dernier = lancer(0);
    ASSERT_TRUE(finir(*dernier)) << dernier->readAll().toStdString();

    QString base;
    QDirIterator it(dossier() + "/profil/data", {"produits.db"}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext()) base = it.next();
    ASSERT_FALSE(base.isEmpty());
    SqliteDb db;
    db.ouvrir(base);
    const Lignes locales = db.query("SELECT iu, qte, pv, etat FROM ventes");
    ASSERT_EQ(locales.size(), inserees);
    const auto stockees = demo::lignesStockees(serveur(), "ventes", "M1");
    EXPECT_EQ(stockees.size(), inserees);
    QHash<QString, QJsonObject> parCle;
    for (const auto& o : stockees) {
        // Checked before the insert, which would replace the first row of the same key and hide
        // the duplicate.
        EXPECT_FALSE(parCle.contains(o.value("iu").toString())) << "stocké deux fois";
        parCle.insert(o.value("iu").toString(), o);
    }
    for (const auto& l : locales) {
        EXPECT_EQ(l.value("etat").toString(), "ok");
        // A key the server lacks gives an empty object, whose price reads 0 and fails against a
        // local price of at least 100.
        const auto o = parCle.value(l.value("iu").toString());
        EXPECT_DOUBLE_EQ(o.value("qte").toDouble(), l.value("qte").toDouble());
        EXPECT_DOUBLE_EQ(o.value("pv").toDouble(), l.value("pv").toDouble());
    }
}
