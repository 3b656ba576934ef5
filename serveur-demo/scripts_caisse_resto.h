#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace demo {
class ServeurDemo;
struct Requete;
struct Reponse;

// The restaurant till's script itself, for a test that wraps one of its actions (an answer
// lost after the sale was stored).
Reponse repondreCaisseResto(const Requete& r, ServeurDemo& s);

// The row store as the restaurant scripts share it: tables, waiters and the tables' open carts.
namespace caisse_resto {
QString texte(const QVariant& v);
double nombre(const QVariant& v);
// True the first time a key is seen; dejaVu only asks.
bool premiereFois(ServeurDemo& s, const QString& cle);
bool dejaVu(ServeurDemo& s, const QString& cle);
void ecrire(ServeurDemo& s, const QString& table, const QString& idm, const QVariantMap& ligne);
// Live rows of a table of the branch (an empty branch: every branch).
QList<QVariantMap> vivantes(ServeurDemo& s, const QString& table, const QString& idm, const QString& suc);
// The table's open cart lines.
QList<QVariantMap> panier(ServeurDemo& s, const QString& idm, const QString& suc, const QString& tableid);
QJsonObject tableJson(QVariantMap t);
std::optional<QVariantMap> tableParId(ServeurDemo& s, const QString& idm, const QString& id);
QVariantMap produitParId(ServeurDemo& s, const QString& idm, const QString& id);
QJsonArray versTableau(const QList<QVariantMap>& l);
Reponse succes(const QJsonObject& plus = {});
double ttcLigne(const QVariantMap& l);
}
}
