#pragma once
#include "services/preferences_store.h"
#include <memory>
#include <optional>

namespace zolt {

// The process-wide preference wrapper. The store behind it is obtained once and kept.
class PreferencesService {
public:
    static PreferencesService& instance();

    // Obtains the store (reading the file on the first call). Logs and rethrows on failure;
    // a later call tries again.
    PreferencesStore& init();
    PreferencesStore& prefs() { return init(); }
    bool estInitialise() const { return _prefs != nullptr; }

    // Never throw: nothing or false on any failure, with a console line.
    std::optional<QString> getString(const QString& cle);
    bool setString(const QString& cle, const QString& valeur);
    void setOnboardingDone();
    bool isOnboardingDone();
    std::optional<QString> getUserEmail();

    static QString cheminParDefaut();
    // Tests: forget the store so that the next init reads the file of the current folders.
    void reinitialiser(const QString& chemin = {});

private:
    std::unique_ptr<PreferencesStore> _prefs;
    QString _chemin;
};

// Shortcut used across the program.
inline PreferencesStore& prefs() { return PreferencesService::instance().prefs(); }
}
