// The checkout killed inside its local validation transaction (every row written, the commit not
// yet done): the next run on the same profile records the sale once — one invoice, one discount
// line, one payment row, the customer's amounts and the points once.
#include "demarrage/reinitialisation.h"
#include "fixture.h"
#include "navigateur_de_test.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "ventes/appercu_ventes.h"
#include <QProcess>
#include <QSet>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace test_encaissement_arret_local {

// Set in the child: the first commit after the payment row was written stops for good, so
// that the parent kills the process while the transaction is open.
bool journalEcrit = false;

// SQLite calls this for a row inserted, updated or deleted through the hooked connection, while
// the transaction is still open. The kind of change and the row number are ignored: a change to
// journaliers is enough to arm surCommit.
void surEcriture(void*, int, const char*, const char* table, sqlite3_int64)
{
    if (std::strcmp(table, "journaliers") == 0) journalEcrit = true;
}

// Runs just before SQLite commits. Returning 0 lets the commit go on, so commits made before the
// payment row is written pass untouched.
int surCommit(void*)
{
    if (!journalEcrit) return 0;
    std::printf("DANS_LA_TRANSACTION\n");
    // The child's stdout is a pipe, so the text stays in the buffer until it is flushed. Without
    // this the parent would not see the marker and would wait out its 40 seconds.
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop: the commit must not resume before
    // the SIGKILL.
    for (;;) ::pause();
}

// A fixture of its own gives the child a distinct name, which the filter in lancer() selects
// alone.
class EnfantEncaissementLocal : public ZoltTest {};

