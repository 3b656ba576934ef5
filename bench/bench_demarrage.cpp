// Time from launching the program on an existing profile to its first working screen (the
// sign-in screen of a signed-out user), beside the initializer's own 500 ms wait, offscreen and
// in a real window on an X server of the benchmark's own. Each iteration is a real process
// started afresh, as a user starts the program a second time. Then a signed-in shop's start on a
// large branch: the window's longest stall and another process's longest wait for the lock.
#include "branche_a_reparer.h"
#include "serveur_enfant.h"
#include "sonde_verrou.h"
#include "demarrage/app_initializer.h"
#include "demarrage/reinitialisation.h"
#include "services/auto_sync_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/preferences_store.h"
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <QStandardPaths>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {
using namespace zolt;

// Starts the program on the profile and waits for its first screen; the milliseconds it took.
double demarrer(const QProcessEnvironment& env, QString* ecran)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer chrono;
    chrono.start();
    p.start(QStringLiteral(ZOLT_PROGRAMME), {});
    QByteArray sortie;
    while (!sortie.contains("premier écran") && p.waitForReadyRead(30000)) sortie += p.readAllStandardOutput();
    const double ms = double(chrono.nsecsElapsed()) / 1e6;
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished();
    }
    const int i = sortie.indexOf("premier écran : ");
    *ecran = i < 0 ? QString() : QString::fromUtf8(sortie.mid(i + int(sizeof("premier écran : ")) - 1)).trimmed();
    return ms;
}

