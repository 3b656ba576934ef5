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
// The store, with `srv_produits` read over the synchronisation's product rows: the products the
// scripts list, sell, count and transfer are the rows the devices' downloads serve, each with its
// one figure. Its `id` is the row's id in that store.
zolt::SqliteDb& base(ServeurDemo& s);
// The code that the product a row or a lookup names holds now (see `codes::codeActuel`): every
// script that takes, writes, counts or looks a row up by a code asks it first, so that a code a
// product gave up names that product, never a second one.
QString codeActuel(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& barcode, const QString& cle = {},
                   const QString& moment = {});
// The server's figure of the product (the first row of the branch's code, the code resolved to
// the one its product holds now); nothing is rewritten: the figure moves with the movement and
// sale rows the store takes.
double recalculer(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& code);
// Records one movement (its row key decides: a known key is not recorded twice), and keeps it,
// or its later state, among the rows the devices download, where it moves its product's figure
// once. Returns false when it was already there.
bool enregistrerMouvement(ServeurDemo& s, const QJsonObject& m);
// Stores a product row as a device sends it: the product the store holds under that code keeps
// its key and its figure (a row sent without a key is the code's product), one made here takes
// the row's quantity. `reponse`, when given, takes what the upload answers of it. Returns the
// row's id.
qint64 ecrireProduit(ServeurDemo& s, const QString& idm, QJsonObject ligne, QJsonObject* reponse = nullptr);
// Creates a product on the server's side (a form, a copy, a transfer's receiving branch, an
// import): its opening stock is none, so that its figure is the movements it takes. Returns its id.
qint64 creerProduit(ServeurDemo& s, const QString& idm, QJsonObject ligne);
// Changes some columns of the product row `id` (its figure is never among them: a `qte` is left
// out). `champs` may move it to another code, with its figure. Returns false when no product row
// has that id.
bool modifierProduit(ServeurDemo& s, qint64 id, const QJsonObject& champs);
// The product's server row (the first live one of the branch under the code its product holds
// now), or an empty object.
QJsonObject produit(ServeurDemo& s, const QString& idm, const QString& idSuc, const QString& code);
// A row of the store as JSON: identifiers as text, amounts as numbers.
QJsonObject versJson(const QVariantMap& ligne);
}
}
