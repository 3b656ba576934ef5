#pragma once
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>

namespace demo::coopec {
// Tests: a member or an account put directly in the store (server field names, `id` the server's
// number), and the uploaded operation or ledger rows of a merchant.
void ajouterMembre(ServeurDemo& s, const QVariantMap& ligne);
void ajouterSolde(ServeurDemo& s, const QVariantMap& ligne);
zolt::Lignes operationsRecues(ServeurDemo& s, const QString& idm);
zolt::Lignes livreRecu(ServeurDemo& s, const QString& idm);
}
