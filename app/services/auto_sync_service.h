#pragma once
#include "services/sync_registry.h"
#include "services/sync_status.h"
#include "services/travail_pour.h"
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QVariantMap>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

class PreferencesStore;
class SqliteDb;

// The background synchronisation: the scheduler (periodic pass, start-up jobs, write quiet
// period, kicks), the upload of pending rows with acknowledgement and quarantine, the pending
// counts, the server stock maintenance requests and the initial and manual imports. The
// screens follow it through its signals; it shows nothing itself.
class AutoSyncService : public QObject {
    Q_OBJECT
public:
    static AutoSyncService& instance();

    static constexpr int periodePasseMs = 600'000;
    static constexpr int premierJobMs = 10'000;
    static constexpr int secondJobMs = 14'000;
    static constexpr int silenceEcritureMs = 2'000;
    static constexpr int reculMinimalMs = 30'000;
    static constexpr int tailleLot = 400;
    static constexpr int lotsParTable = 10;
    static constexpr int rejetsAvantQuarantaine = 5;
    static constexpr int delaiPingMs = 5'000;
    // The credential-store names of the keys of the server's stock maintenance requests.
    static constexpr const char* secretCleReancrage = "cle_reancrage";
    static constexpr const char* secretCleCacheStock = "cle_cache_stock";

    // ---- Scheduler
    // Held, the scheduler's timers still arm but start nothing when they fire: no pass, start-up
    // job, quiet-period pass, kick, follow-up pass or banner clearing. The tests' support holds
    // them, so that a pass runs only where a case runs one; the program never does.
    static void retenirMinuteries(bool retenir) { _minuteriesRetenues = retenir; }
    static bool minuteriesRetenues() { return _minuteriesRetenues; }
    void start();
    bool estDemarre() const { return _demarre; }
    void notifyWrite(const std::optional<QString>& table);
    void kick();

    // ---- Upload
    // One upload pass, or one more after the running one. `force` ignores the back-off;
    // `ignoreMode` runs even when the background upload is switched off or online-only.
    QCoro::Task<> syncNow(bool force = false, bool ignoreMode = false);
    void demanderArret() { _arretDemande = true; }
    // A writer that rewrites keys over several tables keeps passes from starting meanwhile.
    static QCoro::Task<> pauserEnvoi();
    static void reprendreEnvoi();
    static int pausesOuvertes();
    QCoro::Task<bool> ping();
    // The background upload may run: hybrid mode, not switched off, a merchant signed in.
    static bool actif(const PreferencesStore& p);
    // Makes every synchronised table of the file ready for its upload as the first pass does (its
    // flag and key columns, the indexes its batches and counts walk): the file then is as a device
    // that has synchronised holds it, which the checks of the writes' cost read.
    void preparerTables(SqliteDb& db);

    // ---- Counts, quarantine, retry, forced export
    QCoro::Task<> refreshCounts();
    int rafraichirQuarantaine();
    QCoro::Task<int> relancerQuarantaine();
    QCoro::Task<> relancerTable(SyncSpec spec);
    QCoro::Task<> exportForce(QDate debut, QDate fin);

    const SyncStatus& status() const { return _status; }
    int quarantaine() const { return _quarantaine; }

    // ---- Imports
    void evaluerImportInitial(PreferencesStore* prefs = nullptr);
    void masquerBadgeImport();
    void ouvrirFeuilleImportInitial() { emit feuilleImportDemandee(); }
    QCoro::Task<bool> lancerImportInitial();
    QCoro::Task<> importerManuel(QDate debut, QDate fin);
    const std::optional<ImportProgress>& importProgress() const { return _importProgress; }
    bool importEnCours() const { return _importEnCours; }
    bool badgeImportVisible() const { return _badgeVisible; }

    // ---- Server stock maintenance
    QCoro::Task<bool> demanderEntretienServeur(QString idm, QString idSuc);
    QCoro::Task<> verifierReportsServeurQuotidien(QString idm, QStringList succursales);
    QCoro::Task<> signalerReportsNegatifsAuServeur(QString idm, QList<QVariantMap> paires);

    // The synchronisation's console line: "[AutoSync yyyy-MM-dd HH:mm:ss] text".
    static void logAuto(const QString& texte);

    // The domain that shows the floating badge, the banner and the offer dialog tells whether
    // the root navigator exists; before that nothing is shown and no offer time is stored.
    void setRacinePrete(std::function<bool()> f) { _racinePrete = std::move(f); }
    // The flush of queued product changes (a step of each hybrid pass).
    void setViderPropagations(std::function<QCoro::Task<int>()> f) { _viderPropagations = std::move(f); }
    // The stock reconciliation of a pass while `stock_rebase_requis` holds: result and summary.
    void setReconciliation(std::function<QCoro::Task<std::pair<bool, QString>>()> f) { _reconcilier = std::move(f); }

