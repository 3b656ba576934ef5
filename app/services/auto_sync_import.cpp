// The initial import of a branch (badge, sheet, banner states) and the manual import of a period.
#include "plateforme/horloge.h"
#include "plateforme/journal.h"
#include "services/auto_sync_service.h"
#include "services/dashboard_import_service.h"
#include "services/database_service.h"
#include "services/preferences_service.h"
#include "services/travail_pour.h"
#include <QElapsedTimer>

namespace zolt {

namespace {
// Answers whether the local database holds at least one row for idm in one of the three tables.
// With an empty idsuc the branch filter is dropped, so a row of another branch of the same idm is
// enough.
bool aDesLignes(const QString& idm, const QString& idsuc)
{
    if (idm.isEmpty()) return false;
    auto& d = DatabaseService::instance();
    // No badge while the database is not open: an import could not be written anyway.
    if (!d.estOuverte()) throw std::runtime_error("base de données non ouverte");
    for (const char* t : {"produits", "ventes", "clients"}) {
        // Only the table name is spliced in, from the fixed list above, since a placeholder cannot
        // stand for a table; idm and idsuc stay bound values.
        const QString sql = idsuc.isEmpty()
                                ? QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? LIMIT 1").arg(QLatin1String(t))
                                : QStringLiteral("SELECT 1 FROM %1 WHERE idm = ? AND id_suc = ? LIMIT 1").arg(QLatin1String(t));
        // Caught per table, so that a failed query on one still lets the next be probed.
        try {
            if (!d.rawQuery(sql, idsuc.isEmpty() ? QVariantList{idm} : QVariantList{idm, idsuc}).isEmpty()) return true;
        } catch (const std::exception&) {
            // A missing table holds no data.
        }
    }
    return false;
}
}

// Recomputes the badge from the stored identity and the local tables. A null p means the
// preferences service's own store; tick() passes the store it holds.
void AutoSyncService::evaluerImportInitial(PreferencesStore* p)
{
    try {
        PreferencesStore& store = p ? *p : PreferencesService::instance().init();
        const QString idm = store.texte(QStringLiteral("idm"));
        const QString idsuc = store.texte(QStringLiteral("idsuc"));
        // The cheap tests come first, so the queries run only when the others leave the answer
        // open. An unset mark counts as not imported. The separator keeps keys distinct: idm 12
        // with idsuc 3 gives import_suc_12|3, while idm 1 with idsuc 23 gives import_suc_1|23.
        const bool montrer = !_importEnCours && actif(store) && !idm.isEmpty() &&
                             !store.getBool(QStringLiteral("import_suc_") + idm + QLatin1Char('|') + idsuc).value_or(false) &&
                             !aDesLignes(idm, idsuc);
        definirBadge(montrer);
    } catch (const std::exception& e) {
        journal(QStringLiteral("[AutoSync/import] évaluation: ") + QString::fromUtf8(e.what()));
        definirBadge(false);
    }
}

void AutoSyncService::masquerBadgeImport() { definirBadge(false); }

// The signal goes out only on a real change, so repeated evaluations with the same answer stay
// silent.
void AutoSyncService::definirBadge(bool visible)
{
    const bool change = visible != _badgeVisible;
    _badgeVisible = visible;
    if (change && visible) journal(QStringLiteral("[AutoSync/import] succursale sans données → badge import affiché"));
    if (change) emit badgeImportChange(visible);
}

void AutoSyncService::definirProgression(std::optional<ImportProgress> p)
{
    // Stored before the signal, which carries no value: a directly connected slot that reads the
    // progress back finds the new one. An empty optional clears it.
    _importProgress = std::move(p);
    emit importProgressChange();
}

void AutoSyncService::planifierEffacementImport(int delaiMs, bool reevaluer)
{
    // Read when the timer fires, not now. A second call restarts the single-shot timer, so the
    // last delay and the last flag win.
    _reevaluerApresEffacement = reevaluer;
    _effacerImport.start(delaiMs);
}

// Yields true only for a complete import whose marks were set; a refused, unreachable, partial,
// interrupted or failed run yields false.
QCoro::Task<bool> AutoSyncService::lancerImportInitial()
{
    if (_importEnCours) {
        journal(QStringLiteral("[AutoSync/import] déjà en cours → ignore"));
        co_return false;
    }
    // Held, not referred to: the import's marks are set once it ends, in the store its branch was
    // read from (after a reset, in none).
    const std::shared_ptr<PreferencesStore> garde = PreferencesService::instance().partage();
    PreferencesStore& p = *garde;
    const TravailPour pour = TravailPour::courant(p);
    const QString idm = pour.idm();
    const QString idsuc = pour.idsuc();
    if (idm.isEmpty()) co_return false;
    // Taken before the probe: a second request meanwhile is refused, not run side by side.
    _importEnCours = true;
    // An erasure still pending from an earlier run would otherwise wipe this run's progress
    // midway.
    _effacerImport.stop();
    definirBadge(false);
    const bool joignable = co_await ping();
    if (!joignable) {
        _importEnCours = false;
        definirProgression(ImportProgress::fin(QString::fromUtf8(libelleImport::serveurInjoignable)));
        // The badge was hidden above, so the evaluation after 5 s is what can bring it back.
        planifierEffacementImport(5000, true);
        co_return false;
    }
    journal(QStringLiteral("[AutoSync/import] LANCEMENT EXPLICITE de l'import initial idm=") + idm + QStringLiteral(" idsuc=") + idsuc);
    definirProgression(ImportProgress::preparation());
    QElapsedTimer chrono;
    chrono.start();
    bool resultat = false;
    try {
        DashboardImportService import;
        resultat = co_await import.importAllSilencieux(QDate(2020, 1, 1), Horloge::maintenant().date(),
                                                       [this](int etape, int etapes, const QString& libelle) {
                                                           definirProgression(ImportProgress{etape, etapes, libelle, false});
                                                       },
                                                       p.texte(QStringLiteral("secteur")));
        co_await refreshCounts();
        const qint64 secondes = chrono.elapsed() / 1000;
        // Placed after the last co_await: nothing can suspend between this check and the marks,
        // which therefore belong to the branch the import began with.
        pour.verifier(TravailPour::Point::Preference);
        if (resultat) {
            // evaluerImportInitial reads this mark, so a branch that is still empty after a
            // complete import is not offered again.
            p.setBool(QStringLiteral("import_suc_") + idm + QLatin1Char('|') + idsuc, true);
            p.setString(QStringLiteral("import_initial_fait"), idm);
            logAuto(QStringLiteral("import initial OK en %1s (idsuc=%2)").arg(secondes).arg(idsuc));
            definirProgression(ImportProgress::fin(QString::fromUtf8(libelleImport::initialComplet)));
        } else {
            logAuto(QStringLiteral("import initial PARTIEL en %1s (idsuc=%2)").arg(secondes).arg(idsuc));
            definirProgression(ImportProgress::fin(QString::fromUtf8(libelleImport::initialIncomplet)));
        }
    } catch (const TravailCoupe&) {
        // The user signed out or left the branch: the import of what was left ends here, its
        // marks unset, and that merchant's next import completes it.
        logAuto(QStringLiteral("import initial interrompu : l'utilisateur a quitté le compte ou la succursale (idsuc=%1)").arg(idsuc));
        // Cleared at once, with no erasure scheduled, as no final message is left on display.
        definirProgression(std::nullopt);
        _importEnCours = false;
        co_return false;
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("import initial: ") + QString::fromUtf8(e.what()));
        definirProgression(std::nullopt);
        resultat = false;
    }
    // Released before the scheduled evaluation, which would keep the badge hidden while an import
    // is running.
    _importEnCours = false;
    planifierEffacementImport(6000, true);
    co_return resultat;
}

