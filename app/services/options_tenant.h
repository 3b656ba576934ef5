#pragma once
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {
class PreferencesStore;

// The tithe option: granted by the product's operator, then turned on or off by the merchant.
// Its state is two text preferences, dime_autorisee and dime_active ("oui"/"non").
class OptionsTenant {
public:
    // Copies the two switches from a sign-in answer; absent, empty or "null" leaves them as
    // they are; only the exact text "oui" counts as yes.
    static void appliquerDepuisConnexion(PreferencesStore& prefs, const QVariantMap& reponse);
    static QCoro::Task<bool> dimeActive();
    // Stores the choice at once, then tells the server; true when it confirmed.
    static QCoro::Task<bool> activerDime(bool on);
    static QCoro::Task<bool> lireAutorisation(QString idm);
    // Nothing on success, otherwise the French message to show.
    static QCoro::Task<std::optional<QString>> autoriserDime(bool accorde, QString idm);

    static constexpr const char* script = "/zolt/mob/api_options_tenant.php";
};
}
