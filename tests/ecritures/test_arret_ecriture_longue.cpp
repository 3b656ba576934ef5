// A long write (the shape of an import: thousands of rows in one worker's transaction) killed in a
// child process while the other writers of the program wait for it: a till's tap and a stock
// report for the shop's serving device in the sales screens' line, an upload pass, a gateway
// write of the window's thread, and what waited before it to be sent (a sale for the server, a
// stock report for the serving device). The long write is left whole or absent, no side write is
// made twice or half, what the status line promised is on disk beside the database, what waited
// to be sent still waits, and the run after (which starts as the program does, taking up what
// was promised) ends with each write once and each report sent.
#include "fixture.h"
#include "processus_enfant.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/ecriture_longue.h"
#include "services/iu_util.h"
#include "services/journal_attente.h"
#include "synchronisation/envois_serveur_local.h"
#include "ventes/ecritures_ventes.h"
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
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

QCoro::Task<> ecrireDansLaFile(QString genre, QJsonObject donnees) { co_await EcrituresVentes::ecrire(std::move(genre), std::move(donnees)); }

// The report the till's tap sends to the shop's serving device while the long write holds the base.
const QString cheminRapport = QStringLiteral("/actualiserStock/8/9/45/90");
const QString cheminAvant = QStringLiteral("/produits/updateStock/7/0/0/0");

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
    // A run after a kill: it asks nothing new of the till, it takes up what the killed run promised.
    const bool reprise = qEnvironmentVariable("ZOLT_TEST_REPRISE_LONGUE") == QLatin1String("1");
    auto& db = DatabaseService::instance();
    db.ouvrirSynchrone();
    prefs().setString("idm", "M1");
    prefs().setString("idsuc", "S1");
    prefs().setString("id", "U1");
    prefs().setString("secteur", "BOUTIQUE");
    std::printf("BASE=%s\n", qPrintable(db.chemin()));
    // As the program's start does once the base is open, before any screen writes.
    const JournalAttente::Bilan repris = JournalAttente::rejouer();
    std::printf("REPRIS %d %d\n", repris.faites, repris.dejaFaites);
    // What waited to be sent before the long write began.
    ecrireUneFois("ventes", {{"iu", "V-AVANT"}, {"produit", "Pain"}, {"qte", 1}, {"tot_pv", 100}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "no"}});
    if (!reprise && EnvoisServeurLocal::nombreEnAttente() == 0) EnvoisServeurLocal::mettreEnAttente(QStringLiteral("GET"), cheminAvant);
    ecrireUneFois("produits", {{"iu", "P-SUCRE"}, {"produit", "Sucre"}, {"barcode", "SUCRE1"}, {"qte", 10}, {"pa", 30}, {"pv", 50}, {"nature", "Produit"},
                               {"devise", "FC"}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}});
    const Lignes sucre = bdd().rawQuery(QStringLiteral("SELECT * FROM produits WHERE iu = 'P-SUCRE'"));
    ASSERT_EQ(sucre.size(), 1);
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
    // The side writers meet it: the till's tap and its report to the serving device, as the
    // till asks them (their kinds and values), the status line shown once both are kept.
    bool tapFait = reprise, rapportFait = reprise;
    if (!reprise) {
        executerEnBoucle(ecrireDansLaFile(QStringLiteral("caisse.ajout"), {{"produit", QJsonObject::fromVariantMap(sucre.first())}, {"q", 1}}),
                         [&](std::exception_ptr) { tapFait = true; });
        executerEnBoucle(ecrireDansLaFile(EnvoisServeurLocal::genreEnAttente(), EnvoisServeurLocal::donneesEnAttente(QStringLiteral("GET"), cheminRapport)),
                         [&](std::exception_ptr) { rapportFait = true; });
        std::printf("DEMANDES\n");
        std::fflush(stdout);
    }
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
    ASSERT_TRUE(attendreQue([&] { return longueFinie && tapFait && rapportFait && coteFait && !AutoSyncService::instance().passeEnCours(); }, 120000));
    ASSERT_FALSE(longueEchouee);
    attendre(AutoSyncService::instance().syncNow(true, true));
    // The shop's serving device, when there is one, receives what waits.
    if (const QString appareil = qEnvironmentVariable("ZOLT_TEST_APPAREIL_LONGUE"); !appareil.isEmpty())
        attendre(EnvoisServeurLocal::instance().envoyer(appareil, QStringLiteral("cle")));
    std::printf("FIN\n");
    std::fflush(stdout);
}

