/*
 * Gives access to the process-wide preference and database singletons and starts them in order,
 * timing each step in the journal. A failure of either step reaches the caller, while a failed
 * replay of pending writes is only logged.
 */
#include "services/service_locator.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/journal_attente.h"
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
        // Started again so that the database's figure leaves out the time the preferences took.
        chrono.restart();
        co_await databaseService().init();
        journal(QStringLiteral("✅ Base de données initialisée (%1 ms)").arg(chrono.elapsed()));
        // What a run of an earlier release, killed or closed during a long write, had promised to
        // save, before any screen writes.
        try {
            // Runs once the database's start has been awaited. Its own try keeps an error here
            // from reaching the outer catch, so the services are still announced as ready.
            JournalAttente::rejouer();
        } catch (const std::exception& e) {
            journal(QStringLiteral("⚠️ Écritures en attente non reprises : ") + QString::fromUtf8(e.what()));
        }
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur initialisation services: ") + QString::fromUtf8(e.what()));
        journal(QStringLiteral("Stack trace: (non disponible)"));
        throw;
    }
    journal(QStringLiteral("🎉 Tous les services sont prêts !"));
}
}
