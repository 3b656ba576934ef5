// The synchronisation's throughput against the demo server in its own process on loopback:
// uploads of 100,000 pending rows, journal pulls of 100,000 rows (BENCH_SYNC_LIGNES) with the
// window's longest gap meanwhile, the pending counts, and the shop's local-network server under
// parallel clients.
#include "demarrage/reinitialisation.h"
#include "mesures.h"
#include "sonde_journal.h"
#include "plateforme/secrets.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/journal_pull_service.h"
#include "services/preferences_service.h"
#include "synchronisation/server_api.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace zolt;

namespace {

// Rows of each upload, pull and count (BENCH_SYNC_LIGNES): `bash scripts/bench.sh croissance` sets a
// tenth of it beside, to tell a cost per row that grows.
const int lignes = bench::taille("BENCH_SYNC_LIGNES", 100'000);
// How long after the pulls the log's size is read again (BENCH_SYNC_APRES_S, 30 s by default).
const int apresPullS = bench::taille("BENCH_SYNC_APRES_S", 30);

using bench::attendreEvenement;
using bench::executer;

quint16 portLibre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// The demo server in a process of its own, with a fresh store.
struct Serveur {
    QTemporaryDir dossier;
    QProcess p;
    quint16 port = portLibre();
    Serveur()
    {
        p.start(QCoreApplication::applicationDirPath() + "/../serveur-demo/zolt-serveur-demo",
                {"--port", QString::number(port), "--donnees", dossier.path()});
        p.waitForReadyRead(10000);
        qputenv("ZOLT_SERVEUR", QStringLiteral("http://127.0.0.1:%1").arg(port).toUtf8());
    }
    ~Serveur()
    {
        p.terminate();
        p.waitForFinished(5000);
    }
};

// A device: a fresh home, an opened database, a signed-in merchant.
struct Appareil {
    QTemporaryDir dossier;
    Appareil()
    {
        qputenv("XDG_DATA_HOME", (dossier.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (dossier.path() + "/config").toUtf8());
        reinitialiserServices();
        DatabaseService::instance().ouvrirSynchrone();
        auto& p = prefs();
        p.setString("idm", "M1");
        p.setString("idsuc", "S1");
    }
    ~Appareil() { reinitialiserServices(); }

    // Pending rows over several tables, written as the screens would leave them.
    static void remplir(int n, const QString& prefixe = "B")
    {
        auto& d = DatabaseService::instance();
        d.transaction([&](Transaction& t) {
            for (int i = 0; i < n; ++i) {
                const QString iu = prefixe + QString::number(i);
                if (i % 4 < 2)
                    t.insert("ventes", {{"produit", "P"}, {"barcode", QString::number(1000 + i % 500)}, {"qte", 1 + i % 5}, {"pv", 100},
                                        {"tot_pv", 100}, {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "no"}, {"iu", iu},
                                        {"date_operation", "2026-12-01"}});
                else if (i % 4 == 2)
                    t.insert("entre_sorties", {{"produit", "P"}, {"barcode", QString::number(1000 + i % 500)}, {"qte", 2}, {"operation", "Entree"},
                                               {"idm", "M1"}, {"id_suc", "S1"}, {"status", "0"}, {"etat", "no"}, {"iu", iu}});
                else
                    t.insert("clients", {{"client", "C" + iu}, {"idm", "M1"}, {"id_suc", "S1"}, {"etat", "no"}, {"iu", iu}});
            }
        });
    }
    static int enAttente()
    {
        int n = 0;
        for (const char* t : {"ventes", "entre_sorties", "clients"})
            n += DatabaseService::instance().db().scalaire(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE etat = 'no'").arg(QLatin1String(t))).toInt();
        return n;
    }
    static void toutEnvoyer()
    {
        while (enAttente() > 0) executer(AutoSyncService::instance().syncNow(true, true));
    }
};

void EnvoiCentMilleLignes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Made and closed outside the measure: closing the base writes its journal back.
        auto serveur = std::make_unique<Serveur>();
        auto appareil = std::make_unique<Appareil>();
        Appareil::remplir(lignes);
        state.ResumeTiming();
        Appareil::toutEnvoyer();
        state.PauseTiming();
        appareil.reset();
        serveur.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lignes);
}

// Pulls the journal that another device uploaded, into an empty base or one holding half of it.
void ReceptionJournal(benchmark::State& state)
{
    const bool moitie = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto serveur = std::make_unique<Serveur>();
        int journal = 0;
        {
            Appareil source;
            Appareil::remplir(lignes * 4 / 3);   // three quarters are sales and movements
            Appareil::toutEnvoyer();
            journal = DatabaseService::instance().db().scalaire("SELECT (SELECT COUNT(*) FROM ventes) + (SELECT COUNT(*) FROM entre_sorties)").toInt();
        }
        auto cible = std::make_unique<Appareil>();
        if (moitie) {
            Appareil::remplir(lignes * 2 / 3);
            DatabaseService::instance().db().exec("UPDATE ventes SET etat = 'ok'; UPDATE entre_sorties SET etat = 'ok'; UPDATE clients SET etat = 'ok'");
        }
        state.ResumeTiming();
        // The window's longest gap while the pages are written on its thread, and the log's
        // largest size through the pulls (read from here, its file never opened).
        bench::SondeJournal sondeJournal(DatabaseService::instance().chemin());
        bench::Veilleur veilleur;
        while (!executer(JournalPullService::instance().pullDelta(true)).isEmpty() ||
               JournalPullService::instance().dernierResume().contains("· 8 pages")) {
        }
        state.PauseTiming();
        state.counters["arret_fenetre_ms"] = veilleur.relever();
        // The log once the pulls are over: what its copies and cuts left of it a while after.
        QElapsedTimer apres;
        apres.start();
        QTimer reveil;
        reveil.start(10);
        while (apres.elapsed() < apresPullS * 1000) attendreEvenement();
        state.counters["journal_pic_mo"] = sondeJournal.arreter();
        state.counters["journal_apres_mo"] = bench::tailleJournal(DatabaseService::instance().chemin()) / 1048576.0;
        state.counters["lignes"] = journal;
        cible.reset();
        serveur.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lignes);
}

// The same rows written with one raw prepared statement, as the floor of the pull.
void InsertionsBrutes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir d;
        sqlite3* db = nullptr;
        sqlite3_open((d.path() + "/b.db").toUtf8().constData(), &db);
        sqlite3_exec(db, "CREATE TABLE ventes (id INTEGER PRIMARY KEY, iu TEXT, barcode TEXT, qte REAL, pv REAL, idm TEXT, id_suc TEXT, etat TEXT)",
                     nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO ventes (iu, barcode, qte, pv, idm, id_suc, etat) VALUES (?, ?, ?, 100, 'M1', 'S1', 'ok')", -1, &st, nullptr);
        for (int i = 0; i < lignes; ++i) {
            const QByteArray iu = "B" + QByteArray::number(i);
            sqlite3_bind_text(st, 1, iu.constData(), int(iu.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, "1000", -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 3, 1 + i % 5);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * lignes);
}

void ComptesEnAttente(benchmark::State& state)
{
    Appareil appareil;
    Appareil::remplir(lignes);
    for (auto _ : state) executer(AutoSyncService::instance().refreshCounts());
}

// The local-network server with 2,000 products under N clients at once.
void ServeurLocalClients(benchmark::State& state)
{
    const int clients = int(state.range(0));
    Appareil appareil;
    DatabaseService::instance().transaction([&](Transaction& t) {
        for (int i = 0; i < 2000; ++i)
            t.insert("produits", {{"produit", QStringLiteral("Produit %1").arg(i)}, {"barcode", QString::number(5000 + i)}, {"qte", 10}, {"pv", 100},
                                  {"idm", "M1"}, {"id_suc", "S1"}, {"status", 0}, {"nature", "Article"}, {"etat", "ok"}});
    });
    const quint16 port = portLibre();
    qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
    executer(ServeurLocal::instance().startServer("127.0.0.1"));
    const QByteArray cle = executer(ServeurLocal::cleReseau()).toUtf8();
    QList<qint64> durees;
    qint64 requetes = 0;
    for (auto _ : state) {
        int enVol = 0;
        for (int c = 0; c < clients; ++c) {
            const QByteArray chemin = c % 2 ? "/produits/M1/S1" : "/searchProduits/" + QByteArray::number(1 + c % 2000);
            auto* s = new QTcpSocket;
            auto* chrono = new QElapsedTimer;
            chrono->start();
            ++enVol;
            QObject::connect(s, &QTcpSocket::connected, s, [s, chemin, cle] {
                s->write("GET " + chemin + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Zolt-Cle: " + cle + "\r\nContent-Length: 0\r\n\r\n");
            });
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [s, chrono, &durees, &enVol] {
                durees << chrono->nsecsElapsed() / 1000;
                delete chrono;
                --enVol;
                s->deleteLater();
            });
            s->connectToHost(QHostAddress::LocalHost, port);
        }
        while (enVol > 0) attendreEvenement();
        requetes += clients;
    }
    ServeurLocal::instance().stopServer();
    std::sort(durees.begin(), durees.end());
    state.counters["p95_us"] = durees.isEmpty() ? 0 : double(durees[int(durees.size() * 95 / 100)]);
    state.counters["requetes_s"] = benchmark::Counter(double(requetes), benchmark::Counter::kIsRate);
}

BENCHMARK(EnvoiCentMilleLignes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ReceptionJournal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(InsertionsBrutes)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(ComptesEnAttente)->Unit(benchmark::kMillisecond);
BENCHMARK(ServeurLocalClients)->Arg(1)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
