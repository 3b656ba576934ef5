// A new rental with its payment, and a goods rent-out paid in full, each killed in a child process
// while its transaction commits, then run again on the same profile: the restart finds no half of
// it, and the save then goes through whole.
#include "fixture.h"
#include "location/biens_location.h"
#include "location/location_contrats.h"
#include "plateforme/horloge.h"
#include "processus_enfant.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QProcess>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace test_arret_contrat {

// Each ArretContrat case plays the parent: it starts one of the DISABLED_ tests below as a child
// process, twice on one profile directory, and talks with it through the child's standard output.
// In the first run two SQLite hooks work as a pair: the update hook raises this flag once a row of
// ventes changes, and the commit hook, seeing it raised, prints a marker and stops there. The
// parent kills the child on reading the marker, then runs it again without hooks. That second run
// prints the row counts it found before saving anew, and the parent checks them, then the database
// itself.
bool venteEcrite = false;

// SQLite calls this for a row inserted, updated or deleted on the hooked connection. The flag is
// not lowered again, so from the first change in ventes the next commit is the one that stops.
void surEcriture(void*, int, const char*, const char* table, sqlite3_int64)
{
    if (std::strcmp(table, "ventes") == 0) venteEcrite = true;
}

// The contract, the item and the receipt row are written: the commit stops for good.
int surCommit(void*)
{
    // Zero lets the commit go on; any other value would turn it into a rollback. Commits that come
    // before a change in ventes must pass, or the child would stop too early.
    if (!venteEcrite) return 0;
    std::printf("DANS_LA_TRANSACTION\n");
    // Standard output to a pipe is buffered in blocks: unflushed, the marker would stay in the
    // child and the parent would wait for nothing.
    std::fflush(stdout);
    // pause() returns after a handled signal, hence the loop. The hook does not return, so the
    // transaction is still uncommitted when SIGKILL arrives.
    for (;;) ::pause();
}

class EnfantContrat : public ZoltTest {};
class EnfantBien : public ZoltTest {};

class ArretContrat : public ZoltTest {
protected:
    // The same path for both runs: the second must open the database that the killed one left.
    QString profil() const { return dossier() + "/profil"; }
    std::unique_ptr<QProcess> lancer(bool arreter)
    {
        return lancerEnfant({"EnfantContrat.DISABLED_Location", "ZOLT_TEST_ENFANT_CONTRAT", "ZOLT_TEST_ARRET_CONTRAT"}, profil(), serveur().url(), arreter);
    }
    // The first run stopped inside its commit and killed, the second run to its end: its output
    // and exit code.
    static void arreterPuisRelancer(const std::function<std::unique_ptr<QProcess>(bool)>& lancerCas, QByteArray& sortie2, int& code)
    {
        // The output is accumulated because the marker may arrive split over two reads. A child
        // that ends early also ends the wait, and the check on its state then fails with what it
        // printed.
        auto premier = lancerCas(true);
        QByteArray sortie;
        ASSERT_TRUE(attendreQue([&] {
            sortie += premier->readAll();
            return sortie.contains("DANS_LA_TRANSACTION") || premier->state() == QProcess::NotRunning;
        }, 60000));
        ASSERT_EQ(premier->state(), QProcess::Running) << sortie.toStdString();
        ::kill(pid_t(premier->processId()), SIGKILL);
        // The second run starts once the first is really gone, its file locks dropped with it.
        ASSERT_TRUE(attendreQue([&] { return premier->state() == QProcess::NotRunning; }, 10000));
        auto second = lancerCas(false);
        ASSERT_TRUE(attendreQue([&] { return second->state() == QProcess::NotRunning; }, 60000));
        sortie2 = second->readAll();
        code = second->exitCode();
    }
};

