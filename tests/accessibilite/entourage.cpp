// Before a slice's first case, when it runs through the bridge (pont.sh): the program has joined
// the accessibility bus, and what a screen reader's user has around it hears it there: the
// reader's walk has read its tree once (it found the program among the bus's applications), the
// reader's listener listens, and Orca, when it runs, has received a sounding of the program.
// A program that could not register on the bus (its bridge refused on a loaded machine) stays off
// it for good: every later wait on its reader or on Orca would run to its cap, case after case,
// and the slice would never end. Nothing of a case has run yet, so the slice is started again in
// a new session, as when the display or the bus does not come up: the reason goes to
// ZOLT_PONT/hors_bus, which pont.sh reads once the program has ended.
#include "arbre_accessible.h"
#include "orca_entendu.h"
#include <QDBusConnection>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

namespace zolt::test {
namespace {

// Well past what a slow bridge takes to register and a reader to find it (seconds on a loaded
// machine); the reader gives up after 60 s and says so, which ends the wait sooner.
constexpr int attenteMs = 90000;

QString dossierPont() { return qEnvironmentVariable("ZOLT_PONT"); }

QString lire(const QString& nom)
{
    QFile f(dossierPont() + QLatin1Char('/') + nom);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

bool existe(const QString& nom) { return QFile::exists(dossierPont() + QLatin1Char('/') + nom); }

// What the reader's clients said they could not do (they give up with a reason).
QStringList renoncements()
{
    QStringList r;
    for (const QString& n : {QStringLiteral("parcours_impossible"), QStringLiteral("ecoute_impossible")})
        if (const QString t = lire(n); !t.isEmpty()) r << t;
    return r;
}

bool lecteurPret() { return pont::tours() >= 1 && existe(QStringLiteral("ecoute_prete")); }

// Lets the event loop run (the bridge registers the program, and answers the reader, from it)
// until the reader has read the program and its listener listens, or one of them gave up, or the
// bound has passed. Their files land in the slice's folder: the wait wakes on each.
void attendreLecteur()
{
    if (lecteurPret() || !renoncements().isEmpty()) return;
    QEventLoop boucle;
    QFileSystemWatcher dossier({dossierPont()});
    QObject::connect(&dossier, &QFileSystemWatcher::directoryChanged, &boucle, [&] {
        if (lecteurPret() || !renoncements().isEmpty()) boucle.quit();
    });
    QTimer::singleShot(attenteMs, &boucle, &QEventLoop::quit);
    // Written between the first look and the watch.
    QTimer::singleShot(0, &boucle, [&] {
        if (lecteurPret() || !renoncements().isEmpty()) boucle.quit();
    });
    boucle.exec();
}

// What never came, in French, or empty when the program is heard.
QString ceQuiManque()
{
    attendreLecteur();
    QStringList manque = renoncements();
    if (manque.isEmpty() && pont::tours() < 1)
        manque << QStringLiteral("le lecteur d'écran n'a pas lu le programme en %1 s").arg(attenteMs / 1000);
    if (manque.isEmpty() && !existe(QStringLiteral("ecoute_prete")))
        manque << QStringLiteral("l'écoute du lecteur d'écran ne s'est pas mise en place en %1 s").arg(attenteMs / 1000);
    // Orca started before the program: once the reader reads it, Orca hears it too, unless it
    // could not join the program.
    if (manque.isEmpty() && orca::actif() && !orca::entendLeProgramme(attenteMs)) manque << orca::sourd();
    if (manque.isEmpty()) return {};
    // Whether the program's own bridge reached the bus (Qt's connection to it is named so).
    const bool relie = QDBusConnection(QStringLiteral("a11y")).isConnected();
    return QStringLiteral("le programme n'est pas entendu sur le bus d'accessibilité : %1 (son pont %2)")
        .arg(manque.join(QStringLiteral(" ; ")),
             relie ? QStringLiteral("est relié au bus") : QStringLiteral("n'est pas relié au bus"));
}

class Entourage : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!pont::actif()) return;
        const QString manque = ceQuiManque();
        if (manque.isEmpty()) return;
        QFile f(dossierPont() + QStringLiteral("/hors_bus"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(manque.toUtf8() + '\n');
        // A failure here runs no case.
        GTEST_FAIL() << manque.toStdString();
    }
};

[[maybe_unused]] ::testing::Environment* const entourage = ::testing::AddGlobalTestEnvironment(new Entourage);
}
}
