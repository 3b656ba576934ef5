#pragma once
#include <QObject>
#include <QTimer>
#include <optional>

namespace zolt {

class PreferencesStore;

// The background synchronisation's scheduler: the periodic pass, the start-up jobs, the write
// debounce and the initial-import badge.
class AutoSyncService : public QObject {
    Q_OBJECT
public:
    static AutoSyncService& instance();

    static constexpr int periodePasseMs = 600'000;
    static constexpr int premierJobMs = 10'000;
    static constexpr int secondJobMs = 14'000;
    static constexpr int silenceEcritureMs = 2'000;
    static constexpr int reculMinimalMs = 30'000;

    void start();
    bool estDemarre() const { return _demarre; }
    void notifyWrite(const std::optional<QString>& table);
    void kick();
    void evaluerImportInitial(PreferencesStore* prefs = nullptr);
    void masquerBadgeImport();

    bool badgeImportVisible() const { return _badgeVisible; }
    bool passeEnCours() const { return _passeEnCours; }
    int passesEffectuees() const { return _passes; }
    bool debounceArme() const { return _debounce.isActive(); }
    bool kickArme() const { return _kick.isActive(); }
    // Set by a pass that failed; cleared by a write unless the failure is under 30 s old.
    void signalerEchec(qint64 instantMs) { _dernierEchecMs = instantMs; }
    std::optional<qint64> dernierEchec() const { return _dernierEchecMs; }

    // Tests.
    void reinitialiser();

signals:
    // The badge itself is a widget of the synchronisation screens, laid on the main window.
    void badgeImportChange(bool visible);
    void passeTerminee();

private:
    AutoSyncService();
    void passe();
    void definirBadge(bool visible);
    void jobDemarrage();

    bool _demarre = false;
    bool _passeEnCours = false;
    bool _passeDemandee = false;
    bool _badgeVisible = false;
    bool _importEnCours = false;
    int _passes = 0;
    std::optional<qint64> _dernierEchecMs;
    QTimer _periodique;
    QTimer _job1;
    QTimer _job2;
    QTimer _debounce;
    QTimer _kick;
};
}
