#pragma once
#include <QJsonObject>
#include <QString>

namespace demo {
class ServeurDemo;

// The merchants' accounts as the account scripts keep them.
namespace comptes {
// Creates a merchant's administrator account at once (no one-time code): the fields of a
// sign-up ("nom", "entreprise", "email", "telephone", "devise", "secteur", ...) and its
// password. Returns the record a sign-in answers with.
QJsonObject creer(ServeurDemo& s, const QJsonObject& champs, const QString& motDePasse);
// Changes one stored field of the account of that e-mail (not the password).
void modifier(ServeurDemo& s, const QString& email, const QString& champ, const QString& valeur);
}
}
