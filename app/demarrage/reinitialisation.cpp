/*
 * Resets the program's shared services one after another, in a single synchronous call that
 * reports no result. The state lives in singletons, static members and free functions, so nothing
 * is reset by destroying an object: each holder has to be called by name. A new service that keeps
 * process-wide state needs its own line here, or its state carries over into the next use.
 */
#include "demarrage/reinitialisation.h"
#include "plateforme/canaux.h"
#include "plateforme/horloge.h"
#include "plateforme/secrets.h"
#include "services/api_http.h"
#include "maj/app_update_service.h"
#include "services/auto_sync_service.h"
#include "services/journal_pull_service.h"
#include "services/local_alerts_service.h"
#include "services/mirror_service.h"
#include "services/refs_pull_service.h"
#include "services/database_service.h"
#include "services/envoi_par_lots.h"
#include "comptes/location_service.h"
#include "impression/reinitialisation_impression.h"
#include "services/migration_service.h"
#include "services/preferences_service.h"
#include "components/navigateur.h"
#include "services/push_service.h"
#include "services/schema/reparations_stock.h"
#include "services/stock_reconciliation_service.h"
#include "stock/stock_ecarts_screen.h"
#include "components/theme_provider.h"

namespace zolt {
void reinitialiserServices()
{
    DatabaseService::instance().reinitialiser();
    // The empty path and the empty migration factory replace whatever an earlier caller had set,
    // so the next user of the database has to supply its own.
    DatabaseService::instance().setChemin({});
    DatabaseService::instance().setFabriqueMigrations({});
    PreferencesService::instance().reinitialiser();
    AutoSyncService::instance().reinitialiser();
    reinitialiserToursEnvoi();
    JournalPullService::instance().reinitialiser();
    RefsPullService::instance().reinitialiser();
    MirrorService::instance().reinitialiser();
    LocalAlertsService::instance().reinitialiser();
    AppUpdateService::instance().reinitialiser();
    ThemeProvider::instance().reinitialiser();
    ProgresMigration::instance().publier(std::nullopt);
    // MyApp's constructor registers its navigator as the root; clearing it here avoids keeping a
    // pointer to one that may be gone, until the next MyApp registers its own.
    Navigateur::setRacine(nullptr);
    PushService::setUnread(0);
    ApiHttp::instance().renouveler();
    Horloge::liberer();
    Secrets::reinitialiser();
    LocationService::instance().reinitialiser();
    reinitialiserImpression();
    MigrationV39::reinitialiserGarde();
    StockReconciliationService::instance().reinitialiser();
    reinitialiserPropositionEcartsStock();
}
}
