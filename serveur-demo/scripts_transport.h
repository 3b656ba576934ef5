#pragma once
#include "serveur_demo.h"
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>

namespace demo {
namespace transport {
// Tests: the store's rows of a transport table for the merchant, and a row put there directly.
zolt::Lignes lignesTransport(ServeurDemo& s, const QString& table, const QString& idm);
void ajouterLigneTransport(ServeurDemo& s, const QString& table, const QVariantMap& ligne);
// The trip page's script (seats, sales, closing), for tests that put a step in front of it.
Reponse scriptCourses(const Requete& r, ServeurDemo& s);
}
}
