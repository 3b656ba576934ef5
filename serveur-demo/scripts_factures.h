#pragma once
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace demo {
class ServeurDemo;

// The rows the devices send, per table, kept under their row key `iu` (else their `id` and
// device), so that a row sent twice is stored once.
namespace lignes_recues {
void stocker(ServeurDemo& s, const QString& table, const QString& idm, const QJsonArray& lignes);
QList<QVariantMap> lire(ServeurDemo& s, const QString& table, const QString& idm);
// The copies of the sale line of key `iu` kept under another code than `code` leave: the line,
// written under the code its product holds now, replaces them.
void retirerSousAutreCode(ServeurDemo& s, const QString& idm, const QString& iu, const QString& code);
}
}
