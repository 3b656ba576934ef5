#pragma once
#include "services/preferences_store.h"
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// The process-wide preference wrapper. The store behind it is obtained once and kept until a
// reset; a work that may outlive a reset (one handed to a worker, a coroutine that waits on the
// network) holds it by `partage()`, never by the reference `init()` gives.
class PreferencesService {
public:
    static PreferencesService& instance();

    // Obtains the store (reading the file on the first call). Logs and rethrows on failure;
    // a later call tries again.
    PreferencesStore& init();
    PreferencesStore& prefs() { return init(); }
    // The same store, owned with the service: what holds it keeps it alive past a reset, which
    // retires it (PreferencesStore::retirer) instead of freeing it under the holder.
    std::shared_ptr<PreferencesStore> partage();
    bool estInitialise() const { return _prefs != nullptr; }

    // Never throw: nothing or false on any failure, with a console line.
    std::optional<QString> getString(const QString& cle);
    bool setString(const QString& cle, const QString& valeur);
    void setOnboardingDone();
    bool isOnboardingDone();
    std::optional<QString> getUserEmail();

    static QString cheminParDefaut();
    // Forgets the store so that the next init reads the file of the current folders (tests, and
    // the start over from an empty store). The store left is retired: a write in progress ends
    // first, none is made after, and a work that still holds it frees it when it ends.
    void reinitialiser(const QString& chemin = {});

private:
    std::shared_ptr<PreferencesStore> _prefs;
    QString _chemin;
};

// Shortcut used across the program.
inline PreferencesStore& prefs() { return PreferencesService::instance().prefs(); }

// Runs `changer` on `store` in a worker of the short works, where the file is replaced and flushed
// to the disk, and answers what it answered. The work holds the store: a reset meanwhile frees
// nothing it uses, and a store the reset retired takes none of its writes.
QCoro::Task<bool> changerPreferencesEnFond(std::shared_ptr<PreferencesStore> store, std::function<bool(PreferencesStore&)> changer);
}
