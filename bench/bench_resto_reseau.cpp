// The shop's serving device under its waiters: the device runs in its own process on loopback
// with 2,000 products, 100,000 stock movements and 200,000 sale lines; 32 waiters' devices each
// read the product list 3 s after their previous read ended and add a line every second (they
// ask for their table, then report the product's stock). Reported: requests per second and the
// 95th percentile per route in milliseconds (stock report target under 50 ms), beside the same
// reads on raw sqlite3 over the same database file.
#include "donnees_resto.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "restaurant/tables_reseau.h"
#include "services/stock_service.h"
#include "synchronisation/client_serveur_local.h"
#include "synchronisation/server_api.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace zolt;
using namespace std::chrono_literals;
using zolt::bench::Chrono;

namespace {

// Loads a local server with simulated waiters and sets its response times beside raw SQLite reads.
// The same program plays both roles: Maison fills the database, then starts the executable again
// with varEnfant set, which sends main into servir(). The child prints a ready line carrying its
// access key, and the parent waits for it before sending requests. Each waiter is then two
// coroutines, sonder and servirTable, which add their timings to one Mesures until arreterApres
// raises its flag.
constexpr int serveursDeTable = 32;
const char* const varEnfant = "ZOLT_BENCH_RESTO_ENFANT";
// One size shared by the fill, the waiters' product numbers and the raw reads, so that they
// address the same products.
const bench::resto::Taille taille{2000, serveursDeTable, 0, bench::taille("ZOLT_BENCH_LIGNES", 200'000), bench::taille("ZOLT_BENCH_MOUVEMENTS", 100'000), 20};

// The serving device's process: the bench's own program, told so by the environment; it opens
// the database the bench filled and serves until it is stopped.
int servir()
{
    reinitialiserServices();
    DatabaseService::instance().ouvrirSynchrone();
    // Routes are installed before the server starts, so the first request already finds them.
    restaurant::reseau::installerRoutes();
    bench::executer(ServeurLocal::instance().startServer(QStringLiteral("127.0.0.1")));
    const QString cle = bench::executer(Secrets::lire(QString::fromLatin1(ServeurLocal::cleSecrete))).value_or(QString());
    std::printf("PRET %s\n", qPrintable(cle));
    // Output to a pipe is buffered: without the flush the line would stay in this process while
    // exec() runs, and the parent would wait for it endlessly.
    std::fflush(stdout);
    return QCoreApplication::exec();
}

struct Maison {
    // Declared before the process, so the folder is destroyed after it, once the destructor has
    // stopped the server using its files.
    QTemporaryDir dossier;
    QProcess serveur;
    QString adresse, cle;
    Maison()
    {
        bench::ouvrirMaison(dossier, {{"idm", "M1"}, {"idsuc", "S1"}, {"id", "U7"}, {"nom", "Kasa"}, {"devise", "FC"}, {"secteur", "RESTAURANT"}});
        bench::resto::remplir(taille);
        QTcpServer libre;
        // Port 0 lets the system choose a free port; the socket is closed again so that the child
        // can take it.
        libre.listen(QHostAddress::LocalHost, 0);
        const quint16 port = libre.serverPort();
        libre.close();
        // Set before the environment is copied below, or the child would not receive the port.
        qputenv("ZOLT_PORT_SERVEUR_LOCAL", QByteArray::number(port));
        adresse = QStringLiteral("http://127.0.0.1:%1").arg(port);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Goes only into the child's copy. In the parent's own environment it is absent, so main()
        // here runs the benchmarks.
        env.insert(QString::fromLatin1(varEnfant), QStringLiteral("1"));
        serveur.setProcessEnvironment(env);
        serveur.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        serveur.start(QCoreApplication::applicationFilePath(), {});
        while (serveur.state() != QProcess::NotRunning && !serveur.canReadLine()) serveur.waitForReadyRead(1000);
        const QByteArray ligne = serveur.readLine().trimmed();
        // Also catches a missing key: the child then prints "PRET " with nothing after it,
        // trimming removes the space, and the prefix no longer matches.
        if (!ligne.startsWith("PRET ")) qFatal("le serveur local n'a pas démarré");
        cle = QString::fromUtf8(ligne.mid(5));
        // Its console goes nowhere: the bench reads only the ready line.
        QObject::connect(&serveur, &QProcess::readyReadStandardOutput, &serveur, [this] { serveur.readAllStandardOutput(); });
    }
    ~Maison()
    {
        // Only the process this bench started, by its own handle.
        serveur.terminate();
        // Five seconds to end by itself, then a forced stop; the second wait lets the process
        // really finish before its folder goes.
        if (!serveur.waitForFinished(5000)) serveur.kill();
        serveur.waitForFinished(5000);
    }
};

Maison& maison()
{
    static Maison m;
    return m;
}

// Shared by reference between 64 coroutines, two per waiter, so it must outlive them all.
struct Mesures {
    Chrono produits, prendre, stock;
    int requetes = 0, echecs = 0;
    bool fini = false;
};

// The texts are taken by value because a coroutine keeps its own copies across co_await; the two
// references stay the caller's to keep alive.
QCoro::Task<> mesurer(Chrono& c, Mesures& m, QString adresse, QString cle, QByteArray methode, QString chemin, QByteArray corps)
{
    QElapsedTimer t;
    t.start();
    const ReponseServeurLocal r = co_await client_serveur_local::appeler(adresse, cle, methode, chemin, corps);
    // Recorded before the reply is checked, so failed requests also weigh on the percentiles and
    // the request count.
    c.ajouter(double(t.nsecsElapsed()) / 1e6);
    ++m.requetes;
    if (!r.ok() || r.statut != 200) ++m.echecs;
}

QCoro::Task<> sonder(Mesures& m, QString adresse, QString cle, int client)
{
    // Spreads the first reads over the 3 s period, so the waiters do not all ask at once: waiter 1
    // starts after 93 ms, waiter 31 after 2906 ms.
    const std::chrono::milliseconds decalage(client * 3000 / serveursDeTable);
    co_await QCoro::sleepFor(decalage);
    const QByteArray methode("GET"), vide;
    const QString chemin = QStringLiteral("/produits/M1/S1");
    const std::chrono::milliseconds pause = 3s;
    while (!m.fini) {
        co_await mesurer(m.produits, m, adresse, cle, methode, chemin, vide);
        co_await QCoro::sleepFor(pause);
    }
}

QCoro::Task<> servirTable(Mesures& m, QString adresse, QString cle, int client)
{
    const std::chrono::milliseconds decalage(client * 1000 / serveursDeTable);
    co_await QCoro::sleepFor(decalage);
    const QByteArray get("GET"), post("POST"), vide;
    const QString prendre = QStringLiteral("/tables/prendre");
    // Built once, as a waiter keeps asking for the same table under the same device name: waiter 0
    // takes table 1 as APPAREIL0. No two waiters compete for a table.
    const QByteArray demande = QJsonDocument(QJsonObject{{"iu_table", QString::fromUtf8(bench::resto::iuTable(client + 1))},
                                                         {"appareil", QStringLiteral("APPAREIL%1").arg(client)}})
                                   .toJson(QJsonDocument::Compact);
    int n = 0;
    while (!m.fini) {
        QElapsedTimer seconde;
        seconde.start();
        co_await mesurer(m.prendre, m, adresse, cle, post, prendre, demande);
        // Walks through the products 7 at a time from a start of its own: waiter 2 begins at id
        // 123 and reaches 144 on its fourth turn. The modulo keeps ids between 1 and 2000.
        const int id = 1 + (client * 61 + n++ * 7) % taille.produits;
        const QString report = QStringLiteral("/produits/updateStock/%1/40.00/20000.00/40000.00").arg(id);
        co_await mesurer(m.stock, m, adresse, cle, get, report, vide);
        // Only the rest of the second is slept: after 140 ms of requests, 860 ms. Past one second
        // the next turn starts at once. This pace limits the load to about 75 requests per second,
        // so requetes_par_s is not the server's maximum.
        const std::chrono::milliseconds reste(1000 - seconde.elapsed());
        if (reste.count() > 0) co_await QCoro::sleepFor(reste);
    }
}

QCoro::Task<> arreterApres(Mesures& m, std::chrono::milliseconds duree)
{
    co_await QCoro::sleepFor(duree);
    // Interrupts nothing: each coroutine sees the flag at its next turn, after the request or
    // pause under way.
    m.fini = true;
}

void ServeursDeTable(benchmark::State& state)
{
    Maison& maisonServie = maison();
    const int secondes = bench::taille("ZOLT_BENCH_DUREE_S", 30);
    for (auto _ : state) {
        // Declared before the tasks, so it is destroyed after them.
        Mesures m;
        std::vector<QCoro::Task<>> taches;
        for (int c = 0; c < serveursDeTable; ++c) {
            // A QCoro task starts as soon as it is called and runs to its first wait, so the
            // waiters are already under way before the stop timer is set.
            taches.push_back(sonder(m, maisonServie.adresse, maisonServie.cle, c));
            taches.push_back(servirTable(m, maisonServie.adresse, maisonServie.cle, c));
        }
        QElapsedTimer duree;
        duree.start();
        bench::executer(arreterApres(m, std::chrono::seconds(secondes)));
        // Waits for each task to end, so no request still writes to m when the counters are read.
        // The duration is read afterwards and includes this tail, as the request count does.
        for (auto& t : taches) bench::executer(std::move(t));
        state.counters["requetes_par_s"] = m.requetes / (double(duree.elapsed()) / 1000);
        state.counters["p95_produits_ms"] = m.produits.p95();
        state.counters["p95_prendre_ms"] = m.prendre.p95();
        state.counters["p95_stock_ms"] = m.stock.p95();
        state.counters["cible_stock_ms"] = 50;
        state.counters["echecs"] = m.echecs;
    }
}

// The same reads on raw sqlite3, in this process, over the file the serving device uses.
void ProduitsBruts(benchmark::State& state)
{
    // Called for its side effect: the database must be filled even if this benchmark runs alone.
    maison();
    bench::resto::mesurerChaque(state, 0, [](int) {
        return bench::lignesBrutes("SELECT * FROM produits WHERE status = '0' AND nature <> 'Consommable' AND idm = ? AND id_suc = ?", {"M1", "S1"});
    });
}

void StockBrut(benchmark::State& state)
{
    maison();
    // Numbered parameters let the expression use the same value in several places while it is
    // bound once.
    const QByteArray sql = ("SELECT " + StockService::sqlJournal(QStringLiteral("?1"), QStringLiteral("?2"), QStringLiteral("?3"))).toUtf8();
    bench::resto::mesurerChaque(state, 0,
                                [&sql](int i) { return bench::lignesBrutes(sql, {"M1", "S1", bench::resto::codeProduit(1 + (i * 7) % taille.produits)}); });
}
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Fixed before the roles split, so the server and the bench work at the same date.
    Horloge::fixer(QDateTime(QDate(2026, 1, 10), QTime(12, 30)));
    // Comes after QApplication, whose event loop servir() runs, and before anything is registered,
    // so the child never starts a server process of its own.
    if (!qEnvironmentVariableIsEmpty(varEnfant)) return servir();
    // The work is done in another process while this one mostly waits, so wall time is used
    // instead of this process's CPU time. A single iteration lasts the whole load period.
    benchmark::RegisterBenchmark("réseau resto, 32 serveurs de table sur la boucle locale (cible p95 report de stock < 50 ms)", ServeursDeTable)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    bench::enregistrerMs("réseau resto, liste des 2 000 produits, sqlite3 brut", ProduitsBruts, 30);
    bench::enregistrerMs("réseau resto, stock d'un produit par son journal, sqlite3 brut", StockBrut, 100);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
