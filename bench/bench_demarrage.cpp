// Time from launching the program on an existing profile to its first working screen (the
// sign-in screen of a signed-out user), beside the initializer's own 500 ms wait. Each
// iteration is a real process started afresh, as a user starts the program a second time.
#include "demarrage/app_initializer.h"
#include "services/preferences_store.h"
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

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

void BM_PremierEcranProfilExistant(benchmark::State& state)
{
    QTemporaryDir dossier;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dossier.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dossier.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dossier.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("ZOLT_MESURE_DEMARRAGE"), QStringLiteral("1"));
    // Nothing to reach: the server address points at a closed loopback port.
    env.insert(QStringLiteral("ZOLT_SERVEUR"), QStringLiteral("http://127.0.0.1:9"));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM"))) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    // The profile: a first run creates and migrates the database; the introduction is done.
    QString ecran;
    demarrer(env, &ecran);
    zolt::PreferencesStore(dossier.path() + QStringLiteral("/config/zolt/preferences.json")).setString(QStringLiteral("onboarding"),
                                                                                                QStringLiteral("oui"));
    double auDela = 0;
    for (auto _ : state) {
        const double ms = demarrer(env, &ecran);
        state.SetIterationTime(ms / 1000.0);
        auDela += ms - zolt::AppInitializer::attenteApresServicesMs;
        if (ecran != QLatin1String("LoginPageWindows")) {
            state.SkipWithError(("premier écran inattendu : " + ecran.toStdString()).c_str());
            break;
        }
    }
    state.counters["attente_initialiseur_ms"] = zolt::AppInitializer::attenteApresServicesMs;
    state.counters["au_dela_de_l_attente_ms"] = benchmark::Counter(auDela, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PremierEcranProfilExistant)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
}

BENCHMARK_MAIN();
