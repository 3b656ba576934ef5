#include "demarrage/application.h"
#include "components/accessibilite.h"
#include "demarrage/my_app.h"
#include "maj/app_update_service.h"
#include "services/auto_sync_service.h"
#include "services/stock_reconciliation_service.h"
#include "services/travail_en_fond.h"
#include "impression/cachet_recu.h"
#include "impression/imprimantes_choisies.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "components/theme_provider.h"
#include "plateforme/journal.h"
#include "components/navigateur.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTimer>
#include <QTranslator>

namespace zolt {

void Application::configurerIdentite()
{
    // First thing after the application object: a screen reader may connect at any moment.
    installerAccessibilite();
    QCoreApplication::setApplicationName(QStringLiteral("zolt"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZOLT_VERSION));
}

bool Application::chargerTraductions()
{
    static QTranslator* installe = nullptr;
    if (installe) return true;
    // Qt's own texts (standard buttons, the print and file dialogs) in French like the rest of
    // the program. The application's locale is left alone: screens choose theirs.
    auto* t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        journal(QStringLiteral("⚠️ Traductions de Qt introuvables : les fenêtres standard restent en anglais."));
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    installe = t;
    return true;
}

void Application::annoncerPremierEcran(MyApp* racine)
{
    // The start-up benchmark times the program from its launch to this line, then it ends.
    QObject::connect(racine->navigateur(), &Navigateur::routeChangee, racine, [](const QString& nom) {
        static const QStringList passages = {QStringLiteral("AppInitializer"), QStringLiteral("SplashScreen"),
                                             QStringLiteral("HomeScreen")};
        if (passages.contains(nom)) return;
        // After the screen's first frame.
        QTimer::singleShot(0, qApp, [nom] {
            std::printf("premier écran : %s\n", qPrintable(nom));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
}

void Application::sonderFenetre(int dureeMs)
{
    // A timer due every 5 ms: the time between two of its turns is how long the window's thread
    // was held. Measured from outside the program, so that the benchmark times the real start.
    struct Sonde {
        QTimer minuteur;
        QElapsedTimer depuis, tour;
        double pire = 0, pireA = 0;
    };
    auto* s = new Sonde;
    s->minuteur.setInterval(5);
    s->minuteur.setTimerType(Qt::PreciseTimer);
    QObject::connect(&s->minuteur, &QTimer::timeout, qApp, [s, dureeMs] {
        if (!s->depuis.isValid()) {
            s->depuis.start();
            s->tour.start();
            return;
        }
        const double ms = double(s->tour.nsecsElapsed()) / 1e6;
        s->tour.restart();
        const double a = double(s->depuis.nsecsElapsed()) / 1e6;
        if (ms > 50) std::printf("arrêt fenêtre : %.0f ms à %.0f ms\n", ms, a);
        if (ms > s->pire) {
            s->pire = ms;
            s->pireA = a;
        }
        if (a < dureeMs) return;
        std::printf("arrêt fenêtre max : %.1f ms à %.0f ms\n", s->pire, s->pireA);
        std::fflush(stdout);
        s->minuteur.stop();
        QCoreApplication::quit();
    });
    s->minuteur.start();
}

MyApp* Application::demarrer(QMainWindow& fenetre, const QStringList& arguments)
{
    configurerIdentite();
    chargerTraductions();
    // Screens format dates and amounts in French themselves; Qt carries every locale's data.
    StockReconciliationService::brancherSurSynchronisation();
    AutoSyncService::instance().start();
    AppUpdateService::instance().demarrer(arguments);
    // The printing settings load beside the initializer; none of them waits for another.
    QTimer::singleShot(0, [] { ImprimantesChoisies::charger(); });
    QTimer::singleShot(0, [] { LargeurTicket::charger(); });
    QTimer::singleShot(0, [] { PoliceRecu::charger(); });
    QTimer::singleShot(0, [] { CachetRecu::charger(); });

    auto& theme = ThemeProvider::instance();
    theme.appliquer();   // the first frame is always light
    QTimer::singleShot(0, &theme, [&theme] { theme.chargerModeSauvegarde(); });

    fenetre.setWindowTitle(QStringLiteral("ZOLT"));
    auto* racine = new MyApp(&fenetre);
    fenetre.setCentralWidget(racine);
    if (qEnvironmentVariableIsSet("ZOLT_MESURE_DEMARRAGE")) annoncerPremierEcran(racine);
    if (const int ms = qEnvironmentVariableIntValue("ZOLT_SONDE_FENETRE"); ms > 0) sonderFenetre(ms);
    return racine;
}

void Application::terminer()
{
    demanderFinDuProgramme();
    attendreLesTravaux();
}
}
