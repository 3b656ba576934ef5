// A long write (the shape of an import: thousands of rows in one worker's transaction) killed in a
// child process while the other writers of the program wait for it: a till's cart line in the
// sales screens' line, an upload pass, a gateway write of the window's thread, and what waited
// before it to be sent (a sale for the server, a stock report for the shop's serving device). The
// long write is left whole or absent, no side write is made twice or half, what waited to be sent
// still waits, and the run after ends with each write once.
#include "fixture.h"
#include "processus_enfant.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_longue.h"
#include "services/iu_util.h"
#include "synchronisation/envois_serveur_local.h"
#include "ventes/ecritures_ventes.h"
#include <QProcess>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace zolt;
using namespace zolt::test;

namespace {

constexpr int lignesLongues = 20000;

class EnfantEcritureLongue : public ZoltTest {};

// Each write made once by its key, as an import's keys and a screen's row key make it: the run
// after a kill asks them again.
void ecrireUneFois(const QString& table, const QVariantMap& ligne)
{
    bdd().insertSiAbsent(table, ligne, QStringLiteral("iu = ?"), {ligne.value(QStringLiteral("iu"))});
}

QCoro::Task<> ecritureLongue(bool tenir, std::atomic<bool>* dedans, QSemaphore* feu)
{
    auto e = ecrireEnFond(DatabaseService::instance().chemin(), [tenir, dedans, feu](Transaction& t, const RapportEcriture&) {
        for (int i = 0; i < lignesLongues; ++i)
            t.execute(QStringLiteral("INSERT INTO produits (produit, barcode, idm, id_suc, status, qte, iu, etat) SELECT ?, ?, 'M1', 'S1', '0', 1, ?, 'ok' "
                                     "WHERE NOT EXISTS (SELECT 1 FROM produits WHERE idm = 'M1' AND id_suc = 'S1' AND barcode = ?)"),
                      {QStringLiteral("Article %1").arg(i), QStringLiteral("LONGUE%1").arg(i), QStringLiteral("PL%1").arg(i), QStringLiteral("LONGUE%1").arg(i)});
        dedans->store(true);
        if (tenir) feu->acquire();
        return 0;
    });
    co_await std::move(e);
}

TEST_F(EnfantEcritureLongue, DISABLED_LongueAvecEcrivainsEnAttente)
{
    if (entrerDansLeProfil("ZOLT_TEST_ENFANT_LONGUE").isEmpty()) GTEST_SKIP() << "lancé par ArretEcritureLongue";
    // "tenir": the long write stops for good inside its transaction once its rows are written.
    const bool tenir = qEnvironmentVariable("ZOLT_TEST_ARRET_LONGUE") == QLatin1String("1");
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    prefs().setString("idm", "M1");
    prefs().setString("idsuc", "S1");
    prefs().setString("secteur", "BOUTIQUE");
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    // What waited to be sent before the long write began.
    ecrireUneFois("ventes", {{"iu", "V-AVANT"}, {"produit", "Pain"}, {"qte", 1}, {"tot_pv", 100}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "no"}});
    if (EnvoisServeurLocal::nombreEnAttente() == 0) EnvoisServeurLocal::mettreEnAttente(QStringLiteral("GET"), QStringLiteral("/produits/updateStock/7/0/0/0"));
    std::printf("ENFANT_PRET\n");
    std::fflush(stdout);

    std::atomic<bool> dedans{false};
    QSemaphore feu;
    bool longueFinie = false;
    bool longueEchouee = false;
    executerEnBoucle(ecritureLongue(tenir, &dedans, &feu), [&](std::exception_ptr e) {
        longueFinie = true;
        longueEchouee = e != nullptr;
    });
    ASSERT_TRUE(attendreQue([&] { return dedans.load(); }, 120000));
    // The side writers meet it.
    bool tapFait = false;
    executerEnBoucle(EcrituresVentes::ecrire([] {
                         ecrireUneFois("ventes", {{"iu", "V-TAP"}, {"produit", "Sucre"}, {"qte", 1}, {"tot_pv", 50}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "3"}});
                     }),
                     [&](std::exception_ptr) { tapFait = true; });
    executerEnBoucle(AutoSyncService::instance().syncNow(true, true), [](std::exception_ptr) {});
    bool coteFait = false;
    QTimer::singleShot(0, [&] {
        // Posted from here, it runs inside this write's wait, where timers wait too.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {
                std::printf("ECRIVAINS_EN_ATTENTE %d\n", EcrituresVentes::enAttente());
                std::fflush(stdout);
            },
            Qt::QueuedConnection);
        ecrireUneFois("clients", {{"iu", "K-COTE"}, {"client", "Mado"}, {"idm", "M1"}, {"id_suc", "S1"}});
        coteFait = true;
    });
    if (tenir) {
        // Killed here.
        attendreQue([] { return false; }, 600000);
        return;
    }
    ASSERT_TRUE(attendreQue([&] { return longueFinie && tapFait && coteFait && !AutoSyncService::instance().passeEnCours(); }, 120000));
    ASSERT_FALSE(longueEchouee);
    attendre(AutoSyncService::instance().syncNow(true, true));
    std::printf("FIN\n");
    std::fflush(stdout);
}