TEST_F(EnfantContrat, DISABLED_Location)
{
    // Without the variable that names the profile, as when disabled tests are run by hand, there
    // is nothing to do here.
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_CONTRAT").isEmpty()) GTEST_SKIP() << "lancé par ArretContrat";
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    for (auto [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Agent"}}) prefs().setString(k, v);
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    location_contrats::verifierColonnes();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    // Seeded once: the first run commits the item before its hooks are set, so the second finds it
    // and adds no other.
    if (db.db().scalaire("SELECT COUNT(*) FROM loc_items").toInt() == 0)
        db.insert("loc_items", {{"iu", "IT1"}, {"designation", "Camion"}, {"type_tarification", "JOUR"}, {"prix_unitaire", 10.0}, {"devise", "USD"},
                                {"etat", "DISPONIBLE"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    const Lignes items = db.rawQuery("SELECT * FROM loc_items");
    std::printf("AVANT=%d LOUES=%d VENTES=%d\n", db.db().scalaire("SELECT COUNT(*) FROM loc_contrats").toInt(),
                db.db().scalaire("SELECT COUNT(*) FROM loc_items WHERE etat = 'LOUE'").toInt(), db.db().scalaire("SELECT COUNT(*) FROM ventes").toInt());
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_CONTRAT")) {
        // Hooks belong to one connection, and are set after the seeding so that they watch the
        // save alone.
        sqlite3_update_hook(db.db().handle(), surEcriture, nullptr);
        sqlite3_commit_hook(db.db().handle(), surCommit, nullptr);
    }
    location_contrats::SaisieContrat s;
    s.nom = "Mado";
    s.debut = Horloge::maintenant();
    s.quantite = "2";
    s.payeMaintenant = "15";
    // In the stopped run this call does not return, so the CONTRAT line comes from the second run.
    const auto e = location_contrats::enregistrerLocal(items.first(), std::nullopt, s, "M1", "S1");
    std::printf("CONTRAT=%s\n", qPrintable(e.numeroContrat));
    std::fflush(stdout);
}

TEST_F(EnfantBien, DISABLED_Location)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_BIEN").isEmpty()) GTEST_SKIP() << "lancé par ArretContrat";
    Horloge::fixer(QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    if (db.db().scalaire("SELECT COUNT(*) FROM biens").toInt() == 0)
        db.insert("biens", {{"nom", "Salle"}, {"frequence", "Jour"}, {"prix", 25.0}, {"iu", "B1"}, {"idm", "M1"}, {"id_suc", "S1"}});
    // AVANT counts clients here, not contracts. A good whose client is 'no' or NULL is not counted
    // as rented.
    std::printf("AVANT=%d LOUES=%d VENTES=%d\n", db.db().scalaire("SELECT COUNT(*) FROM clients").toInt(),
                db.db().scalaire("SELECT COUNT(*) FROM biens WHERE client <> 'no'").toInt(), db.db().scalaire("SELECT COUNT(*) FROM ventes").toInt());
    if (qEnvironmentVariableIsSet("ZOLT_TEST_ARRET_BIEN")) {
        sqlite3_update_hook(db.db().handle(), surEcriture, nullptr);
        sqlite3_commit_hook(db.db().handle(), surCommit, nullptr);
    }
    biens_location::SaisieLocation s;
    s.client = "Mado";
    s.telephone = "0990000000";
    s.unites = "2";
    // Two units at 25 make 50, the amount the parent later reads in ventes.
    s.montant = "50";
    s.dateDebut = "2026-12-18";
    const auto r = biens_location::louer(db.rawQuery("SELECT * FROM biens").first(), s, {}, {"M1", "S1", "Agent", "a@b.cd"});
    std::printf("FACTURE=%s\n", qPrintable(r.facture));
    std::fflush(stdout);
}

TEST_F(ArretContrat, UneLocationDeBienArreteeNeLaisseAucuneMoitie)
{
    const auto lancerBien = [this](bool arreter) {
        return lancerEnfant({"EnfantBien.DISABLED_Location", "ZOLT_TEST_ENFANT_BIEN", "ZOLT_TEST_ARRET_BIEN"}, profil(), serveur().url(), arreter);
    };
    QByteArray s2;
    int code = -1;
    ASSERT_NO_FATAL_FAILURE(arreterPuisRelancer(lancerBien, s2, code));
    EXPECT_EQ(code, 0) << s2.toStdString();
    EXPECT_TRUE(s2.contains("AVANT=0 LOUES=0 VENTES=0")) << s2.toStdString();
    EXPECT_TRUE(s2.contains("FACTURE=FS20261218100000")) << s2.toStdString();
    sqlite3* db = ouvrirBaseEnfant(s2);
    ASSERT_NE(db, nullptr) << s2.toStdString();
    // One client and not two: the killed run left none, and the second wrote its own once.
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM clients"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM biens WHERE client = 'Mado'"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT tot_pv FROM ventes"), 50);
    sqlite3_close(db);
}

TEST_F(ArretContrat, UnArretPendantLEnregistrementNeLaisseAucuneMoitie)
{
    QByteArray s2;
    int code = -1;
    ASSERT_NO_FATAL_FAILURE(arreterPuisRelancer([this](bool arreter) { return lancer(arreter); }, s2, code));
    EXPECT_EQ(code, 0) << s2.toStdString();
    EXPECT_TRUE(s2.contains("AVANT=0 LOUES=0 VENTES=0")) << s2.toStdString();
    EXPECT_TRUE(s2.contains("CONTRAT=LOC-20261218100000")) << s2.toStdString();
    sqlite3* db = ouvrirBaseEnfant(s2);
    ASSERT_NE(db, nullptr) << s2.toStdString();
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM loc_contrats"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM loc_items WHERE etat = 'LOUE'"), 1);
    // The receipt carries the same fixed second as the contract, 10:00:00 on 18 December 2026,
    // after its own prefix.
    EXPECT_EQ(valeurSql(db, "SELECT COUNT(*) FROM ventes WHERE facture = 'F20261218100000'"), 1);
    EXPECT_EQ(valeurSql(db, "SELECT tot_pv FROM ventes"), 15);
    sqlite3_close(db);
}
}
