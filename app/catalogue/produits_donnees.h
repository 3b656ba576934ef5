#pragma once
#include "services/sqlite_db.h"
#include <QString>
#include <QVariantMap>

namespace zolt {

// The products screen's reads and writes on the local database, kept apart from the widgets so
// that tests and benchmarks call the very statements the screen runs.
namespace produits_donnees {

constexpr int taillePage = 20;
constexpr int limiteRecherche = 200;

// Live products (status "0") of the merchant's branch.
int compterProduits(const QString& idm, const QString& idSuc);
// One page: by stock descending, then name without regard to case, then id.
Lignes page(const QString& idm, const QString& idSuc, int numero, int taille = taillePage);
// Live products whose name or barcode contains the text (lower-cased); names that begin with it
// first, then barcodes that begin with it, then the rest, each group by name. The text stays a
// bound value, so "%" and "_" act as LIKE wildcards and nothing else of it reaches the SQL.
Lignes rechercher(const QString& idm, const QString& idSuc, const QString& texte);

// The schema repairs of older databases, in their fixed order. None throws; each writes its
// failure to the console. `devise`: the currency given to the merchant's rows that have none
// ("FC" when empty).
void reparerSchema(const QString& idm, const QString& devise);

// What the deletion dialog says of a product: produit, qte, nature, nb_ventes, nb_mouvements,
// en_panier.
QVariantMap faitsSuppression(qint64 id, const QString& barcode, const QString& idm, const QString& idSuc);
// The soft deletion, all or nothing: the remaining stock leaves the journal by one traced
// movement (a product with a barcode, not a service, with a stock), the row takes status "1",
// then its stock is recomputed. Tells the synchronisation after the commit.
void supprimerLocalement(qint64 id, const QString& barcode, const QVariantMap& faits, const QString& idm, const QString& idSuc,
                         const QString& nom, const QString& email);
// The branch's local copies of a product the server has just deleted, found by its barcode (in
// canonical form) through an index, written deleted: a copy with nothing waiting to go up as the
// server now holds it, as sent; one changed here and not sent yet keeps its change and takes the
// deletion with it, so that its upload never brings the product back. Gives the copies written.
int supprimeEnLigne(const QString& barcode, const QString& idm, const QString& idSuc);
// The exit movement that takes a deleted product's stock out of the journal.
QVariantMap mouvementSuppression(const QVariantMap& faits, qint64 id, const QString& barcode, const QString& idm,
                                 const QString& idSuc, const QString& nom, const QString& email, qint64 ms);
}
}
