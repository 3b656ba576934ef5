#include "services/auto_sync_service.h"
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/database_service.h"
#include "services/ecriture_en_fond.h"
#include "services/journal_pull_service.h"
#include "services/mirror_service.h"
#include "services/preferences_service.h"
#include "services/produit_propagation_service.h"
#include "services/refs_pull_service.h"
#include "services/stock_service.h"
#include "services/texte_valeur.h"
#include <QCoreApplication>
#include <memory>

namespace zolt {

AutoSyncService& AutoSyncService::instance()
{
    static AutoSyncService* s = new AutoSyncService;
    return *s;
}

AutoSyncService::AutoSyncService()
{
    qRegisterMetaType<SyncStatus>();
    _periodique.setInterval(periodePasseMs);
    for (QTimer* t : {&_job1, &_job2, &_debounce, &_kick, &_encore, &_effacerImport}) t->setSingleShot(true);
    // Every timer's work goes through `siLibre`: held, a timer that fires starts nothing.
    const auto siLibre = [](auto travail) {
        return [travail] {
            if (!_minuteriesRetenues) travail();
        };
    };
    connect(&_periodique, &QTimer::timeout, this, siLibre([this] { tick(); }));
    connect(&_job1, &QTimer::timeout, this, siLibre([this] {
        [](AutoSyncService* self) -> QCoro::Task<> {
            const int generation = self->_generation;
            try {
                co_await DatabaseService::instance().database();
            } catch (const std::exception& e) {
                if (generation != self->_generation) co_return;
                journal(QStringLiteral("⚠️ [AutoSync] base indisponible : ") + QString::fromUtf8(e.what()));
                co_return;
            }
            if (generation != self->_generation) co_return;
            self->refreshCounts();
            co_await self->tick();
        }(this);
    }));
    connect(&_job2, &QTimer::timeout, this, siLibre([this] { autoGuerison(); }));
    connect(&_debounce, &QTimer::timeout, this, siLibre([this] { syncNow(); }));
    connect(&_encore, &QTimer::timeout, this, siLibre([this] { syncNow(); }));
    connect(&_kick, &QTimer::timeout, this, siLibre([this] { tick(); }));
    connect(&_effacerImport, &QTimer::timeout, this, siLibre([this] {
        definirProgression(std::nullopt);
        if (_reevaluerApresEffacement) evaluerImportInitial();
    }));
}

void AutoSyncService::logAuto(const QString& texte)
{
    journal(QStringLiteral("[AutoSync ") + Horloge::maintenant().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
            QStringLiteral("] ") + texte);
}

void AutoSyncService::publier(SyncStatus s)
{
    _status = std::move(s);
    emit statusChange(_status);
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
        if (!_dernierEchecMs || Horloge::msDepuisEpoque() - *_dernierEchecMs >= reculMinimalMs) {
            _dernierEchecMs.reset();
            _reportJusqua.reset();
        }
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

QCoro::Task<> AutoSyncService::etapeDePasse(QString prefixe, std::function<QCoro::Task<>()> etape)
{
    try {
        co_await etape();
    } catch (const std::exception& e) {
        logAuto(prefixe + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AutoSyncService::tick()
{
    const int generation = _generation;
    // Held, not referred to: the tick waits on the network and may outlive a reset.
    std::shared_ptr<PreferencesStore> garde;
    PreferencesStore* p = nullptr;
    try {
        garde = PreferencesService::instance().partage();
        p = garde.get();
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("_tick: préférences indisponibles → ") + QString::fromUtf8(e.what()));
        co_return;
    }
    const bool enLigne = p->texte(QStringLiteral("internet_only")) == QLatin1String("oui");
    logAuto(QStringLiteral("_tick déclenché · mode=") + (enLigne ? QStringLiteral("100% en ligne") : QStringLiteral("hybride")) +
            QStringLiteral(" · idm=") + p->texte(QStringLiteral("idm")) + QStringLiteral(" · idsuc=") + p->texte(QStringLiteral("idsuc")));
    if (enLigne) {
        co_await tickEnLigne(p);
        co_return;
    }
    try {
        co_await syncNow();
    } catch (const std::exception& e) {
        if (generation != _generation) co_return;
        logAuto(QStringLiteral("syncNow: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    if (generation != _generation) co_return;
    try {
        evaluerImportInitial(p);
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("import initial: ") + QString::fromUtf8(e.what()));
    }
    // Held: the comparison below completes the journal through the same reception, one at a time,
    // and waits for this one's end rather than being refused beside it.
    const auto reception = std::make_shared<QCoro::Task<>>(
        etapeDePasse(QStringLiteral("réception delta: "), []() -> QCoro::Task<> { co_await JournalPullService::instance().pullDelta(); }));
    etapeDePasse(QStringLiteral("réception références: "), []() -> QCoro::Task<> { co_await RefsPullService::instance().pull(); });
    // The comparison is a merchant's: on a profile nobody signed in to yet, it waits for one.
    const TravailPour pour = TravailPour::courant(*p);
    if (p->getBool(QStringLiteral("stock_rebase_requis")).value_or(false) && _reconcilier && !pour.sansMarchand() && !pour.idsuc().isEmpty()) {
        // The flag is cleared in the store the tick read it from: after a reset, in none; after
        // a sign-out or a branch switch, not at all (the sign-out cleared it, or the next pass
        // compares the branch now shown).
        etapeDePasse(QStringLiteral("réconciliation stock: "), [this, garde, pour, reception]() -> QCoro::Task<> {
            co_await *reception;
            if (!pour.toujours()) co_return;
            const auto [ok, resume] = co_await _reconcilier();
            if (!pour.toujours()) co_return;
            if (ok) {
                garde->setBool(QStringLiteral("stock_rebase_requis"), false);
                logAuto(QStringLiteral("réconciliation stock : ") + resume);
            } else {
                // Said unreachable only when it is: the comparison names why it was put off.
                logAuto(QStringLiteral("réconciliation stock : reportée (") + (resume.isEmpty() ? QStringLiteral("serveur injoignable") : resume) +
                        QLatin1Char(')'));
            }
        });
    }
    // One flush of the queued product changes at a time: overlapping passes would send them twice.
    if (!_viderEnCours) {
        etapeDePasse(QStringLiteral("propagation produits: "), [this]() -> QCoro::Task<> {
            _viderEnCours = true;
            try {
                if (_viderPropagations)
                    co_await _viderPropagations();
                else
                    co_await ProduitPropagationService::vider();
            } catch (...) {
                _viderEnCours = false;
                throw;
            }
            _viderEnCours = false;
        });
    }
    emit passeTerminee();
}

QCoro::Task<> AutoSyncService::tickEnLigne(PreferencesStore* p)
{
    const int generation = _generation;
    const bool joignable = co_await ping();
    if (generation != _generation) co_return;
    if (joignable) {
        MirrorService::instance().importSilencieux();
        co_await reconcilierCacheServeur();
    } else {
        proposerBasculeHorsLigne(*p);
    }
    emit passeTerminee();
}

void AutoSyncService::proposerBasculeHorsLigne(PreferencesStore& p)
{
    const qint64 dernier = p.getInt(QStringLiteral("mirror_prompt_ms")).value_or(0);
    const qint64 maintenant = Horloge::msDepuisEpoque();
    if (maintenant - dernier < 600'000) return;
    if (!_racinePrete || !_racinePrete()) return;
    p.setInt(QStringLiteral("mirror_prompt_ms"), maintenant);
    emit basculeHorsLigneProposee();
}

QCoro::Task<> AutoSyncService::autoGuerison()
{
    if (_autoGuerisonFaite) co_return;
    _autoGuerisonFaite = true;
    const int generation = _generation;
    try {
        // Held, not referred to: the repair waits for the database and may outlive a reset.
        const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
        const PreferencesStore& p = *garde;
        const QString idm = p.texte(QStringLiteral("idm"));
        if (p.texte(QStringLiteral("internet_only"), QStringLiteral("non")) == QLatin1String("oui") || idm.isEmpty()) co_return;
        co_await DatabaseService::instance().database();
        // A reset meanwhile: the database opened is another user's or another folder's.
        if (generation != _generation) co_return;
        // Every product of every branch is read and rewritten: a long write, in a worker, by
        // steps and slices of products committed in short batches, so that the window's own
        // writes and those of other programs go between two of them.
        const QString idsuc = p.texte(QStringLiteral("idsuc"));
        auto ecriture = ecrireEnFond(DatabaseService::instance().chemin(), [idm, idsuc](Transaction& t, const RapportEcriture&) {
            return StockService::autoGuerison(t.db(), idm, idsuc, [&t] { t.pointDeLot(); });
        });
        const StockService::BilanGuerison bilan = co_await std::move(ecriture);
        if (!bilan.execute) co_return;
        const QList<QVariantMap>& corriges = bilan.repares;
        // The branches the repair treated: the signed-in one and those of the merchant's products.
        const QStringList& succursales = bilan.branches;
        logAuto(QStringLiteral("auto-guérison stock OK · succursales=%1 · paniers fantômes purgés=%2 · reports négatifs corrigés=%3")
                    .arg(bilan.succursales)
                    .arg(bilan.paniers)
                    .arg(corriges.size()));
        if (!corriges.isEmpty())
            signalerReportsNegatifsAuServeur(idm, corriges);
        else
            verifierReportsServeurQuotidien(idm, succursales);
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("auto-guérison: ") + QString::fromUtf8(e.what()));
    }
}

// Thrown into a pass whose service was reset while it waited. Not a std::exception, so the
// per-table error handling lets it through up to the pass, which then ends without a trace.
struct SyncReinitialisee {};

void AutoSyncService::verifierGeneration(int generation) const
{
    if (generation != _generation) throw SyncReinitialisee{};
}

void AutoSyncService::reinitialiser()
{
    ++_generation;
    for (QTimer* t : {&_periodique, &_job1, &_job2, &_debounce, &_kick, &_encore, &_effacerImport}) t->stop();
    _demarre = false;
    finirPasse();
    _passeDemandee = false;
    _arretDemande = false;
    _autoGuerisonFaite = false;
    _viderEnCours = false;
    _importEnCours = false;
    _passes = 0;
    _echecs = 0;
    _reportJusqua.reset();
    _dernierEchecMs.reset();
    _tablesPretes.clear();
    _tablesAbsentes.clear();
    _aIdSuc.clear();
    _quarantaine = 0;
    _status = {};
    _importProgress.reset();
    _racinePrete = {};
    _viderPropagations = {};
    _reconcilier = {};
    _buildApp = QStringLiteral("0");
    _delaiEnvoiMs = 90'000;
    _pausesEnvoi = 0;
    if (_badgeVisible) {
        _badgeVisible = false;
        emit badgeImportChange(false);
    }
}
}
