#pragma once
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>

namespace demo::locationbus {
// Tests: the store's rows of a bus-rental table (ventes, depenses, produits, clients, bus) for
// the merchant, and a row put there directly.
zolt::Lignes lignes(ServeurDemo& s, const QString& table, const QString& idm);
void ajouter(ServeurDemo& s, const QString& table, const QVariantMap& ligne);
}