// An X server of its own on a free display (Xvfb picks it and writes its number on the given
// descriptor), for the run under a real window; stopped with the benchmark.
class ServeurX {
public:
    bool demarrer()
    {
        const QString programme = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (programme.isEmpty()) return false;
        int tube[2];
        if (pipe(tube) != 0) return false;
        _x.setProcessChannelMode(QProcess::ForwardedChannels);
        _x.setStandardErrorFile(QProcess::nullDevice());
        _x.setStandardOutputFile(QProcess::nullDevice());
        _x.setChildProcessModifier([fd = tube[1]] { fcntl(fd, F_SETFD, 0); });
        _x.start(programme, {QStringLiteral("-displayfd"), QString::number(tube[1]), QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1366x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ::close(tube[1]);
        QByteArray numero;
        char c = 0;
        while (::read(tube[0], &c, 1) == 1 && c != '\n') numero += c;
        ::close(tube[0]);
        if (!_x.waitForStarted(5000) || numero.isEmpty()) return false;
        _affichage = QStringLiteral(":") + QString::fromLatin1(numero);
        return true;
    }
    QString affichage() const { return _affichage; }
    ~ServeurX()
    {
        if (_x.state() == QProcess::NotRunning) return;
        _x.terminate();
        if (!_x.waitForFinished(3000)) {
            _x.kill();
            _x.waitForFinished();
        }
    }

private:
    QProcess _x;
    QString _affichage;
};

// Times the start on a prepared profile in the given environment; the QPA platform is the
// environment's own.
void mesurerDemarrage(benchmark::State& state, QProcessEnvironment env)
{
    QTemporaryDir dossier;
    env.insert(QStringLiteral("HOME"), dossier.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dossier.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dossier.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("ZOLT_MESURE_DEMARRAGE"), QStringLiteral("1"));
    // Nothing to reach: the server address points at a closed loopback port.
    env.insert(QStringLiteral("ZOLT_SERVEUR"), QStringLiteral("http://127.0.0.1:9"));

    // The profile: a first run creates and migrates the database; the introduction is done.
    QString ecran;
    demarrer(env, &ecran);
    zolt::PreferencesStore(dossier.path() + QStringLiteral("/config/zolt/preferences.json")).setString(QStringLiteral("onboarding"),
                                                                                                QStringLiteral("oui"));
    double auDela = 0;
    std::vector<double> durees;
    for (auto _ : state) {
        const double ms = demarrer(env, &ecran);
        state.SetIterationTime(ms / 1000.0);
        durees.push_back(ms);
        auDela += ms - zolt::AppInitializer::attenteApresServicesMs;
        if (ecran != QLatin1String("LoginPageWindows")) {
            state.SkipWithError(("premier écran inattendu : " + ecran.toStdString()).c_str());
            break;
        }
    }
    std::sort(durees.begin(), durees.end());
    state.counters["attente_initialiseur_ms"] = zolt::AppInitializer::attenteApresServicesMs;
    state.counters["au_dela_de_l_attente_ms"] = benchmark::Counter(auDela, benchmark::Counter::kAvgIterations);
    if (!durees.empty()) state.counters["mediane_ms"] = durees[durees.size() / 2];
}

// A real window: the program draws its sign-in page on an X server of its own, mapping and
// painting the window as on a desktop, which the offscreen platform skips.
void BM_PremierEcranFenetreReelle(benchmark::State& state)
{
    ServeurX x;
    if (!x.demarrer()) {
        state.SkipWithError("Xvfb absent ou muet (bash scripts/install-dependencies.sh)");
        for (auto _ : state) {
        }
        return;
    }
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.affichage());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    mesurerDemarrage(state, env);
}
BENCHMARK(BM_PremierEcranFenetreReelle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PremierEcranProfilExistant(benchmark::State& state)
{
    auto env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    mesurerDemarrage(state, env);
}
BENCHMARK(BM_PremierEcranProfilExistant)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

const int produitsGrandeBranche = [] {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("BENCH_DEMARRAGE_PRODUITS", &ok);
    return ok && n > 0 ? n : 80'000;
}();

// A shop's profile, signed in, whose branch holds `produitsGrandeBranche` products of 8 movements
// each with stale caches, 300 old carts and 400 negative opening balances: the program started
// on it as the user starts it, its window watched from its first turn until the stock repair's
// start is well past (the first synchronisation pass 10 s in, against the demo server in a
// process of its own, the repair 14 s in), beside a writer of another process. The window's
// longest stall over the runs, when it came, and the other process's longest wait.
void BM_DemarrageGrandeBranche(benchmark::State& state)
{
    double pireFenetre = 0, pireA = 0, pireAttente = 0;
    for (auto _ : state) {
        QTemporaryDir dossier;
        bench::ServeurEnfant serveur;
        qputenv("XDG_DATA_HOME", (dossier.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", (dossier.path() + QStringLiteral("/config")).toUtf8());
        reinitialiserServices();
        auto& p = PreferencesService::instance();
        for (const auto& [k, v] : QList<QPair<QString, QString>>{{"idm", "M1"}, {"idsuc", "S1"}, {"nom", "Amani"}, {"email", "a@ex.cd"},
                                                                  {"id", "U7"}, {"devise", "USD"}, {"internet_only", "non"},
                                                                  {"annee", "2025-2026"}, {"role", "Admin"}, {"onboarding", "oui"},
                                                                  {"secteur", "BOUTIQUE"}, {"nomsuccursale", "Centre"}})
            p.setString(k, v);
        p.init().setBool(QStringLiteral("email_verifie"), true);
        SqliteDb* db = DatabaseService::instance().ouvrirSynchrone();
        bench::semerBrancheAReparer(*db, produitsGrandeBranche, 8);
        db->exec(QStringLiteral("INSERT INTO categories (categorie, idm, status, etat, iu) VALUES ('Divers', 'M1', '0', 'ok', 'CAT1')"));
        db->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QString base = DatabaseService::instance().chemin();
        // Nothing of the seeding left open in this process.
        reinitialiserServices();

        auto env = QProcessEnvironment::systemEnvironment();
        if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), dossier.path());
        env.insert(QStringLiteral("ZOLT_SONDE_FENETRE"), QString::number(AutoSyncService::secondJobMs + 6'000));
        QByteArray sortie;
        const test::SondeVerrou::Bilan b = test::SondeVerrou::pendant(base, [&] {
            QProcess programme;
            programme.setProcessEnvironment(env);
            programme.setStandardErrorFile(QProcess::nullDevice());
            programme.start(QStringLiteral(ZOLT_PROGRAMME), {});
            while (programme.waitForReadyRead(60'000) || programme.state() == QProcess::Running) {
                sortie += programme.readAllStandardOutput();
                if (sortie.contains("arrêt fenêtre max")) break;
            }
            if (!programme.waitForFinished(30'000)) {
                programme.terminate();
                if (!programme.waitForFinished(10'000)) programme.kill();
                programme.waitForFinished();
            }
            sortie += programme.readAllStandardOutput();
        });
        const int i = sortie.indexOf("arrêt fenêtre max : ");
        if (!b.lu) state.SkipWithError("l'autre processus n'a rien dit");
        if (i < 0) {
            state.SkipWithError("le programme n'a pas dit ses arrêts");
            break;
        }
        const QList<QByteArray> mots = sortie.mid(i + int(sizeof("arrêt fenêtre max : ")) - 1).split(' ');
        state.SetIterationTime(b.travailMs / 1000);
        // The worst of the runs: a stall that comes once in three is the one a user meets.
        if (mots.value(0).toDouble() > pireFenetre) {
            pireFenetre = mots.value(0).toDouble();
            pireA = mots.value(3).toDouble();
        }
        pireAttente = std::max(pireAttente, b.attenteMaxMs);
        state.counters["arret_fenetre_ms"] = pireFenetre;
        state.counters["arret_fenetre_a_ms"] = pireA;
        state.counters["attente_max_ms"] = pireAttente;
        state.counters["pauses_prises"] = b.pausesPrises;
        std::fprintf(stderr, "%sattente de l'autre processus : %.1f ms\n", sortie.constData(), b.attenteMaxMs);
    }
}
BENCHMARK(BM_DemarrageGrandeBranche)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

int main(int argc, char** argv)
{
    // The demo server's process and the lock probe's are found beside this program, and their
    // answers read by the event loop of an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
