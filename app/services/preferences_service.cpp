/*
 * Keeps one preference store for the process and opens it on first use. Calls reach the store
 * through `init`, which loads the file once and keeps the store only if that worked. The text
 * helpers turn exceptions into a log line and an empty or false answer, while `init` and `partage`
 * let them through. A reset retires the current store and drops it, so the next call builds
 * another from the chosen path.
 */
#include "services/preferences_service.h"
#include "plateforme/dossiers.h"
#include "plateforme/journal.h"
#include "services/travail_en_fond.h"
#include <stdexcept>

namespace zolt {

PreferencesService& PreferencesService::instance()
{
    static PreferencesService s;
    return s;
}

QString PreferencesService::cheminParDefaut() { return Dossiers::configuration() + "/preferences.json"; }

PreferencesStore& PreferencesService::init()
{
    if (_prefs) return *_prefs;
    auto store = std::make_shared<PreferencesStore>(_chemin.isEmpty() ? cheminParDefaut() : _chemin);
    try {
        store->charger();
    } catch (const std::exception& e) {
        journal(QStringLiteral("❌ Erreur initialisation du magasin de préférences: ") + QString::fromUtf8(e.what()));
        throw;
    }
    // Reached only after a successful load, so a failure leaves `_prefs` null and the next call
    // reads the file again.
    _prefs = std::move(store);
    return *_prefs;
}

std::shared_ptr<PreferencesStore> PreferencesService::partage()
{
    init();
    return _prefs;
}

std::optional<QString> PreferencesService::getString(const QString& cle)
{
    try {
        auto& p = init();
        const auto type = p.typeDe(cle);
        // An absent key passes and gives an empty answer without a log line; a number or a list
        // under the key is logged as an error.
        if (type != PreferencesStore::Type::Texte && type != PreferencesStore::Type::Absent)
            throw std::runtime_error("la valeur n'est pas un texte");
        return p.getString(cle);
    } catch (const std::exception& e) {
        journal("❌ Erreur getString " + cle + ": " + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

bool PreferencesService::setString(const QString& cle, const QString& valeur)
{
    try {
        if (!init().setString(cle, valeur))
            throw std::runtime_error("écriture du fichier impossible");
        return true;
    } catch (const std::exception& e) {
        journal("❌ Erreur setString " + cle + ": " + QString::fromUtf8(e.what()));
        return false;
    }
}

void PreferencesService::setOnboardingDone() { setString(QStringLiteral("onboarding"), QStringLiteral("oui")); }
// An absent or unreadable value compares unequal to the text, so it counts as not done.
bool PreferencesService::isOnboardingDone() { return getString(QStringLiteral("onboarding")) == QStringLiteral("oui"); }
std::optional<QString> PreferencesService::getUserEmail() { return getString(QStringLiteral("email")); }

void PreferencesService::reinitialiser(const QString& chemin)
{
    // Retired before it is released: other holders may keep the store alive, and their later
    // writes must be refused.
    if (_prefs) _prefs->retirer();
    _prefs.reset();
    _chemin = chemin;
}

QCoro::Task<bool> changerPreferencesEnFond(std::shared_ptr<PreferencesStore> store, std::function<bool(PreferencesStore&)> changer)
{
    // Both arguments move into the work itself, which therefore owns the store until it ends.
    co_return co_await calculerEnFond([store = std::move(store), changer = std::move(changer)] {
        try {
            return changer(*store);
        } catch (const std::exception& e) {
            journal(QStringLiteral("❌ Erreur d'écriture des préférences : ") + QString::fromUtf8(e.what()));
            return false;
        }
    });
}
}
