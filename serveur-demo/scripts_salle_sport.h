#pragma once
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>

namespace demo::salle {
// Tests: a row put directly in the store's gym tables (or its sales), and the store's rows.
void ajouterLigneSalle(ServeurDemo& s, const QString& table, const QVariantMap& ligne);
zolt::Lignes lignesSalle(ServeurDemo& s, const QString& table, const QString& idm);
}