    // Introspection for tests and screens.
    bool passeEnCours() const { return _passeEnCours; }
    int passesEffectuees() const { return _passes; }
    bool debounceArme() const { return _debounce.isActive(); }
    bool kickArme() const { return _kick.isActive(); }
    int echecs() const { return _echecs; }
    std::optional<QDateTime> reportJusqua() const { return _reportJusqua; }
    void signalerEchec(qint64 instantMs) { _dernierEchecMs = instantMs; }
    std::optional<qint64> dernierEchec() const { return _dernierEchecMs; }
    void reinitialiser();
    // The upload's time-out per batch (90 s; tests shorten it).
    void setDelaiEnvoi(int ms) { _delaiEnvoiMs = ms; }

signals:
    void statusChange(const zolt::SyncStatus& status);
    void quarantaineChange(int n);
    void importProgressChange();
    void badgeImportChange(bool visible);
    void feuilleImportDemandee();
    void basculeHorsLigneProposee();
    void passeTerminee();

private:
    AutoSyncService();
    struct Compte { int envoyes = 0; int rejetes = 0; };

    void publier(SyncStatus s);
    QCoro::Task<> tick();
    QCoro::Task<> tickEnLigne(PreferencesStore* p);
    void proposerBasculeHorsLigne(PreferencesStore& p);
    QCoro::Task<> autoGuerison();
    QCoro::Task<> etapeDePasse(QString prefixe, std::function<QCoro::Task<>()> etape);
    // Both leave by TravailCoupe once the user signed out or left the branch of `pour`, before
    // they mark, key or count a row of it.
    QCoro::Task<> passeEnvoi(bool force, bool ignoreMode, TravailPour pour);
    QCoro::Task<Compte> syncTable(SyncSpec spec, TravailPour pour);
    int compterRejets(SqliteDb& db, const SyncSpec& spec, const QJsonArray& rejets);
    void echec();
    void ensureSyncReady(SqliteDb& db, const QString& table, const QString& etatCol);
    // The merchant's rows of `table` that meet `condition`, counted branch by branch through the
    // index of the merchant, the branch and the flag (the rows without a branch among them when
    // `sansBranche`). The pending rows are read the same way: that index the schema gives every
    // synchronised table, where one of the merchant and the flag alone had to be built at the
    // first pass, holding the write lock while it read a large table.
    static int compterParBranche(SqliteDb& db, const QString& table, const QString& idm, const QString& condition, bool sansBranche = false);
    void alertesAdmin(SqliteDb& db, const PreferencesStore& p);
    void definirBadge(bool visible);
    void definirProgression(std::optional<ImportProgress> p);
    void planifierEffacementImport(int delaiMs, bool reevaluer);
    QCoro::Task<> reancrerBaselineServeur(QString idm, QString idsuc);
    QCoro::Task<> reconcilierCacheServeur();
    QCoro::Task<> passeImport(QDate debut, QDate fin, bool initial);

    static inline int _pausesEnvoi = 0;
    static inline bool _minuteriesRetenues = false;
    SyncStatus _status;
    int _quarantaine = 0;
    std::optional<ImportProgress> _importProgress;

    bool _demarre = false;
    bool _passeEnCours = false;
    bool _passeDemandee = false;
    bool _arretDemande = false;
    bool _badgeVisible = false;
    bool _importEnCours = false;
    bool _autoGuerisonFaite = false;
    bool _viderEnCours = false;
    int _passes = 0;
    // Counts resets: work that waited across one must leave the new state alone.
    int _generation = 0;
    void verifierGeneration(int generation) const;
    // The pass is over (or cut by a reset): the pauses that wait for it (pauserEnvoi) are woken.
    void finirPasse();
    int _echecs = 0;
    std::optional<QDateTime> _reportJusqua;
    std::optional<qint64> _dernierEchecMs;
    QSet<QString> _tablesPretes;
    QSet<QString> _tablesAbsentes;
    QHash<QString, bool> _aIdSuc;
    QString _buildApp = QStringLiteral("0");
    int _delaiEnvoiMs = 90'000;
    std::function<bool()> _racinePrete;
    std::function<QCoro::Task<int>()> _viderPropagations;
    std::function<QCoro::Task<std::pair<bool, QString>>()> _reconcilier;

    QTimer _periodique;
    QTimer _job1;
    QTimer _job2;
    QTimer _debounce;
    QTimer _kick;
    QTimer _encore;          // the one more pass asked for during a pass
    QTimer _effacerImport;   // the delayed clearing of a finished import's banner
    bool _reevaluerApresEffacement = false;
};
}

Q_DECLARE_METATYPE(zolt::SyncStatus)
