#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace demo {
class ServeurDemo;
struct Requete;
struct Reponse;

// The checkout's script itself, for a test that wraps one of its actions.
Reponse repondreAppercuVentes(const Requete& r, ServeurDemo& s);

// The payment gateway's answer to the status checks: a payment is confirmed at the given
// status check (1 = the first); 0 keeps every payment pending; a negative number fails it at
// the check of that rank.
void definirVerificationsAvantConfirmation(ServeurDemo& s, int verifications);
// The request the gateway received for that transaction, when its state checks have reported
// it paid ("0"); nothing while it is pending, failed or unknown.
std::optional<QJsonObject> paiementPasserelleConfirme(ServeurDemo& s, const QString& transactionId);
// Refuses the next payment requests with this reason (empty: accept again).
void refuserPaiements(ServeurDemo& s, const QString& raison);
}
