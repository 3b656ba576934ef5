#pragma once
#include <QJsonObject>
#include <QString>

namespace demo {
class ServeurDemo;
struct Requete;
struct Reponse;

namespace scripts_parents {
Reponse enregistrerPaiement(ServeurDemo& s, const Requete& r, const QJsonObject& enfant);
Reponse recusParent(ServeurDemo& s, const QJsonObject& enfant);
Reponse parcoursParent(ServeurDemo& s, const QJsonObject& enfant);
Reponse communiquesParent(ServeurDemo& s, const Requete& r);
}

// Tests: the last token handed to that telephone (empty when none).
QString dernierJetonParent(ServeurDemo& s, const QString& telephone);
// How many gateway transactions the parents' script has recorded as fee payments.
int nombrePaiementsParents(ServeurDemo& s);
}
