#pragma once
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>

namespace demo::epargne {
// Tests: a row put directly in the store's savings tables, and the store's rows of a merchant.
void ajouterLigneEpargne(ServeurDemo& s, const QString& table, const QVariantMap& ligne);
zolt::Lignes lignesEpargne(ServeurDemo& s, const QString& table, const QString& idm);
}
