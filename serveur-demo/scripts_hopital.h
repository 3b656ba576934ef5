#pragma once
#include "serveur_demo.h"
#include <QJsonObject>

namespace demo::hopital {
// The rows of a hospital table the server holds for a branch, whichever road brought them, as
// last sent, in change order.
QList<QJsonObject> lignesHopital(ServeurDemo& s, const QString& table, const QString& idm, const QString& idsuc);
}