class ArretEcritureLongue : public ZoltTest {
protected:
    std::unique_ptr<QProcess> lancer(const QString& profil, bool tenir)
    {
        return lancerEnfant({"EnfantEcritureLongue.DISABLED_LongueAvecEcrivainsEnAttente", "ZOLT_TEST_ENFANT_LONGUE", "ZOLT_TEST_ARRET_LONGUE"}, profil,
                            serveur().url(), tenir);
    }
    // Waits for `marque` on the child's output; what it printed.
    static QByteArray jusqua(QProcess& p, const QByteArray& marque, int ms)
    {
        QByteArray sortie;
        attendreQue([&] {
            sortie += p.readAll();
            return sortie.contains(marque) || p.state() == QProcess::NotRunning;
        }, ms);
        return sortie + p.readAll();
    }
    static void tuer(QProcess& p)
    {
        if (p.state() == QProcess::Running && p.processId() > 0) ::kill(pid_t(p.processId()), SIGKILL);
        attendreQue([&] { return p.state() == QProcess::NotRunning; }, 10000);
    }
    static int compte(sqlite3* db, const char* sql) { return int(valeurSql(db, sql)); }
    static QString texte(sqlite3* db, const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        QString r;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            r = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return r;
    }
    // What a killed run must have left, whatever moment it was killed at.
    void verifierApresArret(sqlite3* db, bool avantLeCommit)
    {
        EXPECT_EQ(texte(db, "PRAGMA integrity_check"), "ok");
        const int longues = compte(db, "SELECT COUNT(*) FROM produits WHERE barcode LIKE 'LONGUE%'");
        if (avantLeCommit) EXPECT_EQ(longues, 0);
        else EXPECT_TRUE(longues == 0 || longues == lignesLongues) << longues;
        for (const char* sql : {"SELECT COUNT(*) FROM ventes WHERE iu = 'V-TAP'", "SELECT COUNT(*) FROM clients WHERE iu = 'K-COTE'",
                                "SELECT COUNT(*) FROM ventes WHERE iu = 'V-AVANT'"})
            EXPECT_LE(compte(db, sql), 1) << sql;
        if (avantLeCommit) {
            // Nothing the side writers carried was made while the long write held the lock.
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM ventes WHERE iu = 'V-TAP'"), 0);
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM clients WHERE iu = 'K-COTE'"), 0);
            // What waited to be sent still waits.
            EXPECT_EQ(texte(db, "SELECT etat FROM ventes WHERE iu = 'V-AVANT'"), "no");
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM envois_reseau"), 1);
        } else {
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM ventes WHERE iu = 'V-AVANT' AND etat IN ('no', 'ok')"), 1);
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM envois_reseau"), 1);
        }
    }
    // The run after: every write once, the sale that waited sent once.
    void relancerJusquauBout(const QString& profil)
    {
        auto p = lancer(profil, false);
        const QByteArray sortie = jusqua(*p, "FIN", 180000);
        ASSERT_TRUE(attendreQue([&] { return p->state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(p->exitCode(), 0) << sortie.toStdString();
        sqlite3* db = ouvrirBaseEnfant(sortie);
        ASSERT_NE(db, nullptr) << sortie.toStdString();
        EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM produits WHERE barcode LIKE 'LONGUE%'"), lignesLongues);
        EXPECT_EQ(compte(db, "SELECT COUNT(DISTINCT barcode) FROM produits WHERE barcode LIKE 'LONGUE%'"), lignesLongues);
        EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM ventes WHERE iu = 'V-TAP'"), 1);
        EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM clients WHERE iu = 'K-COTE'"), 1);
        EXPECT_EQ(texte(db, "SELECT etat FROM ventes WHERE iu = 'V-AVANT'"), "ok");
        // No serving device answers here: the stock report is still waiting, not lost.
        EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM envois_reseau"), 1);
        sqlite3_close(db);
        int recues = 0;
        for (const QJsonObject& o : demo::lignesStockees(serveur(), "ventes", "M1"))
            if (o.value("iu").toString() == QLatin1String("V-AVANT")) ++recues;
        EXPECT_EQ(recues, 1);
    }
};
}

TEST_F(ArretEcritureLongue, UnArretPendantLEcritureLongueLaLaisseEntiereOuAbsenteEtChaqueEcritureUneFois)
{
    // Inside the long write's transaction, every side writer waiting for it.
    {
        SCOPED_TRACE("dans la transaction");
        const QString profil = dossier() + "/tenue";
        auto p = lancer(profil, true);
        const QByteArray sortie = jusqua(*p, "ECRIVAINS_EN_ATTENTE", 120000);
        ASSERT_TRUE(sortie.contains("ECRIVAINS_EN_ATTENTE 1")) << sortie.toStdString();
        tuer(*p);
        sqlite3* db = ouvrirBaseEnfant(sortie);
        ASSERT_NE(db, nullptr) << sortie.toStdString();
        verifierApresArret(db, true);
        sqlite3_close(db);
        relancerJusquauBout(profil);
    }
    // At any moment of a run: before, during or after the commit, side writers writing.
    for (int tour = 0; tour < 3; ++tour) {
        SCOPED_TRACE(tour);
        const QString profil = dossier() + QStringLiteral("/tue%1").arg(tour);
        auto p = lancer(profil, false);
        QByteArray sortie = jusqua(*p, "ENFANT_PRET", 60000);
        const int apres = int(QRandomGenerator::global()->bounded(1500));
        attendreQue([&] { return p->state() == QProcess::NotRunning; }, apres);
        sortie += p->readAll();
        tuer(*p);
        SCOPED_TRACE(QStringLiteral("tué après %1 ms").arg(apres).toStdString());
        sqlite3* db = ouvrirBaseEnfant(sortie);
        ASSERT_NE(db, nullptr) << sortie.toStdString();
        verifierApresArret(db, false);
        sqlite3_close(db);
        relancerJusquauBout(profil);
    }
}
