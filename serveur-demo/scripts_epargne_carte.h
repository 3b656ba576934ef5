#pragma once
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>

namespace demo::epargne_carte {
// Tests: a row put directly in the store's card-savings tables, and the store's rows of a merchant.
void ajouterLigne(ServeurDemo& s, const QString& table, const QVariantMap& ligne);
zolt::Lignes lignes(ServeurDemo& s, const QString& table, const QString& idm);
}
