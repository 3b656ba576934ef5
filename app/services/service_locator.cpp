#include "services/service_locator.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include <QElapsedTimer>

namespace zolt {

DatabaseService& ServiceLocator::databaseService() const { return DatabaseService::instance(); }
PreferencesService& ServiceLocator::preferencesService() const { return PreferencesService::instance(); }

QCoro::Task<> ServiceLocator::init()
{
    journal(QStringLiteral("🔄 Initialisation des services..."));
    QElapsedTimer chrono;
    try {
        chrono.start();
        preferencesService().init();
        journal(QStringLiteral("✅ Préférences initialisées (%1 ms)").arg(chrono.elapsed()));
        chrono.restart();
        co_await databaseService().init();
        journal(QStringLiteral("✅ Base de données initialisée (%1 ms)").arg(chrono.elapsed()));
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur initialisation services: ") + QString::fromUtf8(e.what()));
        journal(QStringLiteral("Stack trace: (non disponible)"));
        throw;
    }
    journal(QStringLiteral("🎉 Tous les services sont prêts !"));
}
}
