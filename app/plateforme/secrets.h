#pragma once
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zolt {

// Secrets (the signed-in user's password, the administrator password) live in the platform's
// credential store, never in the preference file or a table. When no Secret Service answers,
// the secret is kept in memory for this run only, and the console says so once.
class Secrets {
public:
    // The value stored under the key, or nothing.
    static QCoro::Task<std::optional<QString>> lire(QString cle);
    // True when the value is kept (in the credential store, or in memory when it is unreachable).
    static QCoro::Task<bool> ecrire(QString cle, QString valeur);
    // Removes the key; true when nothing is left under it.
    static QCoro::Task<bool> effacer(QString cle);

    // No reachable credential store in this run: secrets are held in memory only.
    static bool enMemoireSeulement();
    // The store's service name: one per configuration folder, so that two profiles (or two
    // test cases) never see each other's secrets.
    static QString service();
    // Tests: forget the memory copy and try the credential store again.
    static void reinitialiser();
};

namespace secret {
inline constexpr const char* motDePasse = "password";      // the signed-in user's password
inline constexpr const char* mdpAdmin = "mdpadmin";        // the administrator password
inline constexpr const char* mdpAdminDefaut = "mdp_admin"; // the record's copy of the default one
}
}
