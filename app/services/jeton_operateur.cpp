/*
 * Writes, reads and erases a single credential-store entry, always under the key cle() gives.
 */
#include "services/jeton_operateur.h"
#include "plateforme/secrets.h"

namespace zolt {

QCoro::Task<> JetonOperateur::retenir(QVariantMap reponseConnexion)
{
    // An absent value reads as empty and spaces are trimmed, so either one erases the token held.
    const QString jeton = reponseConnexion.value(cle()).toString().trimmed();
    if (jeton.isEmpty()) {
        co_await Secrets::effacer(cle());
        co_return;
    }
    co_await Secrets::ecrire(cle(), jeton);
}

QCoro::Task<QString> JetonOperateur::lire()
{
    const std::optional<QString> v = co_await Secrets::lire(cle());
    co_return v.value_or(QString());
}

QCoro::Task<> JetonOperateur::oublier() { co_await Secrets::effacer(cle()); }
}
