#pragma once
#include <QString>
#include <QVariantMap>

namespace demo {
class ServeurDemo;

// The merchants' staff accounts as the users script keeps them.
namespace utilisateurs {
// The stored user of that login name (its password only as a hash), or an empty map.
QVariantMap fiche(ServeurDemo& s, const QString& username);
// Tests and demos: stores a user of the merchant with the fields given (known columns only).
void enregistrer(ServeurDemo& s, const QString& idm, const QVariantMap& champs);
}
}
