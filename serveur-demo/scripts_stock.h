#pragma once
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace zolt { class SqliteDb; }

namespace demo {
class ServeurDemo;

// The merchants' products and stock movements as the server keeps them. Barcodes are kept as
// text; a product's quantity is its opening balance plus the signed sum of its live movements,
// the same rule as the devices' stock engine. Every write is idempotent by row key.
namespace stock {
zolt::SqliteDb& base(ServeurDemo& s);
// Rewrites the cached quantity of the product from its movements; returns it.
double recalculer(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode);
// Records one movement (its row key decides: a known key is not recorded twice). Returns false
// when it was already there.
bool enregistrerMouvement(ServeurDemo& s, const QJsonObject& m);
// The product's server row (the first live one of the branch), or an empty object.
QJsonObject produit(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode);
// A row of the store as JSON: identifiers as text, amounts as numbers.
QJsonObject versJson(const QVariantMap& ligne);
}
}
