#pragma once
#include "serveur_demo.h"
#include <QJsonObject>
#include <QString>

namespace demo::console {
// A fresh operator token, as the operator administrator's sign-in hands it out; every console
// request must carry one of them in `jeton`.
QString emettreJeton(ServeurDemo& s);
// Whether the token is one the operator's sign-in handed out.
bool jetonValide(ServeurDemo& s, const QString& jeton);
// Tests: a parent's telephone number, one of "all parents".
void ajouterParent(ServeurDemo& s, const QString& tel);
// Tests: a client merchant with its place and sales figures (idm, entreprise, nom, telephone,
// username, pays, etat, commune, nb_ventes, derniere_vente, date_derniere_localisation, sys).
void ajouterMarchand(ServeurDemo& s, const QJsonObject& marchand);
}
