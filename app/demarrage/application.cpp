#include "demarrage/application.h"
#include "demarrage/my_app.h"
#include "maj/app_update_service.h"
#include "services/auto_sync_service.h"
#include "impression/cachet_recu.h"
#include "impression/imprimantes_choisies.h"
#include "impression/largeur_ticket.h"
#include "impression/police_recu.h"
#include "components/theme_provider.h"
#include <QCoreApplication>
#include <QLocale>
#include <QMainWindow>
#include <QTimer>

namespace zolt {

void Application::configurerIdentite()
{
    QCoreApplication::setApplicationName(QStringLiteral("zolt"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZOLT_VERSION));
}

MyApp* Application::demarrer(QMainWindow& fenetre, const QStringList& arguments)
{
    configurerIdentite();
    // Screens format dates and amounts in French themselves; Qt carries every locale's data.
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
    return racine;
}
}