// Shares _importEnCours with the initial import, so the two never run side by side. It neither
// pings first nor sets import marks, and its outcome shows only in the progress and the journal.
QCoro::Task<> AutoSyncService::importerManuel(QDate debut, QDate fin)
{
    if (_importEnCours) {
        journal(QStringLiteral("[AutoSync/import] déjà en cours → ignore"));
        co_return;
    }
    _importEnCours = true;
    _effacerImport.stop();
    definirProgression(ImportProgress::preparation());
    QElapsedTimer chrono;
    chrono.start();
    try {
        // Inside the try, so a std::exception here still reaches the release of _importEnCours.
        // The reference is used only to build the call's arguments, before the first suspension,
        // hence no shared hold as in lancerImportInitial.
        auto& p = PreferencesService::instance().init();
        DashboardImportService import;
        const bool ok = co_await import.importAllSilencieux(debut, fin,
                                                            [this](int etape, int etapes, const QString& libelle) {
                                                                definirProgression(ImportProgress{etape, etapes, libelle, false});
                                                            },
                                                            p.texte(QStringLiteral("secteur")));
        co_await refreshCounts();
        logAuto(QStringLiteral("import manuel %1 en %2s").arg(ok ? QStringLiteral("OK") : QStringLiteral("partiel")).arg(chrono.elapsed() / 1000));
        definirProgression(ImportProgress::fin(QString::fromUtf8(ok ? libelleImport::manuelComplet : libelleImport::manuelIncomplet)));
    } catch (const TravailCoupe&) {
        logAuto(QStringLiteral("import manuel interrompu : l'utilisateur a quitté le compte ou la succursale"));
        definirProgression(std::nullopt);
        _importEnCours = false;
        co_return;
    } catch (const std::exception& e) {
        logAuto(QStringLiteral("import manuel: ") + QString::fromUtf8(e.what()));
        definirProgression(std::nullopt);
    }
    _importEnCours = false;
    // No evaluation afterwards: this import did not hide the badge itself, so only the progress
    // has to be cleared.
    planifierEffacementImport(6000, false);
}
}
