#include "services/auto_sync_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/sync_registry.h"
#include <QCoreApplication>
#include <qcoro/qcorotask.h>

namespace zolt {

AutoSyncService& AutoSyncService::instance()
{
    static AutoSyncService* s = new AutoSyncService;
    return *s;
}

AutoSyncService::AutoSyncService()
{
    _periodique.setInterval(periodePasseMs);
    _job1.setSingleShot(true);
    _job2.setSingleShot(true);
    _debounce.setSingleShot(true);
    _kick.setSingleShot(true);
    connect(&_periodique, &QTimer::timeout, this, [this] { passe(); });
    connect(&_job1, &QTimer::timeout, this, [this] { jobDemarrage(); });
    connect(&_job2, &QTimer::timeout, this, [this] { jobDemarrage(); });
    connect(&_debounce, &QTimer::timeout, this, [this] { passe(); });
    connect(&_kick, &QTimer::timeout, this, [this] {
        passe();
        evaluerImportInitial();
    });
}

void AutoSyncService::start()
{
    if (_demarre) return;
    _demarre = true;
    _periodique.start();
    _job1.start(premierJobMs);
    _job2.start(secondJobMs);
}

void AutoSyncService::notifyWrite(const std::optional<QString>& table)
{
    try {
        if (table && !SyncRegistry::contient(*table)) return;
        if (_dernierEchecMs && Horloge::msDepuisEpoque() - *_dernierEchecMs >= reculMinimalMs) _dernierEchecMs.reset();
        _debounce.start(silenceEcritureMs);
    } catch (...) {
        // A write never fails because of the synchronisation.
    }
}

void AutoSyncService::kick()
{
    start();
    _kick.stop();
    _kick.start(silenceEcritureMs);
}

// The start-up jobs wait for the shared open of the database, so they never touch tables
// while the schema changes.
void AutoSyncService::jobDemarrage()
{
    [](AutoSyncService* self) -> QCoro::Task<> {
        try {
            co_await DatabaseService::instance().database();
            self->passe();
        } catch (const std::exception& e) {
            journal(QStringLiteral("⚠️ [AutoSync] base indisponible : ") + QString::fromUtf8(e.what()));
        }
    }(this);
}

void AutoSyncService::passe()
{
    // Never re-entered: a request during a pass asks for one more.
    if (_passeEnCours) {
        _passeDemandee = true;
        return;
    }
    _passeEnCours = true;
    do {
        _passeDemandee = false;
        ++_passes;
        // Uploading and pulling rows come with the synchronisation engine; the scheduler already
        // decides when a pass runs.
    } while (_passeDemandee);
    _passeEnCours = false;
    emit passeTerminee();
}

void AutoSyncService::evaluerImportInitial(PreferencesStore* p)
{
    try {
        PreferencesStore& store = p ? *p : PreferencesService::instance().init();
        const QString idm = store.texte(QStringLiteral("idm"));
        const QString idsuc = store.texte(QStringLiteral("idsuc"));
        const bool actif = store.texte(QStringLiteral("internet_only"), QStringLiteral("non")) != QLatin1String("oui") &&
                           store.texte(QStringLiteral("auto_sync_active")) != QLatin1String("non") && !idm.isEmpty();
        bool montrer = !_importEnCours && actif &&
                       !store.getBool(QStringLiteral("import_suc_") + idm + '|' + idsuc).value_or(false);
        if (montrer) {
            auto& d = DatabaseService::instance();
            if (!d.estOuverte()) throw std::runtime_error("base de données non ouverte");
            for (const char* t : {"produits", "ventes", "clients"}) {
                const QString sql = idsuc.isEmpty()
                    ? QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? LIMIT 1").arg(QLatin1String(t))
                    : QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? AND id_suc = ? LIMIT 1").arg(QLatin1String(t));
                const QVariantList args = idsuc.isEmpty() ? QVariantList{idm} : QVariantList{idm, idsuc};
                if (!d.rawQuery(sql, args).isEmpty()) {
                    montrer = false;
                    break;
                }
            }
        }
        definirBadge(montrer);
    } catch (const std::exception& e) {
        journal(QStringLiteral("[AutoSync/import] évaluation: ") + QString::fromUtf8(e.what()));
        definirBadge(false);
    }
}

void AutoSyncService::masquerBadgeImport()
{
    try {
        definirBadge(false);
    } catch (...) {
    }
}

void AutoSyncService::definirBadge(bool visible)
{
    const bool change = visible != _badgeVisible;
    _badgeVisible = visible;
    if (change) emit badgeImportChange(visible);
}

void AutoSyncService::reinitialiser()
{
    _periodique.stop();
    _job1.stop();
    _job2.stop();
    _debounce.stop();
    _kick.stop();
    _demarre = false;
    _passeEnCours = false;
    _passeDemandee = false;
    _passes = 0;
    _dernierEchecMs.reset();
    if (_badgeVisible) {
        _badgeVisible = false;
        emit badgeImportChange(false);
    }
}
}