// The shop's serving device as a client device's outbox meets it: every request answered 200,
// each path counted as it arrives.
class AppareilServeur {
public:
    AppareilServeur()
    {
        _ecoute.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&_ecoute, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* c = _ecoute.nextPendingConnection()) {
                auto lu = std::make_shared<QByteArray>();
                QObject::connect(c, &QTcpSocket::readyRead, c, [this, c, lu] {
                    *lu += c->readAll();
                    if (!lu->contains("\r\n\r\n")) return;
                    const QList<QByteArray> premiere = lu->left(lu->indexOf("\r\n")).split(' ');
                    if (premiere.size() >= 2) ++recus[QString::fromUtf8(premiere.at(1))];
                    lu->clear();
                    c->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}");
                    c->disconnectFromHost();
                });
                QObject::connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
            }
        });
    }
    QString adresse() const { return QStringLiteral("http://127.0.0.1:%1").arg(_ecoute.serverPort()); }
    QHash<QString, int> recus;

private:
    QTcpServer _ecoute;
};

class ArretEcritureLongue : public ZoltTest {
protected:
    std::unique_ptr<QProcess> lancer(const QString& profil, bool tenir, bool reprise = false)
    {
        return lancerEnfant({"EnfantEcritureLongue.DISABLED_LongueAvecEcrivainsEnAttente", "ZOLT_TEST_ENFANT_LONGUE", "ZOLT_TEST_ARRET_LONGUE"}, profil,
                            serveur().url(), tenir,
                            {{"ZOLT_TEST_REPRISE_LONGUE", reprise ? "1" : "0"}, {"ZOLT_TEST_APPAREIL_LONGUE", appareil.adresse()}});
    }
    // The side file of the child's database, opened for reading; nullptr when it has none.
    static sqlite3* ouvrirAttente(const QByteArray& sortie)
    {
        const int debut = sortie.indexOf("BASE=");
        if (debut < 0) return nullptr;
        const QString base = QString::fromUtf8(sortie.mid(debut + 5, sortie.indexOf('\n', debut) - debut - 5)).trimmed();
        const QString fichier = JournalAttente::fichierPour(base);
        if (!QFile::exists(fichier)) return nullptr;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(fichier.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        return db;
    }
    AppareilServeur appareil;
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
        for (const char* sql : {tap, "SELECT COUNT(*) FROM clients WHERE iu = 'K-COTE'", "SELECT COUNT(*) FROM ventes WHERE iu = 'V-AVANT'", rapport})
            EXPECT_LE(compte(db, sql), 1) << sql;
        if (avantLeCommit) {
            // Nothing the side writers carried was made while the long write held the lock.
            EXPECT_EQ(compte(db, tap), 0);
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM clients WHERE iu = 'K-COTE'"), 0);
            // What waited to be sent still waits.
            EXPECT_EQ(texte(db, "SELECT etat FROM ventes WHERE iu = 'V-AVANT'"), "no");
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM envois_reseau"), 1);
        } else {
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM ventes WHERE iu = 'V-AVANT' AND etat IN ('no', 'ok')"), 1);
            EXPECT_LE(compte(db, "SELECT COUNT(*) FROM envois_reseau"), 2);
        }
    }
    // What the status line had promised, kept beside the base: the tap, then its report.
    void verifierPromis(const QByteArray& sortie)
    {
        sqlite3* f = ouvrirAttente(sortie);
        ASSERT_NE(f, nullptr) << "rien de gardé hors de la base";
        EXPECT_EQ(texte(f, "SELECT group_concat(genre, ' ') FROM (SELECT genre FROM attente ORDER BY id)"), "caisse.ajout envoi_serveur_local");
        EXPECT_EQ(compte(f, "SELECT COUNT(DISTINCT cle) FROM attente"), 2);
        sqlite3_close(f);
    }
    static constexpr const char* tap = "SELECT COUNT(*) FROM ventes WHERE barcode = 'SUCRE1' AND status = '3'";
    static constexpr const char* rapport = "SELECT COUNT(*) FROM envois_reseau WHERE chemin = '/actualiserStock/8/9/45/90'";
    // The run after: every write once, the sale that waited sent once, the reports received.
    // `promis`: the killed run had asked the tap and its report.
    void relancerJusquauBout(const QString& profil, bool promis)
    {
        auto p = lancer(profil, false, true);
        const QByteArray sortie = jusqua(*p, "FIN", 180000);
        ASSERT_TRUE(attendreQue([&] { return p->state() == QProcess::NotRunning; }, 30000));
        ASSERT_EQ(p->exitCode(), 0) << sortie.toStdString();
        sqlite3* db = ouvrirBaseEnfant(sortie);
        ASSERT_NE(db, nullptr) << sortie.toStdString();
        EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM produits WHERE barcode LIKE 'LONGUE%'"), lignesLongues);
        EXPECT_EQ(compte(db, "SELECT COUNT(DISTINCT barcode) FROM produits WHERE barcode LIKE 'LONGUE%'"), lignesLongues);
        if (promis) {
            EXPECT_EQ(compte(db, tap), 1);
            EXPECT_EQ(compte(db, "SELECT COALESCE(SUM(qte), 0) FROM ventes WHERE barcode = 'SUCRE1' AND status = '3'"), 1);
        } else {
            EXPECT_LE(compte(db, tap), 1);
        }
        EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM clients WHERE iu = 'K-COTE'"), 1);
        EXPECT_EQ(texte(db, "SELECT etat FROM ventes WHERE iu = 'V-AVANT'"), "ok");
        // The serving device answered: nothing waits to be sent any more.
        EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM envois_reseau"), 0);
        // Everything promised was made: the side file is empty and the made keys forgotten.
        // (A run that never waited may not have the made keys' table yet.)
        if (compte(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ecritures_attente_faites'") > 0)
            EXPECT_EQ(compte(db, "SELECT COUNT(*) FROM ecritures_attente_faites"), 0);
        sqlite3_close(db);
        if (sqlite3* f = ouvrirAttente(sortie)) {
            EXPECT_EQ(compte(f, "SELECT COUNT(*) FROM attente"), 0);
            sqlite3_close(f);
        }
        EXPECT_GE(appareil.recus.value(cheminAvant), 1);
        if (promis) EXPECT_GE(appareil.recus.value(cheminRapport), 1);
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
        ASSERT_TRUE(sortie.contains("ECRIVAINS_EN_ATTENTE 2")) << sortie.toStdString();
        tuer(*p);
        sqlite3* db = ouvrirBaseEnfant(sortie);
        ASSERT_NE(db, nullptr) << sortie.toStdString();
        verifierApresArret(db, true);
        sqlite3_close(db);
        verifierPromis(sortie);
        relancerJusquauBout(profil, true);
        // Never sent before the kill: each report received once.
        EXPECT_EQ(appareil.recus.value(cheminAvant), 1);
        EXPECT_EQ(appareil.recus.value(cheminRapport), 1);
    }
    // At any moment of a run: before, during or after the commit, side writers writing.
    for (int tour = 0; tour < 3; ++tour) {
        SCOPED_TRACE(tour);
        appareil.recus.clear();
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
        relancerJusquauBout(profil, sortie.contains("DEMANDES"));
    }
}
