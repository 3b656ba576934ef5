#pragma once
#include "ecrans_secteur/accueil_secteur.h"
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace zolt {

// Amounts per currency, in the order their currencies were first met.
using MontantsDevises = QList<QPair<QString, double>>;

// The figures of the savings-and-credit home for the signed-in user's branch and today: active
// members, money in, money out and the balance per currency, from the local database or, online,
// from the server at most every 30 s. One controller per process, reloading every 3 s from the
// first home page on; a tick is skipped while the previous load still runs.
class DashboardController : public QObject {
    Q_OBJECT
public:
    // The process-wide controller: created and started on first use.
    static DashboardController& enregistre();
    // Tests: the registered controller stopped and forgotten.
    static void oublier();

    bool isLoading = false;
    int totalMembres = 0;
    accueil::Profil profil;
    MontantsDevises totauxEntrees, totauxSorties, soldes;
    QDateTime _lastOnlineLoad = QDateTime::fromMSecsSinceEpoch(0);

    void onInit();
    void onClose();
    QCoro::Task<> _loadUserInfo();
    QCoro::Task<> _loadDashboardData();
    QCoro::Task<> _loadDashboardData1();
    QCoro::Task<> _loadTotalMembres();
    QCoro::Task<> _loadTotauxJour();
    QCoro::Task<> _loadStatsOnline(bool force = false);
    // One tick of the reload; nothing when the previous load has not ended.
    QCoro::Task<> tic();
    bool chargementEnCours() const { return _enCours; }
    int requetesEnLigne() const { return _requetes; }

signals:
    void change();

private:
    DashboardController() = default;
    void remplacer(const MontantsDevises& entrees, const MontantsDevises& sorties);
    // One load of the figures: local, or the server's (forced past the 30 s spacing or not).
    QCoro::Task<> charger(bool force);
    QTimer* _timer = nullptr;
    bool _enCours = false;
    int _requetes = 0;
};
}