class ArretEncaissementLocal : public ZoltTest {
protected:
    // Both runs get this same path, so the second opens the database the first left behind.
    QString profil() const { return dossier() + "/profil"; }
    // Starts this same test binary again, limited to the child test, and returns without waiting:
    // the caller polls the process state. Destroying the returned QProcess kills a child still
    // running.
    std::unique_ptr<QProcess> lancer(bool arreterDansLaTransaction)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZOLT_TEST_ENFANT_ENCAISSEMENT_LOCAL", profil());
        // The child checks that the variable is present and does not read its value.
        if (arreterDansLaTransaction) env.insert("ZOLT_TEST_ARRET_DANS_TRANSACTION", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        // With stderr merged in, the output attached to a failed assertion also holds the child's
        // warnings.
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=EnfantEncaissementLocal.DISABLED_ValideLaVente"});
        return p;
    }
    // Counts in the profile's database, read straight from the file.
    int compter(sqlite3* db, const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        // A statement that cannot be prepared, for instance on an absent table, gives -1. A plain
        // 0 would let the check for no open line pass on a broken database.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
        const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
    // Same rule as compter() for reals. A NULL result, such as a SUM over no row, reads as 0.
    double reel(sqlite3* db, const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
        const double v = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_double(st, 0) : -1;
        sqlite3_finalize(st);
        return v;
    }
};

TEST_F(EnfantEncaissementLocal, DISABLED_ValideLaVente)
{
    const QString profil = qEnvironmentVariable("ZOLT_TEST_ENFANT_ENCAISSEMENT_LOCAL");
    if (profil.isEmpty()) GTEST_SKIP() << "lancé par ArretEncaissementLocal";
    // Set before the services restart and the database opens, so that paths resolved from then on
    // fall inside the shared profile.
    qputenv("XDG_DATA_HOME", (profil + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (profil + "/config").toUtf8());
    reinitialiserServices();
    // The loyalty settings grant 1 point per 10 FC of the sale, on the amount and not by product;
    // the parent's check of 9 points rests on them.
    for (auto [k, v] : QList<QPair<QString, QString>>{{"id", "U7"}, {"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Awa"}, {"email", "awa@b.cd"},
                                                        {"devise", "FC"}, {"taux", "2500"}, {"secteur", "PHARMACIE"}, {"internet_only", "non"},
                                                        {"fidelite_client", "oui"}, {"ne_pas_considerer_point_par_produit", "oui"},
                                                        {"montant_points", "10"}, {"points_fidelite", "1"}})
        prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    // The parent cuts the database path out of this line, so the prefix and the newline are part
    // of the exchange between the two.
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    // The first run fills the cart; a later run finds it as the killed run left it.
    if (db.db().scalaire("SELECT COUNT(*) FROM ventes").toInt() == 0)
        for (const auto& [iu, qte, pv] : QList<std::tuple<QString, double, double>>{{"k1", 2, 30}, {"k2", 1, 40}})
            db.db().execute("INSERT INTO ventes (produit, qte, pv, tot_pv, remise, tva, devise, status, facture, idm, id_suc, iu, nature) "
                            "VALUES (?, ?, ?, ?, 0, 0, 'FC', '3', 'U7', 'M1', 'S1', ?, 'Service')",
                            {iu, qte, pv, qte * pv, iu});
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_DANS_TRANSACTION")) {
        // Hooks belong to one connection: what counts is the writes made through this handle. They
        // go in once the cart has been filled.
        sqlite3_update_hook(db.db().handle(), surEcriture, nullptr);
        sqlite3_commit_hook(db.db().handle(), surCommit, nullptr);
    }
    auto nav = navigateurAffiche();
    auto* e = new AppercuVentes;
    nav->push(e);
    // The cart must be loaded before its size is printed, or the restart could announce 0 lines
    // for a full cart.
    ASSERT_TRUE(attendreQue([e] { return e->chargementTermine(); }, 20000));
    e->saisie().montant = "50";
    e->saisie().remise = "10";
    e->saisie().deviseMontant = e->saisie().deviseRemise = "FC";
    std::printf("ENFANT_PRET %d\n", int(e->ventes().size()));
    std::fflush(stdout);
    // In the run to be killed this wait does not end, since the commit hook blocks inside it. An
    // empty cart skips the checkout, and the parent then fails on the missing "ENFANT_PRET 2".
    if (!e->ventes().isEmpty()) ASSERT_TRUE(attendre(e->_handleSave("Client K", "099")));
}

TEST_F(ArretEncaissementLocal, AKillInsideTheValidationTransactionLeavesOneSaleAfterTheRestart)
{
    auto premier = lancer(true);
    QByteArray sortiePremier;
    // The output is accumulated because the marker may arrive in two reads. Stopping on a dead
    // child as well makes an early crash fail at once, with its output, instead of after the
    // timeout.
    ASSERT_TRUE(attendreQue([&] {
        sortiePremier += premier->readAll();
        return sortiePremier.contains("DANS_LA_TRANSACTION") || premier->state() == QProcess::NotRunning;
    }, 40000));
    ASSERT_EQ(premier->state(), QProcess::Running) << sortiePremier.toStdString();
    const qint64 pid = premier->processId();
    // kill() with pid 0 would signal the test's own process group, and processId() returns 0 for a
    // process that is not running.
    ASSERT_GT(pid, 0);
    ::kill(pid_t(pid), SIGKILL);
    // The dead process must be gone before the second run, so that its locks on the database file
    // are released.
    ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));

    auto second = lancer(false);
    ASSERT_TRUE(attendreQue([&] { return second->state() == QProcess::NotRunning; }, 60000));
    const QByteArray sortie = second->readAll();
    ASSERT_EQ(second->exitCode(), 0) << sortie.toStdString();
    // The killed run wrote nothing: the restart found the whole cart still open.
    ASSERT_TRUE(sortie.contains("ENFANT_PRET 2")) << sortie.toStdString();

    // For "BASE=/x/y.db" followed by a newline, debut + 5 skips the prefix and the length fin -
    // debut - 5 stops before the newline.
    const int debut = sortie.indexOf("BASE="), fin = sortie.indexOf('\n', debut);
    ASSERT_GE(debut, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(sortie.mid(debut + 5, fin - debut - 5).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    EXPECT_EQ(compter(db, "SELECT COUNT(*) FROM ventes WHERE status = '3'"), 0);
    EXPECT_EQ(compter(db, "SELECT COUNT(DISTINCT facture) FROM ventes WHERE nature <> 'Remise'"), 1);
    // 50 paid out of 90 leaves the sale on credit, so both product lines carry status 5.
    EXPECT_EQ(compter(db, "SELECT COUNT(*) FROM ventes WHERE status = '5' AND nature <> 'Remise'"), 2);
    EXPECT_EQ(compter(db, "SELECT COUNT(*) FROM ventes WHERE nature = 'Remise'"), 1);
    EXPECT_EQ(compter(db, "SELECT COUNT(*) FROM journaliers"), 1);
    EXPECT_DOUBLE_EQ(reel(db, "SELECT SUM(montant) FROM journaliers"), 50);
    EXPECT_EQ(compter(db, "SELECT COUNT(*) FROM clients"), 1);
    // 2 × 30 + 1 × 40 = 100, less the discount of 10. A sale recorded twice on the same customer
    // would show here as a larger amount.
    EXPECT_DOUBLE_EQ(reel(db, "SELECT montant FROM clients"), 90);
    EXPECT_DOUBLE_EQ(reel(db, "SELECT montant_paye FROM clients"), 50);
    EXPECT_EQ(compter(db, "SELECT COUNT(*) FROM gestion_fidelite"), 1);
    // 90 ÷ 10 × 1 point = 9: the points are counted after the discount.
    EXPECT_DOUBLE_EQ(reel(db, "SELECT point FROM gestion_fidelite"), 9);
    EXPECT_EQ(compter(db, "SELECT COUNT(*) FROM gestion_fidelite WHERE facture IN (SELECT facture FROM ventes WHERE status = '5')"), 1);
    sqlite3_close(db);
}
}
