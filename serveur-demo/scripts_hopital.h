#pragma once
#include "serveur_demo.h"
#include <QJsonObject>

namespace demo::hopital {
// The rows of a hospital table that a branch uploaded, as it sent them, in change order.
QList<QJsonObject> lignesHopital(ServeurDemo& s, const QString& table, const QString& idm, const QString& idsuc);
}
